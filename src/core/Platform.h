#pragma once

#include <cstring>
#include <fcntl.h>
#include <string.h> // memrchr, where the C library has it

// The few system calls beyond POSIX, each with a plain stand-in. CMake finds which the system
// has (src/core/CMakeLists.txt); BRINDLEWICK_PORTABLE_ONLY takes the stand-ins anyway, so the
// tests run them on a system that has the calls.
namespace bw {

// The last byte c in [from, end), or nullptr.
inline const char* lastByteIn(const char* from, const char* end, char c) {
#if defined(BRINDLEWICK_HAVE_MEMRCHR) && !defined(BRINDLEWICK_PORTABLE_ONLY)
    return static_cast<const char*>(::memrchr(from, c, std::size_t(end - from)));
#else
    while (end > from) {
        if (*--end == c)
            return end;
    }
    return nullptr;
#endif
}

// Open flags that ask only whether a path can be opened and what it is, without read access.
#if defined(BRINDLEWICK_HAVE_O_PATH) && !defined(BRINDLEWICK_PORTABLE_ONLY)
inline constexpr int kOpenWithoutAccess = O_PATH;
#else
// An open for reading stands in (never blocking on a FIFO); a file the user may not read then
// does not open.
inline constexpr int kOpenWithoutAccess = O_RDONLY | O_NONBLOCK;
#endif

} // namespace bw
