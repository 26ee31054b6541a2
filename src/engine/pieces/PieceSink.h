#pragma once

#include "core/Problem.h"
#include "engine/input/Buffers.h"
#include "engine/pieces/PieceFile.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace bw {

// Where the pieces go, one at a time: begin(n) starts piece n, write() adds bytes, finish()
// completes it and discard() removes an unfinished one. Throws ProblemError (a piece stage).
class PieceSink {
public:
    virtual ~PieceSink() = default;
    virtual void begin(std::int64_t number) = 0;
    virtual void write(const char* bytes, std::int64_t size) = 0;
    virtual void finish() = 0;
    virtual void discard() = 0;
};

// Pieces as files, opened through PieceFile, so a piece is never written over a file of the run
// nor through a link, and one that fails is removed. Their paths are a function of the piece
// number; seriesBase stands for all of them in the run's record (see PieceName::base).
// Buffered; one write call per megabyte.
class FilePieceSink final : public PieceSink {
public:
    using PathFor = std::function<QString(std::int64_t number)>;
    FilePieceSink(QString seriesBase, PathFor pathFor, PieceSource source);

    void begin(std::int64_t number) override;
    void write(const char* bytes, std::int64_t size) override;
    void finish() override;
    void discard() override;

    static constexpr std::int64_t kBufferSize = std::int64_t(1) << 20;

private:
    void flush();
    void writeOut(const char* bytes, std::int64_t size);
    [[noreturn]] void fail(int error);
    ProblemError problem(int error, bool removed) const;

    QString m_seriesBase;
    PathFor m_pathFor;
    PieceSource m_source;
    PieceFile m_file;
    PooledBuffer m_buffer;
    std::int64_t m_used = 0;
};

// Turns the UTF-8 it is given into UTF-16LE behind FF FE for the sink it wraps. Every write
// holds whole characters (the cutter writes whole decoded chunks and ASCII).
class Utf16LeSink final : public PieceSink {
public:
    explicit Utf16LeSink(PieceSink& target)
        : m_target(target) {}
    void begin(std::int64_t number) override;
    void write(const char* bytes, std::int64_t size) override;
    void finish() override { m_target.finish(); }
    void discard() override { m_target.discard(); }

private:
    PieceSink& m_target;
};

} // namespace bw
