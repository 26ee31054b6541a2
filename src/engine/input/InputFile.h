#pragma once

#include "engine/input/TextKind.h"

#include <QString>
#include <QtGlobal>
#include <array>

namespace bw {

// One input, opened once and read once from its start to its end, so pipes, FIFOs and
// devices read as well as files: the byte-order mark is told from the first bytes read, which
// then reach the reader like the rest. Throws Failure.
class InputFile final {
public:
    explicit InputFile(const QString& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const TextKind& kind() const { return m_kind; }
    // The size of a regular file when it was opened; 0 for anything else.
    qint64 size() const { return m_size; }
    // Bytes read so far, the mark included.
    qint64 bytesRead() const { return m_read - (m_headEnd - m_headNext); }
    const QString& path() const { return m_path; }

    // Reads up to room bytes after the mark; 0 at the end. A regular file that ends before or
    // after the size it had when it was opened has changed while it was read: that throws.
    qsizetype read(char* dst, qsizetype room);
    // Copies up to room bytes that lie `ahead` bytes past those read() has given, leaving them
    // to read(); 0 at the end. Only a regular file can: -1 for anything else.
    qsizetype peek(qint64 ahead, char* dst, qsizetype room) const;

private:
    qsizetype readSome(char* dst, qsizetype room);
    [[noreturn]] void failWith(int error) const;

    QString m_path;
    int m_fd = -1;
    bool m_regular = false;
    qint64 m_size = 0;
    qint64 m_read = 0; // bytes taken from the system
    TextKind m_kind;
    // The first read: it tells the mark, and a small file comes whole in it.
    static constexpr int kHeadSize = 64 * 1024;
    std::array<char, kHeadSize> m_head;
    int m_headNext = 0; // the first byte of it not yet handed on
    int m_headEnd = 0;
};

} // namespace bw
