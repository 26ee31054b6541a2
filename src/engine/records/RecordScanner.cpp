// The record scanner's entry points and the state it carries from one chunk to the next. The
// scanning itself is split by concern: ScanStructure.cpp, ScanStrings.cpp, ScanScalars.cpp,
// ScanBlocks.cpp (64 bytes at a time) and ScanProblems.cpp.
#include "engine/records/RecordScanner.h"

#include "engine/records/ScanBytes.h"

namespace bw {

using namespace scan;

namespace {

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

void RecordScanner::setScanPath(ScanPath path) {
    m_blocks = path != ScanPath::Bytes;
    switch (path) {
    case ScanPath::Bytes:
        m_blockPath = FastestBlockPath(); // for counting characters only
        break;
    case ScanPath::PlainBlocks:
        m_blockPath = BlockPath::Plain;
        break;
    case ScanPath::Sse2Blocks:
        m_blockPath = AvailableBlockPath(BlockPath::Sse2);
        break;
    case ScanPath::Avx2Blocks:
    case ScanPath::FastestBlocks:
        m_blockPath = AvailableBlockPath(BlockPath::Avx2);
        break;
    }
}

const char* RecordScanner::scan(const char* begin, const char* end) {
    m_chunk = begin;
    m_chunkEnd = end;
    m_stop = false;
    m_failedAt = nullptr;
    const char* p = begin;
    while (p < end && !m_stop) {
        switch (m_mode) {
        case Mode::Structure:
            if (m_blocks && end - p >= 64) {
                // The byte path takes one token where the blocks stop for a closer look.
                const char* q = scanBlocks(p, end);
                p = q == p ? scanStructure(p, p + 1) : q;
            } else {
                p = scanStructure(p, end);
            }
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
        m_carry = charsIn(begin + (m_lineStart - m_base), p);
    else
        m_carry += charsIn(begin, p);
    carryIndent(begin, p);
    m_base += p - begin;
    m_chunk = m_chunkEnd = nullptr;
    return p;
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

void RecordScanner::pass(std::int64_t size) {
    m_base += size;
    m_line = 1;
    m_lineStart = m_base;
    m_carry = 0;
    m_indent.clear();
    m_lineBlank = false;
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

} // namespace bw
