#include "engine/records/LookAheadSource.h"

#include "core/PathFunctions.h"
#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/input/TemporaryFile.h"
#include "engine/input/TextKind.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace bw {

// Finds the first line break in bytes fed in order: the first LF character of the text after
// its mark. UTF-16 and UTF-32 are looked at in whole code units, so the bytes 0D 0A inside other
// characters are none.
class BreakFinder final {
public:
    // True once the break is found.
    bool feed(const char* bytes, std::int64_t size) {
        while (!m_known && size > 0) {
            m_mark[std::size_t(m_markSize++)] = *bytes++;
            --size;
            if (m_markSize == int(m_mark.size()))
                classify();
        }
        if (m_known && !m_found)
            m_found = scan(bytes, size);
        return m_found;
    }
    // The end of the input: the bytes too few to tell the mark by are looked at now.
    bool finish() {
        if (!m_known)
            classify();
        return m_found;
    }
    bool found() const { return m_found; }
    bool crLf() const { return m_crLf; }

private:
    void setKind(const TextKind& kind, int skip) {
        m_known = true;
        m_skip = skip;
        switch (kind.encoding) {
        case TextEncoding::Utf16LE:
        case TextEncoding::Utf16BE:
            m_width = 2;
            break;
        case TextEncoding::Utf32LE:
        case TextEncoding::Utf32BE:
            m_width = 4;
            break;
        default:
            m_width = 1;
        }
        m_bigEndian =
            kind.encoding == TextEncoding::Utf16BE || kind.encoding == TextEncoding::Utf32BE;
    }

    // The mark is in the first bytes: they tell the kind, and are looked at after it.
    void classify() {
        const TextKind kind = ClassifyByMark(QByteArrayView(m_mark.data(), m_markSize));
        setKind(kind, kind.markLength());
        m_found = scan(m_mark.data(), m_markSize);
    }

    bool scan(const char* bytes, std::int64_t size) {
        const std::int64_t skipped = std::min<std::int64_t>(m_skip, size);
        m_skip -= int(skipped);
        bytes += skipped;
        size -= skipped;
        if (size == 0)
            return false;
        if (m_width == 1) {
            if (const void* at = std::memchr(bytes, '\n', std::size_t(size))) {
                const char* lf = static_cast<const char*>(at);
                m_crLf = (lf > bytes ? lf[-1] : m_last) == '\r';
                return true;
            }
            m_last = bytes[size - 1];
            return false;
        }
        for (std::int64_t i = 0; i < size; ++i) {
            m_unit[std::size_t(m_unitSize++)] = static_cast<unsigned char>(bytes[i]);
            if (m_unitSize < m_width)
                continue;
            m_unitSize = 0;
            const char32_t code = unitValue();
            if (code == '\n') {
                m_crLf = m_last == '\r';
                return true;
            }
            m_last = code == '\r' ? '\r' : '\0';
        }
        return false;
    }

    char32_t unitValue() const {
        char32_t code = 0;
        for (int i = 0; i < m_width; ++i) {
            const int at = m_bigEndian ? i : m_width - 1 - i;
            code = (code << 8) | m_unit[std::size_t(at)];
        }
        return code;
    }

    bool m_known = false;
    std::array<char, 4> m_mark{}; // the first bytes, when the mark is still in the stream
    int m_markSize = 0;
    int m_skip = 0; // mark bytes still to pass
    int m_width = 1;
    bool m_bigEndian = false;
    std::array<unsigned char, 4> m_unit{};
    int m_unitSize = 0;
    char m_last = 0; // the character before the next, when it is a CR
    bool m_found = false;
    bool m_crLf = false;
};

namespace {

// The failure told by errno, of a file in the temporary folder.
[[noreturn]] void failInTemporaryFolder() {
    const int error = errno;
    throw ProblemError(Problem{.stage = Problem::Stage::ReadAheadSpill,
                               .error = error,
                               .detail = PathFromBytes(TemporaryFolder())});
}

} // namespace

LookAheadSource::LookAheadSource(ByteSource& source)
    : m_source(source) {}

LookAheadSource::~LookAheadSource() {
    if (m_spool >= 0)
        ::close(m_spool);
}

bool LookAheadSource::firstBreakIsCrLf() {
    if (!m_finder)
        m_finder = std::make_unique<BreakFinder>();
    // A small file is quicker peeked at than mapped.
    if (m_peeking && !m_finder->found() && !m_seenEnd && m_source.sizeHint() > kStep)
        findBreakMapped();
    if (!m_finder->found() && !m_seenEnd) {
        PooledBuffer buffer = TakeBuffer(std::size_t(kStep));
        while (!m_finder->found() && !m_seenEnd)
            look(buffer.get(), kStep);
    }
    return m_finder->finish() && m_finder->crLf();
}

// A file is looked through where the system holds it: a minified file's only line break may be
// at its end, and copying all of it here first cost about as much as reading it.
void LookAheadSource::findBreakMapped() {
    const MappedLook looked = passAheadMapped(kStep, [this](const char*, std::int64_t size) {
        return m_finder->found() ? std::int64_t(0) : size;
    });
    m_seenEnd = looked == MappedLook::ToTheEnd;
}

// Bytes ahead taken where the system holds them, looked for the first line break on the way.
MappedLook LookAheadSource::passAheadMapped(std::int64_t step, const MappedPass& pass) {
    if (!m_peeking || m_seenEnd)
        return MappedLook::Unmapped;
    if (!m_finder)
        m_finder = std::make_unique<BreakFinder>();
    return m_source.lookMapped(m_ahead, step, [&](const char* bytes, std::int64_t size) {
        const std::int64_t passed = pass(bytes, size);
        m_ahead += passed;
        m_finder->feed(bytes, passed);
        if (m_onLook)
            m_onLook(m_ahead);
        return passed == size;
    });
}

// The next bytes ahead, looked for the first line break on the way.
std::int64_t LookAheadSource::look(char* buffer, std::int64_t size) {
    if (!m_finder)
        m_finder = std::make_unique<BreakFinder>();
    const std::int64_t got = m_seenEnd ? 0 : take(buffer, std::min(size, kStep));
    m_seenEnd = got == 0;
    m_ahead += got;
    m_finder->feed(buffer, got);
    if (m_onLook && got > 0)
        m_onLook(m_ahead);
    return got;
}

// The next bytes to look at: peeked at, or read and held.
std::int64_t LookAheadSource::take(char* buffer, std::int64_t size) {
    if (m_peeking) {
        const std::int64_t got = m_source.peek(m_ahead, buffer, size);
        if (got >= 0)
            return got;
        m_peeking = false;
    }
    const std::int64_t got = m_source.read(buffer, size);
    hold(buffer, got);
    return got;
}

void LookAheadSource::hold(const char* bytes, std::int64_t size) {
    const std::int64_t inMemory = std::min<std::int64_t>(size, kHeldInMemory - m_held.size());
    m_held.append(bytes, qsizetype(inMemory));
    if (size > inMemory)
        spool(bytes + inMemory, size - inMemory);
}

void LookAheadSource::spool(const char* bytes, std::int64_t size) {
    if (m_spool < 0 && (m_spool = UnnamedTemporaryFile()) < 0)
        failInTemporaryFolder();
    while (size > 0) {
        const ssize_t put = ::write(m_spool, bytes, std::size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            failInTemporaryFolder();
        bytes += put;
        size -= put;
    }
}

std::int64_t LookAheadSource::read(char* buffer, std::int64_t size) {
    if (m_heldNext < m_held.size()) {
        const qsizetype n = qsizetype(std::min(size, std::int64_t(m_held.size() - m_heldNext)));
        std::memcpy(buffer, m_held.constData() + m_heldNext, std::size_t(n));
        m_heldNext += n;
        if (m_heldNext == m_held.size()) {
            m_held = QByteArray(); // its memory goes back at once
            m_heldNext = 0;
            if (m_spool >= 0 && ::lseek(m_spool, 0, SEEK_SET) < 0)
                failInTemporaryFolder();
        }
        return n;
    }
    while (m_spool >= 0) {
        const ssize_t got = ::read(m_spool, buffer, std::size_t(size));
        if (got > 0)
            return got;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failInTemporaryFolder();
        ::close(m_spool);
        m_spool = -1;
    }
    return m_source.read(buffer, size);
}

} // namespace bw
