#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>

// Small path functions used to name pieces and to tidy the paths that enter the file list.
// Each takes the separator, so both conventions can be exercised on any platform; the default
// is the platform's own ("/" here, "\" on Windows).
namespace bw {

QChar platformSeparator();

// The text after the last separator; all of p when it holds none.
QString GetFileName(const QString& p, QChar sep = platformSeparator());
// The text up to and including the last separator; "" when p holds none.
QString GetFolderPath(const QString& p, QChar sep = platformSeparator());
// The text before the last ".", unless that dot is the first character (".json" stays).
QString RemoveExtension(const QString& s);
// Collapses doubled separators. With "\": a leading run becomes exactly two (network share).
// With "/": a leading run becomes one and every run collapses to one.
QString CleanPath(const QString& p, QChar sep = platformSeparator());
// True only for an existing folder; never fails.
bool FolderExists(const QString& p);
// True when a file or folder of that path exists; never fails.
bool PathExists(const QString& p);

// A path as the system gives it, in bytes, made text without loss: valid UTF-8 is decoded, and
// every other byte b becomes the lone surrogate U+DC00 + b (which valid UTF-8 never gives), so
// PathBytes() turns the text back into the very same bytes.
QString PathFromBytes(QByteArrayView bytes);
// The bytes of a path for the system's calls; the inverse of PathFromBytes().
QByteArray PathBytes(const QString& path);
// A path of PathFromBytes() as a person can read it: each byte that is not UTF-8, and each
// control character, written as "\xHH"; the rest as it is. For showing only, never for use.
QString DisplayPath(const QString& path);

// "reason: path", the form of every description of a file's failure.
QString FileFailure(const QString& reason, const QString& path);
// The system's words for an errno value.
QString SystemErrorText(int error);

} // namespace bw
