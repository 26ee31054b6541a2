/*
 * Checks the order in which data folders are searched and how a relative data path is resolved
 * against them. Each test builds a temporary install tree and compares the folder list from
 * bw::DataFolders, or the path from bw::FindDataPath, with paths taken from that same tree. The
 * list runs from the program's own folder, to share/brindlewick under its prefix, to the built-for
 * prefix, with no folder listed twice.
 */
#include "core/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An installed tree: prefix/bin for the program, prefix/share/brindlewick for its data, and a
// second prefix standing for the one the program was built for.
struct Tree {
    // A failed QVERIFY returns from the constructor and marks the test failed, so folders after it
    // are left unmade.
    Tree() {
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(bin()));
        QVERIFY(QDir().mkpath(share()));
        QVERIFY(QDir().mkpath(built()));
    }
    QString bin() const { return dir.filePath(QStringLiteral("prefix/bin")); }
    QString share() const { return dir.filePath(QStringLiteral("prefix/share/brindlewick")); }
    // Sits under usr/ rather than prefix/, so it differs from share() unless a test passes share()
    // itself as the built prefix.
    QString built() const { return dir.filePath(QStringLiteral("usr/share/brindlewick")); }
    QStringList folders() const { return bw::DataFolders(bin(), built()); }
    // Creates the missing parent folders and then an empty file; the QFile closes it when it goes
    // out of scope.
    static void touch(const QString& path) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

} // namespace

class TestDataFolders final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void besideTheProgramThenShareThenTheBuiltPrefix() {
        Tree tree;
        QCOMPARE(tree.folders(), (QStringList{tree.bin(), tree.share(), tree.built()}));
    }

    void theBuiltPrefixIsNotSearchedTwice() {
        Tree tree;
        // The trailing "/" must not hide that this is the same folder as share(), so it appears
        // once and the list has two entries.
        QCOMPARE(bw::DataFolders(tree.bin(), tree.share() + QStringLiteral("/")),
                 (QStringList{tree.bin(), tree.share()}));
    }

    // where: which folders hold the file; found: the folder whose copy is used ("" for none,
    // when the path beside the program comes back).
    void findsTheFirstCopy_data() {
        using namespace Qt::StringLiterals;
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QStringList>("where");
        QTest::addColumn<QString>("found");
        const QString skin = QStringLiteral("x/o.cjs");
        const QString hand = QStringLiteral("HAND-M.CUR");
        QTest::newRow("beside wins over share")
            << hand << QStringList{u"bin"_s, u"share"_s} << u"bin"_s;
        QTest::newRow("share when not beside")
            << hand << QStringList{u"share"_s, u"built"_s} << u"share"_s;
        QTest::newRow("the built prefix last") << skin << QStringList{u"built"_s} << u"built"_s;
        QTest::newRow("a path below a folder")
            << skin << QStringList{u"bin"_s, u"built"_s} << u"bin"_s;
        QTest::newRow("nowhere") << hand << QStringList{} << u""_s;
    }

    void findsTheFirstCopy() {
        QFETCH(QString, relative);
        QFETCH(QStringList, where);
        QFETCH(QString, found);
        Tree tree;
        // Any name other than "bin" or "share" maps to the built prefix.
        const auto folder = [&](const QString& name) {
            return name == u"bin" ? tree.bin() : name == u"share" ? tree.share() : tree.built();
        };
        for (const QString& name : where)
            Tree::touch(folder(name) + u'/' + relative);
        // When no folder holds the file, the expected result is still the path beside the program,
        // e.g. prefix/bin/HAND-M.CUR.
        const QString expected = folder(found.isEmpty() ? QStringLiteral("bin") : found);
        QCOMPARE(bw::FindDataPath(tree.folders(), relative), expected + u'/' + relative);
    }

    // A directory with the asked-for name ends the search just as a regular file does.
    void aFolderCountsAsFound() {
        Tree tree;
        QVERIFY(QDir().mkpath(tree.share() + QStringLiteral("/Samples")));
        QCOMPARE(bw::FindDataPath(tree.folders(), QStringLiteral("Samples")),
                 tree.share() + QStringLiteral("/Samples"));
    }
};

QTEST_GUILESS_MAIN(TestDataFolders)
#include "tst_datafolders.moc"
