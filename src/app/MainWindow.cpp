/*
 * Wraps Form1 in a top-level window and builds the File, Edit, Split and Help menus, whose actions
 * call Form1's handlers directly. The constructor copies Form1's title and icon and follows later
 * changes through signals. The Split menu keeps the two checkable ways of cutting in one action
 * group and re-reads Form1's way after each click, because Form1 may refuse the switch. A close is
 * passed on to Form1 so that its own close handling still runs.
 */
#include "app/MainWindow.h"

#include "app/Form1.h"
#include "app/HelpTexts.h"
#include "filelist/FileListView.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>

namespace bw {

// m_dialogs is declared before m_form, so it is already bound when Form1 is built. Form1 gets this
// window as parent, which then owns it.
MainWindow::MainWindow(Dialogs& dialogs, SettingsStore& store, const QString& programFolder,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_form(new Form1(dialogs, store, programFolder, this)) {
    setObjectName(QStringLiteral("MainWindow"));
    setCentralWidget(m_form);
    // Form1 sets the title and icon at its start-up; they belong to the top-level window.
    setWindowTitle(m_form->windowTitle());
    setWindowIcon(m_form->windowIcon());
    // Connected after the first copy, so a title or icon Form1 sets later still reaches the
    // window.
    connect(m_form, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(m_form, &QWidget::windowIconChanged, this, &QWidget::setWindowIcon);
    createFileMenu();
    createEditMenu();
    createSplitMenu();
    createHelpMenu();
}

// The object names let findChild look up each action by name.
QAction* MainWindow::addAction(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void MainWindow::createFileMenu() {
    QMenu* menu = menuBar()->addMenu(tr("&File"));
    QAction* add = addAction(menu, "actionAddFiles", tr("&Add JSON File(s)..."));
    add->setShortcut(QKeySequence::Open);
    connect(add, &QAction::triggered, m_form, &Form1::PushButton7_Click);
    QAction* addFolder =
        addAction(menu, "actionAddFolder", tr("Add All JSON File(s) In &Folder..."));
    // Open with Shift added, as the folder form of adding files.
    addFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(addFolder, &QAction::triggered, m_form, &Form1::PushButton8_Click);
    QAction* samples = addAction(menu, "actionLoadSamples", tr("Load &Sample/Example Files"));
    connect(samples, &QAction::triggered, m_form, &Form1::PushButton1_Click);
    menu->addSeparator();
    QAction* quit = addAction(menu, "actionQuit", tr("&Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With QuitRole, Qt may move the action into the platform's application menu.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::createEditMenu() {
    QMenu* menu = menuBar()->addMenu(tr("&Edit"));
    // No Delete shortcut here: the list takes Delete itself, and a window-wide Delete would
    // reach it from every control that does not use the key.
    QAction* remove = addAction(menu, "actionRemoveFile", tr("&Remove Selected File"));
    // A lambda is needed because removal goes through the file list rather than a Form1 handler.
    connect(remove, &QAction::triggered, this, [this] { m_form->fileList().removeSelectedRow(); });
    QAction* clear = addAction(menu, "actionClearList", tr("&Clear List"));
    connect(clear, &QAction::triggered, m_form, &Form1::PushButton9_Click);
}

void MainWindow::createSplitMenu() {
    m_splitMenu = menuBar()->addMenu(tr("&Split"));
    QAction* start = addAction(m_splitMenu, "actionStartSplitting", tr("&Start Splitting"));
    start->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    connect(start, &QAction::triggered, m_form, &Form1::PushButton10_Click);
    m_splitMenu->addSeparator();
    m_ways = new QActionGroup(this);
    // Each action stores its CutWay as an int in its data; showCutWay reads it back to decide
    // which action to check.
    const auto addWay = [&](const char* name, const QString& text, CutWay way) {
        QAction* action = addAction(m_splitMenu, name, text);
        action->setCheckable(true);
        action->setData(int(way));
        m_ways->addAction(action);
        // way is captured by value because the action fires long after addWay has returned.
        connect(action, &QAction::triggered, this, [this, way] {
            m_form->setCutWay(way);
            showCutWay(); // a refused switch puts the check back
        });
    };
    addWay("actionCutAtTags", tr("At &Tag Lines"), CutWay::Tags);
    addWay("actionCutIntoRecords", tr("Into &Records (valid JSON)"), CutWay::Records);
    m_splitMenu->addSeparator();
    QAction* options = addAction(m_splitMenu, "actionRecordOptions", tr("Record &Options..."));
    connect(options, &QAction::triggered, m_form, &Form1::editRecordOptions);
    // Sets the first check from the way Form1 already holds.
    showCutWay();
}

// The group is exclusive, so checking the matching action clears the other one. For example, if
// Form1 refuses a switch to Records and stays at Tags, this puts the check back on At Tag Lines.
void MainWindow::showCutWay() {
    for (QAction* action : m_ways->actions())
        action->setChecked(CutWay(action->data().toInt()) == m_form->cutWay());
}

void MainWindow::createHelpMenu() {
    QMenu* menu = menuBar()->addMenu(tr("&Help"));
    QAction* tagHelp = addAction(menu, "actionTagHelp", tr("Help on the &Tag"));
    connect(tagHelp, &QAction::triggered, m_form, &Form1::PushButton3_Click);
    QAction* frequencyHelp =
        addAction(menu, "actionFrequencyHelp", tr("Help on the Split &Frequency"));
    connect(frequencyHelp, &QAction::triggered, m_form, &Form1::PushButton4_Click);
    menu->addSeparator();
    QAction* about = addAction(menu, "actionAbout", tr("&About Brindlewick"));
    // AboutRole lets Qt place the action where the platform expects an about item.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::showAbout() {
    // The version macro is given at build time; qVersion gives the Qt version the program runs
    // with.
    m_dialogs.message(
        AboutText(QStringLiteral(BRINDLEWICK_VERSION), QString::fromLatin1(qVersion())));
}

// The event is sent at once and the base handler is not called, so the window closes only if Form1
// leaves the event accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Form1 is no window of its own now, so it would not hear of the close: it stops a running
    // split and cuts a folder scan short there.
    QCoreApplication::sendEvent(m_form, event);
}

} // namespace bw
