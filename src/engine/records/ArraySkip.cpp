/*
 * Finds the bracket that closes an array by following only quotes, backslash escapes and bracket
 * depth, with SkipState carried from chunk to chunk. SkipArray chooses at run time: the AVX2 block
 * version when the processor has AVX2, carry-less multiply and POPCNT, otherwise the SSE2 block
 * version, or the byte-by-byte loop in builds without SSE2. The block versions turn each 64 bytes
 * into masks of quotes, backslashes, opening and closing brackets, work out which bytes lie inside
 * strings, and count depth a block at a time. Fewer than 64 remaining bytes, with the state, are
 * handed to the plain loop.
 */
#include "engine/records/ArraySkip.h"

#include "engine/records/BlockFinder.h"

#include <bit>

#ifdef BRINDLEWICK_AVX2_SKIP
#include <immintrin.h>
#endif

namespace bw {

const char* SkipArrayPlain(SkipState& state, const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        // The byte after a backslash is passed over whatever it is, so an escaped quote never ends
        // a string.
        if (state.escaped) {
            state.escaped = false;
        } else if (c == '\\') {
            state.escaped = true;
        } else if (c == '"') {
            state.inString = !state.inString;
        } else if (state.inString) {
            continue;
        } else if (c == '[' || c == '{') {
            ++state.depth;
        } else if ((c == ']' || c == '}') && --state.depth == 0) {
            return p;
        }
    }
    // Without a close, state holds depth, string and escape as they stand at end, so the next
    // chunk picks up there.
    return nullptr;
}

#ifdef BRINDLEWICK_SSE2

namespace {

constexpr std::uint64_t kEvenBits = 0x5555555555555555ULL;

// Bit i of each mask stands for byte i of a block of 64.
struct SkipMasks {
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t opens = 0;  // '[' and '{'
    std::uint64_t closes = 0; // ']' and '}'
};

// '[' and '{', ']' and '}' differ only in the bit 0x20: one compare finds each pair. A lane's
// backslashes are returned as bytes, their mask made only for a block that holds one (they are
// rare).
struct Sse2Lanes {
    static std::uint64_t bitsOf(__m128i equal, int shift) {
        return std::uint64_t(unsigned(_mm_movemask_epi8(equal))) << shift;
    }

    static __m128i addLane(SkipMasks& masks, const char* at, int shift) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Setting bit 0x20 maps '[' onto '{' and ']' onto '}', and no other byte onto either.
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        masks.quotes |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), shift);
        masks.opens |= bitsOf(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), shift);
        masks.closes |= bitsOf(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')), shift);
        return _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    }

    static SkipMasks masksOf(const char* block) {
        SkipMasks masks;
        const __m128i b0 = addLane(masks, block, 0);
        const __m128i b1 = addLane(masks, block + 16, 16);
        const __m128i b2 = addLane(masks, block + 32, 32);
        const __m128i b3 = addLane(masks, block + 48, 48);
        // The backslash mask stays zero when no lane has a backslash, which skipBlocks tests to
        // skip the escape work.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3))) != 0)
            masks.backslashes = bitsOf(b0, 0) | bitsOf(b1, 16) | bitsOf(b2, 32) | bitsOf(b3, 48);
        return masks;
    }

    static std::uint64_t prefixXor(std::uint64_t x) { return PrefixXor(x); }

    // In plain arithmetic: std::popcount is a library call on baseline x86-64.
    static int bitCount(std::uint64_t bits) {
        // Counts bits in pairs, then in fours, then in bytes; the multiply sums the eight byte
        // counts into the top byte.
        bits -= (bits >> 1) & kEvenBits;
        bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return int((bits * 0x0101010101010101ULL) >> 56);
    }
};

#ifdef BRINDLEWICK_AVX2_SKIP
// Two lanes of 32 bytes, the prefix xor by carry-less multiply and a bit count in one
// instruction: inlined only into the function compiled for those instructions (flatten).
struct Avx2Lanes {
    [[gnu::target("avx2")]] static std::uint64_t bitsOf(__m256i equal, int shift) {
        return std::uint64_t(unsigned(_mm256_movemask_epi8(equal))) << shift;
    }

    [[gnu::target("avx2")]] static __m256i addLane(SkipMasks& masks, const char* at, int shift) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i folded = _mm256_or_si256(bytes, _mm256_set1_epi8(0x20));
        masks.quotes |= bitsOf(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"')), shift);
        masks.opens |= bitsOf(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('{')), shift);
        masks.closes |= bitsOf(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('}')), shift);
        return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\'));
    }

    [[gnu::target("avx2")]] static SkipMasks masksOf(const char* block) {
        SkipMasks masks;
        const __m256i b0 = addLane(masks, block, 0);
        const __m256i b1 = addLane(masks, block + 32, 32);
        if (!_mm256_testz_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b0, b1)))
            masks.backslashes = bitsOf(b0, 0) | bitsOf(b1, 32);
        return masks;
    }

    [[gnu::target("pclmul,sse2")]] static std::uint64_t prefixXor(std::uint64_t x) {
        // A carry-less multiply by all ones sets each bit to the xor of itself and every bit below
        // it, the prefix xor.
        const __m128i product =
            _mm_clmulepi64_si128(_mm_set_epi64x(0, std::int64_t(x)), _mm_set1_epi8(char(0xFF)), 0);
        return std::uint64_t(_mm_cvtsi128_si64(product));
    }

    [[gnu::target("popcnt")]] static int bitCount(std::uint64_t bits) {
        return __builtin_popcountll(bits);
    }
};
#endif

// Depth is counted in whole blocks; only a block with as many closing brackets as are open is
// looked at bracket by bracket, for the one that closes the array.
template <typename Lanes>
const char* skipBlocks(SkipState& state, const char* begin, const char* end) {
    const char* p = begin;
    bool escapedCarry = state.escaped;
    // As a mask: all ones when the block begins inside a string, so the xor below flips every
    // byte's state.
    std::uint64_t inStringCarry = state.inString ? ~std::uint64_t(0) : 0;
    std::int64_t depth = state.depth;
    for (; end - p >= 64; p += 64) {
        const SkipMasks masks = Lanes::masksOf(p);
        // Most blocks have no backslash and none carried in, so EscapedBytes is skipped for them.
        const std::uint64_t escaped = masks.backslashes == 0 && !escapedCarry // most blocks
                                          ? 0
                                          : EscapedBytes(masks.backslashes, escapedCarry);
        // Escaped quotes are dropped first; the prefix xor then sets the bits from an opening
        // quote up to the byte before its closing one.
        const std::uint64_t inString = Lanes::prefixXor(masks.quotes & ~escaped) ^ inStringCarry;
        // An arithmetic shift spreads the last byte's bit, in a string or not, over the whole
        // carry mask.
        inStringCarry = std::uint64_t(std::int64_t(inString) >> 63);
        // Brackets inside strings or just after a backslash do not count.
        const std::uint64_t outside = ~(inString | escaped);
        const std::uint64_t opens = masks.opens & outside;
        const std::uint64_t closes = masks.closes & outside;
        if ((opens | closes) == 0)
            continue;
        const int closeCount = Lanes::bitCount(closes);
        // Example: depth 3 with two closes and one open becomes 2 without regard to order; since
        // depth exceeds the closes, it cannot reach zero in this block whatever the order.
        if (depth > closeCount) { // the array cannot close in this block
            depth += Lanes::bitCount(opens) - closeCount;
            continue;
        }
        // Clearing the lowest bit each turn visits the brackets in text order.
        for (std::uint64_t brackets = opens | closes; brackets != 0; brackets &= brackets - 1) {
            const int at = std::countr_zero(brackets);
            depth += (opens >> at) & 1 ? 1 : -1;
            if (depth == 0) {
                // Depth 0 means the array has closed; the state is reset for whatever follows.
                state = SkipState{0, false, false};
                return p + at;
            }
        }
    }
    // Fewer than 64 bytes are left, and the carried state passes to the plain loop.
    state = SkipState{depth, inStringCarry != 0, escapedCarry};
    return SkipArrayPlain(state, p, end);
}

} // namespace

[[gnu::flatten]] const char* SkipArrayBlocks(SkipState& state, const char* begin, const char* end) {
    return skipBlocks<Sse2Lanes>(state, begin, end);
}

#ifdef BRINDLEWICK_AVX2_SKIP
[[gnu::flatten, gnu::target("avx2,pclmul,popcnt")]] const char*
SkipArrayAvx2(SkipState& state, const char* begin, const char* end) {
    return skipBlocks<Avx2Lanes>(state, begin, end);
}

bool HasSkipArrayAvx2() {
    // The processor is asked once; later calls return the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul") &&
               __builtin_cpu_supports("popcnt");
    }();
    return has;
}
#endif

#endif

const char* SkipArray(SkipState& state, const char* begin, const char* end) {
#ifdef BRINDLEWICK_AVX2_SKIP
    if (HasSkipArrayAvx2())
        return SkipArrayAvx2(state, begin, end);
#endif
#ifdef BRINDLEWICK_SSE2
    return SkipArrayBlocks(state, begin, end);
#else
    return SkipArrayPlain(state, begin, end);
#endif
}

} // namespace bw
