#include "engine/pieces/PieceFile.h"

#include "core/PathFunctions.h"
#include "engine/pieces/FolderLock.h"

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

[[noreturn]] void failToCreate(int error, const QString& path, const PieceSource& source) {
    throw ProblemError(Problem{.stage = Problem::Stage::CreatePiece,
                               .error = error,
                               .inputPath = source.inputPath,
                               .piecePath = path});
}

std::atomic<bool> g_unnamedAllowed{true};
std::atomic<bool> g_linkByDescriptor{true};
// The last folder whose file system had no unnamed files, so the pieces after it do not try
// again; per thread, as pieces of one folder are created on one thread or by the writers.
thread_local QByteArray t_withoutUnnamed;

constexpr int kHiddenNameAttempts = 100;

// Without /proc an unnamed file may have no way to a name (see linkUnnamed()), so it is used
// only with /proc.
bool UnnamedFilesCanBeLinked() {
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted && g_unnamedAllowed;
}

// The errors of an O_TMPFILE open on a file system, or a kernel, without unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// ".NAME.XXXXXX" beside file: hidden from listings and from `*` in a shell. A long name is
// shortened so the hidden one stays within the 255 bytes a name may have.
QByteArray HiddenName(const QByteArray& file) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = file.lastIndexOf('/');
    QByteArray hidden = file.left(slash + 1) + '.' + file.mid(slash + 1).left(240) + '.';
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < 6; ++i)
        hidden += kLetters[random->bounded(int(sizeof kLetters) - 1)];
    return hidden;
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

int PieceFile::readAt(qint64 offset, char* bytes, qint64 size) const {
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, bytes, std::size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO; // the piece is shorter than what was written to it
        bytes += n;
        size -= n;
        offset += n;
    }
    return 0;
}

int PieceFile::truncate(qint64 size) {
    if (::ftruncate(m_fd, off_t(size)) != 0 || ::lseek(m_fd, off_t(size), SEEK_SET) < 0)
        return errno;
    return 0;
}

void AllowUnnamedPieceFiles(bool allowed) {
    g_unnamedAllowed = allowed;
}

void PieceFile::open(const PieceName& name, const PieceSource& source) {
    check(name, source);
    createFile();
    source.run.addPiece(name, source);
}

void PieceFile::reserve(const PieceName& name, const PieceSource& source) {
    check(name, source);
    m_reserved = true;
    source.run.addPiece(name, source);
}

void PieceFile::check(const PieceName& name, const PieceSource& source) {
    discard();
    const QString& path = name.path;
    if (const auto why = source.run.seriesRefusal(name, source))
        refuse(why->why, why->other, path, source);
    if (const auto why = source.run.lockFolderOf(path, m_lock, m_heldSince))
        refuse(*why, QString(), path, source);
    m_file = PathBytes(path);
    m_path = path;
    m_source.emplace(source);
}

void PieceFile::create() {
    createFile();
}

PieceFile::Reserved PieceFile::takeReserved() {
    m_reserved = false;
    return Reserved{m_file, m_path, *m_source, m_lock, m_heldSince};
}

void PieceFile::create(Reserved piece) {
    discard();
    m_file = std::move(piece.file);
    m_path = std::move(piece.path);
    m_source.emplace(piece.source);
    m_lock = std::move(piece.lock);
    m_heldSince = piece.heldSince;
    createFile();
}

void PieceFile::createFile() {
    m_reserved = false;
    m_hidden.clear();
    const int fd = createEmpty(m_source->permissions);
    if (fd < 0)
        failToCreate(-fd, m_path, *m_source);
    m_fd = fd;
    m_pending = true;
}

// Looked at with lstat, so a link is never followed and a FIFO or a device never opened. Only
// when the name is taken (most pieces find it free, and an lstat for each costs more than it
// tells), just before the complete piece replaces what is there. Throws ProblemError with the
// piece discarded.
void PieceFile::judgeEarlierFile() {
    struct stat info {};
    if (::lstat(m_file.constData(), &info) != 0 && errno != ENOENT) {
        const int error = errno;
        discard();
        failToCreate(error, m_path, *m_source);
    }
    std::optional<RunFiles::Refusal> why;
    if (S_ISLNK(info.st_mode))
        why = RunFiles::Refusal{Problem::Refusal::SymbolicLink, QString()};
    else if (info.st_mode != 0 && !S_ISREG(info.st_mode))
        why = RunFiles::Refusal{Problem::Refusal::NotRegular, QString()};
    else if (info.st_mode != 0)
        why = m_source->run.fileRefusal(info, m_heldSince);
    if (why) {
        discard();
        refuse(why->why, why->other, m_path, *m_source);
    }
}

// The new piece, empty: unnamed in the piece's folder where the file system allows, else under
// a hidden name; open for reading too, as the end of a piece may be moved to the next one (see
// readAt). Returns the descriptor, or minus the error.
int PieceFile::createEmpty(unsigned permissions) {
    const qsizetype slash = m_file.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : m_file.left(slash + 1);
    if (UnnamedFilesCanBeLinked() && folder != t_withoutUnnamed) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, permissions);
        if (fd >= 0 || !NoUnnamedFiles(errno))
            return fd >= 0 ? fd : -errno;
        t_withoutUnnamed = folder;
    }
    return createHidden(permissions);
}

int PieceFile::createHidden(unsigned permissions) {
    for (int attempt = 0; attempt < kHiddenNameAttempts; ++attempt) {
        const QByteArray hidden = HiddenName(m_file);
        const int fd = ::open(hidden.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                              mode_t(permissions));
        if (fd >= 0) {
            m_hidden = hidden;
            return fd;
        }
        if (errno != EEXIST)
            return -errno;
    }
    return -EEXIST;
}

PieceFile::Closing PieceFile::close() {
    if (!m_pending)
        return {};
    if (m_hidden.isEmpty())
        return closeUnnamed();
    judgeEarlierFile();
    if (::close(std::exchange(m_fd, -1)) != 0 ||
        ::rename(m_hidden.constData(), m_file.constData()) != 0) {
        const int error = errno;
        return {error, discard()};
    }
    m_pending = false;
    m_hidden.clear();
    return {};
}

// An unnamed file is named before it is closed, as only its descriptor reaches it. A close that
// fails then (none does on the file systems that have unnamed files) takes the name away again.
PieceFile::Closing PieceFile::closeUnnamed() {
    if (const int error = nameUnnamed())
        return {error, discard()};
    m_pending = false;
    m_hidden.clear();
    if (::close(std::exchange(m_fd, -1)) == 0)
        return {};
    const int error = errno;
    return {error, ::unlink(m_file.constData()) == 0};
}

// Linked straight to a free name; over an earlier file by way of a hidden name and a rename, as
// a link never replaces what is there. Returns 0 or the error.
int PieceFile::nameUnnamed() {
    if (linkUnnamed(m_file) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    judgeEarlierFile();
    for (int attempt = 0; m_hidden.isEmpty(); ++attempt) {
        const QByteArray hidden = HiddenName(m_file);
        if (linkUnnamed(hidden) == 0)
            m_hidden = hidden;
        else if (errno != EEXIST || attempt + 1 == kHiddenNameAttempts)
            return errno;
    }
    return ::rename(m_hidden.constData(), m_file.constData()) == 0 ? 0 : errno;
}

// By the descriptor itself where the kernel lets its creator do that (AT_EMPTY_PATH; without a
// privilege only on newer kernels), else through its entry in /proc, which costs a lookup more.
int PieceFile::linkUnnamed(const QByteArray& to) const {
    if (g_linkByDescriptor) {
        if (::linkat(m_fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
    const int linked = ::linkat(AT_FDCWD, self, AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW);
    if (linked == 0)
        g_linkByDescriptor = false; // refused above, so not allowed here
    return linked;
}

// The hidden name is the run's own (made with O_EXCL from a random part), so it is removed
// without a second look.
bool PieceFile::discard() {
    m_reserved = false;
    if (!m_pending)
        return true;
    m_pending = false;
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (m_hidden.isEmpty())
        return true; // an unnamed file goes with its descriptor
    const QByteArray hidden = std::exchange(m_hidden, {});
    return ::unlink(hidden.constData()) == 0 || errno == ENOENT;
}

} // namespace bw
