#pragma once

#include "core/Problem.h"
#include "engine/input/MappedLook.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace bw {

// Asked while an input keeps the run waiting (a pipe, FIFO, socket or terminal with nothing to
// read yet, or a FIFO that has no writer): at once when a signal interrupts the wait, and a few
// times a second while it lasts. True ends the wait: InputStopped is thrown.
using StopCheck = std::function<bool()>;

// Thrown out of an input whose wait was ended by its StopCheck.
struct InputStopped {};

// One input, opened once and read once from its start to its end, so pipes, FIFOs and
// devices read as well as files. Its bytes are handed on as they are: the byte-order mark is
// the text's business (see TextInput). Throws ProblemError.
class InputFile final {
public:
    explicit InputFile(const QString& path, StopCheck stop = {});
    // An input that is already open, such as standard input: read from where it stands, never
    // reopened and left open; path only names it.
    InputFile(int descriptor, const QString& path, StopCheck stop = {});
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size of a regular file when it was opened; 0 for anything else.
    qint64 size() const { return m_size; }
    // Bytes read so far.
    qint64 bytesRead() const { return m_read; }
    const QString& path() const { return m_path; }
    // What the open input is (fstat of its descriptor).
    const struct stat& status() const { return m_status; }
    // How many reads had to wait for their bytes, or came after a stop was asked for: each
    // makes the reader give the controls a turn at the next line or record instead of after
    // megabytes, so a stream that trickles in stops within a line.
    qint64 waits() const { return m_waits; }

    // Reads up to room bytes; 0 at the end. A regular file that ends before or
    // after the size it had when it was opened has changed while it was read: that throws.
    qsizetype read(char* dst, qsizetype room);
    // Copies up to room bytes that lie `ahead` bytes past those read() has given, leaving them
    // to read(); 0 at the end. Only a regular file can: -1 for anything else.
    qsizetype peek(qint64 ahead, char* dst, qsizetype room) const {
        return peekAt(m_read + ahead, dst, room);
    }
    // Looks at the bytes from `ahead` bytes past those read() has given to the size the file
    // had when opened, where the system holds them (see LookMapped), leaving them to read().
    // Unmapped for anything but a regular file; a file cut short meanwhile throws, as read().
    MappedLook lookMapped(qint64 ahead, qint64 step, const MappedStep& look) const {
        return lookMappedAt(m_read + ahead, step, look);
    }
    // The same from the input's byte at, wherever read() stands. These touch nothing that
    // read() changes, so another thread may call them while one reads.
    qsizetype peekAt(qint64 at, char* dst, qsizetype room) const;
    // Reads up to room bytes from the input's byte at, checked as read() checks them (only for
    // a regular file).
    qsizetype readAt(qint64 at, char* dst, qsizetype room) const;
    bool isRegular() const { return m_regular; }
    MappedLook lookMappedAt(qint64 at, qint64 step, const MappedStep& look) const;

private:
    void open(const QByteArray& file);
    bool openWithoutWaiting(const QByteArray& file);
    void begin();
    qsizetype readSome(char* dst, qsizetype room);
    void waitForBytes();
    void noteStop();
    void askToStop() const;
    [[noreturn]] void failWith(Problem::Stage stage, int error) const;
    void checkEnd(qint64 end, qsizetype got) const;
    // A regular file that ended before or after its size when opened, after read bytes.
    [[noreturn]] void failChangedSize(qint64 read) const;

    QString m_path;
    StopCheck m_stop;
    int m_fd = -1;
    bool m_owned = true; // opened here, so closed here
    struct stat m_status {};
    bool m_regular = false;
    qint64 m_start = 0; // where a descriptor handed over stood in its file
    qint64 m_size = 0;
    qint64 m_read = 0; // bytes taken from the system
    qint64 m_waits = 0;
    bool m_stopNoted = false;
    bool m_atEnd = false; // a regular file's read found its end
};

// An input opened for a run, or what kept it from opening.
struct OpenedInput {
    std::unique_ptr<InputFile> file; // null when it did not open
    bool stopped = false;            // stop asked to end a wait of the open
    std::optional<Problem> problem;  // why it did not open
};

// Opens the input at path, or takes descriptor when it is one (>= 0; see InputFile).
OpenedInput OpenInput(const QString& path, int descriptor, StopCheck stop);

} // namespace bw
