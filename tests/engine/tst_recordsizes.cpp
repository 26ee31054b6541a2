// Record pieces by size and in a chosen shape: a piece is as large as it can be without passing
// the byte limit, counted in the pieces' own encoding, and pieces are JSON Lines or arrays
// whatever the input is; a real parser reads the input's records back from them, in order.
#include "RecordTestSupport.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::RecordFormat;
using bw::RecordOutcome;

namespace {

using Counts = QList<int>;
using Numbers = QList<qint64>;

QByteArray utf16(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

const QByteArray kFive = R"([{"a":1},{"a":2},{"a":3},{"a":4},{"a":5}])";

// A minified array of count strings of size letters each, then strings of the sizes in tail.
QByteArray strings(int count, int size, const QList<int>& tail) {
    QList<QByteArray> records;
    for (int i = 0; i < count; ++i)
        records.append("\"" + QByteArray(size, char('a' + i % 26)) + "\"");
    for (const int each : tail)
        records.append("\"" + QByteArray(each, 'z') + "\"");
    return "[" + records.join(',') + "]";
}

bw::RecordOptions options(qint64 perPiece, qint64 maxBytes, RecordFormat format) {
    return bw::RecordOptions{perPiece, false, bw::RecordChoices{maxBytes, format}};
}

} // namespace

class TestRecordSizes final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Piece sizes by hand: an array piece of k records {"a":N} is 9k + 3 bytes ("[", a line
    // break and the record each, the commas, "\n]\n"); in UTF-16, 18k + 8 with the mark.
    void byteLimit_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<Counts>("counts");     // records in each piece
        QTest::addColumn<Numbers>("overLimit"); // records that alone pass the limit

        QTest::newRow("exactly two a piece")
            << kFive << 0LL << 21LL << Counts{2, 2, 1} << Numbers{};
        QTest::newRow("one byte under two")
            << kFive << 0LL << 20LL << Counts{1, 1, 1, 1, 1} << Numbers{};
        QTest::newRow("one byte over two") << kFive << 0LL << 22LL << Counts{2, 2, 1} << Numbers{};
        QTest::newRow("three") << kFive << 0LL << 30LL << Counts{3, 2} << Numbers{};
        QTest::newRow("the count comes first")
            << kFive << 2LL << 30LL << Counts{2, 2, 1} << Numbers{};
        QTest::newRow("the size comes first")
            << kFive << 3LL << 21LL << Counts{2, 2, 1} << Numbers{};
        QTest::newRow("every record over the limit")
            << kFive << 0LL << 11LL << Counts{1, 1, 1, 1, 1} << Numbers{1, 2, 3, 4, 5};
        const QByteArray wide = utf16(QString::fromUtf8(kFive));
        QTest::newRow("UTF-16, exactly two") << wide << 0LL << 44LL << Counts{2, 2, 1} << Numbers{};
        QTest::newRow("UTF-16, one byte under two")
            << wide << 0LL << 43LL << Counts{1, 1, 1, 1, 1} << Numbers{};
        QTest::newRow("UTF-16, one byte over two")
            << wide << 0LL << 45LL << Counts{2, 2, 1} << Numbers{};
        // "東東東" is 11 bytes in UTF-8 and 10 in UTF-16: two make a piece of 36 bytes.
        const QByteArray east = utf16(u"[\"東東東\",\"東東東\",\"東東東\"]"_s);
        QTest::newRow("UTF-16 counted as written")
            << east << 0LL << 36LL << Counts{2, 1} << Numbers{};
        QTest::newRow("UTF-16, one byte under")
            << east << 0LL << 35LL << Counts{1, 1, 1} << Numbers{};
        // {"a": 1} with its indentation: 12k + 3.
        const QByteArray pretty = "[\n  {\"a\": 1},\n  {\"a\": 2},\n  {\"a\": 3}\n]\n";
        QTest::newRow("indentation counts") << pretty << 0LL << 27LL << Counts{2, 1} << Numbers{};
        QTest::newRow("indentation, one under")
            << pretty << 0LL << 26LL << Counts{1, 1, 1} << Numbers{};
        // JSON Lines: 8k bytes, 9k with CR LF.
        QTest::newRow("JSON Lines")
            << "{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n"_ba << 0LL << 16LL << Counts{2, 1} << Numbers{};
        QTest::newRow("JSON Lines, one under") << "{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n"_ba << 0LL
                                               << 15LL << Counts{1, 1, 1} << Numbers{};
        QTest::newRow("JSON Lines, CR LF") << "{\"a\":1}\r\n{\"a\":2}\r\n{\"a\":3}\r\n"_ba << 0LL
                                           << 18LL << Counts{2, 1} << Numbers{};
        QTest::newRow("JSON Lines, CR LF, one under")
            << "{\"a\":1}\r\n{\"a\":2}\r\n{\"a\":3}\r\n"_ba << 0LL << 17LL << Counts{1, 1, 1}
            << Numbers{};
        QTest::newRow("a record larger than the limit, between others")
            << strings(0, 0, {1, 40, 1, 1}) << 0LL << 16LL << Counts{1, 1, 2} << Numbers{2};
    }

    // Read whole and a few bytes at a time: the same pieces, each within the limit unless it
    // holds a record reported over it, and together the input's records in order.
    void byteLimit() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, perPiece);
        QFETCH(qint64, maxBytes);
        QFETCH(Counts, counts);
        QFETCH(Numbers, overLimit);
        const bool jsonLines = !input.contains('[');
        const std::optional<QJsonArray> expected = recordsOf(input, jsonLines);
        QVERIFY(expected.has_value());
        QList<QByteArray> first;
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(3), std::int64_t(1)}) {
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome = cut(
                input, options(perPiece, maxBytes, RecordFormat::AsInput), sink, controls, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(outcome.pieces, counts.size());
            QCOMPARE(outcome.records, expected->size());
            QJsonArray all;
            qint64 number = 0;
            for (qsizetype i = 0; i < sink.pieces.size(); ++i) {
                const std::optional<QJsonArray> records = recordsOf(sink.pieces.at(i), jsonLines);
                QVERIFY2(records.has_value(), sink.pieces.at(i).constData());
                QCOMPARE(records->size(), counts.at(i));
                number += records->size();
                const bool over = records->size() == 1 && overLimit.contains(number);
                QVERIFY2(over || sink.pieces.at(i).size() <= maxBytes,
                         qPrintable(
                             u"piece %1 has %2 bytes"_s.arg(i + 1).arg(sink.pieces.at(i).size())));
                for (const QJsonValue& record : *records)
                    all.append(record);
            }
            QCOMPARE(all, *expected);
            QList<qint64> reported;
            for (const auto& [record, bytes] : std::as_const(controls.overLimit)) {
                reported.append(record);
                QVERIFY(bytes > 0);
            }
            QCOMPARE(reported, overLimit);
            if (first.isEmpty())
                first = sink.pieces;
            QCOMPARE(sink.pieces, first);
        }
    }

    // The record over the limit is named with its bytes as written, and the pieces around it
    // are as large as they can be.
    void recordOverLimit() {
        MemorySink sink;
        CountingControls controls;
        const QByteArray input = "[1,2,\"" + QByteArray(40, 'x') + "\",3,4]";
        const RecordOutcome outcome =
            cut(input, options(0, 12, RecordFormat::AsInput), sink, controls, 1 << 20);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(sink.pieces,
                 QList<QByteArray>({"[\n1,\n2\n]\n", "[\n\"" + QByteArray(40, 'x') + "\"\n]\n",
                                    "[\n3,\n4\n]\n"}));
        QCOMPARE(controls.overLimit, (QList<std::pair<qint64, qint64>>{{3, 42}}));
    }

    // A record that does not fit moves to the next piece whatever its length: from memory, read
    // back from what was written, and beyond the writer's buffer through a temporary file.
    void longRecordsMove_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Counts>("counts");
        constexpr int k64 = 64 << 10;
        QTest::newRow("half a MiB read back") << strings(56, k64, {1 << 20, 5}) << Counts{56, 2};
        QTest::newRow("two MiB through a file") << strings(32, k64, {2 << 20, 5}) << Counts{32, 2};
    }

    void longRecordsMove() {
        QFETCH(QByteArray, input);
        QFETCH(Counts, counts);
        constexpr qint64 limit = 4 << 20;
        const QJsonArray expected = *recordsOf(input, false);
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(4093)}) {
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome =
                cut(input, options(0, limit, RecordFormat::AsInput), sink, controls, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(sink.discarded, 0);
            QCOMPARE(controls.overLimit, (QList<std::pair<qint64, qint64>>{}));
            QJsonArray all;
            for (qsizetype i = 0; i < sink.pieces.size(); ++i) {
                QVERIFY(sink.pieces.at(i).size() <= limit);
                const QJsonArray records = *recordsOf(sink.pieces.at(i), false);
                QCOMPARE(records.size(), counts.value(i));
                for (const QJsonValue& record : records)
                    all.append(record);
            }
            QCOMPARE(sink.pieces.size(), counts.size());
            QVERIFY(all == expected);
        }
    }

    // A problem after a record moved on keeps the piece it left and removes the one it began,
    // however the input is read (a record that passes the limit before its problem moves on
    // either way); a single value is refused however small the limit.
    void problems_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<RecordOutcome::Problem>("problem");
        QTest::addColumn<QList<QByteArray>>("kept");
        QTest::newRow("unterminated after a move")
            << R"([{"a":1},{"a":2},{"a":3)"_ba << RecordOutcome::Problem::Malformed
            << QList<QByteArray>{"[\n{\"a\":1},\n{\"a\":2}\n]\n"};
        QTest::newRow("a control character after the limit")
            << "[1,2,3,\"abcdefghijklmnopq\x01\"]"_ba << RecordOutcome::Problem::Malformed
            << QList<QByteArray>{"[\n1,\n2,\n3\n]\n"};
        QTest::newRow("a line break in a string after the limit")
            << "[1,2,3,\"abcdefghijklmnopq\n\"]"_ba << RecordOutcome::Problem::Malformed
            << QList<QByteArray>{"[\n1,\n2,\n3\n]\n"};
        QTest::newRow("a bad literal after the limit")
            << "[1,2,3,[true,true,true,trux]]"_ba << RecordOutcome::Problem::Malformed
            << QList<QByteArray>{"[\n1,\n2,\n3\n]\n"};
        QTest::newRow("a single object")
            << R"({"a":1} )"_ba << RecordOutcome::Problem::Shape << QList<QByteArray>{};
    }

    void problems() {
        QFETCH(QByteArray, input);
        QFETCH(RecordOutcome::Problem, problem);
        QFETCH(QList<QByteArray>, kept);
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(1)}) {
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome =
                cut(input, options(0, 25, RecordFormat::AsInput), sink, controls, step);
            QCOMPARE(outcome.problem, problem);
            QCOMPARE(sink.pieces, kept);
            QCOMPARE(outcome.pieces, kept.size());
            QCOMPARE(sink.discarded, 1);
        }
    }

    // Pieces in the chosen shape, byte for byte: a JSON Lines line is the record without its
    // line breaks (none lies inside a string) nor indentation; an array keeps both.
    void format_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("format");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("records"); // the input's, as an array
        const int lines = int(RecordFormat::Lines);
        const int array = int(RecordFormat::Array);
        const int asInput = int(RecordFormat::AsInput);

        QTest::newRow("array to lines")
            << "[\n  {\n    \"a\": 1\n  },\n  {\"b\": [1,\n 2], \"c\": \"x\\ny\"},\n  3\n]\n"_ba
            << lines << 2LL << 0LL
            << QList<QByteArray>{"{    \"a\": 1  }\n{\"b\": [1, 2], \"c\": \"x\\ny\"}\n", "3\n"}
            << R"([{"a":1},{"b":[1,2],"c":"x\ny"},3])"_ba;
        QTest::newRow("array to lines, CR LF")
            << "[\r\n  {\"a\":\r\n 1},\r\n 2\r\n]"_ba << lines << 5LL << 0LL
            << QList<QByteArray>{"{\"a\": 1}\r\n2\r\n"} << R"([{"a":1},2])"_ba;
        QTest::newRow("lines to array")
            << "{\"a\":1}\n  {\"b\":\n2}\n3\n"_ba << array << 2LL << 0LL
            << QList<QByteArray>{"[\n{\"a\":1},\n  {\"b\":\n2}\n]\n", "[\n3\n]\n"}
            << R"([{"a":1},{"b":2},3])"_ba;
        QTest::newRow("lines to array by size")
            << "1\n2\n3\n4\n5\n"_ba << array << 0LL << 9LL
            << QList<QByteArray>{"[\n1,\n2\n]\n", "[\n3,\n4\n]\n", "[\n5\n]\n"} << "[1,2,3,4,5]"_ba;
        QTest::newRow("array to lines by size")
            << "[1,22,333,4444]"_ba << lines << 0LL << 7LL
            << QList<QByteArray>{"1\n22\n", "333\n", "4444\n"} << "[1,22,333,4444]"_ba;
        QTest::newRow("JSON Lines kept, a record on two lines made one")
            << "{\"a\":\n1}\n{\"b\":2}\n"_ba << asInput << 5LL << 0LL
            << QList<QByteArray>{"{\"a\":1}\n{\"b\":2}\n"} << R"([{"a":1},{"b":2}])"_ba;
        QTest::newRow("UTF-16 array to lines")
            << utf16(u"[\"é\",\n\"東\"]"_s) << lines << 5LL << 0LL
            << QList<QByteArray>{utf16(u"\"é\"\n\"東\"\n"_s)} << "[\"é\",\"東\"]"_ba;
    }

    void format() {
        QFETCH(QByteArray, input);
        QFETCH(int, format);
        QFETCH(qint64, perPiece);
        QFETCH(qint64, maxBytes);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, records);
        const bool linesOut =
            RecordFormat(format) == RecordFormat::Lines ||
            (RecordFormat(format) == RecordFormat::AsInput && !input.contains('['));
        const QJsonArray expected = QJsonDocument::fromJson(records).array();
        QVERIFY(!expected.isEmpty());
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(2), std::int64_t(1)}) {
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome =
                cut(input, options(perPiece, maxBytes, RecordFormat(format)), sink, controls, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(sink.pieces, pieces);
            QJsonArray all;
            for (const QByteArray& piece : std::as_const(sink.pieces)) {
                const std::optional<QJsonArray> inPiece = recordsOf(piece, linesOut);
                QVERIFY2(inPiece.has_value(), piece.constData());
                for (const QJsonValue& record : *inPiece)
                    all.append(record);
            }
            QCOMPARE(all, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestRecordSizes)
#include "tst_recordsizes.moc"
