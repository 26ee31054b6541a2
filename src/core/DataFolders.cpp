/*
 * Builds the ordered list of folders searched for data files and the user's own data folder.
 * FindDataPath then picks the first folder in a list that holds a given file.
 */
#include "core/DataFolders.h"

#include <QDir>
#include <QFileInfo>

namespace bw {

QString InstalledDataFolder() {
    return QStringLiteral(BRINDLEWICK_INSTALLED_DATA_FOLDER);
}

QStringList DataFolders(const QString& programFolder, const QString& installedFolder) {
    QStringList folders{programFolder,
                        QDir::cleanPath(programFolder + QStringLiteral("/../share/brindlewick"))};
    if (!installedFolder.isEmpty())
        folders.append(QDir::cleanPath(installedFolder));
    // The comparison is on exact text. Cleaning the share folder and the installed folder lets
    // them match when they name the same place; programFolder itself is not cleaned.
    folders.removeDuplicates();
    return folders;
}

QString UserDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as empty text, which is not absolute, so it falls back to
    // ~/.local/share like a relative value would.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/brindlewick"));
}

QString FindDataPath(const QStringList& folders, const QString& relativePath) {
    for (const QString& folder : folders) {
        const QString path = folder + u'/' + relativePath;
        if (QFileInfo::exists(path))
            return path;
    }
    return folders.isEmpty() ? relativePath : folders.first() + u'/' + relativePath;
}

} // namespace bw
