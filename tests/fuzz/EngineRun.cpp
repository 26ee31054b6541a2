// One cutting in memory, summed up as bytes: compiled into each copy of the engine that
// fuzz_engines compares (its SSE2 loops, its plain loops), each under a namespace of its own.
#include "EngineRun.h"

#include "MemoryEnds.h"
#include "engine/records/RecordSplitter.h"
#include "engine/tags/TagSplitter.h"

namespace bw {

namespace {

class TagAnswers final : public SplitControls {
public:
    explicit TagAnswers(QString tag)
        : m_tag(std::move(tag)) {}
    QString tag() override { return m_tag; }
    QString pieceBase(const QString&) override { return QString(); }
    bool yield(double) override { return true; }
    // Each problem's stage becomes one letter, 'a' plus the stage, so stage 0 gives "a" and stage
    // 2 gives "c".
    void failed(const Problem& problem) override { stages += char('a' + int(problem.stage)); }
    QByteArray stages;

private:
    QString m_tag;
};

// yield always returns true, so the cut never stops early.
class RecordAnswers final : public RecordControls {
public:
    bool yield(double) override { return true; }
};

// Writes the piece count, '!' or '.' for the flag, the problem text and '|', then each piece as
// length:bytes, then '|' and the discarded count. Pieces "ab" and "c" with no flag and no problem
// give "2.|2:ab1:c|0"; the lengths mean that a different split of the same bytes yields different
// output.
QByteArray Summary(const test::MemorySink& sink, std::int64_t pieces, bool flag,
                   const QByteArray& problem) {
    QByteArray out = QByteArray::number(qlonglong(pieces)) + (flag ? "!" : ".") + problem + "|";
    for (const QByteArray& piece : sink.pieces)
        out += QByteArray::number(piece.size()) + ":" + piece;
    return out + "|" + QByteArray::number(sink.discarded);
}

} // namespace

QByteArray CutInMemory(const QByteArray& input, bool records, std::int64_t count,
                       const QString& tag, std::int64_t step) {
    test::MemorySource source(input, step);
    test::MemorySink sink;
    if (!records) {
        TagAnswers answers(tag);
        const CutOutcome outcome = CutTags(source, sink, count, answers);
        return Summary(sink, outcome.pieces, outcome.failed, answers.stages);
    }
    RecordAnswers answers;
    // The second option is false, so the input is not named as JSON Lines.
    const RecordOutcome outcome = CutRecords(source, sink, RecordOptions{count, false}, answers);
    // Joins the problem code, line:column and both reasons, so a difference in any of them shows
    // up in the output.
    const QByteArray problem = QByteArray::number(int(outcome.problem)) + "@" +
                               QByteArray::number(qlonglong(outcome.json.line)) + ":" +
                               QByteArray::number(qlonglong(outcome.json.column)) +
                               outcome.reason.toUtf8() + outcome.json.reason.toUtf8();
    return Summary(sink, outcome.pieces, outcome.stopped, problem);
}

} // namespace bw
