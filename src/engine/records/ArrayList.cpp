/*
 * Lists the arrays reachable through object members from one JSON value, as the outline reports
 * values opening and containers closing. ArrayLister records each array's JSON pointer when it
 * opens and its element count when the outline closes it. FirstValueArrays drives one lister over
 * the first value of a text and says when that value has ended. ListArrays feeds each chunk first
 * to that outline and then, up to where the outline stopped, to a record scanner, so malformed
 * text throws instead of giving a list.
 */
#include "engine/records/ArrayList.h"

#include "engine/records/JsonPointer.h"
#include "engine/records/RecordScanner.h"
#include "engine/records/RecordText.h"

#include <algorithm>

namespace bw {

ArrayLister::ArrayLister(const JsonOutline& outline, std::size_t depth, ArrayListLimits limits)
    : m_outline(outline)
    , m_depth(depth)
    , m_limits(limits) {}

// Whether a value beginning now lies in the listed value through object members only, not too
// deep.
bool ArrayLister::listable() const {
    // A value is listable only when every level at or beyond m_depth is an object and at most
    // limits.depth such levels are open; with depth 0 and the default 4, levels {,{ qualify, while
    // {,[ or five object levels do not.
    const std::vector<OutlineLevel>& levels = m_outline.levels();
    if (levels.size() < m_depth || levels.size() > m_depth + m_limits.depth)
        return false;
    return std::all_of(levels.begin() + std::ptrdiff_t(m_depth), levels.end(),
                       [](const OutlineLevel& level) { return level.kind == '{'; });
}

void ArrayLister::valueBegins(const char* at) {
    if (*at != '[' || !listable())
        return;
    if (m_list.arrays.size() == m_limits.arrays) {
        m_list.more = true;
        return;
    }
    // The pointer starts at the document root and is built from every open level's key, so keys a
    // and b give "/a/b".
    std::string pointer;
    for (const OutlineLevel& level : m_outline.levels())
        pointer += '/' + EscapePointerToken(level.key);
    m_open = std::ptrdiff_t(m_list.arrays.size());
    // Arrays inside the listed array are never listable, so one open index and the depth it began
    // at are enough; containerEnds matches the close once the outline is back at that depth.
    m_openDepth = m_outline.levels().size();
    m_list.arrays.push_back(FoundArray{QString::fromStdString(pointer), 0});
}

void ArrayLister::containerEnds(const OutlineLevel& closed) {
    if (m_open < 0 || closed.kind != '[' || m_outline.levels().size() != m_openDepth)
        return;
    m_list.arrays[std::size_t(m_open)].records = closed.values;
    m_open = -1;
}

FirstValueArrays::FirstValueArrays(bool objectsOnly, ArrayListLimits limits)
    : m_lister(m_outline, 0, limits)
    , m_objectsOnly(objectsOnly) {}

// Once done, nothing more is read: begin is returned, so the caller's scan stops at the first
// value's end.
const char* FirstValueArrays::feed(const char* begin, const char* end) {
    return m_done ? begin : m_outline.feed(begin, end);
}

bool FirstValueArrays::valueBegins(const char* at) {
    const bool first = m_outline.levels().empty();
    if (first && m_objectsOnly && *at != '{') {
        m_done = true;
        return false;
    }
    m_lister.valueBegins(at);
    // A first value that is neither an object nor an array ends as it begins.
    m_done = first && *at != '{' && *at != '[';
    return !m_done;
}

bool FirstValueArrays::containerEnds(const char*, const OutlineLevel& closed) {
    m_lister.containerEnds(closed);
    // The first value has ended once no level is left open.
    m_done = m_outline.levels().empty();
    return !m_done;
}

namespace {

// The grammar judged as the outline goes, so that a malformed text is refused, not listed.
class Checker final : public RecordEvents {
public:
    void recordBegins(const char*, std::string_view) override {}
    bool recordEnds(const char*) override { return true; }
    void arrayEnds() override {}
};

} // namespace

ArrayList ListArrays(ByteSource& source, ArrayListLimits limits) {
    FirstValueArrays arrays(false, limits);
    Checker checker;
    RecordScanner scanner(checker, true);
    RecordText text(source);
    text.start();
    const char* begin = nullptr;
    const char* end = nullptr;
    QString encodingError;
    while (!arrays.done() && text.next(begin, end, encodingError)) {
        // The scanner checks only the bytes the outline read, so text after the first value is
        // never judged.
        const char* stop = arrays.feed(begin, end);
        scanner.scan(begin, stop);
        // A chunk's encoding error is raised only when the outline read the chunk to its end; if
        // the first value ended sooner, the bad bytes lie past what is listed.
        if (!encodingError.isEmpty() && stop == end)
            throw scanner.problemAtEnd(encodingError);
    }
    // The text ran out with the first value still open, so the scanner's finish judges the
    // truncated text.
    if (!arrays.done())
        scanner.finish();
    return arrays.list();
}

} // namespace bw
