#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceFile.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace bw {

class GroupWriter;
class PieceQueue;

// Where each part of a piece begins, so that a failure names the part its first lost byte
// belongs to (the mark of unicode pieces counts with the first part).
class PieceParts final {
public:
    void clear() { m_count = 0; }
    void begin(std::int64_t start, Problem::PiecePart part) {
        if (m_count < int(m_parts.size()))
            m_parts[std::size_t(m_count++)] = Part{start, part};
    }
    // Gives problem the part of its offset, unless it names one or the piece has no parts.
    void name(Problem& problem) const;

private:
    struct Part {
        std::int64_t start;
        Problem::PiecePart part;
    };
    std::array<Part, 5> m_parts{};
    int m_count = 0;
};

// The problem of a piece whose write or naming failed: offset is its bytes that reached its
// file; removed, whether the piece is gone.
Problem WriteProblem(int error, bool removed, const QString& piecePath, const QString& inputPath,
                     std::int64_t offset);

// Where the pieces go, one at a time: begin(n) starts piece n, write() adds bytes, finish()
// completes it and discard() removes an unfinished one (also after a failure); readBack() and
// cutBack() take back the end of the open piece, to move it to the next one. Throws
// ProblemError (a piece stage); a failed write's problem gives as its offset the piece's bytes
// that were taken. PieceWriter buffers for it, so a write is large.
class PieceSink {
public:
    virtual ~PieceSink() = default;
    virtual void begin(std::int64_t number) = 0;
    virtual void write(const char* bytes, std::int64_t size) = 0;
    virtual void finish() = 0;
    virtual void discard() = 0;
    // Copies size bytes of the open piece, from offset on, into bytes.
    virtual void readBack(std::int64_t offset, char* bytes, std::int64_t size) = 0;
    // Cuts the open piece back to its first size bytes; write() goes on from there.
    virtual void cutBack(std::int64_t size) = 0;
    // A sink for the pieces of one group of records, named by group (a safe file-name part,
    // see GroupFileName), beside this one's. Each has a piece of its own open at a time.
    virtual std::unique_ptr<PieceSink> forGroup(const QString& group) = 0;
    // Whether the bytes written reach the file later, on another thread (as a group's do where
    // there are writer threads), which gathers them: writes may then be small (see
    // RecordGroups::kLaterPieceBuffer). Written at once, each write costs a call to the system.
    virtual bool writesLater() const { return false; }
    // Whether finishWhole() would take the open piece now.
    virtual bool takesWhole() const { return false; }
    // Completes the open piece, all of whose size bytes are at the start of bytes (a buffer of
    // bufferSize), none written yet, when the sink can do so later, elsewhere: it then takes
    // the buffer, puts a fresh one of that size in its place and returns true. A failure of
    // that piece is then reported by a later begin(), finish() or write(), or at the end.
    virtual bool finishWhole(PooledBuffer& /*bytes*/, qsizetype /*bufferSize*/, qsizetype /*size*/,
                             const PieceParts& /*parts*/) {
        return false;
    }
    // The pieces completed from now on are held unnamed until endHeld(): the bytes that end
    // each are not known yet, and it adds them (see PieceQueue::holdEnds; awaitEnd is asked
    // where the sink must wait for them meanwhile). False when the sink cannot hold pieces:
    // they are then completed as they are.
    using AwaitEnd = std::function<std::optional<QByteArray>()>;
    virtual bool holdEnds(AwaitEnd /*awaitEnd*/) { return false; }
    // Completes the held pieces with ending, or without one removes them.
    virtual void endHeld(const std::optional<QByteArray>& /*ending*/) {}
};

// Pieces as files, opened through PieceFile, so a piece is never written over a file of the run
// nor through a link, and one that fails is removed. Each piece's name is asked for when it
// begins (so a change of where pieces go applies from the next piece on).
// Complete pieces held whole in memory are created, written and named on the writer threads (see
// PieceQueue) while the cutting goes on; the checks that need the run's state stay on the
// calling thread. A piece that reaches its file before it is complete is created there, once
// the pieces before it are named, and so is the first piece in each folder, so that a folder
// where nothing can be created is reported as soon as it is met. The groups' pieces are
// written by a writer thread of their own (see GroupWriter), in the same way.
class FilePieceSink final : public PieceSink {
public:
    using NameFor = std::function<PieceName(std::int64_t number)>;
    using GroupNames = std::function<NameFor(const QString& group)>;
    FilePieceSink(NameFor nameFor, PieceSource source, GroupNames groupNames = {});
    ~FilePieceSink() override;
    FilePieceSink(const FilePieceSink&) = delete;
    FilePieceSink& operator=(const FilePieceSink&) = delete;

    void begin(std::int64_t number) override;
    void write(const char* bytes, std::int64_t size) override;
    void finish() override;
    void discard() override { m_file.discard(); }
    void readBack(std::int64_t offset, char* bytes, std::int64_t size) override;
    void cutBack(std::int64_t size) override;
    // Named by the groupNames given, with the same source, so the run's checks apply.
    std::unique_ptr<PieceSink> forGroup(const QString& group) override;
    bool takesWhole() const override { return m_queue && m_file.isReserved(); }
    bool finishWhole(PooledBuffer& bytes, qsizetype bufferSize, qsizetype size,
                     const PieceParts& parts) override;
    // Held pieces are written by the writer threads, where every piece then goes whole, the
    // first in a folder too: a folder where nothing can be created is then reported a few
    // pieces later, as a late failure.
    bool holdEnds(AwaitEnd awaitEnd) override;
    void endHeld(const std::optional<QByteArray>& ending) override;

    // Waits until the pieces handed to the writer threads are named. problem: the first of them
    // that failed (the pieces after it were dropped unnamed); lost: how many were not named.
    struct Settled {
        std::optional<Problem> problem;
        std::int64_t lost = 0;
    };
    Settled settle();

private:
    void createReserved();
    void throwLateFailure() const;
    [[noreturn]] void fail(int error, bool removed) const;

    std::unique_ptr<PieceQueue> m_queue;   // none when all is written on this thread
    std::shared_ptr<GroupWriter> m_groups; // the groups' pieces', once there is one
    std::optional<QString> m_createdIn;    // the folder of the last piece created here
    NameFor m_nameFor;
    PieceSource m_source;
    GroupNames m_groupNames;
    PieceFile m_file;
    qint64 m_written = 0; // bytes of the piece on disk
};

} // namespace bw
