#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;

namespace bw {

class Dialogs;
class Form1;
class SettingsStore;

// The program's top-level window: the menu bar above Form1, which keeps its own size and
// layout as the client area. Every menu action runs the handler of the control it stands for,
// so it is refused in the same situations as that control.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Dialogs& dialogs, SettingsStore& store, const QString& programFolder,
               QWidget* parent = nullptr);

    Form1& form() const { return *m_form; }
    // The Split menu: Start Splitting, the way of cutting and the record options.
    QMenu& splitMenu() const { return *m_splitMenu; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createFileMenu();
    void createEditMenu();
    void createSplitMenu();
    void createHelpMenu();
    QAction* addAction(QMenu* menu, const char* name, const QString& text);
    void showAbout();
    void showCutWay();

    Dialogs& m_dialogs;
    Form1* m_form = nullptr;
    QMenu* m_splitMenu = nullptr;
    QActionGroup* m_ways = nullptr; // the ways of cutting, one checked
};

} // namespace bw
