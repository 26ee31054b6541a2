#pragma once

#include "core/Problem.h"
#include "engine/input/ByteSource.h"
#include "engine/records/JsonOutline.h"

#include <cstddef>
#include <vector>

namespace bw {

// How much of a document's arrays is listed: the first `arrays` of them in the order they
// open, no deeper than `depth` members below the value listed (arrays inside arrays are not
// listed: a pointer here follows object members only).
struct ArrayListLimits {
    std::size_t arrays = 8;
    std::size_t depth = 4;
};

struct ArrayList {
    std::vector<FoundArray> arrays;
    bool more = false; // more arrays than the limits list
};

// Lists the arrays in one value of a document from the events of the outline reading it: the
// value that begins at nesting depth `depth` (0: the whole document), itself included when it
// is an array. Feed it every event of the outline from that value's first byte on.
class ArrayLister final {
public:
    ArrayLister(const JsonOutline& outline, std::size_t depth, ArrayListLimits limits);

    void valueBegins(const char* at);
    void containerEnds(const OutlineLevel& closed);
    const ArrayList& list() const { return m_list; }

private:
    bool listable() const;

    const JsonOutline& m_outline;
    std::size_t m_depth;
    ArrayListLimits m_limits;
    ArrayList m_list;
    std::ptrdiff_t m_open = -1; // the listed array being counted (they never nest)
    std::size_t m_openDepth = 0;
};

// The arrays of the first value of a text fed in chunks (see ArrayLister), what a refusal of a
// single object names; with objectsOnly, nothing unless that value is an object.
class FirstValueArrays final : private OutlineEvents {
public:
    explicit FirstValueArrays(bool objectsOnly, ArrayListLimits limits = {});

    // Reads [begin, end) until the first value has ended; returns where it stopped.
    const char* feed(const char* begin, const char* end);
    bool done() const { return m_done; }
    const ArrayList& list() const { return m_lister.list(); }

private:
    bool valueBegins(const char* at) override;
    bool containerEnds(const char* at, const OutlineLevel& closed) override;

    JsonOutline m_outline{*this};
    ArrayLister m_lister;
    bool m_objectsOnly;
    bool m_done = false;
};

// The arrays of the JSON document in source, for a window that offers them to choose from.
// Throws JsonProblem for malformed text, Failure when reading fails.
ArrayList ListArrays(ByteSource& source, ArrayListLimits limits = {});

} // namespace bw
