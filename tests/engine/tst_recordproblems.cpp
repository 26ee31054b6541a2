// The record cutter on input it must refuse: where the problem is, in words, and which pieces
// stay (the ones completed before it) whatever the size of the reads.
#include "RecordTestSupport.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::RecordOutcome;

namespace {

// text as a file in encoding holds it, its mark first.
QByteArray marked(const QString& text, QStringConverter::Encoding encoding) {
    // WriteBom makes the result start with the encoding's byte order mark. The UTF-16 and UTF-32
    // rows show the cutter reading such files by that mark.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

} // namespace

class TestRecordProblems final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void malformed_data() {
        QTest::addColumn<QByteArray>("input");
        // Lines and columns start at 1. Columns count characters rather than bytes, and a mark at
        // the start of the file is not counted.
        QTest::addColumn<qint64>("line");
        QTest::addColumn<qint64>("column");
        QTest::addColumn<QString>("reason");
        // The cutter is asked for one record per piece, so kept is the number of records completed
        // before the problem.
        QTest::addColumn<int>("kept"); // pieces of one record kept before the problem

        // This is the UTF-8 byte order mark. It is put in front of the rows named "marked file".
        const QByteArray mark = "\xEF\xBB\xBF";
        // The problem is reported at the string's opening quote: in [{"a":1},{"b":"abc that quote
        // is the 15th character. The first record is complete, so one piece stays.
        QTest::newRow("unterminated string")
            << "[{\"a\":1},{\"b\":\"abc"_ba << 1LL << 15LL << u"unterminated string"_s << 1;
        QTest::newRow("unterminated string at a line break")
            << "[\n  \"abc\n]\n"_ba << 2LL << 3LL << u"unterminated string"_s << 0;
        // The position is the wrong bracket itself: in [{"a":[1}]] the '}' is character 9.
        QTest::newRow("closing bracket of the other kind")
            << "[{\"a\":[1}]]"_ba << 1LL << 9LL
            << u"unbalanced brackets: '}' where ']' was expected"_s << 0;
        QTest::newRow("bracket missing at the end")
            << "[{\"a\":1},\n{\"b\":2}"_ba << 2LL << 8LL
            << u"unbalanced brackets: ']' missing at the end of the input"_s << 2;
        QTest::newRow("one closing bracket too many")
            << "{\"a\":1}}\n"_ba << 1LL << 8LL << u"unbalanced brackets: '}' without '{'"_s << 0;
        QTest::newRow("missing comma in the array")
            << "[{\"a\":1},\n {\"a\":2}\n {\"b\":3}]"_ba << 3LL << 2LL << u"missing comma"_s << 2;
        QTest::newRow("missing comma in a record")
            << "[{\"a\":1 \"b\":2}]"_ba << 1LL << 9LL << u"missing comma"_s << 0;
        QTest::newRow("trailing garbage")
            << "[1,2]\n,"_ba << 2LL << 1LL << u"trailing garbage after the array: ','"_s << 2;
        QTest::newRow("trailing word")
            << "[1] x"_ba << 1LL << 5LL << u"trailing garbage after the array: 'x'"_s << 1;
        // Column 8 is the bad byte C3: the three mark bytes are not counted, and [ " a " , " b
        // take columns 1 to 7.
        QTest::newRow("invalid UTF-8 in a marked file")
            << mark + "[\"a\",\"b\xC3\x28\"]" << 1LL << 8LL << u"invalid UTF-8"_s << 1;
        QTest::newRow("overlong UTF-8 in a marked file")
            << mark + "[\"\xC0\xAF\"]" << 1LL << 3LL << u"invalid UTF-8"_s << 0;
        // The input ends after two bytes of a three-byte character, and the problem is placed at
        // that character's start, column 5.
        QTest::newRow("marked file ending inside a character")
            << mark + "[\"ab\xE2\x82" << 1LL << 5LL
            << u"invalid UTF-8: the input ends inside a character"_s << 0;
        // The _ba literal keeps its embedded zero bytes because its length comes from the literal.
        // 00 D8 read little-endian is a high surrogate followed by '"', and it sits at column 3.
        QTest::newRow("lone surrogate in UTF-16")
            << "\xFF\xFE[\0\"\0\x00\xD8\"\0]\0"_ba << 1LL << 3LL
            << u"invalid UTF-16: a high surrogate without a low one"_s << 0;
        QTest::newRow("raw tab in a string")
            << "[\"a\tb\"]"_ba << 1LL << 4LL << u"control character byte 0x09 in a string"_s << 0;
        // The position is the character after the backslash.
        QTest::newRow("invalid escape")
            << "[\"\\x\"]"_ba << 1LL << 4LL << u"invalid escape in a string"_s << 0;
        // Column 7 is the '"' that ends the escape after only two hex digits.
        QTest::newRow("short \\u escape")
            << "[\"\\u12\"]"_ba << 1LL << 7LL
            << u"invalid \\u escape in a string: '\"' is no hex digit"_s << 0;
        // The position is the digit after the leading zero.
        QTest::newRow("leading zero")
            << "[012]"_ba << 1LL << 3LL << u"invalid number: leading zero"_s << 0;
        QTest::newRow("number with letters")
            << "[1,2x]"_ba << 1LL << 5LL << u"invalid number"_s << 1;
        // The position is the first letter of the literal, after the blank.
        QTest::newRow("invalid literal")
            << "[1, tru]"_ba << 1LL << 5LL
            << u"invalid literal 'tru' (true, false or null expected)"_s << 1;
        QTest::newRow("missing colon")
            << "[{\"a\" 1}]"_ba << 1LL << 7LL << u"expected ':' after the key, found '1'"_s << 0;
        QTest::newRow("lines counted across pretty-printed members")
            << "[\n  {\n    \"a\": 1,\n    \"b\": \"x\",\r\n    \"c\" 3\n  }\n]"_ba << 5LL << 9LL
            << u"expected ':' after the key, found '3'"_s << 0;
        // Blanks are passed eight at a time where there are eight: runs shorter and longer.
        QTest::newRow("lines and columns after runs of blanks between members")
            << "[\n" + QByteArray(17, ' ') + "{\"a\": 1,\n" + QByteArray(9, ' ') + "\t" +
                   QByteArray(8, ' ') + "\"b\" 2}]"
            << 3LL << 23LL << u"expected ':' after the key, found '2'"_s << 0;
        QTest::newRow("lines and columns after runs of blanks between records")
            << "[1,\n" + QByteArray(20, ' ') + "2, \n       x]" << 3LL << 8LL
            << u"invalid literal 'x' (true, false or null expected)"_s << 2;
        QTest::newRow("key without quotes")
            << "[{a:1}]"_ba << 1LL << 3LL << u"expected a key in double quotes, found 'a'"_s << 0;
        QTest::newRow("trailing comma")
            << "[1,]"_ba << 1LL << 4LL << u"expected a value, found ']'"_s << 1;
        // Two JSON Lines records with no white space between them are refused at the second '{',
        // and no piece stays.
        QTest::newRow("JSON Lines values that touch")
            << "{\"a\":1}{\"b\":2}"_ba << 1LL << 8LL << u"missing white space between records"_s
            << 0;
        // é, € and the emoji take one column each, though they are 2, 3 and 4 bytes in UTF-8, so
        // the x is column 9 rather than byte 15.
        QTest::newRow("columns count characters")
            << "[\"é€😀\", x]"_ba << 1LL << 9LL
            << u"invalid literal 'x' (true, false or null expected)"_s << 1;
        QTest::newRow("stray byte outside strings")
            << "[1,\x01]"_ba << 1LL << 4LL << u"expected a value, found byte 0x01"_s << 1;
        // A character of a UTF-16 or UTF-32 file is named by its code and the file's bytes for
        // it; UTF-8 and unmarked text name the byte, which is what the file holds.
        QTest::newRow("character of UTF-16LE where a value belongs")
            << marked(u"[1,\uFF11]"_s, QStringConverter::Utf16LE) << 1LL << 4LL
            << u"expected a value, found U+FF11 (bytes 11 FF)"_s << 1;
        // The UTF-8 bytes EF BC 91 of the same character are named by their first byte only.
        QTest::newRow("same character behind the UTF-8 mark")
            << mark + "[1,\xEF\xBC\x91]" << 1LL << 4LL << u"expected a value, found byte 0xEF"_s
            << 1;
        // The bytes are shown in the file's order: big-endian gives 00 09.
        QTest::newRow("raw tab in a UTF-16BE string")
            << marked(u"[\"a\tb\"]"_s, QStringConverter::Utf16BE) << 1LL << 4LL
            << u"control character U+0009 (bytes 00 09) in a string"_s << 0;
        QTest::newRow("stray control character in UTF-32LE")
            << marked(u"[1,\x01]"_s, QStringConverter::Utf32LE) << 1LL << 4LL
            << u"expected a value, found U+0001 (bytes 01 00 00 00)"_s << 1;
        // The surrogate pair counts as one column, 5, and both of its 16-bit units are shown in
        // little-endian order.
        QTest::newRow("surrogate pair of UTF-16LE after the array")
            << marked(u"[1] \U0001F600"_s, QStringConverter::Utf16LE) << 1LL << 5LL
            << u"trailing garbage after the array: U+1F600 (bytes 3D D8 00 DE)"_s << 1;
        QTest::newRow("character of UTF-32BE after the array")
            << marked(u"[1] \U0001F600"_s, QStringConverter::Utf32BE) << 1LL << 5LL
            << u"trailing garbage after the array: U+1F600 (bytes 00 01 F6 00)"_s << 1;
        QTest::newRow("letter of UTF-16BE in a \\u escape")
            << marked(u"[\"\\u12\u00E9\"]"_s, QStringConverter::Utf16BE) << 1LL << 7LL
            << u"invalid \\u escape in a string: U+00E9 (bytes 00 E9) is no hex digit"_s << 0;
    }

    void malformed() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, line);
        QFETCH(qint64, column);
        QFETCH(QString, reason);
        QFETCH(int, kept);
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(1)}) {
            MemorySink sink;
            // For each read size the problem must have the same place and the same kept pieces.
            const RecordOutcome outcome = cut(input, 1, sink, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::Malformed);
            QCOMPARE(outcome.json.reason, reason);
            QCOMPARE(outcome.json.line, line);
            QCOMPARE(outcome.json.column, column);
            QCOMPARE(outcome.pieces, kept);
            QCOMPARE(sink.pieces.size(), kept);
            // The piece the problem cut short, if one was begun, is removed.
            QCOMPARE(sink.begun, kept + sink.discarded);
            // Every kept piece must parse back. Pieces beginning with "{" are read as JSON Lines
            // and the rest as arrays.
            for (const QByteArray& piece : std::as_const(sink.pieces))
                QVERIFY2(recordsOf(piece, piece.startsWith("{")), piece.constData());
        }
    }

    // Neither an array nor JSON Lines: refused with what was found, and nothing is kept.
    void wrongShape_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("reason");
        const QString single = u"found a single JSON %1, not an array or JSON Lines"_s;
        QTest::newRow("object") << "{\"a\": [1, 2]}\n"_ba << single.arg(u"object"_s);
        QTest::newRow("number") << " 42 "_ba << single.arg(u"number"_s);
        // A string is a single value even when its text looks like an array.
        QTest::newRow("string") << "\"[1,2]\""_ba << single.arg(u"string"_s);
        QTest::newRow("literal") << "null"_ba << single.arg(u"null"_s);
        QTest::newRow("empty file") << ""_ba << u"found no JSON value (empty input)"_s;
        QTest::newRow("white space only")
            << " \r\n\t\n"_ba << u"found no JSON value (empty input)"_s;
        // A UTF-16 mark with nothing after it counts as empty input.
        QTest::newRow("UTF-16 mark only")
            << "\xFF\xFE"_ba << u"found no JSON value (empty input)"_s;
    }

    void wrongShape() {
        QFETCH(QByteArray, input);
        QFETCH(QString, reason);
        MemorySink sink;
        const RecordOutcome outcome = cut(input, 1, sink);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::Shape);
        QCOMPARE(outcome.json.reason, reason);
        QCOMPARE(outcome.pieces, 0);
        QVERIFY(sink.pieces.isEmpty());
        // Any piece that was begun must also have been discarded.
        QCOMPARE(sink.begun, sink.discarded);
    }

    // A file named as JSON Lines may hold a single record.
    void singleRecordOfJsonLinesName() {
        MemorySink sink;
        // The final true marks the input as named JSON Lines. With it, the single object refused
        // in wrongShape is accepted and written unchanged, line break included.
        const RecordOutcome outcome = cut("{\"a\": 1}\n", 5, sink, 1 << 20, true);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(sink.pieces, QList<QByteArray>{"{\"a\": 1}\n"});
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication before running the tests.
QTEST_GUILESS_MAIN(TestRecordProblems)
#include "tst_recordproblems.moc"
