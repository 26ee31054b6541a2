/*
 * Cuts one input by the job's way of cutting. Tags go to the tag cutter, which opens the file by
 * its path or is given the descriptor already open. Records go to the record cutter, which writes
 * through a FilePieceSink. TagAnswers and RecordAnswers turn the job's controls into the
 * interfaces each cutter calls, and carry the input so that every report names it. m_run is shared
 * by the job's inputs: addInput goes to it, and both cutting paths use it.
 */
#include "engine/job/SplitJob.h"

#include "engine/input/InputFile.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceSink.h"
#include "engine/records/RecordSplitter.h"
#include "engine/tags/TagSplitter.h"

namespace bw {

namespace {

// The job's controls as the tag cutter asks for them, noting the problem for the result.
class TagAnswers final : public SplitControls {
public:
    // Holds references only, so the controls, input and result must outlive the cut; in cutTags
    // all three do.
    TagAnswers(JobControls& controls, const JobInput& input, InputResult& result)
        : m_controls(controls)
        , m_input(input)
        , m_result(result) {}
    QString tag() override { return m_controls.tag(); }
    // The base comes from the job for this input; the name the cutter offers is ignored.
    QString pieceBase(const QString&) override { return m_controls.pieceBase(m_input); }
    bool yield(double fraction) override { return m_controls.yield(fraction); }
    bool stopWhileWaiting() override { return m_controls.stopWhileWaiting(); }
    // The problem is kept in the result before the controls hear of it, because the tag cutter's
    // outcome carries only whether it failed.
    void failed(const Problem& problem) override {
        m_result.problem = problem;
        m_controls.failed(m_input, problem);
    }

private:
    JobControls& m_controls;
    const JobInput& m_input;
    InputResult& m_result;
};

class RecordAnswers final : public RecordControls {
public:
    RecordAnswers(JobControls& controls, const JobInput& input, std::int64_t limit)
        : m_controls(controls)
        , m_input(input)
        , m_limit(limit) {}
    bool yield(double fraction) override { return m_controls.yield(fraction); }
    // Looking ahead and cutting are paced by the same control.
    bool yieldWhileLooking(double fraction) override { return m_controls.yield(fraction); }
    void recordOverLimit(std::int64_t number, std::int64_t bytes) override {
        m_controls.noticed(m_input, Notice{.kind = Notice::Kind::RecordOverLimit,
                                           .inputPath = m_input.path,
                                           .record = number,
                                           .size = bytes,
                                           .limit = m_limit});
    }

private:
    JobControls& m_controls;
    const JobInput& m_input;
    std::int64_t m_limit;
};

// A chosen shape names the pieces by it: .json for arrays, and for JSON Lines the input's own
// extension when it has one of them, else .jsonl.
QString ChosenExtension(const QString& inputName, RecordFormat format) {
    // Array always gives .json. Only Lines turns a .json from RecordPieceExtension into .jsonl;
    // any other format keeps what that gives.
    if (format == RecordFormat::Array)
        return QStringLiteral(".json");
    const QString extension = RecordPieceExtension(inputName);
    if (format == RecordFormat::Lines && extension == QStringLiteral(".json"))
        return QStringLiteral(".jsonl");
    return extension;
}

} // namespace

SplitJob::SplitJob(SplitWay way, JobControls& controls)
    : m_way(way)
    , m_controls(controls) {}

std::optional<struct stat> SplitJob::addInput(const QString& path) {
    return m_run.addInput(path);
}

InputResult SplitJob::cut(const JobInput& input, JobControls& controls) {
    // Any mode other than Tags cuts records.
    return m_way.mode == SplitWay::Mode::Tags ? cutTags(input, controls)
                                              : cutRecords(input, controls);
}

InputResult SplitJob::cutTags(const JobInput& input, JobControls& controls) {
    InputResult result;
    TagAnswers answers(controls, input, result);
    // A descriptor of 0 or more is an input already open; a negative one makes the cutter open the
    // path itself.
    const CutOutcome outcome =
        input.descriptor >= 0
            ? CutOpenFile(input.descriptor, input.path, m_way.count, answers, m_run)
            : CutFile(input.path, m_way.count, answers, m_run);
    result.pieces = outcome.pieces;
    result.failed = outcome.failed;
    result.stopped = outcome.stopped;
    return result;
}

InputResult SplitJob::cutRecords(const JobInput& input, JobControls& controls) {
    InputResult result;
    // Records the problem, tells the controls, and returns the result, so that a caller can return
    // fail(...) directly.
    const auto fail = [&](const Problem& problem) {
        result.failed = true;
        result.problem = problem;
        controls.failed(input, problem);
        return result;
    };
    const OpenedInput file = OpenInput(input.path, input.descriptor,
                                       [&controls] { return controls.stopWhileWaiting(); });
    // The stop is checked before the problem, so a stop while waiting for the file is never
    // reported as a failure.
    if (file.stopped) {
        result.stopped = true;
        return result;
    }
    if (file.problem)
        return fail(*file.problem);
    InputSource source(*file.file);
    // Piece number 0 is never written: its path stands for the whole series, which differs from
    // another input's of the same base when their extensions differ (data.json, data.jsonl).
    const QString extension = ChosenExtension(input.name, m_way.records.format);
    // A group's first piece is BASE_VALUE.json, its later ones BASE_VALUE_split2.json, ...
    const auto groupNames = [&](const QString& group) -> FilePieceSink::NameFor {
        // group is captured by copy and everything else by reference, so the name function must
        // not outlive this call; settle() runs before it returns.
        return [&, group](std::int64_t n) {
            const QString base = controls.pieceBase(input) + QLatin1Char('_') + group;
            return PieceName{PiecePath(base, 0, extension), n,
                             n == 1 ? base + extension : PiecePath(base, n, extension)};
        };
    };
    // Ungrouped pieces; every PieceName's first field is number 0's path, the name of the whole
    // series.
    FilePieceSink pieces(
        [&](std::int64_t n) {
            const QString base = controls.pieceBase(input);
            return PieceName{PiecePath(base, 0, extension), n, PiecePath(base, n, extension)};
        },
        m_run.source(input.path, file.file->status()), groupNames);
    RecordAnswers answers(controls, input, m_way.records.maxBytes);
    // Lines are chosen by name only when the way asks for it and the input's name is a JSON Lines
    // one.
    const RecordOptions options{m_way.count, m_way.linesByName && IsJsonLinesName(input.name),
                                m_way.records};
    RecordOutcome outcome = CutRecords(source, pieces, options, answers);
    // A piece handed to the writer threads that failed came before anything the cutter met.
    const FilePieceSink::Settled settled = pieces.settle();
    // Pieces the writers lost are taken off the count the cutter gave.
    outcome.pieces -= settled.lost;
    // A write problem replaces whatever the cutter reported and clears stopped, so a failed write
    // is reported even in a run that was stopped.
    if (settled.problem) {
        outcome.problem = RecordOutcome::Problem::Write;
        outcome.found = *settled.problem;
        outcome.stopped = false;
    }
    result.pieces = outcome.pieces;
    result.stopped = outcome.stopped;
    if (outcome.problem != RecordOutcome::Problem::None) {
        Problem problem = outcome.found;
        // A problem found without an input path is given this input's path.
        if (problem.inputPath.isEmpty())
            problem.inputPath = input.path;
        return fail(problem);
    }
    return result;
}

} // namespace bw
