// The record cutter on well-formed input: every shape and encoding gives pieces that a real
// parser reads back as the input's records, in order, N to a piece.
#include "RecordTestSupport.h"
#include "engine/pieces/PieceNames.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::RecordOutcome;

namespace {

// Three pretty-printed person records, as an editor or a JSON library writes them.
QByteArray prettyPeople(const QByteArray& lineBreak) {
    // Each record's age is "4" followed by its index, so the three records read 40, 41 and 42; a
    // comma and break follow the first two records only, which keeps the array valid JSON.
    QByteArray text = "[\n";
    const char* names[] = {"Ann", "Bob", "Cy"};
    for (int i = 0; i < 3; ++i) {
        text += "  {\n    \"firstName\": \""_ba + names[i] + "\",\n    \"age\": 4"_ba +
                QByteArray::number(i) +
                ",\n    \"tags\": [\n      \"a\",\n      \"b\"\n    ]\n  }"_ba +
                (i < 2 ? ",\n" : "\n");
    }
    text += "]\n";
    // The layout is built with LF, and every LF is then swapped for lineBreak. The names hold no
    // LF, so with CR LF the text has no bare LF left.
    text.replace("\n", lineBreak);
    return text;
}

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding) {
    // WriteBom puts the encoding's byte-order mark ahead of the text, so every encoded() result
    // starts with a mark; the "mark" rows and the expected UTF-16LE pieces below rely on this.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// Four records: an ASCII letter mix with a two-byte UTF-8 letter, CJK text, an emoji outside the
// 16-bit range (a surrogate pair in UTF-16), and a bare number. With three records a piece they
// give two pieces.
const QString kWideText = u"[{\"name\":\"Zoë\"},{\"city\":\"東京\"},{\"mood\":\"😀\"},3]"_s;

// Gives the input in two reads, the first ending at cut.
class TwoReads final : public bw::ByteSource {
public:
    TwoReads(QByteArray bytes, std::int64_t cut)
        : m_bytes(std::move(bytes))
        , m_cut(cut) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        // Until m_cut is reached, reads stop at m_cut; after that they run to the end. For
        // example, with 10 bytes, a cut of 4 and size 100, the reads return 4, then 6, then 0. A
        // size smaller than what is left gives more than two reads.
        const std::int64_t until = m_at < m_cut ? m_cut : m_bytes.size();
        const std::int64_t n = std::min(size, until - m_at);
        // At the end n is 0, so nothing is copied and 0 is returned from then on.
        std::memcpy(buffer, m_bytes.constData() + m_at, std::size_t(n));
        m_at += n;
        return n;
    }

private:
    QByteArray m_bytes;
    std::int64_t m_cut;
    std::int64_t m_at = 0;
};

// A minified array of six records of a MiB each, more than the look-ahead holds in memory,
// whose only line break is at its end; and its pieces of four records.
QByteArray bigRecord(int i) {
    // A quoted string of 1 << 20 copies of one letter, 'a' for record 0 up to 'f' for record 5, so
    // each record differs from the others.
    return "\"" + QByteArray(1 << 20, char('a' + i)) + "\"";
}
QByteArray bigMinified(const QByteArray& lineBreak) {
    QByteArray text = "[";
    for (int i = 0; i < 6; ++i)
        text += (i > 0 ? "," : "") + bigRecord(i);
    // The only line break comes after the closing bracket, past all six mebibytes of records.
    return text + "]" + lineBreak;
}
QList<QByteArray> bigMinifiedPieces(const QByteArray& lineBreak) {
    // Six records at four a piece give two pieces. i / 4 sends records 0 to 3 to the first piece
    // and records 4 and 5 to the second.
    QList<QByteArray> pieces{"[", "["};
    for (int i = 0; i < 6; ++i)
        pieces[i / 4] += (i % 4 > 0 ? "," : "") + lineBreak + bigRecord(i);
    for (QByteArray& piece : pieces)
        piece += lineBreak + "]" + lineBreak;
    return pieces;
}

} // namespace

// Qt Test runs each slot once per row added by its _data slot, and the rows are read with QFETCH.
class TestRecordSplitter final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shapes_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("jsonLines");
        QTest::addColumn<bool>("linesByName");
        QTest::addColumn<qint64>("perPiece");
        // The number of pieces expected. The mark is checked only as a prefix, so an empty mark
        // puts no check on how a piece starts.
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QByteArray>("mark"); // what every piece starts with

        // Three records at two a piece give pieces of 2 and 1 records.
        const QByteArray minified = R"([{"a":1,"b":[1,2,{"c":null}]},{"a":2},{"a":3,"d":{}}])";
        QTest::newRow("minified") << minified << false << false << 2LL << 2 << ""_ba;
        QTest::newRow("pretty-printed, LF")
            << prettyPeople("\n") << false << false << 2LL << 2 << "[\n"_ba;
        QTest::newRow("pretty-printed, CR LF")
            << prettyPeople("\r\n") << false << false << 2LL << 2 << "[\r\n"_ba;
        QTest::newRow("JSON Lines")
            << "{\"a\":1}\n{\"a\":[2]}\n{\"a\":3}\n"_ba << true << false << 2LL << 2 << "{"_ba;
        // The blank line between the second and third records holds no record, so one record a
        // piece still gives 3 pieces, the last with no break after it in the input.
        QTest::newRow("JSON Lines, CR LF, no final break")
            << "{\"a\":1}\r\n{\"a\":2}\r\n\r\n{\"a\":3}"_ba << true << false << 1LL << 3 << "{"_ba;
        // Six records at four a piece give pieces of 4 and 2 records.
        QTest::newRow("JSON Lines of scalars and arrays")
            << "1\n\"two\"\n[3,4]\ntrue\nnull\n-5.5e-3\n"_ba << true << false << 4LL << 2 << ""_ba;
        // Each line is an array record, and linesByName is handed to cut, so each piece starts
        // with its record's own bracket.
        QTest::newRow(".jsonl whose lines are arrays")
            << "[1,2]\n[3]\n"_ba << true << true << 1LL << 2 << "["_ba;
        QTest::newRow("nested arrays and objects")
            << R"([[[[1,[2]],{"a":{"b":{"c":[{"d":[]}]}}}]],{"x":[[],{}]},[{}]])"_ba << false
            << false << 2LL << 2 << ""_ba;
        QTest::newRow("strings holding brackets, commas, quotes, backslashes")
            << kTrickyStrings << false << false << 3LL << 4 << ""_ba;
        QTest::newRow("non-ASCII text")
            << R"([{"name":"Zoë"},{"城市":"東京"},"😀"])"_ba << false << false << 2LL << 2 << ""_ba;
        QTest::newRow("UTF-8 mark")
            << "\xEF\xBB\xBF"_ba + kWideText.toUtf8() << false << false << 3LL << 2 << "[\n"_ba;
        // Whatever the UTF-16 or UTF-32 form of the input, every piece is expected to begin with
        // the same bytes: a UTF-16LE mark, then the bracket and an LF in UTF-16LE. The _ba literal
        // takes the literal's length, so its zero bytes are kept.
        QTest::newRow("UTF-16LE mark") << encoded(kWideText, QStringConverter::Utf16LE) << false
                                       << false << 3LL << 2 << "\xFF\xFE[\0\n\0"_ba;
        QTest::newRow("UTF-16BE mark") << encoded(kWideText, QStringConverter::Utf16BE) << false
                                       << false << 3LL << 2 << "\xFF\xFE[\0\n\0"_ba;
        QTest::newRow("UTF-32LE mark") << encoded(kWideText, QStringConverter::Utf32LE) << false
                                       << false << 3LL << 2 << "\xFF\xFE[\0\n\0"_ba;
        QTest::newRow("UTF-32BE mark") << encoded(kWideText, QStringConverter::Utf32BE) << false
                                       << false << 3LL << 2 << "\xFF\xFE[\0\n\0"_ba;
        // No records give no pieces, so the loop at 149 never runs, and an empty array is compared
        // with an empty array.
        QTest::newRow("empty array") << "[ \n ]\n"_ba << false << false << 1LL << 0 << ""_ba;
        // All three records fit in one piece; as the last piece, it is spared the count check at
        // 155.
        QTest::newRow("N larger than the record count")
            << minified << false << false << 100LL << 1 << ""_ba;
        QTest::newRow("N = 1") << minified << false << false << 1LL << 3 << ""_ba;
    }

    // Read in one chunk, and again a few bytes at a time so that every state of the scanner
    // meets a chunk boundary.
    void shapes() {
        QFETCH(QByteArray, input);
        QFETCH(bool, jsonLines);
        QFETCH(bool, linesByName);
        QFETCH(qint64, perPiece);
        QFETCH(int, pieces);
        QFETCH(QByteArray, mark);

        // The expected records come from the whole input, read with the same jsonLines setting as
        // the pieces.
        const std::optional<QJsonArray> expected = recordsOf(input, jsonLines);
        QVERIFY(expected.has_value()); // the fixture itself is valid
        // 1 << 20 is larger than any fixture here, so the first pass is a single read.
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(3), std::int64_t(1)}) {
            MemorySink sink;
            const RecordOutcome outcome = cut(input, perPiece, sink, step, linesByName);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(outcome.pieces, pieces);
            QCOMPARE(sink.pieces.size(), pieces);
            // The record count in the outcome must match the fixture's, not just what the pieces
            // hold.
            QCOMPARE(outcome.records, expected->size());
            QJsonArray all;
            for (qsizetype i = 0; i < sink.pieces.size(); ++i) {
                const QByteArray& piece = sink.pieces.at(i);
                // If the check fails, the message shows the piece's first 16 bytes as hex, so
                // marks and zero bytes can be read.
                QVERIFY2(piece.startsWith(mark), piece.left(16).toHex().constData());
                QVERIFY(!piece.startsWith("\xEF\xBB\xBF"));
                const std::optional<QJsonArray> records = recordsOf(piece, jsonLines);
                QVERIFY2(records.has_value(), piece.constData());
                // Only the last piece may hold fewer than perPiece. For example, 3 records at 2 a
                // piece give 2, then 1.
                if (i + 1 < sink.pieces.size())
                    QCOMPARE(records->size(), perPiece);
                for (const QJsonValue& record : *records)
                    all.append(record);
            }
            // Joining every piece's records must give the input's records in order, with none
            // lost, repeated or moved.
            QCOMPARE(all, *expected);
        }
    }

    // Records keep their bytes; the piece takes the input's line breaks and the indentation
    // of records that start their line.
    void layout_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<QList<QByteArray>>("pieces");

        // Spacing inside a record, such as "a" : 1 or [ 2 ], and number text like 3.50 stay byte
        // for byte. The input has no line break, so the pieces use LF.
        QTest::newRow("minified: LF, records as they stand")
            << R"([{"a" : 1,"b":[ 2 ]},"x",3.50])"_ba << 2LL
            << QList<QByteArray>{"[\n{\"a\" : 1,\"b\":[ 2 ]},\n\"x\"\n]\n", "[\n3.50\n]\n"};
        QTest::newRow("pretty-printed, CR LF, indentation kept")
            << "[\r\n  {\r\n    \"a\": 1\r\n  },\r\n  {\r\n    \"a\": 2\r\n  }\r\n]\r\n"_ba << 1LL
            << QList<QByteArray>{"[\r\n  {\r\n    \"a\": 1\r\n  }\r\n]\r\n",
                                 "[\r\n  {\r\n    \"a\": 2\r\n  }\r\n]\r\n"};
        // Record 1 starts its line, so it keeps its two spaces. Record 2 follows "1, " on the same
        // line, so it gets none. Record 3 starts its line, so it keeps its spaces. A final break
        // is added even though the input ends without one.
        QTest::newRow("several records a line")
            << "[\n  1, 2,\n  3\n]"_ba << 3LL << QList<QByteArray>{"[\n  1,\n2,\n  3\n]\n"};
        // The spaces before {"b":2} are dropped along with the blank line, and the last record
        // gets a break the input lacks.
        QTest::newRow("JSON Lines: one record a line, blank lines dropped")
            << "{\"a\":1}\n\n  {\"b\":2}\n{\"c\":3}"_ba << 2LL
            << QList<QByteArray>{"{\"a\":1}\n{\"b\":2}\n", "{\"c\":3}\n"};
    }

    void layout() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, perPiece);
        QFETCH(QList<QByteArray>, pieces);
        MemorySink sink;
        const RecordOutcome outcome = cut(input, perPiece, sink);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(sink.pieces, pieces);
    }

    // Every line break the pieces add is the input's first one, CR LF or LF, even where the
    // piece is begun or closed before the input's first line break is read; LF when there is
    // none. Read in one go and in reads of a few bytes.
    void lineBreaks_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<QList<QByteArray>>("pieces");

        // The opening bracket comes before any line break, yet the first piece still opens with CR
        // LF.
        QTest::newRow("CR LF after the first record")
            << "[1,\r\n2,\r\n3]\r\n"_ba << 2LL
            << QList<QByteArray>{"[\r\n1,\r\n2\r\n]\r\n", "[\r\n3\r\n]\r\n"};
        QTest::newRow("minified, CR LF at its end only")
            << "[{\"a\":1},{\"b\":2}]\r\n"_ba << 1LL
            << QList<QByteArray>{"[\r\n{\"a\":1}\r\n]\r\n", "[\r\n{\"b\":2}\r\n]\r\n"};
        QTest::newRow("minified, LF at its end only")
            << "[{\"a\":1},{\"b\":2}]\n"_ba << 2LL
            << QList<QByteArray>{"[\n{\"a\":1},\n{\"b\":2}\n]\n"};
        // The CR after "1," and the CR before the space are each followed by something other than
        // LF. The first real break is the final LF, so the pieces use LF.
        QTest::newRow("a CR alone is no line break")
            << "[1,\r2]\r \n"_ba << 2LL << QList<QByteArray>{"[\n1,\n2\n]\n"};
        // Two records on one line still give one record a piece, each ended by the CR LF found at
        // the line's end.
        QTest::newRow("JSON Lines on one line, CR LF at its end")
            << "{\"a\":1} {\"b\":2}\r\n"_ba << 1LL
            << QList<QByteArray>{"{\"a\":1}\r\n", "{\"b\":2}\r\n"};
        QTest::newRow("UTF-16LE, CR LF at its end")
            << encoded(u"[1,2]\r\n"_s, QStringConverter::Utf16LE) << 2LL
            << QList<QByteArray>{encoded(u"[\r\n1,\r\n2\r\n]\r\n"_s, QStringConverter::Utf16LE)};
        // Characters whose code units hold the bytes 0D and 0A are no line breaks.
        const QString units = u"[\"\u0D0A\u0A0D\u0A0A\"]"_s;
        const QList<QByteArray> unitsPiece{
            encoded(u"[\n\"\u0D0A\u0A0D\u0A0A\"\n]\n"_s, QStringConverter::Utf16LE)};
        // The expected piece is UTF-16LE for the UTF-16BE and UTF-32BE rows too, so pieces come
        // out UTF-16LE whatever form the input takes.
        QTest::newRow("UTF-16LE, no line break")
            << encoded(units, QStringConverter::Utf16LE) << 1LL << unitsPiece;
        QTest::newRow("UTF-16BE, no line break")
            << encoded(units, QStringConverter::Utf16BE) << 1LL << unitsPiece;
        QTest::newRow("UTF-32BE, no line break")
            << encoded(units, QStringConverter::Utf32BE) << 1LL << unitsPiece;
        QTest::newRow("UTF-32LE, CR LF at its end")
            << encoded(units + u"\r\n"_s, QStringConverter::Utf32LE) << 1LL
            << QList<QByteArray>{
                   encoded(u"[\r\n\"\u0D0A\u0A0D\u0A0A\"\r\n]\r\n"_s, QStringConverter::Utf16LE)};
        // Four of the six records, about 4 MiB, are read before the closing CR LF, yet every break
        // in both pieces must be CR LF.
        QTest::newRow("the first line break beyond what is held in memory, CR LF")
            << bigMinified("\r\n") << 4LL << bigMinifiedPieces("\r\n");
        QTest::newRow("the first line break beyond what is held in memory, LF")
            << bigMinified("\n") << 4LL << bigMinifiedPieces("\n");
    }

    void lineBreaks() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, perPiece);
        QFETCH(QList<QByteArray>, pieces);
        for (const std::int64_t step :
             {std::int64_t(1) << 20, std::int64_t(4093), std::int64_t(3)}) {
            // The 3-byte reads are skipped only for the two 6 MiB rows, which would otherwise need
            // about two million reads.
            if (step < 16 && input.size() > 4096)
                continue;
            MemorySink sink;
            const RecordOutcome outcome = cut(input, perPiece, sink, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(sink.pieces, pieces);
        }
    }

    // The pieces are the same bytes however the input comes in: read 1, 2, 3 ... bytes at a
    // time, and in two reads cut at every position.
    void chunking_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<QList<QByteArray>>("pieces");

        QTest::newRow("indented records, LF")
            << "[\n  {\"a\": 1},\n  {\"a\": 2},\n  3\n]\n"_ba << 2LL
            << QList<QByteArray>{"[\n  {\"a\": 1},\n  {\"a\": 2}\n]\n", "[\n  3\n]\n"};
        QTest::newRow("indented records, CR LF, tabs")
            << "[\r\n\t\t{\"a\": 1},\r\n \t{\"a\": 2}\r\n]"_ba << 1LL
            << QList<QByteArray>{"[\r\n\t\t{\"a\": 1}\r\n]\r\n", "[\r\n \t{\"a\": 2}\r\n]\r\n"};
        // Record 1 shares the bracket's line, so it gets no indentation. Record 2 keeps its four
        // spaces, and record 3 follows a comma on the same line, so it gets none. The
        // whitespace-only line is dropped, record 4 keeps two spaces, and the space before "]" is
        // dropped.
        QTest::newRow("blank lines and records after a comma")
            << "[  1,\n\n    2, 3,\n   \n  4 ]"_ba << 4LL
            << QList<QByteArray>{"[\n1,\n    2,\n3,\n  4\n]\n"};
        // An indent of 1025 spaces is dropped whole, while one of 1024 is kept, so 1024 is the
        // most indentation a record keeps here.
        QTest::newRow("indentation past the limit is dropped")
            << "[\n" + QByteArray(1025, ' ') + "1,\n" + QByteArray(1024, ' ') + "2]"_ba << 2LL
            << QList<QByteArray>{"[\n1,\n" + QByteArray(1024, ' ') + "2\n]\n"};
        // The spaces, the tab and the blank line are dropped. "3 4" on one line gives two records,
        // so at three a piece the pieces hold 3 records and then 1.
        QTest::newRow("JSON Lines, indented, CR LF")
            << "  {\"a\": 1}\r\n\t[2]\r\n\r\n   3 4\r\n"_ba << 3LL
            << QList<QByteArray>{"{\"a\": 1}\r\n[2]\r\n3\r\n", "4\r\n"};
        // The UTF-16BE input gives UTF-16LE pieces. At small read sizes, the emoji's surrogate
        // pair and each two-byte unit get split across reads.
        QTest::newRow("UTF-16BE, indented")
            << encoded(u"[\n  \"é\",\n  \"😀\"\n]"_s, QStringConverter::Utf16BE) << 1LL
            << QList<QByteArray>{encoded(u"[\n  \"é\"\n]\n"_s, QStringConverter::Utf16LE),
                                 encoded(u"[\n  \"😀\"\n]\n"_s, QStringConverter::Utf16LE)};
    }

    void chunking() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, perPiece);
        QFETCH(QList<QByteArray>, pieces);
        // Each read size from a single byte up to the whole input is tried.
        for (std::int64_t step = 1; step <= input.size(); ++step) {
            MemorySink sink;
            const RecordOutcome outcome = cut(input, perPiece, sink, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QVERIFY2(sink.pieces == pieces, qPrintable(u"reads of %1 bytes"_s.arg(step)));
        }
        // Each position from 1 to size - 1 is used as the end of the first read.
        for (std::int64_t at = 1; at < input.size(); ++at) {
            TwoReads source(input, at);
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome =
                bw::CutRecords(source, sink, bw::RecordOptions{perPiece, false}, controls);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QVERIFY2(sink.pieces == pieces, qPrintable(u"cut at %1"_s.arg(at)));
        }
    }

    // A stop asked for at a piece's end ends the run there; one asked for inside a piece closes
    // it after the record being read; inside a record that goes on and on it removes the piece.
    // Never a cut record.
    void stop_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("discarded");

        // This builds 120000 records, each followed by a comma and a break, and then a final {},
        // for 120001 records in all.
        QByteArray many = "[";
        for (int i = 0; i < 120000; ++i)
            many += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"record number\"},\n";
        many += "{}]";
        // The stop comes once the first piece of 1000 records is done, so one full piece is kept.
        QTest::newRow("at a piece's end") << many << 1000LL << 1 << 0;
        // 1000000 is more than the input holds, so the stop falls inside the only piece, which is
        // closed early.
        QTest::newRow("inside a piece") << many << 1000000LL << 1 << 0;
        // This is one record of 12 << 20 bytes. The stop falls inside it, so the piece it began is
        // removed, and there are no pieces and one discarded.
        QTest::newRow("inside one huge record")
            << "[{\"a\":\"" + QByteArray(12 << 20, 'x') + "\"}]" << 1LL << 0 << 1;
    }

    void stop() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, perPiece);
        QFETCH(int, pieces);
        QFETCH(int, discarded);
        MemorySource source(input, 1 << 20);
        MemorySink sink;
        CountingControls controls;
        // With this setting the run is expected to report stopped after exactly one yield, as
        // checked below.
        controls.stopAt = 1;
        const RecordOutcome outcome =
            bw::CutRecords(source, sink, bw::RecordOptions{perPiece, false}, controls);
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(controls.yields, 1);
        QCOMPARE(sink.pieces.size(), pieces);
        QCOMPARE(sink.discarded, discarded);
        const QJsonArray all = *recordsOf(input, false);
        qsizetype at = 0;
        // Each kept record must match the input's records from the first one on, so no record is
        // cut, skipped or moved.
        for (const QByteArray& piece : std::as_const(sink.pieces)) {
            const std::optional<QJsonArray> records = recordsOf(piece, false);
            QVERIFY(records.has_value());
            for (const QJsonValue& record : *records)
                QCOMPARE(record, all.at(at++));
        }
        // Fewer records than the input holds must have been written; in the huge-record row that
        // means none.
        QVERIFY(at < all.size());
        // Stopping at a piece's end must keep exactly one full piece of 1000 records.
        if (perPiece == 1000)
            QCOMPARE(at, perPiece);
    }

    // A piece that cannot be written is removed; the pieces before it stay.
    void writeFailure() {
        MemorySink sink;
        // The sink is set to fail. The expected result is that the first piece, with the two short
        // records, is kept whole, while the second piece, with the long record, fails.
        sink.failAfter = 40;
        const RecordOutcome outcome =
            cut(R"([{"a":1},{"b":2},{"c":"a longer record than the rest, it fills the piece"}])", 2,
                sink);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::Write);
        QCOMPARE(outcome.piecePath, u"piece2"_s);
        QCOMPARE(outcome.reason, u"No space left on device"_s);
        // Only the piece that was written completely is counted, and the failed one shows up as
        // discarded.
        QCOMPARE(outcome.pieces, 1);
        QCOMPARE(sink.pieces, QList<QByteArray>{"[\n{\"a\":1},\n{\"b\":2}\n]\n"});
        QCOMPARE(sink.discarded, 1);
    }

    void pieceNames_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("piece");
        // The piece name is built from the base "out/people", "_split" and the number, followed by
        // the input's extension. The input's own folder and name play no part.
        QTest::newRow("json") << u"d/people.json"_s << u"out/people_split7.json"_s;
        QTest::newRow("jsonl") << u"d/log.jsonl"_s << u"out/people_split7.jsonl"_s;
        // NDJSON keeps its upper case.
        QTest::newRow("NDJSON") << u"log.NDJSON"_s << u"out/people_split7.NDJSON"_s;
        // Any other extension, or standard input given as "-", gives ".json".
        QTest::newRow("other") << u"d/log.txt"_s << u"out/people_split7.json"_s;
        QTest::newRow("standard input") << u"-"_s << u"out/people_split7.json"_s;
    }

    void pieceNames() {
        QFETCH(QString, input);
        QFETCH(QString, piece);
        QCOMPARE(bw::RecordPiecePath(u"out/people"_s, 7, input), piece);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecordSplitter)
#include "tst_recordsplitter.moc"
