// What a pointer that names no array gives (--path), and the arrays a refused top-level object
// lists, as the problem and as the window's list of a file's arrays.
#include "RecordTestSupport.h"
#include "engine/records/ArrayList.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::RecordOutcome;
using Stage = bw::Problem::Stage;

class TestRecordPointers final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row names a pointer that does not reach an array; the test checks the stage, the place
    // the pointer reached, the JSON kind found there and the full reason.
    void pointerNamesNoArray_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("path");
        // The stage is kept as an int so it can go through a QTest column, and it is compared
        // against int(outcome.found.stage).
        QTest::addColumn<int>("stage");
        // Place is the last location the pointer reached before failing, and empty for the
        // document itself. Found is the JSON kind at that location, and empty when a member is
        // missing.
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("reason");

        // This document has arrays at /data/tags (2 records), /data/x/y (0) and /results (1). The
        // empty object inside /results holds none.
        const QByteArray api = R"({"count":2,"data":{"tags":[1,2],"x":{"y":[]}},"results":[{}]})";
        // The member is missing at the top, so place stays empty and the reason lists every array
        // in the document, in document order.
        QTest::newRow("a missing member")
            << api << u"/result"_s << int(Stage::PathMissing) << u""_s << u""_s
            << u"/result names nothing: the document has no member \"result\"; arrays in it: "
               "/data/tags (2 records), /data/x/y (0 records), /results (1 record)"_s;
        // The listing narrows to the arrays inside /data, the last object the pointer reached.
        QTest::newRow("a missing member further in")
            << api << u"/data/tag"_s << int(Stage::PathMissing) << u"/data"_s << u""_s
            << u"/data/tag names nothing: /data has no member \"tag\"; arrays in it: "
               "/data/tags (2 records), /data/x/y (0 records)"_s;
        QTest::newRow("an object")
            << api << u"/data"_s << int(Stage::PathNotArray) << u"/data"_s << u"object"_s
            << u"/data names a JSON object, not an array; arrays in it: /data/tags (2 records), "
               "/data/x/y (0 records)"_s;
        // The empty pointer names the whole document, so the reason speaks of "the document"
        // rather than of a pointer.
        QTest::newRow("the whole document, an object")
            << api << u""_s << int(Stage::PathNotArray) << u""_s << u"object"_s
            << u"the document is a JSON object, not an array; arrays in it: /data/tags (2 "
               "records), /data/x/y (0 records), /results (1 record)"_s;
        // A number holds no arrays, so the reason carries no list.
        QTest::newRow("a number") << api << u"/count"_s << int(Stage::PathNotArray) << u"/count"_s
                                  << u"number"_s << u"/count names a JSON number, not an array"_s;
        // The pointer runs into a number before its last token. Place is that number's pointer,
        // and the reason says a pointer only follows object members.
        QTest::newRow("a scalar on the way")
            << api << u"/count/n"_s << int(Stage::PathNotArray) << u"/count"_s << u"number"_s
            << u"/count/n names nothing: /count is a JSON number, not an object (a pointer "
               "follows the members of objects only)"_s;
        // An array index is refused: the pointer stops at /results with the kind "array", not at
        // its first element.
        QTest::newRow("an array index")
            << api << u"/results/0"_s << int(Stage::PathNotArray) << u"/results"_s << u"array"_s
            << u"/results/0 names nothing: /results is a JSON array, not an object (a pointer "
               "follows the members of objects only)"_s;
        // The key "a/b" must be written "a~1b" in a pointer. Unescaped, "/a/b" looks for a member
        // "a". The listing gives the escaped form.
        QTest::newRow("a name escaped wrongly")
            << R"({"a/b":[1]})"_ba << u"/a/b"_s << int(Stage::PathMissing) << u""_s << u""_s
            << u"/a/b names nothing: the document has no member \"a\"; arrays in it: /a~1b (1 "
               "record)"_s;
        // A document that is a bare string has nothing to follow, so place is empty and the kind
        // is "string".
        QTest::newRow("the document is a string")
            << "\"results\""_ba << u"/results"_s << int(Stage::PathNotArray) << u""_s << u"string"_s
            << u"/results names nothing: the document is a JSON string, not an object (a "
               "pointer follows the members of objects only)"_s;
    }

    void pointerNamesNoArray() {
        QFETCH(QByteArray, input);
        QFETCH(QString, path);
        QFETCH(int, stage);
        QFETCH(QString, place);
        QFETCH(QString, found);
        QFETCH(QString, reason);
        MemorySink sink;
        const RecordOutcome outcome = cutAt(input, path, 1, sink);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::Path);
        QCOMPARE(int(outcome.found.stage), stage);
        QCOMPARE(outcome.found.pointer, path);
        QCOMPARE(outcome.found.place, place);
        QCOMPARE(outcome.found.found, found);
        QCOMPARE(outcome.reason, reason);
        // Pointer problems are found before any piece is begun, so the sink must never have been
        // asked to start one.
        QCOMPARE(sink.begun, 0);
    }

    // A top-level object without a path is refused as before, and the problem lists its
    // arrays: the first eight, at most four members deep, none inside another array.
    void objectListsItsArrays_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<bw::FoundArray>>("arrays");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("reason");
        // Arrays are listed in document order. /results/0/tags is left out because it lies inside
        // another array.
        QTest::newRow("API answer")
            << R"({"results":[{"tags":[1]},{}],"meta":{"tags":["a","b","c"]}})"_ba
            << QList<bw::FoundArray>{{u"/results"_s, 2}, {u"/meta/tags"_s, 3}} << false
            << u"found a JSON object, not an array; arrays in it: /results (2 records), "
               "/meta/tags (3 records)"_s;
        // This builds {"0":[0],"1":[0,0],...,"8":[0,...]}: key i holds i+1 zeros, made from i
        // copies of "0," and a final "0". A comma precedes every key but the first.
        QByteArray nine = "{";
        QList<bw::FoundArray> eight;
        for (int i = 0; i < 9; ++i) {
            nine += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":[" +
                    QByteArray(i, '0').replace("0", "0,") + "0]";
            // Only the first eight arrays are expected, and "more" is true for the ninth.
            if (i < 8)
                eight.append({u"/%1"_s.arg(i), i + 1});
        }
        nine += "}";
        // The empty reason makes the test skip its comparison for this row.
        QTest::newRow("nine arrays") << nine << eight << true << QString();
        // /a/b/c/d, four members deep, is listed, while /a/b/c/e/f at five is not. The key "~/" is
        // escaped as ~0~1, with the tilde done first.
        QTest::newRow("deep and escaped")
            << R"({"a":{"b":{"c":{"d":[1],"e":{"f":[2]}}}},"~/":[]})"_ba
            << QList<bw::FoundArray>{{u"/a/b/c/d"_s, 1}, {u"/~0~1"_s, 0}} << false
            << u"found a JSON object, not an array; arrays in it: /a/b/c/d (1 record), /~0~1 (0 "
               "records)"_s;
        QTest::newRow("no arrays: the words as before")
            << R"({"a":1})"_ba << QList<bw::FoundArray>{} << false
            << u"found a single JSON object, not an array or JSON Lines"_s;
    }

    void objectListsItsArrays() {
        QFETCH(QByteArray, input);
        QFETCH(QList<bw::FoundArray>, arrays);
        QFETCH(bool, more);
        QFETCH(QString, reason);
        // The input is read in one go (1 MiB) and then one byte at a time, and both must give the
        // same outcome.
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(1)}) {
            MemorySink sink;
            const RecordOutcome outcome = cut(input, 1, sink, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::Shape);
            QCOMPARE(outcome.found.arrays,
                     std::vector<bw::FoundArray>(arrays.begin(), arrays.end()));
            QCOMPARE(outcome.found.moreArrays, more);
            if (!reason.isEmpty())
                QCOMPARE(outcome.reason, reason);
            QVERIFY(sink.pieces.isEmpty());

            // ListArrays over a fresh source with the same read size must agree with the arrays
            // the refused cut reported.
            MemorySource source(input, step);
            const bw::ArrayList listed = bw::ListArrays(source);
            QCOMPARE(listed.arrays, outcome.found.arrays);
            QCOMPARE(listed.more, more);
        }
    }

    // The window's list of a file's arrays: the top-level array too, and a malformed file is
    // refused rather than listed.
    void listArrays() {
        // A top-level array is listed under the empty pointer with its record count, 2. The array
        // inside its first record is not listed.
        MemorySource array("[{\"a\":[1]},2]", 1 << 20);
        QCOMPARE(bw::ListArrays(array).arrays, (std::vector<bw::FoundArray>{{u""_s, 2}}));
        // The comma before "}" makes this malformed. ListArrays throws JsonProblem instead of
        // returning a partial list.
        MemorySource malformed("{\"a\":[1,}", 1 << 20);
        QVERIFY_THROWS_EXCEPTION(bw::JsonProblem, bw::ListArrays(malformed));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestRecordPointers)
#include "tst_recordpointers.moc"
