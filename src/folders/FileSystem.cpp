#include "folders/FileSystem.h"

#include "core/PathFunctions.h"
#include "core/Platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bw {

namespace {

// A path given with its trailing "/" would make lstat follow a final link; the scan asks about
// the entry itself.
QByteArray withoutTrailingSlash(const QString& path) {
    QByteArray encoded = PathBytes(path);
    while (encoded.size() > 1 && encoded.endsWith('/')) {
        encoded.chop(1);
    }
    return encoded;
}

bool statIsFolder(const QByteArray& path) {
    struct stat target {};
    return ::stat(path.constData(), &target) == 0 && S_ISDIR(target.st_mode);
}

// Directory entries of unknown type, and links, need a stat of their own; the others are told
// by the listing. A regular file opens when the folder can be searched (every folder above it
// could be, or the folder would not have opened) and its path is not too long for the system.
void classify(const QByteArray& folder, bool searchable, const dirent& entry, FolderEntry& out) {
    switch (entry.d_type) {
    case DT_DIR:
        out.isFolder = true;
        return;
    case DT_REG:
        out.opensAsFile = searchable && folder.size() + 1 + out.encodedName.size() < PATH_MAX;
        return;
    case DT_LNK:
        out.isLink = true;
        out.isFolder = statIsFolder(folder + '/' + out.encodedName);
        return;
    case DT_UNKNOWN: {
        const QByteArray full = folder + '/' + out.encodedName;
        struct stat self {};
        if (::lstat(full.constData(), &self) != 0) {
            return;
        }
        out.isLink = S_ISLNK(self.st_mode);
        out.isFolder = out.isLink ? statIsFolder(full) : S_ISDIR(self.st_mode);
        return;
    }
    default:
        return;
    }
}

// The name as the original platform compares it: every UTF-16 unit as its capital (one for
// one, so "ß" stays), which puts "_" and "~" after the letters.
QString capitals(const QString& name) {
    QString key = name;
    for (QChar& unit : key) {
        const char16_t u = unit.unicode();
        if (u < 0x80) // most names are ASCII: no table to look up
            unit = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u);
        else
            unit = unit.toUpper();
    }
    return key;
}

// Sorts a listing into the original platform's order; each name is put in capitals once.
void sortLikeThePlatform(QList<FolderEntry>& entries) {
    struct Keyed {
        QString key;
        FolderEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(entries.size()));
    for (FolderEntry& entry : entries)
        keyed.push_back({capitals(entry.name), std::move(entry)});
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int byKey = QString::compare(a.key, b.key, Qt::CaseSensitive);
        return byKey != 0 ? byKey < 0 : a.entry.encodedName < b.entry.encodedName;
    });
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i] = std::move(keyed[std::size_t(i)].entry);
}

class DirCloser final {
public:
    explicit DirCloser(DIR* dir)
        : m_dir(dir) {}
    ~DirCloser() { ::closedir(m_dir); }
    DirCloser(const DirCloser&) = delete;
    DirCloser& operator=(const DirCloser&) = delete;

private:
    DIR* m_dir;
};

} // namespace

FileSystemFailure::FileSystemFailure(int osError)
    : Failure(qt_error_string(osError))
    , m_osError(osError)
    , m_number(numberFor(osError)) {}

int FileSystemFailure::numberFor(int osError) {
    switch (osError) {
    case EACCES:
    case EPERM:
        return kPermissionDenied;
    case ENOENT:
    case ENOTDIR: // a file where a folder was expected: the folder's path is not found
        return kPathNotFound;
    default:
        return 0;
    }
}

PathInfo PosixFileSystem::lookUp(const QString& path) const {
    const QByteArray encoded = withoutTrailingSlash(path);
    struct stat self {};
    if (::lstat(encoded.constData(), &self) != 0) {
        throw FileSystemFailure(errno);
    }
    PathInfo info;
    info.isLink = S_ISLNK(self.st_mode);
    info.isFolder = info.isLink ? statIsFolder(encoded) : S_ISDIR(self.st_mode);
    return info;
}

QList<FolderEntry> PosixFileSystem::list(const QString& folder) const {
    return read(folder, false);
}

QList<FolderEntry> PosixFileSystem::listFolders(const QString& folder) const {
    return read(folder, true);
}

QList<FolderEntry> PosixFileSystem::read(const QString& folder, bool foldersOnly) const {
    const QByteArray encoded = withoutTrailingSlash(folder);
    DIR* dir = ::opendir(encoded.constData());
    if (dir == nullptr) {
        throw FileSystemFailure(errno);
    }
    const DirCloser closer(dir);
    // One check for the whole folder instead of an open test for each of its files.
    const bool searchable = ::faccessat(::dirfd(dir), ".", X_OK, AT_EACCESS) == 0;
    QList<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                throw FileSystemFailure(errno);
            }
            sortLikeThePlatform(entries);
            return entries;
        }
        // Only folders, links and entries of unknown type can turn out to be folders; the
        // rest are passed over without a copy of their names.
        if (foldersOnly && entry->d_type != DT_DIR && entry->d_type != DT_LNK &&
            entry->d_type != DT_UNKNOWN) {
            continue;
        }
        FolderEntry out;
        out.encodedName = QByteArray(entry->d_name);
        classify(encoded, searchable, *entry, out);
        if (foldersOnly && !out.isFolder) {
            continue;
        }
        out.name = PathFromBytes(out.encodedName);
        entries.append(std::move(out));
    }
}

bool PosixFileSystem::opensAsFile(const QString& path) const {
    // Asks for no read or write access, so a file the user may not read still counts as one.
    struct stat status {};
    if (statusWithoutAccess(PathBytes(path).constData(), status) != 0)
        throw FileSystemFailure(errno);
    return S_ISREG(status.st_mode);
}

QList<FolderEntry> FileSystem::listFolders(const QString& folder) const {
    QList<FolderEntry> folders = list(folder);
    folders.removeIf([](const FolderEntry& entry) { return !entry.isFolder; });
    return folders;
}

FileSystem& RealFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace bw
