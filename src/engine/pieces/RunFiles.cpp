#include "engine/pieces/RunFiles.h"

#include "core/PathFunctions.h"
#include "engine/pieces/FolderLock.h"

#include <QFile>
#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace bw {

namespace {

std::optional<struct stat> statOf(const QString& path) {
    struct stat info {};
    if (::stat(PathBytes(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// The folder part of a path, as it is spelled ("dir/"), or "." for a bare name.
QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
}

} // namespace

// The run's folder locks, each entered while it is held and left by its last holder.
struct RunFiles::Locks {
    struct Entry {
        std::weak_ptr<FolderLock> lock;
        const FolderLock* held = nullptr; // what the entry is for, when its lock is already gone
    };
    std::mutex mutex;
    QHash<FileIdentity, Entry> held;
};

RunFiles::RunFiles()
    : m_locks(std::make_shared<Locks>()) {}

std::optional<struct stat> RunFiles::addInput(const QString& path) {
    std::optional<struct stat> info = statOf(path);
    if (info) {
        const std::lock_guard guard(m_mutex);
        m_inputs.insert(IdentityOf(*info), path);
    }
    return info;
}

PieceSource RunFiles::source(const QString& inputPath) {
    const std::optional<struct stat> info = statOf(inputPath);
    return sourceOf(inputPath, info ? &*info : nullptr);
}

PieceSource RunFiles::source(const QString& inputPath, const struct stat& opened) {
    return sourceOf(inputPath, &opened);
}

PieceSource RunFiles::sourceOf(const QString& inputPath, const struct stat* info) {
    const std::lock_guard guard(m_mutex);
    PieceSource source{*this, inputPath, ++m_sources};
    if (info) {
        if (const FileIdentity id = IdentityOf(*info); !m_inputs.contains(id))
            m_inputs.insert(id, inputPath); // most were added before the run began
        if (S_ISREG(info->st_mode))
            source.permissions = unsigned(info->st_mode) & 0666u;
    }
    return source;
}

struct timespec RunFiles::Now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

std::optional<RunFiles::Refusal> RunFiles::fileRefusal(const struct stat& file,
                                                       const struct timespec& since) const {
    const std::lock_guard guard(m_mutex);
    if (const auto input = m_inputs.constFind(IdentityOf(file)); input != m_inputs.cend())
        return Refusal{Problem::Refusal::InputOfRun, *input};
    const struct timespec& changed = file.st_ctim;
    if (changed.tv_sec > since.tv_sec ||
        (changed.tv_sec == since.tv_sec && changed.tv_nsec > since.tv_nsec))
        return Refusal{Problem::Refusal::ChangedDuringRun, QString()};
    return std::nullopt;
}

std::optional<RunFiles::Refusal> RunFiles::seriesRefusal(const PieceName& name,
                                                         const PieceSource& source) {
    const std::lock_guard guard(m_mutex);
    const Series* series = seriesOf(name.base);
    if (series && series->source != source.id && name.number >= series->first &&
        name.number <= series->last)
        return Refusal{Problem::Refusal::PieceOfRun, series->inputPath};
    return std::nullopt;
}

void RunFiles::addPiece(const PieceName& name, const PieceSource& source) {
    const std::lock_guard guard(m_mutex);
    Series* series = seriesOf(name.base);
    if (!series) {
        m_lastIndex = qsizetype(m_series.size());
        m_seriesIndex.insert(m_lastKey, m_lastIndex); // seriesOf just looked it up
        m_series.push_back(Series{source.id, source.inputPath, name.number, name.number});
        return;
    }
    // A series another input began keeps that input's numbers (a window run can move an
    // input's later pieces into a folder where another input's pieces of that name stand).
    if (series->source != source.id)
        return;
    series->first = std::min(series->first, name.number);
    series->last = std::max(series->last, name.number);
}

RunFiles::Series* RunFiles::seriesOf(const QString& base) {
    if (!m_lastBase || *m_lastBase != base) {
        m_lastBase = base;
        m_lastKey = seriesKeyOf(base);
        m_lastIndex = m_seriesIndex.value(m_lastKey, -1);
    }
    return m_lastIndex < 0 ? nullptr : &m_series[std::size_t(m_lastIndex)];
}

RunFiles::SeriesKey RunFiles::seriesKeyOf(const QString& base) {
    const FileIdentity folder = folderIdentity(FolderOf(base));
    if (folder == FileIdentity{})
        return SeriesKey{FileIdentity{}, base};
    return SeriesKey{folder, base, base.lastIndexOf(QLatin1Char('/')) + 1};
}

FileIdentity RunFiles::folderIdentity(const QString& folder) {
    auto known = m_folders.find(folder);
    if (known == m_folders.end()) {
        const std::optional<struct stat> info = statOf(folder);
        known = m_folders.insert(folder, info ? IdentityOf(*info) : FileIdentity{});
    }
    return *known;
}

std::optional<Problem::Refusal> RunFiles::lockFolderOf(const QString& piecePath,
                                                       std::shared_ptr<FolderLock>& held,
                                                       struct timespec& since) {
    const QString folder = FolderOf(piecePath);
    // Locks let go of here go after the mutex: their going takes the table's (see tryTake).
    std::shared_ptr<FolderLock> before;
    std::shared_ptr<FolderLock> keptBefore;
    FileIdentity id;
    {
        const std::lock_guard guard(m_mutex);
        id = folderIdentity(folder);
        since = m_firstHeld.value(id, m_began);
        if (held && held->folder() == id)
            return std::nullopt;
        before = std::move(held);
        if (id == FileIdentity{}) // nothing to lock; creating the piece will say why
            return std::nullopt;
        // A lock kept for another folder is let go of first, so that the run never waits while
        // it keeps a folder that the other run may be waiting for.
        if (m_keepLast && m_kept && m_kept->folder() == id) {
            held = m_kept;
            return std::nullopt;
        }
        keptBefore = std::exchange(m_kept, nullptr);
    }
    before.reset();
    keptBefore.reset();
    std::shared_ptr<FolderLock> mine;
    Take took = Take::Leaving;
    while ((took = tryTake(folder, id, mine, held)) == Take::Leaving)
        std::this_thread::yield(); // its last holder is letting go of it this moment
    if (took != Take::Held && !waitForLock(folder, id, mine, held))
        return m_folderWait ? Problem::Refusal::WaitStopped : Problem::Refusal::FolderBusy;
    const std::lock_guard guard(m_mutex);
    if (m_keepLast)
        keptBefore = std::exchange(m_kept, held);
    since = m_firstHeld.value(id, m_began);
    return std::nullopt;
}

// Under the mutex of the table, so that a lock the run lets go of is gone from the table and
// from the folder at once: a cutter that finds no entry finds the folder free of this run.
RunFiles::Take RunFiles::tryTake(const QString& folder, FileIdentity id,
                                 std::shared_ptr<FolderLock>& mine,
                                 std::shared_ptr<FolderLock>& held) {
    const std::lock_guard guard(m_locks->mutex);
    if (const auto entry = m_locks->held.constFind(id); entry != m_locks->held.cend()) {
        held = entry->lock.lock();
        return held ? Take::Held : Take::Leaving;
    }
    if (!mine) {
        const std::shared_ptr<Locks> locks = m_locks;
        mine.reset(new FolderLock(PathBytes(folder), id), [locks](FolderLock* gone) {
            const std::lock_guard guard(locks->mutex);
            if (const auto entry = locks->held.constFind(gone->folder());
                entry != locks->held.cend() && entry->held == gone)
                locks->held.erase(entry);
            delete gone;
        });
    }
    if (!mine->tryLock())
        return Take::Busy;
    m_locks->held.insert(id, Locks::Entry{mine, mine.get()});
    held = mine;
    const std::lock_guard runGuard(m_mutex);
    if (!m_firstHeld.contains(id))
        m_firstHeld.insert(id, Now());
    return Take::Held;
}

bool RunFiles::waitForLock(const QString& folder, FileIdentity id,
                           std::shared_ptr<FolderLock>& mine, std::shared_ptr<FolderLock>& held) {
    if (!m_folderWait)
        return false;
    for (bool first = true;; first = false) {
        if (!m_folderWait(folder, first))
            return false;
        // Not std::this_thread::sleep_for, which sleeps on through a signal.
        const timespec pause{0, 100'000'000};
        ::nanosleep(&pause, nullptr);
        // Another cutter of this run may have taken it meanwhile: then it is shared.
        if (tryTake(folder, id, mine, held) == Take::Held)
            return true;
    }
}

} // namespace bw
