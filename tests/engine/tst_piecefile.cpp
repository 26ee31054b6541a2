#include "SplitTestSupport.h"
#include "engine/pieces/PieceFile.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/RunFiles.h"
#include "engine/tags/TagSplitter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using bw::test::readFile;
using bw::test::RecordingControls;
using bw::test::writeFile;

namespace {

// Three objects, one tag line each: pieces 1 to 3.
const QByteArray kPeople = "[\n"
                           "{\"firstName\": \"Ann\",\n\"age\": 1},\n"
                           "{\"firstName\": \"Bob\",\n\"age\": 2},\n"
                           "{\"firstName\": \"Cy\",\n\"age\": 3}\n"
                           "]\n"_ba;
const QByteArray kPiece1 = "[\r\n{\r\n{\"firstName\": \"Ann\",\r\n\"age\": 1},\r\n}\r\n]"_ba;
const QByteArray kPiece2 = "[\r\n{\r\n{\"firstName\": \"Bob\",\r\n\"age\": 2},\r\n}\r\n]"_ba;

const QByteArray kUntouched = "not to be written over"_ba;

// Sets the umask for one test and puts the old one back.
class Umask final {
public:
    explicit Umask(mode_t mask)
        : m_saved(::umask(mask)) {}
    ~Umask() { ::umask(m_saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_saved;
};

// A file-size limit for one test, standing in for a full disk (a write past it fails with
// EFBIG instead of ending the program).
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    sighandler_t m_handler;
};

// The two ways a piece is written before it has its name, for the tests that look at names.
void addWays() {
    QTest::addColumn<bool>("unnamed");
    QTest::newRow("unnamed file") << true;
    QTest::newRow("hidden name") << false;
}

// Who owns a file and how many names it has; nobody's and none when it cannot be examined.
struct Ownership {
    uid_t owner = uid_t(-1);
    nlink_t links = 0;
};
Ownership ownershipOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_uid, info.st_nlink};
}

unsigned permissionsOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 07777 + 1; // matches no expected value
    return unsigned(info.st_mode & 07777);
}

} // namespace

class TestPieceFile final : public QObject {
    Q_OBJECT
    QTemporaryDir* m_dir = nullptr;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Everything in the folder, hidden names too.
    QStringList entries() const {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    QString input(const QString& name = u"people.json"_s, const QByteArray& bytes = kPeople) const {
        const QString file = path(name);
        if (!writeFile(file, bytes))
            qFatal("cannot write fixture %s", qPrintable(file));
        return file;
    }
    // Cuts people.json while something that may not be replaced has the second piece's name:
    // that piece is refused at 148 with a report holding `why`, the first stays, the third is
    // never begun.
    void expectSecondPieceRefused(bw::RunFiles& run, const QString& why) {
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = bw::CutFile(path(u"people.json"_s), 1, controls, run);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, 148);
        QVERIFY2(controls.failures[0].second.contains(why),
                 qPrintable(controls.failures[0].second));
        QVERIFY2(controls.failures[0].second.endsWith(u": "_s + path(u"people_split2.json"_s)),
                 qPrintable(controls.failures[0].second));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 1);
        QCOMPARE(readFile(path(u"people_split1.json"_s)), kPiece1);
        QVERIFY(!QFileInfo::exists(path(u"people_split3.json"_s)));
    }

private Q_SLOTS:
    void init() {
        m_dir = new QTemporaryDir;
        input();
    }
    void cleanup() {
        bw::AllowUnnamedPieceFiles(true);
        delete m_dir;
        m_dir = nullptr;
    }

    // The input itself under a piece's name (a hard link): the spelling differs, the file not.
    void inputUnderAnotherNameIsNotOverwritten() {
        QVERIFY(::link(QFile::encodeName(path(u"people.json"_s)).constData(),
                       QFile::encodeName(path(u"people_split2.json"_s)).constData()) == 0);
        bw::RunFiles run;
        expectSecondPieceRefused(run, u"is the input file "_s + path(u"people.json"_s) +
                                          u" of this run and is not replaced; the rest of "_s +
                                          path(u"people.json"_s) + u" is not split"_s);
        QCOMPARE(readFile(path(u"people.json"_s)), kPeople);
    }

    // Another input of the run, reached by a spelling of its own.
    void laterInputOfTheRunIsNotOverwritten() {
        input(u"people_split2.json"_s, kUntouched);
        bw::RunFiles run;
        run.addInput(m_dir->path() + u"/./people_split2.json"_s);
        expectSecondPieceRefused(run, u"is the input file "_s + m_dir->path() +
                                          u"/./people_split2.json of this run"_s);
        QCOMPARE(readFile(path(u"people_split2.json"_s)), kUntouched);
    }

    // Two cuttings of one name into one folder: the second may not replace the first one's
    // pieces, and the report names the input that wrote them.
    void pieceWrittenEarlierInTheRunIsNotOverwritten_data() {
        QTest::addColumn<QString>("second"); // the second input
        QTest::addColumn<QString>("folder"); // the second input's output folder
        QTest::newRow("another input of that name") << u"b/data.json"_s << u"out"_s;
        QTest::newRow("the folder spelled otherwise") << u"b/data.json"_s << u"b/../out/."_s;
        QTest::newRow("the same input twice") << u"a/data.json"_s << u"out/"_s;
    }
    void pieceWrittenEarlierInTheRunIsNotOverwritten() {
        QFETCH(QString, second);
        QFETCH(QString, folder);
        QVERIFY(QDir(m_dir->path()).mkpath(u"a"_s) && QDir(m_dir->path()).mkpath(u"b"_s));
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s));
        const QString first = input(u"a/data.json"_s);
        input(u"b/data.json"_s);
        bw::RunFiles run;
        RecordingControls controls(u"firstName"_s);
        controls.folder = path(u"out"_s);
        QCOMPARE(bw::CutFile(first, 1, controls, run).pieces, 3);
        QCOMPARE(readFile(path(u"out/data_split1.json"_s)), kPiece1);
        QVERIFY(QFile::remove(path(u"out/data_split1.json"_s)));
        QVERIFY(writeFile(path(u"out/data_split1.json"_s), kUntouched)); // a replacement would show

        controls.folder = path(folder);
        const bw::CutOutcome outcome = bw::CutFile(path(second), 1, controls, run);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, 148);
        QCOMPARE(controls.failures[0].second,
                 u"was written in this run as a piece of "_s + first +
                     u" and is not replaced; the rest of "_s + path(second) + u" is not split: "_s +
                     bw::OutputBase(path(folder), second) + u"_split1.json"_s);
        QCOMPARE(outcome.pieces, 0);
        QCOMPARE(readFile(path(u"out/data_split1.json"_s)), kUntouched);
    }

    // A file that appears at a piece's name after the run began writing into the folder is no
    // earlier run's piece: another program's, or on a file system that ignores letter case, this
    // run's own piece of another input ("A.json" and "a.json" cut into one folder).
    void fileWrittenDuringTheRunIsNotReplaced() {
        bw::RunFiles run;
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(input(u"other.json"_s), 1, controls, run).pieces, 3);
        struct timespec began {};
        QVERIFY(::clock_gettime(CLOCK_REALTIME, &began) == 0);
        // The file system stamps files with a coarser clock: write until the stamp is later.
        const QString name = path(u"people_split2.json"_s);
        struct stat info {};
        do {
            QThread::msleep(2);
            QVERIFY(writeFile(name, kUntouched));
            QVERIFY(::stat(QFile::encodeName(name).constData(), &info) == 0);
        } while (info.st_ctim.tv_sec < began.tv_sec ||
                 (info.st_ctim.tv_sec == began.tv_sec && info.st_ctim.tv_nsec <= began.tv_nsec));
        expectSecondPieceRefused(run, u"was written while this run went on"_s);
        QCOMPARE(readFile(name), kUntouched);
    }

    // Files left by an earlier run are replaced as before, a longer one emptied first.
    void earlierRunsPiecesAreReplaced() {
        input(u"people_split1.json"_s, QByteArray(4096, 'x'));
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, controls).pieces, 3);
        QVERIFY(controls.failures.empty());
        QCOMPARE(readFile(path(u"people_split1.json"_s)), kPiece1);
    }

    // What stands at a piece's name and is not a regular file is neither followed nor written
    // to, and a FIFO does not hold the run.
    void onlyRegularFilesAreReplaced_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        const QString notRegular = u"is not a regular file and is not replaced"_s;
        const QString link = u"is a symbolic link, which is not followed, and is not replaced"_s;
        QTest::newRow("link to a file") << u"link to file"_s << link;
        QTest::newRow("link to nothing") << u"dangling link"_s << link;
        QTest::newRow("link to a device") << u"link to /dev/null"_s << link;
        QTest::newRow("FIFO nobody reads") << u"fifo"_s << notRegular;
        QTest::newRow("FIFO with a reader") << u"read fifo"_s << notRegular;
    }
    void onlyRegularFilesAreReplaced() {
        QFETCH(QString, what);
        QFETCH(QString, why);
        const QString at = path(u"people_split2.json"_s);
        const QByteArray atName = QFile::encodeName(at);
        const QString target = input(u"target.txt"_s, kUntouched);
        int reader = -1;
        if (what == u"link to file"_s)
            QVERIFY(QFile::link(target, at));
        else if (what == u"dangling link"_s)
            QVERIFY(QFile::link(path(u"created-through-link"_s), at));
        else if (what == u"link to /dev/null"_s)
            QVERIFY(QFile::link(u"/dev/null"_s, at));
        else
            QCOMPARE(::mkfifo(atName.constData(), 0600), 0);
        if (what == u"read fifo"_s)
            QVERIFY((reader = ::open(atName.constData(), O_RDONLY | O_NONBLOCK)) >= 0);

        bw::RunFiles run;
        expectSecondPieceRefused(run, why);
        QCOMPARE(readFile(target), kUntouched);
        QVERIFY(!QFileInfo::exists(path(u"created-through-link"_s)));
        if (reader >= 0) {
            char byte = 0;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // nothing was written into it
            ::close(reader);
        }
    }

    // Pieces are never more readable than their input; the umask still narrows them.
    void piecesTakeTheInputsPermissions_data() {
        QTest::addColumn<unsigned>("input");
        QTest::addColumn<unsigned>("mask");
        QTest::addColumn<unsigned>("piece");
        QTest::newRow("private input") << 0600u << 022u << 0600u;
        QTest::newRow("group may read") << 0640u << 022u << 0640u;
        QTest::newRow("executable input") << 0755u << 022u << 0644u;
        QTest::newRow("umask narrows further") << 0644u << 077u << 0600u;
    }
    void piecesTakeTheInputsPermissions() {
        QFETCH(unsigned, input);
        QFETCH(unsigned, mask);
        QFETCH(unsigned, piece);
        QCOMPARE(::chmod(QFile::encodeName(path(u"people.json"_s)).constData(), mode_t(input)), 0);
        const Umask narrowed{mode_t(mask)};
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, controls).pieces, 3);
        QCOMPARE(permissionsOf(path(u"people_split1.json"_s)), piece);
        QCOMPARE(permissionsOf(path(u"people_split3.json"_s)), piece);
    }

    // A piece left by an earlier run with wider permissions is narrowed when it is replaced.
    void replacedPieceIsNarrowedToTheInputs() {
        QCOMPARE(::chmod(QFile::encodeName(path(u"people.json"_s)).constData(), 0600), 0);
        input(u"people_split1.json"_s, kUntouched);
        QCOMPARE(::chmod(QFile::encodeName(path(u"people_split1.json"_s)).constData(), 0666), 0);
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, controls).pieces, 3);
        QCOMPARE(permissionsOf(path(u"people_split1.json"_s)), 0600u);
        QCOMPARE(readFile(path(u"people_split1.json"_s)), kPiece1);
    }

    // The file on its own, as another writer of pieces would use it: an unfinished piece is
    // removed; a completed one stays; a file that took its place meanwhile is left alone.
    void unfinishedPieceIsRemoved() {
        bw::RunFiles run;
        const bw::PieceSource source = run.source(path(u"people.json"_s));
        const QString at = path(u"piece.json"_s);
        {
            bw::PieceFile file;
            file.open(bw::PieceName{at, 1, at}, source);
            qint64 written = 0;
            QCOMPARE(file.write("[", 1, written), 0);
            QCOMPARE(written, 1);
        }
        QVERIFY(!QFileInfo::exists(at));

        bw::PieceFile done;
        done.open(bw::PieceName{at, 1, at}, source);
        qint64 written = 0;
        QCOMPARE(done.write(kPiece2.constData(), kPiece2.size(), written), 0);
        QCOMPARE(written, qint64(kPiece2.size()));
        QCOMPARE(done.close().error, 0);
        QVERIFY(done.discard());
        QCOMPARE(readFile(at), kPiece2);

        bw::PieceFile overtaken;
        overtaken.open(bw::PieceName{path(u"other"_s), 1, path(u"other.json"_s)}, source);
        input(u"other.json"_s, kUntouched);
        QVERIFY(overtaken.discard());
        QCOMPARE(readFile(path(u"other.json"_s)), kUntouched);
        QCOMPARE(entries(), QStringList({u"other.json"_s, u"people.json"_s, u"piece.json"_s}));
    }

    // While a piece is written its name holds what it held before (an earlier file, or
    // nothing), so a run that is killed leaves no cut-off piece under it; the complete piece
    // takes the name, and no other name is left.
    void nameHoldsNoUnfinishedPiece_data() {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<bool>("earlier");
        QTest::newRow("unnamed file, new name") << true << false;
        QTest::newRow("unnamed file, earlier piece") << true << true;
        QTest::newRow("hidden name, new name") << false << false;
        QTest::newRow("hidden name, earlier piece") << false << true;
    }
    void nameHoldsNoUnfinishedPiece() {
        QFETCH(bool, unnamed);
        QFETCH(bool, earlier);
        bw::AllowUnnamedPieceFiles(unnamed);
        const QString at = path(u"piece.json"_s);
        if (earlier)
            input(u"piece.json"_s, kUntouched);
        const QStringList before = entries();
        bw::RunFiles run;
        bw::PieceFile file;
        file.open(bw::PieceName{at, 1, at}, run.source(path(u"people.json"_s)));
        qint64 written = 0;
        QCOMPARE(file.write(kPiece2.constData(), kPiece2.size(), written), 0);

        QCOMPARE(readFile(at), earlier ? kUntouched : "<missing>"_ba);
        QStringList visible = entries();
        visible.removeIf([](const QString& name) { return name.startsWith(u'.'); });
        QCOMPARE(visible, before);
        QCOMPARE(file.close().error, 0);
        QCOMPARE(readFile(at), kPiece2);
        QCOMPARE(entries(), QStringList({u"people.json"_s, u"piece.json"_s}));
    }

    // An earlier piece is replaced, never written into: a hard link to it (a backup made
    // with `cp -al`) keeps the old content.
    void replacedPieceKeepsItsHardLinks_data() { addWays(); }
    void replacedPieceKeepsItsHardLinks() {
        QFETCH(bool, unnamed);
        bw::AllowUnnamedPieceFiles(unnamed);
        input(u"people_split1.json"_s, kUntouched);
        QVERIFY(::link(QFile::encodeName(path(u"people_split1.json"_s)).constData(),
                       QFile::encodeName(path(u"backup.json"_s)).constData()) == 0);
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, controls).pieces, 3);
        QVERIFY(controls.failures.empty());
        QCOMPARE(readFile(path(u"people_split1.json"_s)), kPiece1);
        QCOMPARE(readFile(path(u"backup.json"_s)), kUntouched);
        QCOMPARE(ownershipOf(path(u"backup.json"_s)).links, nlink_t(1));
    }

    // An earlier piece owned by someone else (a shared folder) keeps its owner and its
    // content; the new piece is the run's own, so the input's records never reach a file
    // that another user owns.
    void replacedPieceKeepsItsOwner() {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user takes root");
        const uid_t other = 65534; // nobody
        input(u"people_split1.json"_s, kUntouched);
        QCOMPARE(
            ::chown(QFile::encodeName(path(u"people_split1.json"_s)).constData(), other, other), 0);
        QVERIFY(::link(QFile::encodeName(path(u"people_split1.json"_s)).constData(),
                       QFile::encodeName(path(u"backup.json"_s)).constData()) == 0);
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, controls).pieces, 3);
        QCOMPARE(readFile(path(u"people_split1.json"_s)), kPiece1);
        QCOMPARE(ownershipOf(path(u"people_split1.json"_s)).owner, ::geteuid());
        QCOMPARE(ownershipOf(path(u"backup.json"_s)).owner, other);
        QCOMPARE(readFile(path(u"backup.json"_s)), kUntouched);
    }

    // However a piece ends unfinished, no file is left of it, under its name or another, and
    // what stands at its name is left alone.
    void unfinishedPieceLeavesNoFile_data() {
        QTest::addColumn<bool>("unnamed");
        QTest::addColumn<QString>("end");
        for (const bool unnamed : {true, false}) {
            const char* way = unnamed ? "unnamed file" : "hidden name";
            for (const char* end : {"write fails", "discarded", "writer gone", "folder at name"})
                QTest::addRow("%s, %s", way, end) << unnamed << QString::fromUtf8(end);
        }
    }
    void unfinishedPieceLeavesNoFile() {
        QFETCH(bool, unnamed);
        QFETCH(QString, end);
        bw::AllowUnnamedPieceFiles(unnamed);
        const QString at = path(u"piece.json"_s);
        bw::RunFiles run;
        auto file = std::make_unique<bw::PieceFile>();
        file->open(bw::PieceName{at, 1, at}, run.source(path(u"people.json"_s)));
        qint64 written = 0;
        QCOMPARE(file->write(kPiece1.constData(), kPiece1.size(), written), 0);
        if (end == u"write fails"_s) {
            const QByteArray big(8192, 'x');
            {
                const FileSizeLimit limit(4096);
                QCOMPARE(file->write(big.constData(), big.size(), written), EFBIG);
            }
            QVERIFY(file->discard());
        } else if (end == u"discarded"_s) {
            QVERIFY(file->discard());
        } else if (end == u"writer gone"_s) {
            file.reset();
        } else {
            // Made after the piece was opened: judged when the piece is to take the name.
            QVERIFY(QDir(m_dir->path()).mkdir(u"piece.json"_s));
            try {
                file->close();
                QFAIL("a folder at the name was replaced");
            } catch (const bw::ProblemError& refused) {
                QCOMPARE(refused.problem().stage, bw::Problem::Stage::RefusedPiece);
                QCOMPARE(refused.problem().refusal, bw::Problem::Refusal::NotRegular);
            }
            QVERIFY(!file->isOpen());
            QVERIFY(QFileInfo(at).isDir());
        }
        const QStringList expected = end == u"folder at name"_s
                                         ? QStringList({u"people.json"_s, u"piece.json"_s})
                                         : QStringList({u"people.json"_s});
        QCOMPARE(entries(), expected);
    }
};

QTEST_GUILESS_MAIN(TestPieceFile)
#include "tst_piecefile.moc"
