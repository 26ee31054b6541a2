// Pieces written on the writer threads against the same run on the cutting thread: the same files
// byte for byte, the same counts and the same problems, also when a piece fails late or the run
// is stopped.
#include "TestSupport.h"
#include "core/PathFunctions.h"
#include "engine/job/SplitJob.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceQueue.h"
#include "engine/records/EnvelopeCut.h"

#include <QDir>
#include <QMap>
#include <QStringEncoder>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace bw;
using namespace bw::test;

Q_DECLARE_METATYPE(bw::SplitWay)

namespace {

class Controls final : public JobControls {
public:
    QString folder;
    int stopAt = 0; // the yield (from 1) that stops the run; 0: never
    std::vector<Problem> problems;

    QString tag() override { return QStringLiteral("id"); }
    QString pieceBase(const JobInput& input) override { return OutputBase(folder, input.path); }
    bool yield(double) override { return ++m_yields != stopAt; }
    void failed(const JobInput&, const Problem& problem) override { problems.push_back(problem); }

private:
    int m_yields = 0;
};

// What came of a run, with the output folder's path taken out so two runs compare.
struct Outcome {
    QStringList results;             // pieces, failed, stopped of each input
    QStringList problems;            // every fact of each problem reported
    QMap<QString, QByteArray> files; // the output folder, hidden names included
};

QString Described(Problem problem, const QString& folder) {
    problem.piecePath.replace(folder, QStringLiteral("OUT"));
    return QStringList{QString::number(int(problem.stage)),
                       QString::number(problem.error),
                       problem.piecePath,
                       QString::number(int(problem.part)),
                       QString::number(int(problem.refusal)),
                       QString::number(problem.pieceRemoved),
                       QString::number(problem.offset),
                       ProblemText(problem)}
        .join(QLatin1Char('|'));
}

Outcome Run(const SplitWay& way, const QString& input, const QString& folder, PieceWriting writing,
            int stopAt = 0) {
    SetPieceWriting(writing);
    Controls controls;
    controls.folder = folder;
    controls.stopAt = stopAt;
    SplitJob job(way, controls);
    job.addInput(input);
    job.cut(JobInput{input, input, OutputBase(folder, input)});
    SetPieceWriting(PieceWriting::Auto);
    Outcome outcome;
    for (const InputResult& result : job.results())
        outcome.results
            << QStringLiteral("%1 %2 %3").arg(result.pieces).arg(result.failed).arg(result.stopped);
    for (const Problem& problem : controls.problems)
        outcome.problems << Described(problem, folder);
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        outcome.files.insert(name, readFile(dir.filePath(name)));
    return outcome;
}

// Objects of one line each under an "id" tag, as many as count, the one at big (from 0) padded
// to padding bytes.
QByteArray Objects(int count, int big = -1, int padding = 0) {
    QByteArray text = "[\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray pad = i == big ? QByteArray(padding, 'p') : QByteArray("x");
        text += "  {\n    \"id\": " + QByteArray::number(i) + ",\n    \"pad\": \"" + pad +
                "\"\n  }" + (i + 1 < count ? ",\n" : "\n");
    }
    return text + "]\n";
}

QByteArray JsonLines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"team\":\"t" + QByteArray::number(i % 3) +
                "\",\"pad\":\"" + QByteArray(i * 7 % 300, 'q') + "\"}\n";
    return text;
}

// JSON Lines whose "team" takes three values in turn, the record at big (from 0) padded to
// padding bytes, and those of t0 to t0Padding.
QByteArray Teams(int count, int big = -1, int padding = 0, int t0Padding = 1) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        const int pad = i == big ? padding : i % 3 == 0 ? t0Padding : 1;
        text += "{\"id\":" + QByteArray::number(i) + ",\"team\":\"t" + QByteArray::number(i % 3) +
                "\",\"pad\":\"" + QByteArray(pad, 'q') + "\"}\n";
    }
    return text;
}

// A document of count records of about `size` bytes each, in an array at /items between other
// members; after: the text after the array. Larger than a read of the input, the array is cut
// while its end is still looked for.
QByteArray Document(int count, int size, const QByteArray& after = ", \"after\": [1, 2]}\n",
                    int faultAt = -1) {
    QByteArray text = "{\"before\": true,\n \"items\": [";
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? ",\n  " : "\n  ") + QByteArray(i == faultAt ? "tru, " : "") +
                "{\"id\": " + QByteArray::number(i) + ", \"pad\": \"" +
                QByteArray(size, char('a' + i % 26)) + "\"}";
    }
    return text + "\n ]" + after;
}

// JSON Lines whose "team" takes values values in turn, each record padded to padding bytes.
QByteArray Values(int count, int values, int padding) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"team\":\"v" +
                QByteArray::number(i % values) + "\",\"pad\":\"" + QByteArray(padding, 'q') +
                "\"}\n";
    return text;
}

QByteArray Utf16(const QByteArray& utf8) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8));
}

SplitWay Tags(std::int64_t count) {
    return SplitWay{SplitWay::Mode::Tags, count};
}

SplitWay Records(std::int64_t count, RecordChoices choices = {}) {
    return SplitWay{SplitWay::Mode::Records, count, true, std::move(choices)};
}

SplitWay ByTeam(std::int64_t count, std::int64_t maxBytes = 0) {
    return Records(count,
                   RecordChoices{.maxBytes = maxBytes, .groupBy = ParseJsonPointer(u"/team")});
}

// Restores the limit of a file's size, and the signal a write past it raises, at the end.
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

class TestPieceQueue final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TemporaryTree> m_dir;
    int m_runs = 0;

    QString input(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        writeFile(path, bytes);
        return path;
    }
    QString folder(const QString& name) {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // The run on the writer thread, after checking it against the same on the cutting thread.
    Outcome bothWays(const SplitWay& way, const QString& path, int stopAt = 0,
                     const std::function<void(const QString&)>& prepare = {}) {
        ++m_runs; // each run into folders of its own
        const QString threaded = folder(QStringLiteral("threaded%1").arg(m_runs));
        const QString calling = folder(QStringLiteral("calling%1").arg(m_runs));
        if (prepare) {
            prepare(threaded);
            prepare(calling);
        }
        const Outcome one = Run(way, path, calling, PieceWriting::CallingThread, stopAt);
        // Pieces wait behind the one being written, as when the writer is slower than the cutter.
        const Outcome other = Run(way, path, threaded, PieceWriting::WriterThreadWhenFull, stopAt);
        compare(other, one);
        if (way.records.path) { // and held until the end of the document is waited for
            const QString held = folder(QStringLiteral("held%1").arg(m_runs));
            if (prepare)
                prepare(held);
            SetEnvelopeLook(EnvelopeLook::WhenAwaited);
            compare(Run(way, path, held, PieceWriting::WriterThreadWhenFull, stopAt), one);
            SetEnvelopeLook(EnvelopeLook::Beside);
        }
        return other;
    }

    static void compare(const Outcome& other, const Outcome& one) {
        QCOMPARE(other.results, one.results);
        QCOMPARE(other.problems, one.problems);
        QCOMPARE(other.files.keys(), one.files.keys());
        for (const QString& name : one.files.keys())
            QVERIFY2(other.files.value(name) == one.files.value(name), qPrintable(name));
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<TemporaryTree>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void samePiecesBothWays_data() {
        QTest::addColumn<SplitWay>("way");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pieces");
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
        // Held unnamed until the end of the document is known, more than the writers hold.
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
    void samePiecesBothWays() {
        QFETCH(SplitWay, way);
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(int, pieces);
        const Outcome outcome = bothWays(way, input(name, text));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.results.size(), 1);
        QVERIFY(outcome.results[0].endsWith(QStringLiteral(" 0 0")));
        if (pieces >= 0)
            QCOMPARE(outcome.results[0], QStringLiteral("%1 0 0").arg(pieces));
        QCOMPARE(outcome.files.size(), outcome.results[0].section(QLatin1Char(' '), 0, 0).toInt());
        QVERIFY(outcome.problems.isEmpty());
    }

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
