/*
 * POSIX descriptor implementations of the record cutter's byte source and piece sink. FdSource
 * reads a descriptor, retrying interrupted reads. FilePieceSink writes each numbered piece to the
 * path its function gives, through a kBufferSize (one megabyte) buffer; it refuses to open a piece
 * that is the protected input, and it unlinks a piece whose write or close fails before throwing
 * PieceFailure. Utf16LeSink reshapes UTF-8 into UTF-16LE behind FF FE for another sink. A sink is
 * driven as begin, any writes, then finish or discard.
 */
#include "split/RecordIo.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

namespace {

// strerror's text is decoded from the local 8-bit encoding.
QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The size is kept only for a regular file whose fstat succeeds; pipes and failed calls leave
// m_size as it was.
FdSource::FdSource(int fd)
    : m_fd(fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        m_size = info.st_size;
}

std::int64_t FdSource::read(char* buffer, std::int64_t size) {
    for (;;) {
        // Returns 0 at end of input; only EINTR is retried, any other error throws with errno's
        // text.
        const ssize_t got = ::read(m_fd, buffer, std::size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw Failure(systemError(errno));
    }
}

// The buffer is not zeroed: only its first m_used bytes are ever written out.
FilePieceSink::FilePieceSink(PathFor pathFor)
    : m_pathFor(std::move(pathFor))
    , m_buffer(std::make_unique_for_overwrite<char[]>(std::size_t(kBufferSize))) {}

// An open piece is closed here but not removed.
FilePieceSink::~FilePieceSink() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Only a regular input is protected; its device and inode are what begin() compares against.
void FilePieceSink::protect(int fd, const QString& inputName) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    m_protected = true;
    m_inputDevice = info.st_dev;
    m_inputNode = info.st_ino;
    m_inputName = inputName;
}

void FilePieceSink::begin(std::int64_t number) {
    m_path = m_pathFor(number);
    m_used = 0;
    struct stat info {};
    // stat() follows links, so a piece path that is a link to the input is caught too; the check
    // must precede the O_TRUNC open, which would empty the input.
    if (m_protected && ::stat(QFile::encodeName(m_path).constData(), &info) == 0 &&
        info.st_dev == m_inputDevice && info.st_ino == m_inputNode)
        throw PieceFailure(m_path, QStringLiteral("would overwrite input ") + m_inputName);
    // The 0666 mode is reduced by the umask; O_CLOEXEC keeps the descriptor out of child
    // processes.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666);
    if (m_fd < 0)
        throw PieceFailure(m_path, systemError(errno));
}

void FilePieceSink::write(const char* bytes, std::int64_t size) {
    // With 1048000 bytes buffered and 1000 more, the buffer is flushed and the 1000 are copied; a
    // single write over kBufferSize goes straight to the descriptor after the flush.
    if (m_used + size > kBufferSize) {
        flush();
        if (size > kBufferSize) { // too large to be worth a copy
            writeOut(bytes, size);
            return;
        }
    }
    std::memcpy(m_buffer.get() + m_used, bytes, std::size_t(size));
    m_used += size;
}

// m_fd is cleared before close() so a throw leaves no descriptor for the destructor; errno is
// saved because unlink may change it.
void FilePieceSink::finish() {
    flush();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(m_path).constData());
        throw PieceFailure(m_path, systemError(error));
    }
}

// Without an open piece this does nothing; ENOENT is ignored because the file is already gone.
void FilePieceSink::discard() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    if (::unlink(QFile::encodeName(m_path).constData()) != 0 && errno != ENOENT)
        throw PieceFailure(m_path, systemError(errno));
}

void FilePieceSink::flush() {
    // m_used is zeroed before writing so that, if writeOut throws, stale bytes are never written
    // again.
    const std::int64_t used = m_used;
    m_used = 0;
    writeOut(m_buffer.get(), used);
}

void FilePieceSink::writeOut(const char* bytes, std::int64_t size) {
    while (size > 0) {
        // Partial writes loop; a write of zero bytes sets no errno, so it is reported as ENOSPC.
        const ssize_t n = ::write(m_fd, bytes, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= n;
    }
}

// A piece that cannot be written whole is no piece: it is removed before the failure travels.
void FilePieceSink::fail(int error) {
    m_used = 0;
    ::close(m_fd);
    m_fd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    throw PieceFailure(m_path, systemError(error));
}

void Utf16LeSink::begin(std::int64_t number) {
    m_target.begin(number);
    // The mark goes through the target, so every piece starts with it.
    m_target.write("\xFF\xFE", 2);
}

// Hand-written rather than QStringEncoder: the text is already checked UTF-8 (the cutter
// decoded it), so this is a straight reshaping without the detour through QString.
void Utf16LeSink::write(const char* bytes, std::int64_t size) {
    char out[8192];
    int used = 0;
    const auto put = [&](char32_t unit) {
        out[used++] = char(unit & 0xFF);
        out[used++] = char(unit >> 8);
    };
    for (std::int64_t i = 0; i < size;) {
        // Flushes once fewer than four bytes remain, the room a surrogate pair needs.
        if (used > int(sizeof out) - 4) {
            m_target.write(out, used);
            used = 0;
        }
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto next = [&](int k) {
            return char32_t(static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        };
        char32_t code;
        int length;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if (lead < 0xE0) {
            // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            code = (char32_t(lead & 0x1F) << 6) | next(1);
            length = 2;
        } else if (lead < 0xF0) {
            code = (char32_t(lead & 0x0F) << 12) | (next(1) << 6) | next(2);
            length = 3;
        } else {
            code = (char32_t(lead & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
            length = 4;
        }
        if (i + length > size) // never for whole characters; keeps a cut one from overrunning
            break;
        // U+1F600 becomes 0xF600, then 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    m_target.write(out, used);
}

} // namespace bw
