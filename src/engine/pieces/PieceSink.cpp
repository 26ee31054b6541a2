#include "engine/pieces/PieceSink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace bw {

FilePieceSink::FilePieceSink(QString seriesBase, PathFor pathFor, PieceSource source)
    : m_seriesBase(std::move(seriesBase))
    , m_pathFor(std::move(pathFor))
    , m_source(std::move(source))
    , m_buffer(TakeBuffer(std::size_t(kBufferSize))) {}

void FilePieceSink::begin(std::int64_t number) {
    m_used = 0;
    m_file.open(PieceName{m_seriesBase, number, m_pathFor(number)}, m_source);
}

void FilePieceSink::write(const char* bytes, std::int64_t size) {
    if (size == 0) // the cutter may pass an empty stretch as two null pointers
        return;
    if (m_used + size > kBufferSize) {
        flush();
        if (size > kBufferSize) { // too large to be worth a copy
            writeOut(bytes, size);
            return;
        }
    }
    std::memcpy(m_buffer.get() + m_used, bytes, std::size_t(size));
    m_used += size;
}

void FilePieceSink::finish() {
    flush();
    const PieceFile::Closing closing = m_file.close();
    if (closing.error != 0)
        throw problem(closing.error, closing.removed);
}

void FilePieceSink::discard() {
    m_used = 0;
    m_file.discard();
}

void FilePieceSink::flush() {
    const std::int64_t used = m_used;
    m_used = 0;
    writeOut(m_buffer.get(), used);
}

void FilePieceSink::writeOut(const char* bytes, std::int64_t size) {
    qint64 written = 0; // the piece is removed on failure, so how much does not matter
    if (const int error = m_file.write(bytes, size, written))
        fail(error);
}

// A piece that cannot be written whole is no piece: it is removed before the failure travels.
void FilePieceSink::fail(int error) {
    m_used = 0;
    const bool removed = m_file.discard(); // the file keeps its path for the report
    throw problem(error, removed);
}

ProblemError FilePieceSink::problem(int error, bool removed) const {
    return ProblemError(Problem{.stage = Problem::Stage::WritePiece,
                                .error = error,
                                .inputPath = m_source.inputPath,
                                .piecePath = m_file.path(),
                                .pieceRemoved = removed});
}

void Utf16LeSink::begin(std::int64_t number) {
    m_target.begin(number);
    m_target.write("\xFF\xFE", 2);
}

// Hand-written rather than QStringEncoder: the text is already checked UTF-8 (the cutter
// decoded it), so this is a straight reshaping without the detour through QString.
void Utf16LeSink::write(const char* bytes, std::int64_t size) {
    char out[8192];
    int used = 0;
    const auto put = [&](char32_t unit) {
        out[used++] = char(unit & 0xFF);
        out[used++] = char(unit >> 8);
    };
    for (std::int64_t i = 0; i < size;) {
        if (used > int(sizeof out) - 4) {
            m_target.write(out, used);
            used = 0;
        }
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const auto next = [&](int k) {
            return char32_t(static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        };
        char32_t code;
        int length;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if (lead < 0xE0) {
            code = (char32_t(lead & 0x1F) << 6) | next(1);
            length = 2;
        } else if (lead < 0xF0) {
            code = (char32_t(lead & 0x0F) << 12) | (next(1) << 6) | next(2);
            length = 3;
        } else {
            code = (char32_t(lead & 0x07) << 18) | (next(1) << 12) | (next(2) << 6) | next(3);
            length = 4;
        }
        if (i + length > size) // never for whole characters; keeps a cut one from overrunning
            break;
        if (code >= 0x10000) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code);
        }
        i += length;
    }
    m_target.write(out, used);
}

} // namespace bw
