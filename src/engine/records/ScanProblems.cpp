// Where a problem lies (line and column in characters) and the words for it.
#include "core/Utf8.h"
#include "engine/input/TextDecoder.h"
#include "engine/records/RecordScanner.h"
#include "engine/records/ScanBytes.h"

#include <QStringList>
#include <algorithm>

namespace bw {

using namespace scan;

namespace {

bool startsValue(char c) {
    return c == '"' || c == '[' || c == '{' || c == '-' || isDigit(c) || isLetter(c);
}

} // namespace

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

// Characters in [from, to): every byte of a long line is counted once, at the end of a chunk,
// 32 at a time where the processor has AVX2.
std::int64_t RecordScanner::charsIn(const char* from, const char* to) const {
    return CountCharacters(from, to, m_blockPath);
}

std::int64_t RecordScanner::columnAt(const char* at) const {
    if (m_lineStart >= m_base)
        return charsIn(m_chunk + (m_lineStart - m_base), at) + 1;
    return m_carry + charsIn(m_chunk, at) + 1;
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
