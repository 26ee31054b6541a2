#include "core/PathFunctions.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <cstring>

namespace bw {

QChar platformSeparator() {
    return QDir::separator();
}

QString GetFileName(const QString& p, QChar sep) {
    const qsizetype last = p.lastIndexOf(sep);
    return last < 0 ? p : p.mid(last + 1);
}

QString GetFolderPath(const QString& p, QChar sep) {
    const qsizetype last = p.lastIndexOf(sep);
    return last < 0 ? QString() : p.left(last + 1);
}

QString RemoveExtension(const QString& s) {
    // A dot in first place belongs to the name (".json" keeps it).
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? s.left(dot) : s;
}

namespace {

// Collapses separators scanning left to right: every run to one, or with pairsOnly every pair
// (without overlap) to one, so a run of three leaves two.
QString collapseSeparators(QStringView text, QChar sep, bool pairsOnly) {
    QString out;
    out.reserve(text.size());
    bool merge = false; // the separator just appended can absorb the next one
    for (const QChar c : text) {
        if (c == sep && merge) {
            merge = !pairsOnly;
            continue;
        }
        out.append(c);
        merge = c == sep;
    }
    return out;
}

// The length of the valid UTF-8 sequence at the start of [at, end), or 0.
qsizetype validUtf8Length(const unsigned char* at, const unsigned char* end) {
    const unsigned char b = *at;
    if (b < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t least = 0;
    char32_t code = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = b & 0x07;
    } else {
        return 0;
    }
    if (end - at < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (at[i] & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

bool isEscapedByte(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

} // namespace

QString CleanPath(const QString& p, QChar sep) {
    if (sep != QLatin1Char('\\'))
        return collapseSeparators(p, sep, false); // POSIX: no network-share form
    if (!p.startsWith(sep))
        return collapseSeparators(p, sep, true);
    qsizetype k = 0;
    while (k < p.size() && p[k] == sep)
        ++k;
    return QString(2, sep) + collapseSeparators(QStringView(p).mid(k), sep, true);
}

QString PathFromBytes(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = at + bytes.size();
    while (at < end) {
        const qsizetype length = validUtf8Length(at, end);
        if (length == 0) {
            text.append(QChar(char16_t(0xDC00 + *at)));
            ++at;
            continue;
        }
        text.append(QString::fromUtf8(reinterpret_cast<const char*>(at), length));
        at += length;
    }
    return text;
}

QByteArray PathBytes(const QString& path) {
    if (std::none_of(path.cbegin(), path.cend(),
                     [](QChar c) { return isEscapedByte(c.unicode()); }))
        return path.toUtf8();
    QByteArray bytes;
    qsizetype run = 0; // start of the text not yet converted
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // A low surrogate that follows a high one is half of a pair, not an escaped byte.
        if (!isEscapedByte(unit) || (i > 0 && path[i - 1].isHighSurrogate()))
            continue;
        bytes += QStringView(path).mid(run, i - run).toUtf8();
        bytes += char(unit - 0xDC00);
        run = i + 1;
    }
    return bytes + QStringView(path).mid(run).toUtf8();
}

QString DisplayPath(const QString& path) {
    const auto escaped = [](uint byte) {
        return QStringLiteral("\\x") + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
    };
    QString text;
    text.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
        if (isEscapedByte(c.unicode()) && !paired) {
            text += escaped(c.unicode() - 0xDC00u);
        } else if (c.category() == QChar::Other_Control) {
            for (const char byte : QString(c).toUtf8())
                text += escaped(uchar(byte));
        } else {
            text += c;
        }
    }
    return text;
}

bool FolderExists(const QString& p) {
    return !p.isEmpty() && QFileInfo(p).isDir();
}

bool PathExists(const QString& p) {
    return !p.isEmpty() && QFileInfo::exists(p);
}

QString FileFailure(const QString& reason, const QString& path) {
    return reason + QStringLiteral(": ") + path;
}

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace bw
