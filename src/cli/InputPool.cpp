#include "cli/InputPool.h"

#include "core/PathFunctions.h"

#include <QHash>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace bw {

namespace {

// Inputs of one key may write pieces of one name. Every piece's name is its base's name followed
// by "_" or "." (grouped pieces: by "_VALUE"), and letter case may not tell names apart: the
// base's name in one case, up to its first "_" or "." when pieces are grouped, is common to all
// pieces that could meet. The folder is left out, as two spellings may name one.
QString ChainKey(const QString& pieceBase, bool grouped) {
    QString name = GetFileName(pieceBase);
    if (grouped) {
        const auto end = std::find_if(name.cbegin(), name.cend(), [](QChar c) {
            return c == QLatin1Char('_') || c == QLatin1Char('.');
        });
        name.truncate(end - name.cbegin());
    }
    return name.toCaseFolded();
}

} // namespace

InputPool::Chains InputPool::chainsOf(qsizetype first, const QStringList& pieceBases,
                                      bool grouped) {
    // Each input's chain, numbered in order of their first inputs; then the chains laid out
    // one after the other.
    std::vector<std::size_t> chainOf(std::size_t(pieceBases.size()));
    std::vector<std::size_t> sizes;
    {
        QHash<QString, std::size_t> byKey;
        for (qsizetype i = 0; i < pieceBases.size(); ++i) {
            const QString key = ChainKey(pieceBases.at(i), grouped);
            auto known = byKey.constFind(key);
            if (known == byKey.cend()) {
                known = byKey.insert(key, sizes.size());
                sizes.push_back(0);
            }
            chainOf[std::size_t(i)] = *known;
            ++sizes[*known];
        }
    }
    Chains chains;
    chains.ends.resize(sizes.size());
    std::size_t end = 0;
    for (std::size_t c = 0; c < sizes.size(); ++c)
        chains.ends[c] = end += sizes[c];
    chains.inputs.resize(end);
    std::vector<std::size_t> next(sizes.size()); // where each chain's next input goes
    for (std::size_t c = 1; c < sizes.size(); ++c)
        next[c] = chains.ends[c - 1];
    for (std::size_t i = 0; i < chainOf.size(); ++i)
        chains.inputs[next[chainOf[i]]++] = first + qsizetype(i);
    return chains;
}

int InputPool::availableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&cores));
}

// The run of one pool: its threads and the calling thread, which cuts too and hands back the
// inputs done between its own cuts (waking it for each input another thread ends would cost more
// than the cutting of a small one).
class InputPool::Run final {
public:
    Run(const Chains& chains, const Work& work, int threads)
        : m_running(threads)
        , m_chains(chains)
        , m_work(work) {
        for (const qsizetype input : chains.inputs)
            m_first = std::min(m_first, input);
        m_finished.assign(chains.inputs.size(), false);
        m_next = m_first;
    }

    void cutChains(bool handingBack) {
        std::unique_lock lock(m_mutex);
        while (m_nextChain < m_chains.size() && !m_work.stop()) {
            const std::size_t chain = m_nextChain++;
            const std::size_t from = chain == 0 ? 0 : m_chains.ends[chain - 1];
            for (std::size_t at = from; at < m_chains.ends[chain]; ++at) {
                const qsizetype input = m_chains.inputs[at];
                if (m_work.stop())
                    break;
                lock.unlock();
                m_work.cut(input);
                lock.lock();
                m_finished[std::size_t(input - m_first)] = true;
                if (handingBack)
                    handBack(lock);
                else
                    m_changed.notify_one();
            }
        }
    }

    void cutterEnded() {
        const std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_one();
    }

    // Once the calling thread has no more chains to cut: the rest, as the other threads end it.
    void handBackTheRest() {
        std::unique_lock lock(m_mutex);
        --m_running;
        for (;;) {
            handBack(lock);
            if (m_next == m_first + qsizetype(m_finished.size()))
                return;
            if (m_running == 0) { // a stop: inputs not begun are skipped
                ++m_next;
                continue;
            }
            m_changed.wait(lock);
        }
    }

    qsizetype first() const { return m_first; }

private:
    // Hands back the inputs done in order, up to the first one not done.
    void handBack(std::unique_lock<std::mutex>& lock) {
        const qsizetype end = m_first + qsizetype(m_finished.size());
        bool moved = false;
        while (m_next < end && m_finished[std::size_t(m_next - m_first)]) {
            const qsizetype input = m_next++;
            moved = true;
            lock.unlock();
            m_work.done(input);
            lock.lock();
        }
        if (moved && m_next < end && m_work.awaiting) {
            lock.unlock();
            m_work.awaiting(m_next);
            lock.lock();
        }
    }

    int m_running; // threads cutting, the calling one included
    const Chains& m_chains;
    const Work& m_work;
    std::mutex m_mutex;
    std::condition_variable m_changed; // an input done, or a thread ended
    std::size_t m_nextChain = 0;
    std::vector<bool> m_finished; // by input, from the first
    qsizetype m_first = std::numeric_limits<qsizetype>::max();
    qsizetype m_next = 0; // the next input to hand back
};

void InputPool::run(const Chains& chains, int threads, const Work& work) {
    const int all = std::clamp(threads, 1, int(std::max<std::size_t>(chains.size(), 1)));
    Run run(chains, work, all);
    if (work.awaiting && !chains.empty())
        work.awaiting(run.first());
    const int others = all - 1;
    std::vector<std::thread> pool;
    {
        // The threads take no signals: a stop signal is for the calling thread, which may be
        // waiting in a system call it must interrupt. They see the stop through work.stop.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        for (int i = 0; i < others; ++i)
            pool.emplace_back([&run] {
                run.cutChains(false);
                run.cutterEnded();
            });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    run.cutChains(true);
    run.handBackTheRest();
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace bw
