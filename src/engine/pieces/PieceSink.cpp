#include "engine/pieces/PieceSink.h"

#include "core/PathFunctions.h"
#include "engine/pieces/GroupWriter.h"
#include "engine/pieces/PieceQueue.h"

namespace bw {

Problem WriteProblem(int error, bool removed, const QString& piecePath, const QString& inputPath,
                     std::int64_t offset) {
    return Problem{.stage = Problem::Stage::WritePiece,
                   .error = error,
                   .inputPath = inputPath,
                   .piecePath = piecePath,
                   .pieceRemoved = removed,
                   .offset = offset};
}

void PieceParts::name(Problem& problem) const {
    if (problem.part != Problem::PiecePart::None || m_count == 0)
        return;
    Problem::PiecePart part = m_parts[0].part;
    for (int i = 1; i < m_count && m_parts[std::size_t(i)].start <= problem.offset; ++i)
        part = m_parts[std::size_t(i)].part;
    problem.part = part;
}

FilePieceSink::FilePieceSink(NameFor nameFor, PieceSource source, GroupNames groupNames)
    : m_nameFor(std::move(nameFor))
    , m_source(std::move(source))
    , m_groupNames(std::move(groupNames)) {
    if (PieceQueue::inUse())
        m_queue = std::make_unique<PieceQueue>();
}

FilePieceSink::~FilePieceSink() = default;

// A group's pieces go to the groups' writer thread, not to the writer threads of whole pieces:
// they are written a buffer at a time, the groups taking turns.
std::unique_ptr<PieceSink> FilePieceSink::forGroup(const QString& group) {
    if (m_queue) {
        if (!m_groups)
            m_groups = std::make_shared<GroupWriter>(PieceQueue::startsWhenFull());
        return std::make_unique<GroupPieceSink>(m_groups, m_groupNames(group), m_source,
                                                m_groupNames);
    }
    return std::make_unique<FilePieceSink>(m_groupNames(group), m_source, m_groupNames);
}

// A piece is only reserved here when the one before it was created in its folder; the first in
// a folder is created at once, after the pieces before it are named.
void FilePieceSink::begin(std::int64_t number) {
    m_written = 0;
    const PieceName name = m_nameFor(number);
    const QString folder = GetFolderPath(name.path, QLatin1Char('/'));
    if (m_queue) {
        throwLateFailure();
        if (m_queue->holdsEnds() || (m_createdIn && folder == *m_createdIn)) {
            m_file.reserve(name, m_source);
            return;
        }
        m_queue->waitUntilEmpty();
        throwLateFailure();
    }
    m_file.open(name, m_source);
    m_createdIn = folder;
}

bool FilePieceSink::holdEnds(AwaitEnd awaitEnd) {
    if (!m_queue)
        return false;
    m_queue->holdEnds(std::move(awaitEnd));
    return true;
}

void FilePieceSink::endHeld(const std::optional<QByteArray>& ending) {
    if (m_queue)
        m_queue->endHeld(ending);
}

bool FilePieceSink::finishWhole(PooledBuffer& bytes, qsizetype bufferSize, qsizetype size,
                                const PieceParts& parts) {
    if (!takesWhole())
        return false;
    throwLateFailure();
    m_queue->hand(m_file.takeReserved(), bytes, bufferSize, size, parts);
    return true;
}

// A reserved piece whose bytes must reach its file before it is complete.
void FilePieceSink::createReserved() {
    if (!m_file.isReserved())
        return;
    m_queue->waitUntilEmpty();
    throwLateFailure();
    m_file.create();
}

void FilePieceSink::throwLateFailure() const {
    if (std::optional<Problem> problem = m_queue->failure())
        throw ProblemError(std::move(*problem));
}

FilePieceSink::Settled FilePieceSink::settle() {
    Settled settled;
    if (m_queue)
        settled.problem = m_queue->settle(settled.lost);
    if (m_groups) {
        std::int64_t lost = 0;
        std::optional<Problem> problem = m_groups->settle(lost);
        settled.lost += lost;
        if (!settled.problem)
            settled.problem = std::move(problem);
    }
    return settled;
}

// A piece that cannot be written whole is no piece: it is removed before the failure travels.
void FilePieceSink::write(const char* bytes, std::int64_t size) {
    if (m_queue && m_queue->dropsPieces())
        return; // the run's pieces are removed (see endHeld)
    createReserved();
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
    if (m_queue && m_queue->dropsPieces()) {
        m_file.discard();
        return;
    }
    createReserved();
    const PieceFile::Closing closing = m_file.close();
    if (closing.error != 0)
        fail(closing.error, closing.removed);
}

void FilePieceSink::fail(int error, bool removed) const {
    throw ProblemError(WriteProblem(error, removed, m_file.path(), m_source.inputPath, m_written));
}

} // namespace bw
