#include "folders/AddFolder.h"

#include "core/PathFunctions.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <algorithm>
#include <cerrno>
#include <optional>

namespace bw {

namespace {

const QChar kSeparator = QLatin1Char('/');

// Looking a folder up fails when nothing is there, and when a file stands where the folder was
// expected (its path as a folder is not found).
PathInfo lookUpFolder(const FileSystem& fileSystem, const QString& folder) {
    const PathInfo info = fileSystem.lookUp(folder);
    if (!info.isFolder) {
        throw FileSystemFailure(ENOTDIR);
    }
    return info;
}

// A folder that is a symbolic link is not entered: it is this platform's counterpart of a
// reparse point, and skipping it also keeps link cycles from making the scan endless. The
// folders the user started from are entered all the same, the way a drive root always is, so a
// chosen or dropped link to a folder is scanned; links beneath it are not.
bool isScannable(const PathInfo& info, bool startingFolder) {
    return startingFolder || !info.isLink;
}

bool tooLong(const QString& folder) {
    return PathBytes(folder).size() > kMaxPathBytes;
}

// Every name the system gives is a folder that can be entered, whatever its bytes: the path
// is formed from them without loss (PathFromBytes), so no name has to be refused as unsafe.
bool acceptedSubFolderName(const FolderEntry& entry) {
    return entry.encodedName.size() <= kMaxNameBytes // 122
           && entry.name != QStringLiteral(".")      // 128
           && entry.name != QStringLiteral("..");
}

// A folder path of the scan without its trailing "/", as a problem names it.
QString withoutTrailingSeparator(const QString& folder) {
    return folder.size() > 1 && folder.endsWith(kSeparator) ? folder.chopped(1) : folder;
}

void tell(const ScanProblemSink& problems, ScanProblem::Kind kind, const QString& path,
          int osError) {
    if (problems)
        problems(ScanProblem{kind, withoutTrailingSeparator(path), osError});
}

// The name as the wildcard can match it: a byte that is not UTF-8 (a lone surrogate of
// PathFromBytes, which the expression engine refuses) stands as one replacement character.
QString matchable(const QString& name) {
    if (name.isValidUtf16())
        return name;
    QString text = name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The open test of a name the listing left undecided; what fails it is told to problems.
bool opensAsFile(const FileSystem& fileSystem, const QString& path,
                 const ScanProblemSink& problems) {
    try {
        if (fileSystem.opensAsFile(path))
            return true;
        tell(problems, ScanProblem::Kind::NotAFile, path, 0);
    } catch (const FileSystemFailure& failure) {
        tell(problems, ScanProblem::Kind::UnreadableFile, path, failure.osError());
    } catch (...) {
        tell(problems, ScanProblem::Kind::UnreadableFile, path, 0);
    }
    return false;
}

bool leftOutByName(const QString& name) {
    return name.startsWith(QLatin1Char('~')) || HasHiddenArchiveValue(name);
}

// One call's worth of the scan. Each level of the recursion has its own.
class ScanLevel final {
public:
    ScanLevel(FolderCollection& folders, const ScanServices& services, bool startingLevel)
        : m_folders(folders)
        , m_services(services)
        , m_startingLevel(startingLevel)
        , m_report(services.reports, kScanLocation, services.applicationTitle) {}

    void run(bool recurse) {
        const FolderCollection entries = m_folders; // entries are removed while we walk them
        for (const QString& folder : entries) {     // 106
            if (m_silent) {
                silently(folder, [&] { lookUpAndList(folder); });
            } else {
                reportingFirst(folder);
            }
        }
        if (recurse && !m_found.isEmpty()) {
            ScanLevel(m_found, m_services, false).run(true); // 148
        }
        appendScannableFound();
    }

private:
    // Steps up to the first listing of this call are reported; a failed test counts as passed.
    void reportingFirst(const QString& folder) {
        if (tooLong(folder)) { // 108: kept, not listed
            return;
        }
        std::optional<PathInfo> info;
        m_report.run(110, [&] { info = lookUpFolder(m_services.fileSystem, folder); });
        m_report.run(112, [&] { yieldTo(m_services.yield); });
        const bool scannable = m_report.test(114, [&] {
            return isScannable(info ? *info : lookUpFolder(m_services.fileSystem, folder),
                               m_startingLevel);
        });
        if (!scannable) {
            return;
        }
        m_silent = true;
        silently(folder, [&] { listSubFolders(folder); });
    }

    void lookUpAndList(const QString& folder) {
        if (tooLong(folder)) {
            return;
        }
        const PathInfo info = lookUpFolder(m_services.fileSystem, folder);
        yieldTo(m_services.yield);
        if (isScannable(info, m_startingLevel)) {
            listSubFolders(folder);
        }
    }

    void listSubFolders(const QString& folder) {
        const QList<FolderEntry> entries = m_services.fileSystem.listFolders(folder); // 116
        for (const FolderEntry& entry : entries) {
            yieldTo(m_services.yield); // 118
            if (acceptedSubFolderName(entry)) {
                m_found.append(folder + entry.name + kSeparator); // 130, 132
            }
        }
    }

    // A failure ends the work on this entry. A refused or vanished folder leaves the
    // collection (its first equal entry, compared exactly), the refused one told as a problem;
    // any other failure is dropped here (the file listing meets it again and passes it on).
    template <typename Steps> void silently(const QString& folder, Steps&& steps) {
        try {
            steps();
        } catch (const FileSystemFailure& failure) {
            if (failure.number() == kPermissionDenied || failure.number() == kPathNotFound) {
                m_folders.removeOne(folder); // 136 to 146
            }
            if (failure.number() == kPermissionDenied) {
                tell(m_services.problems, ScanProblem::Kind::UnreadableFolder, folder,
                     failure.osError());
            }
        } catch (...) {
            // Other failures of a silent step are dropped; the scan goes on with the next entry.
        }
    }

    void appendScannableFound() {
        for (const QString& folder : std::as_const(m_found)) { // 150
            m_report.run(152, [&] { yieldTo(m_services.yield); });
            const bool scannable = m_report.test(154, [&] {
                return isScannable(lookUpFolder(m_services.fileSystem, folder), false);
            });
            if (scannable) {
                m_folders.append(folder); // 156
            }
        }
    }

    FolderCollection& m_folders;
    const ScanServices& m_services;
    bool m_startingLevel;
    ReportedProcedure m_report;
    FolderCollection m_found; // 104
    bool m_silent = false;
};

} // namespace

void GetSubDirectories2016(FolderCollection& folders, bool recurse, const ScanServices& services) {
    ScanLevel(folders, services, true).run(recurse);
}

FileNameList GetFilesInFolder(const QString& folder, const QString& pattern,
                              const FileSystem& fileSystem, const ScanProblemSink& problems) {
    QString path = folder;
    if (!path.endsWith(kSeparator)) {
        path += kSeparator;
    }
    QList<FolderEntry> entries;
    try {
        entries = fileSystem.list(path);
    } catch (const FileSystemFailure& failure) {
        // A search in a folder that is not there simply finds nothing.
        if (failure.number() == kPathNotFound) {
            return {};
        }
        throw;
    }
    const NamePattern wildcard(pattern);
    FileNameList names;
    for (const FolderEntry& entry : std::as_const(entries)) {
        if (!entry.isFolder && wildcard.matches(entry.name) &&
            (entry.opensAsFile || opensAsFile(fileSystem, path + entry.name, problems))) {
            names.append(entry.name);
        }
    }
    return names;
}

bool FileExistsOnDisk(const QString& path, const FileSystem& fileSystem) {
    try {
        return fileSystem.opensAsFile(path);
    } catch (...) {
        return false;
    }
}

NamePattern::NamePattern(const QString& pattern)
    : m_wildcard(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive)) {
    const auto plain = [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('.') ||
                                      c == QLatin1Char('_') || c == QLatin1Char('-'));
    };
    if (pattern.startsWith(QLatin1Char('*')) &&
        std::all_of(pattern.cbegin() + 1, pattern.cend(), plain))
        m_suffix = pattern.sliced(1);
}

bool NamePattern::matches(const QString& name) const {
    const auto ascii = [](QChar c) { return c.unicode() < 0x80; };
    if (m_suffix && std::all_of(name.cbegin(), name.cend(), ascii))
        return name.endsWith(*m_suffix, Qt::CaseInsensitive);
    return m_wildcard.match(matchable(name)).hasMatch();
}

bool MatchesPattern(const QString& name, const QString& pattern) {
    return NamePattern(pattern).matches(name);
}

bool HasHiddenArchiveValue(const QString& fileName) {
    return fileName.startsWith(QLatin1Char('.'));
}

QStringList ListableFilesInFolder(const QString& folder, const QString& pattern,
                                  const FileSystem& fileSystem, const ScanProblemSink& problems) {
    QString path = folder;
    if (path.endsWith(kSeparator)) {
        path.chop(1);
    }
    ScanProblemSink listable;
    if (problems) {
        listable = [&problems](const ScanProblem& problem) {
            if (!leftOutByName(GetFileName(problem.path)))
                problems(problem);
        };
    }
    QStringList rows;
    // GetFilesInFolder has already checked that each name opens as a file.
    for (const QString& name : GetFilesInFolder(path, pattern, fileSystem, listable)) {
        if (!leftOutByName(name)) {
            rows.append(CleanPath(path % kSeparator % name)); // held to the end: no room to spare
        }
    }
    return rows;
}

QStringList CollectTreeFiles(const QString& folder, const QString& pattern,
                             const ScanServices& services,
                             const std::function<void(const Failure&)>& listingFailed) {
    FolderCollection folders{folder + kSeparator};
    GetSubDirectories2016(folders, true, services);
    const auto failed = [&](const QString& each, const Failure& failure, int osError) {
        if (listingFailed) {
            listingFailed(failure);
        } else {
            tell(services.problems, ScanProblem::Kind::UnreadableFolder, CleanPath(each), osError);
        }
    };
    QStringList rows;
    for (const QString& each : std::as_const(folders)) {
        try {
            rows += ListableFilesInFolder(each, pattern, services.fileSystem, services.problems);
        } catch (const FileSystemFailure& failure) {
            failed(each, failure, failure.osError());
        } catch (const Failure& failure) {
            failed(each, failure, 0);
        }
    }
    return rows;
}

QString OutputFolderFromChoice(const QString& chosenPath) {
    return chosenPath.endsWith(kSeparator) ? chosenPath : chosenPath + kSeparator;
}

} // namespace bw
