#pragma once

#include <cstdint>
#include <cstring>

namespace bw {

// The first byte of [from, end) at or above 0x80, or end; eight bytes at a time.
inline const char* findNonAscii(const char* from, const char* end) {
    constexpr std::uint64_t high = 0x8080808080808080u;
    for (; end - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, sizeof word);
        if (word & high)
            break;
    }
    while (from < end && static_cast<unsigned char>(*from) < 0x80)
        ++from;
    return from;
}

} // namespace bw
