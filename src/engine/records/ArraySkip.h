#pragma once

#include "engine/input/Ascii.h"

#include <cstdint>

namespace bw {

// Where a quick look through an array's elements has got to, carried from one chunk to the next.
struct SkipState {
    std::int64_t depth = 1; // brackets open, the array's own '[' included
    bool inString = false;
    bool escaped = false; // the next byte follows a backslash
};

// Finds the ']' that closes the array whose elements [begin, end) continue, without checking
// them: only strings (quotes and backslash escapes) and the nesting of brackets are followed, so
// that the text around a large array is found at the speed of reading it. Returns the closing
// bracket, or nullptr when the array goes on past end. On well-formed text it finds what the
// record scanner finds; on malformed text any answer may be wrong, so the cut judges the array.
const char* SkipArray(SkipState& state, const char* begin, const char* end);

// The same byte by byte: for machines without SSE2 and as the reference in tests.
const char* SkipArrayPlain(SkipState& state, const char* begin, const char* end);

#ifdef BRINDLEWICK_SSE2
// The same in blocks of 64 bytes, the last bytes byte by byte.
const char* SkipArrayBlocks(SkipState& state, const char* begin, const char* end);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRINDLEWICK_AVX2_SKIP 1
// The blocks with AVX2, carry-less multiply and POPCNT: only where HasSkipArrayAvx2(), which
// SkipArray asks.
const char* SkipArrayAvx2(SkipState& state, const char* begin, const char* end);
bool HasSkipArrayAvx2();
#endif
#endif

} // namespace bw
