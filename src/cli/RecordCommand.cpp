// Record mode of brindlewick-split: one input cut into pieces of N records.
#include "cli/SplitCommand.h"
#include "engine/input/InputFile.h"
#include "engine/pieces/PieceNames.h"
#include "engine/records/RecordSplitter.h"

#include <optional>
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
QString Message(const QString& path, const QString& enginePath, const RecordOutcome& outcome) {
    switch (outcome.problem) {
    case RecordOutcome::Problem::Malformed:
        return QStringLiteral("%1:%2:%3: %4")
            .arg(path, QString::number(outcome.json.line), QString::number(outcome.json.column),
                 outcome.json.reason);
    case RecordOutcome::Problem::Shape:
        return path + QStringLiteral(": ") + outcome.json.reason;
    case RecordOutcome::Problem::Write:
        return outcome.piecePath + QStringLiteral(": ") + outcome.reason;
    case RecordOutcome::Problem::Read:
    case RecordOutcome::Problem::None:
        break;
    }
    return path + QStringLiteral(": ") + WithoutPath(outcome.reason, enginePath);
}

} // namespace

CutOutcome SplitCommand::cutRecords(const Settings& settings, const Input& input,
                                    const QString& label, RunFiles& run) {
    std::optional<InputFile> file;
    const StopCheck stop = [this] { return stopRequested(); };
    try {
        if (input.standardInput)
            file.emplace(STDIN_FILENO, input.enginePath, stop);
        else
            file.emplace(input.enginePath, stop);
    } catch (const InputStopped&) {
        return CutOutcome{0, false, true};
    } catch (const Failure& failure) {
        m_console.error(input.path + QStringLiteral(": ") +
                        WithoutPath(failure.description(), input.enginePath));
        return CutOutcome{0, true, false};
    }
    InputSource source(*file);
    const QString& base = input.pieceBase;
    const QString& name = input.path;
    // Piece number 0 is never written: its path stands for the whole series, which differs from
    // another input's of the same base when their extensions differ (data.json, data.jsonl).
    FilePieceSink sink(
        RecordPiecePath(base, 0, name),
        [&base, &name](std::int64_t n) { return RecordPiecePath(base, n, name); },
        run.source(input.enginePath));
    RecordProgress progress(m_console, label, [this] { return stopRequested(); });
    const RecordOptions options{*settings.records, IsJsonLinesName(input.path)};
    const RecordOutcome outcome = CutRecords(source, sink, options, progress);
    const bool failed = outcome.problem != RecordOutcome::Problem::None;
    if (failed)
        m_console.error(Message(input.path, input.enginePath, outcome));
    return CutOutcome{outcome.pieces, failed, outcome.stopped};
}

} // namespace bw
