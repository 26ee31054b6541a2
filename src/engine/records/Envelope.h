#pragma once

#include "engine/input/ByteSource.h"
#include "engine/records/JsonPointer.h"

#include <cstdint>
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
};

// What surrounds the array is held in memory to be copied into every piece, up to this much.
inline constexpr std::int64_t kEnvelopeLimit = std::int64_t(16) << 20;

// Reads the whole JSON document in source, checking it as RecordScanner does, to find the array
// at pointer and the envelope around it (at most limit bytes of it). Throws JsonProblem for
// malformed text, ProblemError for a pointer that names no array (PathMissing, PathNotArray)
// and an envelope over the limit (EnvelopeTooLarge), and what the source throws.
Envelope ReadEnvelope(ByteSource& source, const JsonPointer& pointer,
                      std::int64_t limit = kEnvelopeLimit);

} // namespace bw
