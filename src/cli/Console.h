#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

namespace bw {

// The tool's two streams: results on standard output; errors, and on a terminal the progress,
// on standard error. Errors read "PROGRAM: TEXT", one line each.
class Console final {
public:
    Console(std::FILE* out, std::FILE* err, QString program);

    // A result line (or text) on standard output.
    void result(const QString& text);
    // "PROGRAM: text" on standard error.
    void error(const QString& text);
    // A usage error: what was wrong, then where to find help.
    void usageError(const QString& text);
    // True when standard error is a terminal, where status and progress are shown.
    bool watched() const { return m_errIsTerminal; }
    // A line for a person watching; only when standard error is a terminal.
    void status(const QString& text);
    // Rewrites one progress line in place; only on a terminal, about ten times a second.
    void progress(const QString& label, double fraction);
    void clearProgress();

    // Standard output was closed by its reader (EPIPE), as `| head` does: stop, quietly.
    bool outputClosed() const { return m_outputClosed; }
    // Standard output failed in another way; the error was reported once.
    bool outputFailed() const { return m_outputFailed; }

private:
    void write(std::FILE* stream, const QString& text);
    static int writeAll(std::FILE* stream, const QByteArray& bytes);
    void noteOutputError(int error);

    std::FILE* m_out;
    std::FILE* m_err;
    QString m_program;
    bool m_errIsTerminal;
    bool m_outputClosed = false;
    bool m_outputFailed = false;
    bool m_progressShown = false;
    QElapsedTimer m_sinceProgress;
};

} // namespace bw
