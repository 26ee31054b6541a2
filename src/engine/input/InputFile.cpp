#include "engine/input/InputFile.h"

#include "core/ErrorReport.h"
#include "core/PathFunctions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

InputFile::InputFile(const QString& path)
    : m_path(path) {
    do
        m_fd = ::open(PathBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        failWith(errno);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        failWith(errno);
    if (S_ISDIR(info.st_mode))
        failWith(EISDIR);
    m_regular = S_ISREG(info.st_mode);
    m_size = m_regular ? qint64(info.st_size) : 0;
    // A pipe may hand over fewer bytes than asked for: read until the mark is known.
    constexpr int kLongestMark = 4;
    while (m_headEnd < kLongestMark) {
        const qsizetype got = readSome(m_head.data() + m_headEnd, kHeadSize - m_headEnd);
        if (got == 0)
            break;
        m_headEnd += int(got);
    }
    m_kind = ClassifyByMark(QByteArrayView(m_head.data(), std::min(m_headEnd, kLongestMark)));
    m_headNext = m_kind.markLength();
}

InputFile::~InputFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

qsizetype InputFile::read(char* dst, qsizetype room) {
    if (m_headNext < m_headEnd) {
        const qsizetype n = std::min<qsizetype>(room, m_headEnd - m_headNext);
        std::memcpy(dst, m_head.data() + m_headNext, std::size_t(n));
        m_headNext += int(n);
        return n;
    }
    const qsizetype got = readSome(dst, room);
    if (m_regular && (m_read > m_size || (got == 0 && m_read < m_size)))
        throw Failure(QStringLiteral("The file changed size while it was read (%1 bytes when "
                                     "opened, %2 read): ")
                          .arg(m_size)
                          .arg(m_read) +
                      m_path);
    return got;
}

qsizetype InputFile::peek(qint64 ahead, char* dst, qsizetype room) const {
    if (!m_regular)
        return -1;
    const qint64 inHead = m_headEnd - m_headNext;
    if (ahead < inHead) {
        const qsizetype n = qsizetype(std::min<qint64>(room, inHead - ahead));
        std::memcpy(dst, m_head.data() + m_headNext + ahead, std::size_t(n));
        return n;
    }
    for (;;) {
        const ssize_t got = ::pread(m_fd, dst, std::size_t(room), off_t(m_read + ahead - inHead));
        if (got >= 0)
            return qsizetype(got);
        if (errno != EINTR)
            failWith(errno);
    }
}

qsizetype InputFile::readSome(char* dst, qsizetype room) {
    for (;;) {
        const ssize_t got = ::read(m_fd, dst, std::size_t(room));
        if (got >= 0) {
            m_read += got;
            return qsizetype(got);
        }
        if (errno != EINTR)
            failWith(errno);
    }
}

void InputFile::failWith(int error) const {
    throw Failure(FileFailure(SystemErrorText(error), m_path));
}

} // namespace bw
