#pragma once

#include "core/ErrorReport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace bw {

// The error numbers the folder scan tells apart. Everything else is "another failure".
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathNotFound = 76;

// A failed look-up or listing. number() is kPermissionDenied, kPathNotFound or 0 for any other
// cause; osError() keeps the system's own errno.
class FileSystemFailure final : public Failure {
public:
    explicit FileSystemFailure(int osError);
    int number() const { return m_number; }
    int osError() const { return m_osError; }

    // The scan's error number for an errno value.
    static int numberFor(int osError);

private:
    int m_osError;
    int m_number;
};

struct PathInfo {
    bool isFolder = false; // a folder, or a symbolic link that leads to one
    bool isLink = false;   // the path itself is a symbolic link
};

struct FolderEntry {
    QByteArray encodedName; // the name's bytes exactly as the file system holds them
    QString name;           // PathFromBytes of them: the same bytes again through PathBytes
    bool isFolder = false;  // a folder, or a symbolic link that leads to one
    bool isLink = false;
    // The listing alone tells that this is a regular file that opens (see opensAsFile), so no
    // call of its own is needed; false when it does not tell (links, unknown types).
    bool opensAsFile = false;
};

} // namespace bw

// Moved in memory as a whole when a listing of many entries grows.
Q_DECLARE_TYPEINFO(bw::FolderEntry, Q_RELOCATABLE_TYPE);

namespace bw {

// The file-system calls of the folder scan and the file listing. The scan reaches the disk only
// through this, so a test can make one folder refuse its listing even when run as root.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // What the path names, without following a final symbolic link for isLink. A path that ends
    // with "/" is looked up without it. Throws FileSystemFailure when nothing is there.
    virtual PathInfo lookUp(const QString& path) const = 0;
    // Every entry of the folder in listing order, "." and ".." included when the system reports
    // them. Throws FileSystemFailure when it cannot be listed.
    virtual QList<FolderEntry> list(const QString& folder) const = 0;
    // The entries of list() that are folders, in the same order. The scan looks for folders
    // only, and a listing can pass over the files without decoding their names.
    virtual QList<FolderEntry> listFolders(const QString& folder) const;
    // True when the path opens as an existing regular file (no read or write access asked),
    // false when it is something else (a folder, FIFO, device, socket, or a link to one).
    // Throws FileSystemFailure when it cannot be looked up (missing, a dangling link, refused).
    virtual bool opensAsFile(const QString& path) const = 0;
};

// The real file system through POSIX calls (errno on failure). Its listing order is the one of
// the platform the program comes from, not readdir's: by name, each UTF-16 unit compared as a
// capital (so "_" follows the letters); names that differ only in case, which that platform
// cannot hold, in the order of their bytes.
class PosixFileSystem final : public FileSystem {
public:
    PathInfo lookUp(const QString& path) const override;
    QList<FolderEntry> list(const QString& folder) const override;
    QList<FolderEntry> listFolders(const QString& folder) const override;
    bool opensAsFile(const QString& path) const override;

private:
    QList<FolderEntry> read(const QString& folder, bool foldersOnly) const;
};

// The process-wide real file system.
FileSystem& RealFileSystem();

} // namespace bw
