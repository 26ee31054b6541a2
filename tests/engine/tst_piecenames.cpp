/*
 * Checks the names given to output pieces. OutputBase combines a folder and the input's path into
 * a base, and PiecePath adds the piece number to that base. Each row of outputNames_data is passed
 * through both calls and compared with its expected path, and in every row the expected name ends
 * in .json.
 */
#include "engine/pieces/PieceNames.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPieceNames final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outputNames_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("beside input")
            << u"/data/"_s << u"/data/people.json"_s << qint64(1) << u"/data/people_split1.json"_s;
        QTest::newRow("chosen folder")
            << u"/out"_s << u"/data/people.json"_s << qint64(2) << u"/out/people_split2.json"_s;
        QTest::newRow("folder ending in separator")
            << u"/out/"_s << u"/data/people.json"_s << qint64(3) << u"/out/people_split3.json"_s;
        // Only the last dot starts the extension, so the stem keeps a.b.
        QTest::newRow("two dots") << u"/d/"_s << u"/d/a.b.json"_s << qint64(1)
                                  << u"/d/a.b_split1.json"_s;
        // A name that is only a dot and an extension is kept whole as the stem.
        QTest::newRow("only a dot")
            << u"/d/"_s << u"/d/.json"_s << qint64(1) << u"/d/.json_split1.json"_s;
        QTest::newRow("no extension")
            << u"/d/"_s << u"/d/people"_s << qint64(1) << u"/d/people_split1.json"_s;
        QTest::newRow("tenth, no leading zero")
            << u"/d/"_s << u"/d/data.json"_s << qint64(10) << u"/d/data_split10.json"_s;
        // A null folder leaves the relative name without a directory.
        QTest::newRow("relative input, no folder")
            << QString() << u"people.json"_s << qint64(1) << u"people_split1.json"_s;
        QTest::newRow("beyond 16 bits")
            << u"/d"_s << u"/d/p.json"_s << qint64(40000) << u"/d/p_split40000.json"_s;
    }
    void outputNames() {
        QFETCH(QString, folder);
        QFETCH(QString, input);
        QFETCH(qint64, number);
        QFETCH(QString, expected);
        QCOMPARE(bw::PiecePath(bw::OutputBase(folder, input), number), expected);
    }
};

QTEST_GUILESS_MAIN(TestPieceNames)
#include "tst_piecenames.moc"
