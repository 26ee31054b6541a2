#include "engine/pieces/PieceQueue.h"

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

// Enough to keep the writer busy while the cutter fills the next buffer, or is not scheduled.
constexpr std::size_t kWaitingPieces = 8;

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
    Problem problem{.stage = Problem::Stage::WritePiece,
                    .error = error,
                    .inputPath = source.inputPath,
                    .piecePath = file.path(),
                    .pieceRemoved = removed,
                    .offset = written};
    parts.name(problem);
    return problem;
}

std::optional<Problem> WriteWhole(PieceFile& file, PieceQueue::Piece& piece) {
    const PieceSource source = piece.file.source;
    try {
        file.create(std::move(piece.file));
        qint64 written = 0;
        if (const int error = file.write(piece.bytes.get(), piece.size, written))
            return WriteFailure(error, file.discard(), file, source, written, piece.parts);
        const PieceFile::Closing closing = file.close();
        if (closing.error != 0)
            return WriteFailure(closing.error, closing.removed, file, source, piece.size,
                                piece.parts);
    } catch (const ProblemError& failure) { // created, refused or not named: as it was raised
        return failure.problem();
    }
    return std::nullopt;
}

} // namespace

// The one thread that writes whole pieces, for all queues, started when first needed. It takes
// no signals: a stop signal is for the cutting thread, whose waits it must interrupt.
class PieceWriterThread final {
public:
    static PieceWriterThread& instance() {
        static PieceWriterThread writer;
        return writer;
    }

    void hand(PieceQueue& queue, PieceQueue::Piece piece) {
        std::unique_lock lock(m_mutex);
        // Once full, the cutter waits for half of it to be written: one wake-up for several.
        if (m_waiting.size() >= kWaitingPieces) {
            ++m_awaited;
            m_work.notify_one();
            m_changed.wait(lock, [this] { return m_waiting.size() <= kWaitingPieces / 2; });
            --m_awaited;
        }
        ++queue.m_pending;
        m_waiting.push_back(Entry{&queue, std::move(piece)});
        m_work.notify_one();
    }

    template <typename What> auto withLock(What what) {
        std::unique_lock lock(m_mutex);
        return what(lock);
    }

    void waitUntilEmpty(PieceQueue& queue) {
        std::unique_lock lock(m_mutex);
        ++m_awaited;
        m_work.notify_one();
        m_changed.wait(lock, [&queue] { return queue.m_pending == 0; });
        --m_awaited;
    }

private:
    struct Entry {
        PieceQueue* queue;
        PieceQueue::Piece piece;
    };

    PieceWriterThread() {
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        m_thread = std::thread([this] { run(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    ~PieceWriterThread() {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_work.notify_one();
        m_thread.join();
    }

    void run() {
        PieceFile file; // one, so it remembers folders without unnamed files
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_ending || mayStart(); });
            if (m_waiting.empty())
                return;
            Entry entry = std::move(m_waiting.front());
            m_waiting.pop_front();
            if (m_waiting.size() <= kWaitingPieces / 2)
                m_changed.notify_all(); // room for more
            PieceQueue& queue = *entry.queue;
            const bool dropped = queue.m_failure.has_value();
            lock.unlock();
            std::optional<Problem> problem;
            if (!dropped)
                problem = WriteWhole(file, entry.piece);
            file.letGoOfFolder();
            lock.lock();
            if (dropped || problem)
                ++queue.m_lost;
            if (problem)
                queue.m_failure = std::move(problem);
            queue.m_spares.push_back(std::move(entry.piece.bytes));
            if (--queue.m_pending == 0) // the queue may be gone once the lock is let go
                m_changed.notify_all();
        }
    }

    bool mayStart() const {
        if (m_waiting.empty())
            return false;
        return g_writing != PieceWriting::WriterThreadWhenFull ||
               m_waiting.size() >= kWaitingPieces || m_awaited > 0;
    }

    std::mutex m_mutex;
    std::condition_variable m_work;    // a piece is waiting, or the process ends
    std::condition_variable m_changed; // room for a piece, or a piece done
    std::deque<Entry> m_waiting;
    bool m_ending = false;
    int m_awaited = 0; // threads waiting for room, or for a queue to empty
    std::thread m_thread;
};

PieceQueue::~PieceQueue() {
    waitUntilEmpty();
}

bool PieceQueue::inUse() {
    const PieceWriting way = g_writing;
    return way == PieceWriting::WriterThread || way == PieceWriting::WriterThreadWhenFull ||
           (way == PieceWriting::Auto && SeveralCores());
}

void PieceQueue::hand(Piece piece) {
    m_handed = true;
    PieceWriterThread::instance().hand(*this, std::move(piece));
}

PooledBuffer PieceQueue::spare(std::size_t bytes) {
    PooledBuffer buffer = PieceWriterThread::instance().withLock([&](auto&) {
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
    if (!m_handed)
        return std::nullopt;
    return PieceWriterThread::instance().withLock([this](auto&) { return m_failure; });
}

void PieceQueue::waitUntilEmpty() {
    if (!m_handed)
        return;
    PieceWriterThread::instance().waitUntilEmpty(*this);
}

std::optional<Problem> PieceQueue::settle(std::int64_t& lost) {
    waitUntilEmpty();
    lost = m_lost;
    return m_failure;
}

void SetPieceWriting(PieceWriting way) {
    g_writing = way;
}

} // namespace bw
