#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bw {

// Cuts input in memory (count tags or records a piece, read step bytes at a time) and returns
// everything that came of it as bytes: the pieces, the counts and the problems.
QByteArray CutInMemory(const QByteArray& input, bool records, std::int64_t count,
                       const QString& tag, std::int64_t step);

} // namespace bw
