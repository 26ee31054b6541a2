#pragma once

#include <functional>

namespace bw {

// Lets the window's event loop run during long work; empty where nothing needs to stay live.
using Yield = std::function<void()>;

inline void yieldTo(const Yield& yield) {
    if (yield)
        yield();
}

} // namespace bw
