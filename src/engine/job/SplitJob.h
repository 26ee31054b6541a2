#pragma once

#include "core/Problem.h"
#include "engine/pieces/RunFiles.h"
#include "engine/records/RecordSplitter.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <sys/stat.h>

namespace bw {

// One input of a job: the path the engine opens, the name its problems and its record pieces'
// extension go by (the path as the user gave it), and the base of its pieces' paths.
struct JobInput {
    QString path;
    QString name;
    QString pieceBase;
    int descriptor = -1; // an input already open (standard input): read from where it stands
};

// How a job cuts: at tag lines, count tags a piece; or into valid JSON records, count records a
// piece (0: no count) as records says (JSON Lines by the input's name when linesByName).
struct SplitWay {
    enum class Mode { Tags, Records };
    Mode mode = Mode::Tags;
    std::int64_t count = 1;
    bool linesByName = true;
    RecordChoices records{};
};

// What a job reads and tells while it runs; the window answers from its controls (read live:
// a change applies at the next tag test or the next piece), the command-line tool from its
// arguments.
class JobControls {
public:
    virtual ~JobControls() = default;
    // The tag exactly as typed; read at the start and after every yield().
    virtual QString tag() = 0;
    // The base of the next piece's path (see OutputBase), asked at the start of every piece.
    virtual QString pieceBase(const JobInput& input) { return input.pieceBase; }
    // Now and then, with the share of the input dealt with (0 to 1). False to stop.
    virtual bool yield(double fractionOfInput) = 0;
    // What went wrong with input; its cutting ends after it.
    virtual void failed(const JobInput& input, const Problem& problem) = 0;
    // What the user is to know about input, which is cut all the same.
    virtual void noticed(const JobInput& /*input*/, const Notice& /*notice*/) {}
    // Asked while the input keeps the run waiting (see StopCheck). True stops the run there.
    virtual bool stopWhileWaiting() { return false; }
};

// What came of one input.
struct InputResult {
    std::int64_t pieces = 0;
    bool failed = false;
    bool stopped = false;
    std::optional<Problem> problem;
};

// One run over a list of inputs, used by the window and the command-line tool alike: it knows
// every input before the first piece is written, so none is written over (see RunFiles), cuts
// them the chosen way and names their pieces. The tool cuts several inputs side by side, each on
// one thread with controls of its own.
class SplitJob final {
public:
    SplitJob(SplitWay way, JobControls& controls);

    // An input the run reads; call for all of them before the first cut(). What the path
    // leads to, when it could be examined.
    std::optional<struct stat> addInput(const QString& path);
    // How a folder that another run writes pieces into is waited for (see RunFiles); without
    // one it is refused at once.
    void setFolderWait(RunFiles::FolderWait wait) { m_run.setFolderWait(std::move(wait)); }
    // Keeps the last folder locked between inputs (see RunFiles::keepLastFolder).
    void keepLastFolder() { m_run.keepLastFolder(); }
    // Cuts input into its pieces, told through the job's controls.
    InputResult cut(const JobInput& input) { return cut(input, m_controls); }
    // The same, told through controls, from any thread. Inputs whose pieces could share names
    // are for the caller to cut in order: which one's piece stands must not depend on timing.
    InputResult cut(const JobInput& input, JobControls& controls);

private:
    InputResult cutTags(const JobInput& input, JobControls& controls);
    InputResult cutRecords(const JobInput& input, JobControls& controls);

    SplitWay m_way;
    JobControls& m_controls;
    RunFiles m_run;
};

} // namespace bw
