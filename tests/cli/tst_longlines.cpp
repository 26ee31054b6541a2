// Inputs at the edges of what the system gives: a line too long for memory whose temporary
// file cannot be written, and folder trees deeper than a path can name.
#include "CliTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;

namespace {

// Longer than the reader keeps in memory (4 MiB), so its head goes to the temporary file.
constexpr int kLongLine = 6 << 20;

QByteArray longLineFile() {
    return "[\n{\n\"firstName\": \"a\",\n\"note\": \"" + QByteArray(kLongLine, 'z') +
           "\"\n},\n{\n\"firstName\": \"b\"\n}\n]\n";
}

// Builds and removes a chain of folders longer than a path can name, one level at a time
// relative to the one above (a whole path would be refused).
bool makeChain(int parent, const char* name, int depth) {
    if (depth == 0)
        return true;
    if (::mkdirat(parent, name, 0700) != 0)
        return false;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool made = fd >= 0 && makeChain(fd, name, depth - 1);
    if (fd >= 0)
        ::close(fd);
    return made;
}

bool removeTree(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* folder = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!folder)
        return false;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        if (::unlinkat(fd, entry->d_name, 0) != 0)
            removeTree(fd, entry->d_name);
    }
    ::closedir(folder);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// The exit status a child gives when it cannot make its own small temporary folder.
constexpr int kNoMount = 77;

} // namespace

// What TMPDIR names when a long line's head has to go there.
enum class Temporary { File, FullFolder, Missing };

class TestLongLines final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("long.json")), longLineFile()));
    }

    // The temporary file for the long line cannot be written: the run fails with the real
    // reason, naming the temporary folder, and no piece is left that lacks the line.
    void longLineWithoutTemporaryRoom_data() {
        QTest::addColumn<Temporary>("temporaryIs");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("TMPDIR names a file") << Temporary::File << QByteArray("Not a directory");
        QTest::newRow("TMPDIR on a full 1 MiB file system")
            << Temporary::FullFolder << QByteArray("No space left on device");
        // Not the root folder in its place (as root, that would be written to).
        QTest::newRow("TMPDIR names nothing")
            << Temporary::Missing << QByteArray("No such file or directory");
    }
    void longLineWithoutTemporaryRoom() {
        QFETCH(Temporary, temporaryIs);
        QFETCH(QByteArray, reason);
        const bool fullFolder = temporaryIs == Temporary::FullFolder;
        const QString temporary = m_dir->filePath(QStringLiteral("tmp"));
        if (fullFolder)
            QVERIFY(QDir().mkpath(temporary));
        else if (temporaryIs == Temporary::File)
            QVERIFY(writeFile(temporary, "not a folder"));
        const QByteArray mountPoint = QFile::encodeName(temporary);
        const Run run =
            runSplit(args({"-t", "firstName", "long.json"}), m_dir->path(), [&](QProcess& process) {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("TMPDIR"), temporary);
                process.setProcessEnvironment(environment);
                if (fullFolder)
                    process.setChildProcessModifier([mountPoint] {
                        // A mount of the child's own, gone when it ends.
                        if (::unshare(CLONE_NEWNS) != 0 ||
                            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                            ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
                            ::_exit(kNoMount);
                    });
            });
        if (run.exitCode == kNoMount)
            QSKIP("no small file system to be had here (needs root and mount)");
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray("long.json: 0 pieces in ./ (failed)\n"));
        QCOMPARE(run.err, "brindlewick-split: long.json: " + reason +
                              ": the temporary file for a long line in " +
                              QFile::encodeName(temporary) + '\n');
        QStringList left{QStringLiteral("long.json")};
        if (temporaryIs != Temporary::Missing)
            left << QStringLiteral("tmp");
        QCOMPARE(entries(m_dir->path()), left);
    }

    // A tree deeper than a path can name fails the same way in every folder below the limit;
    // that is said once.
    void treeDeeperThanAPathSaysSoOnce() {
        const QByteArray name(200, 'd');
        const int top = ::open(QFile::encodeName(m_dir->path()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(top >= 0);
        const bool made = makeChain(top, "deep", 1) && [&] {
            const int deep = ::openat(top, "deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool chain = deep >= 0 && makeChain(deep, name.constData(), 30);
            if (deep >= 0)
                ::close(deep);
            return chain;
        }();
        const Run run = runSplit(args({"-t", "firstName", "deep"}), m_dir->path());
        const bool removed = removeTree(top, "deep");
        ::close(top);
        QVERIFY(made);
        QVERIFY(removed);
        QCOMPARE(run.err.count("deep: File name too long\n"), 1);
        QCOMPARE(run.exitCode, 2);
    }

    // A folder's tree gives only regular files: a link to a device or a FIFO named like a JSON
    // file is not read.
    void treeLinksToOtherThanFilesAreNotRead() {
        QDir folder(m_dir->path());
        QVERIFY(folder.mkpath(QStringLiteral("tree/sub")));
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("tree/b.json")), peopleFile()));
        QVERIFY(QFile::link(QStringLiteral("/dev/urandom"),
                            m_dir->filePath(QStringLiteral("tree/c.json"))));
        const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(QFile::decodeName(fifo),
                            m_dir->filePath(QStringLiteral("tree/sub/d.json"))));
        QVERIFY(folder.mkdir(QStringLiteral("out")));
        const Run run = runSplit(args({"-t", "firstName", "-o", "out", "tree"}), m_dir->path());
        QCOMPARE(run.out, QByteArray("tree/b.json: 3 pieces in out/\n"));
        QCOMPARE(entries(m_dir->filePath(QStringLiteral("out"))),
                 QStringList({QStringLiteral("b_split1.json"), QStringLiteral("b_split2.json"),
                              QStringLiteral("b_split3.json")}));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestLongLines)
#include "tst_longlines.moc"
