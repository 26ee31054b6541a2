#pragma once

#include "engine/input/InputFile.h"

#include <cstdint>
#include <memory>

// A stream of input bytes: the engine's input files, or anything that stands in for them.
namespace bw {

// Input bytes in order. read() gives up to size bytes, 0 only at the end; throws Failure.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t read(char* buffer, std::int64_t size) = 0;
    // The whole input's size when known (a regular file), else 0; for progress only.
    virtual std::int64_t sizeHint() const { return 0; }
    // Copies up to size bytes that lie `ahead` bytes past those read() has given, without
    // taking them; 0 at the end, -1 when the source cannot look ahead (a pipe).
    virtual std::int64_t peek(std::int64_t /*ahead*/, char* /*buffer*/, std::int64_t /*size*/) {
        return -1;
    }
    // Looks at the bytes from `ahead` on, to the end, without taking them (see
    // InputFile::lookMapped); Unmapped when the source cannot.
    virtual MappedLook lookMapped(std::int64_t /*ahead*/, std::int64_t /*step*/,
                                  const MappedStep& /*look*/) {
        return MappedLook::Unmapped;
    }
    // Takes bytes where the system holds them instead of copying them out (see LookMapped), as
    // far as pass takes them; read() goes on after them. Unmapped when the source cannot.
    virtual MappedLook passMapped(std::int64_t /*step*/, const MappedPass& /*pass*/) {
        return MappedLook::Unmapped;
    }
    // How many reads so far had to wait for their bytes (see InputFile::waits).
    virtual std::int64_t waits() const { return 0; }
    // The bytes from `ahead` bytes past those read() has given, as a source of their own that
    // another thread may read while this one is read; null when the source cannot (only a
    // regular file can).
    virtual std::unique_ptr<ByteSource> fork(std::int64_t /*ahead*/) { return nullptr; }
};

// A regular input file read from a place of its own, independently of its other readers.
class FileAtSource final : public ByteSource {
public:
    FileAtSource(const InputFile& file, std::int64_t at)
        : m_file(file)
        , m_at(at) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        const std::int64_t got = m_file.readAt(m_at, buffer, qsizetype(size));
        m_at += got;
        return got;
    }
    std::int64_t sizeHint() const override { return m_file.size(); }
    MappedLook passMapped(std::int64_t step, const MappedPass& pass) override {
        return m_file.lookMappedAt(m_at, step, [&](const char* bytes, std::int64_t size) {
            const std::int64_t passed = pass(bytes, size);
            m_at += passed;
            return passed == size;
        });
    }

private:
    const InputFile& m_file;
    std::int64_t m_at;
};

// An input file read once as a stream (see InputFile).
class InputSource final : public ByteSource {
public:
    explicit InputSource(InputFile& file)
        : m_file(file) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        return m_file.read(buffer, qsizetype(size));
    }
    std::int64_t sizeHint() const override { return m_file.size(); }
    std::int64_t peek(std::int64_t ahead, char* buffer, std::int64_t size) override {
        return m_file.peek(ahead, buffer, qsizetype(size));
    }
    MappedLook lookMapped(std::int64_t ahead, std::int64_t step, const MappedStep& look) override {
        return m_file.lookMapped(ahead, step, look);
    }
    std::int64_t waits() const override { return m_file.waits(); }
    std::unique_ptr<ByteSource> fork(std::int64_t ahead) override {
        if (!m_file.isRegular())
            return nullptr;
        return std::make_unique<FileAtSource>(m_file, m_file.bytesRead() + ahead);
    }

private:
    InputFile& m_file;
};

} // namespace bw
