#include "split/TagSplitter.h"

#include "core/ErrorReport.h"
#include "split/LineReader.h"
#include "split/PathFunctions.h"
#include "split/PieceWriter.h"
#include "split/RFTSFSO.h"
#include "split/SplitChecks.h"
#include "split/TagMatcher.h"

#include <algorithm>
#include <type_traits>

namespace bw {

namespace {

// Inside a long piece the controls get a turn after about this much input.
constexpr qint64 kYieldEvery = qint64(4) << 20;

// Cuts one file read through Reader. Each piece begins on the line at which the previous one
// was closed; the file is finished once a piece has run to the end of the lines.
template <typename Reader> class Cutter final {
public:
    Cutter(Reader& reader, bool unicodeText, const PieceSource& source, std::int64_t x,
           SplitControls& controls)
        : m_reader(reader)
        , m_writer(unicodeText, source)
        , m_input(source.inputPath)
        , m_x(x)
        , m_controls(controls) {}

    CutOutcome run() {
        m_matcher.setTag(m_controls.tag());
        try {
            cutPieces();
        } catch (const PieceWriteFailure& failure) {
            fail(failure.statement(), failure.description());
        } catch (const Failure& failure) {
            // The input stopped reading part-way: close what was begun, then report.
            closeQuietly();
            fail(132, failure.description());
        }
        return m_outcome;
    }

private:
    void cutPieces() {
        for (std::int64_t n = 1;; ++n) {
            if (!yieldToControls())
                return;
            const QString base = m_controls.pieceBase(m_input);
            m_writer.open(PieceName{base, n, PiecePath(base, n)});
            const bool more = leadIn() && body();
            m_writer.close();
            ++m_outcome.pieces;
            if (!more)
                return;
        }
    }

    // Skips the lines before the first line with a colon (or the last line). False to stop.
    bool leadIn() {
        while (!TagMatcher::hasColon(m_reader.line()) && !m_reader.isLast()) {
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
            const auto line = m_reader.line();
            if (matches(line) && ++count > m_x)
                return true;
            m_writer.writeLine(line);
            if (m_reader.isLast())
                return false;
            m_reader.advance();
            if (m_reader.isLast() || !keepGoing())
                return false;
            if (passQuietLines() && (m_reader.isLast() || !keepGoing()))
                return false;
        }
    }

    // Writes the lines before the next place the pattern can be in one go, as the loop above
    // would (none of them can count or be the last), stopping before the line on which
    // keepGoing() would give the controls their turn. Returns whether it moved.
    bool passQuietLines() {
        if constexpr (std::is_same_v<Reader, ByteLineReader>) {
            const qint64 turnAt = m_yieldedAt + kYieldEvery - m_reader.markLength();
            const qint64 quiet = m_matcher.quietUntil(m_reader.lineOffset(), m_reader.ahead());
            return m_reader.passLinesBefore(std::min(quiet, turnAt - 1), m_writer);
        }
        return false;
    }

    bool matches(QByteArrayView line) {
        return m_matcher.matches(line, m_reader.lineOffset(), m_reader.ahead());
    }
    bool matches(QStringView line) const { return m_matcher.matches(line); }

    bool keepGoing() {
        if (m_reader.bytesConsumed() - m_yieldedAt < kYieldEvery)
            return true;
        return yieldToControls();
    }

    // The tag can change only while the controls have their turn, so it is read again here.
    bool yieldToControls() {
        m_yieldedAt = m_reader.bytesConsumed();
        const qint64 size = m_reader.fileSize();
        const double fraction =
            size > 0 ? std::clamp(double(m_yieldedAt) / double(size), 0.0, 1.0) : 0.0;
        const bool go = m_controls.yield(fraction);
        m_matcher.setTag(m_controls.tag());
        m_outcome.stopped = !go;
        return go;
    }

    void closeQuietly() {
        if (!m_writer.isOpen())
            return;
        try {
            m_writer.close();
            ++m_outcome.pieces;
        } catch (const Failure&) {
            m_writer.abandon();
        }
    }

    void fail(int statement, const QString& description) {
        m_outcome.failed = true;
        m_controls.failed(statement, description);
    }

    Reader& m_reader;
    PieceWriter m_writer;
    LineMatcher m_matcher;
    QString m_input;
    std::int64_t m_x;
    SplitControls& m_controls;
    CutOutcome m_outcome;
    qint64 m_yieldedAt = 0;
};

template <typename Reader>
CutOutcome cutWith(const PieceSource& source, const TextKind& kind, std::int64_t x,
                   SplitControls& controls) {
    const QString& inputPath = source.inputPath;
    std::optional<Reader> reader;
    try {
        reader.emplace(inputPath, kind);
    } catch (const Failure& failure) {
        controls.failed(132, failure.description());
        return CutOutcome{0, true, false};
    }
    return Cutter<Reader>(*reader, kind.isUnicodeText, source, x, controls).run();
}

} // namespace

CutOutcome CutFile(const QString& inputPath, std::int64_t x, SplitControls& controls) {
    RunFiles run;
    return CutFile(inputPath, x, controls, run);
}

CutOutcome CutFile(const QString& inputPath, std::int64_t x, SplitControls& controls,
                   RunFiles& run) {
    if (x < 1) { // the checks never let this through; write nothing rather than loop
        controls.failed(116, kBadFrequencyMessage);
        return CutOutcome{0, true, false};
    }
    TextKind kind;
    try {
        kind = DetectUnicode(inputPath);
    } catch (const Failure& failure) {
        controls.failed(132, failure.description());
        return CutOutcome{0, true, false};
    }
    const PieceSource source = run.source(inputPath);
    if (kind.isUnicodeText)
        return cutWith<UnicodeLineReader>(source, kind, x, controls);
    return cutWith<ByteLineReader>(source, kind, x, controls);
}

QString OutputBase(const QString& folder, const QString& inputPath) {
    const QString name = RemoveExtension(GetFileName(inputPath));
    if (folder.isEmpty())
        return name;
    return CleanPath(folder + platformSeparator() + name);
}

QString PiecePath(const QString& base, std::int64_t number) {
    return base + QStringLiteral("_split") + QString::number(number) + QStringLiteral(".json");
}

} // namespace bw
