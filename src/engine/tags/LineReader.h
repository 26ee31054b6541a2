#pragma once

#include "engine/input/Ascii.h"
#include "engine/input/Buffers.h"
#include "engine/input/TextDecoder.h"
#include "engine/input/TextInput.h"
#include "engine/input/TextKind.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

// Streaming line readers: the current line (and what follows it in one read chunk) is held in
// memory up to a few MiB; the head of a longer line waits in a temporary file, so memory stays
// bounded whatever the lines and the size of the input.
namespace bw {

QString describeFileError(const QFile& file);

// Thrown out of a reader when its read hook asked to stop in the middle of a long line.
struct ReadingStopped {};

// An unnamed temporary file that holds the head of a line too long for memory.
class SpillFile final {
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    void append(const void* data, qint64 bytes); // creates the file on first use; throws Failure
    void clear();
    // Calls f(QByteArrayView) over the content in order, in chunks of an even size.
    void readBack(const std::function<void(QByteArrayView)>& f) const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// The line logic shared by both readers, over a buffer of Char that fill() tops up. A line ends
// at LF (a CR just before it belongs to the break); a lone CR stays in its line.
template <typename Char> class LineCursor {
public:
    using View = std::conditional_t<sizeof(Char) == 1, QByteArrayView, QStringView>;

    virtual ~LineCursor() = default;

    // Asked whenever another few MiB of a long line have been read; false stops the reading
    // (ReadingStopped is thrown), as an endless line would otherwise never give a turn back.
    void setReadHook(std::function<bool()> hook) { m_hook = std::move(hook); }
    // Reads up to the end of the first line; call once, before anything else.
    void start() {
        m_capacity = kChunk;
        m_buf = TakeBuffer(std::size_t(m_capacity) * sizeof(Char)); // fill() writes first
        locate();
    }

    // The current line, without its line break; only its end when isLong().
    View line() const { return View(buf() + m_lineStart, m_lineEnd - m_lineStart); }
    // True when the head of the current line is held in the temporary file.
    bool isLong() const { return m_spilled > 0; }
    // Calls f(View) with the whole current line, part after part.
    template <typename F> void forEachPart(F&& f) const {
        if (m_spilled > 0) {
            m_spill.readBack([&f](QByteArrayView bytes) {
                f(View(reinterpret_cast<const Char*>(bytes.data()),
                       bytes.size() / qsizetype(sizeof(Char))));
            });
        }
        f(line());
    }
    // True when no further line follows the current one.
    bool isLast() {
        if (!m_terminated)
            return true;
        if (m_next < m_dataEnd)
            return false;
        return !refill(false); // a final line break starts no further line
    }
    // Where the current line starts, in units from the start of the input (after any mark).
    qint64 lineOffset() const { return m_dropped + m_lineStart - m_spilled; }
    // The buffered input from the start of the current line on (never for a long line).
    QByteArrayView ahead() const requires(sizeof(Char) == 1) {
        return QByteArrayView(buf() + m_lineStart, m_dataEnd - m_lineStart);
    }
    // Moves past the current line and the ones after it that end (line break included) at or
    // before the input offset `before`, giving them to out.writeLines() in one piece. Stops
    // short of the end of the buffered input, so each line passed is followed by another.
    // Returns whether it moved; only valid when isLast() is false.
    template <typename Out>
    bool passLinesBefore(qint64 before, Out& out) requires(sizeof(Char) == 1) {
        if (m_spilled > 0)
            return false;
        const char* begin = buf() + m_lineStart;
        const char* end = buf() + std::min<qint64>(before - m_dropped, m_dataEnd - 1);
        if (end <= begin)
            return false;
        const char* lf = findLastByte(begin, end, '\n');
        if (!lf)
            return false;
        out.writeLines(QByteArrayView(begin, lf + 1 - begin));
        m_lineStart = lf + 1 - buf();
        locate();
        return true;
    }
    // Moves to the next line; only valid when isLast() is false.
    void advance() {
        m_lineStart = m_next;
        if (m_spilled > 0) {
            m_spill.clear();
            m_spilled = 0;
        }
        locate();
    }

protected:
#ifdef BRINDLEWICK_READ_CHUNK
    // A tiny chunk, for fuzzing: every boundary case of the buffer and of long lines is met
    // within a few bytes.
    static constexpr qsizetype kChunk = BRINDLEWICK_READ_CHUNK;
#else
    static constexpr qsizetype kChunk = qsizetype(1) << 20;
#endif
    // A line that outgrows a buffer of this many units moves its head to the temporary file.
    static constexpr qsizetype kMaxUnits = 4 * kChunk;

    // Appends up to room units at dst; returns how many, 0 at the end of the input.
    virtual qsizetype fill(Char* dst, qsizetype room) = 0;

    bool anyInput() const {
        return m_dataEnd > 0 || m_dropped > 0;
    }
    // Units of the input before the start of the next line.
    qint64 unitsConsumed() const {
        return m_dropped + m_next;
    }
    // Units read but not yet passed (the rest of the current chunk).
    qint64 unitsPending() const {
        return m_dataEnd - m_next;
    }

private:
    void locate() {
        qint64 searched = m_dropped + m_lineStart; // input offset the search has reached
        for (;;) {
            const qsizetype from = qsizetype(searched - m_dropped);
            const Char* hit = findNewline(buf() + from, m_dataEnd - from);
            if (hit) {
                const qsizetype p = hit - buf();
                const bool cr = p > m_lineStart && buf()[p - 1] == Char('\r');
                m_lineEnd = cr ? p - 1 : p;
                m_next = p + 1;
                m_terminated = true;
                return;
            }
            searched = m_dropped + m_dataEnd;
            if (!refill(true)) {
                m_lineEnd = m_next = m_dataEnd;
                m_terminated = false;
                return;
            }
        }
    }

    // Drops what lies before the current line, makes room (growing the buffer, or, for a line
    // still being looked at that fills it, moving its head out) and reads more. False at the
    // end of the input.
    bool refill(bool mayMoveOut) {
        if (m_eof)
            return false;
        if (m_lineStart > 0) {
            const qsizetype keep = m_dataEnd - m_lineStart;
            std::memmove(buf(), buf() + m_lineStart, std::size_t(keep) * sizeof(Char));
            m_dropped += m_lineStart;
            m_lineEnd -= m_lineStart;
            m_next -= m_lineStart;
            m_dataEnd = keep;
            m_lineStart = 0;
        }
        if (m_capacity - m_dataEnd < kChunk / 2) {
            if (mayMoveOut && m_capacity >= kMaxUnits)
                moveOut();
            else
                grow();
        }
        const qsizetype got = fill(buf() + m_dataEnd, m_capacity - m_dataEnd);
        if (got <= 0) {
            m_eof = true;
            return false;
        }
        m_dataEnd += got;
        return true;
    }

    void grow() {
        const qsizetype grown = m_capacity * 2;
        PooledBuffer bigger = TakeBuffer(std::size_t(grown) * sizeof(Char));
        std::memcpy(bigger.get(), m_buf.get(), std::size_t(m_dataEnd) * sizeof(Char));
        m_buf = std::move(bigger);
        m_capacity = grown;
    }

    // The buffer holds the current line alone: all of it but its last unit (a CR that may
    // belong to the break) goes to the temporary file.
    void moveOut() {
        const qsizetype moved = m_dataEnd - 1;
        m_spill.append(buf(), qint64(moved) * qint64(sizeof(Char)));
        m_spilled += moved;
        m_dropped += moved;
        buf()[0] = buf()[moved];
        m_dataEnd = 1;
        if (m_hook && !m_hook())
            throw ReadingStopped{};
    }

    static const Char* findNewline(const Char* from, qsizetype count) {
        if constexpr (sizeof(Char) == 1)
            return findByte(from, from + count, '\n');
        else
            return std::char_traits<Char>::find(from, std::size_t(count), Char('\n'));
    }

    Char* buf() const {
        return reinterpret_cast<Char*>(m_buf.get());
    }

    PooledBuffer m_buf; // of Char
    qsizetype m_capacity = 0;
    qsizetype m_lineStart = 0; // current line
    qsizetype m_lineEnd = 0;   // end of its text
    qsizetype m_next = 0;      // start of the line after it
    qsizetype m_dataEnd = 0;
    qint64 m_dropped = 0; // units dropped from the front of the buffer so far
    qint64 m_spilled = 0; // units of the current line in m_spill
    bool m_terminated = false;
    bool m_eof = false;
    SpillFile m_spill;
    std::function<bool()> m_hook;
};

// Input without a mark or with the UTF-8 mark: the bytes pass unchanged (a file holding
// nothing but the UTF-8 mark is a failure). Throws Failure.
class ByteLineReader final : public LineCursor<char> {
public:
    explicit ByteLineReader(TextInput& input)
        : m_input(input) {}
    void start();
    qint64 bytesConsumed() const { return m_input.kind().markLength() + unitsConsumed(); }
    int markLength() const { return m_input.kind().markLength(); }
    qint64 fileSize() const { return m_input.size(); }
    qint64 bytesRead() const { return m_input.bytesRead(); }
    qint64 waits() const { return m_input.waits(); }

protected:
    qsizetype fill(char* dst, qsizetype room) override {
        return qsizetype(m_input.read(dst, room));
    }

private:
    TextInput& m_input;
};

// Input with a UTF-16 or UTF-32 mark, decoded to UTF-16 (see TextDecoder). Throws Failure.
class UnicodeLineReader final : public LineCursor<char16_t> {
public:
    explicit UnicodeLineReader(TextInput& input);
    qint64 bytesConsumed() const;
    qint64 fileSize() const { return m_input.size(); }
    qint64 bytesRead() const { return m_input.bytesRead(); }
    qint64 waits() const { return m_input.waits(); }

protected:
    qsizetype fill(char16_t* dst, qsizetype room) override;

private:
    TextInput& m_input;
    TextDecoder m_decoder;
    PooledBuffer m_raw; // kChunk bytes as read
    int m_unitBytes = 2;
    bool m_atEnd = false;
};

} // namespace bw
