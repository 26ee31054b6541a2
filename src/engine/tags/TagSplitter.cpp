#include "engine/tags/TagSplitter.h"

#include "core/PathFunctions.h"
#include "engine/input/Ascii.h"
#include "engine/input/InputFile.h"
#include "engine/input/TextInput.h"
#include "engine/input/TextKind.h"
#include "engine/pieces/PieceNames.h"
#include "engine/pieces/PieceWriter.h"
#include "engine/tags/LineReader.h"
#include "engine/tags/TagMatcher.h"

#include <algorithm>
#include <optional>
#include <type_traits>

namespace bw {

namespace {

// Cuts one file read through Reader. Each piece begins on the line at which the previous one
// was closed; the file is finished once a piece has run to the end of the lines.
template <typename Reader> class Cutter final {
public:
    Cutter(Reader& reader, bool unicodeText, PieceSink& pieces, std::int64_t x,
           SplitControls& controls, const QString& inputName)
        : m_reader(reader)
        , m_writer(pieces, unicodeText)
        , m_input(inputName)
        , m_x(x)
        , m_controls(controls) {}

    CutOutcome run() {
        m_matcher.setTag(m_controls.tag());
        m_reader.setReadHook([this] { return yieldToControls(m_reader.bytesRead()); });
        try {
            m_reader.start();
            cutPieces();
        } catch (const ReadingStopped&) {
            closeAfterStop();
        } catch (const InputStopped&) {
            m_outcome.stopped = true;
            closeAfterStop();
        } catch (const ProblemError& failure) {
            // The input stopped reading part-way: close what was begun, then report. A piece
            // that failed is removed, and so is one that would silently lack a long line.
            const Problem& problem = failure.problem();
            if (problem.concernsPiece() || problem.stage == Problem::Stage::LongLineSpill)
                m_writer.abandon();
            else
                closeQuietly();
            fail(problem);
        }
        return m_outcome;
    }

private:
    void cutPieces() {
        for (std::int64_t n = 1;; ++n) {
            if (!yieldToControls(m_reader.bytesConsumed()))
                return;
            openPiece(n);
            const bool more = leadIn() && body();
            closePiece();
            if (!more)
                return;
        }
    }

    // Every piece is its lines wrapped in "[", "{" … "}", "]", each on a line of its own.
    void openPiece(std::int64_t number) {
        using Part = Problem::PiecePart;
        m_writer.open(number);
        m_writer.beginPart(Part::OpeningBracket);
        m_writer.writeAscii("[\r\n", 3);
        m_writer.beginPart(Part::OpeningBrace);
        m_writer.writeAscii("{\r\n", 3);
        m_writer.beginPart(Part::Line);
    }

    void closePiece() {
        using Part = Problem::PiecePart;
        m_writer.beginPart(Part::ClosingBrace);
        m_writer.writeAscii("}\r\n", 3);
        m_writer.beginPart(Part::ClosingBracket);
        m_writer.writeAscii("]", 1);
        m_writer.close();
        ++m_outcome.pieces;
    }

    // Skips the lines before the first line with a colon (or the last line). False to stop.
    bool leadIn() {
        while (!lineHasColon() && !m_reader.isLast()) {
            m_reader.advance();
            if (!keepGoing())
                return false;
        }
        return true;
    }

    // Writes lines until the (x+1)-th tag line (true: it starts the next piece) or the end of
    // the lines (false). The last line is written only when the lead-in stopped on it.
    bool body() {
        std::int64_t count = 0;
        for (;;) {
            if (lineMatches() && ++count > m_x)
                return true;
            writeLine();
            if (m_reader.isLast())
                return false;
            m_reader.advance();
            if (m_reader.isLast() || !keepGoing())
                return false;
            if (passQuietLines(count) && (m_reader.isLast() || !keepGoing()))
                return false;
        }
    }

    // Writes in one go the lines before the next place the pattern can be, and with them those
    // that surely hold it while count stays at most x, as the loop above would (none of them
    // ends the piece or can be the last), stopping before the line on which keepGoing() would
    // give the controls their turn. Counts the lines that hold it; returns whether it moved.
    bool passQuietLines(std::int64_t& count) {
        if constexpr (std::is_same_v<Reader, ByteLineReader>) {
            if (m_reader.isLong())
                return false;
            std::int64_t counted = 0;
            if (!m_reader.passLinesBefore(quietEnd(count, counted), m_writer))
                return false;
            count += counted;
            return true;
        }
        return false;
    }

    // Where passQuietLines() stops: counted is how many lines before it hold the pattern.
    qint64 quietEnd(std::int64_t count, std::int64_t& counted) {
        const QByteArrayView ahead = m_reader.ahead();
        const qint64 start = m_reader.lineOffset();
        // A line passed ends before the buffered input does and before the turn.
        const qint64 turnAt = m_yieldedAt + kYieldEvery - m_reader.markLength();
        const qint64 limit = std::min(turnAt, start + ahead.size()) - 1;
        for (qint64 from = start;;) {
            const LineMatcher::Ahead next = m_matcher.quietUntil(from, ahead.sliced(from - start));
            if (!next.sure || next.at >= limit || count + counted >= m_x)
                return std::min(next.at, limit);
            const char* at = ahead.data() + (next.at - start);
            const char* lf = findByte(at, ahead.data() + (limit - start), '\n');
            if (!lf)
                return next.at;
            ++counted; // the line holding the pattern, passed with those before it
            from = start + (lf + 1 - ahead.data());
        }
    }

    // A line longer than the reader keeps in memory is looked at part after part.
    bool lineHasColon() {
        if (!m_reader.isLong())
            return TagMatcher::hasColon(m_reader.line());
        bool colon = false;
        m_reader.forEachPart([&colon](auto part) { colon = colon || TagMatcher::hasColon(part); });
        return colon;
    }

    bool lineMatches() {
        if (m_reader.isLong())
            return m_matcher.matchesInParts([this](auto f) { m_reader.forEachPart(f); });
        return matches(m_reader.line());
    }

    void writeLine() {
        if (!m_reader.isLong()) {
            m_writer.writeLine(m_reader.line());
            return;
        }
        m_reader.forEachPart([this](auto part) { this->writePart(part); });
        m_writer.writeLine(decltype(m_reader.line())()); // the line break
    }

    void writePart(QByteArrayView part) { m_writer.write(part); }
    void writePart(QStringView part) { m_writer.writeUtf16(part); }

    bool matches(QByteArrayView line) {
        return m_matcher.matches(line, m_reader.lineOffset(), m_reader.ahead());
    }
    bool matches(QStringView line) const { return m_matcher.matches(line); }

    // A read that had to wait means the input trickles in: the controls get their turn at the
    // next line, so a stop is not held up by megabytes that may take hours to come.
    bool keepGoing() {
        if (m_reader.bytesConsumed() - m_yieldedAt < kYieldEvery && m_reader.waits() == m_waitsSeen)
            return true;
        return yieldToControls(m_reader.bytesConsumed());
    }

    // The tag can change only while the controls have their turn, so it is read again here.
    // position: the input bytes dealt with, for the share of the file shown.
    bool yieldToControls(qint64 position) {
        m_yieldedAt = m_reader.bytesConsumed();
        m_waitsSeen = m_reader.waits();
        const qint64 size = m_reader.fileSize();
        const double fraction =
            size > 0 ? std::clamp(double(position) / double(size), 0.0, 1.0) : 0.0;
        const bool go = m_controls.yield(fraction);
        m_matcher.setTag(m_controls.tag());
        m_outcome.stopped = !go;
        return go;
    }

    // Stopped inside a long line: the open piece ends with its closing lines, as at any stop.
    void closeAfterStop() {
        if (!m_writer.isOpen())
            return;
        try {
            closePiece();
        } catch (const ProblemError& failure) {
            fail(failure.problem());
        }
    }

    void closeQuietly() {
        if (!m_writer.isOpen())
            return;
        try {
            closePiece();
        } catch (const Failure&) {
            m_writer.abandon();
        }
    }

    void fail(Problem problem) {
        if (problem.inputPath.isEmpty())
            problem.inputPath = m_input;
        m_outcome.failed = true;
        m_controls.failed(problem);
    }

    Reader& m_reader;
    PieceWriter m_writer;
    LineMatcher m_matcher;
    const QString& m_input;
    std::int64_t m_x;
    SplitControls& m_controls;
    CutOutcome m_outcome;
    qint64 m_yieldedAt = 0;
    qint64 m_waitsSeen = 0;
};

template <typename Reader>
CutOutcome cutWith(TextInput& input, PieceSink& pieces, std::int64_t x, SplitControls& controls,
                   const QString& inputName) {
    Reader reader(input);
    return Cutter<Reader>(reader, input.kind().isUnicodeText(), pieces, x, controls, inputName)
        .run();
}

CutOutcome failedAt(Problem problem, const QString& inputName, SplitControls& controls) {
    if (problem.inputPath.isEmpty())
        problem.inputPath = inputName;
    controls.failed(problem);
    return CutOutcome{0, true, false};
}

// The checks never let a count below 1 through; write nothing rather than loop.
bool countRefused(std::int64_t x, const QString& inputName, SplitControls& controls) {
    if (x >= 1)
        return false;
    failedAt(Problem{.stage = Problem::Stage::BadCount}, inputName, controls);
    return true;
}

} // namespace

CutOutcome CutTags(ByteSource& input, PieceSink& pieces, std::int64_t x, SplitControls& controls,
                   const QString& inputName) {
    if (countRefused(x, inputName, controls))
        return CutOutcome{0, true, false};
    TextInput text(input);
    try {
        text.start();
    } catch (const InputStopped&) { // while the first bytes kept it waiting
        return CutOutcome{0, false, true};
    } catch (const ProblemError& failure) {
        return failedAt(failure.problem(), inputName, controls);
    }
    if (text.kind().isUnicodeText())
        return cutWith<UnicodeLineReader>(text, pieces, x, controls, inputName);
    return cutWith<ByteLineReader>(text, pieces, x, controls, inputName);
}

CutOutcome CutFile(const QString& inputPath, std::int64_t x, SplitControls& controls) {
    RunFiles run;
    return CutFile(inputPath, x, controls, run);
}

namespace {

// Holds the cutter's problem until the pieces handed to the writer threads are named: one of
// them failing came first, and the cutting would have ended there.
class SettlingControls final : public SplitControls {
public:
    explicit SettlingControls(SplitControls& controls)
        : m_controls(controls) {}
    QString tag() override { return m_controls.tag(); }
    QString pieceBase(const QString& inputPath) override { return m_controls.pieceBase(inputPath); }
    bool yield(double fraction) override { return m_controls.yield(fraction); }
    bool stopWhileWaiting() override { return m_controls.stopWhileWaiting(); }
    void failed(const Problem& problem) override { m_problem = problem; }

    CutOutcome settle(CutOutcome outcome, FilePieceSink& pieces) {
        const FilePieceSink::Settled settled = pieces.settle();
        outcome.pieces -= settled.lost;
        if (settled.problem) {
            m_problem = settled.problem;
            outcome.failed = true;
            outcome.stopped = false;
        }
        if (m_problem)
            m_controls.failed(*m_problem);
        return outcome;
    }

private:
    SplitControls& m_controls;
    std::optional<Problem> m_problem;
};

// Opens the input, then cuts it as one input of run.
CutOutcome cutOpened(const QString& inputPath, int descriptor, std::int64_t x,
                     SplitControls& controls, RunFiles& run) {
    if (countRefused(x, inputPath, controls))
        return CutOutcome{0, true, false};
    const OpenedInput input =
        OpenInput(inputPath, descriptor, [&controls] { return controls.stopWhileWaiting(); });
    if (input.stopped)
        return CutOutcome{0, false, true};
    if (input.problem)
        return failedAt(*input.problem, inputPath, controls);
    InputSource source(*input.file);
    // Asked at the start of every piece, so a change of where pieces go applies from the next.
    FilePieceSink pieces(
        [&](std::int64_t n) {
            const QString base = controls.pieceBase(inputPath);
            return PieceName{base, n, PiecePath(base, n)};
        },
        run.source(inputPath, input.file->status()));
    SettlingControls settling(controls);
    return settling.settle(CutTags(source, pieces, x, settling, inputPath), pieces);
}

} // namespace

CutOutcome CutFile(const QString& inputPath, std::int64_t x, SplitControls& controls,
                   RunFiles& run) {
    return cutOpened(inputPath, -1, x, controls, run);
}

CutOutcome CutOpenFile(int descriptor, const QString& inputPath, std::int64_t x,
                       SplitControls& controls, RunFiles& run) {
    return cutOpened(inputPath, descriptor, x, controls, run);
}

} // namespace bw
