#pragma once

#include "engine/pieces/RunFiles.h"

#include <QByteArray>

namespace bw {

// An exclusive flock() on a folder, held by the run writing pieces there, so that two runs never
// write into one folder at the same time. Nothing is created for it: the lock is on the folder's
// own descriptor and goes with it. Two locks of one process on one folder exclude each other
// too (flock is per open file description), so a run keeps one per folder (see RunFiles).
class FolderLock final {
public:
    // Opens the folder known as id. One that cannot be opened for reading, or a file system
    // without such locks, leaves the lock unusable, and the run writes there without it.
    FolderLock(const QByteArray& folder, FileIdentity id);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    FileIdentity folder() const { return m_folder; }
    // Takes the lock without waiting; false while another holds it. An unusable lock counts
    // as taken.
    bool tryLock();

private:
    int m_fd = -1;
    FileIdentity m_folder;
};

} // namespace bw
