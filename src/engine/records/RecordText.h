#pragma once

#include "engine/input/Buffers.h"
#include "engine/input/ByteSource.h"
#include "engine/input/TextDecoder.h"
#include "engine/input/TextInput.h"
#include "engine/input/TextKind.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace bw {

// An input stream as chunks of text for the record scanner: the byte-order mark is found and
// dropped (see TextInput); text without a mark passes as it is, UTF-8 is checked, and UTF-16
// and UTF-32 are decoded to UTF-8 (see TextDecoder).
// Every chunk holds whole characters.
class RecordText final {
public:
    explicit RecordText(ByteSource& source);

    // Reads the mark; throws Failure when the input cannot be read.
    void start();
    TextEncoding encoding() const { return m_encoding; }

    // The next chunk in [begin, end); false at the end of the input. When the text turns out
    // invalid in its encoding, the chunk ends just before the bad bytes and encodingError says
    // what is wrong; the caller scans the chunk and then reports it.
    bool next(const char*& begin, const char*& end, QString& encodingError);
    // Input bytes read so far, the mark included.
    std::int64_t bytesRead() const { return m_input.bytesRead(); }

    static constexpr std::int64_t kChunk = std::int64_t(1) << 20;

private:
    bool nextDecoded(const char*& begin, const char*& end, QString& encodingError);
    QString decodingError() const;
    std::int64_t fill();
    void hold(const char* from, std::int64_t size);
    void checkUtf8(const char*& begin, const char*& end, QString& error);

    TextInput m_input;
    TextEncoding m_encoding = TextEncoding::Plain;
    PooledBuffer m_raw;                   // kChunk bytes read, behind the few held from before
    std::optional<TextDecoder> m_decoder; // UTF-16 and UTF-32
    std::unique_ptr<char[]> m_text;       // what it decoded
    std::array<char, 4> m_tail{};         // the start of a UTF-8 character cut by the last chunk
    std::int64_t m_held = 0;              // bytes in m_tail
    std::int64_t m_rawSize = 0;           // bytes in m_raw, held ones included
    bool m_atEnd = false;
};

} // namespace bw
