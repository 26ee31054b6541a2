#include "core/PathFunctions.h"

#include "core/Utf8.h"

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

bool isEscapedByte(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

} // namespace

QString CleanPath(const QString& p, QChar sep) {
    // Most paths hold no two separators in a row: they are tidy as they are.
    const QChar pair[] = {sep, sep};
    const bool paired = p.contains(QStringView(pair, 2));
    if (sep != QLatin1Char('\\'))
        return paired ? collapseSeparators(p, sep, false) : p; // POSIX: no network-share form
    if (!p.startsWith(sep))
        return paired ? collapseSeparators(p, sep, true) : p;
    qsizetype k = 0;
    while (k < p.size() && p[k] == sep)
        ++k;
    return QString(2, sep) + collapseSeparators(QStringView(p).mid(k), sep, true);
}

QString PathFromBytes(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    for (;;) {
        // A sequence cut off by the end is no character either: its bytes are escaped.
        const char* valid = ValidUtf8Prefix(at, end).end;
        text.append(QString::fromUtf8(at, valid - at));
        if (valid == end)
            return text;
        text.append(QChar(char16_t(0xDC00 + static_cast<unsigned char>(*valid))));
        at = valid + 1;
    }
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
