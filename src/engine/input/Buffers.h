#pragma once

#include <cstddef>
#include <memory>

namespace bw {

// Hands a buffer back to the cache when dropped (see TakeBuffer).
struct BufferReturn {
    std::size_t bytes = 0;
    void operator()(char* buffer) const;
};
using PooledBuffer = std::unique_ptr<char[], BufferReturn>;

// A buffer of bytes (uninitialised, aligned for any type), taken from the few this thread gave
// back when one of that size is there. Reading and writing take a MiB each per input; freeing
// it after each input made the heap shrink and grow again for the next one, which cost more
// than cutting a small input.
PooledBuffer TakeBuffer(std::size_t bytes);

} // namespace bw
