/*
 * Tests bw::CollectTreeFiles on temporary trees built from raw byte names: which entries it takes,
 * which it reports as problems, and the order in which it lists them. Each test builds a Tree,
 * adds entries through make or rawFile, and runs scan. scan wires an OwnerBitsFileSystem, a
 * RecordingSink and a problem callback into ScanServices and returns the rows. Rows and problem
 * paths are compared as bytes through bw::PathBytes, so names that are not valid UTF-8 are checked
 * exactly. scan also requires that nothing reach the sink's reports, so what is left out must come
 * through the problem callback alone.
 */
#include "ScanFixture.h"
#include "core/PathFunctions.h"
#include "folders/AddFolder.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using fixture::kTitle;
using fixture::OwnerBitsFileSystem;
using fixture::RecordingSink;
using fixture::Tree;
using Kind = bw::ScanProblem::Kind;

// What a tree scan takes, whatever the bytes of its names, what it leaves out and tells, and
// the order in which it lists each folder.
class TestScanNames final : public QObject {
    Q_OBJECT

    enum Setup { PlainFile, ClosedFolder, LinkToDevice, Fifo, DanglingLink };

    // Makes the thing of a row at relative (bytes); a closed folder holds a JSON file.
    static void make(const Tree& tree, Setup setup, const QByteArray& relative) {
        // Each case creates exactly one entry at relative; a failing QCOMPARE marks the row failed
        // but only returns from make, not from the test.
        switch (setup) {
        case PlainFile:
            tree.rawFile(relative);
            return;
        case ClosedFolder:
            // The JSON file is written before the chmod, since a folder of mode 0 could no longer
            // be written into; reading it then gives the EACCES the row expects.
            tree.rawFile(relative + "/c.json");
            QCOMPARE(::chmod(tree.raw(relative).constData(), 0), 0);
            return;
        case LinkToDevice:
            // The link's name ends in .json, so it matches the pattern, but its target is a
            // device, hence NotAFile.
            QCOMPARE(::symlink("/dev/null", tree.raw(relative).constData()), 0);
            return;
        case Fifo:
            // A FIFO is not a regular file either; NotAFile comes with no OS error, so the row
            // expects 0.
            QCOMPARE(::mkfifo(tree.raw(relative).constData(), 0644), 0);
            return;
        case DanglingLink:
            // The relative target is resolved in the link's own folder, where nothing of that name
            // exists, so following it fails with ENOENT.
            QCOMPARE(::symlink("nowhere.json", tree.raw(relative).constData()), 0);
            return;
        }
    }

    static QStringList scan(const Tree& tree, const QString& pattern,
                            QList<bw::ScanProblem>& problems) {
        const OwnerBitsFileSystem fileSystem;
        RecordingSink sink;
        // The last member appends each reported problem to the caller's list; the empty braces
        // leave that member default-constructed.
        const bw::ScanServices services{
            fileSystem, sink, kTitle, {}, [&](const bw::ScanProblem& p) { problems.append(p); }};
        const QStringList rows = bw::CollectTreeFiles(tree.root(), pattern, services);
        // QVERIFY returns on failure, so it sits in a void lambda called at once; this lets it run
        // inside a function that returns a QStringList.
        [&] { QVERIFY(sink.reports.isEmpty()); }();
        return rows;
    }

private Q_SLOTS:
    void treeNames_data() {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("problem"); // a Kind, or -1 for none
        // The errno expected in the problem, or 0 when the row expects none.
        QTest::addColumn<int>("osError");
        QTest::newRow("UTF-8 names")
            << int(PlainFile) << QByteArray("Données été/Ünï 資料.json") << true << -1 << 0;
        // The 0xFF byte is not valid UTF-8, so the row checks that the folder's raw bytes survive
        // into the rows.
        QTest::newRow("non-UTF-8 folder")
            << int(PlainFile) << QByteArray("sub\xff/a.json") << true << -1 << 0;
        QTest::newRow("non-UTF-8 file")
            << int(PlainFile) << QByteArray("caf\xe9.json") << true << -1 << 0;
        QTest::newRow("control character and ? in a folder")
            << int(PlainFile) << QByteArray("what?\tnow/a.json") << true << -1 << 0;
        // A closed folder whose own name is not valid UTF-8: the problem path must still carry its
        // exact bytes.
        QTest::newRow("unreadable folder") << int(ClosedFolder) << QByteArray("locked\xfe") << false
                                           << int(Kind::UnreadableFolder) << EACCES;
        QTest::newRow("link to a device")
            << int(LinkToDevice) << QByteArray("dev.json") << false << int(Kind::NotAFile) << 0;
        QTest::newRow("FIFO") << int(Fifo) << QByteArray("pipe.json") << false
                              << int(Kind::NotAFile) << 0;
        QTest::newRow("dangling link") << int(DanglingLink) << QByteArray("gone.json") << false
                                       << int(Kind::UnreadableFile) << ENOENT;
    }

    // Every name is taken and keeps its bytes; only regular files are taken; what is left out
    // is told once, by its own path.
    void treeNames() {
        QFETCH(int, setup);
        QFETCH(QByteArray, path);
        QFETCH(bool, taken);
        QFETCH(int, problem);
        QFETCH(int, osError);
        Tree tree;
        // top.json is always listed, so the row count is 2 when the entry is taken and 1 when it
        // is not.
        tree.rawFile("top.json");
        make(tree, Setup(setup), path);

        QList<bw::ScanProblem> problems;
        const QStringList rows = scan(tree, bw::kJsonPattern, problems);
        QList<QByteArray> rowBytes;
        for (const QString& row : rows)
            rowBytes.append(bw::PathBytes(row));
        QVERIFY(rowBytes.contains(tree.raw("top.json")));
        QCOMPARE(rowBytes.contains(tree.raw(path)), taken);
        // Also proves nothing else was listed, such as c.json inside a closed folder.
        QCOMPARE(rows.size(), taken ? 2 : 1);

        QCOMPARE(problems.size(), problem < 0 ? 0 : 1);
        if (problem >= 0) {
            QCOMPARE(int(problems.first().kind), problem);
            // The problem names the entry itself, not its parent folder.
            QCOMPARE(bw::PathBytes(problems.first().path), tree.raw(path));
            QCOMPARE(problems.first().osError, osError);
        }
    }

    // A name the listing would leave out anyway ("~", hidden, not matching) is not told.
    void leftOutNamesAreNotTold() {
        Tree tree;
        // A FIFO or device link would be reported if it were listed; the "~" and dot prefixes and
        // the .txt ending keep all three out, so no problem may appear.
        make(tree, Fifo, "~lock.json");
        make(tree, Fifo, ".hidden.json");
        make(tree, LinkToDevice, "notes.txt");
        QList<bw::ScanProblem> problems;
        QCOMPARE(scan(tree, bw::kJsonPattern, problems), QStringList());
        QVERIFY(problems.isEmpty());
    }

    void sortedListing_data() {
        QTest::addColumn<QStringList>("created"); // in this order
        QTest::addColumn<QStringList>("listed");
        const auto names = [](const char* spaced) { return QString::fromUtf8(spaced).split(u' '); };
        // Names are compared character by character, not as numbers: "10.json" precedes "9.json"
        // because '1' comes before '9', and digits come before letters.
        QTest::newRow("mixed case")
            << names("beta.json Alpha.json 10.json ALPHA2.json 9.json Gamma.JSON")
            << names("10.json 9.json Alpha.json ALPHA2.json beta.json Gamma.JSON");
        // Folded to capitals, "AB" precedes "AC"; '_' (0x5F) comes after 'Z' (0x5A), so "a_b.json"
        // is last.
        QTest::newRow("compared as capitals: _ after the letters")
            << names("a_b.json aC.json ab.json") << names("ab.json aC.json a_b.json");
        // 'é' sorts after every ASCII letter, so "éclair.json" follows "Zebra.json"; a locale
        // collation would place it next to "Eclair.json".
        QTest::newRow("letters beyond ASCII after Z, not by locale")
            << names("éclair.json Zebra.json Eclair.json")
            << names("Eclair.json Zebra.json éclair.json");
        // Names equal apart from case keep the capital first.
        QTest::newRow("same name in two cases")
            << names("b.json a.json A.json B.json") << names("A.json a.json B.json b.json");
        // Each folder's files, then the folders level by level, each level in its parents'
        // order and each folder's names sorted.
        QTest::newRow("folders level by level")
            << names("b/x/1.json b/2.json C/1.json a/Z/1.json a/1.json a/y/1.json top.json")
            << names("top.json a/1.json b/2.json C/1.json a/y/1.json a/Z/1.json b/x/1.json");
    }

    // Files are created in the "created" order, which differs from "listed", so the check cannot
    // pass merely by following creation order.
    void sortedListing() {
        QFETCH(QStringList, created);
        QFETCH(QStringList, listed);
        Tree tree;
        for (const QString& name : created)
            tree.rawFile(name.toUtf8());
        QList<bw::ScanProblem> problems;
        QStringList expected;
        for (const QString& name : listed)
            expected.append(tree.path(name));
        // Whole-list equality checks the order as well as the contents.
        QCOMPARE(scan(tree, bw::kJsonPattern, problems), expected);
        QVERIFY(problems.isEmpty());
    }
};

// Runs every private slot as a test function without a GUI application; the .moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestScanNames)
#include "tst_scannames.moc"
