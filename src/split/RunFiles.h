#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

namespace bw {

// A file as the system knows it, whatever the spelling of the path that led to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline size_t qHash(const FileIdentity& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, id.device, id.inode);
}

// The input whose pieces are being written: what a piece may not replace, and the permission
// bits its pieces are created with.
struct PieceSource;

// The files of one run, by identity: the inputs it reads and the pieces it has written. A
// piece is never written over either of them; files left by earlier runs are replaced as
// before. One set per run (window or command line), shared by every input of the run, so a
// run of thousands of inputs costs one stat() per input and a hash lookup per piece.
class RunFiles final {
public:
    // Records a file the run reads. A path that cannot be examined is left out: there is
    // nothing at it that a piece could overwrite.
    void addInput(const QString& path);
    // Records inputPath (see addInput) and returns how its pieces are to be written.
    PieceSource source(const QString& inputPath);

    void addPiece(FileIdentity id, const QString& piecePath, const QString& inputPath);
    // A piece that was removed again: its identity may come back for a new file.
    void forgetPiece(FileIdentity id) { m_files.remove(id); }

    // Why the file with this identity may not be replaced by a piece of this run, in words
    // for a report that names it; nothing when it may be.
    std::optional<QString> refusal(FileIdentity id) const;

    qsizetype size() const { return m_files.size(); }

private:
    struct Known {
        QString path;
        QString pieceOf; // empty for an input
    };
    QHash<FileIdentity, Known> m_files;
};

struct PieceSource {
    RunFiles& run;
    QString inputPath;
    // The input's read and write bits when it is a regular file (pieces are never more
    // readable than their input); 0666 for anything else, such as a pipe. The umask applies.
    unsigned permissions = 0666;
};

} // namespace bw
