#pragma once

#include "engine/pieces/PieceSink.h"
#include "engine/records/GroupValue.h"
#include "engine/records/RawTextIndex.h"
#include "engine/records/RecordPieces.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace bw {

// Record pieces by the value at a pointer in each record: every record goes to its value's own
// series of pieces (see PieceSink::forGroup), in input order. A record's value may come at its
// end, so a record that comes in parts is staged before it is written: in memory up to kStaged
// bytes, beyond that in an unnamed temporary file; one that comes whole goes straight to its
// piece. At most openLimit pieces are open at once (and no more than the
// process may open, leaving some room); one more completes
// the least recently used, and that value's next record begins its next piece.
class RecordGroups final : public RecordLayout {
public:
    RecordGroups(PieceSink& sink, const PieceShape& shape, const PieceLimits& limits,
                 const JsonPointer& pointer, int openLimit);
    ~RecordGroups() override;

    void beginRecord(std::string_view indent) override;
    void write(const char* from, const char* to) override;
    Ended endRecord() override;
    Ended finishRecord(const char* from, const char* to) override;
    void closeFull() override;
    void close() override;
    void abandon() override;
    bool isOpen() const override { return m_staging || m_openCount > 0; }
    std::int64_t pieces() const override;
    std::int64_t records() const override;

    static constexpr qsizetype kStaged = qsizetype(1) << 20;
    // Many values interleaved are the usual case, and a piece completed to make room splits its
    // value, so many pieces stay open, each with a small write buffer: 32 MiB at most. Fewer
    // when the system allows fewer open files (see FilesForGroups).
    static constexpr int kOpenLimit = 2048;
    static constexpr qsizetype kPieceBuffer = qsizetype(16) << 10;
    // Where a group's bytes are written later, on another thread (PieceSink::writesLater), that
    // thread gathers them to be written a larger buffer at a time: the cutter's buffers, one
    // per open piece and filled by turns, are best small, so that they and the groups' state
    // stay in its caches (1,000 values in turn: 0.72-0.77 s with 1 KiB, 0.75-0.77 s with 2 KiB,
    // 0.82 s with 4 KiB).
    static constexpr qsizetype kLaterPieceBuffer = qsizetype(1) << 10;

    // Values whose text is at most this long are found again by it, without naming them.
    static constexpr qsizetype kIndexedText = 128;

private:
    struct Group;
    // A group's open piece (allocated only while open, so many values that are not open cost
    // less).
    struct Open {
        Open(PieceSink& sink, const PieceShape& shape, const PieceLimits& limits)
            : writer(sink, shape, limits, sink.writesLater() ? kLaterPieceBuffer : kPieceBuffer) {}
        RecordPieces writer;
        std::uint64_t used = 0; // its last use (m_clock), while among the open; else 0
    };
    struct Group {
        const QString* name = nullptr; // its key in m_groups
        std::int64_t pieces = 0;       // completed before the open ones
        std::int64_t records = 0;      // in them
        std::unique_ptr<PieceSink> sink;
        std::unique_ptr<Open> open; // null while the group has no open piece
    };
    // A use of a group; a later one of the same group makes it stale.
    struct Use {
        Group* group = nullptr;
        std::uint64_t at = 0;
        bool live() const { return group->open && group->open->used == at; }
    };
    Group* knownGroup(const char* from, const char* to) const;
    Group& recordGroup();
    Ended place(Group& group, const char* from, const char* to);
    Group& named(const QString& name);
    void use(Group& group);
    void unlink(Group& group);
    Group& oldest();
    void complete(Group& group);
    void forget(Group& group);
    void stage(const char* from, const char* to);
    void replay(RecordPieces& pieces);
    void dropStaged();

    PieceSink& m_sink;
    PieceShape m_shape;
    PieceLimits m_limits;
    GroupValue m_value;
    int m_openLimit;
    std::unordered_map<QString, Group> m_groups;
    RawTextIndex<Group> m_byText; // groups by their values' texts as written
    Group* m_none = nullptr;      // the records' without the value, once there is one
    // The open groups from the least recently used to the most, as their uses in order, the
    // stale ones left to be skipped (and dropped now and then): a use touches no other group.
    std::vector<Use> m_uses;    // a vector, not a deque: no memory comes and goes at each use
    std::size_t m_firstUse = 0; // those before it are stale
    std::uint64_t m_clock = 0;
    int m_openCount = 0;
    Group* m_last = nullptr; // the last record's
    std::string m_indent;
    bool m_staging = false;
    bool m_fed = false;    // the record's bytes so far went to m_value and were staged
    std::string m_staged;  // keeps its memory from record to record
    int m_stagedFile = -1; // the record's bytes beyond kStaged
    std::int64_t m_inFile = 0;
};

} // namespace bw
