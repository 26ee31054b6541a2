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

// The file work of the groups' pieces of one input (creating each, writing it a buffer at a
// time, naming it), done by a writer thread of its own in the order it is handed over, so that
// the cutting thread only fills buffers. Many groups take turns, so this is one stream of small
// steps rather than whole pieces (see PieceQueue). The bytes waiting are bounded; the cutter
// waits while they are at the bound. The first step that fails is kept, with the problem it
// would have raised on the calling thread; no piece is named after it, and every piece it
// reaches is removed.
class GroupWriter final {
public:
    // A piece's file, shared by the sink that fills it and the steps handed over for it: only
    // the writer thread touches it while steps for it wait.
    struct Piece {
        PieceFile file;
        QString inputPath;
        qint64 written = 0; // bytes that reached the file
    };
    using PiecePtr = std::shared_ptr<Piece>;

    // whenFull: the writer starts only once the steps waiting fill the bound or are waited
    // for, so that they queue up behind the one it takes (for the tests).
    explicit GroupWriter(bool whenFull = false);
    ~GroupWriter(); // does the work handed over
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    void create(PiecePtr piece, PieceFile::Reserved reserved);
    // Hands over a copy of the bytes.
    void write(PiecePtr piece, const char* bytes, qsizetype size);
    // Names the complete piece, after the steps before it.
    void name(PiecePtr piece);

    // The problem of the step that failed, once one did.
    std::optional<Problem> failure() const;
    void waitUntilEmpty();
    // Waits as waitUntilEmpty(); the problem of the step that failed, and how many pieces were
    // completed and not named.
    std::optional<Problem> settle(std::int64_t& lost);

    // The folder of the last piece created on the calling thread, which only it asks for.
    const std::optional<QString>& createdIn() const { return m_createdIn; }
    void setCreatedIn(QString folder) { m_createdIn = std::move(folder); }

private:
    enum class Kind { Create, Write, Name };
    struct Step {
        Kind kind;
        PiecePtr piece;
        std::unique_ptr<PieceFile::Reserved> reserved; // to create
        PooledBuffer buffer;                           // the bytes to write: a copy
        std::unique_ptr<char[]> copy;                  // or one of another size
        qsizetype size = 0;
        const char* bytes() const { return buffer ? buffer.get() : copy.get(); }
    };

    PooledBuffer hand(Step step, bool spare = false);
    void run();
    static std::optional<Problem> perform(Step& step);
    void done(PooledBuffer buffer, qsizetype size, bool lostPiece, std::optional<Problem> problem);
    bool mayStart() const;
    bool isFull() const;
    bool isHalfEmpty() const;

    const bool m_whenFull;
    std::optional<QString> m_createdIn;
    std::atomic<bool> m_failed{false}; // seen without the lock, as it is asked for each step
    mutable std::mutex m_mutex;
    std::condition_variable m_work; // steps to take, or the end
    std::condition_variable m_room; // room for steps, or none left
    std::deque<Step> m_steps;
    std::size_t m_heldBytes = 0; // by the steps waiting and the one taken
    bool m_busy = false;         // the writer has taken a step
    bool m_ending = false;
    int m_awaited = 0; // threads waiting for room or for the end of the steps
    std::optional<Problem> m_failure;
    std::int64_t m_lost = 0;
    std::vector<PooledBuffer> m_spares; // copies written, for the next ones
    PooledBuffer m_spare;               // the calling thread's next copy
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
    void discard() override { m_piece.reset(); } // removed once the writer is done with it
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
