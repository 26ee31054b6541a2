#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceFile.h"
#include "engine/pieces/PieceSink.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace bw {

// The file work of the groups' pieces of one input (creating each, writing it, naming it), done
// by a writer thread of its own in the order it is handed over, so that the cutting thread only
// fills buffers. Many groups take turns, so the work is a stream of small steps rather than
// whole pieces (see PieceQueue): the cutter appends them, each group's bytes with them, to one
// batch at a time, written in a row where its caches keep it, and hands the writer whole
// batches. The writer gathers each piece's bytes until it has a buffer of them to write. The
// batches waiting are bounded; the cutter waits while they are at the bound. The first step
// that fails is kept, with the problem it would have raised on the calling thread; no piece is
// named after it, and every piece it reaches is removed.
class GroupWriter final {
public:
    // A piece's file, shared by the sink that fills it and the steps handed over for it: only
    // the writer thread touches it while steps for it wait.
    struct Piece {
        PieceFile file;
        QString inputPath;
        qint64 written = 0;    // bytes that reached the file
        PooledBuffer gathered; // bytes handed over and not yet written, while there are any
        qsizetype gatheredSize = 0;
        // Writes the bytes gathered; 0 or the error.
        int writeGathered();
    };
    using PiecePtr = std::shared_ptr<Piece>;

    // whenFull: the writer starts only once the batches waiting fill the bound or are waited
    // for, so that they queue up behind the one it takes (for the tests).
    explicit GroupWriter(bool whenFull = false);
    ~GroupWriter(); // does the work handed over
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    void create(PiecePtr piece, PieceFile::Reserved reserved);
    // Hands over a copy of the bytes.
    void write(const PiecePtr& piece, const char* bytes, qsizetype size);
    // Names the complete piece, after the steps before it.
    void name(PiecePtr piece);
    // Lets go of the unfinished piece, which is removed.
    void discard(PiecePtr piece);

    // The problem of the step that failed, once one did.
    std::optional<Problem> failure() const;
    // Hands over the steps not yet handed and waits until they are done; the bytes gathered
    // for a piece may still wait (see Piece::writeGathered).
    void waitUntilEmpty();
    // Waits as waitUntilEmpty(); the problem of the step that failed, and how many pieces were
    // completed and not named.
    std::optional<Problem> settle(std::int64_t& lost);

    // The folder of the last piece created on the calling thread, which only it asks for.
    const std::optional<QString>& createdIn() const { return m_createdIn; }
    void setCreatedIn(QString folder) { m_createdIn = std::move(folder); }

private:
    enum class Kind : std::uint8_t { Create, Write, Name, Discard };
    struct Step {
        Kind kind;
        qsizetype at = 0; // its bytes in the batch
        qsizetype size = 0;
        PiecePtr piece;                                // kept while the step waits
        std::unique_ptr<PieceFile::Reserved> reserved; // to create
    };
    struct Batch {
        std::vector<Step> steps;
        std::unique_ptr<char[]> bytes;
        qsizetype used = 0;
    };
    using BatchPtr = std::unique_ptr<Batch>;

    Step& add(Kind kind, PiecePtr piece);
    void handOpen();
    BatchPtr freshBatch();
    void run();
    void performAll(Batch& batch);
    std::optional<Problem> perform(Step& step, const char* bytes);
    std::optional<Problem> gather(Piece& piece, const char* bytes, qsizetype size);
    void letGoOfGathered(Piece& piece);
    void done(BatchPtr batch);
    bool mayStart() const;
    bool isFull() const;
    bool isHalfEmpty() const;

    const bool m_whenFull;
    std::optional<QString> m_createdIn;
    BatchPtr m_open;                   // the calling thread's, being filled
    std::atomic<bool> m_failed{false}; // seen without the lock, as it is asked for each step
    mutable std::mutex m_mutex;
    std::condition_variable m_work; // batches to take, or the end
    std::condition_variable m_room; // room for batches, or none left
    std::deque<BatchPtr> m_batches;
    std::size_t m_heldSteps = 0;    // by the batches waiting and the one taken
    std::vector<BatchPtr> m_spares; // batches done, for the next ones
    bool m_busy = false;            // the writer has taken a batch
    bool m_ending = false;
    int m_awaited = 0; // threads waiting for room or for the end of the batches
    std::optional<Problem> m_failure;
    std::int64_t m_lost = 0;
    // The writer thread's alone: what came of the batch it takes, and the gathering buffers.
    std::optional<Problem> m_problem;
    std::int64_t m_lostNow = 0;
    std::vector<PooledBuffer> m_gatherers; // free ones, for the next pieces
    int m_gathering = 0;                   // held by pieces
    std::thread m_thread;
};

// A group's pieces through the run's GroupWriter: the checks that need the run's state are
// done here, on the calling thread, as FilePieceSink does; the files are created, written and
// named by the writer, the first piece in each folder excepted (created here, once the work
// before it is done, so that a folder where nothing can be created is reported at once).
// Taking back the end of a piece (readBack, cutBack) waits for the work on it.
class GroupPieceSink final : public PieceSink {
public:
    GroupPieceSink(std::shared_ptr<GroupWriter> writer, FilePieceSink::NameFor nameFor,
                   PieceSource source, FilePieceSink::GroupNames groupNames);

    void begin(std::int64_t number) override;
    void write(const char* bytes, std::int64_t size) override;
    void finish() override;
    bool writesLater() const override { return true; }
    void discard() override;
    void readBack(std::int64_t offset, char* bytes, std::int64_t size) override;
    void cutBack(std::int64_t size) override;
    std::unique_ptr<PieceSink> forGroup(const QString& group) override;

private:
    void throwFailure() const;
    GroupWriter::Piece& waitForPiece();
    [[noreturn]] void fail(int error, bool removed) const;

    std::shared_ptr<GroupWriter> m_writer;
    FilePieceSink::NameFor m_nameFor;
    PieceSource m_source;
    FilePieceSink::GroupNames m_groupNames;
    PieceFile m_checks;            // reserves each piece for the writer to create
    GroupWriter::PiecePtr m_piece; // the open one
};

} // namespace bw
