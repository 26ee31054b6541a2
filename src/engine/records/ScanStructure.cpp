// The structure of the text: white space, brackets, commas and colons, where values and
// records begin and end, and the straight-line pass over plain object members.
#include "engine/records/RecordScanner.h"
#include "engine/records/ScanBytes.h"

namespace bw {

using namespace scan;

const char* RecordScanner::scanStructure(const char* p, const char* end) {
    for (; p < end; ++p) {
        const char c = *p;
        switch (c) {
        case ' ':
            p = skipSpaces(p + 1, end) - 1; // indentation comes in runs
            [[fallthrough]];
        case '\t':
        case '\r':
            if (m_expect == Expect::TopGap)
                m_expect = Expect::TopValue;
            continue;
        case '\n':
            lineBreak(p);
            if (p + 1 < end && p[1] == ' ') // and the next line's indentation
                p = skipSpaces(p + 2, end) - 1;
            if (m_expect == Expect::TopGap)
                m_expect = Expect::TopValue;
            continue;
        case '"':
            if (m_expect == Expect::Key || m_expect == Expect::KeyOrClose) {
                if (const char* last = passMembers(p, end)) {
                    p = last;
                    continue;
                }
                m_stringIsKey = true;
            } else {
                beginValue(p);
                m_stringIsKey = false;
            }
            // A plain string that ends in this chunk is passed here and now; escapes, control
            // characters and the chunk's end go the long way.
            if (const char* q = findStringStop(p + 1, end); q < end && *q == '"') {
                if (m_stringIsKey)
                    m_expect = Expect::Colon;
                else if (valueDone(q + 1); m_stop)
                    return q + 1;
                p = q;
                continue;
            }
            startToken(p);
            m_mode = Mode::String;
            return p + 1;
        case '[':
        case '{':
            beginContainer(p, c);
            continue;
        case ']':
        case '}':
            closeContainer(p, c);
            if (m_stop)
                return p + 1;
            continue;
        case ',':
            if (m_expect != Expect::CommaOrClose)
                fail(p, unexpected(p));
            m_expect = m_stack.back() == '[' ? Expect::Value : Expect::Key;
            continue;
        case ':':
            if (m_expect != Expect::Colon)
                fail(p, unexpected(p));
            m_expect = Expect::Value;
            continue;
        default:
            if (const char* q = shortScalarEnd(p, end)) { // the common numbers and literals
                beginValue(p);
                if (valueDone(q); m_stop)
                    return q;
                p = q - 1;
                continue;
            }
            if (c == '-' || isDigit(c)) {
                beginValue(p);
                m_mode = Mode::Number;
                m_number = c == '-'   ? NumberState::Minus
                           : c == '0' ? NumberState::Zero
                                      : NumberState::Int;
                return p + 1;
            }
            if (isLetter(c)) {
                beginValue(p);
                startToken(p);
                m_mode = Mode::Literal;
                m_literal.assign(1, c);
                return p + 1;
            }
            fail(p, unexpected(p));
        }
    }
    return p;
}

// The members of an object as most are written, "key": value, one after the other while each
// is plain (no escapes, its value a plain string or a short scalar) and ends in this chunk.
// Straight-line code for what the state machine would take a branch per byte for. Returns the
// last byte it took, with m_expect set for what follows; nullptr when it took nothing.
const char* RecordScanner::passMembers(const char* p, const char* end) {
    const char* last = nullptr;
    for (;;) {
        const char* q = findStringStop(p + 1, end); // the key's closing quote
        if (q >= end - 2 || *q != '"')
            return last;
        const char* r = q + 1;
        if (*r == ' ')
            ++r;
        if (*r != ':') {
            m_expect = Expect::Colon;
            return q;
        }
        m_expect = Expect::Value;
        if (++r < end && *r == ' ')
            ++r;
        if (r >= end)
            return r - 1;
        const char* after;
        if (*r == '"') {
            const char* v = findStringStop(r + 1, end);
            if (v == end || *v != '"')
                return r - 1;
            after = v + 1;
        } else if (!(after = shortScalarEnd(r, end))) {
            return r - 1;
        }
        // An object's member never starts or ends a record: only its own end can.
        m_expect = Expect::CommaOrClose;
        if (after == end || *after != ',')
            return after - 1;
        m_expect = Expect::Key;
        const char* next = after + 1; // white space up to the next key, as pretty-printing puts
        for (;; ++next) {
            if (next < end && *next == ' ')
                next = skipSpaces(next + 1, end);
            if (next == end || (*next != '\n' && *next != '\r' && *next != '\t'))
                break;
            if (*next == '\n')
                lineBreak(next);
        }
        if (next == end || *next != '"')
            return next - 1;
        p = next;
        last = next - 1;
    }
}

// A value starts at p: whether that is allowed here, and whether it starts a record.
void RecordScanner::beginValue(const char* p) {
    switch (m_expect) {
    case Expect::Value:
    case Expect::ValueOrClose:
        if (m_shape == Shape::Array && m_stack.size() == 1)
            beginRecord(p);
        return;
    case Expect::TopValue:
        ++m_values;
        if (m_shape == Shape::Unknown) {
            m_firstKind = *p;
            m_shape = *p == '[' && !m_linesByName ? Shape::Array : Shape::Lines;
            if (m_shape == Shape::Array)
                return; // the array holds the records; it is none itself
        }
        beginRecord(p);
        return;
    default:
        fail(p, unexpected(p));
    }
}

void RecordScanner::beginRecord(const char* p) {
    m_inRecord = true;
    std::string_view indent;
    if (m_lineStart >= m_base) {
        const char* lineStart = m_chunk + (m_lineStart - m_base);
        if (skipBlanks(lineStart, p) == p && std::size_t(p - lineStart) <= kMaxIndent)
            indent = std::string_view(lineStart, std::size_t(p - lineStart));
    } else if (m_lineBlank && skipBlanks(m_chunk, p) == p &&
               m_indent.size() + std::size_t(p - m_chunk) <= kMaxIndent) {
        // The line began in an earlier chunk: its blanks from there, then those in this one.
        m_joinedIndent.assign(m_indent).append(m_chunk, p);
        indent = m_joinedIndent;
    }
    m_events.recordBegins(p, indent);
}

void RecordScanner::beginContainer(const char* p, char open) {
    beginValue(p);
    if (m_stack.size() >= kMaxDepth)
        fail(p, QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth));
    m_stack.push_back(open);
    m_expect = open == '[' ? Expect::ValueOrClose : Expect::KeyOrClose;
}

void RecordScanner::closeContainer(const char* p, char close) {
    const char open = close == ']' ? '[' : '{';
    if (m_stack.empty())
        fail(p, QStringLiteral("unbalanced brackets: '%1' without '%2'")
                    .arg(QChar::fromLatin1(close))
                    .arg(QChar::fromLatin1(open)));
    if (m_stack.back() != open)
        fail(p, QStringLiteral("unbalanced brackets: '%1' where '%2' was expected")
                    .arg(QChar::fromLatin1(close))
                    .arg(QChar::fromLatin1(m_stack.back() == '[' ? ']' : '}')));
    const bool closes = m_expect == Expect::CommaOrClose ||
                        (m_expect == Expect::ValueOrClose && close == ']') ||
                        (m_expect == Expect::KeyOrClose && close == '}');
    if (!closes)
        fail(p, unexpected(p));
    m_stack.pop_back();
    valueDone(p + 1);
    if (m_stack.size() < m_stopDepth)
        m_stop = true;
}

void RecordScanner::valueDone(const char* after) {
    if (!m_stack.empty()) {
        m_expect = Expect::CommaOrClose;
        if (m_shape == Shape::Array && m_stack.size() == 1)
            endRecord(after);
        return;
    }
    if (m_shape == Shape::Array) {
        m_expect = Expect::End;
        m_events.arrayEnds();
        return;
    }
    m_expect = Expect::TopGap;
    endRecord(after);
}

void RecordScanner::endRecord(const char* after) {
    m_inRecord = false;
    if (!m_events.recordEnds(after))
        m_stop = true;
}

} // namespace bw
