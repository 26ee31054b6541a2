/*
 * Finds how much of a byte range is valid UTF-8. ValidUtf8Prefix skips ASCII runs with
 * findNonAscii, then checks each sequence with Utf8SequenceLength, stopping at the first that is
 * invalid or cut off.
 */
#include "core/Utf8.h"

namespace bw {

int Utf8SequenceLength(const unsigned char* at, const unsigned char* end) {
    const unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    int length;
    // Only the second byte gets a narrowed range; later bytes always take 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // Lone continuation bytes, C0/C1 (overlong two-byte forms) and F5 to FF.
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // E2 84 followed by end: the second byte passes, and the third would lie at end, so -1.
        if (at + i == end)
            return -1;
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (at[i] < lowest || at[i] > highest)
            return 0;
    }
    return length;
}

Utf8Prefix ValidUtf8Prefix(const char* from, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(from);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    for (;;) {
        p = reinterpret_cast<const unsigned char*>(
            findNonAscii(reinterpret_cast<const char*>(p), end));
        if (p == stop)
            return Utf8Prefix{end};
        const int length = Utf8SequenceLength(p, stop);
        // The result points at the lead byte; cut is set only for -1.
        if (length <= 0)
            return Utf8Prefix{reinterpret_cast<const char*>(p), length < 0};
        p += length;
    }
}

} // namespace bw
