// The menu bar above the client area: every action runs its control's handler, from the menu
// and from its shortcut, and is refused when the control is.
#include "WindowFixture.h"
#include "app/HelpTexts.h"
#include "app/MainWindow.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QAction>
#include <QMenuBar>

namespace {

// A MainWindow over the fixture's boxes, store and program folder, with two rows listed and
// the first selected.
struct MenuFixture : WindowFixture {
    std::unique_ptr<bw::MainWindow> main;

    MenuFixture() {
        writeFile(QStringLiteral("program/Samples/example.json"), "[]");
        main = std::make_unique<bw::MainWindow>(dialogs, *store, programFolder());
        list().appendRow(QStringLiteral("/data/a.json"));
        list().appendRow(QStringLiteral("/data/b.json"));
        list().setCurrentItem(list().topLevelItem(0));
    }
    bw::FileListView& list() const { return main->form().fileList(); }
    QAction* action(const QString& name) const {
        auto* found = main->findChild<QAction*>(name);
        if (found == nullptr)
            qFatal("no action %s", qPrintable(name));
        return found;
    }
    // What the window has done so far, as far as a user can tell; the same in every fixture.
    QString trace() const {
        QStringList parts;
        for (const QStringList& done : {dialogs.messages, dialogs.questions, dialogs.openFilesCalls,
                                        dialogs.browseStarts, list().rowTexts()})
            parts.append(QString::number(done.size()) + u':' + done.join(u'/'));
        parts.append(main->findChild<QLineEdit*>(QStringLiteral("Text2"))->text());
        return parts.join(u'|').replace(dir.path(), QStringLiteral("<fixture>"));
    }
    // Presses the control the action stands for: a push button, or Delete on the list.
    void pressControl(const QString& control) const {
        if (control == u"ListView1") {
            list().setFocus();
            QTest::keyClick(&list(), Qt::Key_Delete);
        } else {
            main->findChild<QPushButton*>(control)->click();
        }
    }
};

} // namespace

class TestMainWindow final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The client area keeps its size and places; the window grows by the menu bar.
    void menuBarAboveTheClientArea() {
        MenuFixture f;
        f.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
        const int bar = f.main->menuBar()->height();
        QVERIFY(bar > 0);
        QCOMPARE(f.main->form().size(), QSize(536, 577));
        QCOMPARE(f.main->form().pos(), QPoint(0, bar));
        QCOMPARE(f.main->size(), QSize(536, 577 + bar));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("Brindlewick"));
        QVERIFY(!f.main->windowIcon().isNull());
        QStringList menus;
        for (QAction* menu : f.main->menuBar()->actions())
            menus.append(menu->text());
        QCOMPARE(menus, texts({"&File", "&Edit", "&Split", "&Help"}));
    }

    void actionsRunTheControlsHandlers_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QKeySequence>("shortcut"); // empty for none
        QTest::addColumn<bool>("busy");             // the busy pointer held throughout
        const auto row = [](const char* name, const char* action, const char* control,
                            const QKeySequence& shortcut, bool busy = false) {
            QTest::newRow(name) << QString::fromLatin1(action) << QString::fromLatin1(control)
                                << shortcut << busy;
        };
        row("add files", "actionAddFiles", "PushButton7", QKeySequence(Qt::CTRL | Qt::Key_O));
        row("add folder", "actionAddFolder", "PushButton8",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        row("load examples", "actionLoadSamples", "PushButton1", {});
        row("remove file", "actionRemoveFile", "ListView1", {});
        row("remove file, busy", "actionRemoveFile", "ListView1", {}, true);
        row("clear list", "actionClearList", "PushButton9", {});
        row("clear list, busy", "actionClearList", "PushButton9", {}, true);
        row("start splitting", "actionStartSplitting", "PushButton10",
            QKeySequence(Qt::CTRL | Qt::Key_Return));
        row("tag help", "actionTagHelp", "PushButton3", {});
        row("frequency help", "actionFrequencyHelp", "PushButton4", {});
    }
    void actionsRunTheControlsHandlers() {
        QFETCH(QString, action);
        QFETCH(QString, control);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, busy);
        const auto prepare = [&](MenuFixture& f) {
            f.dialogs.filesToChoose = QStringList{QStringLiteral("/data/c.json")};
            f.main->show();
            QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
            if (busy)
                f.main->form().pointer().holdBusy();
        };
        MenuFixture byControl;
        prepare(byControl);
        const QString untouched = byControl.trace();
        byControl.pressControl(control);
        const QString expected = byControl.trace();
        // Busy, the list refuses; otherwise every one of these does something visible.
        QCOMPARE(expected == untouched, busy);

        MenuFixture byMenu;
        prepare(byMenu);
        byMenu.action(action)->trigger();
        QCOMPARE(byMenu.trace(), expected);

        QCOMPARE(byMenu.action(action)->shortcut(), shortcut);
        if (!shortcut.isEmpty()) {
            MenuFixture byKey;
            prepare(byKey);
            byKey.list().setFocus();
            QTest::keySequence(byKey.main.get(), shortcut);
            QCOMPARE(byKey.trace(), expected);
        }
    }

    // During a split the actions are refused as their controls are: no dialog, no question,
    // the rows kept; a second start is not begun.
    void actionsRefusedDuringASplit() {
        MenuFixture f;
        f.list().clearRows();
        f.list().appendRow(f.path(QStringLiteral("missing.json")));
        f.main->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("a"));
        f.main->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(f.path(QString()));
        QString during;
        f.dialogs.onBox = [&] {
            if (!during.isEmpty() || f.dialogs.reports.isEmpty())
                return;
            QVERIFY(f.main->form().isSplitting());
            const QString before = f.trace();
            for (const char* name : {"actionAddFolder", "actionLoadSamples", "actionRemoveFile",
                                     "actionClearList", "actionStartSplitting"})
                f.action(QString::fromLatin1(name))->trigger();
            during = before == f.trace() ? QStringLiteral("refused") : f.trace();
        };
        f.action(QStringLiteral("actionStartSplitting"))->trigger();
        QCOMPARE(during, QStringLiteral("refused"));
        QCOMPARE(f.dialogs.reports.size(), 1);
        QCOMPARE(f.dialogs.messages, QStringList{QStringLiteral("Done")});
    }

    void aboutNamesVersionLicenceAndQt() {
        MenuFixture f;
        f.action(QStringLiteral("actionAbout"))->trigger();
        QCOMPARE(f.dialogs.messages.size(), 1);
        const QString about = f.dialogs.messages.first();
        QCOMPARE(about, bw::AboutText(QStringLiteral(BRINDLEWICK_VERSION),
                                      QString::fromLatin1(qVersion())));
        for (const QString& part :
             {QStringLiteral("Brindlewick " BRINDLEWICK_VERSION), QStringLiteral("MIT"),
              QStringLiteral("Qt ") + QString::fromLatin1(qVersion())})
            QVERIFY2(about.contains(part), qPrintable(part));
    }

    // Quit closes the window as its close button does.
    void quitClosesTheWindow() {
        MenuFixture f;
        f.main->show();
        QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
        QCOMPARE(f.action(QStringLiteral("actionQuit"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
        QTest::keySequence(f.main.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(!f.main->isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
