/*
 * Tests the recursive folder scan, the file listing of one folder, name matching against patterns,
 * the collection of a tree's files and the text of an output folder. The helper scan() turns
 * relative starting folders into the scan's form, with one trailing "/". It builds ScanServices
 * whose yield callback counts its calls when a counter is given, and it runs GetSubDirectories2016
 * with recursion on, so the collection grows in place. RefusingFileSystem makes chosen folders
 * fail their listing with a chosen errno. RecordingSink captures every report, so each test can
 * check either that the scan stayed silent or which statements it reported.
 */
#include "ScanFixture.h"
#include "core/PathFunctions.h"
#include "folders/AddFolder.h"

#include <QTest>

using fixture::kTitle;
using fixture::RecordingSink;
using fixture::RefusingFileSystem;
using fixture::Tree;

class TestFolderScan final : public QObject {
    Q_OBJECT

    static bw::FolderCollection scan(const Tree& tree, const QStringList& startRelatives,
                                     const bw::FileSystem& fileSystem, RecordingSink& sink,
                                     int* yields = nullptr) {
        // The starts use the same form as tree.folder(), so the collection can be compared with
        // expected lists built the same way.
        bw::FolderCollection folders;
        for (const QString& relative : startRelatives) {
            folders.append(tree.folder(relative));
        }
        // The lambda captures the pointer by value. With nullptr it does nothing; otherwise it
        // counts each turn the scan gives the window.
        const bw::ScanServices services{fileSystem, sink, kTitle, [yields] {
                                            if (yields != nullptr) {
                                                ++*yields;
                                            }
                                        }};
        // The second argument asks for recursion. The collection is both input and output: the
        // starting folders stay in front and found folders are appended after them.
        bw::GetSubDirectories2016(folders, true, services);
        return folders;
    }

private Q_SLOTS:
    void levelByLevelInListingOrder() {
        Tree tree;
        tree.dirs({QStringLiteral("A/B/D"), QStringLiteral("A/C")});
        RecordingSink sink;
        int yields = 0;
        const bw::FolderCollection result =
            scan(tree, {QStringLiteral("A")}, bw::RealFileSystem(), sink, &yields);

        // The second level follows the file system's order of A's entries.
        bw::FolderCollection expected{tree.folder(QStringLiteral("A"))};
        // The listing also names entries other than B and C, such as "." and "..", so only B and C
        // are taken from it. D, the third level, comes after both.
        for (const QString& name : tree.listed(QStringLiteral("A"))) {
            if (name == u"B" || name == u"C") {
                expected.append(tree.folder(QStringLiteral("A/") + name));
            }
        }
        expected.append(tree.folder(QStringLiteral("A/B/D")));
        QCOMPARE(result, expected);
        QVERIFY(sink.reports.isEmpty());
        // Four folders are found here, so at least four yields are expected.
        QVERIFY(yields >= result.size()); // the window gets its turn at every folder
    }

    void onlyFirstLevelWithoutRecursion() {
        Tree tree;
        tree.dirs({QStringLiteral("A/B/D")});
        RecordingSink sink;
        bw::FolderCollection folders{tree.folder(QStringLiteral("A"))};
        // Without recursion only the starting folder is listed: B is found, and D, beneath B, is
        // not.
        bw::GetSubDirectories2016(folders, false, {bw::RealFileSystem(), sink, kTitle, {}});
        QCOMPARE(folders, (QStringList{tree.folder(QStringLiteral("A")),
                                       tree.folder(QStringLiteral("A/B"))}));
    }

    void symbolicLinkCycleEnds() {
        Tree tree;
        tree.dirs({QStringLiteral("A/B")});
        // back leads up to A and toB leads sideways to B. The expected result holds neither link's
        // path, and A and B appear once each, so the scan ends instead of circling.
        tree.link(QStringLiteral("A/B/back"), tree.path(QStringLiteral("A")));
        tree.link(QStringLiteral("A/toB"), tree.path(QStringLiteral("A/B")));
        RecordingSink sink;
        const bw::FolderCollection result =
            scan(tree, {QStringLiteral("A")}, bw::RealFileSystem(), sink);
        QCOMPARE(result, (QStringList{tree.folder(QStringLiteral("A")),
                                      tree.folder(QStringLiteral("A/B"))}));
        QVERIFY(sink.reports.isEmpty());
    }

    void chosenLinkToAFolderIsScanned() {
        Tree tree;
        tree.dirs({QStringLiteral("real/sub")});
        tree.link(QStringLiteral("chosen"), tree.path(QStringLiteral("real")));
        RecordingSink sink;
        const bw::FolderCollection result =
            scan(tree, {QStringLiteral("chosen")}, bw::RealFileSystem(), sink);
        // The found folder keeps the link's name as its prefix, chosen/sub, and not the target's
        // real/sub.
        QCOMPARE(result, (QStringList{tree.folder(QStringLiteral("chosen")),
                                      tree.folder(QStringLiteral("chosen/sub"))}));
    }

    void subFolderNames_data() {
        // The names are raw bytes. The rows range from plain and accented text through control
        // characters and "~" or dot starts to byte runs that are not valid UTF-8.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("plain");
        QTest::newRow("accented") << QByteArray("Données été");
        QTest::newRow("cyrillic") << QByteArray("Папка");
        QTest::newRow("japanese") << QByteArray("資料");
        QTest::newRow("tilde and dot start") << QByteArray("~.folder");
        QTest::newRow("control character") << QByteArray("tab\there");
        QTest::newRow("escape") << QByteArray("esc\x1b");
        QTest::newRow("delete 127") << QByteArray("del\x7f");
        QTest::newRow("code 133") << QByteArray("next\xc2\x85line");
        QTest::newRow("code 159") << QByteArray("apc\xc2\x9f");
        QTest::newRow("code 160 is a letter space") << QByteArray("nb\xc2\xa0sp");
        QTest::newRow("question mark") << QByteArray("what?");
        QTest::newRow("latin-1 byte, not UTF-8") << QByteArray("caf\xe9");
        QTest::newRow("stray continuation byte") << QByteArray("a\x80z");
        QTest::newRow("cut sequence") << QByteArray("end\xe6\x97");
    }

    // Every name the system gives is entered with everything beneath it, and its path keeps the
    // name's bytes.
    void subFolderNames() {
        QFETCH(QByteArray, name);
        Tree tree;
        tree.dirs({QStringLiteral("A/ok")});
        // The folder is made from bytes with mkdir, because some of these names have no exact
        // QString form to create them from.
        const QByteArray raw = tree.rawDir("A", name);
        QCOMPARE(::mkdir((raw + "/inner").constData(), 0755), 0);

        RecordingSink sink;
        const bw::FolderCollection result =
            scan(tree, {QStringLiteral("A")}, bw::RealFileSystem(), sink);
        QVERIFY(result.contains(tree.folder(QStringLiteral("A/ok"))));
        // The expected path is built by the same byte-to-text conversion the scan uses, with the
        // trailing "/" of the scan's form.
        const QString folder = bw::PathFromBytes(raw) + u'/';
        QVERIFY(result.contains(folder));
        QVERIFY(result.contains(folder + QStringLiteral("inner/")));
        // Converting the path back must return exactly the bytes on disk, so a name that is not
        // UTF-8 still reaches the right folder when it is opened.
        QCOMPARE(bw::PathBytes(folder + QStringLiteral("inner/")), raw + "/inner/");
        // Four folders in all: A, A/ok, the raw-named folder and its inner.
        QCOMPARE(result.size(), 4);
        QVERIFY(sink.reports.isEmpty());
    }

    void pathLimits() {
        // A folder path longer than 4096 bytes is kept in the result but not listed.
        Tree tree;
        tree.dirs({QStringLiteral("A/B")});
        RecordingSink sink;
        // A's path, 4096 "x" and a "/" make a start longer than 4096 bytes. It stays in the result
        // with nothing found beneath it.
        const QString longStart = tree.folder(QStringLiteral("A")) + QString(4096, u'x') + u'/';
        bw::FolderCollection folders{longStart, tree.folder(QStringLiteral("A"))};
        bw::GetSubDirectories2016(folders, true, {bw::RealFileSystem(), sink, kTitle, {}});
        // The long start causes no report, and the ordinary start after it is still scanned: A/B
        // is appended after both starts.
        QCOMPARE(folders, (QStringList{longStart, tree.folder(QStringLiteral("A")),
                                       tree.folder(QStringLiteral("A/B"))}));
        QVERIFY(sink.reports.isEmpty());
    }

    void failedListing_data() {
        QTest::addColumn<int>("osError");
        // removed tells whether the refused folder leaves the result. With an input/output error
        // it stays, even though nothing beneath it can be found.
        QTest::addColumn<bool>("removed");
        QTest::newRow("permission denied") << EACCES << true;
        QTest::newRow("operation not permitted") << EPERM << true;
        QTest::newRow("no such folder") << ENOENT << true;
        QTest::newRow("input/output error is dropped") << EIO << false;
    }

    // A folder whose listing fails is handled without a message: refused or gone, it leaves the
    // result; its siblings and the folders beneath them are still found.
    void failedListing() {
        QFETCH(int, osError);
        QFETCH(bool, removed);
        Tree tree;
        tree.dirs({QStringLiteral("A/B/D"), QStringLiteral("A/C/E")});
        RefusingFileSystem fileSystem;
        // The refusal is stored under the cleaned path, which has no trailing "/", so it also
        // matches the scan's "A/B/" form.
        fileSystem.refuse(tree.path(QStringLiteral("A/B")), osError);
        RecordingSink sink;
        const bw::FolderCollection result = scan(tree, {QStringLiteral("A")}, fileSystem, sink);

        QVERIFY(sink.reports.isEmpty());
        QCOMPARE(result.contains(tree.folder(QStringLiteral("A/B"))), !removed);
        // D is missing in every row, because B is never listed.
        QVERIFY(!result.contains(tree.folder(QStringLiteral("A/B/D"))));
        QVERIFY(result.contains(tree.folder(QStringLiteral("A/C"))));
        QVERIFY(result.contains(tree.folder(QStringLiteral("A/C/E"))));
        // The starting folder stays first whatever happens to its subfolders.
        QCOMPARE(result.first(), tree.folder(QStringLiteral("A")));
    }

    void refusedStartingFolderIsRemovedSilently() {
        Tree tree;
        tree.dirs({QStringLiteral("A/B"), QStringLiteral("Z/Y")});
        RefusingFileSystem fileSystem;
        // A is the first start and is refused with EACCES. It is removed without a report, and Z
        // is still scanned with its subfolder.
        fileSystem.refuse(tree.path(QStringLiteral("A")), EACCES);
        RecordingSink sink;
        const bw::FolderCollection result =
            scan(tree, {QStringLiteral("A"), QStringLiteral("Z")}, fileSystem, sink);
        QCOMPARE(result, (QStringList{tree.folder(QStringLiteral("Z")),
                                      tree.folder(QStringLiteral("Z/Y"))}));
        QVERIFY(sink.reports.isEmpty());
    }

    // Before the first listing of a call, failures are reported with the scan's location and
    // the application title: a starting folder that cannot be looked up is reported by its
    // look-up and by its test, then its listing fails silently and it is removed. Once a folder
    // was listed, a missing one is removed without a message.
    void missingStartingFolder_data() {
        QTest::addColumn<QStringList>("starts");
        // Each number is the statement that one report must name after kScanLocation. An empty
        // list expects no report at all.
        QTest::addColumn<QList<int>>("reportedStatements");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("A");
        const QString gone = QStringLiteral("gone");
        const QString file = QStringLiteral("file.json");
        QTest::newRow("missing first") << QStringList{gone, a} << QList<int>{110, 114}
                                       << QStringList{a, QStringLiteral("A/B")};
        // A regular file given as a starting folder is reported just like a missing one, at the
        // same two statements.
        QTest::newRow("a file first") << QStringList{file, a} << QList<int>{110, 114}
                                      << QStringList{a, QStringLiteral("A/B")};
        // gone comes after A has been listed, so it is removed without a message.
        QTest::newRow("missing after a listed one")
            << QStringList{a, gone} << QList<int>{} << QStringList{a, QStringLiteral("A/B")};
    }

    void missingStartingFolder() {
        QFETCH(QStringList, starts);
        QFETCH(QList<int>, reportedStatements);
        QFETCH(QStringList, expected);
        Tree tree;
        tree.dirs({QStringLiteral("A/B")});
        tree.files({QStringLiteral("file.json")});
        RecordingSink sink;
        // Starts are given in the scan's form, so "gone/" and "file.json/" are looked up with a
        // trailing separator.
        const bw::FolderCollection result = scan(tree, starts, bw::RealFileSystem(), sink);

        QStringList expectedFolders;
        for (const QString& relative : expected) {
            expectedFolders.append(tree.folder(relative));
        }
        QCOMPARE(result, expectedFolders);
        // The number of reports must match as well, so any extra message fails the test.
        QCOMPARE(sink.reports.size(), reportedStatements.size());
        for (qsizetype i = 0; i < reportedStatements.size(); ++i) {
            const fixture::Report& report = sink.reports.at(i);
            QCOMPARE(report.title, kTitle);
            // Each message must hold the scan location, "at line ", the statement number and two
            // carriage returns.
            QVERIFY(report.message.contains(bw::kScanLocation + QStringLiteral("at line ") +
                                            QString::number(reportedStatements.at(i)) +
                                            QStringLiteral("\r\r")));
        }
    }

    void getFilesInFolder() {
        Tree tree;
        // A folder named sub.json matches the pattern by name, but it must not be returned as a
        // file.
        tree.dirs({QStringLiteral("F/sub.json")});
        tree.files({QStringLiteral("F/a.json"), QStringLiteral("F/B.JSON"),
                    QStringLiteral("F/c.Json.txt"), QStringLiteral("F/.dot.json"),
                    QStringLiteral("F/~lock.json"), QStringLiteral("F/notes.txt")});
        // linked.json leads to a file that opens, so it counts. dangling.json leads nowhere, so it
        // is left out.
        tree.link(QStringLiteral("F/linked.json"), tree.path(QStringLiteral("F/a.json")));
        tree.link(QStringLiteral("F/dangling.json"), tree.path(QStringLiteral("F/none")));

        // Every file that opens, dot-files and "~" names included; folders and dangling links
        // left out; letter case ignored.
        const QStringList json = {QStringLiteral("a.json"), QStringLiteral("B.JSON"),
                                  QStringLiteral(".dot.json"), QStringLiteral("~lock.json"),
                                  QStringLiteral("linked.json")};
        // The folder is accepted with or without its trailing "/". Names come back bare, in
        // listing order.
        QCOMPARE(bw::GetFilesInFolder(tree.path(QStringLiteral("F")), bw::kJsonPattern),
                 tree.inListingOrder(QStringLiteral("F"), json));
        QCOMPARE(bw::GetFilesInFolder(tree.folder(QStringLiteral("F")), bw::kEveryFilePattern),
                 tree.inListingOrder(QStringLiteral("F"),
                                     json + QStringList{QStringLiteral("c.Json.txt"),
                                                        QStringLiteral("notes.txt")}));
        // Through the default file system, a folder that does not exist gives an empty list, not a
        // failure.
        QCOMPARE(bw::GetFilesInFolder(tree.path(QStringLiteral("missing")), bw::kJsonPattern),
                 QStringList());
    }

    void getFilesInFolderPassesRefusalOn() {
        Tree tree;
        tree.files({QStringLiteral("a.json")});
        RefusingFileSystem fileSystem;
        fileSystem.refuse(tree.root(), EACCES);
        try {
            // Given a file system explicitly, a refused listing is not swallowed. It reaches the
            // caller as FileSystemFailure, with EACCES seen as kPermissionDenied.
            bw::GetFilesInFolder(tree.root(), bw::kJsonPattern, fileSystem);
            QFAIL("a refused listing must reach the caller");
        } catch (const bw::FileSystemFailure& failure) {
            QCOMPARE(failure.number(), bw::kPermissionDenied);
        }
    }

    void matchesPattern_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("lower") << QStringLiteral("data.json") << bw::kJsonPattern << true;
        QTest::newRow("upper") << QStringLiteral("DATA.JSON") << bw::kJsonPattern << true;
        QTest::newRow("mixed") << QStringLiteral("Data.JsOn") << bw::kJsonPattern << true;
        QTest::newRow("longer extension")
            << QStringLiteral("data.jsonl") << bw::kJsonPattern << false;
        QTest::newRow("other extension") << QStringLiteral("data.txt") << bw::kJsonPattern << false;
        QTest::newRow("every file") << QStringLiteral("README") << bw::kEveryFilePattern << true;
        // ASCII names against "*" and plain text are matched by their ends, the rest by the
        // expression: both ways must agree.
        QTest::newRow("extension alone") << QStringLiteral(".json") << bw::kJsonPattern << true;
        QTest::newRow("extension without its dot")
            << QStringLiteral("json") << bw::kJsonPattern << false;
        QTest::newRow("letter beyond ASCII before the extension")
            << QStringLiteral("Zo\u00EB.JSON") << bw::kJsonPattern << true;
        // Case folding turns the long s into "s", so this name is expected to match ".json".
        QTest::newRow("long s, which folds to s")
            << QStringLiteral("data.j\u017Fon") << bw::kJsonPattern << true;
        // A lone surrogate before the extension takes the non-ASCII path, and the name still
        // matches by its extension.
        QTest::newRow("byte that is not UTF-8")
            << QString(QChar(0xDCFF)) + QStringLiteral(".json") << bw::kJsonPattern << true;
        QTest::newRow("every file, beyond ASCII")
            << QStringLiteral("\u00DCber") << bw::kEveryFilePattern << true;
        // "?" stands for exactly one character, so "a" matches and "ab" does not.
        QTest::newRow("question mark")
            << QStringLiteral("a.json") << QStringLiteral("?.json") << true;
        QTest::newRow("question mark, two letters")
            << QStringLiteral("ab.json") << QStringLiteral("?.json") << false;
        // A star inside the pattern matches any run of characters, and the pattern's letter case
        // is ignored as well.
        QTest::newRow("star inside")
            << QStringLiteral("data.json") << QStringLiteral("d*.JSON") << true;
    }

    void matchesPattern() {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(bw::MatchesPattern(name, pattern), matches);
    }

    void fileExistsOnDisk() {
        Tree tree;
        tree.dirs({QStringLiteral("folder")});
        tree.files({QStringLiteral("file.json"), QStringLiteral("locked.json")});
        // All permission bits are removed. The file still exists on disk, so existence does not
        // depend on being able to read it.
        QVERIFY(QFile::setPermissions(tree.path(QStringLiteral("locked.json")), {}));
        tree.link(QStringLiteral("dangling"), tree.path(QStringLiteral("nowhere")));
        QVERIFY(bw::FileExistsOnDisk(tree.path(QStringLiteral("file.json"))));
        QVERIFY(bw::FileExistsOnDisk(tree.path(QStringLiteral("locked.json"))));
        // A folder is not a file. A missing path, a dangling link and an empty path all give
        // false.
        QVERIFY(!bw::FileExistsOnDisk(tree.path(QStringLiteral("folder"))));
        QVERIFY(!bw::FileExistsOnDisk(tree.path(QStringLiteral("nowhere"))));
        QVERIFY(!bw::FileExistsOnDisk(tree.path(QStringLiteral("dangling"))));
        QVERIFY(!bw::FileExistsOnDisk(QString()));
    }

    // The listing tells a regular file from everything else without a call per entry; links
    // and files of a folder that cannot be searched are left to the open test.
    void listingTellsWhichFilesOpen() {
        Tree tree;
        tree.dirs({QStringLiteral("F/sub")});
        tree.files({QStringLiteral("F/a.json")});
        tree.link(QStringLiteral("F/linked.json"), tree.path(QStringLiteral("F/a.json")));
        // One listing of F maps each name to whether the listing alone already decided that it
        // opens as a file.
        const auto opens = [&tree] {
            QHash<QString, bool> result;
            for (const bw::FolderEntry& entry :
                 bw::PosixFileSystem().list(tree.path(QStringLiteral("F")))) {
                result.insert(entry.name, entry.opensAsFile);
            }
            return result;
        };
        QHash<QString, bool> listed = opens();
        QCOMPARE(listed.value(QStringLiteral("a.json")), true);
        // The listing does not follow links, so a link is left undecided (false) for the open
        // test, and the folder sub is false too.
        QCOMPARE(listed.value(QStringLiteral("linked.json")), false);
        QCOMPARE(listed.value(QStringLiteral("sub")), false);
        if (::geteuid() == 0) {
            // Taking away the search bit changes nothing for the administrator, so the rest of the
            // test is skipped under that account.
            return; // the administrator searches every folder; the rest needs a plain account
        }
        // Readable but not searchable: the names are listed, yet none of the files opens.
        QVERIFY(QFile::setPermissions(tree.path(QStringLiteral("F")),
                                      QFile::ReadOwner | QFile::WriteOwner));
        listed = opens();
        // Permissions are restored before any check, so a failed check cannot leave behind a
        // folder that is hard to remove.
        QVERIFY(QFile::setPermissions(tree.path(QStringLiteral("F")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The default of true makes a missing name fail. a.json must be listed and marked as not
        // opening.
        QCOMPARE(listed.value(QStringLiteral("a.json"), true), false);
        // This runs after the search bit is restored, so the open test now accepts both the file
        // and the link.
        QCOMPARE(bw::GetFilesInFolder(tree.path(QStringLiteral("F")), bw::kJsonPattern),
                 tree.inListingOrder(QStringLiteral("F"),
                                     {QStringLiteral("a.json"), QStringLiteral("linked.json")}));
    }

    // The folders-only listing is the full listing less everything that is not a folder: links
    // to folders stay, links to files and dangling links go, the order is kept.
    void listFoldersKeepsOnlyFolders() {
        Tree tree;
        tree.dirs({QStringLiteral("F/one"), QStringLiteral("F/two"), QStringLiteral("target")});
        tree.files({QStringLiteral("F/a.json"), QStringLiteral("F/b.txt")});
        tree.link(QStringLiteral("F/toFolder"), tree.path(QStringLiteral("target")));
        tree.link(QStringLiteral("F/toFile"), tree.path(QStringLiteral("F/a.json")));
        tree.link(QStringLiteral("F/dangling"), tree.path(QStringLiteral("nowhere")));
        const bw::PosixFileSystem fileSystem;
        QStringList expected;
        for (const bw::FolderEntry& entry : fileSystem.list(tree.path(QStringLiteral("F")))) {
            // The full listing marks ".", ".." and the link to a folder as folders. The sorted
            // list below checks exactly that set.
            if (entry.isFolder) {
                expected.append(entry.name);
            }
        }
        expected.sort();
        QCOMPARE(expected,
                 (QStringList{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("one"),
                              QStringLiteral("toFolder"), QStringLiteral("two")}));
        // listFolders keeps the listing's order, so the expected names are put back in listing
        // order after the sort.
        expected = tree.inListingOrder(QStringLiteral("F"), expected);
        QStringList folders;
        for (const bw::FolderEntry& entry :
             fileSystem.listFolders(tree.path(QStringLiteral("F")))) {
            QVERIFY(entry.isFolder);
            // Only toFolder is a link, and it is kept because its target is a folder.
            QCOMPARE(entry.isLink, entry.name == QStringLiteral("toFolder"));
            folders.append(entry.name);
        }
        QCOMPARE(folders, expected);
    }

    // Only the entries that the listing leaves undecided get the open test.
    void getFilesInFolderTestsOnlyUndecidedEntries() {
        class ListedFileSystem final : public bw::FileSystem {
        public:
            bw::PathInfo lookUp(const QString&) const override { return {true, false}; }
            QList<bw::FolderEntry> list(const QString&) const override {
                // told.json is already decided by the listing. The other two are left for
                // opensAsFile.
                return {entry("told.json", true), entry("opens.json", false),
                        entry("refused.json", false)};
            }
            bool opensAsFile(const QString& path) const override {
                asked.append(path);
                // Each path the test receives is recorded. Only refused.json fails it.
                return !path.endsWith(QStringLiteral("refused.json"));
            }
            mutable QStringList asked;

        private:
            static bw::FolderEntry entry(const char* name, bool opens) {
                bw::FolderEntry e;
                e.encodedName = name;
                e.name = QString::fromLatin1(name);
                e.opensAsFile = opens;
                return e;
            }
        };
        ListedFileSystem fileSystem;
        QCOMPARE(bw::GetFilesInFolder(QStringLiteral("/F"), bw::kJsonPattern, fileSystem),
                 (QStringList{QStringLiteral("told.json"), QStringLiteral("opens.json")}));
        // told.json is never tested. The paths tested are the folder and the name joined by one
        // "/".
        QCOMPARE(fileSystem.asked,
                 (QStringList{QStringLiteral("/F/opens.json"), QStringLiteral("/F/refused.json")}));
    }

    void treeFiles_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("inA");
        QTest::addColumn<QStringList>("inB");
        const QStringList jsonA{QStringLiteral("a.json"), QStringLiteral("UPPER.JSON")};
        const QStringList jsonB{QStringLiteral("b.Json")};
        QTest::newRow("json files") << bw::kJsonPattern << jsonA << jsonB;
        // The every-file pattern adds notes.txt and README. Names starting with "~" and dot-files
        // stay out under both patterns.
        QTest::newRow("every file")
            << bw::kEveryFilePattern << jsonA + QStringList{QStringLiteral("notes.txt")}
            << jsonB + QStringList{QStringLiteral("README")};
    }

    // Folder by folder in scan order; "~" names and dot-files never listed.
    void treeFiles() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, inA);
        QFETCH(QStringList, inB);
        Tree tree;
        tree.dirs({QStringLiteral("A/B")});
        tree.files({QStringLiteral("A/a.json"), QStringLiteral("A/UPPER.JSON"),
                    QStringLiteral("A/notes.txt"), QStringLiteral("A/~tmp.json"),
                    QStringLiteral("A/.h.json"), QStringLiteral("A/B/b.Json"),
                    QStringLiteral("A/B/README"), QStringLiteral("A/B/~B.json")});
        RecordingSink sink;
        // The tree is scanned from A, and each folder's matching files are listed in turn as full
        // paths: A's files first, then B's.
        const QStringList rows = bw::CollectTreeFiles(tree.path(QStringLiteral("A")), pattern,
                                                      {bw::RealFileSystem(), sink, kTitle, {}});
        QStringList expected;
        for (const QString& name : tree.inListingOrder(QStringLiteral("A"), inA)) {
            expected.append(tree.path(QStringLiteral("A/") + name));
        }
        for (const QString& name : tree.inListingOrder(QStringLiteral("A/B"), inB)) {
            expected.append(tree.path(QStringLiteral("A/B/") + name));
        }
        QCOMPARE(rows, expected);
    }

    void treeFilesGoOnAfterAFolderFailsItsListing() {
        Tree tree;
        tree.dirs({QStringLiteral("A/B"), QStringLiteral("A/C")});
        tree.files({QStringLiteral("A/B/b.json"), QStringLiteral("A/C/c.json")});
        // The scan drops an input/output error and keeps B; B's file listing fails the same way.
        RefusingFileSystem fileSystem;
        // EIO keeps B in the scan, but B's file listing fails the same way.
        fileSystem.refuse(tree.path(QStringLiteral("A/B")), EIO);
        RecordingSink sink;
        QStringList failures;
        const QStringList rows = bw::CollectTreeFiles(
            tree.path(QStringLiteral("A")), bw::kJsonPattern, {fileSystem, sink, kTitle, {}},
            [&](const bw::Failure& failure) { failures.append(failure.description()); });
        QCOMPARE(rows, QStringList{tree.path(QStringLiteral("A/C/c.json"))});
        QCOMPARE(failures.size(), 1);
    }

    void doubledSeparatorLeavesTheRows() {
        // A folder given with a doubled separator (as the root "/" becomes "//") passes through
        // the scan unchanged; the rows carry single separators.
        Tree tree;
        tree.dirs({QStringLiteral("A/B")});
        tree.files({QStringLiteral("A/B/b.json")});
        RecordingSink sink;
        // The start is given with its trailing "/". The expected row has single separators, so no
        // doubled "/" reaches the rows.
        const QStringList rows =
            bw::CollectTreeFiles(tree.folder(QStringLiteral("A")), bw::kJsonPattern,
                                 {bw::RealFileSystem(), sink, kTitle, {}});
        QCOMPARE(rows, QStringList{tree.path(QStringLiteral("A/B/b.json"))});
    }

    void outputFolderFromChoice_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary folder")
            << QStringLiteral("/home/ada/out") << QStringLiteral("/home/ada/out/");
        // The root already ends with its separator, so no second "/" is added.
        QTest::newRow("root keeps its one separator") << QStringLiteral("/") << QStringLiteral("/");
        QTest::newRow("already ends with one")
            << QStringLiteral("/srv/x/") << QStringLiteral("/srv/x/");
        QTest::newRow("other script")
            << QStringLiteral("/home/ада/выход") << QStringLiteral("/home/ада/выход/");
    }

    void outputFolderFromChoice() {
        QFETCH(QString, chosen);
        QFETCH(QString, text);
        // The chosen folder text always ends with exactly one "/", and characters from other
        // scripts are kept as they are.
        QCOMPARE(bw::OutputFolderFromChoice(chosen), text);
    }
};

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
