// Filling the list from the main window: "Add All JSON File(s) In Folder", drops, the example
// files recorded at the first start and "Load Sample/Example Files", and closing the window
// while a folder scan runs.
#include "WindowFixture.h"
#include "app/SampleFiles.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"
#include "folders/FileSystem.h"

#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <unistd.h>
#include <utility>

namespace {
const QString kAddAllLocation = QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton8_Click ");
const QString kSamplesLocation = QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton1_Click ");
const QString kScanLocation =
    QStringLiteral("in Harrowby2021/08/31.AddFolder.GetSubDirectories2016 ");
const QString kLastFolder = QStringLiteral("LastFolder");

struct FillFixture : WindowFixture {
    FillFixture() { start(); }
    // The current window; start() replaces it for a restart.
    bw::Form1& form() const { return *window; }

    void touch(const QStringList& relatives) const {
        for (const QString& relative : relatives)
            writeFile(relative, "[]\n");
    }
    // Full paths of names in one folder, put in the order the file system lists them.
    QStringList inListingOrder(const QString& folder, const QStringList& names) const {
        QStringList order;
        for (const bw::FolderEntry& entry : bw::PosixFileSystem().list(path(folder)))
            order.append(entry.name);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            return order.indexOf(a) < order.indexOf(b);
        });
        QStringList paths;
        for (const QString& name : std::as_const(sorted))
            paths.append(path(folder + u'/' + name));
        return paths;
    }
    QStringList rows() const { return form().fileList().rowTexts(); }
    // The pointer as the window's event handling sees it during the next yield.
    std::shared_ptr<int> pointerDuringNextYield() {
        auto seen = std::make_shared<int>(-1);
        QTimer::singleShot(0, &form(), [this, seen] { *seen = form().pointer().mode(); });
        return seen;
    }
    void pressAddAll(const QString& chosen) {
        dialogs.folderToChoose = chosen;
        button("PushButton8")->click();
    }
};

// The example tree: A{a.json, z.JSON, ~t.json, .h.json, b.txt, B{c.JSON, d.json}, C{}}.
void writeTree(const FillFixture& fill) {
    QDir().mkpath(fill.path(QStringLiteral("A/C")));
    fill.touch(texts(
        {"A/a.json", "A/z.JSON", "A/~t.json", "A/.h.json", "A/b.txt", "A/B/c.JSON", "A/B/d.json"}));
}

QStringList jsonRowsOfTree(const FillFixture& fill) {
    return fill.inListingOrder(QStringLiteral("A"), texts({"a.json", "z.JSON"})) +
           fill.inListingOrder(QStringLiteral("A/B"), texts({"c.JSON", "d.json"}));
}

// A program folder whose Samples folder holds the given files.
void writeSamples(const FillFixture& fill, const QStringList& names, const QByteArray& bytes) {
    for (const QString& name : names)
        fill.writeFile(QStringLiteral("program/Samples/") + name, bytes);
}

QString samplesFolder(const FillFixture& fill) {
    return fill.programFolder() + QStringLiteral("/Samples");
}

QStringList splitSnapshot(const bw::SettingsStore& store) {
    return bw::UnscrambleText(store.read(bw::keys::Snapshot.name), bw::kScrambleKey)
        .split(u'|', Qt::SkipEmptyParts);
}
} // namespace

class TestForm1Filling final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Level by level, folder by folder in scan order, only JSON files in any letter case; "~"
    // names, hidden files and other types left out. The busy pointer shows while the scan runs.
    void addAllListsTheJsonFilesOfTheTree() {
        FillFixture fill;
        writeTree(fill);
        fill.form().fileList().appendRow(QStringLiteral("kept.json"));
        const auto during = fill.pointerDuringNextYield();
        fill.pressAddAll(fill.path(QStringLiteral("A")));
        QCOMPARE(fill.rows(), QStringList{QStringLiteral("kept.json")} + jsonRowsOfTree(fill));
        QCOMPARE(fill.dialogs.browseStarts, QStringList{QString()});
        QCOMPARE(fill.store->read(kLastFolder), fill.path(QStringLiteral("A")));
        QCOMPARE(*during, int(bw::WindowPointer::Busy));
        QCOMPARE(fill.form().pointer().mode(), bw::WindowPointer::Default);
        QVERIFY(fill.dialogs.reports.isEmpty());
        QVERIFY(fill.dialogs.messages.isEmpty());
    }

    // The second press opens on the folder chosen first and lists every file again.
    void pressingTwiceListsTwice() {
        FillFixture fill;
        writeTree(fill);
        fill.pressAddAll(fill.path(QStringLiteral("A")));
        fill.pressAddAll(fill.path(QStringLiteral("A")));
        QCOMPARE(fill.rows(), jsonRowsOfTree(fill) + jsonRowsOfTree(fill));
        QCOMPARE(fill.dialogs.browseStarts,
                 (QStringList{QString(), fill.path(QStringLiteral("A"))}));
    }

    void cancelChangesNothing() {
        FillFixture fill;
        fill.store->write(kLastFolder, fill.path(QStringLiteral("before")));
        fill.form().fileList().appendRow(QStringLiteral("kept.json"));
        fill.pressAddAll(QString());
        QCOMPARE(fill.dialogs.browseStarts, QStringList{fill.path(QStringLiteral("before"))});
        QCOMPARE(fill.store->read(kLastFolder), fill.path(QStringLiteral("before")));
        QCOMPARE(fill.rows(), QStringList{QStringLiteral("kept.json")});
        QCOMPARE(fill.form().pointer().mode(), bw::WindowPointer::Default);
        QVERIFY(fill.dialogs.reports.isEmpty());
    }

    // A chosen folder that is gone: the scan reports its look-up (statements 110 and 114) with
    // the application title and then drops the folder silently.
    void goneFolderIsReportedByTheScan() {
        FillFixture fill;
        fill.pressAddAll(fill.path(QStringLiteral("gone")));
        QCOMPARE(fill.dialogs.reports.size(), 2);
        for (const auto& [message, title] : std::as_const(fill.dialogs.reports)) {
            QVERIFY(message.contains(kScanLocation));
            QCOMPARE(title, QStringLiteral("Brindlewick"));
        }
        QVERIFY(fill.dialogs.reports.at(0).message.contains(QStringLiteral("at line 110")));
        QVERIFY(fill.dialogs.reports.at(1).message.contains(QStringLiteral("at line 114")));
        QVERIFY(fill.rows().isEmpty());
        QCOMPARE(fill.store->read(kLastFolder), fill.path(QStringLiteral("gone")));
        QCOMPARE(fill.form().pointer().mode(), bw::WindowPointer::Default);
    }

    // A folder whose files cannot be listed (its path is longer than the system takes) is
    // reported by the button itself; the pointer still goes back to the default.
    void unlistableFolderIsReportedByTheButton() {
        FillFixture fill;
        const QString tooLong = fill.path(QStringLiteral("A/")) + QString(4096, u'x');
        fill.pressAddAll(tooLong);
        QCOMPARE(fill.dialogs.reports.size(), 1);
        const RecordingDialogs::Report report = fill.dialogs.reports.constFirst();
        QVERIFY(report.message.contains(kAddAllLocation + QStringLiteral("at line 124")));
        QCOMPARE(report.title, bw::kApplicationErrorTitle);
        QVERIFY(fill.rows().isEmpty());
        QCOMPARE(fill.form().pointer().mode(), bw::WindowPointer::Default);
    }

    // A dropped file is listed as it comes; a dropped folder adds every file of its tree. The
    // drop shows no busy pointer.
    void dropAppendsFilesAndFolderTrees() {
        FillFixture fill;
        writeTree(fill);
        fill.form().fileList().appendRow(QStringLiteral("kept.json"));
        const QString file = fill.path(QStringLiteral("elsewhere/~lock.json"));
        const auto during = fill.pointerDuringNextYield();
        Q_EMIT fill.form().fileList().filesDropped({file, fill.path(QStringLiteral("A"))});
        const QStringList tree =
            fill.inListingOrder(QStringLiteral("A"), texts({"a.json", "z.JSON", "b.txt"})) +
            fill.inListingOrder(QStringLiteral("A/B"), texts({"c.JSON", "d.json"}));
        QCOMPARE(fill.rows(), QStringList({QStringLiteral("kept.json"), file}) + tree);
        QCOMPARE(*during, int(bw::WindowPointer::Default));
        QVERIFY(fill.dialogs.reports.isEmpty());
        QVERIFY(fill.dialogs.browseStarts.isEmpty());
    }

    // The first start records the examples; later starts leave the record alone, also when
    // the folder has changed since.
    void firstStartRecordsTheExamples() {
        FillFixture fill;
        writeSamples(fill, texts({"one.json", "two.json"}), "[]");
        fill.start();
        const QStringList recorded = splitSnapshot(*fill.store);
        QCOMPARE(recorded, fill.inListingOrder(QStringLiteral("program/Samples"),
                                               texts({"one.json", "two.json"})));
        const QString snapshot = fill.store->read(bw::keys::Snapshot.name);
        writeSamples(fill, texts({"three.json"}), "[]");
        fill.start();
        QCOMPARE(fill.store->read(bw::keys::Snapshot.name), snapshot);
        QVERIFY(fill.dialogs.reports.isEmpty());
    }

    // Adds the examples not listed yet, asks about the folder every time (Yes opens it), and
    // puts the tag firstName into its box.
    void loadExamples_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes opens the folder") << true;
        QTest::newRow("No") << false;
    }
    void loadExamples() {
        QFETCH(bool, yes);
        FillFixture fill;
        writeSamples(fill, texts({"one.json", "two.json"}), "[]");
        bw::Form1& form = fill.start();
        fill.dialogs.answerYes = yes;
        const QStringList examples = splitSnapshot(*fill.store);
        for (int press = 1; press <= 2; ++press) {
            fill.text("Text2")->clear();
            fill.button("PushButton1")->click();
            QCOMPARE(form.fileList().rowTexts(), examples);
            QCOMPARE(fill.dialogs.questions, QStringList(press, bw::kOpenSamplesQuestion));
            QCOMPARE(fill.dialogs.openedFolders,
                     yes ? QStringList(press, samplesFolder(fill)) : QStringList());
            QCOMPARE(fill.text("Text2")->text(), bw::kSampleTag);
        }
        QVERIFY(fill.dialogs.reports.isEmpty());
    }

    // An installed tree: nothing beside the program, the examples in ../share/brindlewick. The
    // examples recorded by an earlier start from a folder that is gone are recorded afresh.
    void examplesFromTheShareFolderOfAnInstall() {
        FillFixture fill;
        writeSamples(fill, texts({"old.json"}), "[]");
        fill.start();
        QVERIFY(QDir(samplesFolder(fill)).removeRecursively());
        fill.writeFile(QStringLiteral("share/brindlewick/Samples/one.json"), "[]");
        bw::Form1& form = fill.start();
        fill.dialogs.answerYes = true;
        fill.button("PushButton1")->click();
        const QString share = fill.path(QStringLiteral("share/brindlewick/Samples"));
        QCOMPARE(form.fileList().rowTexts(), QStringList{share + QStringLiteral("/one.json")});
        QCOMPARE(fill.dialogs.openedFolders, QStringList{share});
        QVERIFY(fill.dialogs.reports.isEmpty());
    }

    // Installed examples the user cannot write are copied once into the user's data folder;
    // those copies are recorded, listed, opened, and split beside themselves.
    void readOnlyExamplesAreCopied() {
        if (geteuid() == 0)
            QSKIP("root writes into a read-only folder, so its examples are split where they are");
        FillFixture fill;
        writeSamples(fill, texts({"one.json"}), peopleText());
        QFile samples(samplesFolder(fill));
        const auto writable = samples.permissions();
        const auto restore = qScopeGuard([&] { samples.setPermissions(writable); });
        QVERIFY(samples.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        fill.start();
        const QString copies = fill.path(QStringLiteral("data/brindlewick/Samples"));
        const QString copy = copies + QStringLiteral("/one.json");
        QCOMPARE(splitSnapshot(*fill.store), QStringList{copy});
        QCOMPARE(fill.readFile(QStringLiteral("data/brindlewick/Samples/one.json")), peopleText());
        // Once: the user's edit of the copy survives the next start.
        fill.writeFile(QStringLiteral("data/brindlewick/Samples/one.json"), "[]");
        fill.start();
        QCOMPARE(fill.readFile(QStringLiteral("data/brindlewick/Samples/one.json")), "[]");
        fill.writeFile(QStringLiteral("data/brindlewick/Samples/one.json"), peopleText());

        fill.dialogs.answerYes = true;
        fill.button("PushButton1")->click();
        QCOMPARE(fill.window->fileList().rowTexts(), QStringList{copy});
        QCOMPARE(fill.dialogs.openedFolders, QStringList{copies});
        fill.option("Option4")->click();
        fill.button("PushButton10")->click();
        QCOMPARE(fill.dialogs.messages, QStringList{QStringLiteral("Done")});
        QVERIFY(fill.dialogs.reports.isEmpty());
        QVERIFY(QFileInfo::exists(copies + QStringLiteral("/one_split1.json")));
        QCOMPARE(QDir(samplesFolder(fill)).entryList(QDir::Files),
                 QStringList{QStringLiteral("one.json")});
    }

    void deletedExampleIsSkipped() {
        FillFixture fill;
        writeSamples(fill, texts({"one.json", "two.json"}), "[]");
        bw::Form1& form = fill.start();
        QVERIFY(QFile::remove(samplesFolder(fill) + QStringLiteral("/one.json")));
        fill.button("PushButton1")->click();
        QCOMPARE(form.fileList().rowTexts(),
                 QStringList{samplesFolder(fill) + QStringLiteral("/two.json")});
        QCOMPARE(fill.dialogs.questions.size(), 1);
        QVERIFY(fill.dialogs.reports.isEmpty());
    }

    // A failure while loading is reported as statement 100; the tag is set all the same.
    void failedLoadStillSetsTheTag() {
        FillFixture fill;
        writeSamples(fill, texts({"one.json"}), "[]");
        fill.start();
        fill.dialogs.answerYes = true;
        bool failed = false; // the question fails; the report that follows does not
        fill.dialogs.onBox = [&failed] {
            if (!std::exchange(failed, true))
                throw bw::Failure(QStringLiteral("Out of memory"));
        };
        fill.button("PushButton1")->click();
        QCOMPARE(fill.dialogs.reports.size(), 1);
        QVERIFY(fill.dialogs.reports.constFirst().message.contains(kSamplesLocation +
                                                                   QStringLiteral("at line 100")));
        QVERIFY(fill.dialogs.openedFolders.isEmpty());
        QCOMPARE(fill.text("Text2")->text(), bw::kSampleTag);
    }

    // A fresh start, "Load Sample/Example Files", then "Start Splitting" with the pieces beside
    // their inputs: every bundled example is cut at each firstName.
    void bundledExamplesSplitAfterLoading() {
        const QString bundled = QFINDTESTDATA("../../samples");
        QVERIFY(!bundled.isEmpty());
        const QStringList names =
            QDir(bundled).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 2);
        FillFixture fill;
        for (const QString& name : names) {
            QFile source(bundled + u'/' + name);
            QVERIFY(source.open(QIODevice::ReadOnly));
            writeSamples(fill, {name}, source.readAll());
        }
        fill.start();
        fill.button("PushButton1")->click();
        QCOMPARE(fill.form().fileList().rowCount(), names.size());
        fill.option("Option4")->click();
        fill.button("PushButton10")->click();
        QCOMPARE(fill.dialogs.messages, QStringList{QStringLiteral("Done")});
        QVERIFY(fill.dialogs.reports.isEmpty());
        const QDir samples(samplesFolder(fill));
        for (const QString& name : names) {
            const QByteArray bytes = fill.readFile(QStringLiteral("program/Samples/") + name);
            QStringDecoder decode(
                QStringDecoder::encodingForData(bytes).value_or(QStringConverter::Utf8));
            const QString text = decode(bytes);
            const qsizetype tags = text.count(QStringLiteral("\"firstName\":"));
            QVERIFY(tags > 0);
            const QString base = QFileInfo(name).completeBaseName();
            const QStringList pieces =
                samples.entryList({base + QStringLiteral("_split*.json")}, QDir::Files);
            QCOMPARE(pieces.size(), tags);
        }
    }

    // Closing the window while "Add All" scans ends the scan at once: the handler returns, the
    // program's event loop ends, and the tree is not listed.
    void closingDuringAScanEndsIt() {
        FillFixture fill;
        writeTree(fill);
        fill.form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&fill.form()));
        fill.dialogs.folderToChoose = fill.path(QStringLiteral("A"));
        bool handlerReturned = false;
        QTimer::singleShot(0, &fill.form(), [&] {
            // Runs at the scan's first yield.
            QTimer::singleShot(0, &fill.form(), [&] { fill.form().close(); });
            fill.button("PushButton8")->click();
            handlerReturned = true;
        });
        QVERIFY(RunEventLoopUntilQuit());
        QVERIFY(handlerReturned);
        QVERIFY(!fill.form().isVisible());
        QVERIFY(fill.rows().isEmpty());
        QVERIFY(fill.dialogs.reports.isEmpty());
        QCOMPARE(fill.form().pointer().mode(), bw::WindowPointer::Default);
    }
};

QTEST_MAIN(TestForm1Filling)
#include "tst_form1filling.moc"
