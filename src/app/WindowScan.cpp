/*
 * Runs the main window's folder scans through a file system and a report sink that go silent once
 * the window is closing. services() hands a scan this object in both roles plus callbacks for
 * yielding and for collecting problems; reportProblems later shows what was collected in one box
 * and empties the list. While closing, every lookup and listing throws ENOENT, opensAsFile answers
 * false, yields no longer process events and reports are dropped, so a scan runs out without
 * touching the disk.
 */
#include "app/WindowScan.h"

#include "core/PathFunctions.h"

#include <QCoreApplication>
#include <cerrno>
#include <utility>

namespace bw {

namespace {

// A long tree of refused folders should not make a box taller than the screen.
constexpr qsizetype kMostProblemsShown = 20;

// Unreadable entries carry the system's error text; every other kind is worded as not a regular
// file.
QString problemLine(const ScanProblem& problem) {
    const QString path = DisplayPath(problem.path);
    switch (problem.kind) {
    case ScanProblem::Kind::UnreadableFolder:
        return path + QStringLiteral(" (folder): ") + SystemErrorText(problem.osError);
    case ScanProblem::Kind::UnreadableFile:
        return path + QStringLiteral(": ") + SystemErrorText(problem.osError);
    case ScanProblem::Kind::NotAFile:
        break;
    }
    return path + QStringLiteral(": not a regular file");
}

} // namespace

WindowScan::WindowScan(ErrorReportSink& reports, const FileSystem& fileSystem)
    : m_reports(reports)
    , m_fileSystem(fileSystem) {}

ScanServices WindowScan::services(const QString& applicationTitle) {
    // The callbacks capture this, so the services must not be used after this object is destroyed.
    return ScanServices{*this, *this, applicationTitle, [this] { yield(); },
                        [this](const ScanProblem& problem) { m_problems.append(problem); }};
}

void WindowScan::reportProblems(const QString& title) {
    // The list is emptied even when nothing is shown, so problems gathered while closing are
    // dropped instead of being kept for a later report.
    const QList<ScanProblem> problems = std::exchange(m_problems, {});
    if (problems.isEmpty() || m_closing)
        return;
    QString text = QStringLiteral("These were left out of the list:");
    // With 25 problems the box shows 20 lines followed by "and 5 more.".
    for (qsizetype i = 0; i < problems.size() && i < kMostProblemsShown; ++i)
        text += QLatin1Char('\n') + problemLine(problems.at(i));
    if (problems.size() > kMostProblemsShown)
        text += QStringLiteral("\nand %1 more.").arg(problems.size() - kMostProblemsShown);
    m_reports.showErrorReport(text, title);
}

PathInfo WindowScan::lookUp(const QString& path) const {
    // ENOENT makes the path count as gone, which the scan drops silently instead of reporting it.
    if (m_closing)
        throw FileSystemFailure(ENOENT);
    return m_fileSystem.lookUp(path);
}

QList<FolderEntry> WindowScan::list(const QString& folder) const {
    if (m_closing)
        throw FileSystemFailure(ENOENT);
    return m_fileSystem.list(folder);
}

QList<FolderEntry> WindowScan::listFolders(const QString& folder) const {
    if (m_closing)
        throw FileSystemFailure(ENOENT);
    return m_fileSystem.listFolders(folder);
}

bool WindowScan::opensAsFile(const QString& path) const {
    return !m_closing && m_fileSystem.opensAsFile(path);
}

void WindowScan::showErrorReport(const QString& message, const QString& title) {
    if (!m_closing)
        m_reports.showErrorReport(message, title);
}

void WindowScan::yield() const {
    if (!m_closing)
        QCoreApplication::processEvents();
}

} // namespace bw
