#pragma once

#include <cstdint>
#include <functional>

namespace bw {

// Called with the next step of bytes looked at; false ends the look.
using MappedStep = std::function<bool(const char* bytes, std::int64_t size)>;

// Called with the next step of bytes passed over; returns how many of them it took, and fewer
// than the step ends the pass.
using MappedPass = std::function<std::int64_t(const char* bytes, std::int64_t size)>;

enum class MappedLook {
    ToTheEnd, // every byte was looked at
    Stopped,  // the step said so
    Unmapped, // the file, or the rest of it, cannot be mapped: read it from where the look got
    CutShort, // the file was cut short under the look, which ended there
};

// Looks at size bytes of the regular file fd from offset from, in steps of at most step bytes,
// where the system holds them (mapped, a few megabytes at a time) rather than copied here: a
// long look ahead then costs little more than the memory's speed. A page of a mapped file that
// is cut short meanwhile raises SIGBUS when touched; that signal is caught for the thread's
// look, which ends with CutShort. step may throw: the look ends and the exception goes on. step
// must hold nothing that needs a destructor while it touches the bytes, as the signal leaves it
// by a jump.
MappedLook LookMapped(int fd, std::int64_t from, std::int64_t size, std::int64_t step,
                      const MappedStep& look);

} // namespace bw
