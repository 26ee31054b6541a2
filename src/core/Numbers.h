#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>

namespace bw {

// The numbers both front ends read the same way, whatever the locale.

// A whole number in C notation: digits with an optional leading "+", nothing else (no blanks,
// no group or decimal separator, whatever the locale). Numbers too large for 64 bits give the
// largest value, so a range check refuses them like any other large number.
std::optional<std::int64_t> ParseWholeNumber(QStringView text);

// A size in bytes: a whole number (see ParseWholeNumber) with an optional suffix in any letter
// case, K, M or G for 1024, 1024² or 1024³, KB, MB or GB for 1000, 1000² or 1000³. Sizes too
// large for 64 bits give the largest value.
std::optional<std::int64_t> ParseByteSize(QStringView text);

} // namespace bw
