#pragma once

#include "engine/input/TextKind.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace bw {

// UTF-16 and UTF-32 text decoded as it is read, in chunks of any size: a character cut by the
// end of a chunk is held until the next completes it, so what comes out never depends on how
// the input was read. One decoding core with two outputs: UTF-16 for the tag cutter, which
// keeps whatever units the input holds, and UTF-8 for the record cutter, which must refuse
// what is no character. The mark is TextInput's: a U+FEFF here is text like any other.
class TextDecoder final {
public:
    // What stopped the UTF-8 output.
    enum class Fault {
        None,
        NoCharacter, // a lone surrogate, or a UTF-32 code beyond U+10FFFF: see faultCode()
        CutAtEnd,    // the input ends inside a character
    };

    // encoding: one of the UTF-16 and UTF-32 ones.
    explicit TextDecoder(TextEncoding encoding);

    // The most units (bytes) one call to toUtf16 (toUtf8) writes for `bytes` bytes of input.
    static constexpr std::int64_t utf16Room(std::int64_t bytes) { return bytes / 2 + 4; }
    static constexpr std::int64_t utf8Room(std::int64_t bytes) { return bytes / 2 * 3 + 8; }

    // Every UTF-16 unit passes as it is, a lone surrogate too, and a UTF-32 code becomes the
    // units QStringDecoder makes of it (QChar::fromUcs4), so a tag piece holds exactly what
    // the file held. Returns the end of what was written at out.
    char16_t* toUtf16(const char* bytes, std::int64_t size, char16_t* out);
    // The end of the input: a high surrogate held for a partner that never came passes alone,
    // the bytes of a unit cut short are dropped.
    char16_t* finishUtf16(char16_t* out);

    // Stops before the first code that is no character; fault() then tells what it is, and
    // nothing more may be decoded.
    char* toUtf8(const char* bytes, std::int64_t size, char* out);
    // The end of the input: a character begun and not ended is a fault.
    void finishUtf8();
    Fault fault() const { return m_fault; }
    // The code of a NoCharacter fault: the lone surrogate, or the UTF-32 code.
    char32_t faultCode() const { return m_faultCode; }

private:
    template <typename Out> void feed(const char* bytes, std::int64_t size, Out& out);
    template <typename Out>
    const unsigned char* decode(const unsigned char* in, const unsigned char* end, Out& out);

    TextEncoding m_encoding;
    std::array<unsigned char, 4> m_tail{}; // the start of a character cut by a chunk's end
    int m_held = 0;
    Fault m_fault = Fault::None;
    char32_t m_faultCode = 0;
};

// The bytes that encode code in encoding (a UTF-16 or UTF-32 one), as a file holds them.
QByteArray EncodedCharacter(char32_t code, TextEncoding encoding);

} // namespace bw
