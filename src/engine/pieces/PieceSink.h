#pragma once

#include "core/Problem.h"
#include "engine/pieces/PieceFile.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace bw {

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
};

// Pieces as files, opened through PieceFile, so a piece is never written over a file of the run
// nor through a link, and one that fails is removed. Each piece's name is asked for when it
// begins (so a change of where pieces go applies from the next piece on).
class FilePieceSink final : public PieceSink {
public:
    using NameFor = std::function<PieceName(std::int64_t number)>;
    using GroupNames = std::function<NameFor(const QString& group)>;
    FilePieceSink(NameFor nameFor, PieceSource source, GroupNames groupNames = {});

    void begin(std::int64_t number) override;
    void write(const char* bytes, std::int64_t size) override;
    void finish() override;
    void discard() override { m_file.discard(); }
    void readBack(std::int64_t offset, char* bytes, std::int64_t size) override;
    void cutBack(std::int64_t size) override;
    // Named by the groupNames given, with the same source, so the run's checks apply.
    std::unique_ptr<PieceSink> forGroup(const QString& group) override;

private:
    [[noreturn]] void fail(int error, bool removed) const;

    NameFor m_nameFor;
    PieceSource m_source;
    GroupNames m_groupNames;
    PieceFile m_file;
    qint64 m_written = 0; // bytes of the piece on disk
};

} // namespace bw
