#include "engine/records/RecordSplitter.h"

#include "core/PathFunctions.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceWriter.h"
#include "engine/records/LookAheadSource.h"
#include "engine/records/RecordText.h"

#include <algorithm>
#include <optional>

namespace bw {

namespace {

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
        , m_scanner(*this, options.linesByName) {}

    RecordOutcome run() {
        try {
            m_crLf = m_ahead.firstBreakIsCrLf();
            m_text.start();
            m_scanner.setEncoding(m_text.encoding());
            m_wide =
                m_text.encoding() != TextEncoding::Plain && m_text.encoding() != TextEncoding::Utf8;
            m_sink.emplace(m_pieces, m_wide);
            cut();
        } catch (const InputStopped&) {
            stopWhileWaiting();
        } catch (const JsonProblem& problem) {
            const bool malformed = problem.line > 0;
            m_outcome.json = problem;
            found(malformed ? RecordOutcome::Problem::Malformed : RecordOutcome::Problem::Shape,
                  Problem{.stage = malformed ? Problem::Stage::MalformedJson
                                             : Problem::Stage::NotRecords,
                          .line = problem.line,
                          .column = problem.column,
                          .detail = problem.reason});
            abandonPiece();
        } catch (const ProblemError& failure) {
            found(failure.problem().concernsPiece() ? RecordOutcome::Problem::Write
                                                    : RecordOutcome::Problem::Read,
                  failure.problem());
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
        } catch (const ProblemError& failure) {
            found(RecordOutcome::Problem::Write, failure.problem());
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
            m_sink->open(m_outcome.pieces + 1);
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
            write(indent.data(), indent.data() + indent.size());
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
        m_sink->close(); // a piece that cannot be completed is abandoned as open
        m_open = false;
        ++m_outcome.pieces;
        m_outcome.records += m_inPiece;
    }

    void found(RecordOutcome::Problem kind, Problem problem) {
        m_outcome.problem = kind;
        m_outcome.reason = ProblemReason(problem);
        m_outcome.piecePath = problem.piecePath;
        m_outcome.found = std::move(problem);
    }

    void abandonPiece() {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_sink->abandon();
        } catch (const ProblemError& failure) {
            if (m_outcome.problem == RecordOutcome::Problem::None)
                found(RecordOutcome::Problem::Write, failure.problem());
        }
    }

    const char* lineBreak() const { return m_crLf ? "\r\n" : "\n"; }
    void writeAscii(const char* text) { m_sink->writeAscii(text, qsizetype(std::strlen(text))); }
    void write(const char* from, const char* to) {
        if (m_wide)
            m_sink->writeUtf8AsUtf16(from, to - from);
        else
            m_sink->write(QByteArrayView(from, to - from));
    }

    ByteSource& m_input;
    LookAheadSource m_ahead;
    RecordText m_text;
    PieceSink& m_pieces;
    bool m_wide = false;               // UTF-16LE pieces
    std::optional<PieceWriter> m_sink; // once the text's kind is known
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
    return Cutter(input, pieces, options, controls).run();
}

} // namespace bw
