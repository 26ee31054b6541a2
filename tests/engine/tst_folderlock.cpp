#include "SplitTestSupport.h"
#include "engine/pieces/PieceFile.h"
#include "engine/pieces/RunFiles.h"
#include "engine/tags/TagSplitter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using bw::test::RecordingControls;
using bw::test::writeFile;

namespace {

// Three objects, one tag line each: pieces 1 to 3.
const QByteArray kPeople = "[\n"
                           "{\"firstName\": \"Ann\"},\n"
                           "{\"firstName\": \"Bob\"},\n"
                           "{\"firstName\": \"Cy\"}\n"
                           "]\n"_ba;

} // namespace

// One run at a time writes pieces into a folder: another run's writer holds it from its first
// piece there to its end.
class TestFolderLock final : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Another run writing a piece into folder, as it holds it until the writer is gone.
    std::unique_ptr<bw::PieceFile> otherRunWritesInto(bw::RunFiles& other, const QString& folder) {
        auto writer = std::make_unique<bw::PieceFile>();
        const QString at = path(folder + u"/other.json"_s);
        writer->open(bw::PieceName{at, 1, at}, other.source(path(u"other-input.json"_s)));
        return writer;
    }
    // Cuts people.json into out with run; the failures reported.
    bw::CutOutcome cut(bw::RunFiles& run, RecordingControls& controls,
                       const QString& input = u"people.json"_s) {
        controls.folder = path(u"out"_s);
        return bw::CutFile(path(input), 1, controls, run);
    }
    QString refusal(const QString& why) const {
        return why + u"; the rest of "_s + path(u"people.json"_s) + u" is not split: "_s +
               path(u"out/people_split1.json"_s);
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(path(u"people.json"_s), kPeople));
        QVERIFY(writeFile(path(u"other-input.json"_s), kPeople));
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s) && QDir(m_dir->path()).mkpath(u"out2"_s));
    }
    void cleanup() { m_dir.reset(); }

    // Without a way to wait (the window's run) the folder is refused at once, before a piece
    // is begun; once the other run's writer is gone, the folder is free.
    void busyFolderIsRefusedWithoutAWait() {
        bw::RunFiles other;
        auto writer = otherRunWritesInto(other, u"out"_s);
        bw::RunFiles run;
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome refused = cut(run, controls);
        QCOMPARE(refused.pieces, 0);
        QVERIFY(refused.failed);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, 148);
        QCOMPARE(controls.failures[0].second,
                 refusal(u"another run is writing pieces into this folder"_s));
        QVERIFY(!QFileInfo::exists(path(u"out/people_split1.json"_s)));

        writer.reset();
        RecordingControls again(u"firstName"_s);
        QCOMPARE(cut(run, again).pieces, 3);
        QVERIFY(again.failures.empty());
    }

    // A run that may wait asks its wait, which a stop ends, and goes on once the folder is
    // free; the wait hears of the folder as the pieces' paths spell it.
    void waitEndsWhenTheFolderIsFreeOrTheRunStops_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("the other run ends") << false;
        QTest::newRow("the run is stopped") << true;
    }
    void waitEndsWhenTheFolderIsFreeOrTheRunStops() {
        QFETCH(bool, stop);
        bw::RunFiles other;
        auto writer = otherRunWritesInto(other, u"out"_s);
        bw::RunFiles run;
        std::vector<std::pair<QString, bool>> asked;
        run.setFolderWait([&](const QString& folder, bool first) {
            asked.emplace_back(folder, first);
            if (stop)
                return asked.size() < 3;
            writer.reset();
            return true;
        });
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = cut(run, controls);
        const QString folder = path(u"out"_s) + u'/';
        if (stop) {
            QCOMPARE(outcome.pieces, 0);
            QCOMPARE(controls.failures.size(), std::size_t(1));
            QCOMPARE(controls.failures[0].second,
                     refusal(u"the run was stopped while it waited for another run writing "
                             "pieces into this folder"_s));
            QCOMPARE(asked, (std::vector<std::pair<QString, bool>>{
                                {folder, true}, {folder, false}, {folder, false}}));
        } else {
            QCOMPARE(outcome.pieces, 3);
            QVERIFY(controls.failures.empty());
            QCOMPARE(asked, (std::vector<std::pair<QString, bool>>{{folder, true}}));
        }
    }

    // The run's own writers share its lock (a lock of the same process on the same folder
    // would otherwise shut them out), and a lock goes with the writer that took it, not with
    // the run: the next run need not wait for this one to end.
    void oneRunsWritersShareTheLockAndLetGo() {
        bw::RunFiles run;
        auto writer = otherRunWritesInto(run, u"out"_s);
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(cut(run, controls).pieces, 3);
        QVERIFY(controls.failures.empty());
        writer.reset();

        bw::RunFiles next;
        RecordingControls after(u"firstName"_s);
        QCOMPARE(cut(next, after, u"other-input.json"_s).pieces, 3);
        QVERIFY(after.failures.empty());
    }

    // A run that keeps its last folder (the tool's) holds it after its writers are gone, until
    // it locks another folder or ends.
    void runKeepsItsLastFolder() {
        auto run = std::make_unique<bw::RunFiles>();
        run->keepLastFolder();
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(cut(*run, controls).pieces, 3);

        bw::RunFiles other;
        RecordingControls refused(u"firstName"_s);
        QCOMPARE(cut(other, refused, u"other-input.json"_s).pieces, 0);
        QCOMPARE(refused.failures.size(), std::size_t(1));

        RecordingControls into2(u"firstName"_s);
        into2.folder = path(u"out2"_s);
        QCOMPARE(bw::CutFile(path(u"other-input.json"_s), 1, into2, *run).pieces, 3);
        RecordingControls after(u"firstName"_s);
        QCOMPARE(cut(other, after, u"other-input.json"_s).pieces, 3);
        QVERIFY(after.failures.empty());

        RecordingControls into2Refused(u"firstName"_s);
        into2Refused.folder = path(u"out2"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, into2Refused, other).pieces, 0);
        run.reset();
        RecordingControls into2After(u"firstName"_s);
        into2After.folder = path(u"out2"_s);
        QCOMPARE(bw::CutFile(path(u"people.json"_s), 1, into2After, other).pieces, 3);
    }

    // A writer holds one folder at a time: moving on to another lets go of the first, so
    // two runs never each hold a folder the other waits for.
    void writerHoldsOneFolderAtATime() {
        bw::RunFiles other;
        auto writer = otherRunWritesInto(other, u"out"_s);
        const QString at = path(u"out2/other.json"_s);
        writer->open(bw::PieceName{at, 1, at}, other.source(path(u"other-input.json"_s)));

        bw::RunFiles run;
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(cut(run, controls).pieces, 3);
        QVERIFY(controls.failures.empty());
        RecordingControls into2(u"firstName"_s);
        into2.folder = path(u"out2"_s);
        QCOMPARE(bw::CutFile(path(u"other-input.json"_s), 1, into2, run).pieces, 0);
        QCOMPARE(into2.failures.size(), std::size_t(1));
    }

    // A folder that may be written but not read cannot be locked: its pieces are written
    // all the same (for root, who may read it, with the lock).
    void unreadableFolderIsWrittenWithoutALock() {
        QVERIFY(
            QFile::setPermissions(path(u"out"_s), QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        bw::RunFiles run;
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = cut(run, controls);
        QVERIFY(QFile::setPermissions(path(u"out"_s), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        QCOMPARE(outcome.pieces, 3);
        QVERIFY(controls.failures.empty());
        QVERIFY(QFileInfo::exists(path(u"out/people_split3.json"_s)));
    }
};

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
