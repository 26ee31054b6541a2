#include "split/PathFunctions.h"

#include <QDir>
#include <QFileInfo>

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

// Every pair of separators becomes one, scanning left to right without overlap.
QString collapsePairs(QStringView text, QChar sep) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep)
            ++i;
    }
    return out;
}

// Every run of separators becomes one.
QString collapseRuns(QStringView text, QChar sep) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == sep && !out.isEmpty() && out.back() == sep)
            continue;
        out.append(text[i]);
    }
    return out;
}

} // namespace

QString CleanPath(const QString& p, QChar sep) {
    if (sep != QLatin1Char('\\'))
        return collapseRuns(p, sep); // POSIX: no network-share form, one leading separator
    if (!p.startsWith(sep))
        return collapsePairs(p, sep);
    qsizetype k = 0;
    while (k < p.size() && p[k] == sep)
        ++k;
    return QString(2, sep) + collapsePairs(QStringView(p).mid(k), sep);
}

bool FolderExists(const QString& p) {
    return !p.isEmpty() && QFileInfo(p).isDir();
}

bool PathExists(const QString& p) {
    return !p.isEmpty() && QFileInfo::exists(p);
}

} // namespace bw
