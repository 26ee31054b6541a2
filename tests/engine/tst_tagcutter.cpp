// The tag cutter in memory: a byte source and a piece sink, no files.
#include "MemoryEnds.h"
#include "ReferenceCut.h"
#include "SplitTestSupport.h"
#include "engine/tags/TagMatcher.h"
#include "engine/tags/TagSplitter.h"

#include <QStringEncoder>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using bw::Problem;
using bw::test::joinLines;
using bw::test::kPeopleLines;
using bw::test::MemorySink;
using bw::test::MemorySource;
using bw::test::RecordingControls;
Q_DECLARE_METATYPE(bw::Problem::PiecePart)

namespace {

const QByteArray kPeople = joinLines(kPeopleLines, "\n");

// Tag lines as the quick pass counts them and as it must leave them to the line-by-line path:
// two on one line, several in a row, one spelt with a long s and a long s without it, CR LF
// lines, no final break.
QByteArray mixedTagLines() {
    QByteArray text = "[\n";
    for (int i = 0; i < 40; ++i) {
        switch (i % 5) {
        case 0:
            text += "{\"firstName\": " + QByteArray::number(i) + ", \"firstName\": 0},\n";
            break;
        case 1:
            text += "{\"firstName\": " + QByteArray::number(i) + "},\r\n\"FirstName\": 1,\n";
            break;
        case 2:
            text +=
                "{\"fir\xC5\xBFtName\": " + QByteArray::number(i) + "},\n\"s\": \"\xC5\xBF\",\n";
            break;
        default:
            text += "{\"age\": " + QByteArray::number(i) + ",\n\"firstName\": \"x\"},\n";
        }
    }
    return text + "{\"firstName\": \"last\"}";
}

bw::CutOutcome cut(MemorySource& source, MemorySink& sink, RecordingControls& controls,
                   std::int64_t x) {
    return bw::CutTags(source, sink, x, controls, u"people.json"_s);
}

} // namespace

class TestTagCutter final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever the read sizes, the pieces are those of the plain reference cut.
    void cutsLikeTheReference_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<qint64>("x");
        QTest::addColumn<qint64>("step");
        QTest::newRow("every tag") << kPeople << u"firstName"_s << 1LL << (1LL << 20);
        QTest::newRow("every 2nd, a byte a read") << kPeople << u"firstName"_s << 2LL << 1LL;
        QTest::newRow("CR LF, 3 bytes a read")
            << joinLines(kPeopleLines, "\r\n") << u"FIRSTNAME"_s << 1LL << 3LL;
        QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF"_ba + kPeople << u"age"_s << 1LL << 2LL;
        QTest::newRow("no colon: the last line only")
            << "[\n1,\n2\n]"_ba << u"a"_s << 1LL << (1LL << 20);
        QTest::newRow("tag never found") << kPeople << u"nobody"_s << 1LL << 5LL;
        QTest::newRow("empty") << QByteArray() << u"a"_s << 1LL << 1LL;
        for (const qint64 x : {2LL, 3LL, 7LL}) {
            QTest::addRow("every %lld, mixed tag lines", x)
                << mixedTagLines() << u"firstName"_s << x << (1LL << 20);
            QTest::addRow("every %lld, mixed tag lines, 7 bytes a read", x)
                << mixedTagLines() << u"firstName"_s << x << 7LL;
        }
    }
    void cutsLikeTheReference() {
        QFETCH(QByteArray, input);
        QFETCH(QString, tag);
        QFETCH(qint64, x);
        QFETCH(qint64, step);
        MemorySource source(input, step);
        MemorySink sink;
        RecordingControls controls(tag);
        const bw::CutOutcome outcome = cut(source, sink, controls, x);
        QCOMPARE(sink.pieces, bw::test::ReferenceCut(input, tag, x));
        QCOMPARE(outcome.pieces, sink.pieces.size());
        QVERIFY(!outcome.failed);
        QVERIFY(controls.problems.empty());
    }

    // A line too long to hold whole is looked at part after part, split anywhere: the tag is
    // found as in the whole line, after a byte that is no UTF-8 too (a decoder that meets the
    // start of a character at the end of one part may take the quote that begins the next).
    void longLineIsSearchedAcrossParts_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("holds");
        QTest::newRow("plain") << "{\"firstName\": 1}"_ba << true;
        QTest::newRow("after a byte that is no UTF-8") << "x\"\xED\"FirstName\": 1"_ba << true;
        QTest::newRow("spelt with a long s") << "\"fir\xC5\xBFtName\": 1"_ba << true;
        QTest::newRow("without the colon") << "\"\xED\"firstName\" 1"_ba << false;
    }
    void longLineIsSearchedAcrossParts() {
        QFETCH(QByteArray, line);
        QFETCH(bool, holds);
        bw::TagMatcher tag;
        tag.setTag(u"firstName"_s);
        for (qsizetype cut = 0; cut <= line.size(); ++cut) {
            bw::PartSearch search(tag);
            search.feed(QByteArrayView(line).first(cut));
            search.feed(QByteArrayView(line).sliced(cut));
            QVERIFY2(search.found() == holds, qPrintable(u"split at %1"_s.arg(cut)));
        }
    }

    // UTF-16 and UTF-32 input of either byte order gives UTF-16LE pieces behind FF FE.
    void unicodePieces_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-16LE") << int(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16BE") << int(QStringConverter::Utf16BE);
        QTest::newRow("UTF-32LE") << int(QStringConverter::Utf32LE);
        QTest::newRow("UTF-32BE") << int(QStringConverter::Utf32BE);
    }
    void unicodePieces() {
        QFETCH(int, encoding);
        const QString text = u"[\n\"name\": \"\u00c5sa \U0001F600\",\n\"name\": \"Bo\"\n]"_s;
        QStringEncoder encoder(QStringConverter::Encoding(encoding),
                               QStringConverter::Flag::WriteBom);
        MemorySource source(encoder.encode(text), 3);
        MemorySink sink;
        RecordingControls controls(u"name"_s);
        QCOMPARE(cut(source, sink, controls, 1).pieces, 2);
        QStringEncoder wide(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QList<QByteArray> expected{
            wide.encode(u"[\r\n{\r\n\"name\": \"\u00c5sa \U0001F600\",\r\n}\r\n]"_s),
            QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                .encode(u"[\r\n{\r\n\"name\": \"Bo\"\r\n}\r\n]"_s)};
        QCOMPARE(sink.pieces, expected);
    }

    // A piece the sink cannot take is removed and reported with the part of the piece its
    // first lost byte belongs to.
    void failedWriteNamesItsPart_data() {
        QTest::addColumn<int>("fromEnd"); // 0: count from the start; 1: from the "}" line
        QTest::addColumn<int>("taken");
        QTest::addColumn<Problem::PiecePart>("part");
        using Part = Problem::PiecePart;
        QTest::newRow("nothing taken") << 0 << 0 << Part::OpeningBracket;
        QTest::newRow("inside [") << 0 << 2 << Part::OpeningBracket;
        QTest::newRow("at {") << 0 << 3 << Part::OpeningBrace;
        QTest::newRow("at the first line") << 0 << 6 << Part::Line;
        QTest::newRow("line break before }") << 1 << -1 << Part::Line;
        QTest::newRow("at }") << 1 << 0 << Part::ClosingBrace;
        QTest::newRow("at ]") << 1 << 3 << Part::ClosingBracket;
    }
    void failedWriteNamesItsPart() {
        QFETCH(int, fromEnd);
        QFETCH(int, taken);
        QFETCH(Problem::PiecePart, part);
        const QByteArray first = bw::test::ReferenceCut(kPeople, u"firstName"_s, 3).at(0);
        const qsizetype closeStart = first.size() - 4;
        MemorySource source(kPeople, 1 << 20);
        MemorySink sink;
        sink.failAfter = fromEnd ? closeStart + taken : taken;
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = cut(source, sink, controls, 3);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 0);
        QVERIFY(sink.pieces.isEmpty());
        QCOMPARE(sink.discarded, 1);
        QCOMPARE(controls.problems.size(), std::size_t(1));
        QCOMPARE(controls.problems[0].stage, Problem::Stage::WritePiece);
        QCOMPARE(controls.problems[0].part, part);
        QCOMPARE(controls.problems[0].piecePath, u"piece1"_s);
    }

    // Reading that fails part-way ends the open piece with its closing lines and reports the
    // input by the name it was given.
    void readFailureClosesTheOpenPiece() {
        MemorySource source(kPeople, 7);
        source.failAt = kPeople.size() / 2;
        MemorySink sink;
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = cut(source, sink, controls, 1);
        QVERIFY(outcome.failed);
        QCOMPARE(controls.problems.size(), std::size_t(1));
        QCOMPARE(controls.problems[0].stage, Problem::Stage::ReadInput);
        QCOMPARE(controls.problems[0].inputPath, u"people.json"_s);
        QVERIFY(outcome.pieces >= 1);
        QCOMPARE(sink.pieces.size(), outcome.pieces);
        QVERIFY(sink.pieces.back().endsWith("\r\n}\r\n]"));
        const QList<QByteArray> whole = bw::test::ReferenceCut(kPeople, u"firstName"_s, 1);
        QVERIFY(sink.pieces.size() < whole.size());
        for (qsizetype i = 0; i + 1 < sink.pieces.size(); ++i)
            QCOMPARE(sink.pieces[i], whole[i]);
    }

    // A stop asked for at a piece's start leaves the rest of the input.
    void stopBetweenPieces() {
        MemorySource source(kPeople, 1 << 20);
        MemorySink sink;
        RecordingControls controls(u"firstName"_s);
        controls.onYield = [](int number) { return number < 2; };
        const bw::CutOutcome outcome = cut(source, sink, controls, 1);
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.pieces, 1);
        QCOMPARE(sink.pieces,
                 QList<QByteArray>{bw::test::ReferenceCut(kPeople, u"firstName"_s, 1).at(0)});
    }
};

QTEST_GUILESS_MAIN(TestTagCutter)
#include "tst_tagcutter.moc"
