#pragma once

#include "engine/pieces/PieceSink.h"
#include "engine/pieces/PieceWriter.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

namespace bw {

// The shape of record pieces: the input's, or one chosen.
enum class RecordFormat { AsInput, Lines, Array };
// Its name as the tool's --format and the window's settings write it: "lines", "array", and
// "input" for AsInput.
QString RecordFormatName(RecordFormat format);

// What the record pieces of one input look like.
struct PieceShape {
    bool array = true; // arrays of records; else JSON Lines, one record a line
    bool wide = false; // UTF-16LE behind its mark; else the text's bytes as they are
    bool crLf = false; // the line breaks the pieces add
    // The text (UTF-8) that begins an array piece, up to and with its "[", and that ends it,
    // from its "]" on: the brackets, or the document around an array inside it.
    QByteArray opening = "[";
    QByteArray closing = "]";
    // The closing is not known yet: pieces are completed without what ends them, which their
    // sink adds (see PieceSink::holdEnds), until RecordPieces::closeWith() gives it.
    bool closingLater = false;
};

// Where a piece ends: at this many records, and before its file would pass this many bytes;
// 0 for no limit.
struct PieceLimits {
    std::int64_t records = 0;
    std::int64_t bytes = 0;
};

// Where the cutter's records go, in order: one series of pieces (RecordPieces) or one a value
// (RecordGroups).
class RecordLayout {
public:
    virtual ~RecordLayout() = default;
    virtual void beginRecord(std::string_view indent) = 0;
    virtual void write(const char* from, const char* to) = 0;
    struct Ended {
        bool pieceFull = false;    // no other record may join the piece it went to
        std::int64_t oversize = 0; // its bytes, when it alone passes the byte limit
    };
    virtual Ended endRecord() = 0;
    // The record's last bytes, then its end: one call where a layout may take a record that
    // comes whole without holding it first.
    virtual Ended finishRecord(const char* from, const char* to) {
        write(from, to);
        return endRecord();
    }
    virtual void closeFull() = 0; // ends the piece the last record filled
    virtual void close() = 0;     // ends every open piece
    virtual void abandon() = 0;   // removes every open piece
    virtual bool isOpen() const = 0;
    virtual std::int64_t pieces() const = 0;  // completed
    virtual std::int64_t records() const = 0; // in the completed pieces
};

// Record pieces as they are written, the one place that knows what they look like: what begins
// a piece (the mark of UTF-16LE pieces, the text before an array and its "["), what goes
// between two records and before each, and what ends a piece, all in the pieces' encoding; and
// where a piece ends. The cutter hands it the records' text, in order.
// A record that takes its piece past the byte limit goes on in the next piece: the piece is cut
// back to before it and ended, and what was written of the record moves over (see
// PieceWriter::closeAt), so a record is never held whole. One that alone passes the limit gets
// a piece of its own, which is larger.
class RecordPieces final : public RecordLayout {
public:
    RecordPieces(PieceSink& sink, const PieceShape& shape, const PieceLimits& limits,
                 qsizetype bufferSize = PieceWriter::kBufferSize);

    // A record begins; indent: the blanks before it in the input, kept in array pieces.
    void beginRecord(std::string_view indent) override;
    // The record's text (whole UTF-8 characters), in order. In JSON Lines pieces its line
    // breaks are left out: JSON allows none inside a string, so they all lie between tokens.
    void write(const char* from, const char* to) override;
    Ended endRecord() override;
    void closeFull() override { close(); }
    void close() override;   // ends the open piece, if any
    void abandon() override; // removes the open piece, if any
    // The closing text that was to come later (see PieceShape::closingLater); returns the bytes
    // that end a piece, for those completed without them.
    QByteArray closeWith(const QByteArray& closing);

    // The next piece is number pieces + 1: a series that goes on after pieces completed by
    // another writer.
    void continueAfter(std::int64_t pieces) { m_pieces = pieces; }
    bool isOpen() const override { return m_writer.isOpen(); }
    // For a writer used in turns with many others: see PieceWriter::prepare.
    void prepare(qsizetype bytes) const { m_writer.prepare(bytes); }
    std::int64_t inPiece() const { return m_inPiece; } // records in the open piece
    std::int64_t pieces() const override { return m_pieces; }
    std::int64_t records() const override { return m_records; }

private:
    QByteArray encoded(const QByteArray& utf8) const;
    QByteArray arrayClosing(const QByteArray& closing) const;
    void put(const char* from, const char* to);
    bool full() const;
    void carryOver();

    PieceWriter m_writer;
    PieceShape m_shape;
    PieceLimits m_limits;
    QByteArray m_opening;   // the mark, the text up to and with the array's "["
    QByteArray m_separator; // between two records: "," or a line break
    QByteArray m_lineBreak; // before each record of an array
    QByteArray m_closing;
    bool m_closingLater = false;     // pieces are completed without m_closing
    std::int64_t m_smallestNext = 0; // bytes that the smallest next record would add
    std::int64_t m_inPiece = 0;
    std::int64_t m_pieces = 0;
    std::int64_t m_records = 0;
    std::int64_t m_cutAt = 0;      // where the open piece ends without the open record
    std::int64_t m_recordFrom = 0; // where the open record's text begins in its piece
};

} // namespace bw
