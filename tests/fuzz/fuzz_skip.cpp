// libFuzzer entry for the quick look for an array's end: the SSE2 and AVX2 blocks against the
// plain loop.
// The first byte picks the state carried in (depth 1 to 8, inside a string, after a backslash)
// and the size of the chunks (1 to 256 bytes, or all at once); the rest is the text. Property:
// both find the same closing bracket, or none, and leave the same state behind.
#include "engine/records/ArraySkip.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Look {
    const char* end = nullptr;
    bw::SkipState state;
};

template <typename Skip>
Look lookThrough(Skip skip, bw::SkipState state, const char* text, std::size_t size,
                 std::size_t step) {
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t n = size - at < step ? size - at : step;
        if (const char* close = skip(state, text + at, text + at + n))
            return Look{close, state};
    }
    return Look{nullptr, state};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const bw::SkipState start{1 + (data[0] & 0x07), (data[0] & 0x08) != 0, (data[0] & 0x10) != 0};
    const std::size_t step = (data[0] >> 5) == 0 ? size : std::size_t(1) << (data[0] >> 5);
    const char* text = reinterpret_cast<const char*>(data) + 1;
    const Look plain = lookThrough(bw::SkipArrayPlain, start, text, size - 1, step);
    const auto same = [&plain](const Look& blocks) {
        return blocks.end == plain.end && blocks.state.depth == plain.state.depth &&
               blocks.state.inString == plain.state.inString &&
               blocks.state.escaped == plain.state.escaped;
    };
#ifdef BRINDLEWICK_SSE2
    if (!same(lookThrough(bw::SkipArrayBlocks, start, text, size - 1, step)))
        std::abort();
#endif
#ifdef BRINDLEWICK_AVX2_SKIP
    if (bw::HasSkipArrayAvx2() &&
        !same(lookThrough(bw::SkipArrayAvx2, start, text, size - 1, step)))
        std::abort();
#endif
    return 0;
}
