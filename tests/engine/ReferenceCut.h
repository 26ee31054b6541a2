#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The cutting of an input without a mark or with the UTF-8 mark, written as plainly as
// possible: whole lines in a list, each looked at on its own. The engine streams, skips ahead
// and holds long lines out of memory; its pieces must equal these byte for byte.
namespace bw::test {

inline QList<QByteArray> ReferenceLines(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast(); // a final line break starts no further line
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith('\r'))
            lines[i].chop(1); // the CR of a CR LF
    }
    if (!bytes.isEmpty() && bytes.endsWith('\n') && lines.back().endsWith('\r'))
        lines.back().chop(1);
    return lines;
}

// The pieces' bytes, in number order; x >= 1.
inline QList<QByteArray> ReferenceCut(const QByteArray& bytes, const QString& tag, qint64 x) {
    const QList<QByteArray> lines = ReferenceLines(bytes);
    const QString pattern = QLatin1Char('"') + tag + QStringLiteral("\":");
    const auto matches = [&](const QByteArray& line) {
        return QString::fromUtf8(line).contains(pattern, Qt::CaseInsensitive);
    };
    const qsizetype last = lines.size() - 1;
    QList<QByteArray> pieces;
    qsizetype i = 0;
    for (;;) {
        QByteArray piece = "[\r\n{\r\n";
        while (!lines[i].contains(':') && i < last)
            ++i;
        qint64 count = 0;
        bool more = false;
        for (;;) {
            if (matches(lines[i]) && ++count > x) {
                more = true;
                break;
            }
            piece += lines[i] + "\r\n";
            if (i == last || ++i == last)
                break;
        }
        pieces << piece + "}\r\n]";
        if (!more)
            return pieces;
    }
}

} // namespace bw::test
