#include "engine/records/RecordSplitter.h"

#include "core/PathFunctions.h"
#include "engine/pieces/PieceNames.h"
#include "engine/records/LookAheadSource.h"
#include "engine/records/RecordText.h"

#include <algorithm>
#include <optional>

namespace bw {

namespace {

// The controls get a turn after about this much input.
constexpr std::int64_t kYieldEvery = std::int64_t(4) << 20;

class Cutter final : private RecordEvents {
public:
    Cutter(ByteSource& input, PieceSink& pieces, const RecordOptions& options,
           RecordControls& controls)
        : m_input(input)
        , m_ahead(input)
        , m_text(m_ahead)
        , m_sink(&pieces)
        , m_options(options)
        , m_controls(controls)
        , m_scanner(*this, options.linesByName) {}

    RecordOutcome run(PieceSink& pieces) {
        try {
            m_crLf = m_ahead.firstBreakIsCrLf();
            m_text.start();
            if (m_text.encoding() != TextEncoding::Plain && m_text.encoding() != TextEncoding::Utf8)
                m_sink = &m_wide.emplace(pieces);
            cut();
        } catch (const InputStopped&) {
            stopWhileWaiting();
        } catch (const JsonProblem& problem) {
            m_outcome.problem = problem.line > 0 ? RecordOutcome::Problem::Malformed
                                                 : RecordOutcome::Problem::Shape;
            m_outcome.json = problem;
            abandonPiece();
        } catch (const PieceFailure& failure) {
            m_outcome.problem = RecordOutcome::Problem::Write;
            m_outcome.piecePath = failure.path();
            m_outcome.reason = failure.description();
            abandonPiece();
        } catch (const Failure& failure) {
            m_outcome.problem = RecordOutcome::Problem::Read;
            m_outcome.reason = failure.description();
            abandonPiece();
        }
        return m_outcome;
    }

private:
    void cut() {
        const char* begin = nullptr;
        const char* end = nullptr;
        QString encodingError;
        while (m_text.next(begin, end, encodingError)) {
            if (m_scanner.inRecord())
                m_recordFrom = begin;
            const char* stop = m_scanner.scan(begin, end);
            if (m_scanner.inRecord())
                write(m_recordFrom, stop);
            m_recordFrom = nullptr;
            if (!encodingError.isEmpty())
                throw m_scanner.problemAtEnd(encodingError);
            if (stop != end || (m_stopping && !m_scanner.inRecord())) {
                closePiece(); // stopped between records
                m_outcome.stopped = true;
                return;
            }
            if (m_stopping && m_text.bytesRead() > m_stopAskedAt + RecordText::kChunk) {
                abandonPiece(); // the record goes on too long to wait for
                m_outcome.stopped = true;
                return;
            }
            // A read that waited means the input trickles in: the controls get their turn now,
            // so a stop ends the run at the end of this record.
            if (!m_stopping &&
                (m_text.bytesRead() - m_yieldedAt >= kYieldEvery || m_input.waits() != m_waitsSeen))
                yield();
        }
        m_scanner.finish();
        closePiece();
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
        } catch (const PieceFailure& failure) {
            m_outcome.problem = RecordOutcome::Problem::Write;
            m_outcome.piecePath = failure.path();
            m_outcome.reason = failure.description();
            abandonPiece();
        }
    }

    // Gives the controls their turn; a stop asked for there sets m_stopping.
    void yield() {
        m_yieldedAt = m_text.bytesRead();
        m_waitsSeen = m_input.waits();
        const std::int64_t size = m_input.sizeHint();
        const double fraction =
            size > 0 ? std::clamp(double(m_yieldedAt) / double(size), 0.0, 1.0) : 0.0;
        if (!m_controls.yield(fraction)) {
            m_stopping = true;
            m_stopAskedAt = m_yieldedAt;
        }
    }

    void recordBegins(const char* at, std::string_view indent) override {
        const bool array = m_scanner.shape() == RecordScanner::Shape::Array;
        if (m_open && m_inPiece == m_options.perPiece)
            closePiece();
        if (!m_open) {
            m_sink->begin(m_outcome.pieces + 1);
            m_open = true;
            m_inPiece = 0;
            if (array)
                writeAscii("[");
        } else if (array) {
            writeAscii(",");
        }
        if (m_inPiece > 0 || array)
            writeAscii(lineBreak());
        if (array)
            m_sink->write(indent.data(), std::int64_t(indent.size()));
        m_recordFrom = at;
    }

    bool recordEnds(const char* at) override {
        if (m_recordFrom && at)
            write(m_recordFrom, at);
        m_recordFrom = nullptr;
        ++m_inPiece;
        // A full piece is closed at once, so a problem further on cannot take it. Not the
        // first of what may be JSON Lines: a single value is refused, and its piece with it.
        if (m_inPiece == m_options.perPiece && !mayBeSingleValue()) {
            closePiece();
            // Between two pieces is the best place to stop, so the controls get a turn.
            if (!m_stopping)
                yield();
        }
        return !m_stopping;
    }

    bool mayBeSingleValue() const {
        return m_scanner.shape() == RecordScanner::Shape::Lines && !m_options.linesByName &&
               m_outcome.pieces == 0 && m_inPiece == 1;
    }

    // Whatever follows the array, its pieces are complete.
    void arrayEnds() override { closePiece(); }

    void closePiece() {
        if (!m_open)
            return;
        writeAscii(lineBreak());
        if (m_scanner.shape() == RecordScanner::Shape::Array) {
            writeAscii("]");
            writeAscii(lineBreak());
        }
        m_open = false;
        m_sink->finish();
        ++m_outcome.pieces;
        m_outcome.records += m_inPiece;
    }

    void abandonPiece() {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_sink->discard();
        } catch (const PieceFailure& failure) {
            if (m_outcome.problem == RecordOutcome::Problem::None) {
                m_outcome.problem = RecordOutcome::Problem::Write;
                m_outcome.piecePath = failure.path();
                m_outcome.reason = failure.description();
            }
        }
    }

    const char* lineBreak() const { return m_crLf ? "\r\n" : "\n"; }
    void writeAscii(const char* text) { m_sink->write(text, std::int64_t(std::strlen(text))); }
    void write(const char* from, const char* to) { m_sink->write(from, to - from); }

    ByteSource& m_input;
    LookAheadSource m_ahead;
    RecordText m_text;
    std::optional<Utf16LeSink> m_wide;
    PieceSink* m_sink;
    const RecordOptions& m_options;
    RecordControls& m_controls;
    RecordScanner m_scanner;
    RecordOutcome m_outcome;
    bool m_crLf = false;                // the input's first line break is CR LF
    const char* m_recordFrom = nullptr; // the open record's bytes not yet written
    bool m_open = false;
    std::int64_t m_inPiece = 0;
    bool m_stopping = false;
    std::int64_t m_stopAskedAt = 0; // input bytes read when the stop was asked for
    std::int64_t m_yieldedAt = 0;
    std::int64_t m_waitsSeen = 0;
};

} // namespace

RecordOutcome CutRecords(ByteSource& input, PieceSink& pieces, const RecordOptions& options,
                         RecordControls& controls) {
    return Cutter(input, pieces, options, controls).run(pieces);
}

} // namespace bw
