/*
 * Turns an input's path and an output folder into its pieces' paths: OutputBase makes the shared
 * base, PiecePath adds "_split", the number and an extension, and RecordPiecePath picks that
 * extension from the input's name.
 */
#include "engine/pieces/PieceNames.h"

#include "core/PathFunctions.h"

#include <QStringBuilder>

namespace bw {

QString OutputBase(const QString& folder, const QString& inputPath) {
    const QString name = RemoveExtension(GetFileName(inputPath));
    if (folder.isEmpty())
        return name;
    return CleanPath(folder % platformSeparator() % name);
}

// For example, base "out/log" and number 3 give "out/log_split3.json"; the number has no padding.
QString PiecePath(const QString& base, std::int64_t number, const QString& extension) {
    // Built in one go: a piece's name is made for every piece.
    return base % u"_split" % QString::number(number) % extension;
}

bool IsJsonLinesName(const QString& path) {
    return path.endsWith(QStringLiteral(".jsonl"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".ndjson"), Qt::CaseInsensitive);
}

QString RecordPieceExtension(const QString& inputPath) {
    const QString name = GetFileName(inputPath);
    // A JSON Lines name always has a dot, so mid starts at it and keeps the input's letter case:
    // "a.NDJSON" gives ".NDJSON".
    return IsJsonLinesName(name) ? name.mid(name.lastIndexOf(QLatin1Char('.')))
                                 : QStringLiteral(".json");
}

QString RecordPiecePath(const QString& base, std::int64_t number, const QString& inputPath) {
    return PiecePath(base, number, RecordPieceExtension(inputPath));
}

} // namespace bw
