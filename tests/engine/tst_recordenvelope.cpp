// The record cutter on an array inside a document (--path): every piece is the document with
// that array holding the piece's records, judged by Qt's own parser, however the input is read;
// what a malformed document and a large envelope give.
#include "RecordTestSupport.h"

#include <QJsonObject>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::Problem;
using bw::RecordOutcome;
using Stage = Problem::Stage;

namespace {

bw::JsonPointer pointer(const QString& text) {
    return *bw::ParseJsonPointer(text);
}

// The value at a pointer of a parsed document, and the document with that value replaced.
QJsonValue valueAt(const QJsonValue& document, const bw::JsonPointer& at, std::size_t from = 0) {
    if (from == at.tokens.size())
        return document;
    return valueAt(document.toObject().value(QString::fromStdString(at.tokens[from])), at,
                   from + 1);
}
QJsonValue replaced(const QJsonValue& document, const bw::JsonPointer& at, const QJsonValue& by,
                    std::size_t from = 0) {
    if (from == at.tokens.size())
        return by;
    QJsonObject object = document.toObject();
    const QString key = QString::fromStdString(at.tokens[from]);
    object.insert(key, replaced(object.value(key), at, by, from + 1));
    return object;
}

QJsonValue parsed(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(decoded(bytes).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QJsonValue(QJsonValue::Undefined);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

QByteArray encoded(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

// Asks to stop at the first turn while the input is looked through; counts the turns.
class StopWhileLooking final : public bw::RecordControls {
public:
    int looks = 0;
    int yields = 0;
    bool yield(double) override { return ++yields > 0; }
    bool yieldWhileLooking(double) override { return ++looks > 1; }
};

// A source that counts what was read from it.
class CountingSource final : public bw::ByteSource {
public:
    explicit CountingSource(QByteArray bytes)
        : m_bytes(std::move(bytes)) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        const std::int64_t n = std::min(size, std::int64_t(m_bytes.size()) - given);
        std::memcpy(buffer, m_bytes.constData() + given, std::size_t(n));
        given += n;
        return n;
    }
    std::int64_t sizeHint() const override { return m_bytes.size(); }
    std::int64_t given = 0;

private:
    QByteArray m_bytes;
};

} // namespace

class TestRecordEnvelope final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void envelopes_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<int>("pieces");

        QTest::newRow("members before")
            << R"({"count": 3, "results": [{"id": 1}, {"id": 2}, {"id": 3}]})"_ba << u"/results"_s
            << 2LL << 2;
        QTest::newRow("members after")
            << "{\"results\":[1,[2,3],{\"a\":\"]\"}],\"next\":null,\"more\":{\"x\":[4]}}"_ba
            << u"/results"_s << 1LL << 3;
        QTest::newRow("members around, pretty-printed, CR LF")
            << "{\r\n  \"count\": 3,\r\n  \"results\": [\r\n    {\"id\": 1},\r\n    {\"id\": "
               "2},\r\n    {\"id\": 3}\r\n  ],\r\n  \"next\": null\r\n}\r\n"_ba
            << u"/results"_s << 2LL << 2;
        QTest::newRow("nested two levels, siblings of the same name")
            << R"({"items":[0],"data":{"item":[9],"items":[1,2,3,4,5],"n":"items"},"z":{}})"_ba
            << u"/data/items"_s << 2LL << 3;
        QTest::newRow("GeoJSON FeatureCollection")
            << R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"Point","coordinates":[1.5,2]},"properties":{"name":"a"}},{"type":"Feature","geometry":null,"properties":{}}],"bbox":[0,0,3,3]})"_ba
            << u"/features"_s << 1LL << 2;
        QTest::newRow("escaped ~1 and ~0 in the pointer")
            << R"({"a/b":{"c~d":[true,false]},"a~1b":{"c~d":[null]}})"_ba << u"/a~1b/c~0d"_s << 1LL
            << 2;
        QTest::newRow("escapes in a member name")
            << "{\"r\\u00e9sultats\":[1,2],\"r\\/s\":[3]}"_ba << u"/résultats"_s << 5LL << 1;
        QTest::newRow("a string that looks like the member")
            << "{\"note\":\"\\\"results\\\": [9]\",\"results\":[1,2]}"_ba << u"/results"_s << 2LL
            << 1;
        QTest::newRow("the whole document") << "[1,2,3]\n"_ba << u""_s << 2LL << 2;
        QTest::newRow("an empty array: no pieces")
            << R"({"a":1,"results":[ ],"b":2})"_ba << u"/results"_s << 1LL << 0;
        QTest::newRow("UTF-16BE input")
            << encoded(u"{\"città\":\"Zürich\",\"results\":[\"é\",\"😀\"]}"_s,
                       QStringConverter::Utf16BE)
            << u"/results"_s << 1LL << 2;
    }

    // Read whole and in reads of a few bytes: the same pieces, each the input's document with
    // its records in the array; all records, in order.
    void envelopes() {
        QFETCH(QByteArray, input);
        QFETCH(QString, path);
        QFETCH(qint64, perPiece);
        QFETCH(int, pieces);
        const bw::JsonPointer at = pointer(path);
        const QJsonValue document = parsed(input);
        QVERIFY(!document.isUndefined()); // the fixture itself is valid
        const QJsonArray records = valueAt(document, at).toArray();
        const QJsonValue emptied = replaced(document, at, QJsonArray());
        QList<QByteArray> first;
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(3), std::int64_t(1)}) {
            MemorySink sink;
            const RecordOutcome outcome = cutAt(input, path, perPiece, sink, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(outcome.pieces, pieces);
            QCOMPARE(outcome.records, records.size());
            QJsonArray all;
            for (qsizetype i = 0; i < sink.pieces.size(); ++i) {
                const QJsonValue piece = parsed(sink.pieces.at(i));
                QVERIFY2(!piece.isUndefined(), sink.pieces.at(i).constData());
                QCOMPARE(replaced(piece, at, QJsonArray()), emptied);
                const QJsonArray held = valueAt(piece, at).toArray();
                QCOMPARE(held.size(), i + 1 < pieces ? perPiece : records.size() - i * perPiece);
                for (const QJsonValue& record : held)
                    all.append(record);
            }
            QCOMPARE(all, records);
            if (first.isEmpty())
                first = sink.pieces;
            QCOMPARE(sink.pieces, first);
        }
    }

    // The members around the array are copied byte for byte; the records and line breaks are
    // laid out as in an array piece, the closing bracket indented like the line opening it.
    void layout() {
        const QByteArray input = "\xEF\xBB\xBF{\n  \"count\": 3,\n  \"results\": [\n    {\"id\": "
                                 "1},\n    {\"id\": 2}, {\"id\": 3}\n  ],\n  \"next\" : null\n}\n";
        MemorySink sink;
        const RecordOutcome outcome = cutAt(input, u"/results"_s, 2, sink);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        const QByteArray before = "{\n  \"count\": 3,\n  \"results\": [\n";
        const QByteArray after = "\n  ],\n  \"next\" : null\n}\n";
        QCOMPARE(sink.pieces,
                 (QList<QByteArray>{before + "    {\"id\": 1},\n    {\"id\": 2}" + after,
                                    before + "{\"id\": 3}" + after}));
    }

    // Nothing is written for a pointer that names no array: the problem says what is there.
    // The document around the array is checked before anything is written: a problem there,
    // even after the array, leaves no piece; its place is counted in the whole input. A problem
    // among the elements is the cut's, and the pieces before it stay.
    void malformedDocument_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<qint64>("column");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("kept");
        QTest::newRow("before the array") << "{\"a\" 1, \"r\": [1]}"_ba << 1LL << 6LL
                                          << u"expected ':' after the key, found '1'"_s << 0;
        QTest::newRow("in the array")
            << "{\"r\": [1,\n 2 3]}"_ba << 2LL << 4LL << u"missing comma"_s << 2;
        QTest::newRow("after the array")
            << "{\"r\": [1, 2],\n \"b\": tru}"_ba << 2LL << 7LL
            << u"invalid literal 'tru' (true, false or null expected)"_s << 0;
        // Places after the array are counted from its closing bracket, on its line or after.
        QTest::newRow("after the array, on the line of its end")
            << u"{\"r\": [\"\u00e9\",\n  \"\u00fc\"], \"b\": tru}"_s.toUtf8() << 2LL << 14LL
            << u"invalid literal 'tru' (true, false or null expected)"_s << 0;
        QTest::newRow("UTF-16LE, after the array, on the line of its end")
            << encoded(u"{\"r\": [\"\u00e9\",\n  \"\u00fc\"], \"b\": tru}"_s,
                       QStringConverter::Utf16LE)
            << 2LL << 14LL << u"invalid literal 'tru' (true, false or null expected)"_s << 0;
        QTest::newRow("the document left open")
            << "{\"r\": [1, 2]"_ba << 1LL << 13LL
            << u"unbalanced brackets: '}' missing at the end of the input"_s << 0;
        QTest::newRow("a second document after it")
            << "{\"r\": [1]}\n {}"_ba << 2LL << 2LL << u"trailing garbage after the object: '{'"_s
            << 0;
        // Named as the file holds it, as the record scanner names it.
        QTest::newRow("UTF-16LE, a character that is no value")
            << encoded(u"{\"a\": \uFF11, \"r\": [1]}"_s, QStringConverter::Utf16LE) << 1LL << 7LL
            << u"expected a value, found U+FF11 (bytes 11 FF)"_s << 0;
        // Faults among the elements that mislead the quick look for the array's end: the
        // problem is still the one among them.
        QTest::newRow("a bracket of the wrong kind closes the array early")
            << "{\"r\": [1, 2}, 3], \"b\": 0}"_ba << 1LL << 12LL
            << u"unbalanced brackets: '}' where ']' was expected"_s << 0;
        QTest::newRow("a bracket of the wrong kind inside a record")
            << "{\"r\": [0, [1}, 2], \"b\": 0}"_ba << 1LL << 13LL
            << u"unbalanced brackets: '}' where ']' was expected"_s << 1;
        QTest::newRow("a quote missing: the look finds no end")
            << "{\"r\": [1, \"a], \"b\": [2]}"_ba << 1LL << 17LL << u"missing comma"_s << 0;
    }

    void malformedDocument() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, line);
        QFETCH(qint64, column);
        QFETCH(QString, reason);
        QFETCH(int, kept);
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(1)}) {
            MemorySink sink;
            const RecordOutcome outcome = cutAt(input, u"/r"_s, 1, sink, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::Malformed);
            QCOMPARE(outcome.json.reason, reason);
            QCOMPARE(outcome.json.line, line);
            QCOMPARE(outcome.json.column, column);
            QCOMPARE(sink.pieces.size(), kept);
            QCOMPARE(outcome.pieces, kept);
        }
    }

    // Malformed arrays, on a line of their own inside a document and alone: the same problem
    // one line further down, and, when the text after the array still reads as the end of the
    // document, the same pieces before it, each in the document; else none.
    void arrayFaultsAsAlone_data() {
        QTest::addColumn<QByteArray>("array");
        QTest::addColumn<bool>("piecesKept");
        QTest::newRow("missing comma") << "[1, 2,\n 3 4, 5]"_ba << true;
        QTest::newRow("trailing comma") << "[{\"a\": 1}, {\"b\": 2},]"_ba << true;
        QTest::newRow("raw control character in a string") << "[\"x\", \"y\", \"a\tb\"]"_ba << true;
        QTest::newRow("bad escape") << "[\"x\", \"\\q\", 1]"_ba << true;
        QTest::newRow("bad literal after brackets in strings")
            << "[\"]\", \"}\", \"[\", nul]"_ba << true;
        QTest::newRow("an object left open") << "[1, {\"a\": [2]]"_ba << false;
        QTest::newRow("an array closed by a brace") << "[1, 2, 3}"_ba << false;
        QTest::newRow("a string never closed") << "[1, \"abc]"_ba << false;
        QTest::newRow("an escaped quote ends nothing") << "[1, \"a\\\"]"_ba << false;
    }

    void arrayFaultsAsAlone() {
        QFETCH(QByteArray, array);
        QFETCH(bool, piecesKept);
        for (const std::int64_t step : {std::int64_t(1) << 20, std::int64_t(3)}) {
            MemorySink alone;
            const RecordOutcome plain = cut(array, 1, alone, step);
            QCOMPARE(plain.problem, RecordOutcome::Problem::Malformed);
            MemorySink inside;
            const QByteArray document = "{\"n\": 2, \"r\":\n" + array + "\n, \"z\": [0]}\n";
            const RecordOutcome outcome = cutAt(document, u"/r"_s, 1, inside, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::Malformed);
            QCOMPARE(outcome.json.reason, plain.json.reason);
            QCOMPARE(outcome.json.line, plain.json.line + 1);
            QCOMPARE(outcome.json.column, plain.json.column);
            if (!piecesKept) {
                QCOMPARE(inside.begun, 0);
                continue;
            }
            QVERIFY(!alone.pieces.isEmpty());
            QCOMPARE(inside.pieces.size(), alone.pieces.size());
            for (qsizetype i = 0; i < alone.pieces.size(); ++i) {
                const QJsonValue piece = parsed(inside.pieces.at(i));
                QCOMPARE(valueAt(piece, pointer(u"/r"_s)), parsed(alone.pieces.at(i)));
                QCOMPARE(piece.toObject().value(u"z"_s), QJsonValue(QJsonArray{0}));
            }
        }
    }

    // The envelope is held up to its limit, counted in bytes of text before and after the
    // array; one byte more is refused before anything is written.
    void envelopeLimit_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("refused");
        const QByteArray input = R"({"a":"xxxx","r":[1,2],"b":0})"; // 17 bytes before, 8 after
        QTest::newRow("at the limit") << 25LL << false;
        QTest::newRow("one byte over") << 24LL << true;
        QTest::newRow("before alone over") << 16LL << true;
    }

    void envelopeLimit() {
        QFETCH(qint64, limit);
        QFETCH(bool, refused);
        MemorySink sink;
        const RecordOutcome outcome =
            cutAt(R"({"a":"xxxx","r":[1,2],"b":0})", u"/r"_s, 1, sink, 1 << 20, limit);
        QCOMPARE(outcome.problem,
                 refused ? RecordOutcome::Problem::Path : RecordOutcome::Problem::None);
        QCOMPARE(sink.pieces.size(), refused ? 0 : 2);
        QCOMPARE(sink.begun, refused ? 0 : 2);
        if (refused) {
            QCOMPARE(outcome.found.stage, Stage::EnvelopeTooLarge);
            QCOMPARE(outcome.found.size, limit);
        }
    }

    void envelopeLimitWords() {
        MemorySink sink;
        const QByteArray input = "{\"a\":\"" + QByteArray(17 << 20, 'x') + "\",\"r\":[1]}";
        const RecordOutcome outcome = cutAt(input, u"/r"_s, 1, sink);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::Path);
        QCOMPARE(outcome.reason, u"what surrounds the array at /r is larger than 16 MiB, the "
                                 "most held to be copied into every piece"_s);
        QCOMPARE(sink.begun, 0);
    }

    // A stop asked for while the input is looked through ends the run there, at its first
    // turn, before the rest is read and with nothing written: for the first line break of a
    // minified array, and for the envelope of an array.
    void stopWhileLooking_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("path");
        const QByteArray big = "[\"" + QByteArray(24 << 20, 'a') + "\"]";
        QTest::newRow("first line break") << big << QString();
        QTest::newRow("envelope") << "{\"r\":" + big + "}" << u"/r"_s;
    }

    void stopWhileLooking() {
        QFETCH(QByteArray, input);
        QFETCH(QString, path);
        CountingSource source(input);
        MemorySink sink;
        StopWhileLooking controls;
        bw::RecordOptions options{1, false};
        if (!path.isNull())
            options.choices.path = pointer(path);
        const RecordOutcome outcome = bw::CutRecords(source, sink, options, controls);
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(controls.looks, 1);
        QCOMPARE(controls.yields, 0);
        QCOMPARE(sink.begun, 0);
        QVERIFY2(source.given < input.size() / 2, qPrintable(QString::number(source.given)));
    }
};

QTEST_GUILESS_MAIN(TestRecordEnvelope)
#include "tst_recordenvelope.moc"
