#include "engine/records/EnvelopeCut.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace bw {

namespace {

std::atomic<EnvelopeLook> g_envelopeLook{EnvelopeLook::Beside};

} // namespace

EnvelopeCut::EnvelopeCut(const JsonPointer& pointer, std::int64_t limit, PieceSink& pieces)
    : m_pointer(pointer)
    , m_limit(limit)
    , m_sink(pieces) {}

EnvelopeCut::~EnvelopeCut() = default;

void EnvelopeCut::read(ByteSource& ahead, bool mayLookBeside) {
    EnvelopeStart start = ReadEnvelopeStart(ahead, m_pointer, m_limit);
    m_envelope = std::move(start.envelope);
    const std::string before = std::exchange(m_envelope.before, {});
    // The closing bracket gets the indentation of the line that opens the array, as
    // pretty-printers place it.
    const std::size_t line = before.rfind('\n') + 1; // 0 when there is none
    const std::size_t blanks = before.find_first_not_of(" \t", line);
    m_closingIndent = before.substr(line, blanks - line);
    m_opening = QByteArray::fromStdString(before);
    if (!start.rest) // all of it was read
        m_closing = closing(std::exchange(m_envelope.after, {}));
    else if (!mayLookBeside || !lookBeside(start.rest, ahead))
        takeEnd(start.rest->finish(ahead));
}

QByteArray EnvelopeCut::closing(const std::string& after) const {
    return QByteArray::fromStdString(m_closingIndent + after);
}

// What the look found from the array's end on.
void EnvelopeCut::takeEnd(Envelope end) {
    m_envelope.arrayTo = end.arrayTo;
    m_envelope.malformedAfter = std::move(end.malformedAfter);
    m_envelope.refusedAfter = std::move(end.refusedAfter);
    m_closing = closing(end.after);
}

// The rest is read from a source of its own, while the sink holds the pieces.
bool EnvelopeCut::lookBeside(std::unique_ptr<EnvelopeRest>& rest, ByteSource& ahead) {
    std::unique_ptr<ByteSource> from = ahead.fork(0);
    if (!from || !m_sink.holdEnds([this] { return settle(); }))
        return false;
    m_beside = true;
    m_envelope.arrayTo = INT64_MAX;
    const auto launch =
        g_envelopeLook == EnvelopeLook::Beside ? std::launch::async : std::launch::deferred;
    m_end = std::async(
        launch, [rest = std::move(rest), from = std::move(from)] { return rest->finish(*from); });
    return true;
}

std::optional<QByteArray> EnvelopeCut::settle() {
    if (!m_end.valid())
        return m_ending;
    try {
        takeEnd(m_end.get());
    } catch (...) {
        m_sink.endHeld(std::nullopt);
        throw;
    }
    if (!wrongAfter())
        m_ending = m_pieces ? m_pieces->closeWith(takeClosing()) : QByteArray();
    m_sink.endHeld(m_ending);
    return m_ending;
}

bool EnvelopeCut::cameWrong() {
    if (m_end.valid() && m_end.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        settle();
    return wrongAfter();
}

void SetEnvelopeLook(EnvelopeLook way) {
    g_envelopeLook = way;
}

} // namespace bw
