#pragma once

#include "core/ErrorReport.h"
#include "core/Yield.h"
#include "folders/FileSystem.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// AddFolder: collecting every folder beneath a starting folder, and the files in each.
namespace bw {

// Folder paths in scan order, each ending with "/". The same path may stand in it twice.
using FolderCollection = QStringList;
// Bare names of the files found in one folder, in listing order. An empty list means none
// found; the list knows its own size, so no placeholder element is kept for that case.
using FileNameList = QStringList;

inline const QString kScanLocation =
    QStringLiteral("in Harrowby2021/08/31.AddFolder.GetSubDirectories2016 ");
inline const QString kPleaseSelectFolder = QStringLiteral("Please select folder:");
// "Add All JSON File(s) In Folder" reports a folder of the tree whose files cannot be listed
// under its own location and this statement.
inline const QString kAddAllLocation =
    QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton8_Click ");
inline constexpr int kFolderListingStatement = 124;
inline const QString kJsonPattern = QStringLiteral("*.json");
inline const QString kEveryFilePattern = QStringLiteral("*");

// The platform's limits, in bytes of the encoded name: a name of at most 255 bytes (NAME_MAX)
// and a path of at most 4096 (PATH_MAX).
inline constexpr qsizetype kMaxNameBytes = 255;
inline constexpr qsizetype kMaxPathBytes = 4096;

// Something of a folder tree that a scan had to leave out, for the front end to word.
struct ScanProblem {
    enum class Kind {
        UnreadableFolder, // its listing was refused: its files and sub-folders are left out
        UnreadableFile,   // a name of a listing that cannot be looked up (a dangling link, ...)
        NotAFile,         // a FIFO, device or socket, or a link to one
    };
    Kind kind;
    QString path;    // without a trailing "/"
    int osError = 0; // errno of the call that failed; 0 for NotAFile
};
using ScanProblemSink = std::function<void(const ScanProblem&)>;

// What a scan needs from its caller.
struct ScanServices {
    const FileSystem& fileSystem;
    ErrorReportSink& reports;
    QString applicationTitle;      // title of the scan's own error reports
    Yield yield;                   // lets the window's event loop run; may be empty
    ScanProblemSink problems = {}; // told what is left out; may be empty
};

// Extends folders by every folder beneath its entries, level by level in the file system's
// order: first all sub-folders of the entries, then theirs, and so on (only the first level
// when recurse is false). Every name the system gives is taken, whatever its bytes. Entries
// whose listing is refused (told to services.problems) or whose folder is gone are removed;
// the others stay. Failures before the first listing of a call are reported with kScanLocation
// and the application title; later ones are handled without a report.
void GetSubDirectories2016(FolderCollection& folders, bool recurse, const ScanServices& services);

// The names of the files in folder (with or without its trailing "/") that match the wildcard
// pattern regardless of letter case, in listing order; folders left out, dot-files kept, and
// only names for which FileExistsOnDisk holds. The other matching names are told to problems
// (when given). A missing folder has no files; a listing that fails otherwise throws
// FileSystemFailure to the caller.
FileNameList GetFilesInFolder(const QString& folder, const QString& pattern,
                              const FileSystem& fileSystem = RealFileSystem(),
                              const ScanProblemSink& problems = {});

// True when path names an existing regular file that opens. Folders, missing paths and any
// failure give false.
bool FileExistsOnDisk(const QString& path, const FileSystem& fileSystem = RealFileSystem());

// The wildcard match of the file listing: "*" and "?" as usual, letter case ignored, so
// "DATA.JSON" matches "*.json".
bool MatchesPattern(const QString& name, const QString& pattern);
// The same match made ready once, for testing many names against one pattern. A pattern of "*"
// and plain ASCII after it ("*.json", "*") matches an ASCII name by its end, letter case
// ignored, as the expression would at many times the cost; any other pattern or name goes to
// the expression.
class NamePattern final {
public:
    explicit NamePattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    QRegularExpression m_wildcard;
    std::optional<QString> m_suffix;
};

// A file whose name starts with "." is this platform's hidden file; it stands for the attribute
// value hidden plus archive (34), which keeps a file out of the list.
bool HasHiddenArchiveValue(const QString& fileName);

// The rows one folder adds to the list: its files matching pattern in listing order, names
// starting with "~" and hidden files (see HasHiddenArchiveValue) left out, each path tidied by
// CleanPath. folder may end with "/" or not. Matching names that are not regular files are told
// to problems (when given), unless "~" or hidden would have left them out anyway.
QStringList ListableFilesInFolder(const QString& folder, const QString& pattern,
                                  const FileSystem& fileSystem = RealFileSystem(),
                                  const ScanProblemSink& problems = {});

// Every row a folder tree adds to the list: the folder and all folders beneath it by
// GetSubDirectories2016, then ListableFilesInFolder of each, folder by folder in scan order.
// A folder whose files cannot be listed is passed to listingFailed when given, else told to
// services.problems, and the rest are still searched. kJsonPattern for "Add All JSON File(s) In
// Folder", kEveryFilePattern for a dropped folder.
QStringList CollectTreeFiles(const QString& folder, const QString& pattern,
                             const ScanServices& services,
                             const std::function<void(const Failure&)>& listingFailed = {});

// The output folder text for a folder chosen in the dialog: one trailing "/" added unless the
// path already ends with one (the root folder "/").
QString OutputFolderFromChoice(const QString& chosenPath);

} // namespace bw
