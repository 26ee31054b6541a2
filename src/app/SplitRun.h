#pragma once

#include "app/Dialogs.h"
#include "app/WindowTexts.h"
#include "core/Problem.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <cstdint>

namespace bw {

class Form1;
struct SplitWay;

// "Start Splitting": the checks, then every listed file cut into its pieces, with progress,
// the busy pointer and the error report. Runs on the window's thread and lets the window
// process its events at every file and, at most every few milliseconds, between pieces. It
// reads the window's controls at the moment it needs them, so a change made during a run takes
// effect at once.
class SplitRun final {
public:
    SplitRun(Form1& window, Dialogs& dialogs);

    // Does nothing while a run is in progress.
    void start();
    bool isSplitting() const { return m_isSplitting; }
    // The window is closing: the run closes the open piece at its next yield and ends without
    // "Done".
    void requestStop() { m_stopRequested = true; }

    static inline const QString kIdleCaption = QStringLiteral("Progress Bar");

private:
    class PieceControls;

    void runFiles(ReportedProcedure& procedure, const SplitWay& way);
    QString pieceBase(const QString& inputPath) const;
    bool dueForYield() const;
    // Lets the window process its pending events. False once a stop was requested.
    bool yieldToWindow();

    Form1& m_window;
    Dialogs& m_dialogs;
    bool m_isSplitting = false;
    bool m_stopRequested = false;
    QElapsedTimer m_sinceYield;
    QList<Notice> m_overLimit; // the first of the run's records over the largest piece
    qint64 m_overLimitCount = 0;
};

} // namespace bw
