#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string.h> // memrchr, where the C library has it
#include <sys/stat.h>
#include <unistd.h>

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

// What a path names (links followed), found without asking for read or write access to it:
// an open for its status only (O_PATH), the counterpart of an open test with no access, where
// the system has it; else stat, which needs no access to the file either. -1 and errno on
// failure.
inline int statusWithoutAccess(const char* path, struct stat& status) {
#if defined(BRINDLEWICK_HAVE_O_PATH) && !defined(BRINDLEWICK_PORTABLE_ONLY)
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fstat(fd, &status);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
#else
    return ::stat(path, &status);
#endif
}

} // namespace bw
