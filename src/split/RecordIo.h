#pragma once

#include "core/ErrorReport.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// The two ends of the record cutter: a stream of input bytes and the pieces it writes. Both are
// small interfaces over plain file descriptors, so other readers and writers can stand in.
namespace bw {

// Input bytes in order. read() gives up to size bytes, 0 only at the end; throws Failure.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t read(char* buffer, std::int64_t size) = 0;
    // The whole input's size when known (a regular file), else 0; for progress only.
    virtual std::int64_t sizeHint() const { return 0; }
};

// Reads an open descriptor; the caller keeps ownership of it.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd);
    std::int64_t read(char* buffer, std::int64_t size) override;
    std::int64_t sizeHint() const override { return m_size; }

private:
    int m_fd;
    std::int64_t m_size = 0;
};

// A piece that could not be created, written or removed.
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

// Pieces as files, their paths given by a function of the piece number. Buffered; one write
// call per megabyte.
class FilePieceSink final : public PieceSink {
public:
    using PathFor = std::function<QString(std::int64_t number)>;
    explicit FilePieceSink(PathFor pathFor);
    ~FilePieceSink() override;
    FilePieceSink(const FilePieceSink&) = delete;
    FilePieceSink& operator=(const FilePieceSink&) = delete;

    void begin(std::int64_t number) override;
    void write(const char* bytes, std::int64_t size) override;
    void finish() override;
    void discard() override;
    // Refuses to begin a piece whose path names the file open as fd (the input being read),
    // which creating the piece would empty. inputName is how the message names it.
    void protect(int fd, const QString& inputName);

    static constexpr std::int64_t kBufferSize = std::int64_t(1) << 20;

private:
    void flush();
    void writeOut(const char* bytes, std::int64_t size);
    [[noreturn]] void fail(int error);

    PathFor m_pathFor;
    QString m_path;
    int m_fd = -1;
    std::unique_ptr<char[]> m_buffer;
    std::int64_t m_used = 0;
    bool m_protected = false;
    std::uint64_t m_inputDevice = 0;
    std::uint64_t m_inputNode = 0;
    QString m_inputName;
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
