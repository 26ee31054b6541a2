// libFuzzer entry for the record cutter. The first byte picks the records a piece, the size of
// the reads, whether the source can look ahead like a file, whether the input is named as
// JSON Lines and whether it is cut as the array at /x of a document wrapped around it (--path);
// the rest is the input. Property:
// never a crash; every problem comes with a reason and leaves no piece open; the pieces and the
// problem are the same when the input is read whole (or, when it was, a byte at a time) and
// looked ahead in the other way; and when the input is an array that Qt's own parser also
// accepts, the pieces hold its records, in order. With --path: a problem leaves no piece at
// all (the document is checked first), and when Qt accepts the document, each piece is it with
// /x holding the piece's records, which are all of /x's elements, in order, nothing lost.
#include "engine/records/RecordSplitter.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    int begun = 0;
    int discarded = 0;
    bool open = false;
    void begin(std::int64_t) override {
        if (open)
            std::abort(); // one piece at a time
        open = true;
        ++begun;
        m_piece.clear();
    }
    void write(const char* bytes, std::int64_t size) override {
        if (!open)
            std::abort();
        m_piece.append(bytes, qsizetype(size));
    }
    void finish() override {
        open = false;
        pieces.append(m_piece);
    }
    void discard() override {
        open = false;
        ++discarded;
    }

private:
    QByteArray m_piece;
};

class Controls final : public bw::RecordControls {
public:
    bool yield(double fraction) override {
        if (fraction < 0 || fraction > 1)
            std::abort();
        return true;
    }
};

struct Cut {
    bw::RecordOutcome outcome;
    Sink sink;
};

Cut cut(const QByteArray& input, std::int64_t step, bool peeks, std::int64_t perPiece,
        bool linesByName, bool path) {
    Source source(input.constData(), input.size(), step, peeks);
    Controls controls;
    Cut result;
    bw::RecordOptions options{perPiece, linesByName};
    if (path)
        options.path = bw::ParseJsonPointer(u"/x");
    result.outcome = bw::CutRecords(source, result.sink, options, controls);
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

// How the input came in changed nothing.
bool sameCut(const Cut& a, const Cut& b) {
    return a.sink.pieces == b.sink.pieces && a.sink.discarded == b.sink.discarded &&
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::int64_t perPiece = 1 + (data[0] & 0x07);
    const std::int64_t step = (data[0] & 0x30) == 0 ? 1 << 20 : 1 + ((data[0] >> 4) & 0x03) * 3;
    const bool peeks = (data[0] & 0x40) != 0;
    const bool linesByName = (data[0] & 0x80) != 0;
    const bool path = (data[0] & 0x08) != 0;
    QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (path) // members before, after and around the array
        input = R"({"a":[0],"x":)" + input + R"(,"z":{"y":"}"}})";

    const Cut chosen = cut(input, step, peeks, perPiece, linesByName, path);
    const bw::RecordOutcome& outcome = chosen.outcome;
    const Sink& sink = chosen.sink;
    const std::int64_t otherStep = step == 1 << 20 ? 1 : 1 << 20; // whole, or a byte a time
    if (!sameCut(chosen, cut(input, otherStep, !peeks, perPiece, linesByName, path)))
        std::abort();

    if (sink.open || sink.begun != sink.pieces.size() + sink.discarded ||
        outcome.pieces != sink.pieces.size())
        std::abort();
    if (outcome.problem != bw::RecordOutcome::Problem::None) {
        if ((outcome.json.reason.isEmpty() && outcome.reason.isEmpty()) || (path && sink.begun > 0))
            std::abort();
        return 0;
    }
    if (path) {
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
    QJsonArray records;
    for (const QByteArray& piece : std::as_const(sink.pieces)) {
        const QJsonDocument document = QJsonDocument::fromJson(piece, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray() ||
            document.array().size() > perPiece)
            std::abort();
        for (const QJsonValue& record : document.array())
            records.append(record);
    }
    if (records != whole.array())
        std::abort();
    return 0;
}
