#pragma once

#include "app/Dialogs.h"
#include "app/WindowRecordChoices.h"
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
//
// The design names, for finding one's way:
//   ListView1     the list of input files          ProgressBar1  progress with its caption
//   PushButton7   "Add JSON File(s)"               PushButton8   "Add All JSON File(s) In Folder"
//   PushButton9   "Clear List"                     PushButton1   "Load Sample/Example Files"
//   PushButton3   "?" help on the tag              PushButton4   "?" help on the split frequency
//   PushButton2   "..." browse for the output folder
//   PushButton10  "Start Splitting"
//   Frame1 "Split By This Tag" holds Text2 (the tag) and PushButton3.
//   Frame3 "Split frequency" holds Option1 (every tag), Option2 (every x-th tag), Text3 (x)
//          and PushButton4.
//   Frame5 "Save Option" holds Option3 "Save results to this folder:", Frame2 (Text1, the
//          output folder, with PushButton2) and Option4 "Save results in folder of original
//          file".
// Handlers are named after their control and event (PushButton10_Click, Text3_LostFocus).
// Handlers that report failures number their statements 100, 102, 104...; a failure is shown
// with the procedure's location text and the number of the statement that failed, and the
// handler goes on with the next statement (ReportedProcedure). The numbers are what a user's
// screenshot of a report points at, so they stay fixed when the code around them changes.
class Form1 final : public QWidget {
    Q_OBJECT
public:
    // programFolder: the folder of the program, without a trailing separator; the examples
    // "Samples", the optional skin "x/o.cjs" and the pointer image "HAND-M.CUR" are looked for
    // there first, then in the data folders of an installed tree (DataFolders).
    Form1(Dialogs& dialogs, SettingsStore& store, QString programFolder, QWidget* parent = nullptr);
    ~Form1() override;

    // The progress caption of a run that Esc or closing the window stopped.
    static inline const QString kStoppedCaption = QStringLiteral("Stopped");

    // The frequency frame's captions for a way of cutting (the tag ones are the layout's), and
    // the description of the box holding x.
    struct FrequencyCaptions {
        QString every;
        QString everyX;
        QString xDescription;
    };
    static const FrequencyCaptions& frequencyCaptions(CutWay way);

    FileListView& fileList() const { return *m_list; }
    WindowPointer& pointer() const { return *m_pointer; }
    bool isSplitting() const { return m_run.isSplitting(); }
    const QString& programFolder() const { return m_programFolder; }
    CutWay cutWay() const { return m_cutWay; }
    const WindowRecordChoices& recordChoices() const { return m_recordChoices; }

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
    // The Split menu's way of cutting, stored at once; refused during a split, which keeps the
    // way it started with.
    void setCutWay(bw::CutWay way);
    // "Record Options...", refused during a split; the choices are stored when accepted.
    void editRecordOptions();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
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
    void restoreCutWay(ReportedProcedure& procedure);
    void applyCutWay();

    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Text1_Change();
    void Text3_Change();
    void Text3_LostFocus();
    void applyFrequencyEnabling();
    void describeControls();
    // Rows stay as they are while long work runs: from the start of a split to its very end,
    // and while the busy pointer shows.
    bool refusesListChanges() const;
    void requestStop();
    ScanServices scanServices();

    // What "Start Splitting" reads and shows, answered from the controls at the moment it asks.
    friend class SplitRun;
    int fileCount() const;
    QString filePath(int row) const; // 1-based
    QString tag() const;
    bool everyTag() const;    // "Split at each tag (where x is 1)"
    bool everyXthTag() const; // "Split every ... x tags where x is:"
    QString frequencyText() const;
    bool saveToFolder() const;    // "Save results to this folder:"
    bool saveBesideInput() const; // "Save results in folder of original file"
    QString outputFolder() const;
    void setProgress(double value); // 0 to 100
    void setProgressCaption(const QString& caption);
    void setBusy(bool busy);

    Dialogs& m_dialogs;
    SettingsStore& m_store;
    QString m_programFolder;
    QStringList m_dataFolders;
    QString m_samplesFolder; // the examples recorded and opened: copies when read-only
    SplitRun m_run;
    WindowScan m_scan; // the folder scans; cut short when the window closes
    bool m_checkingText3 = false;
    bool m_stopAsked = false;      // during the current run
    bool m_splitHoldsBusy = false; // the run asks for the busy pointer at every file
    CutWay m_cutWay = CutWay::Tags;
    WindowRecordChoices m_recordChoices;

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
