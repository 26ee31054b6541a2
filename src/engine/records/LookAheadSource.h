#pragma once

#include "engine/input/ByteSource.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>

namespace bw {

class BreakFinder;

// A byte source that first looks ahead for the text's first line break, before anything is
// taken from it: record pieces use the input's line breaks from their first byte on, and a
// minified file may hold its only one at its very end. A source that can peek (a regular file)
// is looked through where it lies; from any other (a pipe) the bytes looked at are held for the
// reader, the first kHeldInMemory of them in memory and the rest in an unnamed temporary file,
// so memory stays bounded however far the first line break lies. An array inside an envelope
// looks further, through the whole input (see ReadEnvelopeStart).
class LookAheadSource final : public ByteSource {
public:
    explicit LookAheadSource(ByteSource& source);
    ~LookAheadSource() override;
    LookAheadSource(const LookAheadSource&) = delete;
    LookAheadSource& operator=(const LookAheadSource&) = delete;

    // Called after each step of looking ahead with the bytes looked at so far, so that a long
    // look can be stopped: it throws to stop it (InputStopped).
    void onLook(std::function<void(std::int64_t)> look) { m_onLook = std::move(look); }
    // The bytes ahead from the first, as a source of their own; what it gives, read() gives
    // again afterwards. Read it before read().
    ByteSource& ahead() { return m_view; }
    // Whether the text's first line break is CR LF (false when it has none). Called once,
    // before read(); throws Failure.
    bool firstBreakIsCrLf();

    std::int64_t read(char* buffer, std::int64_t size) override;
    std::int64_t sizeHint() const override { return m_source.sizeHint(); }

#ifdef BRINDLEWICK_READ_CHUNK
    static constexpr std::int64_t kStep = BRINDLEWICK_READ_CHUNK;
    static constexpr std::int64_t kHeldInMemory = 4 * BRINDLEWICK_READ_CHUNK;
#else
    static constexpr std::int64_t kStep = std::int64_t(1) << 20;
    static constexpr std::int64_t kHeldInMemory = std::int64_t(4) << 20;
#endif

private:
    class View final : public ByteSource {
    public:
        explicit View(LookAheadSource& owner)
            : m_owner(owner) {}
        std::int64_t read(char* buffer, std::int64_t size) override {
            return m_owner.look(buffer, size);
        }
        std::int64_t sizeHint() const override { return m_owner.sizeHint(); }
        MappedLook passMapped(std::int64_t step, const MappedPass& pass) override {
            return m_owner.passAheadMapped(step, pass);
        }
        std::int64_t waits() const override { return m_owner.m_source.waits(); }
        std::unique_ptr<ByteSource> fork(std::int64_t ahead) override {
            return m_owner.m_peeking ? m_owner.m_source.fork(m_owner.m_ahead + ahead) : nullptr;
        }

    private:
        LookAheadSource& m_owner;
    };

    std::int64_t look(char* buffer, std::int64_t size);
    void findBreakMapped();
    MappedLook passAheadMapped(std::int64_t step, const MappedPass& pass);
    std::int64_t take(char* buffer, std::int64_t size);
    void hold(const char* bytes, std::int64_t size);
    void spool(const char* bytes, std::int64_t size);

    ByteSource& m_source;
    bool m_peeking = true;                 // the source can peek, so nothing is held
    std::int64_t m_ahead = 0;              // bytes looked at so far
    QByteArray m_held;                     // held in memory
    qsizetype m_heldNext = 0;              // the first held byte not yet read
    int m_spool = -1;                      // the held bytes beyond m_held, when there are any
    std::unique_ptr<BreakFinder> m_finder; // fed every byte looked at
    bool m_seenEnd = false;
    std::function<void(std::int64_t)> m_onLook;
    View m_view{*this};
};

} // namespace bw
