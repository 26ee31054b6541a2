#pragma once

#include "core/Problem.h"

#include <QString>

namespace bw {

// A problem as the tool's error line says it, after "PROGRAM: ": "PATH: reason" naming the
// piece for a piece's problem and the input otherwise, "PATH:LINE:COLUMN: reason" for malformed
// JSON. inputName is the input as the user gave it ("-" for standard input).
QString ProblemLine(const Problem& problem, const QString& inputName);
// A notice the same way: "PATH: record 1234 is 8.1 MiB, more than --max-bytes; its piece is
// larger".
QString NoticeLine(const Notice& notice, const QString& inputName);

// A name as it can stand in a one-line message: unchanged, unless it holds a control character
// (a line break, say) or a byte that is not UTF-8, when it is quoted with C escapes ("a\nb",
// "caf\xe9.json"), so the line stays one line and shows which bytes the name has.
QString OneLineName(const QString& name);

} // namespace bw
