#include "engine/pieces/GroupWriter.h"

#include "core/PathFunctions.h"
#include "engine/pieces/PieceSink.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <signal.h>
#include <utility>

namespace bw {

namespace {

// The cutter fills a batch in a row, in its caches, and the writer takes a batch at a time;
// a step per group's buffer (see RecordGroups::kLaterPieceBuffer), dozens to a batch, keeps
// the hand-overs and their lock rare.
constexpr qsizetype kBatchBytes = qsizetype(64) << 10;
constexpr std::size_t kBatchSteps = 512;
// A few MiB in flight keep the writer busy while the cutter fills the next batches; the writer
// is woken once half of that waits, so that it and the cutter wake each other seldom (where
// they share a core, each wake-up also costs the cutter its caches), yet it writes the half
// before the cutter fills the other. The steps are bounded too, as each piece waiting to be
// created holds its name and checks: small pieces of many values would hold far more memory.
constexpr std::size_t kHeldBatches = 64;
constexpr std::size_t kHeldSteps = 4096;
// A piece's bytes are gathered to be written this many at a time; no more pieces than this
// gather at once (the others are written as their bytes come), which bounds the memory where
// many pieces stay open.
constexpr qsizetype kGathered = qsizetype(16) << 10;
constexpr int kGatheringPieces = 1024;
constexpr std::size_t kFreeGatherers = 64;

} // namespace

int GroupWriter::Piece::writeGathered() {
    const qsizetype size = std::exchange(gatheredSize, 0);
    return size > 0 ? file.write(gathered.get(), size, written) : 0;
}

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
    handOpen();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_work.notify_one();
    m_thread.join();
}

void GroupWriter::create(PiecePtr piece, PieceFile::Reserved reserved) {
    add(Kind::Create, std::move(piece)).reserved =
        std::make_unique<PieceFile::Reserved>(std::move(reserved));
}

// The bytes are copied after those of the steps before: the cutter goes on filling the group's
// own buffer, which stays in its core's caches. More than a batch holds takes several steps.
void GroupWriter::write(const PiecePtr& piece, const char* bytes, qsizetype size) {
    while (size > 0) {
        if (!m_open || kBatchBytes - m_open->used < std::min(size, kBatchBytes))
            handOpen();
        const qsizetype part = std::min(size, kBatchBytes - m_open->used);
        Step& step = add(Kind::Write, piece);
        step.size = part;
        std::memcpy(m_open->bytes.get() + step.at, bytes, std::size_t(part));
        m_open->used += part;
        bytes += part;
        size -= part;
    }
}

void GroupWriter::name(PiecePtr piece) {
    add(Kind::Name, std::move(piece));
}

void GroupWriter::discard(PiecePtr piece) {
    add(Kind::Discard, std::move(piece));
}

GroupWriter::Step& GroupWriter::add(Kind kind, PiecePtr piece) {
    if (!m_open || m_open->steps.size() >= kBatchSteps)
        handOpen();
    Step& step = m_open->steps.emplace_back();
    step.kind = kind;
    step.at = m_open->used;
    step.piece = std::move(piece);
    return step;
}

// Hands over the open batch, if it holds any step, and opens the next. Once the bound is
// reached, the cutter waits for half of it to be written: one wake-up for several batches.
void GroupWriter::handOpen() {
    if (m_open && m_open->steps.empty())
        return;
    std::unique_lock lock(m_mutex);
    if (m_open) {
        if (isFull()) {
            ++m_awaited;
            m_work.notify_one();
            m_room.wait(lock, [this] { return isHalfEmpty(); });
            --m_awaited;
        }
        m_heldSteps += m_open->steps.size();
        m_batches.push_back(std::move(m_open));
        if (mayStart())
            m_work.notify_one();
    }
    if (!m_spares.empty()) {
        m_open = std::move(m_spares.back());
        m_spares.pop_back();
        return;
    }
    lock.unlock();
    m_open = freshBatch();
}

GroupWriter::BatchPtr GroupWriter::freshBatch() {
    auto batch = std::make_unique<Batch>();
    batch->bytes = std::make_unique_for_overwrite<char[]>(std::size_t(kBatchBytes));
    batch->steps.reserve(64);
    return batch;
}

// Once woken, the writer takes every batch waiting before it sleeps again.
void GroupWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_ending || mayStart(); });
        if (m_batches.empty())
            return; // ending, with every batch done
        do {
            BatchPtr batch = std::move(m_batches.front());
            m_batches.pop_front();
            m_busy = true;
            const std::size_t steps = batch->steps.size();
            lock.unlock();
            performAll(*batch);
            lock.lock();
            m_heldSteps -= steps;
            done(std::move(batch));
        } while (!m_batches.empty());
    }
}

// After a step failed, the others are dropped: no piece is named after it. The pieces no longer
// wanted are removed here, when the steps let go of them, and not under the lock.
void GroupWriter::performAll(Batch& batch) {
    for (Step& step : batch.steps) {
        if (m_problem && step.kind != Kind::Discard) {
            if (step.kind == Kind::Name)
                ++m_lostNow;
            continue;
        }
        if (std::optional<Problem> problem = perform(step, batch.bytes.get() + step.at)) {
            m_problem = std::move(problem);
            if (step.kind == Kind::Name)
                ++m_lostNow;
        }
    }
    batch.steps.clear();
    batch.used = 0;
}

std::optional<Problem> GroupWriter::perform(Step& step, const char* bytes) {
    Piece& piece = *step.piece;
    try {
        switch (step.kind) {
        case Kind::Create:
            piece.file.create(std::move(*step.reserved));
            break;
        case Kind::Write:
            return gather(piece, bytes, step.size);
        case Kind::Name: {
            const int error = piece.writeGathered();
            letGoOfGathered(piece);
            if (error != 0)
                return WriteProblem(error, piece.file.discard(), piece.file.path(), piece.inputPath,
                                    piece.written);
            if (const PieceFile::Closing closing = piece.file.close(); closing.error != 0)
                return WriteProblem(closing.error, closing.removed, piece.file.path(),
                                    piece.inputPath, piece.written);
            break;
        }
        case Kind::Discard:
            letGoOfGathered(piece);
            break;
        }
    } catch (const ProblemError& failure) { // refused or not created: as it was raised
        return failure.problem();
    }
    return std::nullopt;
}

// The bytes join those gathered for the piece, which are written first when they do not fit.
// A piece with none gathered takes a buffer for them, unless they are many or too many pieces
// hold one: then they are written at once.
std::optional<Problem> GroupWriter::gather(Piece& piece, const char* bytes, qsizetype size) {
    int error = 0;
    if (piece.gatheredSize + size > kGathered)
        error = piece.writeGathered();
    if (error == 0 && !piece.gathered && size <= kGathered / 2 && m_gathering < kGatheringPieces) {
        if (m_gatherers.empty()) {
            piece.gathered = TakeBuffer(std::size_t(kGathered));
        } else {
            piece.gathered = std::move(m_gatherers.back());
            m_gatherers.pop_back();
        }
        ++m_gathering;
    }
    if (error == 0 && piece.gathered && piece.gatheredSize + size <= kGathered) {
        std::memcpy(piece.gathered.get() + piece.gatheredSize, bytes, std::size_t(size));
        piece.gatheredSize += size;
        return std::nullopt;
    }
    if (error == 0)
        error = piece.file.write(bytes, size, piece.written);
    if (error == 0)
        return std::nullopt;
    return WriteProblem(error, piece.file.discard(), piece.file.path(), piece.inputPath,
                        piece.written);
}

void GroupWriter::letGoOfGathered(Piece& piece) {
    piece.gatheredSize = 0;
    if (!piece.gathered)
        return;
    --m_gathering;
    if (m_gatherers.size() < kFreeGatherers)
        m_gatherers.push_back(std::move(piece.gathered));
    piece.gathered.reset();
}

// Under the lock, after a batch: what it came to, and the batch for the cutter's next one.
void GroupWriter::done(BatchPtr batch) {
    m_busy = false;
    if (m_problem && !m_failure) {
        m_failure = m_problem;
        m_failed = true;
    }
    m_lost += std::exchange(m_lostNow, 0);
    if (m_spares.size() < kHeldBatches)
        m_spares.push_back(std::move(batch));
    if (m_awaited > 0 && (isHalfEmpty() || m_batches.empty()))
        m_room.notify_all();
}

std::optional<Problem> GroupWriter::failure() const {
    if (!m_failed)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void GroupWriter::waitUntilEmpty() {
    handOpen();
    std::unique_lock lock(m_mutex);
    ++m_awaited;
    m_work.notify_one();
    m_room.wait(lock, [this] { return m_batches.empty() && !m_busy; });
    --m_awaited;
}

std::optional<Problem> GroupWriter::settle(std::int64_t& lost) {
    waitUntilEmpty();
    std::lock_guard lock(m_mutex);
    lost = m_lost;
    return m_failure;
}

bool GroupWriter::mayStart() const {
    if (m_batches.empty())
        return false;
    if (m_awaited > 0 || isFull())
        return true;
    return !m_whenFull && (m_batches.size() >= kHeldBatches / 2 || m_heldSteps >= kHeldSteps / 2);
}

bool GroupWriter::isFull() const {
    return m_batches.size() >= kHeldBatches || m_heldSteps >= kHeldSteps;
}

bool GroupWriter::isHalfEmpty() const {
    return m_batches.size() <= kHeldBatches / 2 && m_heldSteps <= kHeldSteps / 2;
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

// The writer lets go of what it gathered for the piece, which is removed once no step holds it.
void GroupPieceSink::discard() {
    if (m_piece)
        m_writer->discard(std::move(m_piece));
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

// The open piece, all of it in its file, once the writer is done with it: this thread may then
// touch it, and writes what the writer gathered.
GroupWriter::Piece& GroupPieceSink::waitForPiece() {
    m_writer->waitUntilEmpty();
    throwFailure();
    if (const int error = m_piece->writeGathered())
        fail(error, m_piece->file.discard());
    return *m_piece;
}

void GroupPieceSink::fail(int error, bool removed) const {
    throw ProblemError(
        WriteProblem(error, removed, m_piece->file.path(), m_source.inputPath, m_piece->written));
}

} // namespace bw
