#pragma once

#include <QByteArray>

// Unnamed files in the temporary folder, for what the engine holds beyond memory (the head of a
// long line, input read ahead).
namespace bw {

// TMPDIR, else /tmp, as given. (Not QDir::tempPath(): it gives "" for a TMPDIR that does not
// exist, which would put the file in the current folder's root.)
QByteArray TemporaryFolder();

// A read-write file in the temporary folder that has no name, so nothing is left behind whatever
// ends the program. Returns its descriptor, or -1 with errno set.
int UnnamedTemporaryFile();

} // namespace bw
