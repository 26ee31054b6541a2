// Pieces written on the writer threads against the same run on the cutting thread: the same files
// byte for byte, the same counts and the same problems, also when a piece fails late or the run
// is stopped.
#include "BothWays.h"

using namespace bw;
using namespace bw::test;

class TestPieceQueue final : public QObject, private BothWaysTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startTree()); }
    void cleanup() { endTree(); }

    void samePiecesBothWays_data() {
        samePiecesColumns();
        QTest::newRow("tags, a piece each") << Tags(1) << Objects(300) << "a.json" << 300;
        QTest::newRow("tags, seven a piece") << Tags(7) << Objects(300) << "a.json" << 43;
        QTest::newRow("tags, UTF-16") << Tags(2) << Utf16(Objects(60)) << "a.json" << 30;
        // More than the writer's buffer: written on the cutting thread between whole ones.
        QTest::newRow("tags, a long line") << Tags(1) << Objects(20, 9, 3 << 20) << "a.json" << 20;
        QTest::newRow("records, array") << Records(3) << Objects(100) << "a.json" << 34;
        QTest::newRow("records, JSON Lines") << Records(10) << JsonLines(205) << "a.jsonl" << 21;
        QTest::newRow("records, UTF-16") << Records(4) << Utf16(JsonLines(40)) << "a.jsonl" << 10;
        QTest::newRow("records, at most 1000 bytes")
            << Records(0, RecordChoices{.maxBytes = 1000}) << JsonLines(120) << "a.jsonl" << -1;
        // Pieces ended by size: the record that did not fit begins the next piece's buffer,
        // also when the closing (here the document after the array) is longer than the gap.
        QTest::newRow("records, array at most 700 bytes")
            << Records(0, RecordChoices{.maxBytes = 700}) << Objects(100) << "a.json" << -1;
        QTest::newRow("records, UTF-16 at most 900 bytes")
            << Records(0, RecordChoices{.maxBytes = 900}) << Utf16(Objects(60)) << "a.json" << -1;
        QTest::newRow("records, in a document, at most 800 bytes")
            << Records(2, RecordChoices{.maxBytes = 800, .path = ParseJsonPointer(u"/items")})
            << "{\"items\": " + Objects(80) + ", \"after\": \"" + QByteArray(300, 'a') + "\"}\n"
            << "a.json" << -1;
        QTest::newRow("records, by group") << ByTeam(5) << JsonLines(60) << "a.jsonl" << 12;
        // More than the groups' writer holds: the cutter waits for room.
        QTest::newRow("records, by group, many bytes")
            << ByTeam(1000) << JsonLines(30000) << "a.jsonl" << 30;
        QTest::newRow("records, by group, many pieces")
            << ByTeam(1) << Teams(6000) << "a.jsonl" << 6000;
        // Pieces larger than a group's buffer ended by size: their ends are read back.
        QTest::newRow("records, by group, at most 30000 bytes")
            << ByTeam(0, 30000) << JsonLines(1500) << "a.jsonl" << -1;
        // Records longer than a group's buffer, in pieces smaller than the bytes the writer
        // gathers for one: the record that did not fit is read back while it waits there.
        QTest::newRow("records, by group, at most 12000 bytes")
            << ByTeam(0, 12000) << Teams(300, -1, 0, 2500) << "a.jsonl" << -1;
        // A piece's bytes in many batches, and a record longer than a batch or than the bytes
        // gathered, written in parts or at once.
        QTest::newRow("records, by group, a record of 200000 bytes")
            << ByTeam(0) << Teams(3000, 1600, 200000) << "a.jsonl" << 3;
        // More pieces gathering than the writer gives buffers to: the others written at once.
        QTest::newRow("records, by group, 1100 values gathering")
            << ByTeam(0) << Values(3300, 1100, 1100) << "a.jsonl" << 1100;
        // More values than pieces may be open: the least recently used completed, many a batch.
        QTest::newRow("records, by group, 5000 values in turn")
            << ByTeam(0) << Values(10000, 5000, 40) << "a.jsonl" << 10000;
    }
    void samePiecesBothWays() { samePieces(); }

    // A piece refused when it is named (a link stands at its name) fails on the writer thread:
    // reported for it as on the cutting thread, and no piece after it is named.
    void lateRefusal_data() {
        QTest::addColumn<SplitWay>("way");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<int>("before"); // pieces named before it
        QTest::newRow("tags, a middle piece") << Tags(1) << Objects(40) << "a.json"
                                              << "a_split3.json" << 2;
        QTest::newRow("tags, the last piece") << Tags(1) << Objects(40) << "a.json"
                                              << "a_split40.json" << 39;
        QTest::newRow("records, a middle piece") << Records(2) << JsonLines(40) << "a.jsonl"
                                                 << "a_split5.jsonl" << 4;
        QTest::newRow("records by size, a middle piece")
            << Records(0, RecordChoices{.maxBytes = 300}) << JsonLines(40) << "a.jsonl"
            << "a_split4.jsonl" << 3;
        // The third piece of t1 completes with record 16, after three of t0 and two of t2.
        QTest::newRow("records by group, a middle piece") << ByTeam(2) << Teams(40) << "a.jsonl"
                                                          << "a_t1_split3.jsonl" << 7;
        // t2's first piece completes with record 5, after t0's and t1's.
        QTest::newRow("records by group, a first piece") << ByTeam(2) << Teams(40) << "a.jsonl"
                                                         << "a_t2.jsonl" << 2;
    }
    void lateRefusal() {
        QFETCH(SplitWay, way);
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, linkName);
        QFETCH(int, before);
        const QString path = input(name, text);
        const Outcome outcome = bothWays(way, path, 0, [&](const QString& out) {
            QVERIFY(QFile::link(path, out + QLatin1Char('/') + linkName));
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.results, QStringList{QStringLiteral("%1 1 0").arg(before)});
        QCOMPARE(outcome.problems.size(), 1);
        QVERIFY2(outcome.problems[0].startsWith(QStringLiteral("%1|0|OUT/%2|")
                                                    .arg(int(Problem::Stage::RefusedPiece))
                                                    .arg(linkName)),
                 qPrintable(outcome.problems[0]));
        QCOMPARE(outcome.files.size(), before + 1); // the pieces before it, and the link
        QCOMPARE(outcome.files.value(linkName), text);
    }

    // A write that fails on the writer thread (the file may grow no further) names the part and
    // the bytes written, as on the cutting thread; the piece is removed and none after it named.
    void lateWriteFailure() {
        const QString path = input(QStringLiteral("a.json"), Objects(30, 6, 5000));
        const FileSizeLimit limit(4000);
        const Outcome outcome = bothWays(Tags(1), path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.results, QStringList{QStringLiteral("6 1 0")});
        QCOMPARE(outcome.problems.size(), 1);
        QVERIFY2(
            outcome.problems[0].startsWith(QStringLiteral("%1|%2|OUT/a_split7.json|%3|0|1|4000|")
                                               .arg(int(Problem::Stage::WritePiece))
                                               .arg(EFBIG)
                                               .arg(int(Problem::PiecePart::Line))),
            qPrintable(outcome.problems[0]));
        QCOMPARE(outcome.files.size(), 6);
    }

    // A group's write that fails on its writer thread, at the piece's first bytes that do not
    // fit or at the buffer that reaches the limit: as on the cutting thread, the piece removed
    // and none named after it.
    void lateGroupWriteFailure_data() {
        QTest::addColumn<SplitWay>("way");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<int>("before");
        // Record 31 (of t1) makes its piece of records 25, 28 and 31 too large when it ends.
        QTest::newRow("when complete")
            << ByTeam(3) << Teams(60, 31, 5000) << "a_t1_split4.jsonl" << 10;
        // t0's one piece passes the limit with its first buffer, long before the others
        // complete theirs, which also pass it.
        QTest::newRow("a buffer") << ByTeam(0) << Teams(600, -1, 0, 200) << "a_t0.jsonl" << 0;
        // Record 1500 (of t0) fails its piece when named, among hundreds of pieces handed over
        // in the same batch: those before it named, none after.
        QTest::newRow("in the middle of a batch")
            << ByTeam(2) << Teams(3000, 1500, 5000) << "a_t0_split251.jsonl" << 750;
    }
    void lateGroupWriteFailure() {
        QFETCH(SplitWay, way);
        QFETCH(QByteArray, text);
        QFETCH(QString, piece);
        QFETCH(int, before);
        const QString path = input(QStringLiteral("a.jsonl"), text);
        const FileSizeLimit limit(4000);
        const Outcome outcome = bothWays(way, path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.results, QStringList{QStringLiteral("%1 1 0").arg(before)});
        QCOMPARE(outcome.problems.size(), 1);
        QVERIFY2(outcome.problems[0].startsWith(QStringLiteral("%1|%2|OUT/%3|0|0|1|4000|")
                                                    .arg(int(Problem::Stage::WritePiece))
                                                    .arg(EFBIG)
                                                    .arg(piece)),
                 qPrintable(outcome.problems[0]));
        QCOMPARE(outcome.files.size(), before);
    }

    // A stop closes the open piece and lets the writer finish those handed to it: only
    // complete pieces remain, each as the cutting thread writes it.
    void stopLeavesCompletePieces_data() {
        QTest::addColumn<SplitWay>("way");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("tags") << Tags(1) << Objects(400) << "a.json";
        QTest::newRow("records") << Records(1) << JsonLines(400) << "a.jsonl";
        QTest::newRow("records by group") << ByTeam(1) << Teams(400) << "a.jsonl";
        QTest::newRow("records in a document")
            << Records(1, RecordChoices{.path = ParseJsonPointer(u"/items")}) << Document(399, 3000)
            << "a.json";
    }
    void stopLeavesCompletePieces() {
        QFETCH(SplitWay, way);
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        const QString path = input(name, text);
        const Outcome whole = bothWays(way, path);
        const Outcome stopped = bothWays(way, path, 50);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stopped.results.size(), 1);
        const QStringList result = stopped.results[0].split(QLatin1Char(' '));
        QCOMPARE(result.mid(1), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        const int pieces = result[0].toInt();
        QVERIFY2(pieces > 1 && pieces < 400, qPrintable(stopped.results[0]));
        QCOMPARE(stopped.files.size(), pieces);
        for (const QString& file : stopped.files.keys())
            QCOMPARE(stopped.files.value(file), whole.files.value(file));
    }
};

QTEST_GUILESS_MAIN(TestPieceQueue)
#include "tst_piecequeue.moc"
