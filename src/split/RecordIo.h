#pragma once

#include "core/ErrorReport.h"
#include "split/Buffers.h"
#include "split/InputFile.h"
#include "split/PieceFile.h"
#include "split/RFTSFSO.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The two ends of the record cutter: a stream of input bytes and the pieces it writes. Both are
// small interfaces over the engine's input and piece files, so other readers and writers can
// stand in.
namespace bw {

// Input bytes in order. read() gives up to size bytes, 0 only at the end; throws Failure.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t read(char* buffer, std::int64_t size) = 0;
    // The whole input's size when known (a regular file), else 0; for progress only.
    virtual std::int64_t sizeHint() const { return 0; }
    // The text's kind when the source has taken the byte-order mark off itself; nothing when
    // its bytes start with the mark, if there is one.
    virtual std::optional<TextKind> markRead() const { return std::nullopt; }
};

// An input file read once as a stream (see InputFile): its mark is already read.
class InputSource final : public ByteSource {
public:
    explicit InputSource(InputFile& file)
        : m_file(file) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        return m_file.read(buffer, qsizetype(size));
    }
    std::int64_t sizeHint() const override { return m_file.size(); }
    std::optional<TextKind> markRead() const override { return m_file.kind(); }

private:
    InputFile& m_file;
};

// A piece that could not be created, written or removed; the description is the reason alone.
class PieceFailure final : public Failure {
public:
    PieceFailure(const QString& path, const QString& description)
        : Failure(description)
        , m_path(path) {}
    QString path() const { return m_path; }

private:
    QString m_path;
};

// Where the pieces go, one at a time: begin(n) starts piece n, write() adds bytes, finish()
// completes it and discard() removes an unfinished one. Throws PieceFailure.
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
