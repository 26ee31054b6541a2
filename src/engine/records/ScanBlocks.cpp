// The structure pass 64 bytes at a time: the block's masks name its tokens (brackets, commas,
// colons, opening quotes and the first bytes of numbers and literals, none inside a string), so
// blanks and string interiors are passed without a look at their bytes. A token that needs a
// closer look (an escape it cannot vouch for, a control character, an unusual number, anything
// wrong) is left to the byte path, untouched, which finds the exact problem and position.
#include "engine/records/RecordScanner.h"
#include "engine/records/ScanBytes.h"

#include <algorithm>
#include <bit>

namespace bw {

using namespace scan;

namespace {

// Bits [from, 64), from 0 to 64.
std::uint64_t bitsFrom(std::int64_t from) {
    return from >= 64 ? 0 : ~std::uint64_t(0) << from;
}

// The end of the number at p, when it is one and ends in this chunk; nullptr otherwise.
const char* numberEnd(const char* p, const char* end) {
    const char* q = p;
    if (*q == '-' && ++q == end)
        return nullptr;
    if (*q == '0') {
        ++q;
    } else if (*q >= '1' && *q <= '9') {
        while (++q < end && isDigit(*q)) {
        }
    } else {
        return nullptr;
    }
    if (q < end && *q == '.') {
        if (++q == end || !isDigit(*q))
            return nullptr;
        while (++q < end && isDigit(*q)) {
        }
    }
    if (q < end && (*q == 'e' || *q == 'E')) {
        if (++q < end && (*q == '+' || *q == '-'))
            ++q;
        if (q == end || !isDigit(*q))
            return nullptr;
        while (++q < end && isDigit(*q)) {
        }
    }
    return endsScalar(q, end) ? q : nullptr;
}

// The end of the number or literal at p when it is valid and ends in this chunk.
const char* scalarEnd(const char* p, const char* end) {
    if (const char* q = shortScalarEnd(p, end))
        return q;
    return *p == '-' || isDigit(*p) ? numberEnd(p, end) : nullptr;
}

// Whether the escapes among bits (each the byte after a backslash) are all valid and, for \u,
// followed by four hex digits before stop.
bool simpleEscapes(const char* base, std::uint64_t escaped, const char* stop) {
    for (; escaped; escaped &= escaped - 1) {
        const char* e = base + std::countr_zero(escaped);
        if (isSimpleEscape(*e))
            continue;
        if (*e != 'u' || stop - e <= 4 || !isHexDigit(e[1]) || !isHexDigit(e[2]) ||
            !isHexDigit(e[3]) || !isHexDigit(e[4]))
            return false;
    }
    return true;
}

} // namespace

// One block of the walk and what it carries to the next.
struct RecordScanner::Block {
    const char* base = nullptr;
    BlockMasks masks;
    std::uint64_t escaped = 0;
    std::uint64_t quotes = 0;   // those no backslash escapes
    std::uint64_t interior = 0; // inside strings, opening quotes included
    std::uint64_t tokens = 0;   // not yet taken
    StringCarry carry;
    bool scalarGoesOn = false; // the last byte continues a number or literal
};

void RecordScanner::nextBlock(Block& block) const {
    block.masks = FindInBlock(block.base, m_blockPath);
    const BlockMasks& m = block.masks;
    block.escaped = m.backslash == 0 && !block.carry.escapeNext
                        ? 0
                        : EscapedBytes(m.backslash, block.carry.escapeNext);
    block.quotes = m.quote & ~block.escaped;
    block.interior = StringInterior(block.quotes, block.carry.inString, m_blockPath);
    const std::uint64_t scalar = m.nonBlank & ~m.structural & ~m.quote & ~block.interior;
    const std::uint64_t starts = scalar & ~((scalar << 1) | (block.scalarGoesOn ? 1 : 0));
    block.scalarGoesOn = (scalar >> 63) != 0;
    block.tokens = ((m.structural | starts) & ~block.interior) | (block.quotes & block.interior);
}

const char* RecordScanner::scanBlocks(const char* p, const char* end) {
    Block block;
    block.base = p;
    nextBlock(block);
    const char* from = p; // the first byte not taken: blanks up to the next token
    for (;;) {
        while (block.tokens) {
            const char* t = block.base + std::countr_zero(block.tokens);
            takeGap(block, from, t);
            const char* next = nullptr;
            if (*t == '"' && (m_expect == Expect::Key || m_expect == Expect::KeyOrClose))
                next = passMembers(block, t, end);
            if (!next)
                next = takeToken(block, t, end);
            if (next == t || m_stop || m_mode != Mode::Structure)
                return next;
            from = next;
            if (next - block.base >= 64)
                break; // a token ran on into the next block
            block.tokens &= bitsFrom(next - block.base);
        }
        const char* blockEnd = block.base + 64;
        if (from < blockEnd) {
            takeGap(block, from, blockEnd);
            from = blockEnd;
        }
        while (from >= block.base + 64) {
            if (end - (block.base + 64) < 64)
                return std::max(from, block.base + 64);
            block.base += 64;
            nextBlock(block);
        }
        from = std::max(from, block.base);
        block.tokens &= bitsFrom(from - block.base);
    }
}

// Blanks up to a token: their line breaks, and the white space that must follow a JSON Lines
// record.
void RecordScanner::takeGap(const Block& block, const char* from, const char* to) {
    if (from == to)
        return;
    if (m_expect == Expect::TopGap)
        m_expect = Expect::TopValue;
    const std::uint64_t breaks =
        block.masks.lineBreak & bitsFrom(from - block.base) & ~bitsFrom(to - block.base);
    if (breaks) {
        // Few line breaks lie between two tokens; counted so, as the build's baseline processor
        // has no popcount instruction.
        for (std::uint64_t b = breaks; b; b &= b - 1)
            ++m_line;
        m_lineStart = m_base + (block.base + 64 - std::countl_zero(breaks) - m_chunk);
    }
}

// Object members as most are written, "key": value, one after the other while each is plain (no
// escapes, its value a plain string or a valid number or literal) and lies in this block: what
// the token walk would take a branch a token for. Returns the byte after the last one it took
// (with m_expect for what follows), nullptr when it took none.
const char* RecordScanner::passMembers(const Block& block, const char* t, const char* end) {
    const BlockMasks& m = block.masks;
    const char* base = block.base;
    const std::uint64_t doubtful = m.control | block.escaped;
    // The next non-blank byte from bit i, or nullptr when the block has none.
    const auto nextInk = [&](std::int64_t i) -> const char* {
        const std::uint64_t ink = m.nonBlank & bitsFrom(i);
        return ink ? base + std::countr_zero(ink) : nullptr;
    };
    // The quote closing the string opened at q, when nothing in it needs a closer look.
    const auto plainString = [&](const char* q) -> const char* {
        const std::uint64_t after = bitsFrom(q - base + 1);
        const std::uint64_t closing = block.quotes & after;
        if (!closing || (doubtful & after & (closing - 1)))
            return nullptr;
        return base + std::countr_zero(closing);
    };
    const char* last = nullptr;
    for (;;) {
        const char* keyEnd = plainString(t);
        const char* colon = keyEnd ? nextInk(keyEnd - base + 1) : nullptr;
        if (!colon || *colon != ':')
            return last;
        const char* value = nextInk(colon - base + 1);
        if (!value)
            return last;
        const char* after = nullptr;
        if (*value == '"') {
            if (const char* q = plainString(value))
                after = q + 1;
        } else if (*value != '{' && *value != '[') {
            after = scalarEnd(value, end);
        }
        if (!after || after - base > 64)
            return last;
        takeGap(block, t, value); // line breaks around the colon
        m_expect = Expect::CommaOrClose;
        last = after;
        const char* comma = nextInk(after - base);
        if (!comma || *comma != ',')
            return last;
        const char* key = nextInk(comma - base + 1);
        if (!key || *key != '"')
            return last;
        takeGap(block, after, key);
        m_expect = Expect::Key;
        last = t = key;
    }
}

// Takes the token at t; returns the byte after it, or t to leave it to the byte path.
const char* RecordScanner::takeToken(Block& block, const char* t, const char* end) {
    const char c = *t;
    switch (c) {
    case '[':
    case '{':
        beginContainer(t, c);
        return t + 1;
    case ']':
    case '}':
        closeContainer(t, c);
        return t + 1;
    case ',':
        if (m_expect != Expect::CommaOrClose)
            fail(t, unexpected(t));
        m_expect = m_stack.back() == '[' ? Expect::Value : Expect::Key;
        return t + 1;
    case ':':
        if (m_expect != Expect::Colon)
            fail(t, unexpected(t));
        m_expect = Expect::Value;
        return t + 1;
    case '"':
        return takeString(block, t, end);
    default:
        break;
    }
    const char* q = scalarEnd(t, end);
    if (!q)
        return t;
    beginValue(t);
    valueDone(q);
    return q;
}

const char* RecordScanner::takeString(Block& block, const char* t, const char* end) {
    m_stringIsKey = m_expect == Expect::Key || m_expect == Expect::KeyOrClose;
    if (!m_stringIsKey)
        beginValue(t);
    const char* q = closingQuote(block, t, end);
    if (!q) { // the byte path goes through it from its first byte on
        startToken(t);
        m_mode = Mode::String;
        return t + 1;
    }
    if (m_stringIsKey)
        m_expect = Expect::Colon;
    else
        valueDone(q + 1);
    return q + 1;
}

// The quote that closes the string opened at t, when every byte up to it is one a string may
// hold and it lies in whole blocks of this chunk; nullptr for the byte path. Moves block on to
// the block that holds it.
const char* RecordScanner::closingQuote(Block& block, const char* t, const char* end) const {
    std::uint64_t inside = bitsFrom(t - block.base + 1);
    for (;;) {
        const std::uint64_t closing = block.quotes & ~block.interior & inside;
        const std::uint64_t upTo = closing ? (closing ^ (closing - 1)) >> 1 : ~std::uint64_t(0);
        const std::uint64_t held = inside & upTo;
        const char* stop = closing ? block.base + std::countr_zero(closing) : block.base + 64;
        if ((block.masks.control & held) || !simpleEscapes(block.base, block.escaped & held, stop))
            return nullptr;
        if (closing)
            return stop;
        if (end - (block.base + 64) < 64)
            return nullptr;
        block.base += 64;
        nextBlock(block);
        inside = ~std::uint64_t(0);
    }
}

} // namespace bw
