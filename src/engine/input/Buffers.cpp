#include "engine/input/Buffers.h"

#include <utility>
#include <vector>

namespace bw {

namespace {

constexpr std::size_t kKept = 4; // a reader's and a writer's, with room to spare
// Larger buffers (grown for long lines) are freed, so that the cache stays small.
constexpr std::size_t kLargestKept = std::size_t(2) << 20;

struct Cache {
    std::vector<std::pair<std::size_t, char*>> free;
    ~Cache() {
        for (const auto& entry : free)
            delete[] entry.second;
    }
};

thread_local Cache t_cache;

} // namespace

void BufferReturn::operator()(char* buffer) const {
    if (t_cache.free.size() < kKept && bytes <= kLargestKept)
        t_cache.free.emplace_back(bytes, buffer);
    else
        delete[] buffer;
}

PooledBuffer TakeBuffer(std::size_t bytes) {
    auto& free = t_cache.free;
    for (auto it = free.begin(); it != free.end(); ++it) {
        if (it->first == bytes) {
            char* buffer = it->second;
            free.erase(it);
            return PooledBuffer(buffer, BufferReturn{bytes});
        }
    }
    return PooledBuffer(new char[bytes], BufferReturn{bytes});
}

} // namespace bw
