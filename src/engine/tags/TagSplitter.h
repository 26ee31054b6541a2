#pragma once

#include "core/Problem.h"
#include "engine/input/ByteSource.h"
#include "engine/pieces/PieceSink.h"
#include "engine/pieces/RunFiles.h"

#include <QString>
#include <cstdint>

namespace bw {

// What the cutting of one file reads and tells while it runs. The window answers from its
// controls, the command-line tool from its arguments.
class SplitControls {
public:
    virtual ~SplitControls() = default;

    // The tag exactly as typed. Read when the file starts and again after every yield(),
    // the only moment at which the user can have changed it.
    virtual QString tag() = 0;
    // The base of the output path of the next piece of inputPath (see OutputBase), asked by
    // CutFile at the start of every piece, so a change of the save options applies from the
    // next piece on.
    virtual QString pieceBase(const QString& inputPath) = 0;
    // Called at the start of every piece and now and then inside long pieces, with the share of
    // the input consumed so far (0 to 1). Returns false to stop: the open piece is closed with
    // its closing lines and the rest of the file is left.
    virtual bool yield(double fractionOfFile) = 0;
    // What went wrong; the cutting of this input ends after it.
    virtual void failed(const Problem& problem) = 0;
    // Asked while the input keeps the run waiting (see StopCheck). True stops the run there, as
    // yield() answering false does between lines.
    virtual bool stopWhileWaiting() { return false; }
};

struct CutOutcome {
    std::int64_t pieces = 0; // pieces written (closed) for this input
    bool failed = false;     // a failure was reported for this input
    bool stopped = false;    // yield() asked to stop
};

// Cuts input into pieces of x tag occurrences each (x >= 1), each wrapped in "[", "{" … "}",
// "]" and written through pieces; inputName is what its problems name it.
CutOutcome CutTags(ByteSource& input, PieceSink& pieces, std::int64_t x, SplitControls& controls,
                   const QString& inputName = QString());
// Cuts one input file into pieces of x tag occurrences each (x >= 1), as one input of run:
// no piece is written over a file of the run (see RunFiles), and inputPath is recorded as one.
CutOutcome CutFile(const QString& inputPath, std::int64_t x, SplitControls& controls,
                   RunFiles& run);
// The same as a run of its own.
CutOutcome CutFile(const QString& inputPath, std::int64_t x, SplitControls& controls);
// The same for an input that is already open (standard input), read from where it stands and
// left open; inputPath names it (see RunFiles).
CutOutcome CutOpenFile(int descriptor, const QString& inputPath, std::int64_t x,
                       SplitControls& controls, RunFiles& run);

} // namespace bw
