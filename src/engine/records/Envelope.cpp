#include "engine/records/Envelope.h"

#include "core/Problem.h"
#include "engine/records/ArrayList.h"
#include "engine/records/ArraySkip.h"
#include "engine/records/JsonOutline.h"
#include "engine/records/RecordScanner.h"
#include "engine/records/RecordText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace bw {

namespace {

QString KindOf(char first) {
    switch (first) {
    case '{':
        return QStringLiteral("object");
    case '[':
        return QStringLiteral("array");
    case '"':
        return QStringLiteral("string");
    case 't':
        return QStringLiteral("true");
    case 'f':
        return QStringLiteral("false");
    case 'n':
        return QStringLiteral("null");
    default:
        return QStringLiteral("number");
    }
}

QString DescribeByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F)
        return QStringLiteral("'%1'").arg(QLatin1Char(c));
    return QStringLiteral("byte 0x") +
           QString::number(uint(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// The outline follows the pointer through the document's first bytes (before) while the scanner
// beside it checks them; the skipper finds the array's end; the outline and the scanner follow
// the rest (after). Both are held up to the limit.
class EnvelopeReader final : public OutlineEvents, public RecordEvents, public EnvelopeRest {
public:
    EnvelopeReader(const JsonPointer& pointer, std::int64_t limit)
        : m_pointer(pointer)
        , m_limit(limit) {}

    // Reads as far as the array's start and the rest of the chunk that holds it; true when the
    // rest is left to finish(). The text before the array moves into start.
    bool begin(ByteSource& source, Envelope& start) {
        bool stopped = false;
        keepingLateProblems([&] {
            this->start(source);
            stopped = readChunks(source, true);
        });
        start = std::move(envelope());
        m_envelope = Envelope();
        m_envelope.arrayFrom = start.arrayFrom; // the text before is held once, by start
        m_envelope.line = start.line;
        m_envelope.column = start.column;
        m_beforeMoved = std::int64_t(start.before.size());
        return stopped;
    }

    Envelope finish(ByteSource& from) override {
        keepingLateProblems([&] {
            m_text = std::make_unique<RecordText>(from); // plain text: no mark to find there
            passArrayMapped(from);
            readChunks(from, false);
        });
        return std::move(envelope()); // the reader is done with it
    }

private:
    // A problem after the array's start is kept in the envelope, to be told after any problem
    // the cut finds in the array.
    template <typename Read> void keepingLateProblems(Read read) {
        try {
            read();
        } catch (const JsonProblem& problem) {
            if (!m_arrayBegun)
                throw;
            keepProblem(problem);
        } catch (const ProblemError& failure) {
            if (!m_arrayBegun || failure.problem().stage != Problem::Stage::EnvelopeTooLarge)
                throw;
            m_envelope.refusedAfter = failure.problem();
        }
    }

    Envelope& envelope() {
        m_envelope.before.erase(0, m_envelope.before.find_first_not_of(" \t\r\n"));
        return m_envelope;
    }

    void start(ByteSource& source) {
        m_text = std::make_unique<RecordText>(source);
        m_text->start();
        m_scanner.setEncoding(m_text->encoding());
    }

    // Reads the text's chunks; true when it stopped in the array, where asked to (plain text
    // only, whose rest may be read from another source of the same bytes).
    bool readChunks(ByteSource& source, bool stopInArray) {
        const char* begin = nullptr;
        const char* end = nullptr;
        QString encodingError;
        while (m_text->next(begin, end, encodingError)) {
            m_chunk = begin;
            chunk(begin, end);
            if (!encodingError.isEmpty())
                throw m_scanner.problemAtEnd(encodingError);
            m_offset += end - begin;
            if (m_phase == Phase::Array && m_text->encoding() == TextEncoding::Plain) {
                if (stopInArray)
                    return true;
                passArrayMapped(source);
            }
        }
        m_scanner.finish();
        return false;
    }

    // The rest of an array that goes on past a chunk is passed over where the system holds the
    // file rather than copied here first: its elements are only looked through for its end.
    // Text without a mark only, which is taken as it is (UTF-8 would be checked on the way).
    void passArrayMapped(ByteSource& source) {
        source.passMapped(RecordText::kChunk, [this](const char* bytes, std::int64_t size) {
            if (m_phase != Phase::Array)
                return std::int64_t(0);
            m_chunk = bytes;
            const std::int64_t passed = skipArray(bytes, bytes + size) - bytes;
            m_offset += passed;
            return passed;
        });
    }

    void keepProblem(const JsonProblem& problem) {
        m_envelope.malformedAfter = problem;
        if (m_phase == Phase::Array)
            m_envelope.arrayTo = INT64_MAX;
    }

    enum class Phase { Before, Array, After, Trailing };

    void chunk(const char* p, const char* end) {
        while (p < end) {
            const char* q = end;
            switch (m_phase) {
            case Phase::Before:
                q = m_outline.feed(p, end);
                m_scanner.scan(p, q);
                hold(m_envelope.before, p, q);
                if (m_refusal)
                    throw ProblemError(*m_refusal);
                if (m_phase == Phase::Array)
                    arrayBegins(q);
                break;
            case Phase::Array:
                q = skipArray(p, end);
                break;
            case Phase::After:
                q = m_outline.feed(p, end);
                m_scanner.scan(p, q);
                hold(m_envelope.after, p, q);
                if (m_outline.levels().empty())
                    documentEnds();
                break;
            case Phase::Trailing:
                trailing(p, end);
                break;
            }
            p = q;
        }
    }

    // Just after the array's '['.
    void arrayBegins(const char* at) {
        m_envelope.arrayFrom = m_offset + (at - m_chunk);
        const JsonProblem here = m_scanner.problemAtEnd({});
        m_envelope.line = here.line;
        m_envelope.column = here.column;
        m_arrayDepth = m_scanner.depth();
        m_scanner.stopBelowDepth(m_arrayDepth);
        m_arrayBegun = true;
    }

    // The elements are passed over; the closing bracket goes through the scanner, which then
    // checks the text after it in place, counting places from the bracket.
    const char* skipArray(const char* p, const char* end) {
        const char* close = SkipArray(m_skip, p, end);
        if (!close) {
            m_scanner.pass(end - p);
            return end;
        }
        m_scanner.pass(close - p);
        const char* q = m_scanner.scan(close, close + 1);
        arrayEnds(q);
        return q;
    }

    // Just after the array's ']'.
    void arrayEnds(const char* at) {
        m_scanner.stopBelowDepth(0);
        m_envelope.arrayTo = m_offset + (at - m_chunk);
        m_envelope.after.assign(1, ']');
        m_outline.skipContainer();
        m_phase = Phase::After;
        if (m_outline.levels().empty())
            documentEnds();
    }

    void documentEnds() {
        m_phase = Phase::Trailing;
        const JsonProblem here = m_scanner.problemAtEnd({});
        m_line = here.line;
        m_column = here.column;
    }

    // Only white space may follow the document.
    void trailing(const char* p, const char* end) {
        for (; p < end; ++p) {
            switch (*p) {
            case '\n':
                ++m_line;
                m_column = 1;
                break;
            case ' ':
            case '\t':
            case '\r':
                ++m_column;
                break;
            default:
                throw JsonProblem{m_line, m_column,
                                  QStringLiteral("trailing garbage after the %1: %2")
                                      .arg(KindOf(m_rootKind), DescribeByte(*p))};
            }
        }
    }

    void hold(std::string& into, const char* from, const char* to) {
        into.append(from, std::size_t(to - from));
        if (m_beforeMoved + std::int64_t(m_envelope.before.size() + m_envelope.after.size()) >
            m_limit)
            throw ProblemError(Problem{.stage = Problem::Stage::EnvelopeTooLarge,
                                       .size = m_limit,
                                       .pointer = m_pointer.text()});
    }

    bool valueBegins(const char* at) override {
        if (m_phase != Phase::Before)
            return true;
        const std::size_t depth = m_outline.levels().size();
        if (depth == 0)
            m_rootKind = *at;
        if (m_lister)
            m_lister->valueBegins(at);
        if (depth != m_looking)
            return true;
        if (depth > 0) {
            const OutlineLevel& parent = m_outline.levels().back();
            if (parent.longKey || parent.key != m_pointer.tokens[depth - 1])
                return true;
        }
        const bool last = depth == m_pointer.tokens.size();
        if (last && *at == '[') {
            m_phase = Phase::Array;
            return false;
        }
        if (*at == '{') { // the object to look in, or the one named: its arrays are listed
            m_lister.emplace(m_outline, depth, ArrayListLimits{});
            m_looking = last ? SIZE_MAX : depth + 1;
            m_named = last;
            return true;
        }
        refuse(Problem::Stage::PathNotArray, depth, KindOf(*at));
        return false;
    }

    bool containerEnds(const char*, const OutlineLevel& closed) override {
        const std::size_t depth = m_outline.levels().size();
        if (m_phase == Phase::After)
            return depth > 0;
        if (m_phase != Phase::Before)
            return true;
        if (m_lister)
            m_lister->containerEnds(closed);
        if (m_named && depth == m_pointer.tokens.size()) {
            refuse(Problem::Stage::PathNotArray, depth, KindOf('{'));
            return false;
        }
        if (m_looking == depth + 1) {
            refuse(Problem::Stage::PathMissing, depth, {});
            m_refusal->detail = QString::fromStdString(m_pointer.tokens[depth]);
            return false;
        }
        return true;
    }

    void refuse(Problem::Stage stage, std::size_t depth, const QString& found) {
        Problem problem{.stage = stage};
        problem.pointer = m_pointer.text();
        problem.place = m_pointer.first(depth).text();
        problem.found = found;
        if (m_lister) {
            problem.arrays = m_lister->list().arrays;
            problem.moreArrays = m_lister->list().more;
        }
        m_refusal = std::move(problem);
    }

    void recordBegins(const char*, std::string_view) override {}
    bool recordEnds(const char*) override { return true; }
    void arrayEnds() override {}

    const JsonPointer& m_pointer;
    std::int64_t m_limit;
    JsonOutline m_outline{*this};
    RecordScanner m_scanner{*this, true}; // one JSON Lines value: the whole document
    std::optional<ArrayLister> m_lister;
    std::optional<Problem> m_refusal;
    Phase m_phase = Phase::Before;
    std::size_t m_looking = 0; // the depth of the next value the pointer names
    bool m_named = false;      // the value named is an object: refused once it is read
    char m_rootKind = '{';
    std::size_t m_arrayDepth = 0;
    SkipState m_skip;
    bool m_arrayBegun = false; // problems from here on are kept in the envelope
    std::unique_ptr<RecordText> m_text;
    Envelope m_envelope;
    std::int64_t m_beforeMoved = 0; // the size of the text before the array, once moved out
    const char* m_chunk = nullptr;
    std::int64_t m_offset = 0; // of m_chunk in the text
    std::int64_t m_line = 1;   // where the text after the document has got to
    std::int64_t m_column = 1;
};

} // namespace

EnvelopeStart ReadEnvelopeStart(ByteSource& source, const JsonPointer& pointer,
                                std::int64_t limit) {
    auto reader = std::make_unique<EnvelopeReader>(pointer, limit);
    EnvelopeStart start;
    if (reader->begin(source, start.envelope))
        start.rest = std::move(reader);
    return start;
}

} // namespace bw
