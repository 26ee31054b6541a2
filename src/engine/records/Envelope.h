#pragma once

#include "core/Problem.h"
#include "engine/input/ByteSource.h"
#include "engine/records/JsonPointer.h"
#include "engine/records/RecordScanner.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace bw {

// The document around an array whose elements are the records: every piece is this document
// with the array holding the piece's records. Text is UTF-8, as RecordText gives it.
struct Envelope {
    std::string before; // from the document's first byte to the array's '[', included
    std::string after;  // from the array's ']' to the document's last byte
    // Where the array's elements lie in the text (offsets from its first byte after the mark):
    // from just after the '[' to just after the ']'; and the line and column of the first.
    std::int64_t arrayFrom = 0;
    std::int64_t arrayTo = 0;
    std::int64_t line = 1;
    std::int64_t column = 1;
    // What was found wrong at the array's end or after it: malformed text (or no end at all,
    // arrayTo then the largest offset), or an envelope over the limit. The array's elements are
    // only passed over here, so a fault among them may have misplaced its end: the cut checks
    // the array first, and its problem comes first. The lines and columns of malformedAfter
    // count from the array's closing bracket at line 1, column 1 (see PlacedAfterArray).
    std::optional<JsonProblem> malformedAfter;
    std::optional<Problem> refusedAfter;
};

// A problem of malformedAfter placed in the input, its array's closing bracket being at line
// and column.
inline JsonProblem PlacedAfterArray(JsonProblem problem, std::int64_t line, std::int64_t column) {
    if (problem.line == 1)
        problem.column += column - 1;
    problem.line += line - 1;
    return problem;
}

// What surrounds the array is held in memory to be copied into every piece, up to this much.
inline constexpr std::int64_t kEnvelopeLimit = std::int64_t(16) << 20;

// The rest of an envelope whose start was read (see ReadEnvelopeStart).
class EnvelopeRest {
public:
    virtual ~EnvelopeRest() = default;
    // Reads on from where the start left off, in from (a source of the same bytes standing
    // there, see ByteSource::fork); the envelope then holds all but the text before the array,
    // which went with the start. Throws as ReadEnvelopeStart.
    virtual Envelope finish(ByteSource& from) = 0;
};

// Reads the JSON document in source to find the array at pointer and the envelope around it
// (at most limit bytes of it). The text before and after the array is checked as
// RecordScanner does; the array's elements are passed over, left to the cut. Throws JsonProblem
// for malformed text before the array, ProblemError for a pointer that names no array
// (PathMissing, PathNotArray) and an envelope over the limit before the array
// (EnvelopeTooLarge), and what the source throws; either problem after the array's start is
// kept in the envelope instead.
// It reads in two steps, so that the cut may begin on the array before its end is known: the
// first, here, reads as far as the array's start (and the rest of the chunk that holds it).
// When the array goes on beyond that in plain text (no mark), `rest` reads the remainder, from
// the same source or another of the same bytes, on another thread if need be; else rest is
// null and the envelope is whole. envelope: its text before the array, arrayFrom, line and
// column; whole when rest is null.
struct EnvelopeStart {
    Envelope envelope;
    std::unique_ptr<EnvelopeRest> rest;
};
EnvelopeStart ReadEnvelopeStart(ByteSource& source, const JsonPointer& pointer,
                                std::int64_t limit = kEnvelopeLimit);

} // namespace bw
