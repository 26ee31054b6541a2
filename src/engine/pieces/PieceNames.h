#pragma once

#include <QString>
#include <cstdint>

// How pieces are named: every piece of an input shares a base (its folder and the input's name
// without extension) and is told apart by its number.
namespace bw {

// CleanPath(folder + separator + RemoveExtension(GetFileName(inputPath))). An empty folder
// gives the bare name, so a relative input's pieces land beside it.
QString OutputBase(const QString& folder, const QString& inputPath);
// base + "_split" + number + extension
QString PiecePath(const QString& base, std::int64_t number,
                  const QString& extension = QStringLiteral(".json"));

// .jsonl and .ndjson (any letter case): files that hold JSON Lines by their name.
bool IsJsonLinesName(const QString& path);
// The extension of an input's record pieces in its own shape: the input's own for JSON Lines
// names, else ".json".
QString RecordPieceExtension(const QString& inputPath);
// base + "_split" + number + the extension: the input's own for JSON Lines names, else ".json".
QString RecordPiecePath(const QString& base, std::int64_t number, const QString& inputPath);

} // namespace bw
