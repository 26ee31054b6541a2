/*
 * Drives the split window end to end through WindowFixture. Each test builds a RunFixture, sets
 * the window's controls as a user would, and clicks PushButton10 to start a run. It then checks
 * the messages and reports the fixture's dialogs collected, the files on disk, the progress bar
 * and the busy state. The first group shows that the checks refuse a run in a fixed order and
 * write nothing, and the second shows which pieces a full run writes and where. The rest cover a
 * piece that would replace a file of the run, the guards while a run is busy, and closing the
 * window mid-run.
 */
#include "WindowFixture.h"
#include "app/WindowTexts.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QProgressBar>
#include <QTimer>
#include <functional>

namespace {
// Start of the line that follows the description in each error report. The tests append "at line
// N\r", where N is the number of the statement that failed.
const QString kRunLocation = QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton10_Click ");
// The message shown when a run ends normally.
const QString kDone = QStringLiteral("Done");

// Two inputs in in/, an existing output folder out/, the tag firstName.
struct RunFixture : WindowFixture {
    // Bound to the window that start() returns; every helper below reaches the controls through
    // it.
    bw::Form1& form;
    RunFixture()
        : form(start()) {
        // Both inputs get the same text from peopleText, so a.json and b.json split into pieces
        // alike.
        writeFile(QStringLiteral("in/a.json"), peopleText("\r\n", false));
        writeFile(QStringLiteral("in/b.json"), peopleText("\r\n", false));
        QDir().mkpath(path(QStringLiteral("out")));
        // The folder box gets out/ with a trailing slash; checksInOrder replaces this text in each
        // row.
        text("Text1")->setText(path(QStringLiteral("out")) + u'/');
        text("Text2")->setText(QStringLiteral("firstName"));
    }
    // Adds each name under in/ to the list as a full path, in the given order.
    void listInputs(const QStringList& names) {
        for (const QString& name : names)
            form.fileList().appendRow(path(QStringLiteral("in/") + name));
    }
    // Plain file names in a folder of the fixture, sorted by name, so they compare with a sorted
    // list; subfolders are left out.
    QStringList files(const QString& folder) const {
        return QDir(path(folder)).entryList(QDir::Files, QDir::Name);
    }
    QProgressBar* progress() const { return control<QProgressBar>("ProgressBar1"); }
};
} // namespace

class TestSplitRun final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksInOrder_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("frequency"); // "" for Option1, else Option2 with this x
        QTest::addColumn<QString>("message");
        // A folder that does not exist. With Option4 clicked the box may hold any text, as the
        // third row shows.
        const QString none = QStringLiteral("/no/such/folder/");
        QTest::newRow("empty list before the tag") << false << none << false << ""
                                                   << "" << bw::kNoFilesMessage;
        QTest::newRow("folder before the tag") << true << none << false << ""
                                               << "" << bw::kNoFolderMessage;
        QTest::newRow("beside the input needs no folder")
            << true << "not a path at all" << true << ""
            << "" << bw::kNoTagMessage;
        QTest::newRow("unusable x") << true << "out" << false << "firstName"
                                    << "abc" << bw::kBadFrequencyMessage;
        QTest::newRow("x below one") << true << "out" << false << "firstName"
                                     << "0" << bw::kBadFrequencyMessage;
    }
    void checksInOrder() {
        QFETCH(bool, listed);
        QFETCH(QString, folder);
        QFETCH(bool, beside);
        QFETCH(QString, tag);
        QFETCH(QString, frequency);
        QFETCH(QString, message);
        RunFixture run;
        if (listed)
            run.listInputs({QStringLiteral("a.json")});
        // Only the literal "out" is turned into the fixture's real folder; any other value goes
        // into the box as written.
        run.text("Text1")->setText(folder == QStringLiteral("out") ? run.path(folder) : folder);
        if (beside)
            run.option("Option4")->click();
        run.text("Text2")->setText(tag);
        if (!frequency.isEmpty()) {
            run.option("Option2")->click();
            run.text("Text3")->setText(frequency);
        }
        // Each row must stop at its check with exactly one message and no report. The window must
        // be idle with its progress label unchanged, out/ must be empty, and in/ must still hold
        // just the two inputs.
        run.button("PushButton10")->click();
        QCOMPARE(run.dialogs.messages, QStringList{message});
        QVERIFY(run.dialogs.reports.isEmpty());
        QVERIFY(!run.form.isSplitting());
        QCOMPARE(run.progress()->text(), QStringLiteral("Progress Bar"));
        QVERIFY(run.files(QStringLiteral("out")).isEmpty());
        QCOMPARE(run.files(QStringLiteral("in")),
                 QStringList({QStringLiteral("a.json"), QStringLiteral("b.json")}));
    }

    void neitherFrequencyOptionIsRefused() {
        RunFixture run;
        run.listInputs({QStringLiteral("a.json")});
        // Option1 is cleared and Option2 is never clicked, so no frequency choice is set, and the
        // run is refused with the bad-x message.
        WindowFixture::clearOption(run.option("Option1"));
        run.button("PushButton10")->click();
        QCOMPARE(run.dialogs.messages, QStringList{bw::kBadFrequencyMessage});
    }

    void fullRunWritesThePieces_data() {
        QTest::addColumn<QString>("save"); // "folder", "beside" or "neither"
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("pieces");
        // Splitting on every firstName tag gives three pieces per input. An x of 2 gives two
        // pieces, and so does 2.5, which rounds half to even to 2.
        QTest::newRow("every tag into the folder") << "folder"
                                                   << ""
                                                   << "out" << 3;
        QTest::newRow("every second tag beside the inputs") << "beside"
                                                            << "2"
                                                            << "in" << 2;
        QTest::newRow("x rounds half to even") << "folder"
                                               << "2.5"
                                               << "out" << 2;
        // Option3 is cleared and Option4 is never clicked, yet the pieces still go into the folder
        // in the box.
        QTest::newRow("neither save choice: the folder in the box") << "neither"
                                                                    << ""
                                                                    << "out" << 3;
    }
    void fullRunWritesThePieces() {
        QFETCH(QString, save);
        QFETCH(QString, frequency);
        QFETCH(QString, where);
        QFETCH(int, pieces);
        RunFixture run;
        run.listInputs({QStringLiteral("a.json"), QStringLiteral("b.json")});
        if (save == QStringLiteral("beside"))
            run.option("Option4")->click();
        if (save == QStringLiteral("neither"))
            WindowFixture::clearOption(run.option("Option3"));
        if (!frequency.isEmpty()) {
            run.option("Option2")->click();
            run.text("Text3")->setText(frequency);
        }
        run.button("PushButton10")->click();

        QStringList expected;
        // Expected names are <input>_split<n>.json, numbered from 1 for each input. Beside the
        // inputs, the two inputs themselves also stay in the folder.
        for (const char* input : {"a", "b"})
            for (int n = 1; n <= pieces; ++n)
                expected << QStringLiteral("%1_split%2.json").arg(QLatin1String(input)).arg(n);
        if (where == QStringLiteral("in"))
            expected << QStringLiteral("a.json") << QStringLiteral("b.json");
        expected.sort();
        QCOMPARE(run.files(where), expected);
        if (pieces == 3) {
            // Checks the content of one piece near each end of the run against the text
            // peoplePiece builds.
            QCOMPARE(run.readFile(where + QStringLiteral("/a_split1.json")), peoplePiece(2, 8));
            QCOMPARE(run.readFile(where + QStringLiteral("/b_split3.json")), peoplePiece(16, 21));
        } else {
            QCOMPARE(run.readFile(where + QStringLiteral("/b_split1.json")), peoplePiece(2, 15));
        }
        // After a run the window is back at rest: only "Done" and no report, the progress bar
        // reset to its label and zero, the default pointer, and no run in progress.
        QCOMPARE(run.dialogs.messages, QStringList{kDone});
        QVERIFY(run.dialogs.reports.isEmpty());
        QCOMPARE(run.progress()->text(), QStringLiteral("Progress Bar"));
        QCOMPARE(run.progress()->value(), 0);
        QCOMPARE(run.form.pointer().mode(), bw::WindowPointer::Default);
        QVERIFY(!run.form.isSplitting());
    }

    // A piece never replaces a file of the run: a listed file, or a piece of an earlier row.
    // That row's report names both files at the piece-writing statement, the row writes
    // nothing more, and the run goes on to "Done".
    void pieceNeverReplacesAFileOfTheRun_data() {
        QTest::addColumn<QString>("second"); // the second row, under in/
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("refused"); // the piece not written
        QTest::addColumn<QString>("why");     // with "in/" for the fixture's folder
        // in/sub/a.json would also give out/a_split1.json, a piece the first row already wrote.
        QTest::newRow("same name into one folder")
            << "sub/a.json" << false << "out/a_split1.json"
            << "was written in this run as a piece of in/a.json and is not replaced; the rest of "
               "in/sub/a.json is not split";
        // Beside the inputs, the second piece of a.json would be in/a_split2.json, which is itself
        // a listed input.
        QTest::newRow("a listed file named like a piece")
            << "a_split2.json" << true << "in/a_split2.json"
            << "is the input file in/a_split2.json of this run and is not replaced; the rest of "
               "in/a.json is not split";
    }
    void pieceNeverReplacesAFileOfTheRun() {
        QFETCH(QString, second);
        QFETCH(bool, beside);
        QFETCH(QString, refused);
        QFETCH(QString, why);
        RunFixture run;
        // A file with a single record; if the run leaves it alone it stays whole, which tells it
        // apart from a piece.
        const QByteArray other = "[\n{\"firstName\": \"Zed\"}\n]\n";
        run.writeFile(QStringLiteral("in/") + second, other);
        if (beside)
            run.option("Option4")->click();
        run.listInputs({QStringLiteral("a.json"), second});
        run.button("PushButton10")->click();

        QCOMPARE(run.dialogs.reports.size(), 1);
        const QString report = run.dialogs.reports.first().message;
        // The expected text puts the fixture's real in/ path wherever the row says in/, then adds
        // ": " and the full path of the refused piece.
        const QString description =
            QString(why).replace(QStringLiteral("in/"), run.path(QStringLiteral("in/"))) +
            QStringLiteral(": ") + run.path(refused);
        // The description line must be followed by the run location at statement 148.
        QVERIFY2(report.startsWith(description + QStringLiteral("\r\n") + kRunLocation +
                                   QStringLiteral("at line 148\r")),
                 qPrintable(report));
        // Still the first row's piece, or still the listed file.
        QCOMPARE(run.readFile(refused), beside ? other : peoplePiece(2, 8));
        // The report does not stop the run, which still ends with "Done".
        QCOMPARE(run.dialogs.messages, QStringList{kDone});
        QVERIFY(!run.form.isSplitting());
    }

    // While the first file's failure is reported the run is in progress: the window is busy,
    // a second Start does nothing, and neither Clear List nor a double-click removes rows.
    void busyGuardsDuringARun() {
        RunFixture run;
        // A missing first row makes the first file fail, so a report box opens while the run is
        // still going.
        run.form.fileList().appendRow(run.path(QStringLiteral("in/missing.json")));
        run.listInputs({QStringLiteral("a.json")});
        bool acted = false;
        // Called each time the fixture shows a box. It acts only once, at the first box shown
        // after a report has been recorded.
        run.dialogs.onBox = [&] {
            if (acted || run.dialogs.reports.isEmpty())
                return;
            acted = true;
            QVERIFY(run.form.isSplitting());
            QCOMPARE(run.form.pointer().mode(), bw::WindowPointer::Busy);
            QCOMPARE(run.progress()->text(), QStringLiteral("Processing: missing.json"));
            // Start, Clear List and removing the selected second row are all tried while the run
            // is busy, and the row count must stay at 2.
            run.button("PushButton10")->click();
            run.button("PushButton9")->click();
            run.form.fileList().setCurrentItem(run.form.fileList().topLevelItem(1));
            run.form.fileList().removeSelectedRow();
            QCOMPARE(run.form.fileList().rowCount(), 2);
        };
        run.button("PushButton10")->click();
        QVERIFY(acted);
        QCOMPARE(run.dialogs.reports.size(), 1);
        const auto& report = run.dialogs.reports.first();
        QCOMPARE(report.title, QStringLiteral("Application Error"));
        // The failure is located at statement 132 of the run.
        QVERIFY2(report.message.contains(kRunLocation + QStringLiteral("at line 132\r")),
                 qPrintable(report.message));
        // The run went on with the next file and ended as usual, once.
        QCOMPARE(run.files(QStringLiteral("out")).size(), 3);
        QCOMPARE(run.dialogs.messages, QStringList{kDone});
        QCOMPARE(run.progress()->text(), QStringLiteral("Progress Bar"));
        QCOMPARE(run.form.fileList().rowCount(), 2);
        QVERIFY(!run.form.isSplitting());
    }

    // Closing the window in the middle of a file: the run stops at its next yield between
    // pieces, the pieces written so far are complete, and there is no "Done".
    void closingStopsTheRunBetweenPieces() {
        RunFixture run;
        run.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.form));
        // Ten thousand small records make a file that takes many yields to cut, so the close lands
        // in the middle of the file.
        QByteArray many = "[\r\n";
        for (int i = 0; i < 10000; ++i)
            many +=
                "{\r\n\"firstName\": \"P" + QByteArray::number(i) + "\",\r\n\"age\": 1\r\n},\r\n";
        run.writeFile(QStringLiteral("in/many.json"), many + "]");
        run.listInputs({QStringLiteral("many.json"), QStringLiteral("a.json")});
        // Checked whenever the run lets the window work: close once pieces are being written.
        std::function<void()> closeWhenCutting = [&] {
            // Schedules itself again every millisecond until the first piece appears in out/, then
            // closes the window from inside the run.
            if (run.files(QStringLiteral("out")).isEmpty())
                QTimer::singleShot(1, &run.form, closeWhenCutting);
            else
                run.form.close();
        };
        QTimer::singleShot(1, &run.form, closeWhenCutting);
        run.button("PushButton10")->click();

        // The run stops before a.json with no "Done" and no report. Fewer pieces exist than
        // records, and the last piece ends with the closing bracket, so it is complete.
        QVERIFY(!run.form.isVisible());
        QVERIFY(run.dialogs.messages.isEmpty());
        QVERIFY(run.dialogs.reports.isEmpty());
        QVERIFY(!run.form.isSplitting());
        const QStringList pieces = run.files(QStringLiteral("out"));
        QVERIFY(!pieces.isEmpty());
        QVERIFY(pieces.size() < 10000);
        QVERIFY(!pieces.contains(QStringLiteral("a_split1.json")));
        // Pieces are numbered from 1, so the count of pieces names the last one written.
        const QString last = QStringLiteral("out/many_split%1.json").arg(pieces.size());
        QVERIFY(run.readFile(last).endsWith("}\r\n]"));
    }

    // Closing the window during a run ends the program: the application's event loop returns
    // once the run has stopped.
    void closingDuringARunEndsTheProgram() {
        RunFixture run;
        run.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.form));
        run.form.fileList().appendRow(run.path(QStringLiteral("in/missing.json")));
        run.listInputs({QStringLiteral("a.json")});
        // Closing the window from the report box of the missing file ends the run there.
        run.dialogs.onBox = [&] { run.form.close(); };
        bool runReturned = false;
        // The click runs from a zero-delay timer, so the event loop is already running when the
        // close makes it quit. runReturned records that the click's call came back.
        QTimer::singleShot(0, &run.form, [&] {
            run.button("PushButton10")->click();
            runReturned = true;
        });
        // The loop must end through the close, and the click must have returned by then.
        QVERIFY(RunEventLoopUntilQuit());
        QVERIFY(runReturned);
        QCOMPARE(run.dialogs.reports.size(), 1);
        QVERIFY(run.dialogs.messages.isEmpty());
        // a.json is never reached, so out/ stays empty.
        QVERIFY(run.files(QStringLiteral("out")).isEmpty());
    }
};

// A full GUI application is needed here, since the tests show and close the window.
QTEST_MAIN(TestSplitRun)
#include "tst_splitrun.moc"
