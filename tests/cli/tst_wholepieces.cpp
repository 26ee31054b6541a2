// A piece's name only ever holds a whole piece: not after a run is killed mid-piece, and not
// when two runs write the same pieces at once (the second waits for the first).
#include "CliTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace clitest;

namespace {

const QByteArray kEarlier = "an earlier run's piece";
const QByteArray kWaiting =
    "brindlewick-split: out/: waiting for another run writing pieces into this folder\n";

// One record a line, each a piece of its own in both modes: {"id": N, "from": "X"}.
QByteArray record(int id, const char* from, bool last = false) {
    return "{\"id\": " + QByteArray::number(id) + ", \"from\": \"" + from + "\"}" +
           (last ? "\n" : ",\n");
}
QByteArray threeRecords(const char* from) {
    return "[\n" + record(1, from) + record(2, from) + record(3, from, true) + "]\n";
}

// The arguments of either mode, each piece holding one record.
QStringList modeArgs(bool records) {
    return records ? args({"-q", "-r", "1"}) : args({"-q", "-t", "id"});
}

// Hands bytes to the program's standard input and waits until the pipe has taken them all, so
// the program has read all but the pipe's last 64 KiB.
bool feed(QProcess& process, const QByteArray& bytes) {
    process.write(bytes);
    while (process.bytesToWrite() > 0) {
        if (!process.waitForBytesWritten(30000))
            return false;
    }
    return true;
}

// finish(), also for a process whose end the event loop has already seen.
Run ended(QProcess& process) {
    if (process.state() != QProcess::NotRunning)
        return finish(process);
    return {process.exitCode(), process.exitStatus() == QProcess::CrashExit,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestWholePieces final : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }
    QStringList hiddenAndVisible(const QString& folder) const {
        return QDir(path(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    // The pieces of input (a file in folder) when it is cut alone, to compare with.
    QList<QByteArray> piecesAlone(const QString& folder, const QByteArray& input, bool records) {
        QDir(m_dir->path()).mkpath(folder);
        writeFile(path(folder + QStringLiteral("/d.json")), input);
        runSplit(modeArgs(records) << QStringLiteral("d.json"), path(folder));
        QList<QByteArray> pieces;
        for (int n = 1; QFile::exists(path(folder + QStringLiteral("/d_split%1.json").arg(n))); ++n)
            pieces << readFile(path(folder + QStringLiteral("/d_split%1.json").arg(n)));
        return pieces;
    }
    // Starts a run on standard input into out/ and feeds it the first piece and two lines of
    // the second: the line after a tag line ends the piece before it.
    bool startFirstRun(QProcess& process, bool records) {
        start(process, modeArgs(records) << args({"--name", "d", "-o", "out", "-"}), m_dir->path());
        const QByteArray secondStart = "{\"id\": 2, \"from\": \"a\",\n\"more\": 0},\n";
        return process.waitForStarted() && feed(process, "[\n" + record(1, "a") + secondStart);
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    }
    void cleanup() { m_dir.reset(); }

    // SIGKILL while the second piece is being written (more than a megabyte of it has gone
    // out): the first piece is whole, and the second's name still holds the earlier run's file,
    // not a cut-off piece.
    void killedRunLeavesNoCutOffPiece_data() {
        QTest::addColumn<bool>("records");
        QTest::newRow("tag mode") << false;
        QTest::newRow("record mode") << true;
    }
    void killedRunLeavesNoCutOffPiece() {
        QFETCH(bool, records);
        const QByteArray padLine = '"' + QByteArray(1000, 'x') + "\",\n";
        const QByteArray head = "[\n" + record(1, "a") + "{\"id\": 2, \"pad\": [\n" + padLine;
        const QList<QByteArray> alone =
            piecesAlone(QStringLiteral("alone"), head + padLine + "0]}\n]\n", records);
        QCOMPARE(alone.size(), 2);
        QVERIFY(writeFile(path("out/d_split2.json"), kEarlier));

        QProcess process;
        start(process, modeArgs(records) << args({"--name", "d", "-"}), path("out"));
        QVERIFY(process.waitForStarted());
        QVERIFY(feed(process, head));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("out/d_split1.json")), 30000);
        QVERIFY(feed(process, padLine.repeated(4 * 1024)));
        QCOMPARE(::kill(pid_t(process.processId()), SIGKILL), 0);
        QVERIFY(finish(process).crashed);

        QCOMPARE(readFile(path("out/d_split1.json")), alone.at(0));
        QCOMPARE(readFile(path("out/d_split2.json")), kEarlier);
        // Where the file system has no unnamed files, the killed piece's hidden name is left.
        QStringList left = hiddenAndVisible(QStringLiteral("out"));
        left.removeIf([](const QString& name) { return name.startsWith(u".d_split2.json."); });
        QCOMPARE(left, args({"d_split1.json", "d_split2.json"}));
    }

    // A second run into the folder while the first is mid-series waits, saying so, and writes
    // its pieces after the first has ended: every piece is the second run's, none mixed.
    void secondRunWaitsForTheFirst_data() {
        QTest::addColumn<bool>("records");
        QTest::newRow("tag mode") << false;
        QTest::newRow("record mode") << true;
    }
    void secondRunWaitsForTheFirst() {
        QFETCH(bool, records);
        const QList<QByteArray> alone =
            piecesAlone(QStringLiteral("alone"), threeRecords("b"), records);
        QCOMPARE(alone.size(), 3);
        QVERIFY(writeFile(path("b/d.json"), threeRecords("b")));
        QProcess first;
        QVERIFY(startFirstRun(first, records));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("out/d_split1.json")), 30000);

        QProcess second;
        start(second, modeArgs(records) << args({"-o", "out", "b/d.json"}), m_dir->path());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains("waiting") ||
                                     second.state() == QProcess::NotRunning,
                                 30000);
        QVERIFY(feed(first, record(3, "a", true) + "]\n"));
        first.closeWriteChannel();
        QCOMPARE(finish(first).exitCode, 0);
        const Run run = ended(second);
        QCOMPARE(run.exitCode, 0);

        for (int n = 1; n <= 3; ++n)
            QCOMPARE(readFile(path(QStringLiteral("out/d_split%1.json").arg(n))), alone.at(n - 1));
        QCOMPARE(hiddenAndVisible(QStringLiteral("out")),
                 args({"d_split1.json", "d_split2.json", "d_split3.json"}));
        QCOMPARE(said + run.err, kWaiting);
    }

    // One stop signal ends the wait: the waiting run writes nothing and ends by that signal.
    void signalEndsTheWait() {
        QVERIFY(writeFile(path("b/d.json"), threeRecords("b")));
        QProcess first;
        QVERIFY(startFirstRun(first, false));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("out/d_split1.json")), 30000);
        const QByteArray piece1 = readFile(path("out/d_split1.json"));

        QProcess second;
        start(second, modeArgs(false) << args({"-o", "out", "b/d.json"}), m_dir->path());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains("waiting") ||
                                     second.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(said, kWaiting);
        QCOMPARE(::kill(pid_t(second.processId()), SIGTERM), 0);
        const Run run = ended(second);
        QVERIFY(run.crashed);
        QCOMPARE(run.exitCode, SIGTERM);
        QCOMPARE(run.err, QByteArray("brindlewick-split: out/d_split1.json: the run was stopped "
                                     "while it waited for another run writing pieces into this "
                                     "folder; the rest of b/d.json is not split\n"));
        QCOMPARE(readFile(path("out/d_split1.json")), piece1);

        first.closeWriteChannel();
        finish(first);
    }
};

QTEST_GUILESS_MAIN(TestWholePieces)
#include "tst_wholepieces.moc"
