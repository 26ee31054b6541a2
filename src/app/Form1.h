#pragma once

#include "app/Dialogs.h"
#include "app/SplitRun.h"
#include "app/WindowScan.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QIcon;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace bw {

class CaptionProgressBar;
class FileListView;
class SettingsStore;
class WindowPointer;

// The main window. Its controls carry their design names; every choice is written to the
// store the moment it changes and restored once, at start-up (Form_Load, run by the
// constructor before the window is shown).
class Form1 final : public QWidget, private SplitWindow {
    Q_OBJECT
public:
    // programFolder: the folder of the program, without a trailing separator; the examples
    // "Samples", the optional skin "x/o.cjs" and the pointer image "HAND-M.CUR" are looked for
    // there first, then in the data folders of an installed tree (DataFolders).
    Form1(Dialogs& dialogs, SettingsStore& store, QString programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    FileListView& fileList() const { return *m_list; }
    WindowPointer& pointer() const { return *m_pointer; }
    bool isSplitting() const { return m_run.isSplitting(); }
    const QString& programFolder() const { return m_programFolder; }

public Q_SLOTS:
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void PushButton9_Click();
    void PushButton10_Click();
    void ListView1_OLEDragDrop(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    static QIcon programIcon();
    void registerPointerAreas();
    void connectHandlers();
    void Form_Load();
    void ApplySkin();
    void SetApplicationTitle();
    void restoreChoices(ReportedProcedure& procedure);

    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Text1_Change();
    void Text3_Change();
    void Text3_LostFocus();
    void applyFrequencyEnabling();
    ScanServices scanServices();

    // SplitWindow: the run reads the controls at the moment it asks.
    int fileCount() const override;
    QString filePath(int row) const override;
    QString tag() const override;
    bool everyTag() const override;
    bool everyXthTag() const override;
    QString frequencyText() const override;
    bool saveToFolder() const override;
    bool saveBesideInput() const override;
    QString outputFolder() const override;
    void setProgress(double value) override;
    void setProgressCaption(const QString& caption) override;
    void setBusy(bool busy) override;

    Dialogs& m_dialogs;
    SettingsStore& m_store;
    QString m_programFolder;
    QStringList m_dataFolders;
    SplitRun m_run;
    WindowScan m_scan; // the folder scans; cut short when the window closes
    bool m_checkingText3 = false;

    FileListView* m_list = nullptr;
    QPushButton* m_pushButton1 = nullptr;
    QPushButton* m_pushButton2 = nullptr;
    QPushButton* m_pushButton3 = nullptr;
    QPushButton* m_pushButton4 = nullptr;
    QPushButton* m_pushButton7 = nullptr;
    QPushButton* m_pushButton8 = nullptr;
    QPushButton* m_pushButton9 = nullptr;
    QPushButton* m_pushButton10 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QGroupBox* m_frame3 = nullptr;
    QGroupBox* m_frame5 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
    QRadioButton* m_option3 = nullptr;
    QRadioButton* m_option4 = nullptr;
    QButtonGroup* m_frequencyGroup = nullptr;
    QButtonGroup* m_saveGroup = nullptr;
    CaptionProgressBar* m_progressBar1 = nullptr;
    WindowPointer* m_pointer = nullptr; // owned by the window
};

} // namespace bw
