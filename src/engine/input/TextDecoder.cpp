#include "engine/input/TextDecoder.h"

#include <QChar>
#include <QSysInfo>
#include <cstdint>
#include <cstring>

namespace bw {

namespace {

template <bool BigEndian> char16_t unit16(const unsigned char* at) {
    return BigEndian ? char16_t((at[0] << 8) | at[1]) : char16_t(at[0] | (at[1] << 8));
}

template <bool BigEndian> char32_t unit32(const unsigned char* at) {
    return BigEndian
               ? (char32_t(at[0]) << 24) | (char32_t(at[1]) << 16) | (char32_t(at[2]) << 8) | at[3]
               : (char32_t(at[3]) << 24) | (char32_t(at[2]) << 16) | (char32_t(at[1]) << 8) | at[0];
}

// The end of the UTF-16 units from in on that are no surrogates, found four at a time (a lane
// of a word is a surrogate when its top five bits are 11011); stops short of a word that holds
// one, or of the last bytes, which the caller looks at one character at a time.
template <bool BigEndian>
const unsigned char* plainUnitsEnd(const unsigned char* in, const unsigned char* end) {
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return in; // the lanes below are laid out for a little-endian machine
    constexpr std::uint64_t top = BigEndian ? 0x00F800F800F800F8u : 0xF800F800F800F800u;
    constexpr std::uint64_t surrogate = BigEndian ? 0x00D800D800D800D8u : 0xD800D800D800D800u;
    constexpr std::uint64_t lows = 0x0001000100010001u;
    constexpr std::uint64_t highs = 0x8000800080008000u;
    for (; end - in >= 8; in += 8) {
        std::uint64_t word;
        std::memcpy(&word, in, sizeof word);
        const std::uint64_t zeroWhereSurrogate = (word & top) ^ surrogate;
        if ((zeroWhereSurrogate - lows) & ~zeroWhereSurrogate & highs)
            break;
    }
    return in;
}

// The characters of [in, end), each given to out.put(code) (a lone surrogate or a UTF-32 code
// beyond U+10FFFF too) until it answers false. Returns where it stopped: before the character
// refused, or before one that end cuts off (a high surrogate waits for the unit after it).
template <int Width, bool BigEndian, typename Out>
const unsigned char* decodeIn(const unsigned char* in, const unsigned char* end, Out& out) {
    if constexpr (Width == 4) {
        for (; end - in >= 4 && out.put(unit32<BigEndian>(in)); in += 4) {
        }
        return in;
    }
    while (end - in >= 2) {
        // Most text has no surrogate for long stretches: those go as one run.
        if (const unsigned char* plain = plainUnitsEnd<BigEndian>(in, end); plain > in) {
            out.template putUnits<BigEndian>(in, plain);
            in = plain;
            continue;
        }
        const char16_t first = unit16<BigEndian>(in);
        char32_t code = first;
        int length = 2;
        if (QChar::isHighSurrogate(first)) {
            if (end - in < 4)
                break;
            const char16_t second = unit16<BigEndian>(in + 2);
            if (QChar::isLowSurrogate(second)) {
                code = QChar::surrogateToUcs4(first, second);
                length = 4;
            }
        }
        if (!out.put(code))
            break;
        in += length;
    }
    return in;
}

struct Utf16Out {
    static constexpr bool refused = false;
    char16_t* at;
    // UTF-16 units that are no surrogates, [from, to).
    template <bool BigEndian> void putUnits(const unsigned char* from, const unsigned char* to) {
        if (!BigEndian && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(at, from, std::size_t(to - from));
            at += (to - from) / 2;
            return;
        }
        for (; from < to; from += 2)
            *at++ = unit16<BigEndian>(from);
    }
    bool put(char32_t code) {
        if (QChar::requiresSurrogates(code)) {
            *at++ = QChar::highSurrogate(code);
            *at++ = QChar::lowSurrogate(code);
        } else {
            *at++ = char16_t(code);
        }
        return true;
    }
};

struct Utf8Out {
    char* at;
    bool refused = false;
    char32_t code = 0;
    template <bool BigEndian> void putUnits(const unsigned char* from, const unsigned char* to) {
        for (; from < to; from += 2)
            put(unit16<BigEndian>(from));
    }
    bool put(char32_t c) {
        if (c > 0x10FFFF || QChar::isSurrogate(c)) {
            refused = true;
            code = c;
            return false;
        }
        if (c < 0x80) {
            *at++ = char(c);
        } else if (c < 0x800) {
            *at++ = char(0xC0 | (c >> 6));
            *at++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *at++ = char(0xE0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        } else {
            *at++ = char(0xF0 | (c >> 18));
            *at++ = char(0x80 | ((c >> 12) & 0x3F));
            *at++ = char(0x80 | ((c >> 6) & 0x3F));
            *at++ = char(0x80 | (c & 0x3F));
        }
        return true;
    }
};

bool isWide(TextEncoding encoding) {
    return encoding == TextEncoding::Utf32LE || encoding == TextEncoding::Utf32BE;
}

} // namespace

TextDecoder::TextDecoder(TextEncoding encoding)
    : m_encoding(encoding) {}

template <typename Out>
const unsigned char* TextDecoder::decode(const unsigned char* in, const unsigned char* end,
                                         Out& out) {
    switch (m_encoding) {
    case TextEncoding::Utf16BE:
        return decodeIn<2, true>(in, end, out);
    case TextEncoding::Utf32LE:
        return decodeIn<4, false>(in, end, out);
    case TextEncoding::Utf32BE:
        return decodeIn<4, true>(in, end, out);
    default:
        return decodeIn<2, false>(in, end, out);
    }
}

template <typename Out> void TextDecoder::feed(const char* bytes, std::int64_t size, Out& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = in + size;
    // The character the last chunk ended inside, completed a byte at a time: it takes four at
    // most, and whatever the tail holds then is decoded whole.
    while (m_held > 0 && in < end) {
        m_tail[std::size_t(m_held++)] = *in++;
        const unsigned char* done = decode(m_tail.data(), m_tail.data() + m_held, out);
        const int used = int(done - m_tail.data());
        std::memmove(m_tail.data(), done, std::size_t(m_held - used));
        m_held -= used;
        if (out.refused)
            return;
    }
    if (m_held > 0) // all of the chunk went to the tail
        return;
    const unsigned char* done = decode(in, end, out);
    if (out.refused)
        return;
    m_held = int(end - done);
    std::memcpy(m_tail.data(), done, std::size_t(m_held));
}

char16_t* TextDecoder::toUtf16(const char* bytes, std::int64_t size, char16_t* out) {
    Utf16Out to{out};
    feed(bytes, size, to);
    return to.at;
}

char16_t* TextDecoder::finishUtf16(char16_t* out) {
    if (!isWide(m_encoding) && m_held >= 2) // only a high surrogate is held whole
        *out++ = m_encoding == TextEncoding::Utf16BE ? unit16<true>(m_tail.data())
                                                     : unit16<false>(m_tail.data());
    m_held = 0;
    return out;
}

char* TextDecoder::toUtf8(const char* bytes, std::int64_t size, char* out) {
    Utf8Out to{out};
    if (m_fault == Fault::None)
        feed(bytes, size, to);
    if (to.refused) {
        m_fault = Fault::NoCharacter;
        m_faultCode = to.code;
    }
    return to.at;
}

void TextDecoder::finishUtf8() {
    if (m_held > 0 && m_fault == Fault::None)
        m_fault = Fault::CutAtEnd;
    m_held = 0;
}

QByteArray EncodedCharacter(char32_t code, TextEncoding encoding) {
    QByteArray bytes;
    const auto put = [&](char32_t unit, int width, bool bigEndian) {
        for (int i = 0; i < width; ++i)
            bytes += char(unit >> (8 * (bigEndian ? width - 1 - i : i)));
    };
    const bool bigEndian = encoding == TextEncoding::Utf16BE || encoding == TextEncoding::Utf32BE;
    if (isWide(encoding)) {
        put(code, 4, bigEndian);
        return bytes;
    }
    for (const char16_t unit : QChar::fromUcs4(code))
        put(unit, 2, bigEndian);
    return bytes;
}

} // namespace bw
