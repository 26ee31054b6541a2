#include "engine/pieces/PieceQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <thread>
#include <utility>

namespace bw {

namespace {

std::atomic<PieceWriting> g_writing{PieceWriting::Auto};

// Enough to keep the writers busy while the cutter fills the next buffer, or is not scheduled;
// many small pieces, so that the cutter and the writers wake each other seldom (a wake-up costs
// about as much as creating a small file), but few large ones, so that memory stays small.
constexpr std::size_t kWaitingPieces = 256;
constexpr std::size_t kWaitingBytes = std::size_t(8) << 20;
// Pieces up to this size are copied rather than taking their buffer with them.
constexpr qsizetype kCopiedPiece = qsizetype(64) << 10;

bool SeveralCores() {
    static const bool several = [] {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        return ::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1;
    }();
    return several;
}

// As FilePieceSink and PieceWriter would report it on the calling thread.
Problem WriteFailure(int error, bool removed, const PieceFile& file, const PieceSource& source,
                     std::int64_t written, const PieceParts& parts) {
    Problem problem = WriteProblem(error, removed, file.path(), source.inputPath, written);
    parts.name(problem);
    return problem;
}

// Creates and writes the piece's file, still unnamed; the problem that ended that, if one did.
std::optional<Problem> WriteUnnamed(PieceFile& file, PieceQueue::Piece& piece,
                                    const PieceSource& source) {
    try {
        file.create(std::move(piece.file));
        qint64 written = 0;
        if (const int error = file.write(piece.bytes(), piece.size, written))
            return WriteFailure(error, file.discard(), file, source, written, piece.parts);
    } catch (const ProblemError& failure) { // not created: as it was raised
        return failure.problem();
    }
    return std::nullopt;
}

// ending: the bytes that end a piece that was held for them (see PieceQueue::holdEnds).
std::optional<Problem> Name(PieceFile& file, const PieceQueue::Piece& piece,
                            const PieceSource& source, const QByteArray* ending) {
    if (ending) {
        qint64 written = piece.size;
        if (const int error = file.write(ending->constData(), ending->size(), written))
            return WriteFailure(error, file.discard(), file, source, written, piece.parts);
    }
    try {
        const PieceFile::Closing closing = file.close();
        if (closing.error != 0)
            return WriteFailure(closing.error, closing.removed, file, source, piece.size,
                                piece.parts);
    } catch (const ProblemError& failure) { // refused or not named: as it was raised
        return failure.problem();
    }
    return std::nullopt;
}

} // namespace

// The threads that write whole pieces, for all queues, started when first needed. Two write at
// once, as creating a small file is mostly the kernel's work, which two threads did in about
// half the time of one; a piece is named only after the pieces handed over before it, so that
// none is named after one that failed. They take no signals: a stop signal is for the cutting
// threads, whose waits it must interrupt.
class PieceWriters final {
public:
    static PieceWriters& instance() {
        static PieceWriters writers;
        return writers;
    }

    // held: the bytes the piece keeps in memory until it is written.
    void hand(PieceQueue& queue, PieceQueue::Piece piece, std::size_t held) {
        std::unique_lock lock(m_mutex);
        const bool awaitsEnd = queue.holdsEnds(); // completed without the end
        // Once full, the cutter waits for half of it to be written: one wake-up for several.
        // Pieces held for their end are let go first, as nothing behind them is named before.
        if (isFull() && queue.m_holding) {
            lock.unlock();
            queue.endHeld(queue.m_awaitEnd());
            lock.lock();
        }
        if (isFull()) {
            ++m_awaited;
            m_work.notify_all();
            m_changed.wait(lock, [this] { return isHalfEmpty(); });
            --m_awaited;
        }
        ++queue.m_pending;
        m_waitingBytes += held;
        m_waiting.push_back(Entry{&queue, std::move(piece), held});
        m_waiting.back().awaitsEnd = awaitsEnd;
        m_work.notify_one();
    }

    // Sets the queue's hold under the lock, which the writers read it under.
    void setHold(PieceQueue& queue, bool holding, const std::optional<QByteArray>& ending) {
        std::lock_guard lock(m_mutex);
        queue.m_holding = holding;
        if (holding)
            return;
        queue.m_ending = ending;
        queue.m_dropHeld = !ending;
        m_work.notify_all(); // the held pieces may be named, or removed, now
    }

    template <typename What> auto withLock(What what) {
        std::unique_lock lock(m_mutex);
        return what(lock);
    }

    void waitUntilEmpty(PieceQueue& queue) {
        std::unique_lock lock(m_mutex);
        ++m_awaited;
        m_work.notify_all();
        m_changed.wait(lock, [&queue] { return queue.m_pending == 0; });
        --m_awaited;
    }

private:
    static constexpr int kWriters = 2;

    // A piece handed over, until it is named or dropped.
    struct Entry {
        PieceQueue* queue;
        PieceQueue::Piece piece;
        std::size_t held;
        PieceSource source;
        bool written = false;            // by a writer, which may have failed
        bool awaitsEnd = false;          // held for the bytes that end it
        std::unique_ptr<PieceFile> file; // none when dropped unwritten
        std::optional<Problem> problem;

        Entry(PieceQueue* queue, PieceQueue::Piece piece, std::size_t held)
            : queue(queue)
            , piece(std::move(piece))
            , held(held)
            , source(this->piece.file.source) {}
    };

    PieceWriters() {
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        for (int i = 0; i < kWriters; ++i)
            m_threads.emplace_back([this] { run(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    ~PieceWriters() {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_ending || mayStart() || mayName(); });
            if (m_taken < m_waiting.size() && (mayStart() || m_ending))
                write(lock);
            else if (m_ending && !mayName())
                return; // every piece taken
            nameInOrder(lock);
        }
    }

    // Writes the next piece, still unnamed; its bytes are let go at once, as a piece held for
    // its end may wait a while to be named.
    void write(std::unique_lock<std::mutex>& lock) {
        // A reference stays valid while others are added behind and named before it.
        Entry& entry = m_waiting[m_taken++];
        const bool dropped = entry.queue->m_failure.has_value();
        lock.unlock();
        if (!dropped) {
            entry.file = std::make_unique<PieceFile>();
            entry.problem = WriteUnnamed(*entry.file, entry.piece, entry.source);
        }
        entry.piece.copy.reset();
        lock.lock();
        entry.written = true;
        m_waitingBytes -= std::exchange(entry.held, 0);
        if (entry.piece.buffer)
            entry.queue->m_spares.push_back(std::move(entry.piece.buffer));
        if (m_awaited > 0 && isHalfEmpty())
            m_changed.notify_all(); // room for more
    }

    // Whether the piece at the front may be named (or dropped) now.
    bool mayName() const {
        if (m_naming || m_waiting.empty() || !m_waiting.front().written)
            return false;
        const Entry& front = m_waiting.front();
        return !front.awaitsEnd || !front.queue->m_holding || front.queue->m_failure;
    }

    // Names the written pieces at the front, one thread at a time.
    void nameInOrder(std::unique_lock<std::mutex>& lock) {
        while (mayName()) {
            Entry entry = std::move(m_waiting.front());
            m_waiting.pop_front();
            --m_taken;
            if (isHalfEmpty())
                m_changed.notify_all(); // room for more
            PieceQueue& queue = *entry.queue;
            const bool unwanted = entry.awaitsEnd && queue.m_dropHeld;
            const bool dropped = queue.m_failure.has_value() || !entry.file || unwanted;
            const QByteArray* ending =
                entry.awaitsEnd && queue.m_ending ? &*queue.m_ending : nullptr;
            m_naming = true;
            lock.unlock();
            if (!dropped && !entry.problem)
                entry.problem = Name(*entry.file, entry.piece, entry.source, ending);
            entry.file.reset(); // removes a piece not named; lets go of its folder
            lock.lock();
            m_naming = false;
            if (unwanted)
                entry.problem.reset();
            settle(queue, entry, dropped && !unwanted);
        }
    }

    void settle(PieceQueue& queue, Entry& entry, bool dropped) {
        if (dropped || entry.problem)
            ++queue.m_lost;
        if (!dropped && entry.problem) {
            queue.m_failure = std::move(entry.problem);
            queue.m_failed = true;
        }
        if (--queue.m_pending == 0) // the queue may be gone once the lock is let go
            m_changed.notify_all();
    }

    bool mayStart() const {
        if (m_taken == m_waiting.size())
            return false;
        return g_writing != PieceWriting::WriterThreadWhenFull || isFull() || m_awaited > 0;
    }

    bool isFull() const {
        return m_waiting.size() >= kWaitingPieces || m_waitingBytes >= kWaitingBytes;
    }
    bool isHalfEmpty() const {
        return m_waiting.size() <= kWaitingPieces / 2 && m_waitingBytes <= kWaitingBytes / 2;
    }

    std::mutex m_mutex;
    std::condition_variable m_work;    // a piece is waiting, or the process ends
    std::condition_variable m_changed; // room for a piece, or a queue emptied
    std::deque<Entry> m_waiting;       // in the order handed over, until named
    std::size_t m_taken = 0;           // of them, taken by a writer
    std::size_t m_waitingBytes = 0;
    bool m_naming = false;
    bool m_ending = false;
    int m_awaited = 0; // threads waiting for room, or for a queue to empty
    std::vector<std::thread> m_threads;
};

PieceQueue::~PieceQueue() {
    if (m_holding) // the end never came: the run ended before it
        endHeld(std::nullopt);
    waitUntilEmpty();
}

void PieceQueue::holdEnds(AwaitEnd awaitEnd) {
    m_awaitEnd = std::move(awaitEnd);
    PieceWriters::instance().setHold(*this, true, std::nullopt);
}

void PieceQueue::endHeld(const std::optional<QByteArray>& ending) {
    if (!m_holding)
        return;
    m_awaitEnd = nullptr;
    PieceWriters::instance().setHold(*this, false, ending);
}

bool PieceQueue::inUse() {
    const PieceWriting way = g_writing;
    return way == PieceWriting::WriterThread || way == PieceWriting::WriterThreadWhenFull ||
           (way == PieceWriting::Auto && SeveralCores());
}

void PieceQueue::hand(PieceFile::Reserved file, PooledBuffer& buffer, qsizetype bufferSize,
                      qsizetype size, const PieceParts& parts) {
    m_handed = true;
    Piece piece{std::move(file), {}, {}, size, parts};
    std::size_t held = std::size_t(size);
    if (size <= kCopiedPiece) {
        piece.copy = std::make_unique_for_overwrite<char[]>(held);
        std::copy_n(buffer.get(), size, piece.copy.get());
    } else {
        piece.buffer = std::exchange(buffer, spare(std::size_t(bufferSize)));
        held = std::size_t(bufferSize);
    }
    PieceWriters::instance().hand(*this, std::move(piece), held);
}

PooledBuffer PieceQueue::spare(std::size_t bytes) {
    PooledBuffer buffer = PieceWriters::instance().withLock([&](auto&) {
        for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
            if (it->get_deleter().bytes == bytes) {
                PooledBuffer found = std::move(*it);
                m_spares.erase(it);
                return found;
            }
        }
        return PooledBuffer();
    });
    return buffer ? std::move(buffer) : TakeBuffer(bytes);
}

std::optional<Problem> PieceQueue::failure() const {
    if (!m_handed || !m_failed)
        return std::nullopt;
    return PieceWriters::instance().withLock([this](auto&) { return m_failure; });
}

void PieceQueue::waitUntilEmpty() {
    if (m_holding)
        endHeld(m_awaitEnd());
    if (!m_handed)
        return;
    PieceWriters::instance().waitUntilEmpty(*this);
}

std::optional<Problem> PieceQueue::settle(std::int64_t& lost) {
    waitUntilEmpty();
    lost = m_lost;
    return m_failure;
}

bool PieceQueue::startsWhenFull() {
    return g_writing == PieceWriting::WriterThreadWhenFull;
}

void SetPieceWriting(PieceWriting way) {
    g_writing = way;
}

} // namespace bw
