#include "engine/records/RecordText.h"

#include "engine/input/Ascii.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace bw {

namespace {

char* putUtf8(char* out, char32_t code) {
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

// The length of the valid UTF-8 sequence at p, 0 when it is invalid, -1 when it is cut off by
// end (it may go on in the next chunk).
int sequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (p + i == end)
            return -1;
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (p[i] < lowest || p[i] > highest)
            return 0;
    }
    return length;
}

} // namespace

RecordText::RecordText(ByteSource& source)
    : m_input(source)
    , m_raw(TakeBuffer(std::size_t(kChunk + 8))) {}

void RecordText::start() {
    m_input.start();
    m_encoding = m_input.kind().encoding;
    if (m_input.kind().isUnicodeText())
        m_text = std::make_unique_for_overwrite<char[]>(std::size_t(kChunk * 2 + 16));
}

// Reads more input behind what m_raw holds; 0 at the end.
std::int64_t RecordText::fill() {
    if (m_atEnd)
        return 0;
    const std::int64_t got = m_input.read(m_raw.get() + m_rawSize, kChunk - (m_rawSize - m_held));
    if (got == 0)
        m_atEnd = true;
    m_rawSize += got;
    return got;
}

// Keeps the bytes of a character cut by the chunk's end for the next chunk.
void RecordText::hold(const char* from, std::int64_t size) {
    m_held = size;
    std::memcpy(m_tail.data(), from, std::size_t(size));
}

bool RecordText::next(const char*& begin, const char*& end, QString& encodingError) {
    encodingError.clear();
    std::memcpy(m_raw.get(), m_tail.data(), std::size_t(m_held));
    m_rawSize = m_held;
    while (m_rawSize == m_held && fill() > 0) {
    }
    if (m_rawSize == 0)
        return false;
    if (m_atEnd && m_rawSize == m_held && m_held > 0) {
        // Only an incomplete character is left.
        begin = end = m_raw.get();
        m_held = 0;
        m_rawSize = 0;
        encodingError = m_encoding == TextEncoding::Utf8
                            ? QStringLiteral("invalid UTF-8: the input ends inside a character")
                            : QStringLiteral("invalid UTF-16 or UTF-32: the input ends inside a "
                                             "character");
        return true;
    }
    switch (m_encoding) {
    case TextEncoding::Plain:
        begin = m_raw.get();
        end = begin + m_rawSize;
        m_held = 0;
        break;
    case TextEncoding::Utf8:
        checkUtf8(begin, end, encodingError);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        decodeUtf16(m_encoding == TextEncoding::Utf16BE, begin, end, encodingError);
        break;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE:
        decodeUtf32(m_encoding == TextEncoding::Utf32BE, begin, end, encodingError);
        break;
    }
    return true;
}

// Checks the raw bytes in place; a character cut by the chunk's end is held for the next.
void RecordText::checkUtf8(const char*& begin, const char*& end, QString& error) {
    const auto* p = reinterpret_cast<const unsigned char*>(m_raw.get());
    const auto* stop = p + m_rawSize;
    begin = m_raw.get();
    while (p < stop) {
        p = reinterpret_cast<const unsigned char*>(
            findNonAscii(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(stop)));
        if (p == stop)
            break;
        const int length = sequenceLength(p, stop);
        if (length > 0) {
            p += length;
            continue;
        }
        if (length < 0 && !m_atEnd) { // held, to be completed by the next read
            end = reinterpret_cast<const char*>(p);
            hold(reinterpret_cast<const char*>(p), stop - p);
            return;
        }
        error = QStringLiteral("invalid UTF-8");
        break;
    }
    end = reinterpret_cast<const char*>(p);
    m_held = 0;
}

void RecordText::decodeUtf16(bool bigEndian, const char*& begin, const char*& end, QString& error) {
    const auto* in = reinterpret_cast<const unsigned char*>(m_raw.get());
    const auto* stop = in + m_rawSize;
    char* out = m_text.get();
    const auto unit = [bigEndian](const unsigned char* at) {
        return bigEndian ? char16_t((at[0] << 8) | at[1]) : char16_t(at[0] | (at[1] << 8));
    };
    while (stop - in >= 2) {
        const char16_t first = unit(in);
        if (first < 0xD800 || first > 0xDFFF) {
            out = putUtf8(out, first);
            in += 2;
            continue;
        }
        if (first >= 0xDC00) {
            error = QStringLiteral("invalid UTF-16: a low surrogate without a high one");
            break;
        }
        if (stop - in < 4)
            break; // its partner may come with the next read
        const char16_t second = unit(in + 2);
        if (second < 0xDC00 || second > 0xDFFF) {
            error = QStringLiteral("invalid UTF-16: a high surrogate without a low one");
            break;
        }
        out = putUtf8(out, 0x10000 + ((char32_t(first) - 0xD800) << 10) + (second - 0xDC00));
        in += 4;
    }
    hold(reinterpret_cast<const char*>(in), error.isEmpty() ? stop - in : 0);
    if (m_held > 0 && m_atEnd) {
        error = QStringLiteral("invalid UTF-16: the input ends inside a character");
        m_held = 0;
    }
    begin = m_text.get();
    end = out;
}

void RecordText::decodeUtf32(bool bigEndian, const char*& begin, const char*& end, QString& error) {
    const auto* in = reinterpret_cast<const unsigned char*>(m_raw.get());
    const auto* stop = in + m_rawSize;
    char* out = m_text.get();
    for (; stop - in >= 4; in += 4) {
        const char32_t code =
            bigEndian ? (char32_t(in[0]) << 24) | (char32_t(in[1]) << 16) | (in[2] << 8) | in[3]
                      : (char32_t(in[3]) << 24) | (char32_t(in[2]) << 16) | (in[1] << 8) | in[0];
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            error = QStringLiteral("invalid UTF-32: no character has the code %1")
                        .arg(QString::number(code, 16).toUpper());
            break;
        }
        out = putUtf8(out, code);
    }
    hold(reinterpret_cast<const char*>(in), error.isEmpty() ? stop - in : 0);
    if (m_held > 0 && m_atEnd) {
        error = QStringLiteral("invalid UTF-32: the input ends inside a character");
        m_held = 0;
    }
    begin = m_text.get();
    end = out;
}

} // namespace bw
