/*
 * Creates, and on failure removes, the output files that hold the pieces of a split input. open()
 * opens a path without following a final link, requires a regular file the run does not refuse,
 * narrows its permissions, empties it and records it with the run, keeping its device and inode.
 * close() and discard() end the pending piece. A failed close, and discard() in any case, remove
 * the file only while the path still names that device and inode.
 */
#include "split/PieceFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

namespace {

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

// What makes the rest of the input's pieces unwritable, as a report says it.
QString refusedText(const QString& why, const PieceSource& source) {
    return why + QStringLiteral(" and is not replaced; the rest of %1 is not split")
                     .arg(source.inputPath);
}

} // namespace

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString FileFailure(const QString& reason, const QString& path) {
    return reason + QStringLiteral(": ") + path;
}

void PieceFile::open(const PieceName& name, const PieceSource& source) {
    // A piece still pending from an earlier open is removed before a new one is made.
    discard();
    const QString& path = name.path;
    // No O_TRUNC: an existing file is emptied only once it is known to be one that may be
    // replaced. O_NONBLOCK keeps a FIFO from holding the run; regular files ignore it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                          mode_t(source.permissions));
    if (fd < 0) {
        const int error = errno;
        // O_NOFOLLOW makes a final symbolic link fail with ELOOP. With O_NONBLOCK, a FIFO that has
        // no reader fails with ENXIO.
        if (error == ELOOP)
            throw PieceRefused(FileFailure(
                refusedText(QStringLiteral("is a symbolic link, which is not followed,"), source),
                path));
        if (error == ENXIO) // a FIFO that nothing reads
            throw PieceRefused(
                FileFailure(refusedText(QStringLiteral("is not a regular file"), source), path));
        throw Failure(FileFailure(SystemErrorText(error), path));
    }
    struct stat info {};
    // Closes the descriptor before throwing. Nothing has been truncated yet, so a refused file
    // keeps its contents.
    const auto refuse = [&](const QString& why) {
        ::close(fd);
        throw PieceRefused(FileFailure(refusedText(why, source), path));
    };
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        throw Failure(FileFailure(SystemErrorText(error), path));
    }
    if (!S_ISREG(info.st_mode))
        refuse(QStringLiteral("is not a regular file"));
    if (const std::optional<QString> why = source.run.refusal(identityOf(info), name, source))
        refuse(*why);
    const auto fail = [&] {
        const int error = errno;
        ::close(fd);
        throw Failure(FileFailure(SystemErrorText(error), path));
    };
    // Permission bits are only taken away, never added. A file at 0666 with permissions 0644 gives
    // wider 0022 and becomes 0644, while a file at 0600 stays 0600.
    const mode_t wider = info.st_mode & 0777 & ~mode_t(source.permissions);
    if (wider != 0 && ::fchmod(fd, info.st_mode & 0777 & ~wider) != 0)
        fail();
    if (info.st_size != 0 && ::ftruncate(fd, 0) != 0)
        fail();
    m_fd = fd;
    m_pending = true;
    m_path = path;
    m_id = identityOf(info);
    // The run learns of the piece only once the file is open, narrowed and empty.
    source.run.addPiece(name, source);
}

PieceFile::Closing PieceFile::close() {
    if (!m_pending)
        return {};
    const int fd = m_fd;
    // Cleared first so that discard() does not close the same descriptor twice.
    m_fd = -1;
    if (::close(fd) == 0) {
        m_pending = false;
        return {};
    }
    const int error = errno;
    // Returns the close error together with whether the file could be removed.
    return {error, discard()};
}

bool PieceFile::discard() {
    if (!m_pending)
        return true;
    m_pending = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    if (identityOf(info) != m_id)
        return false; // someone else's file now: leave it
    return ::unlink(name.constData()) == 0;
}

} // namespace bw
