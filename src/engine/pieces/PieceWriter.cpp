#include "engine/pieces/PieceWriter.h"

#include "core/PathFunctions.h"
#include "engine/input/Ascii.h"

#include <QFile>
#include <QSysInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace bw {

PieceWriter::PieceWriter(bool unicodeText, PieceSource source)
    : m_unicode(unicodeText)
    , m_source(std::move(source))
    , m_buf(TakeBuffer(std::size_t(kBufferSize))) {}

// The file's own destructor removes a piece left unfinished by anything thrown past the writer.
PieceWriter::~PieceWriter() = default;

void PieceWriter::open(const PieceName& name) {
    abandon();
    m_used = 0;
    m_flushed = 0;
    m_closeStart = -1;
    m_file.open(name, m_source);
    if (m_unicode)
        append("\xFF\xFE", 2);
    appendAscii("[\r\n", 3);
    m_openEnd = m_used;
    appendAscii("{\r\n", 3);
    m_braceEnd = m_used;
}

void PieceWriter::writeLongLine(QByteArrayView line) {
    append(line.data(), line.size());
    appendAscii("\r\n", 2);
}

void PieceWriter::writeLines(QByteArrayView lines) {
    const char* run = lines.data(); // the bytes before it are written
    const char* end = run + lines.size();
    char* out = m_buf.get() + m_used; // a local, as the stores below could alias a member
    forEachBareLf(run, end, [&](const char* lf) {
        const qsizetype size = lf - run;
        if (m_buf.get() + kBufferSize - out >= size + 2) {
            std::memcpy(out, run, std::size_t(size));
            out[size] = '\r';
            out[size + 1] = '\n';
            out += size + 2;
        } else { // the buffer is full: flush on the way
            m_used = out - m_buf.get();
            writeLongLine(QByteArrayView(run, size));
            out = m_buf.get() + m_used;
        }
        run = lf + 1;
    });
    m_used = out - m_buf.get();
    write(QByteArrayView(run, end - run)); // lines that already end in CR LF
}

void PieceWriter::writeLine(QStringView line) {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    } else {
        for (const QChar c : line) {
            char unit[2];
            qToLittleEndian(c.unicode(), unit);
            append(unit, 2);
        }
    }
    appendAscii("\r\n", 2);
}

void PieceWriter::close() {
    m_closeStart = m_flushed + m_used;
    appendAscii("}\r\n", 3);
    appendAscii("]", 1);
    flush();
    if (const PieceFile::Closing closing = m_file.close(); closing.error != 0)
        throw ProblemError(Problem{.stage = Problem::Stage::WritePiece,
                                   .error = closing.error,
                                   .inputPath = m_source.inputPath,
                                   .piecePath = m_file.path(),
                                   .part = Problem::PiecePart::ClosingBracket,
                                   .pieceRemoved = closing.removed});
}

void PieceWriter::append(const char* bytes, qsizetype size) {
    if (m_used + size > kBufferSize) {
        flush();
        if (size > kBufferSize) { // a line longer than the buffer goes straight out
            writeAll(bytes, size);
            return;
        }
    }
    std::copy_n(bytes, size, m_buf.get() + m_used);
    m_used += size;
}

void PieceWriter::appendAscii(const char* text, qsizetype size) {
    if (!m_unicode) {
        append(text, size);
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        const char unit[2] = {text[i], 0};
        append(unit, 2);
    }
}

void PieceWriter::flush() {
    writeAll(m_buf.get(), m_used);
    m_used = 0;
}

void PieceWriter::writeAll(const char* bytes, qsizetype size) {
    // The first byte not written tells which part of the piece failed.
    if (const int error = m_file.write(bytes, size, m_flushed))
        fail(partAt(m_flushed), error);
}

Problem::PiecePart PieceWriter::partAt(qint64 offset) const {
    using Part = Problem::PiecePart;
    if (offset < m_openEnd)
        return Part::OpeningBracket;
    if (offset < m_braceEnd)
        return Part::OpeningBrace;
    if (m_closeStart < 0 || offset < m_closeStart)
        return Part::Line;
    return offset < m_closeStart + (m_unicode ? 6 : 3) ? Part::ClosingBrace : Part::ClosingBracket;
}

void PieceWriter::fail(Problem::PiecePart part, int error) {
    const QString path = m_file.path();
    const bool removed = m_file.discard();
    throw ProblemError(Problem{.stage = Problem::Stage::WritePiece,
                               .error = error,
                               .inputPath = m_source.inputPath,
                               .piecePath = path,
                               .part = part,
                               .pieceRemoved = removed});
}

} // namespace bw
