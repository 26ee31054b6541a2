#include "app/SplitRun.h"

#include "app/Form1.h"
#include "app/WindowTexts.h"
#include "core/ErrorReport.h"
#include "core/PathFunctions.h"
#include "engine/job/SplitJob.h"
#include "engine/pieces/PieceNames.h"

#include <QCoreApplication>
#include <optional>

namespace bw {

namespace {
// Often enough for the window to feel live, rarely enough that a file of 100,000 small
// pieces is not slowed by event processing.
constexpr qint64 kYieldIntervalMs = 30;
} // namespace

// The window's answers to the job, read from its controls at the moment they are asked for.
class SplitRun::PieceControls final : public JobControls {
public:
    PieceControls(SplitRun& run, ReportedProcedure& procedure)
        : m_run(run)
        , m_procedure(procedure) {}

    // The file being cut: its row and the rows of the run, for the bar.
    void startFile(int file, int fileCount) {
        m_file = file;
        m_fileCount = fileCount;
    }
    QString tag() override { return m_run.m_window.tag(); }
    QString pieceBase(const JobInput& input) override { return m_run.pieceBase(input.path); }

    bool yield(double fractionOfFile) override {
        if (m_run.dueForYield()) {
            m_run.m_window.setProgress((m_file - 1 + fractionOfFile) * 100.0 / m_fileCount);
            return m_run.yieldToWindow();
        }
        return !m_run.m_stopRequested;
    }

    void failed(const JobInput&, const Problem& problem) override {
        // The run's procedure holds the location, which is the table's for every problem.
        const WindowReport report = ReportOf(problem);
        m_procedure.report(report.statement, report.description);
    }

    void noticed(const JobInput&, const Notice& notice) override {
        switch (notice.kind) {
        case Notice::Kind::RecordOverLimit:
            break;
        }
        if (m_run.m_overLimit.size() < kOverLimitLines)
            m_run.m_overLimit.append(notice);
        ++m_run.m_overLimitCount;
    }

    // An input that keeps the run waiting (a FIFO, a pipe) still lets the window work, so Esc
    // and closing the window stop the run there too.
    bool stopWhileWaiting() override {
        if (m_run.dueForYield())
            return !m_run.yieldToWindow();
        return m_run.m_stopRequested;
    }

private:
    SplitRun& m_run;
    ReportedProcedure& m_procedure;
    int m_file = 1;
    int m_fileCount = 1;
};

SplitRun::SplitRun(Form1& window, Dialogs& dialogs)
    : m_window(window)
    , m_dialogs(dialogs) {}

void SplitRun::start() {
    if (m_isSplitting) // 100
        return;
    m_isSplitting = true; // 102
    m_stopRequested = false;
    ReportedProcedure procedure(m_dialogs, kSplitLocation);

    // The checks in their order, each its own statement; only the first that fails is shown.
    std::optional<StartRefusal> failedCheck;
    procedure.run(104, [&] { failedCheck = FilesCheck(m_window.fileCount()); });
    if (!failedCheck)
        procedure.run(106, [&] {
            failedCheck = FolderCheck(m_window.saveBesideInput(), m_window.outputFolder());
        });
    // The way of cutting is taken once per run; records need no tag.
    const CutWay way = m_window.cutWay();
    if (!failedCheck && way == CutWay::Tags)
        procedure.run(108, [&] { failedCheck = TagCheck(m_window.tag()); });
    // Then x, taken once per run; no usable x (neither frequency choice selected counts too) is
    // refused after the three checks.
    std::optional<std::int64_t> x;
    if (!failedCheck) {
        if (procedure.test(110, [&] { return m_window.everyTag(); }))
            procedure.run(112, [&] { x = 1; });
        else if (procedure.test(114, [&] { return m_window.everyXthTag(); }))
            procedure.run(116, [&] { x = ParseFrequency(m_window.frequencyText()); });
        failedCheck = CountCheck(x);
    }
    if (failedCheck)
        m_dialogs.message(CheckMessage(*failedCheck));
    else
        runFiles(procedure, WindowSplitWay(way, x.value_or(1), m_window.recordChoices()));
    m_isSplitting = false; // 210
}

void SplitRun::runFiles(ReportedProcedure& procedure, const SplitWay& way) {
    int count = 0;
    m_overLimit.clear();
    m_overLimitCount = 0;
    PieceControls controls(*this, procedure);
    SplitJob job(way, controls);
    // Every listed file is known before the first piece is written, so none is written over.
    procedure.run(118, [&] {
        count = m_window.fileCount();
        for (int row = 1; row <= count; ++row)
            job.addInput(m_window.filePath(row));
    });
    m_sinceYield.invalidate(); // the first file is always shown
    bool stopped = false;
    for (int i = 1; i <= count && !stopped; ++i) {
        // Rows removed during the run end it at the rows that are left.
        if (i > m_window.fileCount())
            break;
        QString path;
        procedure.run(120, [&] { path = m_window.filePath(i); });
        // Only a turn of the event loop shows the bar and caption, so with many small files
        // they are set when one is due (every few milliseconds), not for every file.
        if (dueForYield()) {
            // The bar grows through each file and reaches 100 with the last one.
            procedure.run(122, [&] { m_window.setProgress((i - 1) * 100.0 / count); });
            procedure.run(124, [&] {
                m_window.setProgressCaption(QStringLiteral("Processing: ") + GetFileName(path));
            });
            procedure.run(126, [&] { stopped = !yieldToWindow(); });
            if (stopped)
                break;
            procedure.run(128, [&] { m_window.setBusy(true); });
        } else if (m_stopRequested) {
            stopped = true;
            break;
        }
        controls.startFile(i, count);
        procedure.run(130, [&] { stopped = job.cut(JobInput{path, path, QString()}).stopped; });
    }
    procedure.run(196, [&] { m_window.setBusy(false); });
    procedure.run(198, [&] { m_window.setProgress(0); });
    procedure.run(200, [&] { m_window.setProgressCaption(kIdleCaption); });
    // A run stopped by closing the window ends quietly: the program is on its way out.
    if (stopped)
        return;
    if (m_overLimitCount > 0) // before "Done", which says the run is over
        m_dialogs.message(OverLimitMessage(m_overLimit, m_overLimitCount));
    procedure.run(202, [&] { m_dialogs.message(QStringLiteral("Done")); });
}

QString SplitRun::pieceBase(const QString& inputPath) const {
    if (m_window.saveToFolder() || !m_window.saveBesideInput())
        // Also with neither choice selected (a store can restore that): the folder in the box,
        // which the folder check accepted, rather than no path at all.
        return OutputBase(m_window.outputFolder(), inputPath);
    return OutputBase(GetFolderPath(inputPath), inputPath);
}

bool SplitRun::dueForYield() const {
    return !m_sinceYield.isValid() || m_sinceYield.elapsed() >= kYieldIntervalMs;
}

bool SplitRun::yieldToWindow() {
    QCoreApplication::processEvents();
    m_sinceYield.start();
    return !m_stopRequested;
}

} // namespace bw
