// Record mode of brindlewick-split: one input cut into pieces of N records.
#include "cli/SplitCommand.h"
#include "split/RecordSplitter.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bw {

namespace {

// Progress on a terminal, and the stop asked for by a signal or a closed standard output.
class RecordProgress final : public RecordControls {
public:
    // An empty label shows no progress (quiet, or standard error is no terminal).
    RecordProgress(Console& console, QString label, std::function<bool()> stop)
        : m_console(console)
        , m_label(std::move(label))
        , m_stop(std::move(stop)) {}

    bool yield(double fraction) override {
        if (!m_label.isEmpty())
            m_console.progress(m_label, fraction);
        return !m_stop();
    }

private:
    Console& m_console;
    QString m_label;
    std::function<bool()> m_stop;
};

// The problem in the tool's words: "PATH:LINE:COLUMN: reason" for malformed JSON, and
// "PATH: reason" naming the input or the piece otherwise.
QString Message(const QString& inputPath, const RecordOutcome& outcome) {
    switch (outcome.problem) {
    case RecordOutcome::Problem::Malformed:
        return QStringLiteral("%1:%2:%3: %4")
            .arg(inputPath, QString::number(outcome.json.line),
                 QString::number(outcome.json.column), outcome.json.reason);
    case RecordOutcome::Problem::Shape:
        return inputPath + QStringLiteral(": ") + outcome.json.reason;
    case RecordOutcome::Problem::Write:
        return outcome.piecePath + QStringLiteral(": ") + outcome.reason;
    case RecordOutcome::Problem::Read:
    case RecordOutcome::Problem::None:
        break;
    }
    return inputPath + QStringLiteral(": ") + outcome.reason;
}

} // namespace

CutOutcome SplitCommand::cutRecords(const Settings& settings, const Input& input,
                                    const QString& label, RunFiles& /*run*/) {
    const int fd = input.standardInput
                       ? STDIN_FILENO
                       : ::open(QFile::encodeName(input.path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_console.error(input.path + QStringLiteral(": ") +
                        QString::fromLocal8Bit(std::strerror(errno)));
        return CutOutcome{0, true, false};
    }
    FdSource source(fd);
    const QString base = input.pieceBase;
    const QString inputPath = input.path;
    FilePieceSink sink(
        [&base, &inputPath](std::int64_t n) { return RecordPiecePath(base, n, inputPath); });
    sink.protect(fd, input.path);
    RecordProgress progress(m_console, label, [this] { return stopRequested(); });
    const RecordOptions options{*settings.records, IsJsonLinesName(input.path)};
    const RecordOutcome outcome = CutRecords(source, sink, options, progress);
    if (!input.standardInput)
        ::close(fd);
    const bool failed = outcome.problem != RecordOutcome::Problem::None;
    if (failed)
        m_console.error(Message(input.path, outcome));
    return CutOutcome{outcome.pieces, failed, outcome.stopped};
}

} // namespace bw
