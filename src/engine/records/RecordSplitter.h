#pragma once

#include "core/Problem.h"
#include "engine/input/ByteSource.h"
#include "engine/pieces/PieceSink.h"
#include "engine/records/RecordPieces.h"
#include "engine/records/RecordScanner.h"

#include <QString>
#include <cstdint>

namespace bw {

// What the record cutter tells while it runs.
class RecordControls {
public:
    virtual ~RecordControls() = default;
    // Called now and then with the share of the input read so far (0 to 1, 0 when the size is
    // unknown). Returns false to stop: the open piece is closed after the record being read,
    // or removed when that record does not end soon.
    virtual bool yield(double fractionOfInput) = 0;
    // Record number (from 1) alone takes its piece past the byte limit: its piece holds it
    // alone and is larger (bytes: the record's in the piece).
    virtual void recordOverLimit(std::int64_t /*number*/, std::int64_t /*bytes*/) {}
};

// What the user chooses about record pieces beyond their count, in one place for the tool's
// options and the window alike.
struct RecordChoices {
    std::int64_t maxBytes = 0; // the largest a piece's file may be, 0 for no limit
    RecordFormat format = RecordFormat::AsInput;
};

struct RecordOptions {
    std::int64_t perPiece = 1; // records a piece, 0 for no limit
    bool linesByName = false;  // JSON Lines whatever the first value (see IsJsonLinesName)
    RecordChoices choices{};
};

struct RecordOutcome {
    // What kind of problem ended the cutting, in short; found holds all of it.
    enum class Problem {
        None,
        Malformed, // json holds the line, column and reason
        Shape,     // json.reason: neither an array nor JSON Lines; nothing was kept
        Read,      // reason: reading the input failed
        Write,     // piecePath and reason: a piece could not be written
    };

    std::int64_t pieces = 0;  // pieces completed and kept
    std::int64_t records = 0; // records in them
    bool stopped = false;     // yield() asked to stop
    Problem problem = Problem::None;
    JsonProblem json;
    QString reason; // ProblemReason(found)
    QString piecePath;
    bw::Problem found; // when problem is not None
};

// Cuts the records of input into pieces of options.perPiece records each, and of at most
// choices.maxBytes bytes. A top-level array gives pieces that are arrays, JSON Lines gives JSON
// Lines, unless choices.format says otherwise; each record's bytes are kept as they are (but
// the line breaks of one written as a JSON Lines line), with the input's line breaks between
// them (see RecordPieces). The pieces keep the input's text when it
// has no mark or the UTF-8 mark (which they drop), and are UTF-16LE with its mark for UTF-16
// and UTF-32 input. A piece left unfinished by a problem is removed; those before it stay.
RecordOutcome CutRecords(ByteSource& input, PieceSink& pieces, const RecordOptions& options,
                         RecordControls& controls);

} // namespace bw
