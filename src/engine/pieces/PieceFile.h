#pragma once

#include "core/Problem.h"
#include "engine/pieces/RunFiles.h"

#include <QByteArray>
#include <QString>
#include <ctime>
#include <memory>
#include <optional>

namespace bw {

// One piece's file on disk, written so that its name only ever holds a whole piece:
// - the piece is written as an unnamed file in its folder (or, where the file system has none,
//   under a hidden name beside it, ".NAME.XXXXXX") and given its name by a link or a rename
//   once it is complete, so a run that is killed never leaves a cut-off piece under a piece's
//   name, and a file of an earlier run at the name is replaced whole, never written into (hard
//   links to it and its owner keep the old file);
// - what stands at the name is looked at before the complete piece takes it: a symbolic link,
//   anything that is not a regular file (a FIFO, a device, a folder), and a file of the run (an
//   input) are refused and left untouched, and the piece is discarded; another piece of the
//   run at the name is refused when the piece is opened (see RunFiles::seriesRefusal);
// - the piece gets the input's permission bits (the umask applies);
// - no other run writes pieces into the folder meanwhile (see RunFiles::lockFolderOf).
// A piece that is not completed is removed, with any hidden name it had.
// Pieces are not forced to the disk one by one (fsync): that would cost far more than the
// writing, and a kill needs only the rename; after a power loss, pieces written in the last
// moments may be empty or short where the file system does not keep the data before the name.
class PieceFile final {
public:
    PieceFile() = default;
    ~PieceFile() { discard(); }
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;

    // Throws ProblemError: RefusedPiece (nothing at path was changed) or CreatePiece.
    void open(const PieceName& name, const PieceSource& source);

    // The piece as open() checks it, before its file is created: what it may be created as.
    struct Reserved {
        QByteArray file;
        QString path;
        PieceSource source;
        std::shared_ptr<FolderLock> lock;
        struct timespec heldSince;
    };
    // Does the checks of open() that need the run's state, and records the piece as the run's,
    // without creating its file: that is left to create(), here or on another thread (see
    // takeReserved). Throws ProblemError (RefusedPiece).
    void reserve(const PieceName& name, const PieceSource& source);
    bool isReserved() const { return m_reserved; }
    // Creates the reserved piece's file. Throws ProblemError (CreatePiece).
    void create();
    // Hands on the reserved piece, to be created by another PieceFile; this one holds none.
    Reserved takeReserved();
    // Creates a piece reserved by another PieceFile. Throws ProblemError (CreatePiece).
    void create(Reserved piece);
    // Lets go of the folder's lock, once the piece is named or discarded.
    void letGoOfFolder() { m_lock.reset(); }
    // Writes all of bytes to the open piece, adding to written what reached the file. Returns
    // 0, or the error of the write that failed (ENOSPC for one that took nothing).
    int write(const char* bytes, qint64 size, qint64& written);
    // Reads size bytes of the open piece from offset, all of them; returns 0 or the error.
    int readAt(qint64 offset, char* bytes, qint64 size) const;
    // Cuts the open piece back to its first size bytes; writing goes on from there. Returns 0
    // or the error.
    int truncate(qint64 size);
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    // Closes the completed piece and gives it its name. error is 0, or the error with which
    // that failed, in which case the piece is discarded (see discard()). Throws ProblemError
    // (RefusedPiece, or CreatePiece when the name cannot be looked at), the piece discarded.
    struct Closing {
        int error = 0;
        bool removed = false;
    };
    Closing close();
    // Closes the unfinished piece and removes it; the piece's name is left as it was. Returns
    // whether it is gone. Nothing to do when no piece is open.
    bool discard();

private:
    void check(const PieceName& name, const PieceSource& source);
    void createFile();
    void judgeEarlierFile();
    int createEmpty(unsigned permissions);
    int createHidden(unsigned permissions);
    Closing closeUnnamed();
    int nameUnnamed();
    int linkUnnamed(const QByteArray& to) const;

    int m_fd = -1;
    bool m_pending = false;  // created and not completed
    bool m_reserved = false; // checked and not created
    QString m_path;
    QByteArray m_file;   // the piece's name as bytes
    QByteArray m_hidden; // the name it has until complete; empty for an unnamed file
    std::optional<PieceSource> m_source; // of the open piece
    struct timespec m_heldSince {};      // a file changed after it is no earlier run's
    std::shared_ptr<FolderLock> m_lock;
};

// Whether pieces may be written as unnamed files where the system has them (the default).
// Off, every piece is written under a hidden name, as on file systems without unnamed files;
// the tests use it to try that way.
void AllowUnnamedPieceFiles(bool allowed);

} // namespace bw
