#pragma once

#include "core/Yield.h"
#include "folders/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace bw {

class SettingsStore;

inline const QString kScrambleKey = QStringLiteral("lanterns");
inline const QString kOpenSamplesQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");
inline const QString kSampleTag = QStringLiteral("firstName");

// The examples folder: "Samples" in the first of the data folders that has one (see
// DataFolders), or in the first data folder when none has.
QString SamplesFolder(const QStringList& dataFolders);

// The examples folder to record and open: foundFolder itself when the user can write there (the
// pieces of an example are written beside it), otherwise userFolder, holding copies of its files.
// A copy that exists already is kept as it is, so the copies are made once and the user's edits
// survive. Throws Failure when a copy cannot be made.
QString WritableSamplesFolder(const QString& foundFolder, const QString& userFolder);

// The scrambling on codes 0 to 255: each code x with the key's code y at the running key
// position (starting over after the key's last code) becomes x + y, less 255 when that passes
// 255. yield runs before every code.
QByteArray ScrambleCodes(const QByteArray& codes, const QByteArray& key, const Yield& yield = {});
// The inverse: x - y, plus 255 when that falls below 1. Exact for codes 1 to 255.
QByteArray UnscrambleCodes(const QByteArray& codes, const QByteArray& key, const Yield& yield = {});

// ScrambleCodes on the UTF-8 bytes of text and key, so a path in any script comes back exactly.
// The result holds one character per code, U+0001 to U+00FF, which the settings store keeps
// exactly.
QString ScrambleText(const QString& text, const QString& key, const Yield& yield = {});
// UnscrambleCodes on the character codes of text, read back as UTF-8. Characters above U+00FF,
// which ScrambleText never makes, count as "?".
QString UnscrambleText(const QString& text, const QString& key, const Yield& yield = {});

// Records the full paths of the examples in samplesFolder, joined by "|" and scrambled, under
// "Snapshot". Written also when there are none, so that the next start-up looks again.
void RecordSampleFiles(SettingsStore& store, const QString& samplesFolder,
                       const FileSystem& fileSystem = RealFileSystem(), const Yield& yield = {});

// Start-up: records the examples while "Snapshot" is empty or absent, and afresh once none of
// the recorded paths exists any more in a folder the user can write (the examples recorded by a
// start from a build folder that is gone, or from a copy that moved, or read-only ones recorded
// before they were copied). Otherwise the record is left alone. True when it recorded.
bool RecordSampleFilesIfUnrecorded(SettingsStore& store, const QString& samplesFolder,
                                   const FileSystem& fileSystem = RealFileSystem(),
                                   const Yield& yield = {});

// The list as the example loader sees it.
struct SampleListAccess {
    std::function<bool(const QString& path)> contains; // exact, case-sensitive row text
    std::function<void(const QString& path)> append;
};

// Appends every recorded example that still exists and is not listed yet, in recorded order.
// Returns how many rows it appended. The question about opening the folder is the caller's.
int AddSampleFiles(const SettingsStore& store, const SampleListAccess& list,
                   const Yield& yield = {});

} // namespace bw
