#pragma once

#include <cstdint>

namespace bw {

// What 64 bytes of JSON text hold, one bit a byte (bit i for byte i), so that the record scanner
// can pass what needs no decision without looking at it byte by byte.
struct BlockMasks {
    std::uint64_t quote = 0;      // "
    std::uint64_t backslash = 0;  // '\'
    std::uint64_t structural = 0; // { } [ ] , :
    std::uint64_t lineBreak = 0;  // LF (a CR is a blank)
    std::uint64_t nonBlank = 0;   // anything but space, tab, CR and LF
    std::uint64_t control = 0;    // below 0x20, which no string may hold raw

    friend bool operator==(const BlockMasks&, const BlockMasks&) = default;
};

// The ways to fill BlockMasks; all give the same bits. Sse2 and Avx2 exist only on x86-64, and
// Avx2 only where the processor has AVX2 and carry-less multiply (see AvailableBlockPath).
enum class BlockPath : std::uint8_t { Plain, Sse2, Avx2 };

// The fastest path this processor runs.
BlockPath FastestBlockPath();
// path when this processor runs it, else the fastest below it.
BlockPath AvailableBlockPath(BlockPath path);

// The masks of bytes[0, 64), by path (one AvailableBlockPath gave).
BlockMasks FindInBlock(const char* bytes, BlockPath path);

// What one block leaves the next about strings: whether its first byte is escaped (a backslash
// run of odd length ended the block) and whether it starts inside a string.
struct StringCarry {
    bool escapeNext = false;
    bool inString = false;

    friend bool operator==(const StringCarry&, const StringCarry&) = default;
};

// The bytes a backslash escapes: each one after a run of backslashes of odd length, the run
// counted from where it starts, across blocks by escapeNext.
// Runs of backslashes are found by adding their first bits to them: the sum carries through the
// run to the bit just after it. A run's backslashes escape every other byte from its second on,
// the byte after it included when the run's length is odd; counted from an even bit those are
// the odd bits of the run and the bit after it, from an odd bit the even ones.
inline std::uint64_t EscapedBytes(std::uint64_t backslash, bool& escapeNext) {
    const std::uint64_t first = escapeNext ? 1 : 0;
    const std::uint64_t escapers = backslash & ~first; // an escaped backslash escapes nothing
    constexpr std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t starts = escapers & ~(escapers << 1);
    const std::uint64_t fromEven = escapers ^ (escapers + (starts & even));
    std::uint64_t sumOdd = 0;
    escapeNext = __builtin_add_overflow(escapers, starts & ~even, &sumOdd);
    const std::uint64_t fromOdd = escapers ^ sumOdd;
    return first | (fromEven & ~even) | (fromOdd & even);
}

// Bit i: the parity of bits 0 to i, by shifts (StringInterior's Avx2 path multiplies instead).
inline std::uint64_t PrefixXor(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The bytes inside strings, opening quote included and closing quote not, from the block's
// quotes that no backslash escapes; inString carries the state across blocks. Plain and Sse2
// take the prefix xor by shifts, Avx2 by carry-less multiply.
std::uint64_t StringInterior(std::uint64_t unescapedQuotes, bool& inString, BlockPath path);

// Both of the above for one block.
inline std::uint64_t FollowStrings(const BlockMasks& masks, StringCarry& carry, BlockPath path) {
    const std::uint64_t escaped = EscapedBytes(masks.backslash, carry.escapeNext);
    return StringInterior(masks.quote & ~escaped, carry.inString, path);
}

// Characters in [from, to): the bytes that do not continue a UTF-8 sequence.
std::int64_t CountCharacters(const char* from, const char* to, BlockPath path);

} // namespace bw
