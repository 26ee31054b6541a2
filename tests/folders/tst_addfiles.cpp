/*
 * Tests how dropped paths and files chosen in a dialog become rows of the file list. The helper
 * drop() passes paths to bw::AddDroppedPaths with the real file system, a recording sink and no
 * yield callback, and collects every row that the add callback receives. Dropped files are
 * expected back exactly as given. A dropped folder is expected to expand, in place, into the files
 * of its tree. AddChosenFiles is expected to append the chosen paths after the rows already
 * present.
 */
#include "ScanFixture.h"
#include "filelist/AddFiles.h"

#include <QTest>

using fixture::kTitle;
using fixture::RecordingSink;
using fixture::Tree;

class TestAddFiles final : public QObject {
    Q_OBJECT

    static QStringList drop(const QStringList& paths) {
        // Reports made during the drop land here; these tests only look at the rows.
        RecordingSink sink;
        QStringList rows;
        // Each row handed to the callback is appended, so the result keeps the order in which rows
        // were added.
        bw::AddDroppedPaths(paths, [&](const QString& path) { rows.append(path); },
                            {bw::RealFileSystem(), sink, kTitle, {}});
        return rows;
    }

private Q_SLOTS:
    // Dropped files are listed as they come: not cleaned, not checked, "~" and dot names too.
    void droppedFilesAreAppendedUnchanged() {
        Tree tree;
        tree.files({QStringLiteral("notes.txt"), QStringLiteral("~lock.json"),
                    QStringLiteral(".hidden.json")});
        const QStringList dropped{
            tree.path(QStringLiteral("notes.txt")), tree.path(QStringLiteral("~lock.json")),
            tree.path(QStringLiteral(".hidden.json")), tree.root() + QStringLiteral("//notes.txt"),
            tree.path(QStringLiteral("gone.json"))};
        // The list holds a doubled separator and a file that does not exist, and both come back as
        // given: a dropped file is not cleaned or checked.
        QCOMPARE(drop(dropped), dropped);
    }

    // A dropped folder adds every file of its tree except "~" names and hidden files.
    void droppedFolderAddsItsTree() {
        Tree tree;
        tree.dirs({QStringLiteral("F/sub")});
        tree.files({QStringLiteral("F/a.json"), QStringLiteral("F/b.txt"),
                    QStringLiteral("F/~tmp.json"), QStringLiteral("F/.h.json"),
                    QStringLiteral("F/sub/c.JSON")});
        QStringList expected;
        // A's own files come first, in the order the file system lists them, then those of sub.
        // b.txt is included, so a dropped folder adds files of any extension.
        for (const QString& name : tree.inListingOrder(
                 QStringLiteral("F"), {QStringLiteral("a.json"), QStringLiteral("b.txt")})) {
            expected.append(tree.path(QStringLiteral("F/") + name));
        }
        expected.append(tree.path(QStringLiteral("F/sub/c.JSON")));
        QCOMPARE(drop({tree.path(QStringLiteral("F"))}), expected);
    }

    void twoFoldersAndAFileInDropOrder() {
        Tree tree;
        tree.dirs({QStringLiteral("one"), QStringLiteral("two")});
        tree.files(
            {QStringLiteral("one/1.json"), QStringLiteral("two/2.json"), QStringLiteral("x.json")});
        const QStringList rows =
            drop({tree.path(QStringLiteral("two")), tree.path(QStringLiteral("x.json")),
                  tree.path(QStringLiteral("one"))});
        // Each folder expands where it was dropped, between the rows of its neighbours, so the
        // drop order is kept.
        QCOMPARE(rows, (QStringList{tree.path(QStringLiteral("two/2.json")),
                                    tree.path(QStringLiteral("x.json")),
                                    tree.path(QStringLiteral("one/1.json"))}));
    }

    void droppedLinkToAFolderCountsAsAFolder() {
        Tree tree;
        tree.dirs({QStringLiteral("real")});
        tree.files({QStringLiteral("real/r.json")});
        tree.link(QStringLiteral("link"), tree.path(QStringLiteral("real")));
        // A link to a folder counts as a folder. A regular file does not, and neither does a path
        // that does not exist.
        QVERIFY(bw::IsDroppedFolder(tree.path(QStringLiteral("link"))));
        QVERIFY(!bw::IsDroppedFolder(tree.path(QStringLiteral("real/r.json"))));
        QVERIFY(!bw::IsDroppedFolder(tree.path(QStringLiteral("missing"))));
        // The row is built from the link's path, not from the path of its target.
        QCOMPARE(drop({tree.path(QStringLiteral("link"))}),
                 QStringList{tree.path(QStringLiteral("link/r.json"))});
    }

    void dialogResult_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("one file") << QStringList{QStringLiteral("/data/a.json")};
        QTest::newRow("several, dialog order") << QStringList{
            QStringLiteral("/b.json"), QStringLiteral("/a.json"), QStringLiteral("/data/ü.json")};
        // Cancelling gives an empty list, which leaves the existing rows as they are.
        QTest::newRow("cancelled") << QStringList{};
    }

    void dialogResult() {
        QFETCH(QStringList, chosen);
        QStringList rows{QStringLiteral("/already/there.json")};
        bw::AddChosenFiles(chosen, [&](const QString& path) { rows.append(path); });
        QCOMPARE(rows, QStringList{QStringLiteral("/already/there.json")} + chosen);
    }
};

QTEST_GUILESS_MAIN(TestAddFiles)
#include "tst_addfiles.moc"
