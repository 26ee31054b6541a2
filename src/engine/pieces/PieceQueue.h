#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceFile.h"
#include "engine/pieces/PieceSink.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace bw {

// The complete pieces of one input, created and written by the writer threads of the process and
// named in the order they are handed over, while the input is cut: the kernel's work for
// each piece (creating, writing and naming its file) then no longer holds up the cutting.
// The pieces waiting are bounded in number and in bytes, so memory stays small. The first piece
// that fails is kept, with the problem its writing on the calling thread would have raised; the
// pieces after it are dropped unnamed.
class PieceQueue final {
public:
    struct Piece {
        PieceFile::Reserved file;
        PooledBuffer buffer;          // the cutter's buffer, taken over for a large piece
        std::unique_ptr<char[]> copy; // or a copy of a small one
        qsizetype size = 0;
        PieceParts parts;
        const char* bytes() const { return buffer ? buffer.get() : copy.get(); }
    };

    PieceQueue() = default;
    ~PieceQueue(); // waits for the pieces handed over
    PieceQueue(const PieceQueue&) = delete;
    PieceQueue& operator=(const PieceQueue&) = delete;

    // Hands over the piece of size bytes held in buffer (of bufferSize bytes), waiting while
    // the writer holds as much as it may. A large piece takes the buffer with it, which is
    // replaced by a spare one; a small one is copied, which costs less than a buffer each.
    void hand(PieceFile::Reserved file, PooledBuffer& buffer, qsizetype bufferSize, qsizetype size,
              const PieceParts& parts);
    // The pieces handed from now on are written but held unnamed: the bytes that end them are
    // not known yet. endHeld() appends those bytes to each and names them, in order, or removes
    // them. Where the queue must wait for them meanwhile (for room, or to empty), it asks
    // awaitEnd for those bytes; awaitEnd must not hand pieces itself.
    using AwaitEnd = PieceSink::AwaitEnd;
    void holdEnds(AwaitEnd awaitEnd);
    // Ends the held pieces with ending, or without one removes them, and every piece handed
    // after: the run's pieces were never pieces, and count as neither named nor lost. Nothing
    // to do when none are held.
    void endHeld(const std::optional<QByteArray>& ending);
    // Whether pieces handed now are held for their end, or removed.
    bool holdsEnds() const { return m_holding || m_dropHeld; }
    bool dropsPieces() const { return m_dropHeld; }
    // The first piece that failed, once one did.
    std::optional<Problem> failure() const;
    // Waits until every piece handed over is named or dropped.
    void waitUntilEmpty();
    // Waits as waitUntilEmpty(); the problem of the piece that failed, and how many pieces
    // were not named.
    std::optional<Problem> settle(std::int64_t& lost);

    // Whether pieces are handed to the writer threads (see SetPieceWriting): by default when
    // there is more than one core to run them on (on one, handing over only costs).
    static bool inUse();
    // Whether the writers start only once their work waiting is at its bound (see
    // PieceWriting::WriterThreadWhenFull).
    static bool startsWhenFull();

private:
    friend class PieceWriters;
    PooledBuffer spare(std::size_t bytes);

    bool m_handed = false;             // the writer threads have been asked for
    std::atomic<bool> m_failed{false}; // seen without the lock, as it is asked for each piece
    bool m_holding = false; // pieces handed are held (see holdEnds); changed by this thread
    AwaitEnd m_awaitEnd;
    // What the writer threads change, under their lock.
    int m_pending = 0;
    std::optional<QByteArray> m_ending; // for the held pieces, once known
    bool m_dropHeld = false;            // or they are removed, and those handed after
    std::int64_t m_lost = 0;
    std::optional<Problem> m_failure;
    std::vector<PooledBuffer> m_spares;
};

// Where complete pieces are written: on the writer threads where there is more than one core
// (the default), always there, or always on the thread that cuts. The tests and fuzz targets
// use it to compare the two ways; WriterThreadWhenFull makes the writers start only once the
// queue is full or waited for, so that pieces are always waiting behind the ones they write.
enum class PieceWriting { Auto, WriterThread, WriterThreadWhenFull, CallingThread };
void SetPieceWriting(PieceWriting way);

} // namespace bw
