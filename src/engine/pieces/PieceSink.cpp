#include "engine/pieces/PieceSink.h"

namespace bw {

FilePieceSink::FilePieceSink(NameFor nameFor, PieceSource source, GroupNames groupNames)
    : m_nameFor(std::move(nameFor))
    , m_source(std::move(source))
    , m_groupNames(std::move(groupNames)) {}

std::unique_ptr<PieceSink> FilePieceSink::forGroup(const QString& group) {
    return std::make_unique<FilePieceSink>(m_groupNames(group), m_source, m_groupNames);
}

void FilePieceSink::begin(std::int64_t number) {
    m_written = 0;
    m_file.open(m_nameFor(number), m_source);
}

// A piece that cannot be written whole is no piece: it is removed before the failure travels.
void FilePieceSink::write(const char* bytes, std::int64_t size) {
    if (const int error = m_file.write(bytes, size, m_written))
        fail(error, m_file.discard()); // the file keeps its path for the report
}

void FilePieceSink::readBack(std::int64_t offset, char* bytes, std::int64_t size) {
    if (const int error = m_file.readAt(offset, bytes, size))
        fail(error, m_file.discard());
}

void FilePieceSink::cutBack(std::int64_t size) {
    if (const int error = m_file.truncate(size))
        fail(error, m_file.discard());
    m_written = size;
}

void FilePieceSink::finish() {
    const PieceFile::Closing closing = m_file.close();
    if (closing.error != 0)
        fail(closing.error, closing.removed);
}

void FilePieceSink::fail(int error, bool removed) const {
    throw ProblemError(Problem{.stage = Problem::Stage::WritePiece,
                               .error = error,
                               .inputPath = m_source.inputPath,
                               .piecePath = m_file.path(),
                               .pieceRemoved = removed,
                               .offset = m_written});
}

} // namespace bw
