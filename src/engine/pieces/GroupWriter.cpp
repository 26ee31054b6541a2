#include "engine/pieces/GroupWriter.h"

#include "core/PathFunctions.h"
#include "engine/pieces/PieceSink.h"

#include <algorithm>
#include <pthread.h>
#include <signal.h>
#include <utility>

namespace bw {

namespace {

// A few MiB in flight keep the writer busy while the cutter fills the next buffers; the writer
// is woken once half of that waits, so that it and the cutter wake each other seldom (where
// they share a core, each wake-up also costs the cutter its caches), yet it writes the half
// before the cutter fills the other.
constexpr std::size_t kHeldBytes = std::size_t(4) << 20;
constexpr std::size_t kHeldSteps = 1024;
constexpr std::size_t kWakeBytes = kHeldBytes / 2;
constexpr std::size_t kWakeSteps = kHeldSteps / 2;
// Copies of a group's buffer (RecordGroups::kPieceBuffer) and up to a quarter of it go to
// buffers of this size, of which those written are kept for the next ones.
constexpr qsizetype kCopied = qsizetype(16) << 10;
constexpr std::size_t kSpares = 32;

std::size_t HeldBy(const PooledBuffer& buffer, qsizetype size) {
    return buffer ? buffer.get_deleter().bytes : std::size_t(size);
}

} // namespace

// The thread takes no signals: a stop signal is for the cutting thread, whose waits it must
// interrupt.
GroupWriter::GroupWriter(bool whenFull)
    : m_whenFull(whenFull) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    m_thread = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

GroupWriter::~GroupWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_work.notify_one();
    m_thread.join();
}

void GroupWriter::create(PiecePtr piece, PieceFile::Reserved reserved) {
    Step step{Kind::Create, std::move(piece), {}, {}, {}, 0};
    step.reserved = std::make_unique<PieceFile::Reserved>(std::move(reserved));
    hand(std::move(step));
}

// A group's buffer is copied rather than taken over: the cutter goes on filling its own, which
// stays in its core's caches, while the copy, a buffer the writer has written before, crosses
// to the writer's. One mostly empty (a piece's last) is copied to a buffer of its own size: a
// small piece a record each, of values in turn beyond the pieces open, would otherwise hold a
// whole buffer each while it waits.
void GroupWriter::write(PiecePtr piece, const char* bytes, qsizetype size) {
    Step step{Kind::Write, std::move(piece), {}, {}, {}, size};
    if (size <= kCopied / 4 || size > kCopied) {
        step.copy = std::make_unique_for_overwrite<char[]>(std::size_t(size));
        std::copy_n(bytes, size, step.copy.get());
        hand(std::move(step));
        return;
    }
    step.buffer = m_spare ? std::move(m_spare) : TakeBuffer(std::size_t(kCopied));
    std::copy_n(bytes, size, step.buffer.get());
    m_spare = hand(std::move(step), true);
}

void GroupWriter::name(PiecePtr piece) {
    hand(Step{Kind::Name, std::move(piece), {}, {}, {}, 0});
}

// Once full, the cutter waits for half of it to be written: one wake-up for several steps.
// Returns a spare buffer for the next copy, when asked for and one is there.
PooledBuffer GroupWriter::hand(Step step, bool spare) {
    std::unique_lock lock(m_mutex);
    if (isFull()) {
        ++m_awaited;
        m_work.notify_one();
        m_room.wait(lock, [this] { return isHalfEmpty(); });
        --m_awaited;
    }
    m_heldBytes += HeldBy(step.buffer, step.size);
    m_steps.push_back(std::move(step));
    if (mayStart())
        m_work.notify_one();
    if (!spare || m_spares.empty())
        return {};
    PooledBuffer taken = std::move(m_spares.back());
    m_spares.pop_back();
    return taken;
}

// Once woken, the writer takes every step waiting before it sleeps again.
void GroupWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_ending || mayStart(); });
        if (m_steps.empty())
            return; // ending, with every step done
        do {
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            m_busy = true;
            const bool dropped = m_failure.has_value();
            lock.unlock();
            std::optional<Problem> problem;
            if (!dropped)
                problem = perform(step);
            const bool lostPiece = step.kind == Kind::Name && (dropped || problem);
            PooledBuffer buffer = std::move(step.buffer);
            const std::size_t held = HeldBy(buffer, step.size);
            step = Step{}; // a piece no longer wanted is removed, here and not under the lock
            lock.lock();
            done(std::move(buffer), qsizetype(held), lostPiece, std::move(problem));
        } while (!m_steps.empty());
    }
}

std::optional<Problem> GroupWriter::perform(Step& step) {
    Piece& piece = *step.piece;
    try {
        switch (step.kind) {
        case Kind::Create:
            piece.file.create(std::move(*step.reserved));
            break;
        case Kind::Write:
            if (const int error = piece.file.write(step.bytes(), step.size, piece.written))
                return WriteProblem(error, piece.file.discard(), piece.file.path(), piece.inputPath,
                                    piece.written);
            break;
        case Kind::Name:
            if (const PieceFile::Closing closing = piece.file.close(); closing.error != 0)
                return WriteProblem(closing.error, closing.removed, piece.file.path(),
                                    piece.inputPath, piece.written);
            break;
        }
    } catch (const ProblemError& failure) { // refused or not created: as it was raised
        return failure.problem();
    }
    return std::nullopt;
}

// Under the lock, after a step: what it came to, and its buffer for the cutter's next one.
void GroupWriter::done(PooledBuffer buffer, qsizetype held, bool lostPiece,
                       std::optional<Problem> problem) {
    m_busy = false;
    m_heldBytes -= std::size_t(held);
    if (lostPiece)
        ++m_lost;
    if (problem && !m_failure) {
        m_failure = std::move(problem);
        m_failed = true;
    }
    if (buffer && m_spares.size() < kSpares)
        m_spares.push_back(std::move(buffer));
    if (m_awaited > 0 && (isHalfEmpty() || m_steps.empty()))
        m_room.notify_all();
}

std::optional<Problem> GroupWriter::failure() const {
    if (!m_failed)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void GroupWriter::waitUntilEmpty() {
    std::unique_lock lock(m_mutex);
    ++m_awaited;
    m_work.notify_one();
    m_room.wait(lock, [this] { return m_steps.empty() && !m_busy; });
    --m_awaited;
}

std::optional<Problem> GroupWriter::settle(std::int64_t& lost) {
    waitUntilEmpty();
    std::lock_guard lock(m_mutex);
    lost = m_lost;
    return m_failure;
}

bool GroupWriter::mayStart() const {
    if (m_steps.empty())
        return false;
    if (m_awaited > 0 || isFull())
        return true;
    return !m_whenFull && (m_heldBytes >= kWakeBytes || m_steps.size() >= kWakeSteps);
}

bool GroupWriter::isFull() const {
    return m_heldBytes >= kHeldBytes || m_steps.size() >= kHeldSteps;
}

bool GroupWriter::isHalfEmpty() const {
    return m_heldBytes <= kHeldBytes / 2 && m_steps.size() <= kHeldSteps / 2;
}

} // namespace bw

namespace bw {

GroupPieceSink::GroupPieceSink(std::shared_ptr<GroupWriter> writer, FilePieceSink::NameFor nameFor,
                               PieceSource source, FilePieceSink::GroupNames groupNames)
    : m_writer(std::move(writer))
    , m_nameFor(std::move(nameFor))
    , m_source(std::move(source))
    , m_groupNames(std::move(groupNames)) {}

void GroupPieceSink::begin(std::int64_t number) {
    m_piece.reset();
    const PieceName name = m_nameFor(number);
    throwFailure();
    auto piece = std::make_shared<GroupWriter::Piece>();
    piece->inputPath = m_source.inputPath;
    const QString folder = GetFolderPath(name.path, QLatin1Char('/'));
    const std::optional<QString>& createdIn = m_writer->createdIn();
    if (createdIn && folder == *createdIn) {
        m_checks.reserve(name, m_source);
        m_writer->create(piece, m_checks.takeReserved());
    } else {
        m_writer->waitUntilEmpty();
        throwFailure();
        piece->file.open(name, m_source);
        m_writer->setCreatedIn(folder);
    }
    m_piece = std::move(piece);
}

void GroupPieceSink::write(const char* bytes, std::int64_t size) {
    throwFailure();
    m_writer->write(m_piece, bytes, qsizetype(size));
}

// Reports nothing: a failure before it is reported by the next begin() or write(), or at the
// end, as the writer of the piece would give the problem a closing failure's offset.
void GroupPieceSink::finish() {
    if (m_piece)
        m_writer->name(std::move(m_piece));
}

void GroupPieceSink::readBack(std::int64_t offset, char* bytes, std::int64_t size) {
    GroupWriter::Piece& piece = waitForPiece();
    if (const int error = piece.file.readAt(offset, bytes, size))
        fail(error, piece.file.discard());
}

void GroupPieceSink::cutBack(std::int64_t size) {
    GroupWriter::Piece& piece = waitForPiece();
    if (const int error = piece.file.truncate(size))
        fail(error, piece.file.discard());
    piece.written = size;
}

std::unique_ptr<PieceSink> GroupPieceSink::forGroup(const QString& group) {
    return std::make_unique<GroupPieceSink>(m_writer, m_groupNames(group), m_source, m_groupNames);
}

void GroupPieceSink::throwFailure() const {
    if (std::optional<Problem> problem = m_writer->failure())
        throw ProblemError(std::move(*problem));
}

// The open piece, once the writer is done with it: this thread may touch its file.
GroupWriter::Piece& GroupPieceSink::waitForPiece() {
    m_writer->waitUntilEmpty();
    throwFailure();
    return *m_piece;
}

void GroupPieceSink::fail(int error, bool removed) const {
    throw ProblemError(
        WriteProblem(error, removed, m_piece->file.path(), m_source.inputPath, m_piece->written));
}

} // namespace bw
