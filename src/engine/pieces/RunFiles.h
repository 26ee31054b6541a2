#pragma once

#include "core/Problem.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace bw {

// A file as the system knows it, whatever the spelling of the path that led to it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

inline FileIdentity IdentityOf(const struct stat& info) {
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

inline size_t qHash(const FileIdentity& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, id.device, id.inode);
}

// A piece's place among the pieces of its input: every piece of one input in one folder shares
// the base, and numbers tell them apart (path is base with the number's suffix).
struct PieceName {
    QString base;
    std::int64_t number = 1;
    QString path;
};

class FolderLock;
class RunFiles;

// The input whose pieces are being written: what a piece may not replace, and the permission
// bits its pieces are created with.
struct PieceSource {
    RunFiles& run;
    QString inputPath;
    int id = 0; // tells apart two cuttings of one input in a run
    // The input's read and write bits when it is a regular file (pieces are never more
    // readable than their input); 0666 for anything else, such as a pipe. The umask applies.
    unsigned permissions = 0666;
};

// The files of one run: the inputs it reads, by identity, and the pieces it has written, by
// series (folder identity and base name) and the range of numbers written. A piece is never
// written over either; files left by earlier runs are replaced as before. One set per run
// (window or command line), shared by its inputs. Its size grows with the inputs, not with the
// pieces, so an input of millions of pieces costs no memory here.
// It also keeps other runs out of the folders its pieces go to (see lockFolderOf).
// Inputs may be cut side by side: every call may come from any thread. Each takes one lock for
// a moment (a few times a piece), never while waiting for another run's folder.
class RunFiles final {
public:
    RunFiles();
    // Asked when a folder is locked by another run: first with first true, then about ten
    // times a second until the lock is free; false ends the wait. A stop signal interrupts the
    // pause between two questions.
    using FolderWait = std::function<bool(const QString& folder, bool first)>;
    // Without one (the default) a folder that another run writes into is refused at once.
    void setFolderWait(FolderWait wait) { m_folderWait = std::move(wait); }
    // The run keeps the lock of the last folder it locked until it locks another or ends,
    // rather than letting it go whenever no input is writing there: for a run that ends with
    // its process (the tool), whose inputs would otherwise lock a folder anew one after another.
    void keepLastFolder() { m_keepLast = true; }

    // Records a file the run reads. A path that cannot be examined is left out: there is
    // nothing at it that a piece could overwrite. What the path leads to, when it was examined.
    std::optional<struct stat> addInput(const QString& path);
    // Records inputPath (see addInput) for one cutting of it; returns how its pieces are written.
    PieceSource source(const QString& inputPath);
    // The same for the input as it was opened (fstat of its descriptor), without looking it up.
    PieceSource source(const QString& inputPath, const struct stat& opened);

    // Why a piece may not be written (with the path of the other file concerned); nothing when
    // it may be. By its name: another cutting of the run wrote a piece of that name. By the
    // identity of the file already at its name: an input of the run.
    struct Refusal {
        Problem::Refusal why;
        QString other;
    };
    std::optional<Refusal> seriesRefusal(const PieceName& name, const PieceSource& source);
    // By the file already at a piece's name (looked at with lstat): an input of the run, or a
    // file changed after since (see heldSince). Such a file is no earlier run's piece: another
    // program wrote it meanwhile, or it is a piece of this run whose name the file system does
    // not tell from this one (one that ignores letter case, where "A" and "a" are one name).
    std::optional<Refusal> fileRefusal(const struct stat& file, const struct timespec& since) const;
    // Records a piece created for source.
    void addPiece(const PieceName& name, const PieceSource& source);
    // Makes held the lock on the folder of piecePath, so that no other run writes pieces there
    // until it is let go (an input's writer holds it for all of that input's pieces, and lets
    // go when it ends or moves to another folder). The pieces of the run in one folder share
    // one lock; a lock held on another folder is let go first, so two runs never wait for each
    // other. Returns why the pieces cannot be written now: another run holds the folder
    // (FolderBusy: no wait was possible, see setFolderWait) or the wait was ended (WaitStopped). A
    // folder that cannot be opened for reading is written without a lock.
    // since: from when the run has written into the folder, when it first held its lock (another
    // run may have written there until then), or when the run began.
    std::optional<Problem::Refusal> lockFolderOf(const QString& piecePath,
                                                 std::shared_ptr<FolderLock>& held,
                                                 struct timespec& since);

private:
    PieceSource sourceOf(const QString& inputPath, const struct stat* info);
    // The name is the base without its folder, or all of it when the folder could not be
    // examined; the base is kept whole, as the pieces share it.
    struct SeriesKey {
        FileIdentity folder; // zero when the folder could not be examined
        QString base;
        qsizetype nameFrom = 0;
        QStringView name() const { return QStringView(base).sliced(nameFrom); }
        friend bool operator==(const SeriesKey& a, const SeriesKey& b) {
            return a.folder == b.folder && a.name() == b.name();
        }
        friend size_t qHash(const SeriesKey& key, size_t seed = 0) noexcept {
            return qHashMulti(seed, key.folder, key.name());
        }
    };
    struct Series {
        int source = 0;
        QString inputPath;
        std::int64_t first = 0;
        std::int64_t last = 0;
    };

    SeriesKey seriesKeyOf(const QString& base);
    // The folder as it is spelled, examined once; zero when that failed.
    FileIdentity folderIdentity(const QString& folder);
    struct Locks; // the folder locks held, by folder
    // Held: held is the run's lock on the folder, shared or new (mine, made when first needed).
    // Busy: another run holds it. Leaving: the run's lock is being let go of.
    enum class Take { Held, Busy, Leaving };
    Take tryTake(const QString& folder, FileIdentity id, std::shared_ptr<FolderLock>& mine,
                 std::shared_ptr<FolderLock>& held);
    bool waitForLock(const QString& folder, FileIdentity id, std::shared_ptr<FolderLock>& mine,
                     std::shared_ptr<FolderLock>& held);
    // The series of base, or null when none was begun. Every piece asks twice for the same
    // base, so the last answer is kept, with its key (m_lastKey), which a new series takes.
    Series* seriesOf(const QString& base);

    // When the run began, and when it first held each folder it locked (another run may have
    // written there until then): the clock as it was, not the coarser one the file system
    // stamps files with, so a file changed before never counts as changed since.
    static struct timespec Now();
    mutable std::mutex m_mutex; // everything below but m_locks, m_folderWait and m_keepLast
    struct timespec m_began = Now();
    QHash<FileIdentity, struct timespec> m_firstHeld;

    QHash<FileIdentity, QString> m_inputs;
    QHash<SeriesKey, qsizetype> m_seriesIndex;
    std::deque<Series> m_series;            // grows without moving what it holds
    QHash<QString, FileIdentity> m_folders; // by spelling, so a folder is examined once
    int m_sources = 0;
    std::optional<QString> m_lastBase; // see seriesOf
    SeriesKey m_lastKey;
    qsizetype m_lastIndex = -1;
    std::shared_ptr<Locks> m_locks; // shared with the locks, which leave it as they go
    FolderWait m_folderWait;
    bool m_keepLast = false;
    std::shared_ptr<FolderLock> m_kept; // see keepLastFolder
};

} // namespace bw
