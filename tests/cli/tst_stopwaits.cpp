// A stop signal while brindlewick-split waits for input: a FIFO without a writer, a pipe that
// stays empty, a stream that trickles in. The first signal ends the run.
#include "CliTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;

namespace {

// True once the program sleeps in a wait for input (open, read or poll on a FIFO or pipe), as
// /proc tells; a signal that came earlier would find it cutting, not waiting. Where the kernel
// does not tell what a process waits in, a pause stands in for it.
bool waitingForInput(qint64 pid) {
    const QString process = QStringLiteral("/proc/%1/").arg(pid);
    for (int i = 0; i < 1000; ++i) {
        const QByteArray stat = readFile(process + QStringLiteral("stat"));
        const QByteArray wchan = readFile(process + QStringLiteral("wchan"));
        if (wchan.isEmpty() || wchan == "0") {
            QThread::msleep(500);
            return true;
        }
        const qsizetype state = stat.lastIndexOf(')') + 2;
        const bool sleeping = state > 1 && state < stat.size() && stat.at(state) == 'S';
        if (sleeping && (wchan.contains("poll") || wchan.contains("pipe") ||
                         wchan.contains("fifo") || wchan.contains("partner")))
            return true;
        QThread::msleep(10);
    }
    return false;
}

// Ends the program if a test fails while it still runs, so nothing is left behind.
struct Reaper {
    QProcess& process;
    ~Reaper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Waits until the program has written at least `text` on standard output.
bool outputReached(QProcess& process, QByteArray& out, const QByteArray& text) {
    for (int i = 0; i < 300 && !out.contains(text); ++i) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    return out.contains(text);
}

} // namespace

class TestStopWaits final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("people.json")), peopleFile()));
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("fifo"))), 0600), 0);
    }

    // Blocked in open (a FIFO nobody writes to, or one whose writer has come and gone) or in
    // read (a pipe that stays open and empty): one signal ends it, and the program ends by it.
    void oneSignalEndsAWait_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("feedFifoOnce");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("out");
        const QByteArray people = "people.json: 3 pieces in ./\n";
        QTest::newRow("FIFO without a writer, SIGTERM")
            << args({"-t", "firstName", "people.json", "fifo"}) << false << int(SIGTERM)
            << people + "fifo: 0 pieces in ./ (stopped)\n";
        QTest::newRow("FIFO without a writer, SIGINT")
            << args({"-t", "firstName", "people.json", "fifo"}) << false << int(SIGINT)
            << people + "fifo: 0 pieces in ./ (stopped)\n";
        QTest::newRow("empty pipe, SIGHUP")
            << args({"-t", "firstName", "people.json", "-"}) << false << int(SIGHUP)
            << people + "-: 0 pieces in ./ (stopped)\n";
        QTest::newRow("empty pipe, records, SIGTERM")
            << args({"-r", "1", "--name", "p", "-"}) << false << int(SIGTERM)
            << QByteArray("-: 0 pieces in ./ (stopped)\n");
        QTest::newRow("the same FIFO twice, SIGTERM")
            << args({"-t", "firstName", "fifo", "fifo"}) << true << int(SIGTERM)
            << QByteArray("fifo: 3 pieces in ./\nfifo: 0 pieces in ./ (stopped)\n");
    }
    void oneSignalEndsAWait() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, feedFifoOnce);
        QFETCH(int, signal);
        QFETCH(QByteArray, out);
        QProcess process;
        Reaper reaper{process};
        start(process, arguments, m_dir->path());
        QVERIFY(process.waitForStarted());
        QByteArray shown;
        if (feedFifoOnce)
            QVERIFY(feedFifo(peopleFile()));
        if (out.contains("3 pieces"))
            QVERIFY(outputReached(process, shown, "3 pieces in ./\n"));
        QVERIFY(waitingForInput(process.processId()));
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY2(process.waitForFinished(10000), "one signal did not end the run");
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signal);
        QCOMPARE(shown + process.readAllStandardOutput(), out);
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }

    // A stream that trickles in and stays open: the signal ends the run at once, not after
    // megabytes more.
    // The piece begun holds the whole lines (records) before the wait and its closing lines.
    void signalEndsATricklingStream_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("tags") << args({"-t", "x", "--name", "t", "-"})
                              << QByteArray("\"x\": 0\n\"y\": 1\n\"y\": 2\n") << "t_split1.json"
                              << QByteArray("[\r\n{\r\n\"x\": 0\r\n\"y\": 1\r\n}\r\n]");
        QTest::newRow("records") << args({"-r", "100", "--name", "r", "-"})
                                 << QByteArray("{\"n\":1}\n{\"n\":2}\n") << "r_split1.json"
                                 << QByteArray("{\"n\":1}\n{\"n\":2}\n");
    }
    void signalEndsATricklingStream() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, before);
        QFETCH(QString, piece);
        QFETCH(QByteArray, content);
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        const int readEnd = ends[0];
        QProcess process;
        Reaper reaper{process};
        process.setChildProcessModifier([readEnd] {
            if (::dup2(readEnd, STDIN_FILENO) != STDIN_FILENO)
                ::_exit(99);
        });
        start(process, arguments, m_dir->path());
        ::close(ends[0]);
        const bool fed =
            put(ends[1], before) && drained(ends[1]) && waitingForInput(process.processId());
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        const bool ended = process.waitForFinished(10000);
        ::close(ends[1]);
        QVERIFY(fed);
        QVERIFY2(ended, "the signal did not end the run");
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), int(SIGTERM));
        QCOMPARE(process.readAllStandardOutput(), QByteArray("-: 1 piece in ./ (stopped)\n"));
        QCOMPARE(readFile(m_dir->filePath(piece)), content);
    }

private:
    static bool put(int fd, const QByteArray& bytes) {
        return ::write(fd, bytes.constData(), std::size_t(bytes.size())) == ssize_t(bytes.size());
    }

    // Waits until the program has taken every byte out of the pipe.
    static bool drained(int fd) {
        int left = 1;
        for (int i = 0; i < 500 && left > 0; ++i) {
            if (::ioctl(fd, FIONREAD, &left) != 0)
                return false;
            if (left > 0)
                QThread::msleep(20);
        }
        return left == 0;
    }

    // Writes bytes into the FIFO once the program has opened it for reading, then closes it.
    bool feedFifo(const QByteArray& bytes) {
        const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("fifo")));
        int fd = -1;
        for (int i = 0; i < 300 && fd < 0; ++i) {
            fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                QThread::msleep(20); // ENXIO: the program has not opened it yet
        }
        if (fd < 0)
            return false;
        const bool written =
            ::write(fd, bytes.constData(), std::size_t(bytes.size())) == ssize_t(bytes.size());
        ::close(fd);
        return written;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestStopWaits)
#include "tst_stopwaits.moc"
