#pragma once

#include <QString>
#include <QStringList>

namespace bw {

// The installed data folder, <prefix>/share/brindlewick, for the prefix this build was
// configured with.
QString InstalledDataFolder();

// The folders that may hold the program's data files (the examples, the optional skin and
// pointer image), in the order they are searched: the program's own folder (a build tree, an
// unpacked portable copy), the share folder beside its bin folder (<bin>/../share/brindlewick,
// wherever the tree was installed or unpacked), then installedFolder. No folder twice.
QStringList DataFolders(const QString& programFolder,
                        const QString& installedFolder = InstalledDataFolder());

// The user's own data folder, $XDG_DATA_HOME/brindlewick (~/.local/share/brindlewick when that
// is unset or not a full path). Where the examples are copied when their folder is read-only.
QString UserDataFolder();

// folder + "/" + relativePath for the first folder where that file or folder exists; the path in
// the first folder when it exists nowhere (or in no folder at all when the list is empty).
QString FindDataPath(const QStringList& folders, const QString& relativePath);

} // namespace bw
