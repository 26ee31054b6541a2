// libFuzzer entry for the record cutter. The first byte picks the records a piece, the size of
// the reads, whether the source can look ahead like a file, whether the input is named as
// JSON Lines and whether it is cut as the array at /x of a document wrapped around it (--path);
// the second the pieces' byte limit (none, or 8 to 260) and shape (the input's, JSON Lines,
// arrays, or arrays by the value at /g of each record, two pieces open at most); the rest is
// the input. Cut by /g, the records of each value's pieces are the input's of that value, in
// order, and all of them together. Property:
// never a crash; every problem comes with a reason and leaves no piece open; the pieces, the
// records reported over the byte limit and the problem are the same when the input is read
// whole (or, when it was, a byte at a time) and looked ahead in the other way, and the same when
// it is scanned byte by byte and 64 bytes at a time; and when the
// input is an array that Qt's own parser also accepts, the pieces hold its records, in order,
// no more than the count a piece, and within the byte limit but for a lone record reported
// over it. With --path: a problem that leaves pieces (one among /x's elements, found by the cut)
// is the one /x alone gives, at the same place, with as many records kept before it; and when
// Qt accepts the document, each array piece is it with /x holding the piece's records, which
// are all of /x's elements, in order, nothing lost.
#include "engine/records/RecordSplitter.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace {

class Source final : public bw::ByteSource {
public:
    Source(const char* data, std::int64_t size, std::int64_t step, bool peeks)
        : m_data(data)
        , m_size(size)
        , m_step(step)
        , m_peeks(peeks) {}
    std::int64_t read(char* buffer, std::int64_t size) override {
        const std::int64_t n = std::min({size, m_step, m_size - m_at});
        std::memcpy(buffer, m_data + m_at, std::size_t(n));
        m_at += n;
        return n;
    }
    std::int64_t peek(std::int64_t ahead, char* buffer, std::int64_t size) override {
        if (!m_peeks)
            return -1;
        const std::int64_t from = std::min(m_at + ahead, m_size);
        const std::int64_t n = std::min({size, m_step, m_size - from});
        std::memcpy(buffer, m_data + from, std::size_t(n));
        return n;
    }

private:
    const char* m_data;
    std::int64_t m_size;
    std::int64_t m_step;
    bool m_peeks;
    std::int64_t m_at = 0;
};

class Sink final : public bw::PieceSink {
public:
    QList<QByteArray> pieces;
    QStringList groups; // of each piece, when cut by group
    int begun = 0;
    int discarded = 0;
    bool open = false;
    void begin(std::int64_t) override {
        if (open)
            std::abort(); // one piece at a time
        open = true;
        ++root().begun;
        m_piece.clear();
    }
    void write(const char* bytes, std::int64_t size) override {
        if (!open)
            std::abort();
        m_piece.append(bytes, qsizetype(size));
    }
    void finish() override {
        open = false;
        root().pieces.append(m_piece);
        root().groups.append(m_group);
    }
    void discard() override {
        open = false;
        ++root().discarded;
    }
    void readBack(std::int64_t offset, char* bytes, std::int64_t size) override {
        if (!open || offset < 0 || offset + size > m_piece.size())
            std::abort();
        std::memcpy(bytes, m_piece.constData() + offset, std::size_t(size));
    }
    void cutBack(std::int64_t size) override {
        if (!open || size > m_piece.size())
            std::abort();
        m_piece.truncate(qsizetype(size));
    }
    // A group's pieces join the others; each group has its own open piece.
    std::unique_ptr<bw::PieceSink> forGroup(const QString& group) override {
        auto sink = std::make_unique<Sink>();
        sink->m_root = this;
        sink->m_group = group;
        return sink;
    }

private:
    Sink& root() { return m_root ? *m_root : *this; }

    QByteArray m_piece;
    Sink* m_root = nullptr;
    QString m_group;
};

class Controls final : public bw::RecordControls {
public:
    QList<std::int64_t> overLimit; // record numbers
    bool yield(double fraction) override {
        if (fraction < 0 || fraction > 1)
            std::abort();
        return true;
    }
    void recordOverLimit(std::int64_t number, std::int64_t bytes) override {
        if (bytes <= 0 || (!overLimit.isEmpty() && number <= overLimit.constLast()))
            std::abort();
        overLimit.append(number);
    }
};

struct Cut {
    bw::RecordOutcome outcome;
    Sink sink;
    QList<std::int64_t> overLimit;
};

Cut cut(const QByteArray& input, std::int64_t step, bool peeks, const bw::RecordOptions& options) {
    Source source(input.constData(), input.size(), step, peeks);
    Controls controls;
    Cut result;
    result.outcome = bw::CutRecords(source, result.sink, options, controls);
    result.overLimit = controls.overLimit;
    return result;
}

// The pieces of the array at /x: each the document with /x holding at most perPiece records,
// all of them in order.
void checkEnvelope(const QByteArray& input, const Sink& sink, std::int64_t perPiece) {
    QJsonParseError error{};
    QJsonObject whole = QJsonDocument::fromJson(input, &error).object();
    if (error.error != QJsonParseError::NoError || !whole.value(u"x").isArray())
        return;
    const QJsonArray records = whole.take(u"x").toArray();
    QJsonArray found;
    for (const QByteArray& bytes : sink.pieces) {
        QJsonObject piece = QJsonDocument::fromJson(bytes, &error).object();
        if (error.error != QJsonParseError::NoError)
            std::abort();
        const QJsonArray held = piece.take(u"x").toArray();
        if (piece != whole || held.isEmpty() || held.size() > perPiece)
            std::abort();
        for (const QJsonValue& record : held)
            found.append(record);
    }
    if (found != records)
        std::abort();
}

// The document around /x begins with this on its first line.
constexpr std::int64_t kBeforeX = 13; // {"a":[0],"x":

// A problem among /x's elements, found by the cut once pieces were begun: the array alone, cut
// without --path, gives the same problem at the same place, after the same records.
void checkAsAlone(const QByteArray& array, const Cut& wrapped, std::int64_t step, bool peeks,
                  bw::RecordOptions options) {
    options.choices.path.reset();
    options.linesByName = false;
    const Cut alone = cut(array, step, peeks, options);
    const bw::JsonProblem& a = alone.outcome.json;
    const bw::JsonProblem& w = wrapped.outcome.json;
    if (alone.outcome.problem != wrapped.outcome.problem || a.reason != w.reason ||
        a.line != w.line || a.column + (a.line == 1 ? kBeforeX : 0) != w.column ||
        alone.outcome.pieces != wrapped.outcome.pieces ||
        alone.outcome.records != wrapped.outcome.records)
        std::abort();
}

// How the input came in changed nothing.
bool sameCut(const Cut& a, const Cut& b) {
    return a.sink.pieces == b.sink.pieces && a.sink.groups == b.sink.groups &&
           a.sink.discarded == b.sink.discarded && a.overLimit == b.overLimit &&
           a.outcome.problem == b.outcome.problem && a.outcome.json.line == b.outcome.json.line &&
           a.outcome.json.column == b.outcome.json.column &&
           a.outcome.json.reason == b.outcome.json.reason && a.outcome.reason == b.outcome.reason;
}

bool startsArray(const QByteArray& input) {
    for (const char c : input) {
        if (c == '[')
            return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return false;
}

// The records of a piece: an array's elements, or the values of its lines; nothing when it does
// not parse so.
std::optional<QJsonArray> recordsOf(const QByteArray& piece, bool lines) {
    QJsonParseError error{};
    if (!lines) {
        const QJsonDocument document = QJsonDocument::fromJson(piece, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray())
            return std::nullopt;
        return document.array();
    }
    if (!piece.endsWith('\n'))
        return std::nullopt;
    QJsonArray records;
    for (const QByteArray& line : piece.chopped(1).split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson("[" + line + "]", &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            return std::nullopt;
        records.append(document.array().at(0));
    }
    return records;
}

QJsonValue groupValue(const QJsonValue& record) {
    return record.isObject() ? record.toObject().value(u"g") : QJsonValue(QJsonValue::Undefined);
}

// Whether a record of the piece may name "g" twice: the cutter takes the first, Qt's parser
// keeps the last, so their values cannot be compared there.
bool mayRepeatKey(const QByteArray& piece, qsizetype records) {
    return piece.count("\"g\"") > records || piece.contains("\\u0067");
}

// Cut by /g: every piece parses and holds records of one value, no more than the count and
// within the byte limit (but a lone record); each group's records are the input's in order,
// and together they are all of them.
void checkGroups(const QJsonArray& records, const Sink& sink, std::int64_t perPiece,
                 std::int64_t maxBytes) {
    QMap<QString, QJsonArray> groups;
    std::map<QString, QJsonValue> values; // each group's, from its first record judged
    for (qsizetype i = 0; i < sink.pieces.size(); ++i) {
        const std::optional<QJsonArray> inPiece = recordsOf(sink.pieces.at(i), false);
        if (!inPiece || inPiece->isEmpty() || inPiece->size() > perPiece)
            std::abort();
        if (maxBytes > 0 && inPiece->size() > 1 && sink.pieces.at(i).size() > maxBytes)
            std::abort();
        QJsonArray& group = groups[sink.groups.at(i)];
        const bool comparable = !mayRepeatKey(sink.pieces.at(i), inPiece->size());
        for (const QJsonValue& record : *inPiece) {
            if (comparable) {
                const QJsonValue value = groupValue(record);
                if (value != values.try_emplace(sink.groups.at(i), value).first->second)
                    std::abort();
            }
            group.append(record);
        }
    }
    qsizetype held = 0;
    for (const QJsonArray& group : std::as_const(groups)) {
        held += group.size();
        qsizetype next = 0; // the group's records appear in the input in their order
        for (const QJsonValue& record : records)
            if (next < group.size() && record == group.at(next))
                ++next;
        if (next != group.size())
            std::abort();
    }
    if (held != records.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::int64_t perPiece = 1 + (data[0] & 0x07);
    const std::int64_t step = (data[0] & 0x30) == 0 ? 1 << 20 : 1 + ((data[0] >> 4) & 0x03) * 3;
    const bool peeks = (data[0] & 0x40) != 0;
    const bool linesByName = (data[0] & 0x80) != 0;
    const bool path = (data[0] & 0x08) != 0;
    const std::int64_t maxBytes = (data[1] & 0x3F) == 0 ? 0 : 4 + (data[1] & 0x3F) * 4;
    const bool grouped = (data[1] >> 6) == 3;
    const auto format = grouped ? bw::RecordFormat::Array : bw::RecordFormat(data[1] >> 6);
    bw::RecordOptions options{perPiece, linesByName, bw::RecordChoices{maxBytes, format}};
    if (grouped) {
        options.choices.groupBy = bw::ParseJsonPointer(u"/g");
        options.openGroups = 2; // so that pieces are completed to make room
    }
    QByteArray input(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    if (path) { // members before, after and around the array
        input = R"({"a":[0],"x":)" + input + R"(,"z":{"y":"}"}})"; // kBeforeX before it
        options.choices.path = bw::ParseJsonPointer(u"/x");
    }

    const Cut chosen = cut(input, step, peeks, options);
    const bw::RecordOutcome& outcome = chosen.outcome;
    const Sink& sink = chosen.sink;
    const std::int64_t otherStep = step == 1 << 20 ? 1 : 1 << 20; // whole, or a byte a time
    if (!sameCut(chosen, cut(input, otherStep, !peeks, options)))
        std::abort();
    // The scanner byte by byte finds what it finds 64 bytes at a time, by each block path in turn
    // (the whole input in one chunk gives the blocks their longest run).
    bw::RecordOptions bytewise = options;
    bytewise.scanPath = bw::ScanPath::Bytes;
    bw::RecordOptions blockwise = options;
    blockwise.scanPath = bw::ScanPath(1 + size % 3);
    if (!sameCut(cut(input, 1 << 20, peeks, blockwise), cut(input, 1 << 20, peeks, bytewise)))
        std::abort();

    if (sink.open || sink.begun != sink.pieces.size() + sink.discarded ||
        outcome.pieces != sink.pieces.size())
        std::abort();
    if (outcome.problem != bw::RecordOutcome::Problem::None) {
        if (outcome.json.reason.isEmpty() && outcome.reason.isEmpty())
            std::abort();
        // The byte limit counts the document around the records, so pieces differ with it.
        if (path && sink.begun > 0 && maxBytes == 0)
            checkAsAlone(QByteArray(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2)),
                         chosen, step, peeks, options);
        return 0;
    }
    if (path) {
        if (format != bw::RecordFormat::Lines && !grouped) // groups reorder the records
            checkEnvelope(input, sink, perPiece);
        return 0;
    }
    // Only marks-free input: Qt's parser reads UTF-8 alone.
    if (linesByName || !startsArray(input))
        return 0;
    QJsonParseError error{};
    const QJsonDocument whole = QJsonDocument::fromJson(input, &error);
    if (error.error != QJsonParseError::NoError)
        return 0;
    if (grouped) {
        checkGroups(whole.array(), sink, perPiece, maxBytes);
        return 0;
    }
    QJsonArray records;
    for (const QByteArray& piece : std::as_const(sink.pieces)) {
        const std::optional<QJsonArray> inPiece =
            recordsOf(piece, format == bw::RecordFormat::Lines);
        if (!inPiece || inPiece->isEmpty() || inPiece->size() > perPiece)
            std::abort();
        const bool loneOverLimit =
            inPiece->size() == 1 && chosen.overLimit.contains(records.size() + 1);
        if (maxBytes > 0 && piece.size() > maxBytes && !loneOverLimit)
            std::abort();
        for (const QJsonValue& record : *inPiece)
            records.append(record);
    }
    if (records != whole.array())
        std::abort();
    return 0;
}
