#pragma once

#include "core/ErrorReport.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace bw {

// An array found in a JSON document: where (a JSON pointer, "" for the whole document) and how
// many elements it holds.
struct FoundArray {
    QString pointer;
    std::int64_t records = 0;
    bool operator==(const FoundArray&) const = default;
};

// What went wrong while an input was cut, as facts: the engine raises it, and each front end
// words it its own way (the window as a numbered report, the command-line tool as one line).
struct Problem {
    enum class Stage {
        OpenInput,        // error: the input could not be opened or examined
        ReadInput,        // error: reading the input failed part-way
        InputChangedSize, // size: when opened; offset: bytes read when it showed
        NoTextAfterMark,  // the input holds the UTF-8 mark and nothing else
        LongLineSpill,    // error; detail: the temporary folder a long line's head went to
        ReadAheadSpill,   // error; detail: the temporary folder that input read ahead, or a
                          // record moved to the next piece, went to
        CreatePiece,      // error: the piece file could not be created or opened
        RefusedPiece,     // refusal (and detail, the other file's path): not written over
        WritePiece,       // error, part, pieceRemoved: writing or closing the piece failed
        MalformedJson,    // line, column; detail: what is wrong there
        NotRecords,       // detail: the input is neither an array nor JSON Lines; arrays: the
                          // arrays of a top-level object (moreArrays: not all are listed)
        PathMissing,      // pointer names nothing: the object at place has no member detail;
                          // arrays: those in that object
        PathNotArray,     // pointer: the value at place is a JSON `found` (object, array, string,
                          // number, true, false, null), where an array (place == pointer) or an
                          // object (on the way) was wanted; arrays: those in it
        EnvelopeTooLarge, // size: the most held of the document around the array at pointer
        BadCount,         // the pieces' count of tags or records is below 1
    };
    // The part of a tag piece whose bytes were being written, for WritePiece.
    enum class PiecePart { None, OpeningBracket, OpeningBrace, Line, ClosingBrace, ClosingBracket };
    // Why a piece was not written over what stands at its name, for RefusedPiece.
    enum class Refusal {
        None,
        PieceOfRun,   // detail: the input whose piece of this run it is
        InputOfRun,   // detail: the path the run reads it by
        SymbolicLink, // a link, which is never followed
        NotRegular,   // a FIFO, a device, a folder
        // A file written at the name after the run began writing into its folder: another
        // program's, or the run's own piece under a name that differs only in letter case.
        ChangedDuringRun,
        FolderBusy,  // another run writes pieces into the folder
        WaitStopped, // the run was stopped while it waited for such a folder
    };

    Stage stage = Stage::ReadInput;
    int error = 0; // errno, where there is one
    QString inputPath{};
    QString piecePath{}; // when a piece is concerned
    PiecePart part = PiecePart::None;
    Refusal refusal = Refusal::None;
    bool pieceRemoved = true; // WritePiece: the unfinished piece is gone
    std::int64_t line = 0;    // 1-based, 0 when not known
    std::int64_t column = 0;
    std::int64_t offset = -1; // input bytes, -1 when not known
    std::int64_t size = -1;   // the input's size when opened, -1 when not known
    QString detail{};
    QString pointer{}; // the JSON pointer of the array asked for
    QString place{};   // where in the document the trouble is, as a JSON pointer
    QString found{};
    std::vector<FoundArray> arrays{};
    bool moreArrays = false;

    bool concernsPiece() const {
        return stage == Stage::CreatePiece || stage == Stage::RefusedPiece ||
               stage == Stage::WritePiece;
    }
};

// Something the user is told about an input that was cut all the same: facts, like Problem,
// that each front end words.
struct Notice {
    enum class Kind {
        RecordOverLimit, // record (from 1) is size bytes, more than limit: its piece is larger
    };
    Kind kind = Kind::RecordOverLimit;
    QString inputPath{};
    std::int64_t record = 0;
    std::int64_t size = 0;
    std::int64_t limit = 0;
};

// A problem on its way out of the engine. Also a Failure, so anything that catches those
// still has words for it.
class ProblemError final : public Failure {
public:
    explicit ProblemError(Problem problem);
    const Problem& problem() const { return m_problem; }
    Problem& problem() { return m_problem; }

private:
    Problem m_problem;
};

// What failed in plain words, without the path it concerns (which each front end places
// itself): the words both the window and the command-line tool use.
QString ProblemReason(const Problem& problem);
// The reason and, for a piece cut short, what became of it.
QString ProblemText(const Problem& problem);

} // namespace bw
