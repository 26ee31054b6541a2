#pragma once

#include <cstdint>
#include <cstring>

// UTF-8 checked by hand: a path's bytes are made text by it, and the record cutter checks its
// input with it at close to the speed of copying. No library on this system does that job:
// Qt's QByteArrayView::isValidUtf8() and utfcpp (libutfcpp-dev) only tell whether bytes are
// valid or where they are not, never that a sequence is merely cut off by the end of the bytes
// at hand (a stream's next chunk may complete it); simdutf would, but Debian does not package it.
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

// The length (1 to 4) of the valid UTF-8 sequence that starts at `at`, which lies before end;
// 0 when it is invalid (an overlong form, a surrogate, beyond U+10FFFF, a stray byte); -1 when
// it is valid as far as it goes but cut off by end.
int Utf8SequenceLength(const unsigned char* at, const unsigned char* end);

// How far [from, end) is valid UTF-8.
struct Utf8Prefix {
    const char* end;  // the end of the valid bytes from `from` on
    bool cut = false; // what follows them is a sequence cut off by end, not invalid bytes
};
Utf8Prefix ValidUtf8Prefix(const char* from, const char* end);

} // namespace bw
