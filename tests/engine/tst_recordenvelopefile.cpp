// An array inside a document, read from a file: the document is looked through where the
// system holds the file (mapped) rather than copied, in steps of a megabyte, before the cut or
// while it goes on (the pieces held until the look is done). The pieces and the problems must
// be those of the same bytes read from memory, wherever the array's end, a fault or the first
// line break falls.
#include "RecordTestSupport.h"
#include "engine/input/ByteSource.h"
#include "engine/input/InputFile.h"
#include "engine/records/EnvelopeCut.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;

namespace {

// count records of about 100 bytes, minified, or one a line when pretty.
QByteArray Records(int count, bool pretty) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            bytes += pretty ? ",\n    " : ",";
        bytes += R"({"id": )" + QByteArray::number(i) + R"(, "name": "person )" +
                 QByteArray(60 + i % 17, 'a' + char(i % 26)) + "\"}";
    }
    return bytes;
}

const QByteArray kBefore = R"({"count": 3, "data": {"kind": "x", "items": [)";

// A document with its array at /data/items, members before and after it.
QByteArray Document(const QByteArray& records, const QByteArray& breakBytes) {
    return kBefore + records + R"(], "next": null}, "end": true})" + breakBytes;
}

// Minified records whose array's ']' lies at offset `at` of the document.
QByteArray RecordsEndingAt(qsizetype at) {
    QByteArray records = Records(at / 100 - 100, false);
    const qsizetype padding =
        at - kBefore.size() - records.size() - qsizetype(sizeof R"(,{"p": ""})") + 1;
    return records + R"(,{"p": ")" + QByteArray(padding, 'p') + R"("})";
}

struct Cut {
    bw::RecordOutcome outcome;
    QList<QByteArray> pieces;
};

Cut CutFrom(bw::ByteSource& source, bool mayHold = false) {
    Cut cut;
    MemorySink sink;
    sink.mayHold = mayHold;
    CountingControls controls;
    const bw::RecordOptions options{
        700, false, bw::RecordChoices{.path = *bw::ParseJsonPointer(u"/data/items"_s)}};
    cut.outcome = bw::CutRecords(source, sink, options, controls);
    cut.pieces = sink.pieces;
    return cut;
}

} // namespace

class TestRecordEnvelopeFile final : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void sameAsFromMemory_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qsizetype>("arrayEnd");           // where ']' must be, when it matters
        const QByteArray minified = Records(30000, false); // about 3 MiB: several steps
        const QByteArray pretty = Records(30000, true);
        QTest::newRow("minified, its only break CR LF at the end")
            << Document(minified, "\r\n"_ba) << qsizetype(-1);
        QTest::newRow("pretty, LF breaks") << Document(pretty, "\n"_ba) << qsizetype(-1);
        QTest::newRow("no line break at all") << Document(minified, {}) << qsizetype(-1);
        QTest::newRow("the array ends at the last byte of a step")
            << Document(RecordsEndingAt((2 << 20) - 1), "\n"_ba) << qsizetype((2 << 20) - 1);
        QTest::newRow("the array ends at the first byte of a step")
            << Document(RecordsEndingAt(2 << 20), "\n"_ba) << qsizetype(2 << 20);
        QByteArray crLf = minified;
        crLf.insert(crLf.indexOf("{\"id\": 21000"), "\r\n");
        QTest::newRow("its first break, CR LF, in the array's third megabyte")
            << Document(crLf, "\n"_ba) << qsizetype(-1);
        QByteArray faulty = minified;
        faulty.insert(faulty.indexOf("\"id\": 20000"), "tru ");
        QTest::newRow("a fault in the third megabyte")
            << Document(faulty, "\n"_ba) << qsizetype(-1);
        QTest::newRow("the array never ends")
            << QByteArray(R"({"data": {"items": [)") + minified.left(2500000) + "\n"
            << qsizetype(-1);
        QTest::newRow("garbage after the document, lines on")
            << Document(pretty, "\n"_ba) + "\n\n  x\n"
            << qsizetype(-1);
    }
    void sameAsFromMemory() {
        QFETCH(QByteArray, input);
        const QString path = m_dir->filePath(u"document.json"_s);
        QFETCH(qsizetype, arrayEnd);
        if (arrayEnd >= 0)
            QCOMPARE(input.at(arrayEnd), ']');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(input) == input.size());
        file.close();

        MemorySource memory(input, std::int64_t(1) << 20);
        const Cut expected = CutFrom(memory);
        bw::InputFile opened(path);
        bw::InputSource source(opened);
        compare(CutFrom(source), expected);
        // Cut while the rest of the document is looked through, the pieces held until then.
        bw::InputFile again(path);
        bw::InputSource sourceAgain(again);
        bw::SetEnvelopeLook(bw::EnvelopeLook::WhenAwaited);
        const Cut held = CutFrom(sourceAgain, true);
        bw::SetEnvelopeLook(bw::EnvelopeLook::Beside);
        compare(held, expected);
    }

private:
    static void compare(const Cut& mapped, const Cut& expected) {
        QCOMPARE(int(mapped.outcome.problem), int(expected.outcome.problem));
        QCOMPARE(mapped.outcome.json.line, expected.outcome.json.line);
        QCOMPARE(mapped.outcome.json.column, expected.outcome.json.column);
        QCOMPARE(mapped.outcome.json.reason, expected.outcome.json.reason);
        QCOMPARE(mapped.outcome.records, expected.outcome.records);
        QCOMPARE(mapped.outcome.pieces, expected.outcome.pieces);
        QCOMPARE(mapped.pieces.size(), expected.pieces.size());
        for (qsizetype i = 0; i < mapped.pieces.size(); ++i)
            QVERIFY2(mapped.pieces[i] == expected.pieces[i], qPrintable(QString::number(i)));
    }
};

QTEST_GUILESS_MAIN(TestRecordEnvelopeFile)
#include "tst_recordenvelopefile.moc"
