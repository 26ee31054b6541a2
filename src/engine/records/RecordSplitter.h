#pragma once

#include "core/Problem.h"
#include "engine/input/ByteSource.h"
#include "engine/pieces/PieceSink.h"
#include "engine/records/Envelope.h"
#include "engine/records/JsonPointer.h"
#include "engine/records/RecordGroups.h"
#include "engine/records/RecordPieces.h"
#include "engine/records/RecordScanner.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace bw {

// What the record cutter tells while it runs.
class RecordControls {
public:
    virtual ~RecordControls() = default;
    // Called now and then with the share of the input read so far (0 to 1, 0 when the size is
    // unknown). Returns false to stop: the open piece is closed after the record being read,
    // or removed when that record does not end soon.
    virtual bool yield(double fractionOfInput) = 0;
    // Called now and then while the input is looked through before anything is written (for
    // its first line break, or the envelope of an array). Returns false to stop: the run ends
    // at once, having written nothing.
    virtual bool yieldWhileLooking(double /*fractionOfInput*/) { return true; }
    // Record number (from 1) alone takes its piece past the byte limit: its piece holds it
    // alone and is larger (bytes: the record's in the piece).
    virtual void recordOverLimit(std::int64_t /*number*/, std::int64_t /*bytes*/) {}
};

// What the user chooses about record pieces beyond their count, in one place for the tool's
// options and the window alike.
struct RecordChoices {
    std::int64_t maxBytes = 0; // the largest a piece's file may be, 0 for no limit
    RecordFormat format = RecordFormat::AsInput;
    // The records are the elements of the array at this place of the document, and every piece
    // is the document around them (see ReadEnvelopeStart); linesByName does not apply.
    std::optional<JsonPointer> path{};
    // Each record goes to the pieces of its value at this place in it (see RecordGroups).
    std::optional<JsonPointer> groupBy{};
};

struct RecordOptions {
    std::int64_t perPiece = 1; // records a piece, 0 for no limit
    bool linesByName = false;  // JSON Lines whatever the first value (see IsJsonLinesName)
    RecordChoices choices{};
    std::int64_t envelopeLimit = kEnvelopeLimit; // what may surround the array at choices.path
    int openGroups = RecordGroups::kOpenLimit;   // group pieces open at once
    ScanPath scanPath = ScanPath::Bytes;         // the same records by any (see RecordScanner)
};

struct RecordOutcome {
    // What kind of problem ended the cutting, in short; found holds all of it.
    enum class Problem {
        None,
        Malformed, // json holds the line, column and reason
        Shape,     // json.reason: neither an array nor JSON Lines; nothing was kept
        Path,      // found: the path names no array, or its envelope is too large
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
// With choices.path, the whole input is looked through (ReadEnvelopeStart), so nothing is written
// for a path that names no array or a document malformed before or after the array; malformed
// text among the array's elements is found by the cut, as without a path, the pieces before it
// kept. When a fault among them also breaks the text after where the look placed the array's
// end, nothing is written and the fault among them is reported. Where the input is a file and
// its pieces can be held unnamed (see PieceSink::holdEnds), the look beyond the array's start
// runs on a thread of its own while the array is cut (see EnvelopeCut); otherwise it comes
// first.
// With choices.groupBy, each record goes to the pieces of its value there (see RecordGroups),
// each value's through its own sink from pieces.forGroup().
RecordOutcome CutRecords(ByteSource& input, PieceSink& pieces, const RecordOptions& options,
                         RecordControls& controls);

} // namespace bw
