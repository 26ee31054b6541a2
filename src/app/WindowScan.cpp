#include "app/WindowScan.h"

#include <QCoreApplication>
#include <cerrno>

namespace bw {

WindowScan::WindowScan(ErrorReportSink& reports, const FileSystem& fileSystem)
    : m_reports(reports)
    , m_fileSystem(fileSystem) {}

ScanServices WindowScan::services(const QString& applicationTitle) {
    return ScanServices{*this, *this, applicationTitle, [this] { yield(); }};
}

PathInfo WindowScan::lookUp(const QString& path) const {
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
