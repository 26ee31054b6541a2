#include "engine/input/InputFile.h"

#include "core/PathFunctions.h"
#include "core/Problem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bw {

namespace {
// A wait for input asks its StopCheck this often, so a window can stay live meanwhile.
constexpr int kWaitTurnMs = 100;
} // namespace

InputFile::InputFile(const QString& path, StopCheck stop)
    : m_path(path)
    , m_stop(std::move(stop)) {
    try {
        open(PathBytes(path));
    } catch (...) { // no destructor runs for a constructor that throws
        if (m_fd >= 0)
            ::close(m_fd);
        throw;
    }
}

void InputFile::open(const QByteArray& file) {
    if (openWithoutWaiting(file))
        return;
    // Opening a FIFO waits for a writer; a stop signal interrupts that wait.
    for (;;) {
        m_fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd >= 0)
            break;
        if (errno != EINTR)
            failWith(Problem::Stage::OpenInput, errno);
        askToStop();
    }
    begin();
}

// The open of a FIFO waits in the kernel for a writer, where only a signal reaches it, and a
// window has none to send when the user presses Esc. So an input is opened without that wait,
// and the writer is waited for by the first read's poll() (see waitForBytes), which asks the
// StopCheck meanwhile; reads then wait as usual, except on a regular file, where they never
// wait. Linux's poll() waits on a FIFO that no writer has opened yet; elsewhere it may report
// the end at once, so there the open waits as before. Opening once, rather than looking first
// whether the path is a FIFO, saves a call per input.
bool InputFile::openWithoutWaiting(const QByteArray& file) {
#ifdef __linux__
    if (!m_stop)
        return false;
    m_fd = ::open(file.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        failWith(Problem::Stage::OpenInput, errno);
    begin();
    if (m_regular)
        return true;
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        failWith(Problem::Stage::OpenInput, errno);
    return true;
#else
    Q_UNUSED(file);
    return false;
#endif
}

InputFile::InputFile(int descriptor, const QString& path, StopCheck stop)
    : m_path(path)
    , m_stop(std::move(stop))
    , m_fd(descriptor)
    , m_owned(false) {
    begin();
}

InputFile::~InputFile() {
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

void InputFile::begin() {
    if (::fstat(m_fd, &m_status) != 0)
        failWith(Problem::Stage::OpenInput, errno);
    if (S_ISDIR(m_status.st_mode))
        failWith(Problem::Stage::OpenInput, EISDIR);
    m_regular = S_ISREG(m_status.st_mode);
    // A descriptor handed over may stand anywhere in its file: what is left is what is read.
    const off_t at = m_owned || !m_regular ? 0 : ::lseek(m_fd, 0, SEEK_CUR);
    m_start = std::max<qint64>(0, at);
    m_size = m_regular ? qint64(m_status.st_size) - m_start : 0;
}

qsizetype InputFile::read(char* dst, qsizetype room) {
    if (m_atEnd)
        return 0;
    const qsizetype got = readSome(dst, room);
    if (m_regular) {
        checkEnd(m_read, got);
        // A regular file gives fewer bytes than asked for only at its end: one that did so at
        // the size it had when opened has ended as the next read would say.
        m_atEnd = got < room && m_read == m_size;
    }
    return got;
}

qsizetype InputFile::readAt(qint64 at, char* dst, qsizetype room) const {
    const qsizetype got = peekAt(at, dst, room);
    checkEnd(at + got, got);
    return got;
}

// A read of a regular file that got to end, or got nothing there before the size the file had
// when it was opened, finds the file changed.
void InputFile::checkEnd(qint64 end, qsizetype got) const {
    if (end > m_size || (got == 0 && end < m_size))
        failChangedSize(end);
}

qsizetype InputFile::peekAt(qint64 at, char* dst, qsizetype room) const {
    if (!m_regular)
        return -1;
    for (;;) {
        const ssize_t got = ::pread(m_fd, dst, std::size_t(room), off_t(m_start + at));
        if (got >= 0)
            return qsizetype(got);
        if (errno != EINTR)
            failWith(Problem::Stage::ReadInput, errno);
    }
}

MappedLook InputFile::lookMappedAt(qint64 at, qint64 step, const MappedStep& look) const {
    if (!m_regular)
        return MappedLook::Unmapped;
    const MappedLook looked = LookMapped(m_fd, m_start + at, m_size - at, step, look);
    if (looked == MappedLook::CutShort) { // what could be read is what the file now holds
        struct stat now {};
        failChangedSize(::fstat(m_fd, &now) == 0 ? std::max<qint64>(0, now.st_size - m_start) : 0);
    }
    return looked;
}

qsizetype InputFile::readSome(char* dst, qsizetype room) {
    if (!m_regular) {
        noteStop();
        waitForBytes();
    }
    for (;;) {
        const ssize_t got = ::read(m_fd, dst, std::size_t(room));
        if (got >= 0) {
            m_read += got;
            return qsizetype(got);
        }
        if (errno != EINTR)
            failWith(Problem::Stage::ReadInput, errno);
        askToStop();
    }
}

// Waits until a read would not block, asking the StopCheck before and during the wait, so a
// stop that came while bytes were being cut is seen before the next wait begins.
void InputFile::waitForBytes() {
    pollfd ready{m_fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 0) // readable, at the end, or an error that read() will tell
        return;
    ++m_waits;
    for (;;) {
        askToStop();
        ready.revents = 0;
        const int result = ::poll(&ready, 1, kWaitTurnMs);
        if (result > 0 || (result < 0 && errno != EINTR))
            return;
    }
}

// A stop asked for while bytes keep coming: this read still goes ahead, and the reader gives
// the controls their turn at the next line or record; a further read ends the input.
void InputFile::noteStop() {
    if (!m_stop || !m_stop())
        return;
    if (m_stopNoted)
        throw InputStopped{};
    m_stopNoted = true;
    ++m_waits;
}

void InputFile::askToStop() const {
    if (m_stop && m_stop())
        throw InputStopped{};
}

void InputFile::failChangedSize(qint64 read) const {
    Problem changed{.stage = Problem::Stage::InputChangedSize, .inputPath = m_path};
    changed.offset = read;
    changed.size = m_size;
    throw ProblemError(changed);
}

void InputFile::failWith(Problem::Stage stage, int error) const {
    throw ProblemError(Problem{.stage = stage, .error = error, .inputPath = m_path});
}

OpenedInput OpenInput(const QString& path, int descriptor, StopCheck stop) {
    OpenedInput opened;
    try {
        opened.file = descriptor >= 0
                          ? std::make_unique<InputFile>(descriptor, path, std::move(stop))
                          : std::make_unique<InputFile>(path, std::move(stop));
    } catch (const InputStopped&) {
        opened.stopped = true;
    } catch (const ProblemError& failure) {
        opened.problem = failure.problem();
    }
    return opened;
}

} // namespace bw
