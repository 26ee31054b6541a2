#pragma once

// The byte tests and searches that every part of the record scanner shares. Internal to
// engine/records.

#include "engine/input/Ascii.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bw::scan {

// Deeper nesting than this is refused rather than grown without bound: the stack is the only
// memory that depends on the input.
constexpr std::size_t kMaxDepth = std::size_t(1) << 20;
// Indentation is copied up to this many blanks; a record indented further is written without
// it, so that indentation carried over from earlier chunks stays bounded.
constexpr std::size_t kMaxIndent = 1024;

// The first byte of [from, end) that ends the plain run of a string: a quote, a backslash or a
// control character (below 0x20, which JSON strings may not hold raw).
inline const char* findStringStop(const char* from, const char* end) {
#ifdef BRINDLEWICK_SSE2
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(block, control), control));
        if (const int mask = _mm_movemask_epi8(stops))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; from < end; ++from) {
        const auto c = static_cast<unsigned char>(*from);
        if (c == '"' || c == '\\' || c < 0x20)
            return from;
    }
    return end;
}

// The first byte of [from, to) that is not a space or tab.
inline const char* skipBlanks(const char* from, const char* to) {
    while (from < to && (*from == ' ' || *from == '\t'))
        ++from;
    return from;
}

// The first byte of [from, to) that is not a space: eight at a time, as pretty-printed text
// indents by runs of them.
inline const char* skipSpaces(const char* from, const char* to) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020u;
    for (; to - from >= 8; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        if (const std::uint64_t other = word ^ kSpaces) {
            if constexpr (std::endian::native == std::endian::little)
                return from + std::countr_zero(other) / 8;
            else
                return from + std::countl_zero(other) / 8;
        }
    }
    while (from < to && *from == ' ')
        ++from;
    return from;
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The letters that may follow a backslash in a string, but for 'u' (which takes four hex digits).
inline bool isSimpleEscape(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        return true;
    default:
        return false;
    }
}

inline bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// JSON's white space.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether c, after a number or literal, ends it.
inline bool endsScalar(char c) {
    switch (c) {
    case ',':
    case ']':
    case '}':
    case ' ':
    case '\n':
    case '\r':
    case '\t':
        return true;
    default:
        return false;
    }
}

// A value ends here, in a chunk that holds the byte after it.
inline bool endsScalar(const char* q, const char* end) {
    return q != end && endsScalar(*q);
}

// Just after the number or literal at p, not checked, or to when it goes on past it.
inline const char* skipScalar(const char* p, const char* to) {
    while (p < to && !endsScalar(*p))
        ++p;
    return p;
}

// The end of the plain whole number (no sign, exponent or leading zero), true, false or null
// at p, when it ends in this chunk; nullptr for anything else, which the state machine judges.
inline const char* shortScalarEnd(const char* p, const char* end) {
    const char c = *p;
    const char* q = p + 1;
    if (c >= '1' && c <= '9') {
        while (q < end && isDigit(*q))
            ++q;
    } else if (end - p >= 4 && (std::memcmp(p, "true", 4) == 0 || std::memcmp(p, "null", 4) == 0)) {
        q = p + 4;
    } else if (end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
        q = p + 5;
    } else {
        return nullptr;
    }
    return endsScalar(q, end) ? q : nullptr;
}

} // namespace bw::scan
