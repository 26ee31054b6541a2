// Record mode of brindlewick-split: one input cut into pieces of N records.
#include "cli/ProblemLine.h"
#include "cli/SplitCommand.h"
#include "engine/input/InputFile.h"
#include "engine/pieces/PieceNames.h"
#include "engine/records/RecordSplitter.h"

#include <optional>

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

} // namespace

CutOutcome SplitCommand::cutRecords(const Settings& settings, const Input& input,
                                    const QString& label, RunFiles& run) {
    std::optional<InputFile> file;
    try {
        file.emplace(input.enginePath);
    } catch (const ProblemError& failure) {
        m_console.error(ProblemLine(failure.problem(), input.path));
        return CutOutcome{0, true, false};
    }
    InputSource source(*file);
    const QString& base = input.pieceBase;
    const QString& name = input.path;
    // Piece number 0 is never written: its path stands for the whole series, which differs from
    // another input's of the same base when their extensions differ (data.json, data.jsonl).
    FilePieceSink sink(
        [&base, &name](std::int64_t n) {
            return PieceName{RecordPiecePath(base, 0, name), n, RecordPiecePath(base, n, name)};
        },
        run.source(input.enginePath));
    RecordProgress progress(m_console, label, [this] { return stopRequested(); });
    const RecordOptions options{*settings.records, IsJsonLinesName(input.path)};
    const RecordOutcome outcome = CutRecords(source, sink, options, progress);
    const bool failed = outcome.problem != RecordOutcome::Problem::None;
    if (failed)
        m_console.error(ProblemLine(outcome.found, input.path));
    return CutOutcome{outcome.pieces, failed, outcome.stopped};
}

} // namespace bw
