#include "engine/pieces/PieceWriter.h"

#include "engine/input/Ascii.h"
#include "engine/input/TemporaryFile.h"

#include <QSysInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace bw {

PieceWriter::PieceWriter(PieceSink& target, bool unicodeText, qsizetype bufferSize)
    : m_target(target)
    , m_unicode(unicodeText)
    , m_bufferSize(bufferSize)
    , m_buf(TakeBuffer(std::size_t(bufferSize))) {}

void PieceWriter::open(std::int64_t number) {
    abandon();
    m_used = 0;
    m_flushed = 0;
    m_parts.clear();
    m_target.begin(number);
    m_open = true;
    if (m_unicode)
        append("\xFF\xFE", 2);
}

void PieceWriter::beginPart(Problem::PiecePart part) {
    m_parts.begin(m_flushed + m_used, part);
}

void PieceWriter::writeLongLine(QByteArrayView line) {
    append(line.data(), line.size());
    writeAscii("\r\n", 2);
}

void PieceWriter::writeLines(QByteArrayView lines) {
    const char* end = lines.data() + lines.size();
    for (const char* in = lines.data();;) {
        // The lines begin a line: only a CR of theirs can come before a LF.
        const bool crBefore = in != lines.data() && in[-1] == '\r';
        const Expanded done =
            expandBareLfs(in, end, m_buf.get() + m_used, m_buf.get() + m_bufferSize, crBefore);
        m_used = done.out - m_buf.get();
        if (done.in == end)
            return;
        in = done.in;
        flush(); // the buffer is full
    }
}

void PieceWriter::writeLine(QStringView line) {
    writeUtf16(line);
    writeAscii("\r\n", 2);
}

// The one UTF-16LE encoder of the pieces: a copy where the machine is little-endian.
void PieceWriter::writeUtf16(QStringView text) {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        for (const QChar c : text) {
            char unit[2];
            qToLittleEndian(c.unicode(), unit);
            append(unit, 2);
        }
    }
}

// Hand-written rather than QStringDecoder: the text is already checked UTF-8 (the cutter
// decoded it), so this is a straight reshaping, a stretch of UTF-16 at a time.
void PieceWriter::writeUtf8AsUtf16(const char* bytes, std::int64_t size) {
    char16_t out[4096];
    qsizetype used = 0;
    for (std::int64_t i = 0; i < size;) {
        if (used > qsizetype(std::size(out)) - 2) {
            writeUtf16(QStringView(out, used));
            used = 0;
        }
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto next = [&](int k) {
            return char32_t(static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        };
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > size) // never for whole characters; keeps a cut one from overrunning
            break;
        char32_t code = lead;
        if (length == 2)
            code = (char32_t(lead & 0x1F) << 6) | next(1);
        else if (length == 3)
            code = (char32_t(lead & 0x0F) << 12) | (next(1) << 6) | next(2);
        else if (length == 4)
            code = (char32_t(lead & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
        if (code >= 0x10000) {
            code -= 0x10000;
            out[used++] = char16_t(0xD800 + (code >> 10));
            out[used++] = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out[used++] = char16_t(code);
        }
        i += length;
    }
    writeUtf16(QStringView(out, used));
}

void PieceWriter::writeAscii(const char* text, qsizetype size) {
    if (!m_unicode) {
        append(text, size);
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const char unit[2] = {text[i], 0};
        append(unit, 2);
    }
}

void PieceWriter::close() {
    if (m_flushed == 0 && m_target.finishWhole(m_buf, m_bufferSize, m_used, m_parts)) {
        m_used = 0;
        m_open = false;
        return;
    }
    flush();
    completeTarget();
}

void PieceWriter::completeTarget() {
    try {
        m_target.finish();
    } catch (const ProblemError& failure) {
        if (failure.problem().stage != Problem::Stage::WritePiece)
            throw; // refused or not named: nothing of it was written where it was meant to go
        Problem problem = failure.problem();
        problem.offset = m_flushed; // all of it was handed on: closing failed
        failed(problem);
    }
    m_open = false;
}

void PieceWriter::closeAt(std::int64_t cut, std::int64_t moveFrom, QByteArrayView closing) {
    if (handWholeAt(cut, moveFrom, closing))
        return;
    if (size() - moveFrom <= m_bufferSize)
        keepInBuffer(cut, moveFrom);
    else
        keepInFile(cut, moveFrom);
    writeAll(closing.data(), closing.size());
    completeTarget();
}

// A piece held whole in the buffer goes whole to the target, as close() hands it, with closing
// in place of its bytes from cut on; those from moveFrom on begin the next piece's buffer. So a
// piece ended by size is written on the writer's thread like one ended by count.
bool PieceWriter::handWholeAt(std::int64_t cut, std::int64_t moveFrom, QByteArrayView closing) {
    if (m_flushed != 0 || cut + closing.size() > m_bufferSize || !m_target.takesWhole())
        return false;
    const qsizetype kept = qsizetype(size() - moveFrom);
    m_moved.assign(m_buf.get() + moveFrom, std::size_t(kept)); // the closing may cover them
    std::copy_n(closing.data(), closing.size(), m_buf.get() + cut);
    m_target.finishWhole(m_buf, m_bufferSize, qsizetype(cut) + closing.size(), m_parts); // taken
    std::copy_n(m_moved.data(), kept, m_buf.get());
    m_used = 0;
    m_kept = kept;
    m_open = false;
    return true;
}

// The bytes from moveFrom on to the buffer's start, those before cut to the target.
void PieceWriter::keepInBuffer(std::int64_t cut, std::int64_t moveFrom) {
    const qsizetype kept = qsizetype(size() - moveFrom);
    try {
        if (moveFrom < m_flushed) { // the usual case for a long record: read it back
            flush();
            m_target.readBack(moveFrom, m_buf.get(), kept);
        } else {
            const qsizetype at = qsizetype(moveFrom - m_flushed);
            m_used = 0;
            if (cut >= m_flushed)
                writeAll(m_buf.get(), qsizetype(cut - m_flushed));
            std::memmove(m_buf.get(), m_buf.get() + at, std::size_t(kept));
        }
        if (m_flushed > cut) {
            m_target.cutBack(cut);
            m_flushed = cut;
        }
    } catch (const ProblemError& failure) {
        failed(failure.problem());
    }
    m_used = 0;
    m_kept = kept;
}

// More than the buffer holds: through an unnamed temporary file, a buffer at a time.
void PieceWriter::keepInFile(std::int64_t cut, std::int64_t moveFrom) {
    flush();
    m_keptFile = UnnamedTemporaryFile();
    if (m_keptFile < 0)
        throw ProblemError(Problem{.stage = Problem::Stage::ReadAheadSpill,
                                   .error = errno,
                                   .detail = QString::fromLocal8Bit(TemporaryFolder())});
    m_keptInFile = 0;
    try {
        for (std::int64_t at = moveFrom; at < m_flushed; at += m_bufferSize) {
            const std::int64_t n = std::min<std::int64_t>(m_bufferSize, m_flushed - at);
            m_target.readBack(at, m_buf.get(), n);
            if (::pwrite(m_keptFile, m_buf.get(), std::size_t(n), off_t(at - moveFrom)) != n)
                throw ProblemError(Problem{.stage = Problem::Stage::ReadAheadSpill,
                                           .error = errno != 0 ? errno : ENOSPC,
                                           .detail = QString::fromLocal8Bit(TemporaryFolder())});
            m_keptInFile += n;
        }
        m_target.cutBack(cut);
        m_flushed = cut;
    } catch (const ProblemError& failure) {
        dropKept();
        if (failure.problem().concernsPiece())
            failed(failure.problem());
        throw;
    }
}

void PieceWriter::openCarrying(std::int64_t number, QByteArrayView opening) {
    const qsizetype kept = std::exchange(m_kept, 0);
    m_used = 0;
    m_flushed = 0;
    m_parts.clear();
    m_target.begin(number);
    m_open = true;
    if (m_keptFile < 0 && opening.size() + kept <= m_bufferSize) {
        // The opening goes before them, so the piece may still be held whole (see close()).
        std::memmove(m_buf.get() + opening.size(), m_buf.get(), std::size_t(kept));
        std::copy_n(opening.data(), opening.size(), m_buf.get());
        m_used = opening.size() + kept;
        return;
    }
    writeAll(opening.data(), opening.size());
    if (m_keptFile < 0) {
        m_used = kept; // already at the buffer's start
        return;
    }
    const int file = std::exchange(m_keptFile, -1);
    for (std::int64_t at = 0; at < m_keptInFile; at += m_bufferSize) {
        const std::int64_t n = std::min<std::int64_t>(m_bufferSize, m_keptInFile - at);
        if (::pread(file, m_buf.get(), std::size_t(n), off_t(at)) != n) {
            const int error = errno != 0 ? errno : EIO;
            ::close(file);
            throw ProblemError(Problem{.stage = Problem::Stage::ReadAheadSpill,
                                       .error = error,
                                       .detail = QString::fromLocal8Bit(TemporaryFolder())});
        }
        writeAll(m_buf.get(), qsizetype(n));
    }
    ::close(file);
}

void PieceWriter::dropKept() {
    m_kept = 0;
    if (m_keptFile >= 0)
        ::close(std::exchange(m_keptFile, -1));
}

void PieceWriter::abandon() {
    dropKept();
    if (!m_open)
        return;
    m_open = false;
    m_used = 0;
    m_target.discard();
}

void PieceWriter::append(const char* bytes, qsizetype size) {
    if (m_used + size > m_bufferSize) {
        flush();
        if (size > m_bufferSize) { // a line longer than the buffer goes straight out
            writeAll(bytes, size);
            return;
        }
    }
    std::copy_n(bytes, size, m_buf.get() + m_used);
    m_used += size;
}

void PieceWriter::flush() {
    const qsizetype used = m_used;
    m_used = 0;
    writeAll(m_buf.get(), used);
}

void PieceWriter::writeAll(const char* bytes, qsizetype size) {
    if (size == 0) // the cutter may pass an empty stretch as two null pointers
        return;
    try {
        m_target.write(bytes, size);
    } catch (const ProblemError& failure) {
        if (failure.problem().stage != Problem::Stage::WritePiece)
            throw; // not created, or a piece before it failed: nothing of this one to tell
        Problem problem = failure.problem();
        if (problem.offset < 0) // the target cannot tell: the first byte of this write
            problem.offset = m_flushed;
        failed(problem);
    }
    m_flushed += size;
}

// The first byte not written tells which part of the piece failed.
void PieceWriter::failed(Problem problem) const {
    if (problem.stage == Problem::Stage::WritePiece)
        m_parts.name(problem);
    throw ProblemError(problem);
}

} // namespace bw
