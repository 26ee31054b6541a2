// Record pieces by group: every record goes to the pieces of its value at a pointer, in input
// order, and each value's name in file names is safe and its own. A real parser reads the
// pieces back.
#include "RecordTestSupport.h"
#include "engine/records/GroupValue.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::RecordOutcome;

namespace {

bw::RecordOptions groupOptions(const QString& pointer, qint64 perPiece = 0, qint64 maxBytes = 0,
                               int openGroups = bw::RecordGroups::kOpenLimit) {
    bw::RecordOptions options{perPiece, false};
    options.choices.maxBytes = maxBytes;
    options.choices.groupBy = bw::ParseJsonPointer(pointer);
    options.openGroups = openGroups;
    return options;
}

// The value at pointer in record; undefined when it has none.
QJsonValue valueAt(QJsonValue record, const QString& pointer) {
    const std::optional<bw::JsonPointer> parsed = bw::ParseJsonPointer(pointer);
    for (const std::string& token : parsed->tokens) {
        if (!record.isObject())
            return QJsonValue(QJsonValue::Undefined);
        record = record.toObject().value(QString::fromStdString(token));
    }
    return record;
}

QString groupOf(const QString& name) {
    return name.left(name.lastIndexOf(QLatin1Char('#')));
}

qint64 numberOf(const QString& name) {
    return name.mid(name.lastIndexOf(QLatin1Char('#')) + 1).toLongLong();
}

// The name of the group of a lone record holding value at /k.
QString nameOf(const QByteArray& value) {
    MemorySink sink;
    CountingControls controls;
    const RecordOutcome outcome =
        cut("[{\"k\": " + value + "}]", groupOptions(u"/k"_s), sink, controls, 1 << 20);
    if (outcome.problem != RecordOutcome::Problem::None || sink.names.size() != 1)
        return u"(failed)"_s;
    return groupOf(sink.names.constFirst());
}

// The "n" of the records in a group's pieces, the pieces in their numbers' order, by group.
QMap<QString, QList<qint64>> numbersByGroup(const MemorySink& sink) {
    QMap<QString, QMap<qint64, QByteArray>> pieces;
    for (qsizetype i = 0; i < sink.pieces.size(); ++i)
        pieces[groupOf(sink.names.at(i))][numberOf(sink.names.at(i))] = sink.pieces.at(i);
    QMap<QString, QList<qint64>> numbers;
    for (auto group = pieces.cbegin(); group != pieces.cend(); ++group)
        for (const QByteArray& piece : group.value())
            for (const QJsonValue& record : recordsOf(piece, true).value_or(QJsonArray()))
                numbers[group.key()].append(record.toObject().value(u"n"_s).toInteger(-1));
    return numbers;
}

} // namespace

class TestRecordGroups final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data() {
        QTest::addColumn<QByteArray>("value"); // as written in the record
        QTest::addColumn<QString>("name");

        QTest::newRow("a plain string") << QByteArray(R"("ann")") << u"ann"_s;
        QTest::newRow("escapes decoded") << QByteArray(R"("\u0061nn")") << u"ann"_s;
        QTest::newRow("letters of any script") << QByteArray(R"("Zürich 東")") << u"Zürich 東"_s;
        QTest::newRow("a slash") << QByteArray(R"("a/b")") << u"a%2Fb"_s;
        QTest::newRow("a percent sign") << QByteArray(R"("a%2Fb")") << u"a%252Fb"_s;
        QTest::newRow("dot dot") << QByteArray(R"("..")") << u"%2E."_s;
        QTest::newRow("a leading dot") << QByteArray(R"(".hidden")") << u"%2Ehidden"_s;
        QTest::newRow("control characters")
            << QByteArray(R"("a\u0001b\nc\u007f")") << u"a%01b%0Ac%7F"_s;
        QTest::newRow("a number") << QByteArray("42") << u"42"_s;
        QTest::newRow("a number as written") << QByteArray("-1.50e3") << u"-1.50e3"_s;
        QTest::newRow("a string of digits") << QByteArray(R"("42")") << u"%342"_s;
        QTest::newRow("null") << QByteArray("null") << u"null"_s;
        QTest::newRow("the string null") << QByteArray(R"("null")") << u"%6Eull"_s;
        QTest::newRow("true") << QByteArray("true") << u"true"_s;
        QTest::newRow("the string none") << QByteArray(R"("none")") << u"%6Eone"_s;
        QTest::newRow("an object, compact") << QByteArray(R"({ "a" : [1, 2],"b":"x y" })")
                                            << u"{%22a%22%3A[1,2],%22b%22%3A%22x y%22}"_s;
        QTest::newRow("a string like an object") << QByteArray(R"("{a}")") << u"%7Ba}"_s;
        QTest::newRow("like a later piece of another value")
            << QByteArray(R"("x_split2")") << u"x%5Fsplit2"_s;
        QTest::newRow("a tilde") << QByteArray(R"("a~b")") << u"a%7Eb"_s;
        QTest::newRow("the empty string") << QByteArray(R"("")") << QString();
    }
    void names() {
        QFETCH(QByteArray, value);
        QFETCH(QString, name);
        QCOMPARE(nameOf(value), name);
    }

    // Values that a simpler rule would give one name, and long ones alike in their first bytes:
    // every one gets its own, and every name is safe for a file.
    void distinctNames() {
        const QByteArray longer(300, 'x');
        const QList<QByteArray> values{R"("a/b")",
                                       R"("a%2Fb")",
                                       R"("42")",
                                       "42",
                                       "42.0",
                                       R"("null")",
                                       "null",
                                       R"("none")",
                                       R"("true")",
                                       "true",
                                       R"("x_split2")",
                                       R"("x%5Fsplit2")",
                                       R"("..")",
                                       R"("%2E.")",
                                       "{}",
                                       R"("{}")",
                                       "[]",
                                       R"("[]")",
                                       R"("a\u0000")",
                                       R"("a\u0001")",
                                       "\"" + longer + "\"",
                                       "\"" + longer + "y\"",
                                       "\"" + longer + "z\"",
                                       "{\"k\": \"" + longer + "\"}",
                                       "{\"k\": \"" + longer + "!\"}"};
        QSet<QString> names{u"none"_s}; // the records without the value
        for (const QByteArray& value : values) {
            const QString name = nameOf(value);
            QVERIFY2(!names.contains(name), value.constData());
            names.insert(name);
            QVERIFY2(!name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.')),
                     qPrintable(name));
            QVERIFY2(name.toUtf8().size() <= 120, qPrintable(name));
            for (const QChar c : name)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F, qPrintable(name));
        }
    }

    // Records as they come, by their value at the pointer; each row names the pieces in the
    // order they are completed.
    void groups_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("jsonLines");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<qint64>("perPiece");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("openGroups");
        QTest::addColumn<QStringList>("pieces");

        const QByteArray users = "[\n  {\"n\": 1, \"u\": \"ann\"},\n  {\"n\": 2, \"u\": \"bob\"},\n"
                                 "  {\"n\": 3},\n  {\"n\": 4, \"u\": \"ann\"},\n"
                                 "  {\"n\": 5, \"u\": \"ann\"},\n  {\"n\": 6, \"u\": \"bob\"}\n]\n";
        QTest::newRow("one piece a value") << users << false << u"/u"_s << 0LL << 0LL << 16
                                           << QStringList{u"none#1"_s, u"ann#1"_s, u"bob#1"_s};
        QTest::newRow("with a count")
            << users << false << u"/u"_s << 2LL << 0LL << 16
            << QStringList{u"ann#1"_s, u"bob#1"_s, u"none#1"_s, u"ann#2"_s};
        // A piece of k of these records is 24k + 3 bytes: "[", the line break,
        // indentation and record each, the commas and "\n]\n".
        QTest::newRow("with a byte limit")
            << users << false << u"/u"_s << 0LL << 51LL << 16
            << QStringList{u"ann#1"_s, u"bob#1"_s, u"none#1"_s, u"ann#2"_s};
        QTest::newRow("one byte under two")
            << users << false << u"/u"_s << 0LL << 50LL << 16
            << QStringList{u"ann#1"_s, u"ann#2"_s, u"bob#1"_s, u"none#1"_s, u"ann#3"_s, u"bob#2"_s};
        // Records longer than a group piece's write buffer move on to the next piece whole.
        const QByteArray longer(100'000, 'x');
        const QByteArray longRecords = "[{\"u\": \"a\", \"t\": \"" + longer +
                                       "\"},\n{\"u\": \"b\", \"t\": \"" + longer +
                                       "\"},\n{\"t\": \"" + longer + "\", \"u\": \"a\"}]";
        QTest::newRow("long records by size") << longRecords << false << u"/u"_s << 0LL << 150'000LL
                                              << 16 << QStringList{u"a#1"_s, u"b#1"_s, u"a#2"_s};
        QTest::newRow("more values than open pieces")
            << users << false << u"/u"_s << 0LL << 0LL << 2
            << QStringList{u"ann#1"_s, u"bob#1"_s, u"none#1"_s, u"ann#2"_s, u"bob#2"_s};
        QTest::newRow("one open piece")
            << users << false << u"/u"_s << 0LL << 0LL << 1
            << QStringList{u"ann#1"_s, u"bob#1"_s, u"none#1"_s, u"ann#2"_s, u"bob#2"_s};
        const QByteArray lines = "{\"n\":1,\"a\":{\"c\":\"DE\"}}\n{\"n\":2,\"a\":{\"c\":\"FR\"}}\n"
                                 "{\"n\":3,\"a\":\"DE\"}\n{\"n\":4,\"a\":{\"c\":\"DE\"}}\n"
                                 "[1, 2]\n\"DE\"\n";
        QTest::newRow("JSON Lines, nested, and records without the member")
            << lines << true << u"/a/c"_s << 0LL << 0LL << 16
            << QStringList{u"FR#1"_s, u"DE#1"_s, u"none#1"_s};
        // The value comes last, after a member of the same name deeper in, and names are
        // compared as decoded; only the first of two equal names counts.
        const QByteArray late =
            R"([{"x": {"u": "in"}, "y": [{"u": "in"}], "\u0075": "out"}, {"u": "a", "u": "b"}])";
        QTest::newRow("the value at the end of its record")
            << late << false << u"/u"_s << 0LL << 0LL << 16 << QStringList{u"out#1"_s, u"a#1"_s};
    }
    void groups() {
        QFETCH(QByteArray, input);
        QFETCH(bool, jsonLines);
        QFETCH(QString, pointer);
        QFETCH(qint64, perPiece);
        QFETCH(qint64, maxBytes);
        QFETCH(int, openGroups);
        QFETCH(QStringList, pieces);
        const std::optional<QJsonArray> expected = recordsOf(input, jsonLines);
        QVERIFY(expected.has_value());

        for (const qint64 step : {1LL, 7LL, 1LL << 20}) {
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome = cut(
                input, groupOptions(pointer, perPiece, maxBytes, openGroups), sink, controls, step);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(sink.names, pieces);
            QCOMPARE(outcome.pieces, pieces.size());
            QCOMPARE(outcome.records, expected->size());
            QCOMPARE(sink.discarded, 0);
            // Each group's pieces in their numbers' order hold its records in input order.
            QMap<QString, QMap<qint64, QJsonArray>> groups;
            for (qsizetype i = 0; i < sink.pieces.size(); ++i) {
                const std::optional<QJsonArray> records = recordsOf(sink.pieces.at(i), jsonLines);
                QVERIFY2(records.has_value(), sink.pieces.at(i).constData());
                QVERIFY(!records->isEmpty());
                if (maxBytes > 0 && records->size() > 1)
                    QVERIFY(sink.pieces.at(i).size() <= maxBytes);
                if (perPiece > 0)
                    QVERIFY(records->size() <= perPiece);
                groups[groupOf(sink.names.at(i))][numberOf(sink.names.at(i))] = *records;
            }
            for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
                QJsonArray held;
                for (const QJsonArray& piece : group.value())
                    for (const QJsonValue& record : piece)
                        held.append(record);
                const QJsonValue value = valueAt(held.first(), pointer);
                QJsonArray wanted;
                for (const QJsonValue& record : *expected)
                    if (valueAt(record, pointer) == value)
                        wanted.append(record);
                QCOMPARE(held, wanted);
            }
        }
    }

    // One value written two ways is one group, also when its piece is completed to make room
    // between its records and when it is too long to be found again by its text.
    void spellingsShareAGroup_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("name");
        const QByteArray longer(200, 'z');
        QTest::newRow("a letter as an escape")
            << QByteArray(R"("u1")") << QByteArray(R"("\u00751")") << u"u1"_s;
        QTest::newRow("a two-byte character as an escape")
            << QByteArray("\"\xC3\xA9\"") << QByteArray(R"("\u00E9")") << u"é"_s;
        QTest::newRow("an escaped solidus")
            << QByteArray(R"("a/b")") << QByteArray(R"("a\/b")") << u"a%2Fb"_s;
        QTest::newRow("an object with blanks")
            << QByteArray(R"({"c":1})") << QByteArray(R"({ "c" : 1 })") << u"{%22c%22%3A1}"_s;
        QTest::newRow("a long string") << "\"" + longer + '"' << "\"\\u007a" + longer.mid(1) + '"'
                                       << nameOf('"' + longer + '"');
    }
    void spellingsShareAGroup() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, name);
        QVERIFY(name != u"(failed)"_s);
        const QByteArray input = "{\"n\": 0, \"k\": " + first + "}\n{\"n\": 1, \"k\": \"x\"}\n" +
                                 "{\"n\": 2, \"k\": " + second + "}\n{\"n\": 3, \"k\": " + first +
                                 "}\n{\"n\": 4, \"k\": " + second + "}\n";
        for (const int openGroups : {16, 1}) {
            MemorySink sink;
            CountingControls controls;
            const RecordOutcome outcome =
                cut(input, groupOptions(u"/k"_s, 0, 0, openGroups), sink, controls, 1 << 20);
            QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
            QCOMPARE(outcome.records, 5);
            const QMap<QString, QList<qint64>> numbers = numbersByGroup(sink);
            QCOMPARE(numbers.size(), 2);
            QCOMPARE(numbers.value(u"x"_s), QList<qint64>{1});
            QCOMPARE(numbers.value(name), (QList<qint64>{0, 2, 3, 4}));
            QCOMPARE(sink.names.count(name + u"#1"_s), 1);
            // With one piece open at a time, x's record completes the first piece.
            QCOMPARE(sink.names.size(), openGroups == 1 ? 3 : 2);
        }
    }

    // Many values in turn, more than the table of values' texts first holds: each value's
    // records in its own pieces, in order; with fewer pieces open than values, every record
    // completes a piece of another value, so each is a piece of its own.
    void manyValues_data() {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("openGroups");
        QTest::addColumn<int>("piecesEach");
        QTest::newRow("all open") << 300 << 400 << 1;
        QTest::newRow("one value more than open pieces") << 300 << 299 << 3;
        QTest::newRow("few open") << 300 << 7 << 3;
    }
    void manyValues() {
        QFETCH(int, values);
        QFETCH(int, openGroups);
        QFETCH(int, piecesEach);
        constexpr int kRounds = 3;
        QByteArray input;
        for (int n = 0; n < values * kRounds; ++n)
            input += "{\"n\":" + QByteArray::number(n) + ",\"k\":\"v" +
                     QByteArray::number(n % values) + "\"}\n";
        MemorySink sink;
        CountingControls controls;
        const RecordOutcome outcome =
            cut(input, groupOptions(u"/k"_s, 0, 0, openGroups), sink, controls, 4096);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(outcome.records, values * kRounds);
        QCOMPARE(outcome.pieces, values * piecesEach);
        QCOMPARE(sink.names.size(), values * piecesEach);
        const QMap<QString, QList<qint64>> numbers = numbersByGroup(sink);
        QCOMPARE(numbers.size(), values);
        for (int v = 0; v < values; ++v) {
            const QString name = u"v"_s + QString::number(v);
            QCOMPARE(numbers.value(name), (QList<qint64>{v, v + values, v + 2 * values}));
            QCOMPARE(sink.names.count(name + u"#"_s + QString::number(piecesEach)), 1);
        }
    }

    // A record far larger than what is staged in memory, its value at its end, in UTF-16
    // input whose characters take two and three bytes in UTF-8: it comes out whole.
    void longRecordStaged() {
        const QString text = u"é東"_s.repeated(400'000); // 2 MiB of UTF-8
        const QString input = u"[{\"t\": \"%1\", \"u\": \"big\"}, {\"u\": \"small\"}]"_s.arg(text);
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QByteArray wide = encoder(input);
        MemorySink sink;
        CountingControls controls;
        const RecordOutcome outcome = cut(wide, groupOptions(u"/u"_s), sink, controls, 65'536);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(sink.names, (QStringList{u"big#1"_s, u"small#1"_s}));
        const std::optional<QJsonArray> big = recordsOf(sink.pieces.at(0), false);
        QVERIFY(big.has_value());
        QCOMPARE(big->at(0).toObject().value(u"t"_s).toString(), text);
    }

    // A problem removes the pieces still open; those completed before it stay and are counted,
    // also one that a value's record completed by moving on past the byte limit.
    void problemRemovesOpenPieces_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("discarded");
        QTest::newRow("completed to make room")
            << QByteArray(R"([{"u": "a"}, {"u": "b"}, {"u": "c"}, {"u": "a", ])") << 0LL
            << QStringList{u"a#1"_s} << 2; // b and c
        QTest::newRow("completed by size")
            << QByteArray(R"([{"u": "a"}, {"u": "a", "t": 12}, {"u": "b"}, {"u": "a", ])") << 30LL
            << QStringList{u"a#1"_s} << 2; // a#2 and b
    }
    void problemRemovesOpenPieces() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, maxBytes);
        QFETCH(QStringList, kept);
        QFETCH(int, discarded);
        MemorySink sink;
        CountingControls controls;
        const RecordOutcome outcome =
            cut(input, groupOptions(u"/u"_s, 0, maxBytes, 2), sink, controls, 1 << 20);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::Malformed);
        QCOMPARE(sink.names, kept);
        QCOMPARE(sink.discarded, discarded);
        QCOMPARE(outcome.pieces, kept.size());
    }
};

QTEST_GUILESS_MAIN(TestRecordGroups)
#include "tst_recordgroups.moc"
