#pragma once

// Whole runs of a job cut from files, with the pieces written on the writer threads against the
// same run on the cutting thread: what they left (results, problems, files) must be the same.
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
#include <memory>
#include <sys/resource.h>

Q_DECLARE_METATYPE(bw::SplitWay)

namespace bw::test {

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

inline QString Described(Problem problem, const QString& folder) {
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

inline Outcome Run(const SplitWay& way, const QString& input, const QString& folder,
                   PieceWriting writing, int stopAt = 0) {
    SetPieceWriting(writing);
    Controls controls;
    controls.folder = folder;
    controls.stopAt = stopAt;
    SplitJob job(way, controls);
    job.addInput(input);
    const InputResult result = job.cut(JobInput{input, input, OutputBase(folder, input)});
    SetPieceWriting(PieceWriting::Auto);
    Outcome outcome;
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
inline QByteArray Objects(int count, int big = -1, int padding = 0) {
    QByteArray text = "[\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray pad = i == big ? QByteArray(padding, 'p') : QByteArray("x");
        text += "  {\n    \"id\": " + QByteArray::number(i) + ",\n    \"pad\": \"" + pad +
                "\"\n  }" + (i + 1 < count ? ",\n" : "\n");
    }
    return text + "]\n";
}

inline QByteArray JsonLines(int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"team\":\"t" + QByteArray::number(i % 3) +
                "\",\"pad\":\"" + QByteArray(i * 7 % 300, 'q') + "\"}\n";
    return text;
}

// JSON Lines whose "team" takes three values in turn, the record at big (from 0) padded to
// padding bytes, and those of t0 to t0Padding.
inline QByteArray Teams(int count, int big = -1, int padding = 0, int t0Padding = 1) {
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
inline QByteArray Document(int count, int size, const QByteArray& after = ", \"after\": [1, 2]}\n",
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
inline QByteArray Values(int count, int values, int padding) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "{\"id\":" + QByteArray::number(i) + ",\"team\":\"v" +
                QByteArray::number(i % values) + "\",\"pad\":\"" + QByteArray(padding, 'q') +
                "\"}\n";
    return text;
}

inline QByteArray Utf16(const QByteArray& utf8) {
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder(QString::fromUtf8(utf8));
}

inline SplitWay Tags(std::int64_t count) {
    return SplitWay{SplitWay::Mode::Tags, count};
}

inline SplitWay Records(std::int64_t count, RecordChoices choices = {}) {
    return SplitWay{SplitWay::Mode::Records, count, true, std::move(choices)};
}

inline SplitWay ByTeam(std::int64_t count, std::int64_t maxBytes = 0) {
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

// A test's runs both ways, each into folders of its own in a temporary tree.
class BothWaysTest {
protected:
    bool startTree() {
        m_dir = std::make_unique<TemporaryTree>();
        return m_dir->isValid();
    }
    void endTree() { m_dir.reset(); }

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

    // The columns of a table of runs that give pieces and no problem, and the test of its row:
    // the run both ways gives the pieces (that many, unless -1) and no problem.
    static void samePiecesColumns() {
        QTest::addColumn<SplitWay>("way");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pieces");
    }
    void samePieces() {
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

    static void compare(const Outcome& other, const Outcome& one) {
        QCOMPARE(other.results, one.results);
        QCOMPARE(other.problems, one.problems);
        QCOMPARE(other.files.keys(), one.files.keys());
        for (const QString& name : one.files.keys())
            QVERIFY2(other.files.value(name) == one.files.value(name), qPrintable(name));
    }

private:
    std::unique_ptr<TemporaryTree> m_dir;
    int m_runs = 0;
};

} // namespace bw::test
