// An array inside a document, cut from a file while the rest of the document is looked through
// beside the cut: the pieces are held unnamed until then, and must be those of the look done
// first (on the cutting thread), also when more pieces are held than the writers hold, when a
// piece is larger than a buffer, and when the text after the array turns out wrong.
#include "BothWays.h"

using namespace bw;
using namespace bw::test;

class TestHeldPieces final : public QObject, private BothWaysTest {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startTree()); }
    void cleanup() { endTree(); }

    void samePiecesBothWays_data() {
        samePiecesColumns();
        // More held than the writers hold.
        QTest::newRow("records, in a document larger than a read")
            << Records(3, RecordChoices{.path = ParseJsonPointer(u"/items")})
            << Document(1000, 2000) << "a.json" << 334;
        QTest::newRow("records, in a document larger than a read, JSON Lines out")
            << Records(3, RecordChoices{.format = RecordFormat::Lines,
                                        .path = ParseJsonPointer(u"/items")})
            << Document(1000, 2000) << "a.json" << 334;
        QTest::newRow("records, in a document, one piece larger than a buffer")
            << Records(0, RecordChoices{.path = ParseJsonPointer(u"/items")})
            << Document(1000, 2000) << "a.json" << 1;
    }
    void samePiecesBothWays() { samePieces(); }

    // The text after an array found wrong while the array is cut: as when it is found before,
    // no piece is left, and the array's own fault is told first.
    void envelopeFaults_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("problem"); // its start
        QTest::newRow("garbage after the document") << Document(1000, 2000, "}\nx\n") << "0 1 0"
                                                    << "trailing garbage";
        QTest::newRow("a member left open after the array")
            << Document(1000, 2000, ", \"after\": [1, 2}\n") << "0 1 0"
            << "expected";
        QTest::newRow("a fault in the array, and garbage after it")
            << Document(1000, 2000, "}\nx\n", 700) << "0 1 0"
            << "invalid literal";
        // Pieces before the fault are complete, as the text after the array is sound.
        QTest::newRow("a fault in the array alone") << Document(1000, 2000, "}\n", 700) << "233 1 0"
                                                    << "invalid literal";
    }
    void envelopeFaults() {
        QFETCH(QByteArray, text);
        QFETCH(QString, result);
        QFETCH(QString, problem);
        const QString path = input(QStringLiteral("a.json"), text);
        const Outcome outcome =
            bothWays(Records(3, RecordChoices{.path = ParseJsonPointer(u"/items")}), path);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.results, QStringList{result});
        QCOMPARE(outcome.problems.size(), 1);
        QVERIFY2(outcome.problems[0].section(QLatin1Char('|'), 7).contains(problem),
                 qPrintable(outcome.problems[0]));
        QCOMPARE(outcome.files.size(), result.section(QLatin1Char(' '), 0, 0).toInt());
    }
};

QTEST_GUILESS_MAIN(TestHeldPieces)
#include "tst_heldpieces.moc"
