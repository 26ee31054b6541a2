#include "engine/input/MappedLook.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace bw {

namespace {

// The look of this thread that a SIGBUS goes back to; none outside a look.
thread_local sigjmp_buf* t_cutShort = nullptr;
struct sigaction g_before {};

// A SIGBUS outside a look gets the action the process had before: the fault happens again when
// this returns, and that action takes it.
void OnBus(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
    if (sigjmp_buf* look = t_cutShort)
        siglongjmp(*look, 1);
    ::sigaction(SIGBUS, &g_before, nullptr);
}

void CatchBus() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBus;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_before);
    });
}

struct Mapping {
    void* start;
    std::size_t length;
    ~Mapping() { ::munmap(start, length); }
};

// No object with a destructor may be begun between the sigsetjmp and the end of the look: the
// jump back would pass over it.
MappedLook LookAt(const char* bytes, std::int64_t size, std::int64_t step, const MappedStep& look) {
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        t_cutShort = nullptr;
        return MappedLook::CutShort;
    }
    t_cutShort = &jump;
    try {
        for (std::int64_t done = 0; done < size; done += step) {
            if (!look(bytes + done, std::min(step, size - done))) {
                t_cutShort = nullptr;
                return MappedLook::Stopped;
            }
        }
    } catch (...) {
        t_cutShort = nullptr;
        throw;
    }
    t_cutShort = nullptr;
    return MappedLook::ToTheEnd;
}

} // namespace

MappedLook LookMapped(int fd, std::int64_t from, std::int64_t size, std::int64_t step,
                      const MappedStep& look) {
    static const std::int64_t page = ::sysconf(_SC_PAGESIZE);
    // A window at a time: a mapped page counts as the process's memory while it is mapped, so
    // the pages looked at go as the look moves on.
    constexpr std::int64_t kWindow = std::int64_t(8) << 20;
    CatchBus();
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t at = from + done;
        const std::int64_t start = at - at % page;
        const std::int64_t bytes = std::min(size - done, kWindow);
        const auto length = std::size_t(at + bytes - start);
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, off_t(start));
        if (map == MAP_FAILED)
            return MappedLook::Unmapped;
        const Mapping mapping{map, length};
        ::madvise(map, length, MADV_SEQUENTIAL);
        const MappedLook looked =
            LookAt(static_cast<const char*>(map) + (at - start), bytes, step, look);
        if (looked != MappedLook::ToTheEnd)
            return looked;
        done += bytes;
    }
    return MappedLook::ToTheEnd;
}

} // namespace bw
