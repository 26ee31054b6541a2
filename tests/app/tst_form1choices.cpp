/*
 * Drives the main window's option buttons, text boxes and push buttons through WindowFixture and
 * checks what each writes to the settings store, which controls it enables, and what a restart
 * reads back. Each test builds its own fixture, and calling start() again rebuilds the window from
 * the same store, which is how persistence is checked. fixture.dialogs supplies the answers the
 * window's dialogs give (folderToChoose, filesToChoose) and records their calls and messages for
 * the checks. Tests that rely on focus or hover show the window and wait for it first.
 */
#include "WindowFixture.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QApplication>

namespace {
// Reads a key from the fixture's store, giving "<absent>" for a key never written, so an unwritten
// key stays distinct from one holding an empty string, such as Output Folder after Text1 is
// cleared.
QString stored(const WindowFixture& fixture, const char* key) {
    return fixture.store->read(QString::fromLatin1(key), QStringLiteral("<absent>"));
}
} // namespace

class TestForm1Choices final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Option2 writes "2" under Option and enables Text3, while Option1 writes "1" and disables it.
    // The restart shows that both the checked button and Text3's enabled state come back from the
    // stored value.
    void frequencyOptionsWriteAndEnable() {
        WindowFixture fixture;
        fixture.start();
        fixture.option("Option2")->click();
        QCOMPARE(stored(fixture, "Option"), QStringLiteral("2"));
        QVERIFY(fixture.text("Text3")->isEnabled());
        fixture.start(); // restart
        QVERIFY(fixture.option("Option2")->isChecked());
        QVERIFY(fixture.text("Text3")->isEnabled());
        fixture.option("Option1")->click();
        QCOMPARE(stored(fixture, "Option"), QStringLiteral("1"));
        QVERIFY(!fixture.text("Text3")->isEnabled());
    }

    // Option3 and Option4 are stored as two separate "True"/"False" keys. Choosing Option4
    // disables Text1 and PushButton2, and after a restart Frame2 is disabled as well.
    void saveOptionsWriteAndEnable() {
        WindowFixture fixture;
        fixture.start();
        fixture.option("Option4")->click();
        QCOMPARE(stored(fixture, "Option3"), QStringLiteral("False"));
        QCOMPARE(stored(fixture, "Option4"), QStringLiteral("True"));
        QVERIFY(!fixture.text("Text1")->isEnabled());
        QVERIFY(!fixture.button("PushButton2")->isEnabled());
        fixture.start();
        QVERIFY(fixture.option("Option4")->isChecked());
        QVERIFY(!fixture.option("Option3")->isChecked());
        QVERIFY(!fixture.control("Frame2")->isEnabled());
        fixture.option("Option3")->click();
        QCOMPARE(stored(fixture, "Option3"), QStringLiteral("True"));
        QCOMPARE(stored(fixture, "Option4"), QStringLiteral("False"));
        QVERIFY(fixture.text("Text1")->isEnabled());
    }

    // keyClicks types one character at a time, so finding the whole string stored right after
    // typing shows every edit is written. Text3 accepts input only once Option2 is chosen, hence
    // the click before typing into it.
    void textBoxesWriteEveryChange() {
        WindowFixture fixture;
        fixture.start();
        QLineEdit* text1 = fixture.text("Text1");
        text1->clear();
        QTest::keyClicks(text1, QStringLiteral("/data/out"));
        QCOMPARE(stored(fixture, "Output Folder"), QStringLiteral("/data/out"));
        fixture.option("Option2")->click();
        QLineEdit* text3 = fixture.text("Text3");
        text3->clear();
        QTest::keyClicks(text3, QStringLiteral("abc"));
        QCOMPARE(stored(fixture, "Text3"), QStringLiteral("abc"));
        text1->clear();
        QCOMPARE(stored(fixture, "Output Folder"), QString());
        fixture.start();
        QCOMPARE(fixture.text("Text1")->text(), QString()); // not the desktop again
        QCOMPARE(fixture.text("Text3")->text(), QStringLiteral("abc"));
        // The tag is not kept.
        QCOMPARE(stored(fixture, "Text2"), QStringLiteral("<absent>"));
    }

    // Each row is what Text3 holds when focus leaves it: letters and an empty entry draw the
    // warning, while " 2.5 " with blanks around it counts as a number.
    void leavingText3ChecksTheNumber_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("warned");
        QTest::newRow("letters") << "abc" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("whole number") << "3" << false;
        QTest::newRow("decimal with blanks") << " 2.5 " << false;
    }
    void leavingText3ChecksTheNumber() {
        QFETCH(QString, entry);
        QFETCH(bool, warned);
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        // Focus only moves, and so the check on leaving Text3 only runs, while the window is shown
        // and active.
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        fixture.option("Option2")->click();
        QLineEdit* text3 = fixture.text("Text3");
        text3->setFocus();
        QTRY_VERIFY(text3->hasFocus());
        text3->setText(entry);
        // Moving focus to Text2 is the step that triggers the check on Text3.
        fixture.text("Text2")->setFocus(Qt::TabFocusReason);
        if (warned) {
            QTRY_COMPARE(fixture.dialogs.messages,
                         QStringList{QStringLiteral("Must be a numeric entry.")});
            QTRY_VERIFY(text3->hasFocus());
        } else {
            QTRY_VERIFY(fixture.text("Text2")->hasFocus());
            // The short wait gives a late warning time to appear before the message list is
            // checked as empty.
            QTest::qWait(20);
            QVERIFY(fixture.dialogs.messages.isEmpty());
        }
        // Only warned: the text stays as typed and is already stored.
        QCOMPARE(text3->text(), entry);
        QCOMPARE(stored(fixture, "Text3"), entry);
    }

    // Text1 gets the chosen folder with a trailing separator, so "/data/out" becomes "/data/out/",
    // while "/" already ends in one and stays "/". LastFolderDot keeps the folder exactly as
    // chosen.
    void browseButtonSetsTheOutputFolder_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("text1");
        QTest::newRow("ordinary folder") << "/data/out"
                                         << "/data/out/";
        QTest::newRow("root keeps its one separator") << "/"
                                                      << "/";
    }
    void browseButtonSetsTheOutputFolder() {
        QFETCH(QString, chosen);
        QFETCH(QString, text1);
        WindowFixture fixture;
        fixture.start();
        fixture.dialogs.folderToChoose = chosen;
        fixture.button("PushButton2")->click();
        QCOMPARE(fixture.dialogs.browseStarts, QStringList{QString()}); // nothing chosen before
        QCOMPARE(fixture.text("Text1")->text(), text1);
        QCOMPARE(stored(fixture, "LastFolderDot"), chosen);
        QCOMPARE(stored(fixture, "Output Folder"), text1);
        // The next press opens on the folder chosen last; a cancel changes nothing.
        fixture.dialogs.folderToChoose.clear();
        fixture.button("PushButton2")->click();
        QCOMPARE(fixture.dialogs.browseStarts.last(), chosen);
        QCOMPARE(fixture.text("Text1")->text(), text1);
        QCOMPARE(stored(fixture, "LastFolderDot"), chosen);
        QVERIFY(fixture.dialogs.reports.isEmpty());
    }

    // The window already lists /data/a.json, so the "several" row expects that path twice: chosen
    // paths are appended in the dialog's order with no duplicate removed, and a cancel appends
    // nothing.
    void addFilesAppendsTheChosenPaths_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("one file") << texts({"/data/a.json"});
        QTest::newRow("several in the dialog's order")
            << texts({"/data/b.json", "/data/a.json", "/x/c.json"});
        QTest::newRow("cancel") << QStringList();
    }
    void addFilesAppendsTheChosenPaths() {
        QFETCH(QStringList, chosen);
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        window.fileList().appendRow(QStringLiteral("/data/a.json"));
        fixture.dialogs.filesToChoose = chosen;
        fixture.button("PushButton7")->click();
        // A single open-files call is recorded, with its title and filter joined by " | ".
        QCOMPARE(fixture.dialogs.openFilesCalls,
                 QStringList{QStringLiteral("Add File(s) - Hold Ctrl to select multiple files | "
                                            "JSON Files (*.json)")});
        QCOMPARE(window.fileList().rowTexts(),
                 QStringList{QStringLiteral("/data/a.json")} + chosen);
        QVERIFY(fixture.dialogs.reports.isEmpty());
    }

    // While the pointer is Busy, PushButton9 leaves both rows in place; once it is back to Default
    // the list empties. The one row appended afterwards is read as rowText(1), so rows here are
    // numbered from 1.
    void clearListUnlessBusy() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        window.fileList().appendRow(QStringLiteral("/data/a.json"));
        window.fileList().appendRow(QStringLiteral("/data/b.json"));
        window.pointer().setMode(bw::WindowPointer::Busy);
        fixture.button("PushButton9")->click();
        QCOMPARE(window.fileList().rowCount(), 2);
        window.pointer().setMode(bw::WindowPointer::Default);
        fixture.button("PushButton9")->click();
        QCOMPARE(window.fileList().rowCount(), 0);
        window.fileList().appendRow(QStringLiteral("/data/c.json"));
        QCOMPARE(window.fileList().rowText(1), QStringLiteral("/data/c.json"));
    }

    // The pointer turns to the hand over PushButton10 and returns to Default once the mouse moves
    // to a point near the window's corner.
    void hoverShowsTheHandOverPushButtonsOnly() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(fixture.button("PushButton10"));
        QTRY_COMPARE(window.pointer().mode(), bw::WindowPointer::Hand);
        QTest::mouseMove(&window, QPoint(2, 2));
        QTRY_COMPARE(window.pointer().mode(), bw::WindowPointer::Default);
    }
};

QTEST_MAIN(TestForm1Choices)
#include "tst_form1choices.moc"
