#pragma once

#include "engine/input/ByteSource.h"
#include "engine/input/TextKind.h"

#include <array>
#include <cstdint>

namespace bw {

// Inside a long piece or record the controls get a turn after about this much input.
inline constexpr std::int64_t kYieldEvery = std::int64_t(4) << 20;

// An input's text as both ways of cutting read it: the byte-order mark found once, in the
// stream's first bytes, and left out of the bytes read() gives. Throws what the source throws.
class TextInput final {
public:
    explicit TextInput(ByteSource& source);

    // Finds the mark; call once, before anything else.
    void start();
    const TextKind& kind() const { return m_kind; }
    // Up to size bytes after the mark; 0 at the end.
    std::int64_t read(char* buffer, std::int64_t size);
    // Input bytes read so far, the mark included.
    std::int64_t bytesRead() const { return m_read; }
    // The whole input's size when known, else 0; for progress only.
    std::int64_t size() const { return m_source.sizeHint(); }
    // How many reads so far had to wait for their bytes (see InputFile::waits).
    std::int64_t waits() const { return m_source.waits(); }

private:
    ByteSource& m_source;
    TextKind m_kind;
    // The first read: the mark and what came with it, which read() hands on first. Large
    // enough for the whole of a small file, which then takes one read of the system.
    std::array<char, 4096> m_head;
    int m_headNext = 0;
    int m_headEnd = 0;
    std::int64_t m_read = 0;
};

} // namespace bw
