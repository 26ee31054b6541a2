#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

// One open container of a JSON text, as JsonOutline follows it.
struct OutlineLevel {
    char kind = '{'; // '{' or '['
    // In an object, the member being read (or last read): its name decoded to UTF-8, cut at
    // kMaxKey bytes (longKey then tells that it was longer).
    std::string key;
    bool longKey = false;
    std::int64_t values = 0; // values begun in it so far
};

class JsonOutline;

// What JsonOutline finds, told as it goes. Pointers are into the chunk being fed; returning
// false stops feed() just after the byte told of.
class OutlineEvents {
public:
    virtual ~OutlineEvents() = default;
    // A value begins at `at`; outline.levels() are the containers around it.
    virtual bool valueBegins(const char* at) = 0;
    // The container `closed` ends with the byte at `at`; levels() no longer hold it.
    virtual bool containerEnds(const char* at, const OutlineLevel& closed) = 0;
};

// Follows the nesting of JSON text fed in chunks and the names of the members, for the few
// readers that need to know where they are in the document (the envelope of an array, the list
// of a document's arrays). It does not judge the grammar: RecordScanner, run over the same
// bytes, does, so whatever it passes the outline reads rightly.
class JsonOutline final {
public:
    explicit JsonOutline(OutlineEvents& events);

    // Reads [begin, end); returns end, or just after the byte whose event asked to stop.
    const char* feed(const char* begin, const char* end);
    const std::vector<OutlineLevel>& levels() const { return m_levels; }
    // The container whose opening byte was fed last is passed over: the text fed next follows
    // its closing byte (found by another reader).
    void skipContainer();

    static constexpr std::size_t kMaxKey = std::size_t(64) << 10;

private:
    enum class Mode { Structure, String, Escape, Hex, Scalar };

    const char* structure(const char* p, const char* end);
    const char* string(const char* p, const char* end);
    void escape(char c);
    void hexDigit(char c);
    void keep(const char* bytes, std::size_t size);
    void keepCode(char32_t code);

    OutlineEvents& m_events;
    std::vector<OutlineLevel> m_levels;
    Mode m_mode = Mode::Structure;
    bool m_expectKey = false; // the next string in this object is a member name
    bool m_inKey = false;
    bool m_stop = false;
    char32_t m_code = 0; // the \u escape being read
    int m_hexLeft = 0;
    char32_t m_high = 0; // a high surrogate waiting for its low one
};

} // namespace bw
