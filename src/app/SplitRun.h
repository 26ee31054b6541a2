#pragma once

#include "app/Dialogs.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>

namespace bw {

// What a split run reads from the window and shows in it. The window answers from its
// controls at the moment of each call, so a change made during a run takes effect at once.
class SplitWindow {
public:
    virtual ~SplitWindow() = default;
    virtual int fileCount() const = 0;
    virtual QString filePath(int row) const = 0; // 1-based
    virtual QString tag() const = 0;
    virtual bool everyTag() const = 0;    // "Split at each tag (where x is 1)"
    virtual bool everyXthTag() const = 0; // "Split every ... x tags where x is:"
    virtual QString frequencyText() const = 0;
    virtual bool saveToFolder() const = 0;    // "Save results to this folder:"
    virtual bool saveBesideInput() const = 0; // "Save results in folder of original file"
    virtual QString outputFolder() const = 0;
    virtual void setProgress(double value) = 0; // 0 to 100
    virtual void setProgressCaption(const QString& caption) = 0;
    virtual void setBusy(bool busy) = 0;
};

// "Start Splitting": the checks, then every listed file cut into its pieces, with progress,
// the busy pointer and the error report. Runs on the window's thread and lets the window
// process its events at every file and, at most every few milliseconds, between pieces.
class SplitRun final {
public:
    SplitRun(SplitWindow& window, Dialogs& dialogs);

    // Does nothing while a run is in progress.
    void start();
    bool isSplitting() const { return m_isSplitting; }
    // The window is closing: the run closes the open piece at its next yield and ends without
    // "Done".
    void requestStop() { m_stopRequested = true; }

    static inline const QString kIdleCaption = QStringLiteral("Progress Bar");
    // Where "Start Splitting" reports its failures.
    static inline const QString kLocation =
        QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton10_Click ");

private:
    class PieceControls;

    void runFiles(ReportedProcedure& procedure, std::int64_t x);
    QString pieceBase(const QString& inputPath) const;
    bool dueForYield() const;
    // Lets the window process its pending events. False once a stop was requested.
    bool yieldToWindow();

    SplitWindow& m_window;
    Dialogs& m_dialogs;
    bool m_isSplitting = false;
    bool m_stopRequested = false;
    QElapsedTimer m_sinceYield;
};

} // namespace bw
