#include "CliTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;

namespace {

// One object, so an input that was overwritten by a piece shows at once.
const QByteArray kOther = "[\n{\"firstName\": \"Zed\"}\n]\n";

} // namespace

// What brindlewick-split never writes a piece over, and what it does when a piece fails.
class TestPieceSafety final : public QObject {
    Q_OBJECT
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }

private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(path("people.json"), peopleFile()));
    }

    // An input named after another input's piece is read, not replaced; the input whose piece
    // it would be stops there, and the run goes on with the next.
    void laterInputIsNotOverwritten() {
        QVERIFY(writeFile(path("people_split1.json"), kOther));
        const Run run =
            runSplit(args({"-t", "firstName", "people.json", "people_split1.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("brindlewick-split: people_split1.json: is the input file "
                                     "people_split1.json of this run and is not replaced; the "
                                     "rest of people.json is not split\n"));
        QCOMPARE(run.out, QByteArray("people.json: 0 pieces in ./ (failed)\n"
                                     "people_split1.json: 1 piece in ./\n"));
        QCOMPARE(readFile(path("people_split1.json")), kOther);
        QVERIFY(!QFile::exists(path("people_split2.json")));
        QCOMPARE(readFile(path("people_split1_split1.json")),
                 QByteArray("[\r\n{\r\n{\"firstName\": \"Zed\"}\r\n}\r\n]"));
    }

    // The same among the inputs of a large folder, which are looked at on several threads
    // before the first piece is written.
    void laterInputInALargeFolderIsNotOverwritten() {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("many")));
        for (int i = 0; i < 1200; ++i)
            QVERIFY(writeFile(path(QStringLiteral("many/m%1.json").arg(i, 4, 10, QLatin1Char('0'))),
                              kOther));
        QVERIFY(writeFile(path("many/people.json"), peopleFile()));
        QVERIFY(writeFile(path("many/people_split1.json"), kOther));
        const Run run = runSplit(args({"-q", "-t", "firstName", "many"}), m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("brindlewick-split: many/people_split1.json: is the input "
                                     "file many/people_split1.json of this run and is not "
                                     "replaced; the rest of many/people.json is not split\n"));
        QCOMPARE(readFile(path("many/people_split1.json")), kOther);
        QVERIFY(QFile::exists(path("many/m1199_split1.json")));
    }

    // a/data.json and b/data.json into one folder: b's pieces would replace a's.
    void sameNameIntoOneFolderIsNotOverwritten() {
        QDir dir(m_dir->path());
        QVERIFY(dir.mkpath(QStringLiteral("a")) && dir.mkpath(QStringLiteral("b")) &&
                dir.mkpath(QStringLiteral("out")));
        QVERIFY(writeFile(path("a/data.json"), peopleFile()));
        QVERIFY(writeFile(path("b/data.json"), kOther));
        const Run run = runSplit(
            args({"-t", "firstName", "--out", "out", "a/data.json", "b/data.json", "people.json"}),
            m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("brindlewick-split: out/data_split1.json: was written in this "
                                     "run as a piece of a/data.json and is not replaced; the rest "
                                     "of b/data.json is not split\n"));
        QCOMPARE(run.out, QByteArray("a/data.json: 3 pieces in out/\n"
                                     "b/data.json: 0 pieces in out/ (failed)\n"
                                     "people.json: 3 pieces in out/\n"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(path(QStringLiteral("out/data_split%1.json").arg(i + 1))),
                     kPeoplePieces.at(i));
    }

    // A second run over a folder finds the first run's pieces among its inputs: they are cut,
    // not replaced, and the run says that it could not cut the file they came from.
    void secondRunOverAFolderKeepsTheFirstRunsPieces() {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("tree")));
        QVERIFY(writeFile(path("tree/data.json"), peopleFile()));
        const Run first = runSplit(args({"-q", "-t", "firstName", "tree"}), m_dir->path());
        QCOMPARE(first.exitCode, 0);
        const Run second = runSplit(args({"-q", "-t", "firstName", "tree"}), m_dir->path());
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(second.err,
                 QByteArray("brindlewick-split: tree/data_split1.json: is the input file "
                            "tree/data_split1.json of this run and is not replaced; the rest of "
                            "tree/data.json is not split\n"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(path(QStringLiteral("tree/data_split%1.json").arg(i + 1))),
                     kPeoplePieces.at(i));
        QVERIFY(QFile::exists(path("tree/data_split3_split1.json")));
    }

    // A link or a FIFO at a piece's name: not followed, not written, the run does not hang.
    void onlyRegularFilesAreReplaced_data() {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("symbolic link")
            << false << QByteArray("is a symbolic link, which is not followed,");
        QTest::newRow("FIFO") << true << QByteArray("is not a regular file");
    }
    void onlyRegularFilesAreReplaced() {
        QFETCH(bool, fifo);
        QFETCH(QByteArray, why);
        QVERIFY(writeFile(path("target.txt"), kOther));
        const QByteArray at = QFile::encodeName(path("people_split2.json"));
        if (fifo)
            QCOMPARE(::mkfifo(at.constData(), 0600), 0);
        else
            QVERIFY(QFile::link(path("target.txt"), path("people_split2.json")));
        const Run run = runSplit(args({"-t", "firstName", "people.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "brindlewick-split: people_split2.json: " + why +
                              " and is not replaced; the rest of people.json is not split\n");
        QCOMPARE(readFile(path("target.txt")), kOther);
        QCOMPARE(readFile(path("people_split1.json")), kPeoplePieces.at(0));
        QVERIFY(!QFile::exists(path("people_split3.json")));
    }

    void privateInputGivesPrivatePieces() {
        QVERIFY(QFile::setPermissions(path("people.json"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const Run run = runSplit(args({"-q", "-t", "firstName", "people.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 0);
        for (int i = 1; i <= 3; ++i) {
            struct stat info {};
            const QByteArray name =
                QFile::encodeName(path(QStringLiteral("people_split%1.json").arg(i)));
            QCOMPARE(::stat(name.constData(), &info), 0);
            QCOMPARE(unsigned(info.st_mode & 0777), 0600u);
        }
    }

    // A file-size limit stands in for a full disk: the piece that cannot be completed is
    // removed and the message says so; the pieces before it stay.
    void unfinishedPieceIsRemoved() {
        QByteArray big = "[\n{\"firstName\": 1},\n{\"firstName\": 2,\n";
        while (big.size() < 8192)
            big += "\"filler\": \"" + QByteArray(60, 'x') + "\",\n";
        QVERIFY(writeFile(path("big.json"), big + "\"end\": 0}\n]\n"));
        const Run run = runSplit(args({"-q", "-t", "firstName", "big.json", "people.json"}),
                                 m_dir->path(), [](QProcess& process) {
                                     process.setChildProcessModifier([] {
                                         ::signal(SIGXFSZ, SIG_IGN);
                                         const rlimit limit{4096, 4096};
                                         ::setrlimit(RLIMIT_FSIZE, &limit);
                                     });
                                 });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("brindlewick-split: big_split2.json: File too large; the "
                                     "unfinished piece was removed\n"));
        QCOMPARE(readFile(path("big_split1.json")),
                 QByteArray("[\r\n{\r\n{\"firstName\": 1},\r\n}\r\n]"));
        QVERIFY(!QFile::exists(path("big_split2.json")));
        QCOMPARE(readFile(path("people_split3.json")), kPeoplePieces.at(2));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestPieceSafety)
#include "tst_piecesafety.moc"
