// One state machine with the fast paths that step around it and the words for what breaks it:
// longer than most files here, but split it and every part would need the others' state.
#include "engine/records/RecordScanner.h"

#include "core/Utf8.h"
#include "engine/input/Ascii.h"
#include "engine/input/TextDecoder.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace bw {

namespace {

// Deeper nesting than this is refused rather than grown without bound: the stack is the only
// memory that depends on the input.
constexpr std::size_t kMaxDepth = std::size_t(1) << 20;
// Indentation is copied up to this many blanks; a record indented further is written without
// it, so that indentation carried over from earlier chunks stays bounded.
constexpr std::size_t kMaxIndent = 1024;

// Characters in [from, to): every byte that does not continue a UTF-8 sequence. Runs over
// every byte of a long line once, hence the SSE2 loop.
std::int64_t countChars(const char* from, const char* to) {
    std::int64_t continuing = 0;
    const std::int64_t size = to - from;
#ifdef BRINDLEWICK_SSE2
    const __m128i below = _mm_set1_epi8(-64); // 0x80 to 0xBF are -128 to -65 as signed bytes
    while (to - from >= 16) {
        __m128i counts = _mm_setzero_si128(); // per byte lane, at most 255 before it is summed
        for (int i = 0; i < 255 && to - from >= 16; ++i, from += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(below, block));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        continuing += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; from < to; ++from)
        continuing += (static_cast<unsigned char>(*from) & 0xC0) == 0x80;
    return size - continuing;
}

// The first byte of [from, end) that ends the plain run of a string: a quote, a backslash or a
// control character (below 0x20, which JSON strings may not hold raw).
const char* findStringStop(const char* from, const char* end) {
#ifdef BRINDLEWICK_SSE2
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(block, control), control));
        if (const int mask = _mm_movemask_epi8(stops))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; from < end; ++from) {
        const auto c = static_cast<unsigned char>(*from);
        if (c == '"' || c == '\\' || c < 0x20)
            return from;
    }
    return end;
}

// The first byte of [from, to) that is not a space or tab.
const char* skipBlanks(const char* from, const char* to) {
    while (from < to && (*from == ' ' || *from == '\t'))
        ++from;
    return from;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A value ends here, in a chunk that holds the byte after it.
bool endsScalar(const char* q, const char* end) {
    if (q == end)
        return false;
    switch (*q) {
    case ',':
    case ']':
    case '}':
    case ' ':
    case '\n':
    case '\r':
    case '\t':
        return true;
    default:
        return false;
    }
}

// The end of the plain whole number (no sign, exponent or leading zero), true, false or null
// at p, when it ends in this chunk; nullptr for anything else, which the state machine judges.
const char* shortScalarEnd(const char* p, const char* end) {
    const char c = *p;
    const char* q = p + 1;
    if (c >= '1' && c <= '9') {
        while (q < end && isDigit(*q))
            ++q;
    } else if (end - p >= 4 && (std::memcmp(p, "true", 4) == 0 || std::memcmp(p, "null", 4) == 0)) {
        q = p + 4;
    } else if (end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
        q = p + 5;
    } else {
        return nullptr;
    }
    return endsScalar(q, end) ? q : nullptr;
}

bool startsValue(char c) {
    return c == '"' || c == '[' || c == '{' || c == '-' || isDigit(c) || isLetter(c);
}

QString kindOf(char first) {
    switch (first) {
    case '{':
        return QStringLiteral("a single JSON object");
    case '"':
        return QStringLiteral("a single JSON string");
    case 't':
    case 'f':
        return QStringLiteral("a single JSON true or false");
    case 'n':
        return QStringLiteral("a single JSON null");
    default:
        return QStringLiteral("a single JSON number");
    }
}

} // namespace

RecordScanner::RecordScanner(RecordEvents& events, bool linesByName)
    : m_events(events)
    , m_linesByName(linesByName) {}

const char* RecordScanner::scan(const char* begin, const char* end) {
    m_chunk = begin;
    m_chunkEnd = end;
    m_stop = false;
    m_failedAt = nullptr;
    const char* p = begin;
    while (p < end && !m_stop) {
        switch (m_mode) {
        case Mode::Structure:
            p = scanStructure(p, end);
            break;
        case Mode::String:
        case Mode::Escape:
        case Mode::Hex:
            p = scanString(p, end);
            break;
        case Mode::Number:
            p = scanNumber(p, end);
            break;
        case Mode::Literal:
            p = scanLiteral(p, end);
            break;
        }
    }
    // What the next chunk needs of this one: the columns so far on the open line, and where
    // an open string or literal began.
    if (m_mode != Mode::Structure && m_mode != Mode::Number && m_tokenStart >= m_base)
        m_tokenColumn = columnAt(begin + (m_tokenStart - m_base));
    if (m_lineStart >= m_base)
        m_carry = countChars(begin + (m_lineStart - m_base), p);
    else
        m_carry += countChars(begin, p);
    carryIndent(begin, p);
    m_base += p - begin;
    m_chunk = m_chunkEnd = nullptr;
    return p;
}

const char* RecordScanner::scanStructure(const char* p, const char* end) {
    for (; p < end; ++p) {
        const char c = *p;
        switch (c) {
        case ' ':
            while (p + 1 < end && p[1] == ' ') // indentation comes in runs
                ++p;
            [[fallthrough]];
        case '\t':
        case '\r':
            if (m_expect == Expect::TopGap)
                m_expect = Expect::TopValue;
            continue;
        case '\n':
            lineBreak(p);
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
        while (next < end && (*next == ' ' || *next == '\n' || *next == '\r' || *next == '\t')) {
            if (*next == '\n')
                lineBreak(next);
            ++next;
        }
        if (next == end || *next != '"')
            return next - 1;
        p = next;
        last = next - 1;
    }
}

const char* RecordScanner::scanString(const char* p, const char* end) {
    while (p < end) {
        if (m_mode == Mode::String) {
            p = findStringStop(p, end);
            if (p == end)
                return p;
            const char c = *p;
            if (c == '"') {
                m_mode = Mode::Structure;
                if (m_stringIsKey)
                    m_expect = Expect::Colon;
                else
                    valueDone(p + 1);
                return p + 1;
            }
            if (c == '\\') {
                m_mode = Mode::Escape;
                ++p;
                continue;
            }
            if (c == '\n' || c == '\r') { // a string cannot run over a line
                m_failedAt = p;
                throw tokenProblem(QStringLiteral("unterminated string"));
            }
            fail(p, QStringLiteral("control character %1 in a string").arg(describeByte(p)));
        }
        const char c = *p;
        if (m_mode == Mode::Escape) {
            switch (c) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                m_mode = Mode::String;
                break;
            case 'u':
                m_mode = Mode::Hex;
                m_hexLeft = 4;
                break;
            default:
                fail(p, QStringLiteral("invalid escape in a string"));
            }
        } else {
            if (!isHexDigit(c))
                fail(p, QStringLiteral("invalid \\u escape in a string: %1 is no hex digit")
                            .arg(describeByte(p)));
            if (--m_hexLeft == 0)
                m_mode = Mode::String;
        }
        ++p;
    }
    return p;
}

const char* RecordScanner::scanNumber(const char* p, const char* end) {
    for (; p < end; ++p) {
        const char c = *p;
        const bool digit = isDigit(c);
        switch (m_number) {
        case NumberState::Minus:
            if (!digit)
                fail(p, QStringLiteral("invalid number: a digit must follow '-'"));
            m_number = c == '0' ? NumberState::Zero : NumberState::Int;
            continue;
        case NumberState::Zero:
            if (digit)
                fail(p, QStringLiteral("invalid number: leading zero"));
            [[fallthrough]];
        case NumberState::Int:
            if (digit)
                continue;
            if (c == '.')
                m_number = NumberState::Dot;
            else if (c == 'e' || c == 'E')
                m_number = NumberState::E;
            else
                return endNumber(p);
            continue;
        case NumberState::Dot:
            if (!digit)
                fail(p, QStringLiteral("invalid number: a digit must follow '.'"));
            m_number = NumberState::Frac;
            continue;
        case NumberState::Frac:
            if (digit)
                continue;
            if (c != 'e' && c != 'E')
                return endNumber(p);
            m_number = NumberState::E;
            continue;
        case NumberState::E:
            if (c == '+' || c == '-') {
                m_number = NumberState::ESign;
                continue;
            }
            [[fallthrough]];
        case NumberState::ESign:
            if (!digit)
                fail(p, QStringLiteral("invalid number: a digit must follow the exponent"));
            m_number = NumberState::Exp;
            continue;
        case NumberState::Exp:
            if (!digit)
                return endNumber(p);
            continue;
        }
    }
    return p;
}

// A number ends at the first byte that cannot continue it; a letter or dot there is part of a
// bad token rather than a missing comma.
const char* RecordScanner::endNumber(const char* p) {
    if (p && (isLetter(*p) || *p == '.' || *p == '+' || *p == '-'))
        fail(p, QStringLiteral("invalid number"));
    m_mode = Mode::Structure;
    valueDone(p);
    return p;
}

const char* RecordScanner::scanLiteral(const char* p, const char* end) {
    for (; p < end && (isLetter(*p) || isDigit(*p)); ++p) {
        if (m_literal.size() >= 5)
            fail(p, QStringLiteral("invalid literal (true, false or null expected)"));
        m_literal += *p;
    }
    if (p == end)
        return p;
    return endLiteral(p);
}

const char* RecordScanner::endLiteral(const char* p) {
    if (m_literal != "true" && m_literal != "false" && m_literal != "null") {
        m_failedAt = p;
        throw tokenProblem(QStringLiteral("invalid literal '%1' (true, false or null expected)")
                               .arg(QString::fromLatin1(m_literal)));
    }
    m_mode = Mode::Structure;
    valueDone(p);
    return p;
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

// Keeps the blanks that begin the open line, for a record that starts it in a later chunk.
void RecordScanner::carryIndent(const char* begin, const char* p) {
    const char* from = begin;
    if (m_lineStart >= m_base) { // the line began in this chunk
        from = begin + (m_lineStart - m_base);
        m_indent.clear();
        m_lineBlank = true;
    }
    if (!m_lineBlank)
        return;
    if (skipBlanks(from, p) < p || m_indent.size() + std::size_t(p - from) > kMaxIndent) {
        m_lineBlank = false;
        m_indent.clear();
        return;
    }
    m_indent.append(from, p);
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

void RecordScanner::startInArray(std::int64_t line, std::int64_t column) {
    m_shape = Shape::Array;
    m_stack.assign(1, '[');
    m_expect = Expect::ValueOrClose;
    m_values = 1;
    m_firstKind = '[';
    m_line = line;
    m_lineStart = -1; // the line began before the text
    m_carry = column - 1;
}

void RecordScanner::pass(const char* begin, const char* end) {
    if (const char* last = lastByteIn(begin, end, '\n')) {
        m_line += countByte(begin, last + 1, '\n');
        m_lineStart = m_base + (last + 1 - begin);
        m_carry = countChars(last + 1, end);
    } else {
        m_carry += countChars(begin, end);
    }
    m_base += end - begin;
    m_indent.clear();
    m_lineBlank = false;
}

void RecordScanner::lineBreak(const char* p) {
    ++m_line;
    m_lineStart = m_base + (p - m_chunk) + 1;
}

void RecordScanner::finish() {
    switch (m_mode) {
    case Mode::String:
    case Mode::Escape:
    case Mode::Hex:
        throw tokenProblem(QStringLiteral("unterminated string"));
    case Mode::Number:
        if (m_number == NumberState::Zero || m_number == NumberState::Int ||
            m_number == NumberState::Frac || m_number == NumberState::Exp)
            endNumber(nullptr);
        else
            failAtEnd(QStringLiteral("invalid number: the input ends inside it"));
        break;
    case Mode::Literal:
        endLiteral(nullptr);
        break;
    case Mode::Structure:
        break;
    }
    if (!m_stack.empty())
        failAtEnd(QStringLiteral("unbalanced brackets: '%1' missing at the end of the input")
                      .arg(QLatin1Char(m_stack.back() == '[' ? ']' : '}')));
    if (m_shape == Shape::Unknown)
        throw JsonProblem{0, 0, QStringLiteral("found no JSON value (empty input)")};
    if (m_shape == Shape::Lines && !m_linesByName && m_values == 1)
        throw JsonProblem{
            0, 0, QStringLiteral("found %1, not an array or JSON Lines").arg(kindOf(m_firstKind))};
}

// What to say about the byte at p, which does not fit where it stands.
QString RecordScanner::unexpected(const char* p) const {
    const char c = *p;
    const QString found = describeByte(p);
    switch (m_expect) {
    case Expect::End:
        return QStringLiteral("trailing garbage after the array: %1").arg(found);
    case Expect::TopGap:
        if (startsValue(c))
            return QStringLiteral("missing white space between records");
        break;
    case Expect::CommaOrClose:
        if (startsValue(c))
            return QStringLiteral("missing comma");
        break;
    case Expect::Key:
    case Expect::KeyOrClose:
        return QStringLiteral("expected a key in double quotes, found %1").arg(found);
    case Expect::Colon:
        return QStringLiteral("expected ':' after the key, found %1").arg(found);
    case Expect::Value:
    case Expect::ValueOrClose:
    case Expect::TopValue:
        return QStringLiteral("expected a value, found %1").arg(found);
    }
    return QStringLiteral("unexpected %1").arg(found);
}

QString RecordScanner::describeByte(const char* at) const {
    const auto c = static_cast<unsigned char>(*at);
    if (c > 0x20 && c < 0x7F)
        return QStringLiteral("'%1'").arg(QLatin1Char(char(c)));
    const auto hex = [](uint value, int digits) {
        return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    };
    if (m_encoding == TextEncoding::Plain || m_encoding == TextEncoding::Utf8)
        return QStringLiteral("byte 0x") + hex(c, 2);
    // Decoded text reaches the scanner as UTF-8 (whole characters), which the file does not
    // hold: the character is named by its code and the file's bytes for it.
    const auto* byte = reinterpret_cast<const unsigned char*>(at);
    const int length = Utf8SequenceLength(byte, reinterpret_cast<const unsigned char*>(m_chunkEnd));
    const char32_t code = QString::fromUtf8(at, std::max(length, 1)).toUcs4().value(0);
    QStringList bytes;
    for (const char b : EncodedCharacter(code, m_encoding))
        bytes << hex(static_cast<unsigned char>(b), 2);
    return QStringLiteral("U+%1 (bytes %2)").arg(hex(code, 4), bytes.join(QLatin1Char(' ')));
}

void RecordScanner::startToken(const char* p) {
    m_tokenStart = m_base + (p - m_chunk);
    m_tokenLine = m_line;
}

// A problem placed at the start of the open string or literal, wherever that lies.
JsonProblem RecordScanner::tokenProblem(const QString& reason) const {
    const std::int64_t column = m_chunk && m_tokenStart >= m_base
                                    ? columnAt(m_chunk + (m_tokenStart - m_base))
                                    : m_tokenColumn;
    return JsonProblem{m_tokenLine, column, reason};
}

std::int64_t RecordScanner::columnAt(const char* at) const {
    if (m_lineStart >= m_base)
        return countChars(m_chunk + (m_lineStart - m_base), at) + 1;
    return m_carry + countChars(m_chunk, at) + 1;
}

JsonProblem RecordScanner::problemAt(const char* at, const QString& reason) const {
    return JsonProblem{m_line, columnAt(at), reason};
}

void RecordScanner::fail(const char* at, const QString& reason) const {
    m_failedAt = at;
    throw problemAt(at, reason);
}

// Outside scan(): the position just after the last byte scanned.
JsonProblem RecordScanner::problemAtEnd(const QString& reason) const {
    return JsonProblem{m_line, m_carry + 1, reason};
}

void RecordScanner::failAtEnd(const QString& reason) const {
    throw problemAtEnd(reason);
}

} // namespace bw
