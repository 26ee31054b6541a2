/*
 * Classifies blocks of 64 bytes into bit masks (quotes, backslashes, structural characters, line
 * feeds, non-blank and control bytes, bit i for byte i), turns unescaped quote masks into the
 * bytes inside strings, and counts UTF-8 characters in a range. Each has a plain version and, on
 * x86 with SSE2 unless BRINDLEWICK_NO_SIMD is defined, SSE2 and AVX2 versions selected by a
 * BlockPath. FastestBlockPath probes the processor once, AvailableBlockPath caps a requested path
 * at that, and the result is what callers pass to FindInBlock, StringInterior and CountCharacters.
 */
#include "engine/records/BlockFinder.h"

#include <algorithm>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(BRINDLEWICK_NO_SIMD)
#define BRINDLEWICK_BLOCKS_X86 1
#include <immintrin.h>
#endif

namespace bw {

namespace {

// Reads exactly 64 bytes from bytes, and is what the vector versions must match.
BlockMasks plainMasks(const char* bytes) {
    BlockMasks m;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::uint64_t bit = std::uint64_t(1) << i;
        m.quote |= c == '"' ? bit : 0;
        m.backslash |= c == '\\' ? bit : 0;
        const bool structural =
            c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':';
        m.structural |= structural ? bit : 0;
        m.lineBreak |= c == '\n' ? bit : 0;
        // nonBlank is set for every byte but space, tab, carriage return and line feed.
        m.nonBlank |= c != ' ' && c != '\t' && c != '\r' && c != '\n' ? bit : 0;
        m.control |= c < 0x20 ? bit : 0;
    }
    return m;
}

std::int64_t plainContinuing(const char* from, const char* to) {
    std::int64_t continuing = 0;
    for (; from < to; ++from)
        continuing += (static_cast<unsigned char>(*from) & 0xC0) == 0x80;
    return continuing;
}

#ifdef BRINDLEWICK_BLOCKS_X86

// One mask of 16 bytes each, as movemask gives it, put in place.
std::uint64_t at(int mask, int part) {
    // Example: part 2 puts the lane's 16 bits at bits 32 to 47 of the block mask.
    return std::uint64_t(unsigned(mask) & 0xFFFFu) << (16 * part);
}

BlockMasks sse2Masks(const char* bytes) {
    // '[' and ']' differ from '{' and '}' only in bit 0x20, so two compares find all four.
    const __m128i lower = _mm_set1_epi8(0x20);
    const __m128i curly = _mm_set1_epi8('{');
    const __m128i curlyClose = _mm_set1_epi8('}');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i control = _mm_set1_epi8(0x1F);
    BlockMasks m;
    for (int part = 0; part < 4; ++part) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        // With 0x20 set, '[' reads as '{' and ']' as '}', so the two compares with folded find all
        // four brackets.
        const __m128i folded = _mm_or_si128(b, lower);
        const __m128i structural = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(folded, curly), _mm_cmpeq_epi8(folded, curlyClose)),
            _mm_or_si128(_mm_cmpeq_epi8(b, comma), _mm_cmpeq_epi8(b, colon)));
        const __m128i isLf = _mm_cmpeq_epi8(b, lf);
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, space), _mm_cmpeq_epi8(b, tab)),
                         _mm_or_si128(_mm_cmpeq_epi8(b, cr), isLf));
        m.quote |= at(_mm_movemask_epi8(_mm_cmpeq_epi8(b, quote)), part);
        m.backslash |= at(_mm_movemask_epi8(_mm_cmpeq_epi8(b, backslash)), part);
        m.structural |= at(_mm_movemask_epi8(structural), part);
        m.lineBreak |= at(_mm_movemask_epi8(isLf), part);
        // Inverting the blank mask gives non-blank bytes; the high bits the inversion sets are
        // dropped by the 0xFFFF mask in at.
        m.nonBlank |= at(~_mm_movemask_epi8(blank), part);
        // The unsigned maximum with 0x1F equals 0x1F only for bytes 0x00 to 0x1F, the same test as
        // c < 0x20 in plainMasks.
        m.control |= at(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, control), control)), part);
    }
    return m;
}

__attribute__((target("avx2"))) std::uint64_t at32(int mask, int part) {
    // A 32-byte movemask fills all 32 bits, so nothing is masked; part 1 lands at bits 32 to 63.
    return std::uint64_t(unsigned(mask)) << (32 * part);
}

__attribute__((target("avx2"))) BlockMasks avx2Masks(const char* bytes) {
    const __m256i lower = _mm256_set1_epi8(0x20);
    const __m256i curly = _mm256_set1_epi8('{');
    const __m256i curlyClose = _mm256_set1_epi8('}');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i colon = _mm256_set1_epi8(':');
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i control = _mm256_set1_epi8(0x1F);
    BlockMasks m;
    for (int part = 0; part < 2; ++part) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * part));
        const __m256i folded = _mm256_or_si256(b, lower);
        const __m256i structural = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(folded, curly),
                            _mm256_cmpeq_epi8(folded, curlyClose)),
            _mm256_or_si256(_mm256_cmpeq_epi8(b, comma), _mm256_cmpeq_epi8(b, colon)));
        const __m256i isLf = _mm256_cmpeq_epi8(b, lf);
        const __m256i blank =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, space), _mm256_cmpeq_epi8(b, tab)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(b, cr), isLf));
        m.quote |= at32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, quote)), part);
        m.backslash |= at32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, backslash)), part);
        m.structural |= at32(_mm256_movemask_epi8(structural), part);
        m.lineBreak |= at32(_mm256_movemask_epi8(isLf), part);
        m.nonBlank |= at32(~_mm256_movemask_epi8(blank), part);
        m.control |= at32(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(b, control), control)), part);
    }
    return m;
}

// Example: bits 2 and 5 give bits 2, 3 and 4, the bytes from an opening quote to the one before
// its closing quote.
__attribute__((target("pclmul,sse2"))) std::uint64_t prefixXorByClmul(std::uint64_t x) {
    // Multiplying by all ones without carries sets each bit to the xor of those below it.
    const __m128i product =
        _mm_clmulepi64_si128(_mm_set_epi64x(0, std::int64_t(x)), _mm_set1_epi8(char(0xFF)), 0);
    return std::uint64_t(_mm_cvtsi128_si64(product));
}

// Advances from past every whole block counted, leaving fewer than 16 bytes for the caller.
std::int64_t sse2Continuing(const char*& from, const char* to) {
    std::int64_t continuing = 0;
    // As signed bytes, below > block holds exactly for 0x80 to 0xBF; the compare yields -1 there,
    // so subtracting adds one.
    const __m128i below = _mm_set1_epi8(-64); // 0x80 to 0xBF are -128 to -65 as signed bytes
    while (to - from >= 16) {
        __m128i counts = _mm_setzero_si128(); // per byte lane, at most 255 before it is summed
        // At most 255 blocks per round, so each byte lane's count fits in an unsigned byte before
        // it is summed.
        for (int i = 0; i < 255 && to - from >= 16; ++i, from += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(below, block));
        }
        // Summing absolute differences with zero adds the 16 lane counts into two 64-bit halves,
        // which are then added.
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        continuing += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    return continuing;
}

__attribute__((target("avx2"))) std::int64_t avx2Continuing(const char*& from, const char* to) {
    std::int64_t continuing = 0;
    const __m256i below = _mm256_set1_epi8(-64);
    while (to - from >= 32) {
        __m256i counts = _mm256_setzero_si256();
        for (int i = 0; i < 255 && to - from >= 32; ++i, from += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            counts = _mm256_sub_epi8(counts, _mm256_cmpgt_epi8(below, block));
        }
        const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
        continuing += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                      _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    return continuing;
}

#endif

BlockPath detectFastest() {
#ifdef BRINDLEWICK_BLOCKS_X86
    __builtin_cpu_init();
    // The AVX2 path also needs carry-less multiply, which StringInterior uses for it.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul"))
        return BlockPath::Avx2;
    return BlockPath::Sse2;
#else
    return BlockPath::Plain;
#endif
}

} // namespace

BlockPath FastestBlockPath() {
    // Probed on the first call only; a function-local static is initialized once.
    static const BlockPath fastest = detectFastest();
    return fastest;
}

BlockPath AvailableBlockPath(BlockPath path) {
    // The lesser of the requested path and the fastest one in BlockPath's order, so asking for
    // more than the processor has yields what it has.
    return std::min(path, FastestBlockPath());
}

BlockMasks FindInBlock(const char* bytes, BlockPath path) {
#ifdef BRINDLEWICK_BLOCKS_X86
    // bytes must hold 64 readable bytes whichever path is taken.
    if (path == BlockPath::Avx2)
        return avx2Masks(bytes);
    if (path == BlockPath::Sse2)
        return sse2Masks(bytes);
#endif
    (void)path;
    return plainMasks(bytes);
}

std::uint64_t StringInterior(std::uint64_t unescapedQuotes, bool& inString, BlockPath path) {
    std::uint64_t inside = 0;
#ifdef BRINDLEWICK_BLOCKS_X86
    if (path == BlockPath::Avx2)
        inside = prefixXorByClmul(unescapedQuotes);
    else
#endif
        inside = PrefixXor(unescapedQuotes);
    (void)path;
    // Each quote flips the state: the bits from an opening quote up to its closing one are set.
    inside ^= inString ? ~std::uint64_t(0) : 0;
    // The last byte's state is carried into the next block.
    inString = (inside >> 63) != 0;
    return inside;
}

std::int64_t CountCharacters(const char* from, const char* to, BlockPath path) {
    const std::int64_t size = to - from;
    std::int64_t continuing = 0;
#ifdef BRINDLEWICK_BLOCKS_X86
    if (path == BlockPath::Avx2)
        continuing += avx2Continuing(from, to);
    // After AVX2 stops with under 32 bytes left, SSE2 takes the remaining 16-byte blocks and
    // plainContinuing the last few; each advances from.
    if (path != BlockPath::Plain)
        continuing += sse2Continuing(from, to);
#endif
    (void)path;
    // Example: C3 A9 61 is three bytes with one continuation byte, so two characters.
    return size - continuing - plainContinuing(from, to);
}

} // namespace bw
