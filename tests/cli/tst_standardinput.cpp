// Standard input as brindlewick-split reads it: descriptor 0 where it stands (after what the
// shell took, a socket), its other names, and a start with standard descriptors closed.
#include "CliTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace clitest;

namespace {

// A header line and two records, as JSON Lines and as tag lines (whose last line closes).
const QByteArray kHeadedRecords = "{\"id\":\"header\"}\n{\"id\":1}\n{\"id\":2}\n";
const QByteArray kHeadedTags = "\"id\": \"header\"\n\"id\": 1\n\"id\": 2\n]\n";

} // namespace

class TestStandardInput final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("people.json")), peopleFile()));
    }

    // `{ read -r header; brindlewick-split ... -; } < file`: the header the shell read is not
    // read again; "-" starts where descriptor 0 stands.
    void readFromWhereItStands_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("records") << args({"-q", "-r", "1", "-"}) << kHeadedRecords
                                 << QByteArray("{\"id\":1}\n") << QByteArray("{\"id\":2}\n");
        QTest::newRow("tags") << args({"-q", "-t", "id", "-"}) << kHeadedTags
                              << QByteArray("[\r\n{\r\n\"id\": 1\r\n}\r\n]")
                              << QByteArray("[\r\n{\r\n\"id\": 2\r\n}\r\n]");
    }
    void readFromWhereItStands() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        const QString path = m_dir->filePath(QStringLiteral("headed"));
        QVERIFY(writeFile(path, text));
        const QByteArray input = QFile::encodeName(path);
        const off_t header = off_t(text.indexOf('\n') + 1);
        const Run run = runSplit(arguments, m_dir->path(), [&](QProcess& process) {
            process.setChildProcessModifier([input, header] {
                const int fd = ::open(input.constData(), O_RDONLY);
                if (fd < 0 || ::lseek(fd, header, SEEK_SET) != header ||
                    ::dup2(fd, STDIN_FILENO) != STDIN_FILENO)
                    ::_exit(99);
                ::close(fd);
            });
        });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("stdin_split1.json"))), first);
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("stdin_split2.json"))), second);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("stdin_split3.json"))));
    }

    // A socket cannot be opened by name; it is read through the descriptor.
    void socketOnStandardInput() {
        int ends[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int child = ends[1];
        QProcess process;
        process.setChildProcessModifier([child] {
            if (::dup2(child, STDIN_FILENO) != STDIN_FILENO)
                ::_exit(99);
        });
        start(process, args({"-r", "1", "--name", "s", "-"}), m_dir->path());
        ::close(ends[1]);
        const QByteArray records = "{\"id\":1}\n{\"id\":2}\n";
        const bool sent = ::write(ends[0], records.constData(), std::size_t(records.size())) ==
                          ssize_t(records.size());
        ::shutdown(ends[0], SHUT_WR);
        const Run run = finish(process);
        ::close(ends[0]);
        QVERIFY(sent);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("-: 2 pieces in ./\n"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("s_split2.json"))),
                 QByteArray("{\"id\":2}\n"));
    }

    // Standard input that root opened, handed to a run as another user (as `sudo -u` with a
    // redirection does): read through the descriptor, where opening it again is refused.
    void standardInputOpenedForAnotherUser() {
        if (::geteuid() != 0)
            QSKIP("needs root to hand a file to another user");
        const QString input = m_dir->filePath(QStringLiteral("people.json"));
        QVERIFY(QFile::setPermissions(input, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The other user writes its pieces here.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7777)));
        const QByteArray path = QFile::encodeName(input);
        const Run run = runSplit(args({"-t", "firstName", "-"}), m_dir->path(), [&](QProcess& p) {
            p.setChildProcessModifier([path] {
                const int fd = ::open(path.constData(), O_RDONLY);
                if (fd < 0 || ::dup2(fd, STDIN_FILENO) != STDIN_FILENO || ::setgid(65534) != 0 ||
                    ::setuid(65534) != 0)
                    ::_exit(99);
                ::close(fd);
            });
        });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("stdin_split3.json"))),
                 kPeoplePieces.at(2));
    }

    // The names of an open descriptor are standard input for naming: pieces in the current
    // folder, named "stdin" or by --name, never beside the name in /dev or /proc.
    void descriptorNamesAreStandardInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QByteArray>("summary");
        QTest::newRow("/dev/stdin")
            << args({"-t", "firstName", "/dev/stdin"}) << "stdin_split3.json"
            << QByteArray("/dev/stdin: 3 pieces in ./\n");
        QTest::newRow("/dev/fd/0") << args({"-t", "firstName", "/dev/fd/0"}) << "stdin_split3.json"
                                   << QByteArray("/dev/fd/0: 3 pieces in ./\n");
        QTest::newRow("/proc/self/fd/0, --name")
            << args({"-t", "firstName", "--name", "piped", "/proc/self/fd/0"})
            << "piped_split3.json" << QByteArray("/proc/self/fd/0: 3 pieces in ./\n");
    }
    void descriptorNamesAreStandardInput() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, piece);
        QFETCH(QByteArray, summary);
        const QString input = m_dir->filePath(QStringLiteral("people.json"));
        const Run run = runSplit(arguments, m_dir->path(), [&input](QProcess& process) {
            process.setStandardInputFile(input);
        });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, summary);
        QCOMPARE(readFile(m_dir->filePath(piece)), kPeoplePieces.at(2));
        QVERIFY(!QFile::exists(QStringLiteral("/dev/stdin_split1.json")));
    }

    // A descriptor 0, 1 or 2 closed at start is not taken over by a file the program opens:
    // results are not written into it, and nothing fails for it.
    void closedStandardDescriptors_data() {
        QTest::addColumn<int>("closed");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("standard output")
            << int(STDOUT_FILENO) << args({"-t", "firstName", "people.json"});
        QTest::newRow("standard input, -") << int(STDIN_FILENO) << args({"-t", "firstName", "-"});
    }
    void closedStandardDescriptors() {
        QFETCH(int, closed);
        QFETCH(QStringList, arguments);
        const Run run = runSplit(arguments, m_dir->path(), [closed](QProcess& process) {
            process.setChildProcessModifier([closed] { ::close(closed); });
        });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        if (closed == STDOUT_FILENO)
            QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split3.json"))),
                     kPeoplePieces.at(2));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestStandardInput)
#include "tst_standardinput.moc"
