#include "engine/pieces/PieceFile.h"

#include "core/PathFunctions.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

namespace {

// What makes the rest of the input's pieces unwritable.
[[noreturn]] void refuse(Problem::Refusal why, const QString& other, const QString& path,
                         const PieceSource& source) {
    throw ProblemError(Problem{.stage = Problem::Stage::RefusedPiece,
                               .inputPath = source.inputPath,
                               .piecePath = path,
                               .refusal = why,
                               .detail = other});
}

[[noreturn]] void failToOpen(int error, const QString& path, const PieceSource& source) {
    throw ProblemError(Problem{.stage = Problem::Stage::CreatePiece,
                               .error = error,
                               .inputPath = source.inputPath,
                               .piecePath = path});
}

} // namespace

int PieceFile::write(const char* bytes, qint64 size, qint64& written) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        bytes += n;
        size -= n;
        written += n;
    }
    return 0;
}

void PieceFile::open(const PieceName& name, const PieceSource& source) {
    discard();
    const QString& path = name.path;
    if (const auto why = source.run.seriesRefusal(name, source))
        refuse(why->why, why->other, path, source);
    const QByteArray file = PathBytes(path);
    m_id.reset(); // looked up only when the piece has to be removed
    // Most pieces are new files, created with nothing at the name to look at first; once a
    // name was taken (a run over an earlier run's pieces), the next ones are likely taken too.
    int fd = m_nameWasTaken ? openExisting(file, path, source, m_id) : -1;
    if (fd < 0) {
        fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                    mode_t(source.permissions));
        m_nameWasTaken = fd < 0 && errno == EEXIST;
        if (m_nameWasTaken)
            fd = openExisting(file, path, source, m_id);
        if (fd < 0)
            failToOpen(fd == -1 ? errno : ENOENT, path, source);
    }
    m_fd = fd;
    m_pending = true;
    m_path = path;
    source.run.addPiece(name, source);
}

// What stands at the name is looked at before it is opened, so a device or a FIFO is never
// opened; the open itself follows no link and does not wait, in case the name changed between.
int PieceFile::openExisting(const QByteArray& file, const QString& path, const PieceSource& source,
                            std::optional<FileIdentity>& id) {
    const auto refuseAs = [&](Problem::Refusal why) -> int {
        refuse(why, QString(), path, source);
    };
    const auto fail = [&](int error) -> int { failToOpen(error, path, source); };
    const auto link = Problem::Refusal::SymbolicLink;
    const auto notRegular = Problem::Refusal::NotRegular;
    struct stat info {};
    if (::lstat(file.constData(), &info) != 0)
        return errno == ENOENT ? -2 : fail(errno);
    if (S_ISLNK(info.st_mode))
        return refuseAs(link);
    if (!S_ISREG(info.st_mode))
        return refuseAs(notRegular);
    if (const auto why = source.run.fileRefusal(IdentityOf(info)))
        refuse(why->why, why->other, path, source);

    // No O_TRUNC: the file is emptied only once it is known to be the one looked at.
    const int fd =
        ::open(file.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == ELOOP   ? refuseAs(link)
               : error == ENXIO ? refuseAs(notRegular)
                                : fail(error);
    }
    struct stat opened {};
    const auto closeAnd = [fd](auto&& then) {
        const int error = errno;
        ::close(fd);
        return then(error);
    };
    if (::fstat(fd, &opened) != 0)
        return closeAnd(fail);
    if (!S_ISREG(opened.st_mode) || IdentityOf(opened) != IdentityOf(info))
        return closeAnd([&](int) { return refuseAs(Problem::Refusal::ChangedWhenOpened); });
    // A piece is never more readable than its input, also when it replaces a wider file.
    const mode_t wider = opened.st_mode & 0777 & ~mode_t(source.permissions);
    if (wider != 0 && ::fchmod(fd, opened.st_mode & 0777 & ~wider) != 0)
        return closeAnd([&](int) { return refuseAs(Problem::Refusal::TooReadable); });
    if (opened.st_size != 0 && ::ftruncate(fd, 0) != 0)
        return closeAnd(fail);
    id = IdentityOf(opened);
    return fd;
}

PieceFile::Closing PieceFile::close() {
    if (!m_pending)
        return {};
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) == 0) {
        m_pending = false;
        return {};
    }
    const int error = errno;
    return {error, discard()};
}

bool PieceFile::discard() {
    if (!m_pending)
        return true;
    m_pending = false;
    struct stat info {};
    if (m_fd >= 0) {
        if (!m_id && ::fstat(m_fd, &info) == 0)
            m_id = IdentityOf(info);
        ::close(m_fd);
    }
    m_fd = -1;
    const QByteArray name = PathBytes(m_path);
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    // Without the identity (closing failed before it was looked up) the name is still taken
    // to be the piece's: it was a moment ago.
    if (m_id && IdentityOf(info) != *m_id)
        return false; // someone else's file now: leave it
    return ::unlink(name.constData()) == 0;
}

} // namespace bw
