#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceFile.h"
#include "engine/pieces/PieceSink.h"

#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <vector>

namespace bw {

// The complete pieces of one input, created, written and named on the one writer thread of the
// process in the order they are handed over, while the input is cut: the kernel's work for
// each piece (creating, writing and naming its file) then no longer holds up the cutting.
// A few pieces wait at most, each in its buffer, so memory stays small. The first piece that
// fails is kept, with the problem its writing on the calling thread would have raised; the
// pieces after it are dropped unnamed.
class PieceQueue final {
public:
    struct Piece {
        PieceFile::Reserved file;
        PooledBuffer bytes;
        qsizetype size = 0;
        PieceParts parts;
    };

    PieceQueue() = default;
    ~PieceQueue(); // waits for the pieces handed over
    PieceQueue(const PieceQueue&) = delete;
    PieceQueue& operator=(const PieceQueue&) = delete;

    // Waits while the writer has as many pieces as it holds.
    void hand(Piece piece);
    // A buffer of bytes for the next piece: one the writer gave back, or a new one.
    PooledBuffer spare(std::size_t bytes);
    // The first piece that failed, once one did.
    std::optional<Problem> failure() const;
    // Waits until every piece handed over is named or dropped.
    void waitUntilEmpty();
    // Waits as waitUntilEmpty(); the problem of the piece that failed, and how many pieces
    // were not named.
    std::optional<Problem> settle(std::int64_t& lost);

    // Whether pieces are handed to the writer thread (see SetPieceWriting): by default when
    // there is more than one core to run it on (on one, handing over only costs).
    static bool inUse();

private:
    friend class PieceWriterThread;
    bool m_handed = false; // the writer thread has been asked for
    // What the writer thread changes, under its lock.
    int m_pending = 0;
    std::int64_t m_lost = 0;
    std::optional<Problem> m_failure;
    std::vector<PooledBuffer> m_spares;
};

// Where complete pieces are written: on the writer thread where there is more than one core
// (the default), always there, or always on the thread that cuts. The tests and fuzz targets
// use it to compare the two ways; WriterThreadWhenFull makes the writer start only once the
// queue is full or waited for, so that pieces are always waiting behind the one it writes.
enum class PieceWriting { Auto, WriterThread, WriterThreadWhenFull, CallingThread };
void SetPieceWriting(PieceWriting way);

} // namespace bw
