/*
 * Checks how the paths of example files are recorded in the settings store and later added to a
 * list. RecordSampleFiles and RecordSampleFilesIfUnrecorded write the files of a samples folder,
 * joined with | and scrambled, under keys::Snapshot. AddSampleFiles reads that value back and
 * appends each recorded file that still exists and is not yet a row. The scramble works on the
 * bytes of the UTF-8 text, adding a repeating key with a wrap so every code lands between 1 and
 * 255, and the tests show such text survives a round trip through the store. Install gives each
 * case a fresh temporary folder holding program/Samples, a store file and the rows, and
 * WritableSamplesFolder and SamplesFolder choose which folder gets recorded.
 */
#include "app/SampleFiles.h"
#include "core/DataFolders.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

// A Samples folder, a settings file and a list of rows.
struct Install {
    // Every case gets its own empty temporary folder with program/Samples already made. The store
    // file and the samples folder sit inside that folder.
    Install() {
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(samples()));
    }
    // program/ is the program folder that recordedAfreshOnceEveryRecordedExampleIsGone hands to
    // DataFolders.
    QString samples() const { return dir.filePath(QStringLiteral("program/Samples")); }
    QString sample(const QString& name) const { return samples() + u'/' + name; }
    void addSample(const QString& name) const { addFile(sample(name)); }
    // This is static so it can place files outside Samples too. It creates missing parent folders,
    // and each file holds an empty JSON array.
    static void addFile(const QString& path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[]\n");
    }
    // The first callback says whether a path is already a row, using QStringList::contains, which
    // is case-sensitive by default. The second callback appends the path. Both capture this, so
    // the returned access must not outlive the Install.
    bw::SampleListAccess access() {
        return {[this](const QString& path) { return rows.contains(path); },
                [this](const QString& path) { rows.append(path); }};
    }

    // dir is declared before store, so it is constructed first; store's initializer already calls
    // dir.filePath.
    QTemporaryDir dir;
    bw::SettingsStore store{dir.filePath(QStringLiteral("Quillmark/Brindlewick.conf"))};
    QStringList rows;
};

// Each int becomes one byte through static_cast<char>, so 200 gives the byte 200 even where char
// is signed.
QByteArray codes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

} // namespace

class TestSampleFiles final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pins the per-byte rule. Plain and key codes are added, and 255 is subtracted when
    // the sum passes 255: 200 + 100 = 300 gives 45, while 156 + 100 = 256 gives 1. The key
    // repeats, so "AAAAA" with "ab" adds 97, 98, 97, 98, 97 to 65.
    void scrambleCodes_data() {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("scrambled");
        QTest::newRow("200 with 100 gives 45") << codes({200}) << codes({100}) << codes({45});
        QTest::newRow("155 with 100 gives 255") << codes({155}) << codes({100}) << codes({255});
        QTest::newRow("156 with 100 wraps to 1") << codes({156}) << codes({100}) << codes({1});
        QTest::newRow("255 with 255 gives 255") << codes({255}) << codes({255}) << codes({255});
        QTest::newRow("1 with 1 gives 2") << codes({1}) << codes({1}) << codes({2});
        QTest::newRow("key starts over")
            << QByteArray("AAAAA") << QByteArray("ab") << codes({162, 163, 162, 163, 162});
    }

    // Each row is checked both ways, so UnscrambleCodes must undo ScrambleCodes exactly.
    void scrambleCodes() {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, scrambled);
        QCOMPARE(bw::ScrambleCodes(plain, key), scrambled);
        QCOMPARE(bw::UnscrambleCodes(scrambled, key), plain);
    }

    // All 255 × 255 pairs of codes from 1 to 255 are tried, and code 0 is left out on both sides.
    // The rule is a bijection on 1..255 for each key code, so every pair comes back.
    void everyCodeWithEveryKeyCodeComesBack() {
        for (int y = 1; y <= 255; ++y) {
            for (int x = 1; x <= 255; ++x) {
                const QByteArray scrambled = bw::ScrambleCodes(codes({x}), codes({y}));
                QVERIFY(bw::UnscrambleCodes(scrambled, codes({y})) == codes({x}));
            }
        }
    }

    // The text is scrambled as UTF-8 bytes, and each scrambled byte becomes one Latin-1 character
    // of the result.
    void textIsScrambledAsItsUtf8Bytes() {
        // "é" is the two bytes 195 169; "l" and "a" are the key's first codes.
        QCOMPARE(bw::ScrambleText(QStringLiteral("é"), bw::kScrambleKey),
                 QString::fromLatin1(codes({195 + 108 - 255, 169 + 97 - 255})));
    }

    // The rows cover several scripts, a | joining two paths, characters that INI files treat
    // specially, and the empty text.
    void pathsInAnyScriptComeBackThroughTheStore_data() {
        QTest::addColumn<QString>("paths");
        QTest::newRow("ascii") << QStringLiteral("/opt/brindlewick/bin/Samples/people.json");
        QTest::newRow("two joined") << QStringLiteral("/p/Samples/a.json|/p/Samples/b.json");
        QTest::newRow("latin") << QStringLiteral("/home/zoë/Données/été.json");
        QTest::newRow("cyrillic") << QStringLiteral("/home/пётр/Примеры/люди.json");
        QTest::newRow("greek") << QStringLiteral("/δοκιμή/αρχεία.json");
        QTest::newRow("cjk") << QStringLiteral("/home/山田/サンプル/人.json");
        QTest::newRow("emoji") << QStringLiteral("/tmp/\U0001F600/x.json");
        QTest::newRow("ini specials") << QStringLiteral("@x;=,\"\\ # [a] ;/tmp/ ");
        QTest::newRow("empty") << QString();
    }

    void pathsInAnyScriptComeBackThroughTheStore() {
        QFETCH(QString, paths);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.conf"));
        int yields = 0;
        // The callback runs once before each UTF-8 byte is scrambled. The empty row therefore
        // expects no calls, and "é" would count as 2.
        const QString scrambled = bw::ScrambleText(paths, bw::kScrambleKey, [&] { ++yields; });
        QCOMPARE(yields, 0 + paths.toUtf8().size()); // once before every code
        for (const QChar c : scrambled) {
            // No scrambled character is 0 or above 255, so each fits one Latin-1 character and the
            // store has no NUL to hold.
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        }
        // A second SettingsStore over the same file reads the value back, so the check goes
        // through the file rather than one object's memory.
        bw::SettingsStore(file).write(bw::keys::Snapshot.name, scrambled);
        const QString stored = bw::SettingsStore(file).read(bw::keys::Snapshot.name);
        QCOMPARE(stored, scrambled);
        QCOMPARE(bw::UnscrambleText(stored, bw::kScrambleKey), paths);
    }

    // All codes from 1 to 255 are written as one value, which covers every character a scrambled
    // text can contain.
    void everyScrambledCodeSurvivesTheStore() {
        QString all;
        for (int code = 1; code <= 255; ++code) {
            all.append(QChar(code));
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.conf"));
        bw::SettingsStore(file).write(bw::keys::Snapshot.name, all);
        QCOMPARE(bw::SettingsStore(file).read(bw::keys::Snapshot.name), all);
    }

    // The order of the two paths is not checked, only that each appears once after splitting at |.
    void recordsTheExamplesJoinedAndScrambled() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        install.addSample(QStringLiteral("b.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        const QStringList recorded =
            bw::UnscrambleText(install.store.read(bw::keys::Snapshot.name), bw::kScrambleKey)
                .split(u'|');
        QCOMPARE(recorded.size(), 2);
        QVERIFY(recorded.contains(install.sample(QStringLiteral("a.json"))));
        QVERIFY(recorded.contains(install.sample(QStringLiteral("b.json"))));
    }

    // With no examples, the call still returns true and stores an empty value. The read with the
    // default "absent" gives the empty text, so the key exists but is empty.
    void recordedOnlyWhileTheSnapshotIsEmpty() {
        Install install;
        // No examples yet: the empty record makes the next start look again.
        QVERIFY(bw::RecordSampleFilesIfUnrecorded(install.store, install.samples()));
        QCOMPARE(install.store.read(bw::keys::Snapshot.name, QStringLiteral("absent")), QString());
        install.addSample(QStringLiteral("first.json"));
        QVERIFY(bw::RecordSampleFilesIfUnrecorded(install.store, install.samples()));
        const QString snapshot = install.store.read(bw::keys::Snapshot.name);
        QVERIFY(!snapshot.isEmpty());
        // Once recorded, a later example is never offered.
        install.addSample(QStringLiteral("later.json"));
        // The call returns false and leaves the record untouched, because a recorded file still
        // exists. later.json is neither recorded nor added.
        QVERIFY(!bw::RecordSampleFilesIfUnrecorded(install.store, install.samples()));
        QCOMPARE(install.store.read(bw::keys::Snapshot.name), snapshot);
        QCOMPARE(bw::AddSampleFiles(install.store, install.access()), 1);
        QCOMPARE(install.rows, QStringList{install.sample(QStringLiteral("first.json"))});
    }

    // A first start from a build folder recorded its examples; that folder is gone, and the
    // installed program finds its own.
    void recordedAfreshOnceEveryRecordedExampleIsGone() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        install.addSample(QStringLiteral("b.json"));
        // a.json and b.json are recorded under program/Samples, and that whole folder is then
        // deleted.
        QVERIFY(bw::RecordSampleFilesIfUnrecorded(install.store, install.samples()));
        QVERIFY(QDir(install.samples()).removeRecursively());
        const QString installed = install.dir.filePath(QStringLiteral("usr/share/brindlewick"));
        Install::addFile(installed + QStringLiteral("/Samples/c.json"));
        // With program/Samples gone, SamplesFolder picks the Samples folder under the second data
        // folder.
        const QString found = bw::SamplesFolder(
            bw::DataFolders(install.dir.filePath(QStringLiteral("program")), installed));
        QCOMPARE(found, installed + QStringLiteral("/Samples"));
        // True: no recorded file exists any more, so the found folder is recorded in place of the
        // old one.
        QVERIFY(bw::RecordSampleFilesIfUnrecorded(install.store, found));
        QCOMPARE(bw::AddSampleFiles(install.store, install.access()), 1);
        QCOMPARE(install.rows, QStringList{found + QStringLiteral("/c.json")});
    }

    // One recorded file survives, so a different folder passed in later is not recorded, and the
    // call returns false.
    void keptWhileOneRecordedExampleRemains() {
        Install install;
        install.addSample(QStringLiteral("kept.json"));
        install.addSample(QStringLiteral("deleted.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        const QString snapshot = install.store.read(bw::keys::Snapshot.name);
        QVERIFY(QFile::remove(install.sample(QStringLiteral("deleted.json"))));
        const QString elsewhere = install.dir.filePath(QStringLiteral("elsewhere"));
        Install::addFile(elsewhere + QStringLiteral("/other.json"));
        QVERIFY(!bw::RecordSampleFilesIfUnrecorded(install.store, elsewhere));
        QCOMPARE(install.store.read(bw::keys::Snapshot.name), snapshot);
    }

    // Recorded paths that are all gone and no examples found now: the record is emptied, so
    // the next start looks again.
    void goneAndNoneFoundLeavesTheRecordEmpty() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        QVERIFY(QFile::remove(install.sample(QStringLiteral("a.json"))));
        // True even though the folder is now empty: the old record is replaced by the empty one.
        QVERIFY(bw::RecordSampleFilesIfUnrecorded(install.store, install.samples()));
        QCOMPARE(install.store.read(bw::keys::Snapshot.name, QStringLiteral("absent")), QString());
    }

    // Examples the user can write are split where they are: nothing is copied.
    void writableExamplesStayWhereTheyAre() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        const QString user = install.dir.filePath(QStringLiteral("data/Samples"));
        // A folder the user can write is returned as it is, and the user folder is never created.
        QCOMPARE(bw::WritableSamplesFolder(install.samples(), user), install.samples());
        QVERIFY(!QFileInfo::exists(user));
        // No examples folder at all: nothing to copy either.
        const QString none = install.dir.filePath(QStringLiteral("none"));
        // A samples folder that does not exist is also returned unchanged.
        QCOMPARE(bw::WritableSamplesFolder(none, user), none);
        QVERIFY(!QFileInfo::exists(user));
    }

    // Read-only examples recorded before they were copied are recorded afresh from the copies.
    void readOnlyRecordIsReplacedByTheCopies() {
        // The test needs write permission to be refused, which root bypasses.
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder, so its examples need no copies");
        Install install;
        install.addSample(QStringLiteral("a.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        // Permissions are set through a QFile on the folder's path. The guard restores them at
        // scope exit so that QTemporaryDir can delete the folder.
        QFile samples(install.samples());
        const auto writable = samples.permissions();
        const auto restore = qScopeGuard([&] { samples.setPermissions(writable); });
        // Owner read and execute only: the folder can be listed and its files read, but nothing
        // can be written in it.
        QVERIFY(samples.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        const QString user = install.dir.filePath(QStringLiteral("data/Samples"));
        // The examples are copied into the user folder, and that folder is returned; the copy of
        // a.json is writable.
        QCOMPARE(bw::WritableSamplesFolder(install.samples(), user), user);
        QVERIFY(QFileInfo(user + QStringLiteral("/a.json")).isWritable());
        // The copies are recorded even though a.json is still recorded in the read-only folder.
        QVERIFY(bw::RecordSampleFilesIfUnrecorded(install.store, user));
        QCOMPARE(bw::AddSampleFiles(install.store, install.access()), 1);
        QCOMPARE(install.rows, QStringList{user + QStringLiteral("/a.json")});
    }

    // The second call adds nothing and returns 0, because the contains callback already finds both
    // paths among the rows.
    void loadedTwiceWithoutDuplicates() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        install.addSample(QStringLiteral("b.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        QCOMPARE(bw::AddSampleFiles(install.store, install.access()), 2);
        const QStringList once = install.rows;
        QCOMPARE(bw::AddSampleFiles(install.store, install.access()), 0);
        QCOMPARE(install.rows, once);
    }

    void deletedExampleIsSkipped() {
        Install install;
        install.addSample(QStringLiteral("kept.json"));
        install.addSample(QStringLiteral("deleted.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        QVERIFY(QFile::remove(install.sample(QStringLiteral("deleted.json"))));
        // The return value is ignored here; only kept.json reaches the rows.
        bw::AddSampleFiles(install.store, install.access());
        QCOMPARE(install.rows, QStringList{install.sample(QStringLiteral("kept.json"))});
    }

    void rowDifferingInCaseIsNotTheSameRow() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        bw::RecordSampleFiles(install.store, install.samples());
        const QString upper = install.sample(QStringLiteral("A.JSON"));
        install.rows.append(upper);
        bw::AddSampleFiles(install.store, install.access());
        // The row "A.JSON" does not block a.json, because rows are compared case-sensitively. The
        // new row goes after the existing one.
        QCOMPARE(install.rows, (QStringList{upper, install.sample(QStringLiteral("a.json"))}));
    }

    void absentSnapshotAddsNothing() {
        Install install;
        install.addSample(QStringLiteral("a.json"));
        // Nothing was recorded, so nothing is added, even though a.json exists in the samples
        // folder.
        QCOMPARE(bw::AddSampleFiles(install.store, install.access()), 0);
        QVERIFY(install.rows.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the cases without a GUI application, since no widgets are used.
QTEST_GUILESS_MAIN(TestSampleFiles)
#include "tst_samplefiles.moc"
