#pragma once

#include "core/Problem.h"
#include "engine/pieces/RunFiles.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace bw {

// One piece's file on disk, opened so that nothing but a piece is ever written to:
// - a symbolic link at the path is not followed, and anything there that is not a regular
//   file (a FIFO, a device, a folder) is refused without blocking or writing to it;
// - a file of the run (an input, or a piece it wrote) is refused and left untouched;
// - a regular file left by an earlier run is emptied and reused, its permission bits narrowed
//   to the input's when they were wider;
// - a new file gets the input's permission bits (the umask applies).
// A piece that is not completed is removed, so no cut-off piece is left looking whole.
class PieceFile final {
public:
    PieceFile() = default;
    ~PieceFile() { discard(); }
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;

    // Throws ProblemError: RefusedPiece (nothing at path was changed) or CreatePiece.
    void open(const PieceName& name, const PieceSource& source);
    // Writes all of bytes to the open piece, adding to written what reached the file. Returns
    // 0, or the error of the write that failed (ENOSPC for one that took nothing).
    int write(const char* bytes, qint64 size, qint64& written);
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    // Closes the completed piece. error is 0, or the error with which closing failed, in
    // which case the piece is discarded (see discard()).
    struct Closing {
        int error = 0;
        bool removed = false;
    };
    Closing close();
    // Closes the piece and removes it, unless something else has taken its place meanwhile.
    // Returns whether it is gone. Nothing to do when no piece is open.
    bool discard();

private:
    // The file at an existing name, opened to be replaced; -2 when nothing is there.
    static int openExisting(const QByteArray& file, const QString& path, const PieceSource& source,
                            std::optional<FileIdentity>& id);

    int m_fd = -1;
    bool m_pending = false; // on disk and not completed
    bool m_nameWasTaken = false;
    QString m_path;
    std::optional<FileIdentity> m_id;
};

} // namespace bw
