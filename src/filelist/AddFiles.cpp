/*
 * Turns dropped or chosen paths into rows appended to the file list; a dropped folder gives way to
 * the files its tree scan collects, and every other path goes in unchanged.
 */
#include "filelist/AddFiles.h"

namespace bw {

bool IsDroppedFolder(const QString& path, const FileSystem& fileSystem) {
    try {
        return fileSystem.lookUp(path).isFolder;
    } catch (...) {
        return false;
    }
}

void AddDroppedPaths(const QStringList& paths, const AppendRow& append,
                     const ScanServices& services,
                     const std::function<void(const Failure&)>& listingFailed) {
    for (const QString& path : paths) {
        if (!IsDroppedFolder(path, services.fileSystem)) {
            append(path);
            continue;
        }
        for (const QString& row :
             CollectTreeFiles(path, kEveryFilePattern, services, listingFailed)) {
            append(row);
        }
    }
}

void AddChosenFiles(const QStringList& chosen, const AppendRow& append) {
    for (const QString& path : chosen) {
        append(path);
    }
}

} // namespace bw
