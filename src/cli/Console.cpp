#include "cli/Console.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace bw {

namespace {
// A terminal shows about ten progress updates a second; more only costs time.
constexpr qint64 kProgressIntervalMs = 100;
} // namespace

Console::Console(std::FILE* out, std::FILE* err, QString program)
    : m_out(out)
    , m_err(err)
    , m_program(std::move(program))
    , m_errIsTerminal(isatty(fileno(err)) == 1) {}

void Console::result(const QString& text) {
    if (m_outputClosed)
        return;
    if (const int error = writeAll(m_out, text.toLocal8Bit()))
        noteOutputError(error);
}

// Written past the stdio buffer, which drops its bytes when a write fails: a stop signal
// interrupts a write to a full pipe (the handlers do not restart calls), and the line must
// still be written whole. Returns the error, 0 when all was written.
int Console::writeAll(std::FILE* stream, const QByteArray& bytes) {
    if (std::fflush(stream) != 0)
        return errno ? errno : EIO;
    const int fd = fileno(stream);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += n;
    }
    return 0;
}

void Console::error(const QString& text) {
    clearProgress();
    write(m_err, m_program + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

void Console::usageError(const QString& text) {
    error(text);
    write(m_err, QStringLiteral("Try '%1 --help' for more information.\n").arg(m_program));
}

void Console::status(const QString& text) {
    if (!m_errIsTerminal)
        return;
    clearProgress();
    write(m_err, text + QLatin1Char('\n'));
}

void Console::progress(const QString& label, double fraction) {
    if (!m_errIsTerminal)
        return;
    if (m_progressShown && m_sinceProgress.elapsed() < kProgressIntervalMs)
        return;
    m_sinceProgress.start();
    m_progressShown = true;
    const int percent = static_cast<int>(fraction * 100.0);
    write(m_err, QStringLiteral("\r%1 %2%\x1b[K").arg(label).arg(percent));
}

void Console::clearProgress() {
    if (!m_progressShown)
        return;
    m_progressShown = false;
    write(m_err, QStringLiteral("\r\x1b[K"));
}

// Standard error has no one to complain to when it fails, so its errors are let be.
void Console::write(std::FILE* stream, const QString& text) {
    writeAll(stream, text.toLocal8Bit());
}

void Console::noteOutputError(int error) {
    std::clearerr(m_out);
    if (error == EPIPE) {
        m_outputClosed = true;
        return;
    }
    if (m_outputFailed)
        return;
    m_outputFailed = true;
    this->error(QStringLiteral("standard output: ") +
                QString::fromLocal8Bit(std::strerror(error ? error : EIO)));
}

} // namespace bw
