#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>

namespace bw {

// Writes one piece at a time through a single buffered stream, opened at the piece's start and
// closed at its end (see PieceFile for what it refuses to write over, and for the removal of a
// piece that fails). The bytes are those of writing "[", "{", every line and "}", "]" each with
// its own open-write-close: UTF-16LE with FF FE for unicode text, the line bytes unchanged
// otherwise, CR LF after every line. A piece that cannot be created or written throws
// ProblemError, which for a write tells the part of the piece its first lost byte belongs to.
class PieceWriter final {
public:
    PieceWriter(bool unicodeText, PieceSource source);
    ~PieceWriter();
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    void open(const PieceName& name); // creates or replaces its file; writes the opening lines
    // A line as bytes (never for unicode text), then CR LF.
    void writeLine(QByteArrayView line) {
        const qsizetype size = line.size();
        if (m_used + size + 2 > kBufferSize) {
            writeLongLine(line);
            return;
        }
        char* at = m_buf.get() + m_used;
        std::copy_n(line.data(), size, at); // unlike memcpy, fine for an empty view
        at[size] = '\r';
        at[size + 1] = '\n';
        m_used += size + 2;
    }
    void writeLine(QStringView line);
    // Whole lines, each ending in LF or CR LF, written with CR LF (never for unicode text).
    void writeLines(QByteArrayView lines);
    // Bytes as they are (never for unicode text).
    void write(QByteArrayView bytes) {
        if (m_used + bytes.size() > kBufferSize) {
            append(bytes.data(), bytes.size());
            return;
        }
        std::copy_n(bytes.data(), bytes.size(), m_buf.get() + m_used);
        m_used += bytes.size();
    }
    void close(); // writes the closing lines and closes the file
    bool isOpen() const { return m_file.isOpen(); }
    // Removes the unfinished piece without reporting, after a failure.
    void abandon() { m_file.discard(); }

    static constexpr qsizetype kBufferSize = qsizetype(1) << 20;

private:
    void writeLongLine(QByteArrayView line);
    void append(const char* bytes, qsizetype size);
    void appendAscii(const char* text, qsizetype size);
    void flush();
    void writeAll(const char* bytes, qsizetype size);
    Problem::PiecePart partAt(qint64 offset) const;
    [[noreturn]] void fail(Problem::PiecePart part, int error);

    bool m_unicode;
    PieceSource m_source;
    PieceFile m_file;
    PooledBuffer m_buf;
    qsizetype m_used = 0;
    qint64 m_flushed = 0;     // bytes of the piece already on disk
    qint64 m_openEnd = 0;     // end of the "[" line (and mark)
    qint64 m_braceEnd = 0;    // end of the "{" line
    qint64 m_closeStart = -1; // start of the "}" line, once written
};

} // namespace bw
