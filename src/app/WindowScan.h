#pragma once

#include "core/ErrorReport.h"
#include "folders/AddFolder.h"
#include "folders/FileSystem.h"

#include <QList>
#include <QString>

namespace bw {

// The folder scans of the main window, and their way out when the window closes.
//
// Closing the window ends the program, also in the middle of a scan. A scan is a loop inside
// one of the window's handlers that yields to the event loop per folder, so the close arrives
// while that handler is still on the stack. The window is not deleted by its close: the program
// owns it and destroys it only after the event loop has returned, which cannot happen before
// the handler has returned. So nothing the handler uses goes away under it; what is left is to
// make the scan end at once instead of walking the rest of the tree for a window that is gone.
// From setClosing(true) on, the file system the scan sees has nothing in it: every folder it
// still looks at counts as gone, which the scan handles by dropping it silently, so it runs out
// without touching the disk. It no longer yields, and the reports it would still make are not
// shown.
class WindowScan final : private FileSystem, private ErrorReportSink {
public:
    explicit WindowScan(ErrorReportSink& reports, const FileSystem& fileSystem = RealFileSystem());

    // What a scan started by the window needs; valid while this object lives. What the scan
    // leaves out is kept for reportProblems().
    ScanServices services(const QString& applicationTitle);
    // Shows what the scans since the last call left out, in one box titled title (none when
    // nothing was left out or the window is closing), and forgets it.
    void reportProblems(const QString& title);

    void setClosing(bool closing) { m_closing = closing; }
    bool closing() const { return m_closing; }

private:
    PathInfo lookUp(const QString& path) const override;
    QList<FolderEntry> list(const QString& folder) const override;
    QList<FolderEntry> listFolders(const QString& folder) const override;
    bool opensAsFile(const QString& path) const override;
    void showErrorReport(const QString& message, const QString& title) override;
    void yield() const;

    ErrorReportSink& m_reports;
    const FileSystem& m_fileSystem;
    bool m_closing = false;
    QList<ScanProblem> m_problems;
};

} // namespace bw
