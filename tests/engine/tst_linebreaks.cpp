// The piece writer's copy of whole lines, which gives every bare LF its CR: the blocks of
// sixteen bytes and the plain loop after them (and, on the engine built without SSE2, the plain
// loop alone), in one buffer and in buffers of every size flushed on the way.
#include "MemoryEnds.h"
#include "engine/pieces/PieceWriter.h"

#include <QByteArray>
#include <QTest>

namespace {

// What the copy must give: a CR before each LF whose byte before is no CR.
QByteArray expected(const QByteArray& text) {
    QByteArray out;
    bool crBefore = false;
    for (const char c : text) {
        if (c == '\n' && !crBefore)
            out += '\r';
        out += c;
        crBefore = c == '\r';
    }
    return out;
}

QByteArray written(const QByteArray& lines, qsizetype bufferSize) {
    bw::test::MemorySink sink;
    bw::PieceWriter writer(sink, false, bufferSize);
    writer.open(1);
    writer.writeLines(lines);
    writer.close();
    return sink.pieces.value(0, "<no piece>");
}

} // namespace

class LineBreaksTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void copy_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no line break") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789");
        QTest::newRow("LF first") << QByteArray("\nabc");
        QTest::newRow("CR LF kept, CR CR LF, lone CR") << QByteArray("a\r\nb\r\r\nc\rd\n\r");
        QTest::newRow("LFs only") << QByteArray(70, '\n');
        QTest::newRow("CR LF pairs only") << QByteArray("\r\n").repeated(40);
        QByteArray everyPlace; // a LF at each place of a block, and a CR LF across blocks
        for (int i = 0; i < 20; ++i)
            everyPlace += QByteArray(i, 'x') + '\n';
        QTest::newRow("LF at every place") << everyPlace;
        QTest::newRow("CR LF across blocks")
            << (QByteArray(15, 'a') + "\r\n" + QByteArray(30, 'b') + "\r" + QByteArray(16, 'c') +
                "\r\n" + QByteArray(20, 'd'));
        QByteArray mixed; // lines of every end, bytes beyond ASCII among them
        const char* ends[] = {"\n", "\r\n", "\r\r\n", "\r", "\n\n"};
        for (int i = 0; i < 300; ++i)
            mixed += QByteArray("  \"k\xC3\xA9y\": ") + QByteArray::number(i * 7919 % 1000) +
                     ends[i * 31 % 5];
        QTest::newRow("lines of every end") << mixed;
    }
    void copy() {
        QFETCH(QByteArray, text);
        const QByteArray want = expected(text);
        QCOMPARE(written(text, bw::PieceWriter::kBufferSize), want);
        for (qsizetype size = 2; size <= 100; ++size)
            QCOMPARE(written(text, size), want);
    }
};

QTEST_GUILESS_MAIN(LineBreaksTest)
#include "tst_linebreaks.moc"
