#include "engine/records/RecordSplitter.h"

#include "core/PathFunctions.h"
#include "engine/pieces/PieceNames.h"
#include "engine/records/ArrayList.h"
#include "engine/records/EnvelopeCut.h"
#include "engine/records/LookAheadSource.h"
#include "engine/records/RecordText.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace bw {

namespace {

// What kind of problem the outcome tells of, for one raised while cutting.
RecordOutcome::Problem OutcomeOf(const Problem& problem) {
    switch (problem.stage) {
    case Problem::Stage::PathMissing:
    case Problem::Stage::PathNotArray:
    case Problem::Stage::EnvelopeTooLarge:
        return RecordOutcome::Problem::Path;
    default:
        return problem.concernsPiece() ? RecordOutcome::Problem::Write
                                       : RecordOutcome::Problem::Read;
    }
}

class Cutter final : private RecordEvents {
public:
    Cutter(ByteSource& input, PieceSink& pieces, const RecordOptions& options,
           RecordControls& controls)
        : m_input(input)
        , m_ahead(input)
        , m_text(m_ahead)
        , m_pieces(pieces)
        , m_options(options)
        , m_controls(controls)
        , m_scanner(*this, options.linesByName && !options.choices.path)
        , m_firstArrays(true) {
        m_scanner.setScanPath(options.scanPath);
    }

    RecordOutcome run() {
        try {
            m_ahead.onLook([this](std::int64_t looked) { lookTurn(looked); });
            if (m_options.choices.path)
                readEnvelope();
            m_crLf = m_ahead.firstBreakIsCrLf();
            m_text.start();
            m_scanner.setEncoding(m_text.encoding());
            m_wide =
                m_text.encoding() != TextEncoding::Plain && m_text.encoding() != TextEncoding::Utf8;
            if (m_envelope)
                m_scanner.startInArray(m_envelope->envelope().line, m_envelope->envelope().column);
            if (m_envelope && m_envelope->besideTheCut())
                m_scanner.stopBelowDepth(1); // the array's end is found here
            if (m_envelope && m_envelope->wrongAfter())
                checkArray();
            else
                cutToTheEnd();
        } catch (const InputStopped&) {
            stopWhileWaiting();
        } catch (const JsonProblem& problem) {
            writeUpTo(m_scanner.failedAt());
            const bool malformed = problem.line > 0;
            m_outcome.json = problem;
            found(malformed ? RecordOutcome::Problem::Malformed : RecordOutcome::Problem::Shape,
                  Problem{.stage = malformed ? Problem::Stage::MalformedJson
                                             : Problem::Stage::NotRecords,
                          .line = problem.line,
                          .column = problem.column,
                          .detail = problem.reason,
                          .arrays =
                              malformed ? std::vector<FoundArray>{} : m_firstArrays.list().arrays,
                          .moreArrays = m_firstArrays.list().more});
            abandonPiece();
        } catch (const ProblemError& failure) {
            found(OutcomeOf(failure.problem()), failure.problem());
            abandonPiece();
        }
        settleOnTheWayOut();
        if (m_layout && !(m_envelope && m_envelope->piecesRemoved())) {
            m_outcome.pieces = m_layout->pieces();
            m_outcome.records = m_layout->records();
        }
        return m_outcome;
    }

private:
    // The whole input is looked through for the array and its envelope, which then begin and
    // end every piece in place of the brackets: before the cut, or beside it where it can, but
    // not where a piece's size depends on its end (a byte limit), nor for groups, whose pieces
    // take turns.
    void readEnvelope() {
        m_envelope.emplace(*m_options.choices.path, m_options.envelopeLimit, m_pieces);
        m_envelope->read(m_ahead.ahead(),
                         m_options.choices.maxBytes == 0 && !m_options.choices.groupBy);
        if (!m_envelope->besideTheCut())
            m_lookShare = 0.5;
    }

    // Every way out of the run settles the pieces held for the look beside the cut: a problem
    // the cut found is told before the look's.
    void settleOnTheWayOut() {
        if (!m_envelope)
            return;
        try {
            m_envelope->settle();
        } catch (const ProblemError& failure) {
            if (m_outcome.problem == RecordOutcome::Problem::None)
                found(OutcomeOf(failure.problem()), failure.problem());
        }
    }

    // The cut, and when the look beside it found the text after the array wrong, the check of
    // the rest of the array, as for a look that came first, its pieces removed.
    void cutToTheEnd() {
        if (cut() && m_envelope)
            m_envelope->settle();
        if (!m_envelope || !m_envelope->wrongAfter())
            return;
        abandonPiece();
        m_layout.reset();
        m_envelope->setPieces(nullptr);
        checkArray();
    }

    // The controls' turn while the input is looked through; a stop ends the run there.
    void lookTurn(std::int64_t looked) {
        if (looked - m_lookedAt < kYieldEvery && m_input.waits() == m_waitsSeen)
            return;
        m_lookedAt = looked;
        m_waitsSeen = m_input.waits();
        if (!m_controls.yieldWhileLooking(m_lookShare * shareOf(looked)))
            throw InputStopped{};
    }

    double shareOf(std::int64_t bytes) const {
        const std::int64_t size = m_input.sizeHint();
        return size > 0 ? std::clamp(double(bytes) / double(size), 0.0, 1.0) : 0.0;
    }

    // Narrows a chunk to the envelope's array; false once the chunk lies after it.
    bool insideArray(const char*& begin, const char*& end) {
        const std::int64_t at = m_textAt;
        m_textAt += end - begin;
        const auto clip = [&](std::int64_t offset) {
            return begin + std::clamp<std::int64_t>(offset - at, 0, end - begin);
        };
        const char* from = clip(m_envelope->envelope().arrayFrom);
        end = clip(m_envelope->envelope().arrayTo);
        begin = from;
        return at < m_envelope->envelope().arrayTo;
    }

    // True when it cut to the end of the records, false when it stopped or the look beside it
    // found the text after the array wrong.
    bool cut() {
        const char* begin = nullptr;
        const char* end = nullptr;
        QString encodingError;
        while (m_text.next(begin, end, encodingError)) {
            if (!m_options.choices.path && !m_options.linesByName)
                m_firstArrays.feed(begin, end);
            if (m_envelope && !insideArray(begin, end))
                break;
            if (m_scanner.inRecord())
                m_recordFrom = begin;
            const char* stop = m_scanner.scan(begin, end);
            if (m_scanner.inRecord())
                write(m_recordFrom, stop);
            m_recordFrom = nullptr;
            if (!encodingError.isEmpty())
                throw m_scanner.problemAtEnd(encodingError);
            if (m_envelope && m_envelope->besideTheCut() && m_scanner.depth() == 0)
                return true; // the array's end: what follows is the look's
            if (stop != end || (m_stopping && !m_scanner.inRecord())) {
                closePiece(); // stopped between records
                m_outcome.stopped = true;
                return false;
            }
            if (m_stopping && m_text.bytesRead() > m_stopAskedAt + RecordText::kChunk) {
                abandonPiece(); // the record goes on too long to wait for
                m_outcome.stopped = true;
                return false;
            }
            // A read that waited means the input trickles in: the controls get their turn now,
            // so a stop ends the run at the end of this record.
            if (!m_stopping &&
                (m_text.bytesRead() - m_yieldedAt >= kYieldEvery || m_input.waits() != m_waitsSeen))
                yield();
            if (m_envelope && m_envelope->cameWrong())
                return false;
        }
        m_scanner.finish();
        closePiece();
        return true;
    }

    // The look through found the document wrong where it placed the array's end or after it,
    // which a fault among the elements can cause: the array is checked as cut() checks it and
    // its problem is the one reported, else the one found after it. Nothing is written: what
    // closes the pieces is not known.
    void checkArray() {
        m_checking = true;
        m_scanner.stopBelowDepth(1);
        const char* begin = nullptr;
        const char* end = nullptr;
        QString encodingError;
        while (m_text.next(begin, end, encodingError) && insideArray(begin, end)) {
            m_scanner.scan(begin, end);
            if (m_scanner.depth() == 0)
                break;
            if (!encodingError.isEmpty())
                throw m_scanner.problemAtEnd(encodingError);
            if (m_text.bytesRead() - m_yieldedAt >= kYieldEvery) {
                m_yieldedAt = m_text.bytesRead();
                if (!m_controls.yieldWhileLooking(shareOf(m_yieldedAt)))
                    throw InputStopped{};
            }
        }
        if (m_scanner.depth() > 0)
            m_scanner.finish();
        const Envelope& envelope = m_envelope->envelope();
        if (envelope.refusedAfter)
            throw ProblemError(*envelope.refusedAfter);
        const JsonProblem closed = m_scanner.problemAtEnd({}); // just after the bracket
        throw PlacedAfterArray(*envelope.malformedAfter, closed.line, closed.column - 1);
    }

    // A stop came while the input kept the run waiting: a piece of whole records is closed, one
    // holding the start of a record that may never end is removed.
    void stopWhileWaiting() {
        m_outcome.stopped = true;
        if (m_scanner.inRecord()) {
            abandonPiece();
            return;
        }
        try {
            closePiece();
        } catch (const ProblemError& failure) {
            found(RecordOutcome::Problem::Write, failure.problem());
            abandonPiece();
        }
    }

    // The open record's bytes before a problem in its chunk are written like those of earlier
    // chunks, so that how the input was chunked does not decide whether the record passed the
    // byte limit, and so moved on and completed the piece before it. The problem is what is
    // reported: a failure here only loses the piece that is removed anyway.
    void writeUpTo(const char* at) {
        if (!at || !m_recordFrom || !m_layout || !m_layout->isOpen())
            return;
        try {
            write(m_recordFrom, at);
        } catch (const ProblemError&) {
        }
        m_recordFrom = nullptr;
    }

    // Gives the controls their turn; a stop asked for there sets m_stopping.
    void yield() {
        m_yieldedAt = m_text.bytesRead();
        m_waitsSeen = m_input.waits();
        const double fraction = m_lookShare + (1 - m_lookShare) * shareOf(m_yieldedAt);
        if (!m_controls.yield(fraction)) {
            m_stopping = true;
            m_stopAskedAt = m_yieldedAt;
        }
    }

    void recordBegins(const char* at, std::string_view indent) override {
        if (m_checking)
            return;
        if (!m_layout)
            m_layout = layout();
        m_layout->beginRecord(indent);
        m_recordFrom = at;
    }

    std::unique_ptr<RecordLayout> layout() {
        const PieceLimits limits{m_options.perPiece, m_options.choices.maxBytes};
        if (const std::optional<JsonPointer>& groupBy = m_options.choices.groupBy)
            return std::make_unique<RecordGroups>(m_pieces, shape(), limits, *groupBy,
                                                  m_options.openGroups);
        auto pieces = std::make_unique<RecordPieces>(m_pieces, shape(), limits);
        if (m_envelope)
            m_envelope->setPieces(pieces.get());
        return pieces;
    }

    // Asked once, for the first record: the document around the records moves into the pieces.
    PieceShape shape() {
        const RecordFormat format = m_options.choices.format;
        const bool array =
            format == RecordFormat::Array ||
            (format == RecordFormat::AsInput && m_scanner.shape() == RecordScanner::Shape::Array);
        PieceShape shape{.array = array, .wide = m_wide, .crLf = m_crLf};
        if (m_envelope) {
            shape.opening = m_envelope->takeOpening();
            shape.closing = m_envelope->takeClosing();
            shape.closingLater = m_envelope->closingLater();
        }
        return shape;
    }

    bool recordEnds(const char* at) override {
        if (m_checking)
            return true;
        const RecordLayout::Ended ended =
            m_recordFrom && at ? m_layout->finishRecord(m_recordFrom, at) : m_layout->endRecord();
        m_recordFrom = nullptr;
        ++m_recordsSeen;
        if (ended.oversize > 0)
            m_controls.recordOverLimit(m_recordsSeen, ended.oversize);
        // A full piece is closed at once, so a problem further on cannot take it. Not the
        // first of what may be JSON Lines: a single value is refused, and its piece with it.
        if (ended.pieceFull && !mayBeSingleValue()) {
            m_layout->closeFull();
            // Between two pieces is the best place to stop, so the controls get a turn.
            if (!m_stopping)
                yield();
        }
        return !m_stopping;
    }

    bool mayBeSingleValue() const {
        return m_scanner.shape() == RecordScanner::Shape::Lines && !m_options.linesByName &&
               m_recordsSeen == 1;
    }

    // Whatever follows the array, its pieces are complete.
    void arrayEnds() override { closePiece(); }

    void closePiece() {
        if (m_layout)
            m_layout->close();
    }

    void found(RecordOutcome::Problem kind, Problem problem) {
        m_outcome.problem = kind;
        m_outcome.reason = ProblemReason(problem);
        m_outcome.piecePath = problem.piecePath;
        m_outcome.found = std::move(problem);
    }

    void abandonPiece() {
        if (!m_layout || !m_layout->isOpen())
            return;
        try {
            m_layout->abandon();
        } catch (const ProblemError& failure) {
            if (m_outcome.problem == RecordOutcome::Problem::None)
                found(RecordOutcome::Problem::Write, failure.problem());
        }
    }

    void write(const char* from, const char* to) { m_layout->write(from, to); }

    ByteSource& m_input;
    LookAheadSource m_ahead;
    RecordText m_text;
    PieceSink& m_pieces;
    bool m_wide = false;                    // UTF-16LE pieces
    std::unique_ptr<RecordLayout> m_layout; // once the first record shows the input's shape
    const RecordOptions& m_options;
    RecordControls& m_controls;
    RecordScanner m_scanner;
    FirstValueArrays m_firstArrays; // what a refused single object holds
    RecordOutcome m_outcome;
    std::int64_t m_textAt = 0; // text offset of the next chunk
    double m_lookShare = 0;    // of the progress, the looking through the input
    std::int64_t m_lookedAt = 0;
    bool m_crLf = false;                // the input's first line break is CR LF
    const char* m_recordFrom = nullptr; // the open record's bytes not yet written
    std::int64_t m_recordsSeen = 0;
    bool m_stopping = false;
    bool m_checking = false;        // the array is only checked (checkArray)
    std::int64_t m_stopAskedAt = 0; // input bytes read when the stop was asked for
    std::int64_t m_yieldedAt = 0;
    std::int64_t m_waitsSeen = 0;
    // The document around an array inside it; last, as it may have a thread of its own.
    std::optional<EnvelopeCut> m_envelope;
};

} // namespace

RecordOutcome CutRecords(ByteSource& input, PieceSink& pieces, const RecordOptions& options,
                         RecordControls& controls) {
    return Cutter(input, pieces, options, controls).run();
}

} // namespace bw
