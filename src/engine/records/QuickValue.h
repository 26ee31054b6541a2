#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw {

// The value at a pointer in one whole record, found by stepping over what lies before it a
// member at a time, where GroupValue walks a record's bytes one by one as they come. For the
// usual records only: a string, number or literal at a path of member names without escapes.
// The record is valid JSON (the scanner checked it).
struct QuickValue {
    enum class Outcome {
        Found,   // text: the value as GroupValue keeps it (a string with its quotes)
        Missing, // the record has no value at the pointer
        Unsure,  // GroupValue must look: an escaped name, a container as the value, ...
    };
    Outcome outcome = Outcome::Unsure;
    std::string_view text{};
};

// tokens: the pointer's member names, decoded; [from, to): the record, from its first byte.
QuickValue FindQuickly(const std::vector<std::string>& tokens, const char* from, const char* to);

} // namespace bw
