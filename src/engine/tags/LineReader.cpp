#include "engine/tags/LineReader.h"

#include "core/PathFunctions.h"
#include "core/Problem.h"
#include "engine/input/TemporaryFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace bw {

namespace {

// error is taken before anything else runs: looking up the temporary folder's name may
// change errno, which then told a wrong reason.
[[noreturn]] void failSpill(int error) {
    throw ProblemError(Problem{.stage = Problem::Stage::LongLineSpill,
                               .error = error,
                               .detail = PathFromBytes(TemporaryFolder())});
}

} // namespace

QString describeFileError(const QFile& file) {
    return file.errorString() + QStringLiteral(": ") + file.fileName();
}

SpillFile::~SpillFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void SpillFile::append(const void* data, qint64 bytes) {
    if (m_fd < 0 && (m_fd = UnnamedTemporaryFile()) < 0)
        failSpill(errno);
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(m_fd, at, std::size_t(bytes), m_size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failSpill(n == 0 ? ENOSPC : errno); // a write of nothing: no room left
        at += n;
        bytes -= n;
        m_size += n;
    }
}

void SpillFile::clear() {
    if (m_fd >= 0 && m_size > 0 && ::ftruncate(m_fd, 0) != 0)
        failSpill(errno);
    m_size = 0;
}

void SpillFile::readBack(const std::function<void(QByteArrayView)>& f) const {
    constexpr qint64 kPart = qint64(1) << 20;
    std::unique_ptr<char[]> part(new char[std::size_t(kPart)]);
    for (qint64 at = 0; at < m_size;) {
        const ssize_t n = ::pread(m_fd, part.get(), std::size_t(std::min(kPart, m_size - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failSpill(n == 0 ? EIO : errno); // the file ended before its size: it was cut
        f(QByteArrayView(part.get(), n));
        at += n;
    }
}

void ByteLineReader::start() {
    LineCursor::start();
    if (m_input.kind().isUtf8Text() && !anyInput())
        throw ProblemError(Problem{.stage = Problem::Stage::NoTextAfterMark});
}

UnicodeLineReader::UnicodeLineReader(TextInput& input)
    : m_input(input)
    , m_decoder(input.kind().encoding)
    , m_raw(TakeBuffer(std::size_t(kChunk)))
    , m_unitBytes(input.kind().encoding == TextEncoding::Utf32LE ||
                          input.kind().encoding == TextEncoding::Utf32BE
                      ? 4
                      : 2) {}

qint64 UnicodeLineReader::bytesConsumed() const {
    // Close enough for progress: the pending decoded units stand for that many input units.
    return std::max<qint64>(0, m_input.bytesRead() - unitsPending() * m_unitBytes);
}

qsizetype UnicodeLineReader::fill(char16_t* dst, qsizetype room) {
    // No more bytes than the room takes once decoded (see TextDecoder::utf16Room).
    const std::int64_t want = std::min<std::int64_t>(kChunk, (room - 4) * 2);
    while (!m_atEnd) {
        const std::int64_t got = m_input.read(m_raw.get(), want);
        // Read no further once the input has ended: a terminal would wait for more.
        m_atEnd = got == 0;
        char16_t* end =
            m_atEnd ? m_decoder.finishUtf16(dst) : m_decoder.toUtf16(m_raw.get(), got, dst);
        // A chunk that ends inside a character decodes to nothing yet; read on.
        if (end > dst)
            return end - dst;
    }
    return 0;
}

} // namespace bw
