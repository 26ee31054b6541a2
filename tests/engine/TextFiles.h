#pragma once

#include "engine/input/TextKind.h"

#include <QString>
#include <QStringList>

// Whole-file reading and writing of text by its mark, for tests that compare the engine's
// streamed pieces with a simple reference.
namespace bw {

// All lines of a small file, decoded (text without a mark is taken as UTF-8). Throws Failure.
// The splitter streams instead (LineReader.h); this whole-file form serves small callers.
QStringList ReadFileLines(const QString& path, TextKind* kind = nullptr);

// Writes text to path: mode 1 or less creates or replaces the file, anything greater appends
// (creating a missing file). unicodeText selects UTF-16LE, with FF FE at the start of a file
// that this call creates or replaces; otherwise UTF-8 without a mark. Throws Failure.
void WriteTextToFile(const QString& text, const QString& path, int mode, bool unicodeText);

} // namespace bw
