#pragma once

#include "engine/input/TextKind.h"
#include "engine/records/BlockFinder.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace bw {

// JSON text that breaks the grammar, at a position (line and column from 1, the column counted
// in characters), or an input of the wrong shape (line 0: no position).
struct JsonProblem {
    std::int64_t line = 0;
    std::int64_t column = 0;
    QString reason;
};

// What the scanner finds, told as it goes. Pointers are into the chunk being scanned.
class RecordEvents {
public:
    virtual ~RecordEvents() = default;
    // A record starts at `at`; indent holds the blanks before it when it starts its line and
    // they are no more than 1,024 (else none).
    virtual void recordBegins(const char* at, std::string_view indent) = 0;
    // The record ends just before `at`. Returns false to stop the scan there.
    virtual bool recordEnds(const char* at) = 0;
    // The top-level array has closed: no record follows.
    virtual void arrayEnds() = 0;
};

// How the scanner looks at the text: byte by byte, or 64 bytes at a time (by the block path
// named, or the fastest this processor has) wherever no byte needs a closer look. All give the
// same results. Bytes is the default: on the records of bench/records.sh the block walk took
// twice its time (a token at a time either way, and the blocks' masks on top).
enum class ScanPath : std::uint8_t { Bytes, PlainBlocks, Sse2Blocks, Avx2Blocks, FastestBlocks };

// Checks JSON text fed in chunks, byte by byte, and finds its records: the elements of a
// top-level array, or the top-level values of JSON Lines. Written by hand instead of using a
// library parser: it must see where every record starts and ends in the bytes, keep nothing but
// a nesting stack, and run at close to the speed of copying the file (see bench/records.sh).
// The text is UTF-8 (or bytes that are not checked as such); line breaks count lines.
class RecordScanner final {
public:
    enum class Shape { Unknown, Array, Lines };

    // linesByName: the input is JSON Lines whatever its first value (a .jsonl file).
    RecordScanner(RecordEvents& events, bool linesByName);

    // Scans [begin, end), the next chunk of the text. Returns where it stopped: end, or just
    // after a record whose end asked to stop. Throws JsonProblem.
    const char* scan(const char* begin, const char* end);
    // The end of the text: throws JsonProblem when it is incomplete or of the wrong shape.
    void finish();

    void setScanPath(ScanPath path);
    // The input's encoding, for naming a character as the file holds it; Plain when unset.
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }
    Shape shape() const { return m_shape; }
    // Whether a record has begun and not yet ended.
    bool inRecord() const { return m_inRecord; }
    // A problem just after the last byte scanned, for one found outside (bad encoding).
    JsonProblem problemAtEnd(const QString& reason) const;
    // Where the last scan() found its chunk malformed, in the chunk; nullptr when it did not.
    const char* failedAt() const { return m_failedAt; }

    // For an array inside an envelope: the text scanned next follows the '[' of the array whose
    // elements are the records, and starts at this line and column of the input.
    void startInArray(std::int64_t line, std::int64_t column);
    // Steps over the next size bytes of the text without looking at them: they lie inside a
    // container that was opened and is judged elsewhere. Places after them are counted from
    // line 1, column 1, for the caller to place (looking at every byte only to count its lines
    // would cost a pass through a large array when a problem after it is rare).
    void pass(std::int64_t size);
    // Makes scan() stop just after the container that leaves fewer than depth open closes
    // (0: never), so that a reader of the envelope finds the end of its array.
    void stopBelowDepth(std::size_t depth) { m_stopDepth = depth; }
    // Containers open.
    std::size_t depth() const { return m_stack.size(); }

private:
    enum class Mode : std::uint8_t { Structure, String, Escape, Hex, Number, Literal };
    enum class Expect : std::uint8_t {
        TopValue,     // before the first value, or between JSON Lines records after a blank
        TopGap,       // right after a JSON Lines record: white space must follow
        End,          // after the top-level array: only white space may follow
        Value,        // after ':', or after ',' in an array
        ValueOrClose, // after '['
        KeyOrClose,   // after '{'
        Key,          // after ',' in an object
        Colon,        // after a key
        CommaOrClose, // after a value inside an array or object
    };
    enum class NumberState : std::uint8_t { Minus, Zero, Int, Dot, Frac, E, ESign, Exp };

    struct Block;

    const char* scanStructure(const char* p, const char* end);
    const char* scanBlocks(const char* p, const char* end);
    void nextBlock(Block& block) const;
    [[gnu::always_inline]] inline void takeGap(const Block& block, const char* from,
                                               const char* to);
    const char* passMembers(const Block& block, const char* t, const char* end);
    const char* takeToken(Block& block, const char* t, const char* end);
    const char* takeString(Block& block, const char* t, const char* end);
    const char* closingQuote(Block& block, const char* t, const char* end) const;
    const char* passMembers(const char* p, const char* end);
    const char* scanString(const char* p, const char* end);
    const char* scanNumber(const char* p, const char* end);
    const char* scanLiteral(const char* p, const char* end);
    void beginValue(const char* p);
    void beginRecord(const char* p);
    void carryIndent(const char* begin, const char* p);
    void beginContainer(const char* p, char open);
    void closeContainer(const char* p, char close);
    void valueDone(const char* after);
    void endRecord(const char* after);
    const char* endNumber(const char* p);
    const char* endLiteral(const char* p);
    void lineBreak(const char* p) { // the line break at p
        ++m_line;
        m_lineStart = m_base + (p - m_chunk) + 1;
    }
    QString unexpected(const char* p) const;
    JsonProblem tokenProblem(const QString& reason) const;
    void startToken(const char* p);
    [[noreturn]] void fail(const char* at, const QString& reason) const;
    [[noreturn]] void failAtEnd(const QString& reason) const;
    std::int64_t charsIn(const char* from, const char* to) const;
    std::int64_t columnAt(const char* at) const;
    JsonProblem problemAt(const char* at, const QString& reason) const;
    QString describeByte(const char* at) const;

    RecordEvents& m_events;
    bool m_linesByName;
    bool m_blocks = false; // scan 64 bytes at a time where it can (ScanPath)
    BlockPath m_blockPath = BlockPath::Plain;
    TextEncoding m_encoding = TextEncoding::Plain;
    Shape m_shape = Shape::Unknown;
    Mode m_mode = Mode::Structure;
    Expect m_expect = Expect::TopValue;
    NumberState m_number = NumberState::Int;
    bool m_stringIsKey = false;
    bool m_inRecord = false;
    bool m_stop = false;
    int m_hexLeft = 0;
    std::string m_literal; // the letters of a true/false/null token so far (a few at most)
    std::string m_stack;   // '[' and '{' of the open containers
    std::size_t m_stopDepth = 0;
    std::int64_t m_values = 0; // top-level values seen
    // The blanks that begin the open line when it began before the chunk being scanned, while
    // it holds nothing else (m_lineBlank) and they are few enough to be copied.
    std::string m_indent;
    bool m_lineBlank = false;
    std::string m_joinedIndent; // m_indent and the chunk's blanks, for one record

    // Positions: offsets count bytes of the text from 0.
    const char* m_chunk = nullptr; // the chunk being scanned
    const char* m_chunkEnd = nullptr;
    std::int64_t m_base = 0; // offset of m_chunk
    std::int64_t m_line = 1;
    std::int64_t m_lineStart = 0;  // offset of the current line's first byte
    std::int64_t m_carry = 0;      // characters of the line before m_chunk
    std::int64_t m_tokenStart = 0; // offset of the open string's quote or literal
    std::int64_t m_tokenLine = 0;
    std::int64_t m_tokenColumn = 0; // its column, once it lies before the chunk
    char m_firstKind = 0;           // the first byte of the first top-level value
    mutable const char* m_failedAt = nullptr;
};

} // namespace bw
