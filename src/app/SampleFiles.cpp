/*
 * Keeps a list of example file paths in the settings under the Snapshot key and adds those
 * examples to the file list. The paths are joined by '|', turned into UTF-8 bytes and scrambled
 * byte by byte against a repeating key by combineWithKey. The result is stored as one Latin-1
 * character per byte. RecordSampleFilesIfUnrecorded writes the record at start-up when none is
 * usable, and AddSampleFiles reads it back through the same unscrambling. WritableSamplesFolder
 * supplies a folder where the pieces of an example can be written, copying read-only examples into
 * the user's folder.
 */
#include "app/SampleFiles.h"

#include "core/DataFolders.h"
#include "core/PathFunctions.h"
#include "core/SettingsStore.h"
#include "folders/AddFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace bw {

namespace {

const QChar kListSeparator = QLatin1Char('|');

// Walks the codes with the key, the key position starting over after its last code.
template <typename Combine>
QByteArray combineWithKey(const QByteArray& codes, const QByteArray& key, const Yield& yield,
                          Combine combine) {
    QByteArray out;
    out.reserve(codes.size());
    qsizetype position = 0;
    for (const char c : codes) {
        yieldTo(yield);
        const int x = static_cast<unsigned char>(c);
        // With an empty key every y is 0 and the position never moves, which avoids a modulo by
        // zero.
        const int y = key.isEmpty() ? 0 : static_cast<unsigned char>(key.at(position));
        if (!key.isEmpty()) {
            // With a three-byte key, positions go 0, 1, 2, 0, 1, and so on.
            position = (position + 1) % key.size();
        }
        out.append(static_cast<char>(combine(x, y)));
    }
    return out;
}

// The recorded paths, in recorded order. An absent setting names no file.
QStringList recordedPaths(const SettingsStore& store, const Yield& yield) {
    const QString plain = UnscrambleText(store.read(keys::Snapshot), kScrambleKey, yield);
    // An absent or empty setting unscrambles to empty text. Splitting empty text would give one
    // empty path rather than none.
    if (plain.isEmpty()) {
        return {};
    }
    return plain.split(kListSeparator);
}

// A recorded example that can still be split where it lies.
bool usableExample(const QString& path) {
    // The folder holding the example must be writable, because the pieces are written beside it.
    return PathExists(path) && QFileInfo(QFileInfo(path).path()).isWritable();
}

void copyExample(const QString& source, const QString& copy) {
    // An existing copy is left alone, so running again copies only missing files and keeps the
    // user's edits.
    if (QFileInfo::exists(copy))
        return;
    QFile file(source);
    if (!file.copy(copy))
        throw Failure(copy + QStringLiteral(": ") + file.errorString());
    // An installed example is read-only; the user's copy is the user's to change.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
}

} // namespace

QString WritableSamplesFolder(const QString& foundFolder, const QString& userFolder) {
    const QFileInfo found(foundFolder);
    // A folder that is not a directory, such as a missing one, is returned as it is without
    // copying.
    if (!found.isDir() || found.isWritable())
        return foundFolder;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(userFolder))
        throw Failure(userFolder + QStringLiteral(": cannot create the folder"));
    const QDir source(foundFolder);
    // Only files are copied, including hidden and system ones; subfolders are not.
    for (const QString& name : source.entryList(QDir::Files | QDir::Hidden | QDir::System))
        copyExample(source.filePath(name), userFolder + u'/' + name);
    return userFolder;
}

QString SamplesFolder(const QStringList& dataFolders) {
    return FindDataPath(dataFolders, QStringLiteral("Samples"));
}

QByteArray ScrambleCodes(const QByteArray& codes, const QByteArray& key, const Yield& yield) {
    return combineWithKey(codes, key, yield, [](int x, int y) {
        const int v = x + y;
        // For example, 200 + 100 = 300, which is over 255 and so becomes 45.
        return v > 255 ? v - 255 : v;
    });
}

QByteArray UnscrambleCodes(const QByteArray& codes, const QByteArray& key, const Yield& yield) {
    return combineWithKey(codes, key, yield, [](int x, int y) {
        const int v = x - y;
        // Reverses the scramble: 45 − 100 = −55, which is below 1 and so becomes 200.
        return v < 1 ? v + 255 : v;
    });
}

QString ScrambleText(const QString& text, const QString& key, const Yield& yield) {
    // One character per code: the settings store escapes what an INI file cannot hold as it is.
    return QString::fromLatin1(ScrambleCodes(text.toUtf8(), key.toUtf8(), yield));
}

QString UnscrambleText(const QString& text, const QString& key, const Yield& yield) {
    // toLatin1 turns each character up to U+00FF back into the byte it came from.
    return QString::fromUtf8(UnscrambleCodes(text.toLatin1(), key.toUtf8(), yield));
}

void RecordSampleFiles(SettingsStore& store, const QString& samplesFolder,
                       const FileSystem& fileSystem, const Yield& yield) {
    QStringList paths;
    for (const QString& name : GetFilesInFolder(samplesFolder, kEveryFilePattern, fileSystem)) {
        // Full paths are recorded, so the list stays valid when the program is later started from
        // another folder.
        paths.append(samplesFolder + QLatin1Char('/') + name);
    }
    // An empty list scrambles to empty text, so the next start-up sees an empty record and records
    // again.
    store.write(keys::Snapshot, ScrambleText(paths.join(kListSeparator), kScrambleKey, yield));
}

bool RecordSampleFilesIfUnrecorded(SettingsStore& store, const QString& samplesFolder,
                                   const FileSystem& fileSystem, const Yield& yield) {
    if (!store.read(keys::Snapshot).isEmpty()) {
        const QStringList recorded = recordedPaths(store, yield);
        // A single usable example is enough to keep the existing record.
        if (std::any_of(recorded.begin(), recorded.end(), usableExample)) {
            return false;
        }
    }
    RecordSampleFiles(store, samplesFolder, fileSystem, yield);
    return true;
}

int AddSampleFiles(const SettingsStore& store, const SampleListAccess& list, const Yield& yield) {
    int added = 0;
    for (const QString& path : recordedPaths(store, yield)) {
        // Only existence is checked here, not writability. Paths already listed are skipped, so
        // running it twice appends nothing the second time.
        if (PathExists(path) && !list.contains(path)) {
            list.append(path);
            ++added;
        }
    }
    return added;
}

} // namespace bw
