#pragma once

#include "engine/input/ByteSource.h"
#include "engine/pieces/PieceSink.h"
#include "engine/records/Envelope.h"
#include "engine/records/JsonPointer.h"
#include "engine/records/RecordPieces.h"

#include <QByteArray>
#include <cstdint>
#include <future>
#include <optional>
#include <string>

namespace bw {

// The document around the array whose elements a run cuts, as the cut needs it: what begins
// and ends every piece, where the array lies, and what was found wrong after its start. The
// look for the array's end and what follows it comes before the cut, or, where the input is a
// file and the sink can hold pieces, goes on beside the cut on a thread of its own: the pieces
// completed meanwhile are held unnamed until it is done (see settle).
class EnvelopeCut final {
public:
    EnvelopeCut(const JsonPointer& pointer, std::int64_t limit, PieceSink& pieces);
    ~EnvelopeCut(); // waits for a look beside the cut
    EnvelopeCut(const EnvelopeCut&) = delete;
    EnvelopeCut& operator=(const EnvelopeCut&) = delete;

    // Reads the document in ahead from its start: as far as the array's start, and the rest
    // then, or beside the cut when mayLookBeside and it can. Throws as ReadEnvelopeStart.
    void read(ByteSource& ahead, bool mayLookBeside);
    // Whether the rest is looked at beside the cut, which then finds the array's end itself.
    bool besideTheCut() const { return m_beside; }
    // Whether that look is not settled yet: the pieces' closing comes later.
    bool closingLater() const { return m_end.valid(); }

    // arrayFrom, line and column of the array's first element; arrayTo (INT64_MAX while the
    // look beside the cut goes on) and what was found wrong after the array's start.
    const Envelope& envelope() const { return m_envelope; }
    bool wrongAfter() const { return m_envelope.malformedAfter || m_envelope.refusedAfter; }
    // What begins and what ends every piece (held once: each may be as large as the limit).
    QByteArray takeOpening() { return std::exchange(m_opening, {}); }
    QByteArray takeClosing() { return std::exchange(m_closing, {}); }
    // The series of pieces whose closing comes later, once there is one.
    void setPieces(RecordPieces* pieces) { m_pieces = pieces; }

    // Waits for the look beside the cut, once: the pieces held for it are then ended and
    // named, or removed (with any completed later) when the text after the array is wrong.
    // Returns what ends a piece, none when the pieces are removed. Throws what the look threw,
    // the pieces removed.
    std::optional<QByteArray> settle();
    // Settles when the look beside the cut is done, without waiting; then whether what it
    // found after the array's start is wrong.
    bool cameWrong();
    // Whether the pieces cut beside the look were removed for want of an end (once settled).
    bool piecesRemoved() const { return m_beside && !m_ending; }

private:
    QByteArray closing(const std::string& after) const;
    void takeEnd(Envelope end);
    bool lookBeside(std::unique_ptr<EnvelopeRest>& rest, ByteSource& ahead);

    const JsonPointer& m_pointer;
    std::int64_t m_limit;
    PieceSink& m_sink;
    Envelope m_envelope;
    std::string m_closingIndent; // of the line that opens the array
    QByteArray m_opening;
    QByteArray m_closing;
    bool m_beside = false;
    RecordPieces* m_pieces = nullptr;
    std::optional<QByteArray> m_ending; // what ends each piece held for the look beside
    // Last, so that the look's thread is waited for before anything it uses goes.
    std::future<Envelope> m_end;
};

// How the look for the end of an envelope goes while its array is cut: on a thread beside the
// cut (the default), or only once the cut waits for it, so that the pieces are held until then
// whatever the threads' timing (for the tests).
enum class EnvelopeLook { Beside, WhenAwaited };
void SetEnvelopeLook(EnvelopeLook way);

} // namespace bw
