/*
 * Writes records into a series of pieces. Each piece begins with the shape's opening and ends with
 * its closing, and its records are separated by a comma or a line break. In the wide shape, every
 * literal and every record byte is turned from UTF-8 into little-endian UTF-16 after a byte-order
 * mark. beginRecord closes a full piece and opens the next. write copies the record's bytes,
 * carrying the record into a new piece when the byte limit is passed. endRecord counts the record
 * and reports whether the piece is now full.
 */
#include "engine/records/RecordPieces.h"

#include "engine/input/Ascii.h"

#include <QString>
#include <QtEndian>

namespace bw {

QString RecordFormatName(RecordFormat format) {
    switch (format) {
    case RecordFormat::Lines:
        return QStringLiteral("lines");
    case RecordFormat::Array:
        return QStringLiteral("array");
    case RecordFormat::AsInput:
        break;
    }
    return QStringLiteral("input");
}

RecordPieces::RecordPieces(PieceSink& sink, const PieceShape& shape, const PieceLimits& limits,
                           qsizetype bufferSize)
    : m_writer(sink, false, bufferSize) // the mark and the widening are done here
    , m_shape(shape)
    , m_limits(limits) {
    // Literals, shared by every writer: a group's writer then reads no text of its own.
    const QByteArray lineBreak = shape.crLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    if (shape.wide)
        m_opening = "\xFF\xFE";
    if (shape.array) {
        m_opening += encoded(shape.opening);
        m_separator = encoded(QByteArrayLiteral(","));
        m_lineBreak = encoded(lineBreak);
        m_closing = arrayClosing(shape.closing);
    } else {
        m_separator = encoded(lineBreak);
        m_closing = m_separator;
    }
    // The fewest bytes a next record adds: its separator, line break and one character. A narrow
    // array gives 1 + 1 + 1 = 3.
    m_smallestNext = m_separator.size() + m_lineBreak.size() + (shape.wide ? 2 : 1);
    m_closingLater = shape.closingLater;
}

QByteArray RecordPieces::closeWith(const QByteArray& closing) {
    if (m_shape.array)
        m_closing = arrayClosing(closing);
    m_closingLater = false;
    return m_closing;
}

// What ends an array piece: its last record's line, closing, and a line break.
QByteArray RecordPieces::arrayClosing(const QByteArray& closing) const {
    return m_lineBreak + encoded(closing) + m_lineBreak;
}

QByteArray RecordPieces::encoded(const QByteArray& utf8) const {
    if (!m_shape.wide)
        return utf8; // shared, not copied: the text around an array may be megabytes
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

void RecordPieces::beginRecord(std::string_view indent) {
    if (isOpen() && full())
        close();
    if (!isOpen()) {
        m_writer.open(m_pieces + 1);
        m_writer.write(m_opening);
        m_inPiece = 0;
    } else {
        // Where the piece can end if this record turns out not to fit; carryOver cuts there.
        m_cutAt = m_writer.size();
        m_writer.write(m_separator);
    }
    if (m_shape.array) {
        m_writer.write(m_lineBreak);
        put(indent.data(), indent.data() + indent.size());
    }
    m_recordFrom = m_writer.size();
}

void RecordPieces::write(const char* from, const char* to) {
    if (m_shape.array) {
        put(from, to);
    } else {
        // In lines, CR and LF bytes inside a record are dropped so that it stays on one line; when
        // no break is left, stop is to and the loop ends.
        for (const char* stop = findEitherByte(from, to, '\n', '\r'); from < to;
             stop = findEitherByte(from, to, '\n', '\r')) {
            put(from, stop);
            from = stop + (stop < to);
        }
    }
    // Only a piece that already holds a record is cut; a first record too big stays, and endRecord
    // reports it as oversize.
    if (m_limits.bytes > 0 && m_inPiece > 0 && m_writer.size() + m_closing.size() > m_limits.bytes)
        carryOver();
}

void RecordPieces::put(const char* from, const char* to) {
    if (m_shape.wide)
        m_writer.writeUtf8AsUtf16(from, to - from);
    else
        m_writer.write(QByteArrayView(from, to - from));
}

RecordPieces::Ended RecordPieces::endRecord() {
    Ended ended;
    // The record's own bytes, from m_recordFrom.
    if (m_inPiece == 0 && m_limits.bytes > 0 && m_writer.size() + m_closing.size() > m_limits.bytes)
        ended.oversize = m_writer.size() - m_recordFrom;
    ++m_inPiece;
    ended.pieceFull = full();
    return ended;
}

bool RecordPieces::full() const {
    return (m_limits.records > 0 && m_inPiece >= m_limits.records) ||
           (m_limits.bytes > 0 &&
            m_writer.size() + m_smallestNext + m_closing.size() > m_limits.bytes);
}

// The open record does not fit: its piece ends before it, and it goes on in the next.
void RecordPieces::carryOver() {
    // The separator is left behind, and the record's bytes after it move to the next piece.
    const std::int64_t moveFrom = m_cutAt + m_separator.size();
    m_writer.closeAt(m_cutAt, moveFrom, m_closing);
    ++m_pieces;
    m_records += m_inPiece;
    m_inPiece = 0;
    m_writer.openCarrying(m_pieces + 1, m_opening);
    // For example, m_cutAt 100 with a one-byte separator and a one-byte opening moves a record at
    // 103 to 103 + 1 - 101 = 3.
    m_recordFrom += m_opening.size() - moveFrom;
}

void RecordPieces::close() {
    if (!isOpen())
        return;
    // When the closing is left for later, closeWith supplies it instead.
    if (!m_closingLater)
        m_writer.write(m_closing);
    m_writer.close(); // a piece that cannot be completed is abandoned as open
    ++m_pieces;
    m_records += m_inPiece;
}

void RecordPieces::abandon() {
    m_writer.abandon();
}

} // namespace bw
