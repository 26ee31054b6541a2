#pragma once

#include "split/Ascii.h"
#include "split/RFTSFSO.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

// Streaming line readers: only the current line (and what follows it in one read chunk) is
// held, so memory stays bounded whatever the size of the file. A single line longer than the
// available memory is beyond them.
namespace bw {

QString describeFileError(const QFile& file);

// The line logic shared by both readers, over a growable buffer of Char that fill() tops up.
// A line ends at LF (a CR just before it belongs to the break); with crLfOnly only CR LF ends
// a line. A lone CR always stays in its line.
template <typename Char> class LineCursor {
public:
    virtual ~LineCursor() = default;

    // The current line, without its line break.
    auto line() const {
        if constexpr (sizeof(Char) == 1)
            return QByteArrayView(m_buf.get() + m_lineStart, m_lineEnd - m_lineStart);
        else
            return QStringView(m_buf.get() + m_lineStart, m_lineEnd - m_lineStart);
    }
    // True when no further line follows the current one.
    bool isLast() {
        if (!m_terminated)
            return true;
        if (m_crLfOnly || m_next < m_dataEnd)
            return false; // after CR LF in that mode a (maybe empty) line always follows
        return !refill(); // a final line break starts no further line
    }
    // Where the current line starts, in units from the start of the input (after any mark).
    qint64 lineOffset() const { return m_dropped + m_lineStart; }
    // The buffered input from the start of the current line on.
    QByteArrayView ahead() const requires(sizeof(Char) == 1) {
        return QByteArrayView(m_buf.get() + m_lineStart, m_dataEnd - m_lineStart);
    }
    // Moves past the current line and the ones after it that end (line break included) at or
    // before the input offset `before`, giving them to out.writeLines() in one piece. Stops
    // short of the end of the buffered input, so each line passed is followed by another.
    // Returns whether it moved; only valid when isLast() is false.
    template <typename Out>
    bool passLinesBefore(qint64 before, Out& out) requires(sizeof(Char) == 1) {
        const char* begin = m_buf.get() + m_lineStart;
        const char* end = m_buf.get() + std::min<qint64>(before - m_dropped, m_dataEnd - 1);
        const char* stop = lastLineStart(begin, end);
        if (!stop)
            return false;
        if (m_crLfOnly) // every line here already ends in CR LF
            out.write(QByteArrayView(begin, stop - begin));
        else
            out.writeLines(QByteArrayView(begin, stop - begin));
        m_lineStart = stop - m_buf.get();
        locate();
        return true;
    }
    // Moves to the next line; only valid when isLast() is false.
    void advance() {
        m_lineStart = m_next;
        locate();
    }

protected:
    static constexpr qsizetype kChunk = qsizetype(1) << 20;

    // Appends up to room units at dst; returns how many, 0 at the end of the input.
    virtual qsizetype fill(Char* dst, qsizetype room) = 0;

    void start(bool crLfOnly) {
        m_crLfOnly = crLfOnly;
        m_capacity = kChunk;
        m_buf = std::make_unique<Char[]>(std::size_t(m_capacity));
        locate();
    }
    bool anyInput() const { return m_dataEnd > 0 || m_dropped > 0; }
    // Units of the input before the start of the next line.
    qint64 unitsConsumed() const { return m_dropped + m_next; }
    // Units read but not yet passed (the rest of the current chunk).
    qint64 unitsPending() const { return m_dataEnd - m_next; }

private:
    void locate() {
        qsizetype scan = m_lineStart;
        for (;;) {
            const Char* hit = findNewline(m_buf.get() + scan, m_dataEnd - scan);
            if (hit) {
                const qsizetype p = hit - m_buf.get();
                const bool cr = p > m_lineStart && m_buf[p - 1] == Char('\r');
                if (m_crLfOnly && !cr) {
                    scan = p + 1;
                    continue;
                }
                m_lineEnd = cr ? p - 1 : p;
                m_next = p + 1;
                m_terminated = true;
                return;
            }
            const qsizetype scanned = m_dataEnd - m_lineStart;
            if (!refill()) {
                m_lineEnd = m_next = m_dataEnd;
                m_terminated = false;
                return;
            }
            scan = m_lineStart + scanned;
        }
    }

    // Drops what lies before the current line, grows the buffer when the line fills it, and
    // reads more. False at the end of the input.
    bool refill() {
        if (m_eof)
            return false;
        if (m_lineStart > 0) {
            const qsizetype keep = m_dataEnd - m_lineStart;
            std::memmove(m_buf.get(), m_buf.get() + m_lineStart, std::size_t(keep) * sizeof(Char));
            m_dropped += m_lineStart;
            m_lineEnd -= m_lineStart;
            m_next -= m_lineStart;
            m_dataEnd = keep;
            m_lineStart = 0;
        }
        if (m_capacity - m_dataEnd < kChunk / 2) {
            const qsizetype grown = m_capacity * 2;
            auto bigger = std::make_unique<Char[]>(std::size_t(grown));
            std::memcpy(bigger.get(), m_buf.get(), std::size_t(m_dataEnd) * sizeof(Char));
            m_buf = std::move(bigger);
            m_capacity = grown;
        }
        const qsizetype got = fill(m_buf.get() + m_dataEnd, m_capacity - m_dataEnd);
        if (got <= 0) {
            m_eof = true;
            return false;
        }
        m_dataEnd += got;
        return true;
    }

    // The start of the last line that begins after a line break in [from, end), or nullptr.
    const char* lastLineStart(const char* from, const char* end) const {
        while (end > from) {
            const char* lf = findLastByte(from, end, '\n');
            if (!lf)
                return nullptr;
            if (!m_crLfOnly || (lf > from && lf[-1] == '\r'))
                return lf + 1;
            end = lf;
        }
        return nullptr;
    }

    static const Char* findNewline(const Char* from, qsizetype count) {
        if constexpr (sizeof(Char) == 1)
            return findByte(from, from + count, '\n');
        else
            return std::char_traits<Char>::find(from, std::size_t(count), Char('\n'));
    }

    std::unique_ptr<Char[]> m_buf;
    qsizetype m_capacity = 0;
    qsizetype m_lineStart = 0; // current line
    qsizetype m_lineEnd = 0;   // end of its text
    qsizetype m_next = 0;      // start of the line after it
    qsizetype m_dataEnd = 0;
    qint64 m_dropped = 0; // units dropped from the front of the buffer so far
    bool m_crLfOnly = false;
    bool m_terminated = false;
    bool m_eof = false;
};

// Input without a mark (bytes unchanged, lines at CR LF or LF) or with the UTF-8 mark (lines
// at CR LF only; a file holding nothing but the mark is a failure). Throws Failure.
class ByteLineReader final : public LineCursor<char> {
public:
    ByteLineReader(const QString& path, const TextKind& kind);
    qint64 bytesConsumed() const { return m_markLength + unitsConsumed(); }
    int markLength() const { return m_markLength; }
    qint64 fileSize() const { return m_size; }

protected:
    qsizetype fill(char* dst, qsizetype room) override;

private:
    QFile m_file;
    qint64 m_size = 0;
    int m_markLength = 0;
};

// Input with a UTF-16 or UTF-32 mark, decoded to UTF-16; lines at CR LF or LF. Throws Failure.
class UnicodeLineReader final : public LineCursor<char16_t> {
public:
    UnicodeLineReader(const QString& path, const TextKind& kind);
    qint64 bytesConsumed() const;
    qint64 fileSize() const { return m_size; }

protected:
    qsizetype fill(char16_t* dst, qsizetype room) override;

private:
    QFile m_file;
    QStringDecoder m_decoder;
    qint64 m_size = 0;
    qint64 m_bytesRead = 0;
    int m_unitBytes = 2;
};

} // namespace bw
