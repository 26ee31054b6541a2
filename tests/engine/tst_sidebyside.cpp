// One job's inputs cut on several threads at once, as the command-line tool does: the cutters
// share the run's folder locks (none is kept out of a folder by another of the run), and the
// pieces, results and problems are those of the inputs cut one after the other.
#include "TestSupport.h"
#include "engine/job/SplitJob.h"
#include "engine/pieces/FolderLock.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceQueue.h"

#include <QDir>
#include <QMap>
#include <QTest>
#include <thread>

using namespace bw;
using namespace bw::test;

Q_DECLARE_METATYPE(bw::SplitWay)
Q_DECLARE_METATYPE(bw::PieceWriting)

namespace {

// The controls of one cutting thread.
class Controls final : public JobControls {
public:
    explicit Controls(QString folder)
        : m_folder(std::move(folder)) {}
    std::vector<Problem> problems;

    QString tag() override { return QStringLiteral("id"); }
    QString pieceBase(const JobInput& input) override { return OutputBase(m_folder, input.path); }
    bool yield(double) override { return true; }
    void failed(const JobInput&, const Problem& problem) override { problems.push_back(problem); }

private:
    QString m_folder;
};

struct Outcome {
    QStringList results; // pieces, failed, stopped, problem stage of each input, in order
    QMap<QString, QByteArray> files;
};

// Cuts inputs into folder on threads threads, input i on thread i % threads.
Outcome Cut(const SplitWay& way, const QStringList& inputs, const QString& folder, int threads,
            PieceWriting writing) {
    SetPieceWriting(writing);
    Controls unused(folder);
    SplitJob job(way, unused);
    for (const QString& input : inputs)
        job.addInput(input);
    std::vector<InputResult> results(std::size_t(inputs.size()));
    std::vector<std::thread> cutters;
    for (int t = 0; t < threads; ++t) {
        cutters.emplace_back([&, t] {
            Controls controls(folder);
            for (qsizetype i = t; i < inputs.size(); i += threads)
                results[std::size_t(i)] =
                    job.cut(JobInput{inputs[i], inputs[i], QString()}, controls);
        });
    }
    for (std::thread& cutter : cutters)
        cutter.join();
    SetPieceWriting(PieceWriting::Auto);
    Outcome outcome;
    for (const InputResult& result : results)
        outcome.results << QStringLiteral("%1 %2 %3 %4")
                               .arg(result.pieces)
                               .arg(result.failed)
                               .arg(result.stopped)
                               .arg(result.problem ? int(result.problem->stage) : -1);
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        outcome.files.insert(name, readFile(dir.filePath(name)));
    return outcome;
}

// count objects of one line each under an "id" tag.
QByteArray Objects(int first, int count) {
    QByteArray text = "[\n";
    for (int i = first; i < first + count; ++i)
        text += "  {\n    \"id\": " + QByteArray::number(i) + "\n  }" +
                (i + 1 < first + count ? ",\n" : "\n");
    return text + "]\n";
}

} // namespace

class TestSideBySide final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TemporaryTree> m_dir;

    // Thirty inputs of 1 to 7 objects; the tenth is cut short, which record mode refuses.
    QStringList inputs() {
        QStringList paths;
        for (int i = 0; i < 30; ++i) {
            const QString path = m_dir->filePath(QStringLiteral("in%1.json").arg(i));
            writeFile(path, i == 9 ? QByteArray("[{\"id\": 1}, {") : Objects(i * 10, 1 + i % 7));
            paths << path;
        }
        return paths;
    }
    QString folder(const QString& name) {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<TemporaryTree>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void sameAsOneThread_data() {
        QTest::addColumn<SplitWay>("way");
        QTest::addColumn<PieceWriting>("writing");
        QTest::addColumn<int>("pieces");
        const SplitWay tags{SplitWay::Mode::Tags, 2};
        const SplitWay records{SplitWay::Mode::Records, 3, true, {}};
        // 1 to 7 objects by turns: 16 pieces of two tags a turn of seven inputs, 12 of three
        // records; the short input is one piece of tags and none of records.
        QTest::newRow("tags, each thread writing") << tags << PieceWriting::CallingThread << 65;
        QTest::newRow("tags, writer thread") << tags << PieceWriting::WriterThread << 65;
        QTest::newRow("records, each thread writing")
            << records << PieceWriting::CallingThread << 49;
        QTest::newRow("records, writer thread") << records << PieceWriting::WriterThread << 49;
    }
    void sameAsOneThread() {
        QFETCH(SplitWay, way);
        QFETCH(PieceWriting, writing);
        QFETCH(int, pieces);
        const QStringList paths = inputs();
        const Outcome one = Cut(way, paths, folder(QStringLiteral("one")), 1, writing);
        const Outcome four = Cut(way, paths, folder(QStringLiteral("four")), 4, writing);
        QCOMPARE(one.results.size(), paths.size());
        QCOMPARE(one.files.size(), pieces);
        QCOMPARE(four.results, one.results);
        QCOMPARE(four.files, one.files);
    }

    // Another run's lock on the folder refuses every input of every thread alike (no wait
    // given), and nothing is written; once it is let go, all of them are cut.
    void anotherRunKeepsAllOut() {
        const QStringList paths = inputs();
        const QString out = folder(QStringLiteral("out"));
        const SplitWay tags{SplitWay::Mode::Tags, 1};
        {
            FolderLock other(QFile::encodeName(out), FileIdentity{});
            QVERIFY(other.tryLock());
            const Outcome kept = Cut(tags, paths, out, 4, PieceWriting::CallingThread);
            QCOMPARE(kept.files.size(), 0);
            QCOMPARE(kept.results.size(), paths.size());
            const QString refused =
                QStringLiteral("0 1 0 %1").arg(int(Problem::Stage::RefusedPiece));
            for (const QString& result : kept.results)
                QCOMPARE(result, refused);
        }
        const Outcome cut = Cut(tags, paths, out, 4, PieceWriting::CallingThread);
        QCOMPARE(cut.files.size(), 113); // a piece a tag: 28 a turn
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "tst_sidebyside.moc"
