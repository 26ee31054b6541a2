#include "engine/records/GroupValue.h"

#include "engine/input/Ascii.h"
#include "engine/records/ScanBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace bw {

namespace {

// A member name as written in the record, escapes and all, against a pointer's token.
bool NameIs(const std::string& raw, const std::string& token) {
    if (raw.size() < token.size()) // escapes only make a name longer than its decoded bytes
        return false;
    if (raw.find('\\') == std::string::npos)
        return raw == token;
    const QJsonDocument decoded =
        QJsonDocument::fromJson(QByteArray::fromStdString("[\"" + raw + "\"]"));
    return decoded.array().at(0).toString().toStdString() == token;
}

bool IsUnsafe(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '%' || c == '/' || c == '\\' || c == '~' ||
           c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|';
}

QString PercentEncoded(const QString& text) {
    QString name;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray bytes = one.toUtf8();
        name += IsUnsafe(c) ? QString::fromLatin1(bytes.toPercentEncoding({}, bytes)) : one;
    }
    return name;
}

// The first character of name as %XX.
QString FirstEncoded(const QString& name) {
    return QString::fromLatin1(name.left(1).toUtf8().toPercentEncoding("", name.left(1).toUtf8())) +
           name.mid(1);
}

// A string could be named like a value of another kind, or like a record without the value:
// its first character is encoded then.
bool LooksLikeOtherKind(const QString& name) {
    static const QStringList words{QStringLiteral("none"), QStringLiteral("null"),
                                   QStringLiteral("true"), QStringLiteral("false")};
    if (words.contains(name))
        return true;
    const QChar first = name.isEmpty() ? QChar() : name.front();
    return first == QLatin1Char('{') || first == QLatin1Char('[') || first == QLatin1Char('-') ||
           first.isDigit();
}

constexpr qsizetype kLongestName = 120; // UTF-8 bytes, well under the usual 255 of a file name
constexpr qsizetype kCutTo = 80;

// name cut to at most kCutTo UTF-8 bytes, never inside a character or a %XX.
QString Cut(const QString& name) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const qsizetype step = name[i] == QLatin1Char('%') ? 3 : name[i].isHighSurrogate() ? 2 : 1;
        const qsizetype size = name.mid(i, step).toUtf8().size();
        if (bytes + size > kCutTo)
            break;
        bytes += size;
        i += step;
    }
    return name.left(i);
}

} // namespace

GroupValue::GroupValue(JsonPointer pointer)
    : m_tokens(std::move(pointer.tokens)) {}

void GroupValue::start() {
    m_frames.clear();
    m_depth = 0;
    m_inString = m_escape = m_stringIsKey = m_keyMatches = false;
    m_nextIsTarget = m_inScalar = m_capturing = m_found = m_isString = false;
    m_text.clear(); // keeps its memory for the next record
    if (m_size > kKept)
        m_hash.reset();
    m_size = 0;
}

// Only the first value at the pointer counts, so the scan ends once it is taken.
void GroupValue::feed(const char* from, const char* to) {
    const char* at = from;
    while (at < to && !m_found) {
        if (m_inString)
            at = inString(at, to);
        else if (m_inScalar)
            at = inScalar(at, to);
        else
            structural(*at++);
    }
}

// Inside a string, runs without a quote or backslash go by at once: taken whole, or compared
// whole, or passed over. Returns where the scan goes on.
const char* GroupValue::inString(const char* at, const char* to) {
    if (!m_escape) {
        const char* stop = findEitherByte(at, to, '"', '\\');
        if (m_capturing)
            take(at, stop);
        if (m_stringIsKey && m_keyMatches)
            keyRun(at, stop);
        if (stop == to)
            return to;
        at = stop;
    }
    const char d = *at;
    if (m_capturing)
        take(d);
    if (m_escape) {
        m_escape = false;
    } else if (d == '\\') {
        m_escape = true;
    } else if (d == '"') {
        endString();
        return at + 1;
    }
    if (m_stringIsKey && m_keyMatches)
        keyRun(at, at + 1);
    return at + 1;
}

// A number or literal ends before a blank, ',', '}' or ']', which is then read as structure.
const char* GroupValue::inScalar(const char* at, const char* to) {
    const char* end = scan::skipScalar(at, to);
    if (m_capturing)
        take(at, end);
    if (end < to) {
        m_inScalar = false;
        if (m_capturing && m_depth == m_captureDepth)
            endCapture();
    }
    return end;
}

// A name without escapes is compared with the token as it goes by; one with them is kept to
// be decoded, up to six bytes a character (\uXXXX): a longer name cannot be the token.
void GroupValue::keyRun(const char* from, const char* to) {
    if (from == to)
        return;
    const std::string& token = m_tokens[m_frames.size() - 1];
    const std::size_t size = std::size_t(to - from);
    if (!m_keyEscaped && *from == '\\') {
        m_keyEscaped = true;
        m_key.assign(token, 0, m_keyLength); // what went by was equal to it
    }
    if (!m_keyEscaped) {
        m_keyMatches =
            m_keyLength + size <= token.size() && std::equal(from, to, token.data() + m_keyLength);
        m_keyLength += size;
        return;
    }
    const std::size_t longest = 6 * token.size() + 6;
    const std::size_t room = longest + 1 - m_key.size();
    m_key.append(from, std::min(room, size));
    m_keyMatches = m_key.size() <= longest;
}

// Outside strings and scalars.
void GroupValue::structural(char c) {
    if (scan::isBlank(c))
        return;
    Frame* top = m_frames.empty() ? nullptr : &m_frames.back();
    switch (c) {
    case '"':
        m_inString = true;
        m_stringIsKey = top && top->object && top->keyNext;
        if (m_stringIsKey) {
            m_keyMatches = top->onPath && m_frames.size() <= m_tokens.size();
            m_keyEscaped = false;
            m_keyLength = 0;
        } else {
            beginValue(c);
        }
        if (m_capturing)
            take(c);
        return;
    case ':':
        if (top)
            top->keyNext = false;
        m_nextIsTarget =
            m_keyMatches && (m_keyEscaped ? NameIs(m_key, m_tokens[m_frames.size() - 1])
                                          : m_keyLength == m_tokens[m_frames.size() - 1].size());
        m_keyMatches = false;
        break;
    case ',':
        if (top && top->object)
            top->keyNext = true;
        break;
    case '{':
    case '[':
        beginValue(c);
        break;
    case '}':
    case ']':
        m_frames.pop_back();
        --m_depth;
        if (m_capturing) {
            take(c);
            if (m_depth == m_captureDepth)
                endCapture();
        }
        return;
    default: // the first character of a number or literal
        m_inScalar = true;
        beginValue(c);
        break;
    }
    if (m_capturing)
        take(c);
}

void GroupValue::beginValue(char c) {
    const bool onPath = m_depth == 0 || m_nextIsTarget;
    m_nextIsTarget = false;
    const bool target = onPath && std::size_t(m_depth) == m_tokens.size();
    if (target && !m_found && !m_capturing) {
        m_capturing = true;
        m_captureDepth = m_depth;
        m_isString = c == '"';
    }
    if (c == '{' || c == '[') {
        m_frames.push_back(
            Frame{.object = c == '{', .onPath = onPath && c == '{' && !target, .keyNext = true});
        ++m_depth;
    }
}

void GroupValue::endString() {
    m_inString = false;
    if (m_stringIsKey) {
        m_stringIsKey = false;
        return;
    }
    if (m_capturing && m_isString && m_depth == m_captureDepth)
        endCapture();
}

void GroupValue::take(char c) {
    take(&c, &c + 1);
}

// The hash covers the whole text, and is begun only when the text passes what is kept.
void GroupValue::take(const char* from, const char* to) {
    const qsizetype size = to - from;
    const qsizetype kept = std::clamp<qsizetype>(kKept - m_size, 0, size);
    m_text.append(from, std::size_t(kept));
    if (m_size + size > kKept) {
        if (m_size <= kKept)
            m_hash.addData(QByteArrayView(m_text.data(), qsizetype(m_text.size())));
        m_hash.addData(QByteArrayView(from + kept, size - kept));
    }
    m_size += size;
}

void GroupValue::endCapture() {
    m_capturing = false;
    m_found = true;
}

void GroupValue::finish() {
    if (m_inScalar && m_capturing)
        endCapture();
    m_inScalar = false;
}

QString GroupValue::name() const {
    if (!m_found)
        return QStringLiteral("none");
    const bool whole = m_size <= kKept;
    const QByteArray more = whole ? QByteArray() : m_hash.result();
    const QByteArray text = QByteArray::fromStdString(m_text);
    if (m_isString && whole && !text.contains('\\')) // the usual case, without a parser
        return GroupFileName(QString::fromUtf8(text.mid(1, text.size() - 2)), true, more);
    if (m_isString && whole) {
        const QJsonDocument decoded = QJsonDocument::fromJson("[" + text + "]");
        return GroupFileName(decoded.array().at(0).toString(), true, more);
    }
    // A string too long to keep whole is named by its text as written, without its quote.
    return GroupFileName(QString::fromUtf8(m_isString ? text.mid(1) : text), m_isString, more);
}

QString GroupFileName(const QString& text, bool isString, const QByteArray& hashOfMore) {
    QString name = PercentEncoded(text);
    if (isString && LooksLikeOtherKind(name))
        name = FirstEncoded(name);
    if (name.startsWith(QLatin1Char('.')))
        name = FirstEncoded(name);
    // Never like a later piece of another group (BASE_VALUE_split2).
    static const QRegularExpression numbered(QStringLiteral("_split[0-9]+$"));
    if (const QRegularExpressionMatch match = numbered.match(name); match.hasMatch())
        name.replace(match.capturedStart(), 1, QStringLiteral("%5F"));
    if (hashOfMore.isEmpty() && name.toUtf8().size() <= kLongestName)
        return name;
    const QByteArray hash =
        QCryptographicHash::hash(name.toUtf8() + hashOfMore, QCryptographicHash::Sha256);
    return Cut(name) + QLatin1Char('~') + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace bw
