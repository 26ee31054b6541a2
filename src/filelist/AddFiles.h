#pragma once

#include "folders/AddFolder.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace bw {

// Appends one row at the bottom of the file list.
using AppendRow = std::function<void(const QString& path)>;

// True when a dropped path is taken as a folder: it exists and is a folder, or a symbolic
// link that leads to one. Everything else counts as a file.
bool IsDroppedFolder(const QString& path, const FileSystem& fileSystem = RealFileSystem());

// Paths dropped on the list, in the order of the dragged data. A folder adds every file of its
// tree (GetSubDirectories2016, every file type, "~" names and hidden files left out, tidied by
// CleanPath); anything else is appended unchanged, whatever its name or existence. A folder
// whose files cannot be listed is passed to listingFailed (when given).
void AddDroppedPaths(const QStringList& paths, const AppendRow& append,
                     const ScanServices& services,
                     const std::function<void(const Failure&)>& listingFailed = {});

// The paths chosen in the open dialog, appended unchanged in the dialog's order. The dialog
// hands back a list of full paths, so there is no result text to split and no buffer that a
// long selection could overflow.
void AddChosenFiles(const QStringList& chosen, const AppendRow& append);

} // namespace bw
