#include "app/Form1.h"

#include "app/CaptionProgressBar.h"
#include "app/ChoiceValues.h"
#include "app/HelpTexts.h"
#include "app/SampleFiles.h"
#include "app/SettingsReport.h"
#include "core/DataFolders.h"
#include "core/PathFunctions.h"
#include "core/SettingsStore.h"
#include "filelist/AddFiles.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace bw {

namespace {
// Selects or clears one button of an exclusive pair. Clearing needs the pair open for a
// moment: a stored False for both choices selects neither.
void setChoice(QButtonGroup* group, QAbstractButton* button, bool selected) {
    if (selected) {
        button->setChecked(true);
        return;
    }
    group->setExclusive(false);
    button->setChecked(false);
    group->setExclusive(true);
}
} // namespace

Form1::Form1(Dialogs& dialogs, SettingsStore& store, QString programFolder, QWidget* parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
    , m_store(store)
    , m_programFolder(std::move(programFolder))
    , m_dataFolders(DataFolders(m_programFolder))
    , m_run(*this, dialogs)
    , m_scan(dialogs) {
    createControls();
    describeControls();
    registerPointerAreas();
    m_list->setBusyQuery([this] { return refusesListChanges(); });
    connectHandlers();
    Form_Load();
}

Form1::~Form1() = default;

void Form1::connectHandlers() {
    connect(m_pushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(m_pushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(m_pushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(m_pushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(m_pushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(m_pushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
    connect(m_pushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);
    connect(m_pushButton10, &QPushButton::clicked, this, &Form1::PushButton10_Click);
    connect(m_list, &FileListView::filesDropped, this, &Form1::ListView1_OLEDragDrop);
    connect(m_option1, &QRadioButton::clicked, this, &Form1::Option1_Click);
    connect(m_option2, &QRadioButton::clicked, this, &Form1::Option2_Click);
    // The two save choices share one handler.
    connect(m_option3, &QRadioButton::clicked, this, &Form1::Option3_Click);
    connect(m_option4, &QRadioButton::clicked, this, &Form1::Option3_Click);
    connect(m_text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
    connect(m_text3, &QLineEdit::textChanged, this, &Form1::Text3_Change);
    m_text3->installEventFilter(this);
}

void Form1::Form_Load() {
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.Form_Load "));
    procedure.run(100, [&] { ApplySkin(); });
    procedure.run(102, [&] { setWindowTitle(kProductName); });
    procedure.run(102, [&] { setWindowIcon(programIcon()); });
    procedure.run(102, [&] { SetApplicationTitle(); });
    const QString handImage = FindDataPath(m_dataFolders, QStringLiteral("HAND-M.CUR"));
    if (procedure.test(104, [&] { return PathExists(handImage); }))
        procedure.run(106, [&] {
            if (!m_pointer->loadHandImage(handImage))
                throw Failure(QStringLiteral("Invalid picture"));
        });
    // The examples are recorded on the first start, and again only once every recorded one is
    // gone. The window is not shown yet, so the scrambling has nothing to keep live and does
    // not yield. Read-only examples (an installed package) are copied to the user's data folder
    // first and the copies recorded: the pieces of an example are written beside it.
    m_samplesFolder = SamplesFolder(m_dataFolders);
    procedure.run(110, [&] {
        m_samplesFolder =
            WritableSamplesFolder(m_samplesFolder, UserDataFolder() + QStringLiteral("/Samples"));
        RecordSampleFilesIfUnrecorded(m_store, m_samplesFolder);
    });
    procedure.run(132, [&] { m_list->setupColumn(); });
    procedure.run(134, [&] { m_list->setupColumnWidth(); });
    restoreChoices(procedure);
    // Said once, at start: the window then runs on its defaults without the file.
    if (const std::optional<SettingsFileProblem>& problem = m_store.problem())
        m_dialogs.message(UnkeptChoicesText(*problem));
}

void Form1::ApplySkin() {
    const QFileInfo skin(FindDataPath(m_dataFolders, QStringLiteral("x/o.cjs")));
    // Only an ordinary file counts: no folder, no hidden file.
    if (!skin.isFile() || skin.isHidden())
        return;
    const QColor buttonFace = palette().color(QPalette::Button);
    QList<QWidget*> painted{this};
    for (QWidget* child : findChildren<QWidget*>())
        if (qobject_cast<QGroupBox*>(child) || qobject_cast<QRadioButton*>(child))
            painted.append(child);
    for (QWidget* widget : painted) {
        QPalette colours = widget->palette();
        colours.setColor(widget->backgroundRole(), buttonFace);
        // The caption goes with its background, or a dark scheme would leave it black on dark.
        colours.setColor(widget->foregroundRole(), palette().color(QPalette::ButtonText));
        widget->setPalette(colours);
    }
    QFile file(skin.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString());
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

void Form1::SetApplicationTitle() {
    // The product name has no blank: there is no word to cut, so the title is the whole name.
    // It is set as the application name, which boxes without a title of their own show. A
    // display name would do the same, but on Linux Qt appends a set display name to every
    // window title, so the error report would no longer read exactly "Application Error".
    QCoreApplication::setApplicationName(ApplicationTitle(kProductName));
}

void Form1::restoreChoices(ReportedProcedure& procedure) {
    procedure.run(136, [&] {
        m_text1->setText(
            m_store.read(keys::OutputFolder.name, DefaultOutputFolder(DesktopFolder())));
    });
    if (procedure.test(138, [&] { return NumericValue(m_store.read(keys::Option)) == 1; }))
        procedure.run(140, [&] { m_option1->setChecked(true); });
    else if (procedure.test(142, [&] { return NumericValue(m_store.read(keys::Option)) == 2; }))
        procedure.run(144, [&] { m_option2->setChecked(true); });
    if (procedure.test(146, [&] { return m_option1->isChecked(); }))
        procedure.run(148, [&] { m_text3->setEnabled(false); });
    else if (procedure.test(150, [&] { return m_option2->isChecked(); }))
        procedure.run(152, [&] { m_text3->setEnabled(true); });
    procedure.run(154, [&] { m_text3->setText(m_store.read(keys::Text3)); });
    procedure.run(
        156, [&] { setChoice(m_saveGroup, m_option3, ToBoolean(m_store.read(keys::Option3))); });
    procedure.run(
        158, [&] { setChoice(m_saveGroup, m_option4, ToBoolean(m_store.read(keys::Option4))); });
    if (procedure.test(160, [&] { return m_option3->isChecked(); }))
        procedure.run(162, [&] { m_frame2->setEnabled(true); });
    else
        procedure.run(164, [&] { m_frame2->setEnabled(false); });
    restoreCutWay(procedure);
}

void Form1::Option1_Click() {
    m_store.write(keys::Option, QStringLiteral("1"));
    applyFrequencyEnabling();
}

void Form1::Option2_Click() {
    m_store.write(keys::Option, QStringLiteral("2"));
    applyFrequencyEnabling();
}

void Form1::applyFrequencyEnabling() {
    if (m_option1->isChecked())
        m_text3->setEnabled(false);
    else if (m_option2->isChecked())
        m_text3->setEnabled(true);
}

void Form1::Option3_Click() {
    m_store.write(keys::Option3, BooleanText(m_option3->isChecked()));
    m_store.write(keys::Option4, BooleanText(m_option4->isChecked()));
    m_frame2->setEnabled(m_option3->isChecked());
}

void Form1::Text1_Change() {
    m_store.write(keys::OutputFolder, m_text1->text());
}

void Form1::Text3_Change() {
    m_store.write(keys::Text3, m_text3->text());
}

void Form1::Text3_LostFocus() {
    // The box itself takes the focus away again; one warning at a time.
    if (m_checkingText3 || IsNumericEntry(m_text3->text()))
        return;
    m_checkingText3 = true;
    m_dialogs.message(QStringLiteral("Must be a numeric entry."));
    m_text3->setFocus(Qt::OtherFocusReason);
    m_checkingText3 = false;
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text3 && event->type() == QEvent::FocusOut) {
        // Only a move to another control counts as leaving the box; switching to another
        // application or opening a menu does not. The check runs once the move is complete.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &Form1::Text3_LostFocus, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool Form1::refusesListChanges() const {
    return m_run.isSplitting() || m_pointer->isBusy();
}

void Form1::PushButton1_Click() {
    // Loading yields to the window; during a split it is refused rather than run inside the
    // split's own yield, where the list must not change.
    if (m_run.isSplitting())
        return;
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton1_Click "));
    procedure.run(100, [&] {
        const SampleListAccess list{
            [this](const QString& path) { return ListContainsPath(*m_list, path); },
            [this](const QString& path) { m_list->appendRow(path); }};
        {
            const BusyHold busy(*m_pointer);
            AddSampleFiles(m_store, list, [] { QCoreApplication::processEvents(); });
        }
        // Asked also when nothing was added; not once the window has been closed meanwhile.
        if (!m_scan.closing() && m_dialogs.question(kOpenSamplesQuestion))
            m_dialogs.openFolder(m_samplesFolder);
    });
    procedure.run(102, [&] { m_text2->setText(kSampleTag); });
}

ScanServices Form1::scanServices() {
    return m_scan.services(ApplicationTitle(kProductName));
}

void Form1::PushButton8_Click() {
    // The scan yields to the window; during a split it is refused (see PushButton1_Click).
    if (m_run.isSplitting())
        return;
    ReportedProcedure procedure(m_dialogs, kAddAllLocation);
    QString lastFolder;
    procedure.run(100, [&] { lastFolder = m_store.read(keys::LastFolder); });
    QString chosen;
    procedure.run(102,
                  [&] { chosen = m_dialogs.browseForFolder(kPleaseSelectFolder, lastFolder); });
    if (procedure.test(104, [&] { return chosen.isEmpty(); }))
        return;
    procedure.run(106, [&] { m_store.write(keys::LastFolder, chosen); });
    procedure.run(108, [&] { m_pointer->holdBusy(); });
    QStringList rows;
    procedure.run(110, [&] {
        const ScanServices services = scanServices();
        // A folder whose files cannot be listed is reported; the other folders are still searched.
        rows = CollectTreeFiles(chosen, kJsonPattern, services, [&](const Failure& failure) {
            procedure.report(kFolderListingStatement, failure.description());
        });
    });
    for (const QString& row : std::as_const(rows))
        procedure.run(140, [&] { m_list->appendRow(row); });
    procedure.run(144, [&] { m_pointer->releaseBusy(); });
    m_scan.reportProblems(ApplicationTitle(kProductName));
}

void Form1::ListView1_OLEDragDrop(const QStringList& paths) {
    // A dropped folder is scanned; during a split the drop is refused (see PushButton1_Click).
    if (m_run.isSplitting())
        return;
    // No busy pointer and no report of its own: the folder scan reports what it reports, and
    // what it leaves out (a folder that cannot be listed included) is shown in one box.
    AddDroppedPaths(
        paths, [this](const QString& path) { m_list->appendRow(path); }, scanServices());
    m_scan.reportProblems(ApplicationTitle(kProductName));
}

void Form1::PushButton2_Click() {
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton2_Click "));
    QString chosen;
    procedure.run(100, [&] {
        chosen = m_dialogs.browseForFolder(kPleaseSelectFolder, m_store.read(keys::LastFolderDot));
    });
    if (procedure.test(102, [&] { return chosen.isEmpty(); }))
        return;
    procedure.run(104, [&] { m_store.write(keys::LastFolderDot, chosen); });
    procedure.run(106, [&] { m_text1->setText(OutputFolderFromChoice(chosen)); });
}

void Form1::PushButton3_Click() {
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton3_Click "));
    procedure.run(0, [&] { m_dialogs.message(TagHelpText()); });
}

void Form1::PushButton4_Click() {
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton4_Click "));
    procedure.run(110, [&] {
        m_dialogs.message(m_cutWay == CutWay::Records ? RecordFrequencyHelpText()
                                                      : FrequencyHelpText());
    });
}

void Form1::PushButton7_Click() {
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton7_Click "));
    QStringList chosen;
    procedure.run(112, [&] {
        chosen = m_dialogs.openFiles(
            QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
            m_cutWay == CutWay::Records ? QStringLiteral("JSON Files (*.json *.jsonl *.ndjson)")
                                        : QStringLiteral("JSON Files (*.json)"));
    });
    // Cancel gives nothing; the dialog gives full paths, one or several, in its order.
    const int statement = chosen.size() == 1 ? 122 : 140;
    AddChosenFiles(chosen, [&](const QString& path) {
        procedure.run(statement, [&] { m_list->appendRow(path); });
    });
}

void Form1::PushButton9_Click() {
    ReportedProcedure procedure(m_dialogs,
                                QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton9_Click "));
    procedure.run(100, [&] {
        if (!refusesListChanges())
            m_list->clearRows();
    });
}

void Form1::PushButton10_Click() {
    // A second start during a run is refused, and must leave the running one's stop alone.
    if (m_run.isSplitting())
        return;
    m_stopAsked = false;
    m_run.start();
    // The run resets the bar either way; only the caption tells a stopped run from a finished
    // one, which ends with "Done".
    if (m_stopAsked)
        setProgressCaption(kStoppedCaption);
}

void Form1::requestStop() {
    m_stopAsked = true;
    m_run.requestStop();
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing ends the program, also in the middle of a split. The split is a loop inside this
    // window's own event handling, so it cannot be torn down from here. The close is accepted at
    // once and the run is asked to stop: its next yield answers "stop", the engine closes the
    // open piece with its closing lines, and the run returns without "Done". The application's
    // event loop, told to quit when its last window closed, then ends the program.
    if (m_run.isSplitting())
        requestStop();
    // A folder scan in progress runs out at once (see WindowScan).
    m_scan.setClosing(true);
    event->accept();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Esc stops a split the way closing the window does (the open piece is closed, no "Done"),
    // and the window stays open. Keys the focused control does not use arrive here.
    if (event->key() == Qt::Key_Escape && m_run.isSplitting()) {
        requestStop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::showEvent(QShowEvent* event) {
    // A closed window that is shown again scans as before.
    m_scan.setClosing(false);
    QWidget::showEvent(event);
}

} // namespace bw
