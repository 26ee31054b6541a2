// The quick look for a group's value in a whole record: what it finds is what GroupValue finds
// in the same record, and it leaves to GroupValue what it cannot be sure of.
#include "engine/records/GroupValue.h"
#include "engine/records/JsonPointer.h"
#include "engine/records/QuickValue.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Outcome = bw::QuickValue::Outcome;

// Registers Outcome with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Outcome)

class TestQuickValue final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows are grouped by the outcome FindQuickly should give; the text column holds the expected
    // value only for Found rows.
    void agreesWithGroupValue_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QByteArray>("text"); // when found

        const auto found = Outcome::Found;
        QTest::newRow("the first member") << QByteArray(R"({"userId": "u1", "id": 2})")
                                          << u"/userId"_s << found << QByteArray(R"("u1")");
        // The name userId appears first inside an object in an array and then inside an escaped
        // string. Neither is a member of the record, so only the last member may match, giving
        // "u2".
        QTest::newRow("after members that hold its name")
            << QByteArray(R"({"id": 1, "items": ["a", {"userId": "x"}], )"
                          "\"note\": \"say \\\"userId\\\": 1\", \"userId\": \"u2\"}")
            << u"/userId"_s << found << QByteArray(R"("u2")");
        // The value is given as written, not as the number it means: -1.50e3 stays -1.50e3.
        QTest::newRow("a number as written")
            << QByteArray(R"({"k" : -1.50e3 })") << u"/k"_s << found << QByteArray("-1.50e3");
        QTest::newRow("a literal at the end")
            << QByteArray(R"({"a":1,"k":null})") << u"/k"_s << found << QByteArray("null");
        QTest::newRow("pretty-printed") << QByteArray("{\n  \"a\": {\"k\": 1},\n  \"k\": true\n}")
                                        << u"/k"_s << found << QByteArray("true");
        QTest::newRow("a name that begins like it")
            << QByteArray(R"({"kk": 1, "": 0, "k": 2})") << u"/k"_s << found << QByteArray("2");
        // Escapes inside the value are not decoded, and both lookups return the same raw bytes.
        QTest::newRow("escapes in the value kept as written")
            << QByteArray("{\"k\": \"a\\\"b\\\\\", \"z\": 1}") << u"/k"_s << found
            << QByteArray("\"a\\\"b\\\\\"");
        QTest::newRow("brackets inside strings passed over")
            << QByteArray("{\"s\": \"}{\\\"k\\\": 9\", \"t\": [\"]\", {\"k\": \"[\"}], \"k\": 5}")
            << u"/k"_s << found << QByteArray("5");
        QTest::newRow("nested") << QByteArray(R"({"a": {"b": 1, "c": {"d": "x"}}, "d": 2})")
                                << u"/a/c/d"_s << found << QByteArray(R"("x")");
        // The first a has no b, so the search goes on to the later a, which does. Where a name
        // repeats at the end of the path, the next row expects the first one's value.
        QTest::newRow("a later member of the same name")
            << QByteArray(R"({"a": {"x": 1}, "a": {"b": 2}})") << u"/a/b"_s << found
            << QByteArray("2");
        QTest::newRow("the same name twice")
            << QByteArray(R"({"k": 1, "k": 2})") << u"/k"_s << found << QByteArray("1");
        QTest::newRow("names and values beyond ASCII")
            << QByteArray(R"({"ä": 1, "ключ": "знач"})") << u"/ключ"_s << found
            << QByteArray(R"("знач")");

        const auto missing = Outcome::Missing;
        QTest::newRow("no such member")
            << QByteArray(R"({"id": 1, "items": []})") << u"/userId"_s << missing << QByteArray();
        QTest::newRow("an empty object") << QByteArray("{ }") << u"/k"_s << missing << QByteArray();
        // An array on the way is not looked into, so /a/b is Missing. The later top-level b is not
        // at /a/b either.
        QTest::newRow("arrays are not followed")
            << QByteArray(R"({"a": [{"b": 1}], "b": 2})") << u"/a/b"_s << missing << QByteArray();
        QTest::newRow("a scalar on the way")
            << QByteArray(R"({"a": "b", "b": 1})") << u"/a/b"_s << missing << QByteArray();
        QTest::newRow("an array record")
            << QByteArray(R"([{"k": 1}])") << u"/k"_s << missing << QByteArray();
        QTest::newRow("a string record")
            << QByteArray(R"("k")") << u"/k"_s << missing << QByteArray();

        const auto unsure = Outcome::Unsure;
        // A member name written with an escape before the target makes the result Unsure, even
        // though a plain "k" follows it.
        QTest::newRow("an escaped name before it")
            << QByteArray("{\"\\u006b\": 1, \"k\": 2}") << u"/k"_s << unsure << QByteArray();
        // For object and array values, FindQuickly gives no text and reports Unsure.
        QTest::newRow("an object as the value")
            << QByteArray(R"({"k": {"a": 1}})") << u"/k"_s << unsure << QByteArray();
        QTest::newRow("an array as the value")
            << QByteArray(R"({"k": [1, 2]})") << u"/k"_s << unsure << QByteArray();
        // An empty pointer, asking for the whole record, is always Unsure.
        QTest::newRow("the whole record")
            << QByteArray(R"("k")") << QString() << unsure << QByteArray();
    }

    void agreesWithGroupValue() {
        QFETCH(QByteArray, record);
        QFETCH(QString, pointer);
        QFETCH(Outcome, outcome);
        QFETCH(QByteArray, text);
        const bw::JsonPointer parsed = *bw::ParseJsonPointer(pointer);
        const char* from = record.constData();
        // FindQuickly works on the pointer's tokens and the record's bytes, from its first byte to
        // one past its last.
        const bw::QuickValue quick = bw::FindQuickly(parsed.tokens, from, from + record.size());
        QCOMPARE(quick.outcome, outcome);
        // Unsure rows end here; GroupValue is only compared where the quick look claims an answer.
        if (outcome == Outcome::Unsure)
            return;
        // GroupValue is driven as start, feed and finish over the same bytes before found() and
        // text() are read.
        bw::GroupValue value(parsed);
        value.start();
        value.feed(from, from + record.size());
        value.finish();
        QCOMPARE(value.found(), outcome == Outcome::Found);
        if (outcome == Outcome::Found) {
            // quick.text exposes data() and size() and is copied into a QByteArray to compare;
            // both lookups must give exactly the expected text.
            QCOMPARE(QByteArray(quick.text.data(), qsizetype(quick.text.size())), text);
            QCOMPARE(value.text().toByteArray(), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestQuickValue)
#include "tst_quickvalue.moc"
