#include "CliTestSupport.h"

#include <QTest>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;

namespace {

// The account the program runs as when the tests run as the administrator, who may read every
// folder: a closed folder must be closed to the program in both cases.
constexpr uid_t kUnprivileged = 65534;

void AsUnprivilegedUser(QProcess& process) {
    if (::geteuid() != 0)
        return;
    process.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 ||
            ::setuid(kUnprivileged) != 0)
            ::_exit(125);
    });
}

// The names in a folder, whatever their bytes (QDir passes over those that are not UTF-8).
QList<QByteArray> NamesIn(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    return names;
}

enum Made { PlainFile, ClosedFolder, LinkToDevice, Fifo };

} // namespace

// Folder arguments: every name the system gives is split, whatever its bytes; what cannot be
// split is said, one line each, and fails the run; each folder is listed in a fixed order.
class TestFolderArguments final : public QObject {
    Q_OBJECT

    QByteArray raw(const QByteArray& relative) const {
        return QFile::encodeName(m_dir->path()) + '/' + relative;
    }

    // The example as a file at relative (bytes), its folders made first.
    void exampleFile(const QByteArray& relative) const {
        for (qsizetype slash = relative.indexOf('/'); slash > 0;
             slash = relative.indexOf('/', slash + 1))
            QVERIFY(::mkdir(raw(relative.left(slash)).constData(), 0755) == 0 || errno == EEXIST);
        const int fd = ::open(raw(relative).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray text = peopleFile();
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }

    void make(Made setup, const QByteArray& relative) const {
        switch (setup) {
        case PlainFile:
            exampleFile(relative);
            return;
        case ClosedFolder:
            exampleFile(relative + "/c.json");
            QCOMPARE(::chmod(raw(relative).constData(), 0), 0);
            return;
        case LinkToDevice:
            QCOMPARE(::symlink("/dev/null", raw(relative).constData()), 0);
            return;
        case Fifo:
            QCOMPARE(::mkfifo(raw(relative).constData(), 0644), 0);
            return;
        }
    }

private Q_SLOTS:
    void init() {
        m_dir.reset(new bw::test::TemporaryTree);
        QVERIFY(m_dir->isValid());
        // Open to the unprivileged account, which writes the pieces into "out".
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        QCOMPARE(::mkdir(raw("out").constData(), 0777), 0);
        QCOMPARE(::chmod(raw("out").constData(), 0777), 0);
        exampleFile("d/top.json");
    }

    void scanNames_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QByteArray>("path");  // in d
        QTest::addColumn<QByteArray>("piece"); // its first piece in out; empty: none
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("UTF-8 names") << int(PlainFile) << QByteArray("Données/Ünï 資料.json")
                                     << QByteArray("Ünï 資料_split1.json") << QByteArray();
        QTest::newRow("non-UTF-8 folder") << int(PlainFile) << QByteArray("sub\xff/a.json")
                                          << QByteArray("a_split1.json") << QByteArray();
        QTest::newRow("non-UTF-8 file") << int(PlainFile) << QByteArray("caf\xe9.json")
                                        << QByteArray("caf\xe9_split1.json") << QByteArray();
        QTest::newRow("unreadable folder")
            << int(ClosedFolder) << QByteArray("locked") << QByteArray()
            << QByteArray("brindlewick-split: d/locked: folder left out: Permission denied\n");
        QTest::newRow("link to a device")
            << int(LinkToDevice) << QByteArray("dev.json") << QByteArray()
            << QByteArray("brindlewick-split: d/dev.json: left out: not a regular file\n");
        QTest::newRow("FIFO")
            << int(Fifo) << QByteArray("pipe.json") << QByteArray()
            << QByteArray("brindlewick-split: d/pipe.json: left out: not a regular file\n");
    }

    void scanNames() {
        QFETCH(int, setup);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, piece);
        QFETCH(QByteArray, error);
        make(Made(setup), "d/" + path);
        const Run run = runSplit(args({"-q", "-t", "firstName", "-o", "out", "d"}), m_dir->path(),
                                 AsUnprivilegedUser);
        QCOMPARE(run.err, error);
        QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 1);
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("out/top_split1.json"))),
                 clitest::piece(2, 8));
        // Only the pieces of top.json, and of the row's file when it was taken.
        const QList<QByteArray> pieces = NamesIn(raw("out"));
        QCOMPARE(pieces.size(), piece.isEmpty() ? 3 : 6);
        QVERIFY(piece.isEmpty() || pieces.contains(piece));
    }

    // Each folder's names in a case-insensitive order, compared as capitals; the folders level
    // by level.
    void sortedListing() {
        for (const char* name : {"d/b.json", "d/Z/x.json", "d/a_1.json", "d/C.json", "d/A.json",
                                 "d/a/y.json", "d/a/Y2.json"})
            exampleFile(name);
        const Run run = runSplit(args({"-t", "firstName", "-o", "out", "d"}), m_dir->path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("d/A.json: 3 pieces in out/\n"
                                     "d/a_1.json: 3 pieces in out/\n"
                                     "d/b.json: 3 pieces in out/\n"
                                     "d/C.json: 3 pieces in out/\n"
                                     "d/top.json: 3 pieces in out/\n"
                                     "d/a/y.json: 3 pieces in out/\n"
                                     "d/a/Y2.json: 3 pieces in out/\n"
                                     "d/Z/x.json: 3 pieces in out/\n"));
    }

    // A name that is not UTF-8 is shown with its bytes escaped, as in the error lines, not
    // with a replacement character.
    void nonUtf8NameInSummary() {
        make(PlainFile, "d/caf\xe9.json");
        const Run run = runSplit(args({"-t", "firstName", "-o", "out", "d"}), m_dir->path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray("\"d/caf\\xe9.json\": 3 pieces in out/\n"
                                     "d/top.json: 3 pieces in out/\n"));
    }

private:
    std::unique_ptr<bw::test::TemporaryTree> m_dir;
};

QTEST_GUILESS_MAIN(TestFolderArguments)
#include "tst_folderarguments.moc"
