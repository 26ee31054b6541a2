#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceSink.h"

#include <QByteArrayView>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <string>

namespace bw {

// The one buffered writer of pieces, over a sink that takes them (files, or memory in tests):
// both ways of cutting write through it. Unicode pieces are UTF-16LE behind FF FE, written by
// its one encoder; the ASCII of the wrapping is widened to match. A piece its sink cannot take
// throws ProblemError; for a piece written in parts (see beginPart) the problem names the part
// the first lost byte belongs to.
class PieceWriter final {
public:
    // bufferSize: bytes held before they go to the target (and of what closeAt keeps in memory).
    PieceWriter(PieceSink& target, bool unicodeText, qsizetype bufferSize = kBufferSize);
    ~PieceWriter() { dropKept(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    void open(std::int64_t number); // begins the piece; writes the mark of unicode pieces
    // The bytes from here on belong to part, until the next part begins.
    void beginPart(Problem::PiecePart part);
    // A line as bytes (never for unicode text), then CR LF.
    void writeLine(QByteArrayView line) {
        const qsizetype size = line.size();
        if (m_used + size + 2 > m_bufferSize) {
            writeLongLine(line);
            return;
        }
        char* at = m_buf.get() + m_used;
        std::copy_n(line.data(), size, at); // unlike memcpy, fine for an empty view
        at[size] = '\r';
        at[size + 1] = '\n';
        m_used += size + 2;
    }
    // A line of unicode text, then CR LF.
    void writeLine(QStringView line);
    // Whole lines, each ending in LF or CR LF, written with CR LF (never for unicode text).
    void writeLines(QByteArrayView lines);
    // Bytes as they are (never for unicode text, unless already encoded).
    void write(QByteArrayView bytes) {
        if (m_used + bytes.size() > m_bufferSize) {
            append(bytes.data(), bytes.size());
            return;
        }
        std::copy_n(bytes.data(), bytes.size(), m_buf.get() + m_used);
        m_used += bytes.size();
    }
    // Brings the buffer's next bytes into the cache ahead of use: a writer that is one of many
    // taking turns (a group's) would otherwise wait for memory at each of its writes.
    void prepare(qsizetype bytes) const {
        const char* at = m_buf.get() + m_used;
        const char* end = m_buf.get() + std::min(m_used + bytes, m_bufferSize);
        for (; at < end; at += 64)
            __builtin_prefetch(at, 1);
    }
    // Text in UTF-16 (for unicode pieces).
    void writeUtf16(QStringView text);
    // Checked UTF-8 of whole characters, as UTF-16 (for unicode pieces).
    void writeUtf8AsUtf16(const char* bytes, std::int64_t size);
    // ASCII, widened for unicode pieces.
    void writeAscii(const char* text, qsizetype size);
    // Writes what is held and completes the piece; one held whole may be handed to the sink
    // (see PieceSink::finishWhole).
    void close();
    bool isOpen() const { return m_open; }
    // The piece's bytes so far, the mark included.
    std::int64_t size() const { return m_flushed + m_used; }
    // Completes the piece as its first cut bytes (a size() it had) followed by closing, and
    // keeps its bytes from moveFrom on (moveFrom >= cut; those between are dropped) for
    // openCarrying(): what did not fit goes on in the next piece. The bytes kept stay in the
    // buffer, or beyond its size in an unnamed temporary file, so memory stays bounded.
    void closeAt(std::int64_t cut, std::int64_t moveFrom, QByteArrayView closing);
    // Begins piece number with opening (bytes as they are, no mark added) and the bytes kept
    // by closeAt().
    void openCarrying(std::int64_t number, QByteArrayView opening);
    // Removes the unfinished piece without reporting, after a failure.
    void abandon();

    static constexpr qsizetype kBufferSize = qsizetype(1) << 20;

private:
    void writeLongLine(QByteArrayView line);
    bool handWholeAt(std::int64_t cut, std::int64_t moveFrom, QByteArrayView closing);
    void keepInBuffer(std::int64_t cut, std::int64_t moveFrom);
    void keepInFile(std::int64_t cut, std::int64_t moveFrom);
    void completeTarget();
    void dropKept();
    void append(const char* bytes, qsizetype size);
    void flush();
    void writeAll(const char* bytes, qsizetype size);
    [[noreturn]] void failed(Problem problem) const;

    PieceSink& m_target;
    bool m_unicode;
    qsizetype m_bufferSize;
    bool m_open = false;
    PooledBuffer m_buf;
    qsizetype m_used = 0;
    std::int64_t m_flushed = 0; // bytes of the piece handed to the target
    PieceParts m_parts;
    qsizetype m_kept = 0; // bytes closeAt() left at the buffer's start
    std::string m_moved;  // those bytes while the piece before them is handed whole
    int m_keptFile = -1;  // or the file that holds them
    std::int64_t m_keptInFile = 0;
};

} // namespace bw
