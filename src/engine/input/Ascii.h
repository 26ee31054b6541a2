#pragma once

#include "core/Platform.h"
#include "core/Utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

// The SSE2 paths below each have a plain fallback. BRINDLEWICK_NO_SIMD builds the fallbacks
// only, so the tests can run them on a machine that has SSE2.
#if defined(__SSE2__) && !defined(BRINDLEWICK_NO_SIMD)
#define BRINDLEWICK_SSE2 1
#include <emmintrin.h>
#endif

namespace bw {

// The first byte of [from, end) equal to a or b, or end.
inline const char* findEitherByte(const char* from, const char* end, char a, char b) {
#ifdef BRINDLEWICK_SSE2
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)));
        if (mask != 0)
            return from + std::countr_zero(unsigned(mask));
    }
#endif
    while (from < end && *from != a && *from != b)
        ++from;
    return from;
}

// memchr and lastByteIn for a byte that is usually near: the first (last) 64 bytes are looked at
// here, sixteen at a time, which saves the library call its fixed cost on short lines.
inline const char* findByte(const char* from, const char* end, char c) {
#ifdef BRINDLEWICK_SSE2
    const __m128i want = _mm_set1_epi8(c);
    for (int i = 0; i < 4 && end - from >= 16; ++i, from += 16) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), want));
        if (mask != 0)
            return from + std::countr_zero(unsigned(mask));
    }
#endif
    return static_cast<const char*>(std::memchr(from, c, std::size_t(end - from)));
}

inline const char* findLastByte(const char* from, const char* end, char c) {
#ifdef BRINDLEWICK_SSE2
    const __m128i want = _mm_set1_epi8(c);
    for (int i = 0; i < 4 && end - from >= 16; ++i, end -= 16) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), want));
        if (mask != 0)
            return end - 16 + (31 - std::countl_zero(unsigned(mask)));
    }
#endif
    return lastByteIn(from, end, c);
}

// How many bytes of [from, end) are c.
inline std::int64_t countByte(const char* from, const char* end, char c) {
    std::int64_t count = 0;
#ifdef BRINDLEWICK_SSE2
    // Per byte lane, at most 255 matches before they are summed (x86-64 has no popcount of its
    // own before SSE4.2).
    const __m128i want = _mm_set1_epi8(c);
    while (end - from >= 16) {
        __m128i counts = _mm_setzero_si128();
        for (int i = 0; i < 255 && end - from >= 16; ++i, from += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, want));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
#endif
    for (; from < end; ++from)
        count += *from == c;
    return count;
}

// Where expandBareLfs() stopped: the first byte not copied, and the end of the output.
struct Expanded {
    const char* in;
    char* out;
};

// Copies [from, end) to out with a CR put before every LF that has none just before it
// (crBefore: the byte before from is a CR), as far as [out, outEnd) has room; it stops short
// of the end only when fewer than two bytes of room are left. Lines of a few dozen bytes would
// spend more on a copy call per line than on the bytes.
inline Expanded expandBareLfs(const char* from, const char* end, char* out, char* outEnd,
                              bool crBefore) {
    const char* in = from;
#ifdef BRINDLEWICK_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // Each block is stored whole; at each bare LF in it a CR goes over the LF and the block's
    // bytes from that LF on are stored again one place further. That may read and write up to
    // 31 bytes past the block, hence the margins.
    unsigned carry = crBefore ? 1 : 0;
    for (; end - in >= 32 && outEnd - out >= 48; in += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const auto lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        const auto crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        int shift = 0;
        for (unsigned bare = lfs & ~(crs << 1 | carry); bare != 0; bare &= bare - 1, ++shift) {
            const int at = std::countr_zero(bare);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + shift + 1),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
            out[at + shift] = '\r';
        }
        out += 16 + shift;
        carry = crs >> 15;
    }
    if (in != from)
        crBefore = in[-1] == '\r';
#endif
    for (; in < end && outEnd - out >= 2; ++in) {
        if (*in == '\n' && !crBefore)
            *out++ = '\r';
        crBefore = *in == '\r';
        *out++ = *in;
    }
    return {in, out};
}

// The first "ſ" (C5 BF) or Kelvin sign (E2 84 AA) lying wholly in [from, end), or end. They
// are the only characters beyond ASCII whose case folding is an ASCII letter, so the only
// ones through which a line can match a pattern of ASCII letters without holding it byte
// for byte (up to letter case).
inline const char* findFoldsToAscii(const char* from, const char* end) {
    for (;; ++from) {
#ifdef BRINDLEWICK_SSE2
        // Most text is ASCII: pass 64 bytes at a time while none has its high bit set.
        for (; end - from >= 64; from += 64) {
            const auto* block = reinterpret_cast<const __m128i*>(from);
            const __m128i any =
                _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                             _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
            if (_mm_movemask_epi8(any) != 0)
                break;
        }
#endif
        from = findEitherByte(from, end, '\xC5', '\xE2');
        if (from == end)
            return end;
        if (*from == '\xC5' ? end - from >= 2 && from[1] == '\xBF'
                            : end - from >= 3 && from[1] == '\x84' && from[2] == '\xAA')
            return from;
    }
}

} // namespace bw
