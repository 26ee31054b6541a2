#include "engine/records/JsonOutline.h"

#include "engine/records/ScanBytes.h"

#include <algorithm>

namespace bw {

JsonOutline::JsonOutline(OutlineEvents& events)
    : m_events(events) {}

const char* JsonOutline::feed(const char* begin, const char* end) {
    const char* p = begin;
    // Cleared on each call, so a stop asked for in the last feed does not end this one.
    m_stop = false;
    while (p < end && !m_stop) {
        switch (m_mode) {
        case Mode::Structure:
            p = structure(p, end);
            break;
        case Mode::String:
        case Mode::Escape:
        case Mode::Hex:
            p = string(p, end);
            break;
        case Mode::Scalar:
            p = scan::skipScalar(p, end);
            // A scalar ends only when a byte after it is seen; if skipScalar reaches the chunk's
            // end, the mode stays Scalar for the next chunk.
            if (p < end)
                m_mode = Mode::Structure;
            break;
        }
    }
    return p;
}

// Up to the start of a string or scalar (mode changed), the end, or just after a stop.
const char* JsonOutline::structure(const char* p, const char* end) {
    for (; p < end; ++p) {
        const char c = *p;
        switch (c) {
        case ' ':
        case '\n':
        case '\r':
        case '\t':
        case ':':
            continue;
        case ',':
            // After a comma, the next string is a name only inside an object.
            m_expectKey = !m_levels.empty() && m_levels.back().kind == '{';
            continue;
        case '{':
        case '[': {
            if (!m_levels.empty())
                ++m_levels.back().values;
            m_stop = !m_events.valueBegins(p);
            // The level is pushed even when the event stops, so that skipContainer() has it to
            // pop.
            m_levels.push_back(OutlineLevel{c, {}, false, 0});
            m_expectKey = c == '{';
            if (m_stop)
                return p + 1;
            continue;
        }
        case '}':
        case ']': {
            if (m_levels.empty()) { // not JSON; the scanner says so
                m_stop = true;
                return end;
            }
            // Taken out before the pop, so the event gets the level while levels() no longer holds
            // it.
            const OutlineLevel closed = std::move(m_levels.back());
            m_levels.pop_back();
            m_expectKey = false;
            if ((m_stop = !m_events.containerEnds(p, closed)))
                return p + 1;
            continue;
        }
        case '"':
            m_inKey = m_expectKey;
            m_expectKey = false;
            m_mode = Mode::String;
            if (m_inKey) {
                // A name's key is cleared only at the next name's opening quote, so the values
                // after a name see it as the top level's key.
                m_levels.back().key.clear();
                m_levels.back().longKey = false;
                return p + 1;
            }
            [[fallthrough]];
        default:
            if (!m_levels.empty())
                ++m_levels.back().values;
            // A string value keeps the String mode set above; any other first byte starts a
            // scalar.
            if (c != '"')
                m_mode = Mode::Scalar;
            m_stop = !m_events.valueBegins(p);
            return p + 1;
        }
    }
    return p;
}

const char* JsonOutline::string(const char* p, const char* end) {
    while (p < end) {
        if (m_mode == Mode::Escape) {
            escape(*p++);
            continue;
        }
        if (m_mode == Mode::Hex) {
            hexDigit(*p++);
            continue;
        }
        const char* stop = findEitherByte(p, end, '"', '\\');
        // Only a name's bytes are kept; the runs of a value string are passed over without
        // copying.
        if (m_inKey)
            keep(p, std::size_t(stop - p));
        if (stop == end)
            return end;
        if (*stop == '"') {
            // A high surrogate still waiting at the closing quote has no partner and is kept as
            // U+FFFD.
            if (m_inKey && m_high)
                keepCode(0xFFFD);
            m_high = 0;
            m_mode = Mode::Structure;
            return stop + 1;
        }
        m_mode = Mode::Escape;
        p = stop + 1;
    }
    return p;
}

void JsonOutline::escape(char c) {
    m_mode = Mode::String;
    if (c == 'u') {
        m_mode = Mode::Hex;
        m_hexLeft = 4;
        m_code = 0;
        return;
    }
    if (!m_inKey)
        return;
    if (m_high) {
        keepCode(0xFFFD);
        m_high = 0;
    }
    // The simple escapes, mapped by position; a letter not in kFrom keeps nothing.
    static const std::string kFrom = "\"\\/bfnrt";
    static const std::string kTo = "\"\\/\b\f\n\r\t";
    const std::size_t at = kFrom.find(c);
    if (at != std::string::npos)
        keep(&kTo[at], 1);
}

void JsonOutline::hexDigit(char c) {
    // Any byte that is not a hex digit counts as 0.
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 0;
    m_code = (m_code << 4) | char32_t(digit);
    if (--m_hexLeft > 0)
        return;
    m_mode = Mode::String;
    if (!m_inKey)
        return;
    if (m_code >= 0xDC00 && m_code <= 0xDFFF && m_high) {
        keepCode(0x10000 + ((m_high - 0xD800) << 10) + (m_code - 0xDC00));
        m_high = 0;
        return;
    }
    if (m_high)
        keepCode(0xFFFD);
    m_high = 0;
    if (m_code >= 0xD800 && m_code <= 0xDBFF)
        m_high = m_code;
    else
        keepCode(m_code >= 0xDC00 && m_code <= 0xDFFF ? 0xFFFD : m_code);
}

void JsonOutline::keep(const char* bytes, std::size_t size) {
    OutlineLevel& level = m_levels.back();
    // The key never exceeds kMaxKey, so room does not wrap; bytes beyond it are dropped, and
    // longKey records that.
    const std::size_t room = kMaxKey - level.key.size();
    if (size > room)
        level.longKey = true;
    level.key.append(bytes, std::min(size, room));
}

void JsonOutline::keepCode(char32_t code) {
    char bytes[4];
    std::size_t n = 0;
    // UTF-8 by range: for example, 0xFFFD is below 0x10000 and becomes the three bytes EF BF BD.
    if (code < 0x80) {
        bytes[n++] = char(code);
    } else if (code < 0x800) {
        bytes[n++] = char(0xC0 | (code >> 6));
        bytes[n++] = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[n++] = char(0xE0 | (code >> 12));
        bytes[n++] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (code & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (code >> 18));
        bytes[n++] = char(0x80 | ((code >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[n++] = char(0x80 | (code & 0x3F));
    }
    keep(bytes, n);
}

// The parent's value count already includes the skipped container. Structure mode is restored
// because the next bytes follow the container's closing byte.
void JsonOutline::skipContainer() {
    m_levels.pop_back();
    m_expectKey = false;
    m_mode = Mode::Structure;
}

} // namespace bw
