#include "engine/records/RecordGroups.h"

#include "engine/input/TemporaryFile.h"
#include "engine/records/QuickValue.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace bw {

namespace {

[[noreturn]] void SpillFailed(int error) {
    throw ProblemError(Problem{.stage = Problem::Stage::ReadAheadSpill,
                               .error = error != 0 ? error : EIO,
                               .detail = QString::fromLocal8Bit(TemporaryFolder())});
}

// The end of whole UTF-8 characters in [from, to).
const char* WholeCharacters(const char* from, const char* to) {
    const char* end = to;
    while (end > from && (static_cast<unsigned char>(end[-1]) & 0xC0) == 0x80)
        --end;
    if (end > from) { // the lead byte: keep its character when all of it is there
        const auto lead = static_cast<unsigned char>(end[-1]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (to - (end - 1) >= length)
            return to;
        return end - 1;
    }
    return to;
}

// How many pieces may be open at once, up to wanted: the soft limit of open files is raised
// towards the hard one, and some files are left for the input, temporary files and locks.
int FilesForGroups(int wanted) {
    constexpr rlim_t kOthers = 64;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return std::min(wanted, 16);
    const rlim_t needed = rlim_t(wanted) + kOthers;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < needed) {
        rlimit raised = files;
        raised.rlim_cur =
            files.rlim_max == RLIM_INFINITY ? needed : std::min(needed, files.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur >= needed)
        return wanted;
    return int(std::max<rlim_t>(files.rlim_cur, kOthers + 1) - kOthers);
}

} // namespace

RecordGroups::RecordGroups(PieceSink& sink, const PieceShape& shape, const PieceLimits& limits,
                           const JsonPointer& pointer, int openLimit)
    : m_sink(sink)
    , m_shape(shape)
    , m_limits(limits)
    , m_value(pointer)
    , m_openLimit(FilesForGroups(std::max(openLimit, 1))) {}

RecordGroups::~RecordGroups() {
    dropStaged();
}

void RecordGroups::beginRecord(std::string_view indent) {
    dropStaged();
    if (m_indent != indent) // the same for most records: no need to write it again
        m_indent = indent;
    m_staging = true;
    m_fed = false;
}

void RecordGroups::write(const char* from, const char* to) {
    if (!m_fed)
        m_value.start();
    m_fed = true;
    m_value.feed(from, to);
    stage(from, to);
}

// Whole write()s go to memory while they fit, so what is there ends with a whole character.
void RecordGroups::stage(const char* from, const char* to) {
    const qsizetype size = to - from;
    if (m_stagedFile < 0 && qsizetype(m_staged.size()) + size <= kStaged) {
        m_staged.append(from, std::size_t(size));
        return;
    }
    if (m_stagedFile < 0) {
        m_stagedFile = UnnamedTemporaryFile();
        if (m_stagedFile < 0)
            SpillFailed(errno);
    }
    if (::pwrite(m_stagedFile, from, std::size_t(size), off_t(m_inFile)) != size)
        SpillFailed(errno != 0 ? errno : ENOSPC);
    m_inFile += size;
}

RecordLayout::Ended RecordGroups::endRecord() {
    if (!m_fed)
        m_value.start();
    m_value.finish();
    return place(recordGroup(), nullptr, nullptr);
}

// Most records come whole, in one call: their value is looked up where they lie, and they go
// to their piece without being staged. A long one is staged, so that its piece gets it in the
// same parts as when it comes in several.
RecordLayout::Ended RecordGroups::finishRecord(const char* from, const char* to) {
    if (m_fed || to - from > kStaged) {
        write(from, to);
        return endRecord();
    }
    if (Group* known = knownGroup(from, to))
        return place(*known, from, to);
    m_value.start();
    m_value.feed(from, to);
    m_value.finish();
    return place(recordGroup(), from, to);
}

// The record goes to the group's open piece: the bytes [from, to), or else those staged.
RecordLayout::Ended RecordGroups::place(Group& group, const char* from, const char* to) {
    use(group);
    group.open->writer.beginRecord(m_indent);
    if (from)
        group.open->writer.write(from, to);
    else
        replay(group.open->writer);
    dropStaged();
    m_last = &group;
    const Ended ended = group.open->writer.endRecord();
    // Its next record is likely of about the same size, and comes after many of others.
    if (from)
        group.open->writer.prepare(2 * (to - from) + 64);
    return ended;
}

// The group of a whole record when its value is plain and already indexed (or missing, once
// records without it have a group); nullptr when m_value must look at the record.
RecordGroups::Group* RecordGroups::knownGroup(const char* from, const char* to) const {
    const QuickValue quick = FindQuickly(m_value.tokens(), from, to);
    switch (quick.outcome) {
    case QuickValue::Outcome::Missing:
        return m_none;
    case QuickValue::Outcome::Found:
        if (quick.text.empty() || qsizetype(quick.text.size()) > kIndexedText)
            return nullptr;
        return m_byText.find(QByteArrayView(quick.text.data(), qsizetype(quick.text.size())));
    case QuickValue::Outcome::Unsure:
        break;
    }
    return nullptr;
}

// The group of the record just ended. A value is named once for each way it is written:
// "u1" and "\u00751" name one group.
RecordGroups::Group& RecordGroups::recordGroup() {
    if (!m_value.found()) {
        if (!m_none)
            m_none = &named(m_value.name());
        return *m_none;
    }
    const QByteArrayView text = m_value.text();
    if (text.isEmpty() || text.size() > kIndexedText)
        return named(m_value.name()); // rare: kept out of the index, which keeps every text
    if (Group* known = m_byText.find(text))
        return *known;
    Group& group = named(m_value.name());
    m_byText.insert(text, &group);
    return group;
}

RecordGroups::Group& RecordGroups::named(const QString& name) {
    auto found = m_groups.find(name);
    if (found == m_groups.end()) {
        found = m_groups.emplace(name, Group{}).first;
        found->second.name = &found->first;
    }
    return found->second;
}

// Gives the group an open piece, opened now when it has none, as the most recently used.
void RecordGroups::use(Group& group) {
    if (group.open && group.open->used == m_clock) // already the most recently used
        return;
    if (!group.open) {
        if (m_openCount >= m_openLimit)
            complete(oldest());
        if (!group.sink)
            group.sink = m_sink.forGroup(*group.name);
        group.open = std::make_unique<Open>(*group.sink, m_shape, m_limits);
        group.open->writer.continueAfter(group.pieces);
    }
    if (group.open->used == 0)
        ++m_openCount;
    group.open->used = ++m_clock;
    m_uses.push_back(Use{.group = &group, .at = m_clock});
    if (m_uses.size() > 2 * std::size_t(m_openCount) + 64) { // mostly stale: drop those
        std::erase_if(m_uses, [](const Use& use) { return !use.live(); });
        m_firstUse = 0;
    }
}

// Takes the group out of the open ones.
void RecordGroups::unlink(Group& group) {
    if (!group.open || group.open->used == 0)
        return;
    group.open->used = 0;
    --m_openCount;
}

// The least recently used of the open groups, of which there is one at least.
RecordGroups::Group& RecordGroups::oldest() {
    while (!m_uses[m_firstUse].live())
        ++m_firstUse;
    return *m_uses[m_firstUse].group;
}

// Ends the group's open piece and lets go of its file and buffer.
void RecordGroups::complete(Group& group) {
    if (!group.open)
        return;
    unlink(group);
    group.open->writer.close();
    forget(group);
}

// Lets go of the group's writer and file, keeping the count of what it completed.
void RecordGroups::forget(Group& group) {
    group.pieces = group.open->writer.pieces();
    group.records += group.open->writer.records();
    group.open.reset();
    group.sink.reset();
}

void RecordGroups::replay(RecordPieces& pieces) {
    pieces.write(m_staged.data(), m_staged.data() + m_staged.size());
    if (m_stagedFile < 0)
        return;
    QByteArray chunk(kStaged, Qt::Uninitialized);
    qsizetype carried = 0; // bytes of a character cut by the last read
    for (std::int64_t at = 0; at < m_inFile;) {
        const std::int64_t n = std::min<std::int64_t>(kStaged - carried, m_inFile - at);
        if (::pread(m_stagedFile, chunk.data() + carried, std::size_t(n), off_t(at)) != n)
            SpillFailed(errno);
        at += n;
        const char* end = chunk.constData() + carried + n;
        const char* whole = at < m_inFile ? WholeCharacters(chunk.constData(), end) : end;
        pieces.write(chunk.constData(), whole);
        carried = end - whole;
        std::copy(whole, end, chunk.data());
    }
}

void RecordGroups::dropStaged() {
    m_staging = false;
    m_staged.clear(); // keeps its memory for the next record
    if (m_stagedFile >= 0)
        ::close(m_stagedFile);
    m_stagedFile = -1;
    m_inFile = 0;
}

void RecordGroups::closeFull() {
    if (m_last)
        complete(*m_last);
}

void RecordGroups::close() {
    while (m_openCount > 0)
        complete(oldest());
}

void RecordGroups::abandon() {
    dropStaged();
    while (m_openCount > 0) {
        Group& group = oldest();
        group.open->writer.abandon();
        unlink(group);
        forget(group); // what it completed before stays, and is counted
    }
}

std::int64_t RecordGroups::pieces() const {
    std::int64_t pieces = 0;
    for (const auto& [name, group] : m_groups)
        pieces += group.open ? group.open->writer.pieces() : group.pieces;
    return pieces;
}

std::int64_t RecordGroups::records() const {
    std::int64_t records = 0;
    for (const auto& [name, group] : m_groups)
        records += group.records + (group.open ? group.open->writer.records() : 0);
    return records;
}

} // namespace bw
