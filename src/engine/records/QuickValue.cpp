#include "engine/records/QuickValue.h"

#include "engine/input/Ascii.h"
#include "engine/records/ArraySkip.h"
#include "engine/records/ScanBytes.h"

namespace bw {

namespace {

using Outcome = QuickValue::Outcome;

const char* SkipBlanks(const char* p, const char* to) {
    while (p < to && scan::isBlank(*p))
        ++p;
    return p;
}

// Just after the string whose opening quote is at p.
const char* StringEnd(const char* p, const char* to) {
    for (++p; p < to; p += 2) { // an escape takes the byte after its backslash with it
        p = findEitherByte(p, to, '"', '\\');
        if (p < to && *p == '"')
            return p + 1;
    }
    return to;
}

// Just after the array or object at p: the quick look for an array's end follows both kinds of
// bracket and passes strings over whole.
const char* ContainerEnd(const char* p, const char* to) {
    SkipState state;
    const char* close = SkipArray(state, p + 1, to);
    return close ? close + 1 : to;
}

const char* ValueEnd(const char* p, const char* to) {
    switch (*p) {
    case '"':
        return StringEnd(p, to);
    case '{':
    case '[':
        return ContainerEnd(p, to);
    default:
        return scan::skipScalar(p, to);
    }
}

class Walk final {
public:
    Walk(const std::vector<std::string>& tokens, const char* to)
        : m_tokens(tokens)
        , m_to(to) {}

    // Looks through the object at p, the value at the first `level` tokens, for the rest of
    // them, as GroupValue does: any member so named counts, not only the first. Returns just
    // after the object when the value is not in it; nullptr when the look ends (result()).
    const char* object(const char* p, std::size_t level) {
        const std::string_view token = m_tokens[level];
        const bool last = level + 1 == m_tokens.size();
        p = SkipBlanks(p + 1, m_to);
        if (p < m_to && *p == '}')
            return p + 1;
        while (p < m_to) { // at a member's name
            const char* nameEnd = findEitherByte(p + 1, m_to, '"', '\\');
            if (nameEnd >= m_to || *nameEnd == '\\')
                return nullptr; // an escaped name is decoded by GroupValue
            const bool named = std::string_view(p + 1, std::size_t(nameEnd - p - 1)) == token;
            p = SkipBlanks(SkipBlanks(nameEnd + 1, m_to) + 1, m_to); // past the ':'
            if (p >= m_to)
                return nullptr;
            if (named && last) {
                if (*p != '{' && *p != '[') // a container's text is made compact by GroupValue
                    m_result = {Outcome::Found,
                                std::string_view(p, std::size_t(ValueEnd(p, m_to) - p))};
                return nullptr;
            }
            p = named && *p == '{' ? object(p, level + 1) : ValueEnd(p, m_to);
            if (!p)
                return nullptr;
            p = SkipBlanks(p, m_to); // at ',' or '}'
            if (p < m_to && *p == '}')
                return p + 1;
            p = SkipBlanks(p + 1, m_to);
        }
        return nullptr;
    }

    QuickValue result() const { return m_result; }

private:
    const std::vector<std::string>& m_tokens;
    const char* m_to;
    QuickValue m_result;
};

} // namespace

QuickValue FindQuickly(const std::vector<std::string>& tokens, const char* from, const char* to) {
    const char* p = SkipBlanks(from, to);
    if (tokens.empty() || p >= to)
        return {};
    if (*p != '{')
        return {Outcome::Missing}; // only objects hold members
    Walk walk(tokens, to);
    if (walk.object(p, 0))
        return {Outcome::Missing};
    return walk.result();
}

} // namespace bw
