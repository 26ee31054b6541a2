#include "engine/records/RecordText.h"

#include "core/Utf8.h"

#include <cstring>

namespace bw {

RecordText::RecordText(ByteSource& source)
    : m_input(source)
    , m_raw(TakeBuffer(std::size_t(kChunk + 8))) {}

void RecordText::start() {
    m_input.start();
    m_encoding = m_input.kind().encoding;
    if (m_input.kind().isUnicodeText()) {
        m_decoder.emplace(m_encoding);
        m_text = std::make_unique_for_overwrite<char[]>(std::size_t(TextDecoder::utf8Room(kChunk)));
    }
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
    if (m_decoder)
        return nextDecoded(begin, end, encodingError);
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
        encodingError = QStringLiteral("invalid UTF-8: the input ends inside a character");
        return true;
    }
    if (m_encoding == TextEncoding::Utf8) {
        checkUtf8(begin, end, encodingError);
        return true;
    }
    begin = m_raw.get();
    end = begin + m_rawSize;
    m_held = 0;
    return true;
}

// Checks the raw bytes in place; a character cut by the chunk's end is held for the next.
void RecordText::checkUtf8(const char*& begin, const char*& end, QString& error) {
    begin = m_raw.get();
    const char* stop = begin + m_rawSize;
    const Utf8Prefix valid = ValidUtf8Prefix(begin, stop);
    end = valid.end;
    m_held = 0;
    if (valid.end == stop)
        return;
    if (valid.cut && !m_atEnd) // to be completed by the next read
        hold(valid.end, stop - valid.end);
    else
        error = QStringLiteral("invalid UTF-8");
}

// Reads until something is decoded, a fault is found or the input ends.
bool RecordText::nextDecoded(const char*& begin, const char*& end, QString& encodingError) {
    begin = end = m_text.get();
    while (end == begin && !m_atEnd && m_decoder->fault() == TextDecoder::Fault::None) {
        const std::int64_t got = m_input.read(m_raw.get(), kChunk);
        if (got == 0) {
            m_atEnd = true;
            m_decoder->finishUtf8();
        } else {
            end = m_decoder->toUtf8(m_raw.get(), got, m_text.get());
        }
    }
    encodingError = decodingError();
    return end != begin || !encodingError.isEmpty();
}

QString RecordText::decodingError() const {
    switch (m_decoder->fault()) {
    case TextDecoder::Fault::None:
        return QString();
    case TextDecoder::Fault::CutAtEnd:
        return QStringLiteral("invalid UTF-16 or UTF-32: the input ends inside a character");
    case TextDecoder::Fault::NoCharacter:
        break;
    }
    const char32_t code = m_decoder->faultCode();
    if (m_encoding == TextEncoding::Utf32LE || m_encoding == TextEncoding::Utf32BE)
        return QStringLiteral("invalid UTF-32: no character has the code %1")
            .arg(QString::number(code, 16).toUpper());
    return code >= 0xDC00 ? QStringLiteral("invalid UTF-16: a low surrogate without a high one")
                          : QStringLiteral("invalid UTF-16: a high surrogate without a low one");
}

} // namespace bw
