#include "engine/pieces/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace bw {

FolderLock::FolderLock(const QByteArray& folder, FileIdentity id)
    : m_fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_folder(id) {}

FolderLock::~FolderLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

bool FolderLock::tryLock() {
    if (m_fd < 0)
        return true;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    ::close(m_fd); // no locks here (ENOLCK, or EBADF where flock needs a writable descriptor)
    m_fd = -1;
    return true;
}

} // namespace bw
