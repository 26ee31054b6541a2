// The window while long work runs: one busy state shared by the split, the folder scan and the
// example loading, what stays refused until a split has ended, and Esc stopping a split.
#include "WindowFixture.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QFile>
#include <QProgressBar>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kDone = QStringLiteral("Done");

// Input a.json in in/, an output folder out/, the tag firstName; a folder tree/ with one JSON
// file for the folder scan, and one recorded example.
struct BusyFixture : WindowFixture {
    bw::Form1* form = nullptr;
    BusyFixture() {
        writeFile(QStringLiteral("program/Samples/example.json"), peopleText());
        writeFile(QStringLiteral("in/a.json"), peopleText());
        writeFile(QStringLiteral("tree/t.json"), peopleText());
        QDir().mkpath(path(QStringLiteral("out")));
        form = &start();
        text("Text1")->setText(path(QStringLiteral("out")) + u'/');
        text("Text2")->setText(QStringLiteral("firstName"));
    }
    bw::FileListView& list() const { return form->fileList(); }
    bw::WindowPointer::Mode pointerMode() const { return form->pointer().mode(); }
    QStringList files(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }
    // Every way of changing the list that long work refuses.
    void tryToChangeTheList() {
        list().setCurrentItem(list().topLevelItem(0));
        list().removeSelectedRow(); // the double-click
        QTest::keyClick(&list(), Qt::Key_Delete);
        button("PushButton9")->click();
    }
};

using Action = std::function<void(BusyFixture&)>;
} // namespace

Q_DECLARE_METATYPE(Action)

class TestForm1Busy final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Filling the list during a split is refused, not run inside the split; and whatever the
    // split refuses stays refused until it has ended.
    void fillingDuringASplitIsRefused_data() {
        QTest::addColumn<Action>("fill");
        QTest::newRow("Add All JSON File(s) In Folder") << Action([](BusyFixture& f) {
            f.dialogs.folderToChoose = f.path(QStringLiteral("tree"));
            f.button("PushButton8")->click();
        });
        QTest::newRow("Load Sample/Example Files")
            << Action([](BusyFixture& f) { f.button("PushButton1")->click(); });
        QTest::newRow("a dropped folder") << Action(
            [](BusyFixture& f) { Q_EMIT f.list().filesDropped({f.path(QStringLiteral("tree"))}); });
    }
    void fillingDuringASplitIsRefused() {
        QFETCH(Action, fill);
        BusyFixture f;
        f.list().appendRow(f.path(QStringLiteral("in/missing.json")));
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        const QStringList rows = f.list().rowTexts();
        bool acted = false;
        // The missing file's report comes while the split runs.
        f.dialogs.onBox = [&] {
            if (acted || f.dialogs.reports.isEmpty())
                return;
            acted = true;
            fill(f);
            QCOMPARE(f.pointerMode(), bw::WindowPointer::Busy);
            f.tryToChangeTheList();
            QCOMPARE(f.list().rowTexts(), rows);
        };
        f.button("PushButton10")->click();
        QVERIFY(acted);
        QCOMPARE(f.list().rowTexts(), rows);
        QVERIFY(f.dialogs.browseStarts.isEmpty());
        QVERIFY(f.dialogs.questions.isEmpty());
        QCOMPARE(f.dialogs.messages, QStringList{kDone});
        QCOMPARE(f.files(QStringLiteral("out")).size(), 3);
        QCOMPARE(f.pointerMode(), bw::WindowPointer::Default);
        // Once the split has ended the list changes again.
        f.tryToChangeTheList();
        QVERIFY(f.list().rowTexts().isEmpty());
    }

    // "Done" is shown after the split has reset the busy pointer; the list is still refused
    // there, because the split has not ended until its box is closed.
    void refusedUntilTheSplitHasEnded() {
        BusyFixture f;
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        bool sawDone = false;
        f.dialogs.onBox = [&] {
            sawDone = f.dialogs.messages == QStringList{kDone};
            f.tryToChangeTheList();
        };
        f.button("PushButton10")->click();
        QVERIFY(sawDone);
        QCOMPARE(f.list().rowCount(), 1);
    }

    // A split started inside a folder scan's yield ends first; the busy pointer stays until
    // the scan has ended too.
    void busyUntilTheLastEnds() {
        BusyFixture f;
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        int afterSplit = -1;
        QTimer::singleShot(0, f.form, [&] {
            f.button("PushButton10")->click();
            afterSplit = f.pointerMode();
        });
        f.dialogs.folderToChoose = f.path(QStringLiteral("tree"));
        f.button("PushButton8")->click();
        QCOMPARE(f.dialogs.messages, QStringList{kDone});
        QCOMPARE(afterSplit, int(bw::WindowPointer::Busy));
        QCOMPARE(f.pointerMode(), bw::WindowPointer::Default);
        QCOMPARE(f.list().rowTexts(), QStringList({f.path(QStringLiteral("in/a.json")),
                                                   f.path(QStringLiteral("tree/t.json"))}));
    }

    // Loading the examples lets the window work at every character it unscrambles; the busy
    // pointer shows meanwhile and the list keeps its rows. The question after it comes with the
    // pointer back to normal.
    void busyWhileLoadingExamples() {
        BusyFixture f;
        f.list().appendRow(QStringLiteral("/data/kept.json"));
        int during = -1;
        int rowsDuring = -1;
        QTimer::singleShot(0, f.form, [&] {
            during = f.pointerMode();
            f.tryToChangeTheList();
            rowsDuring = f.list().rowCount();
        });
        int atQuestion = -1;
        f.dialogs.onBox = [&] { atQuestion = f.pointerMode(); };
        f.button("PushButton1")->click();
        QCOMPARE(during, int(bw::WindowPointer::Busy));
        QCOMPARE(rowsDuring, 1);
        QCOMPARE(atQuestion, int(bw::WindowPointer::Default));
        QCOMPARE(f.dialogs.questions.size(), 1);
        QCOMPARE(f.list().rowTexts(),
                 QStringList({QStringLiteral("/data/kept.json"),
                              f.programFolder() + QStringLiteral("/Samples/example.json")}));
        QCOMPARE(f.pointerMode(), bw::WindowPointer::Default);
    }

    // Esc stops a split the way closing the window does: the open piece is closed, the rest
    // is not cut, there is no "Done", and the window stays open. It works from whichever
    // control has the focus.
    void escapeStopsTheSplit_data() {
        QTest::addColumn<QString>("focus");
        for (const char* name : {"ListView1", "Text2", "PushButton10", "Option1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void escapeStopsTheSplit() {
        QFETCH(QString, focus);
        BusyFixture f;
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form));
        QByteArray many = "[\r\n";
        for (int i = 0; i < 10000; ++i)
            many +=
                "{\r\n\"firstName\": \"P" + QByteArray::number(i) + "\",\r\n\"age\": 1\r\n},\r\n";
        f.writeFile(QStringLiteral("in/many.json"), many + "]");
        f.list().appendRow(f.path(QStringLiteral("in/many.json")));
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        QWidget* target = f.control(focus.toLatin1().constData());
        std::function<void()> escapeWhenCutting = [&] {
            if (f.files(QStringLiteral("out")).isEmpty()) {
                QTimer::singleShot(1, f.form, escapeWhenCutting);
                return;
            }
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        };
        QTimer::singleShot(1, f.form, escapeWhenCutting);
        f.button("PushButton10")->click();

        QVERIFY(f.form->isVisible());
        QVERIFY(!f.form->isSplitting());
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.dialogs.reports.isEmpty());
        // The caption says why there is no "Done".
        auto* progress = f.control<QProgressBar>("ProgressBar1");
        QCOMPARE(progress->text(), QStringLiteral("Stopped"));
        QCOMPARE(progress->value(), 0);
        const QStringList pieces = f.files(QStringLiteral("out"));
        QVERIFY(!pieces.isEmpty());
        QVERIFY(pieces.size() < 10000);
        QVERIFY(!pieces.contains(QStringLiteral("a_split1.json")));
        const QString last = QStringLiteral("out/many_split%1.json").arg(pieces.size());
        QVERIFY(f.readFile(last).endsWith("}\r\n]"));
        QCOMPARE(f.pointerMode(), bw::WindowPointer::Default);
        // The next run goes through again.
        f.list().clearRows();
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        f.button("PushButton10")->click();
        QCOMPARE(f.dialogs.messages, QStringList{kDone});
        QCOMPARE(progress->text(), QStringLiteral("Progress Bar"));
    }

    // An input that keeps the run waiting (a FIFO whose writer has paused) leaves the window
    // working: Esc stops the run there, the piece begun is closed and the rest is not cut.
    void escapeStopsAWaitForInput() {
        BusyFixture f;
        const QString fifo = f.path(QStringLiteral("in/f.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Held open for writing here, so the run's open does not wait for a writer.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(writer >= 0);
        const QByteArray head = "[\n{\n\"firstName\": \"A\",\n\"age\": 1\n},\n";
        QCOMPARE(::write(writer, head.constData(), std::size_t(head.size())), ssize_t(head.size()));
        f.list().appendRow(fifo);
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        QTimer::singleShot(300, f.form, [&] { QTest::keyClick(f.form, Qt::Key_Escape); });
        f.button("PushButton10")->click();
        ::close(writer);

        QVERIFY(!f.form->isSplitting());
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.dialogs.reports.isEmpty());
        QCOMPARE(f.files(QStringLiteral("out")), QStringList{QStringLiteral("f_split1.json")});
        const QByteArray piece = f.readFile(QStringLiteral("out/f_split1.json"));
        QVERIFY2(piece.contains("\"firstName\": \"A\"") && piece.endsWith("}\r\n]"),
                 piece.constData());
    }

    // A FIFO that no writer has opened keeps the run waiting at its open: Esc stops the run
    // there too, before a piece of it is begun and before the next input.
    void escapeStopsAWaitForAWriter() {
        BusyFixture f;
        const QString fifo = f.path(QStringLiteral("in/f.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        f.list().appendRow(fifo);
        f.list().appendRow(f.path(QStringLiteral("in/a.json")));
        QTimer::singleShot(300, f.form, [&] { QTest::keyClick(f.form, Qt::Key_Escape); });
        f.button("PushButton10")->click();

        QVERIFY(!f.form->isSplitting());
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.dialogs.reports.isEmpty());
        QCOMPARE(f.files(QStringLiteral("out")), QStringList());
        QCOMPARE(f.control<QProgressBar>("ProgressBar1")->text(), QStringLiteral("Stopped"));
    }
};

QTEST_MAIN(TestForm1Busy)
#include "tst_form1busy.moc"
