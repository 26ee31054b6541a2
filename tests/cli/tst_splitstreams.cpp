// brindlewick-split among other programs: a terminal on stderr, a standard output that is
// closed or full, and signals that stop it mid-run.
#include "CliTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace clitest;

namespace {

// Long enough that a run over it is still cutting when the signal comes: every line is a tag
// line and so a piece of its own, and creating a file per line takes seconds.
constexpr int kBigLines = 200000;

QByteArray bigFile() {
    QByteArray bytes = "[\n";
    for (int i = 0; i < kBigLines; ++i)
        bytes += "\"firstName\":" + QByteArray::number(i) + '\n';
    return bytes + "]\n";
}

QByteArray bigPiece(int number) {
    return "[\r\n{\r\n\"firstName\":" + QByteArray::number(number - 1) + "\r\n}\r\n]";
}

// A pseudo-terminal whose other side a child can take as its stderr.
class PseudoTerminal final {
public:
    PseudoTerminal()
        : m_master(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && (grantpt(m_master) != 0 || unlockpt(m_master) != 0)) {
            ::close(m_master);
            m_master = -1;
        }
    }
    ~PseudoTerminal() {
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isValid() const { return m_master >= 0; }
    QString childSide() const { return QString::fromLocal8Bit(ptsname(m_master)); }

    // What the child wrote, once it has ended.
    QByteArray drain() {
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        QByteArray text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return text; // EAGAIN: all read; EIO: the child side is closed
        }
    }

private:
    int m_master;
};

} // namespace

class TestSplitStreams final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        for (const char* name : {"people.json", "two.json"})
            QVERIFY(writeFile(m_dir->filePath(QString::fromUtf8(name)), peopleFile()));
    }

    // "Processing:" and the progress line appear only on a terminal, and not with -q.
    void progressOnlyOnATerminal_data() {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("terminal") << false;
        QTest::newRow("terminal, quiet") << true;
    }
    void progressOnlyOnATerminal() {
        QFETCH(bool, quiet);
        PseudoTerminal terminal;
        if (!terminal.isValid())
            QSKIP("no pseudo-terminal to be had");
        QStringList arguments = {QStringLiteral("-t"), QStringLiteral("firstName"),
                                 QStringLiteral("people.json")};
        if (quiet)
            arguments.prepend(QStringLiteral("-q"));
        const Run run = runSplit(arguments, m_dir->path(), [&](QProcess& process) {
            process.setStandardErrorFile(terminal.childSide());
        });
        QCOMPARE(run.exitCode, 0);
        const QByteArray shown = terminal.drain();
        if (quiet) {
            QCOMPARE(shown, QByteArray());
            QCOMPARE(run.out, QByteArray());
        } else {
            QVERIFY2(shown.contains("Processing: people.json"), shown.constData());
            QCOMPARE(run.out, QByteArray("people.json: 3 pieces in ./\n"));
        }
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split3.json"))), piece(16, 21));
    }

    // Standard output whose reader has gone, as after `| head -0`: the tool stops before the
    // next input and ends by SIGPIPE, as any filter would, without a word on stderr. The
    // input it had done keeps all its pieces. (Cutting side by side, inputs already begun on
    // other threads are finished too: one after the other here.)
    void closedStandardOutputStopsQuietly() {
        QProcess process;
        process.setChildProcessModifier([] {
            int ends[2];
            if (::pipe(ends) != 0)
                std::_Exit(99);
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        });
        process.setStandardOutputFile(QProcess::nullDevice()); // replaced by the modifier
        start(process,
              {QStringLiteral("-j1"), QStringLiteral("-t"), QStringLiteral("firstName"),
               QStringLiteral("people.json"), QStringLiteral("two.json")},
              m_dir->path());
        const Run run = finish(process);
        QVERIFY(run.crashed);
        QCOMPARE(run.exitCode, SIGPIPE);
        QCOMPARE(run.err, QByteArray());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split%1.json").arg(i + 1))),
                     kPeoplePieces.at(i));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("two_split1.json"))));
    }

    // A standard output that cannot be written is an error, reported once; the pieces are made.
    void fullStandardOutputIsAnError() {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        const Run run = runSplit({QStringLiteral("-t"), QStringLiteral("firstName"),
                                  QStringLiteral("people.json"), QStringLiteral("two.json")},
                                 m_dir->path(), [](QProcess& process) {
                                     process.setStandardOutputFile(QStringLiteral("/dev/full"));
                                 });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err,
                 QByteArray("brindlewick-split: standard output: No space left on device\n"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("two_split3.json"))), piece(16, 21));
    }

    // A stop signal mid-run: the pieces written are whole, the inputs done and the one stopped
    // have their lines, the rest are left, and the tool ends by that signal (a shell shows
    // 128 + N: 130, 143, 129). One input after the other; side by side, see tst_splitjobs.
    void signalStopsTheRun_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalStopsTheRun() {
        QFETCH(int, signal);
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("big.json")), bigFile()));
        QProcess process;
        start(process,
              {QStringLiteral("-j1"), QStringLiteral("-t"), QStringLiteral("firstName"),
               QStringLiteral("people.json"), QStringLiteral("big.json"),
               QStringLiteral("two.json")},
              m_dir->path());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath(QStringLiteral("big_split1.json"))),
                                 30000);
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        const Run run = finish(process);
        QVERIFY(run.crashed);
        QCOMPARE(run.exitCode, signal);
        QCOMPARE(run.err, QByteArray());

        int written = 0;
        while (QFile::exists(m_dir->filePath(QStringLiteral("big_split%1.json").arg(written + 1))))
            ++written;
        QVERIFY2(written < kBigLines, "the run ended before the signal came");
        for (int n = 1; n <= written; ++n)
            QCOMPARE(readFile(m_dir->filePath(QStringLiteral("big_split%1.json").arg(n))),
                     bigPiece(n));
        const QByteArray unit = written == 1 ? " piece" : " pieces";
        QCOMPARE(run.out, "people.json: 3 pieces in ./\nbig.json: " + QByteArray::number(written) +
                              unit + " in ./ (stopped)\n");
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("two_split1.json"))));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSplitStreams)
#include "tst_splitstreams.moc"
