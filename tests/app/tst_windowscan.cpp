// The window's folder scans: every name the system gives reaches the list with its bytes and
// is shown escaped where it is not text; what a scan leaves out is said in one box; each
// folder's names come sorted.
#include "WindowFixture.h"
#include "app/WindowScan.h"
#include "core/PathFunctions.h"
#include "filelist/FileListView.h"
#include "folders/ScanFixture.h"

#include <QStyledItemDelegate>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTitle = QStringLiteral("Brindlewick");

struct ScanWindow : WindowFixture {
    ScanWindow() { start(); }

    QStringList rows() const { return window->fileList().rowTexts(); }
    // What the list paints for a row (1-based).
    QString shown(int row) const {
        const bw::FileListView& list = window->fileList();
        const QModelIndex index = list.model()->index(row - 1, 0);
        const auto* delegate = qobject_cast<QStyledItemDelegate*>(list.itemDelegate());
        return delegate != nullptr ? delegate->displayText(index.data(), QLocale()) : QString();
    }
    void pressAddAll(const QString& chosen) {
        dialogs.folderToChoose = chosen;
        button("PushButton8")->click();
    }
};

} // namespace

class TestWindowScan final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A file and a folder whose names are not UTF-8 are listed; the row holds the very bytes,
    // the list shows them escaped. A link to a device and a FIFO are left out and said, once.
    void addAllTakesEveryNameAndSaysWhatIsLeftOut() {
        fixture::Tree tree;
        tree.rawFile("caf\xe9.json");
        tree.rawFile("sub\xff/a.json");
        QCOMPARE(::symlink("/dev/null", tree.raw("dev.json").constData()), 0);
        QCOMPARE(::mkfifo(tree.raw("pipe.json").constData(), 0644), 0);
        ScanWindow window;
        window.pressAddAll(tree.root());

        const QStringList rows = window.rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(bw::PathBytes(rows.at(0)), tree.raw("caf\xe9.json"));
        QCOMPARE(bw::PathBytes(rows.at(1)), tree.raw("sub\xff/a.json"));
        QCOMPARE(window.shown(1), tree.root() + QStringLiteral("/caf\\xE9.json"));
        QCOMPARE(window.shown(2), tree.root() + QStringLiteral("/sub\\xFF/a.json"));

        QCOMPARE(window.dialogs.reports.size(), 1);
        QCOMPARE(window.dialogs.reports.first().title, kTitle);
        QCOMPARE(window.dialogs.reports.first().message,
                 QStringLiteral("These were left out of the list:\n") + tree.root() +
                     QStringLiteral("/dev.json: not a regular file\n") + tree.root() +
                     QStringLiteral("/pipe.json: not a regular file"));
    }

    // A dropped folder says the same, in one box after the drop.
    void dropSaysWhatIsLeftOut() {
        fixture::Tree tree;
        tree.rawFile("a.json");
        QCOMPARE(::mkfifo(tree.raw("b\x01.json").constData(), 0644), 0);
        ScanWindow window;
        Q_EMIT window.window->fileList().filesDropped({tree.root()});
        QCOMPARE(window.rows(), QStringList{tree.path(QStringLiteral("a.json"))});
        QCOMPARE(window.dialogs.reports.size(), 1);
        QCOMPARE(window.dialogs.reports.first().message,
                 QStringLiteral("These were left out of the list:\n") + tree.root() +
                     QStringLiteral("/b\\x01.json: not a regular file"));
    }

    // A folder that cannot be read, for any user (the administrator reads every folder, so
    // the scan sees one that honours the owner's bits); a long list of problems is cut short.
    void unreadableFolderAndManyProblems() {
        fixture::Tree tree;
        tree.rawFile("closed/c.json");
        QCOMPARE(::chmod(tree.raw("closed").constData(), 0), 0);
        for (int i = 10; i < 31; ++i)
            QCOMPARE(::mkfifo(tree.raw("p" + QByteArray::number(i) + ".json").constData(), 0644),
                     0);
        RecordingDialogs dialogs;
        const fixture::OwnerBitsFileSystem fileSystem;
        bw::WindowScan scan(dialogs, fileSystem);
        QVERIFY(
            bw::CollectTreeFiles(tree.root(), bw::kJsonPattern, scan.services(kTitle)).isEmpty());
        scan.reportProblems(kTitle);
        scan.reportProblems(kTitle); // told once only
        QCOMPARE(dialogs.reports.size(), 1);
        const QStringList lines = dialogs.reports.first().message.split(u'\n');
        QCOMPARE(lines.size(), 1 + 20 + 1);
        QCOMPARE(lines.at(1), tree.root() + QStringLiteral("/closed (folder): Permission denied"));
        QCOMPARE(lines.at(2), tree.root() + QStringLiteral("/p10.json: not a regular file"));
        QCOMPARE(lines.at(20), tree.root() + QStringLiteral("/p28.json: not a regular file"));
        QCOMPARE(lines.last(), QStringLiteral("and 2 more."));
    }

    void sortedListing_data() {
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("mixed case")
            << texts({"delta.JSON", "Bravo.json", "alpha.json", "Charlie.Json"})
            << texts({"alpha.json", "Bravo.json", "Charlie.Json", "delta.JSON"});
        QTest::newRow("capitals compared: _ after letters, digits before")
            << texts({"x_1.json", "XB.json", "xa.json", "2.json"})
            << texts({"2.json", "xa.json", "XB.json", "x_1.json"});
        QTest::newRow("folders level by level")
            << texts({"b/1.json", "A/z/1.json", "A/1.json", "c.json"})
            << texts({"c.json", "A/1.json", "b/1.json", "A/z/1.json"});
    }

    // "Add All JSON File(s) In Folder" lists each folder's names in a case-insensitive order.
    void sortedListing() {
        QFETCH(QStringList, created);
        QFETCH(QStringList, listed);
        fixture::Tree tree;
        for (const QString& name : created)
            tree.rawFile(name.toUtf8());
        ScanWindow window;
        window.pressAddAll(tree.root());
        QStringList expected;
        for (const QString& name : listed)
            expected.append(tree.path(name));
        QCOMPARE(window.rows(), expected);
        QVERIFY(window.dialogs.reports.isEmpty());
    }
};

QTEST_MAIN(TestWindowScan)
#include "tst_windowscan.moc"
