#include "engine/input/TextInput.h"

#include <algorithm>
#include <cstring>

namespace bw {

namespace {
constexpr int kLongestMark = 4; // UTF-32's
} // namespace

TextInput::TextInput(ByteSource& source)
    : m_source(source) {}

void TextInput::start() {
    // A pipe may hand over fewer bytes than asked for: read until the mark is known.
    while (m_headEnd < kLongestMark) {
        const std::int64_t got =
            m_source.read(m_head.data() + m_headEnd, std::int64_t(m_head.size()) - m_headEnd);
        if (got == 0)
            break;
        m_headEnd += int(got);
    }
    m_kind = ClassifyByMark(QByteArrayView(m_head.data(), m_headEnd));
    m_headNext = m_kind.markLength();
    m_read = m_headNext;
}

std::int64_t TextInput::read(char* buffer, std::int64_t size) {
    std::int64_t got = 0;
    if (m_headNext < m_headEnd) { // what came with the mark first, alone: a pipe may have no more
        got = std::min<std::int64_t>(size, m_headEnd - m_headNext);
        std::memcpy(buffer, m_head.data() + m_headNext, std::size_t(got));
        m_headNext += int(got);
    } else {
        got = m_source.read(buffer, size);
    }
    m_read += got;
    return got;
}

} // namespace bw
