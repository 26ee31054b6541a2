#include "engine/tags/TagMatcher.h"

#include "engine/input/Ascii.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace bw {

namespace {
// Compiling a tag's pattern takes longer than cutting a small input: each thread keeps the last
// pattern it compiled, which the next input, cut with the same tag, takes as it is.
thread_local TagMatcher t_lastCompiled;
} // namespace

bool TagMatcher::setTag(const QString& tag) {
    if (m_compiled && tag == m_tag)
        return false;
    if (t_lastCompiled.m_compiled && t_lastCompiled.m_tag == tag) {
        *this = t_lastCompiled;
        return true;
    }
    compile(tag);
    t_lastCompiled = *this;
    return true;
}

void TagMatcher::compile(const QString& tag) {
    m_tag = tag;
    m_compiled = true;
    const QString pattern = QLatin1Char('"') + tag + QStringLiteral("\":");
    m_matcher = QStringMatcher(pattern, Qt::CaseInsensitive);
    const QString folded = pattern.toCaseFolded();
    m_asciiFolded.clear();
    m_letterBits.clear();
    bool ascii = true;
    for (const QChar c : folded)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        m_asciiFolded = folded.toLatin1().toStdString();
        for (const char c : m_asciiFolded)
            m_letterBits.push_back(c >= 'a' && c <= 'z' ? '\x20' : '\0');
    }
}

bool TagMatcher::hasColon(QByteArrayView line) {
    return std::memchr(line.data(), ':', std::size_t(line.size())) != nullptr;
}

bool TagMatcher::hasColon(QStringView line) {
    return line.contains(QLatin1Char(':'));
}

bool TagMatcher::matchesDecoded(QByteArrayView line) const {
    return m_matcher.indexIn(QString::fromUtf8(line)) >= 0;
}

bool TagMatcher::matches(QStringView line) const {
    return hasColon(line) && m_matcher.indexIn(line) >= 0;
}

// Bit 5 is the only difference between an ASCII letter's two cases, so setting it where the
// pattern holds a letter compares eight bytes at a time without regard to case.
bool TagMatcher::equalsFolded(const char* at) const {
    const char* pattern = m_asciiFolded.data();
    const char* letters = m_letterBits.data();
    const qsizetype length = qsizetype(m_asciiFolded.size());
    const auto equalAt = [&](qsizetype i) {
        std::uint64_t text, bits, want;
        std::memcpy(&text, at + i, 8);
        std::memcpy(&bits, letters + i, 8);
        std::memcpy(&want, pattern + i, 8);
        return (text | bits) == want;
    };
    if (length < 8) {
        for (qsizetype i = 0; i < length; ++i) {
            if ((at[i] | letters[i]) != pattern[i])
                return false;
        }
        return true;
    }
    for (qsizetype i = 0; i + 8 <= length; i += 8) {
        if (!equalAt(i))
            return false;
    }
    return equalAt(length - 8);
}

const char* TagMatcher::findAscii(const char* from, const char* end) const {
    const qsizetype length = qsizetype(m_asciiFolded.size()); // at least 3: '"', '"', ':'
    if (end - from < length)
        return end;
    const char* lastStart = end - length;
    const char* at = from;
#ifdef BRINDLEWICK_SSE2
    // Sixteen starts at a time: the quote that opens the pattern and the colon that ends it
    // let through only the rare places worth comparing in full.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i colon = _mm_set1_epi8(':');
    const auto candidates = [&](const char* starts) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts));
        const __m128i tails =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + length - 1));
        return unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(heads, quote), _mm_cmpeq_epi8(tails, colon))));
    };
    for (; lastStart - at >= 31; at += 32) {
        for (unsigned mask = candidates(at) | candidates(at + 16) << 16; mask != 0;
             mask &= mask - 1) {
            const char* candidate = at + std::countr_zero(mask);
            if (equalsFolded(candidate))
                return candidate;
        }
    }
#endif
    for (; at <= lastStart; ++at) {
        if (*at == '"' && at[length - 1] == ':' && equalsFolded(at))
            return at;
    }
    return end;
}

void LineMatcher::setTag(const QString& tag) {
    if (!m_tag.setTag(tag))
        return;
    m_lineByLine = tag.contains(QLatin1Char('\n')) || tag.contains(QLatin1Char('\r'));
    forget();
}

void PartSearch::feed(QByteArrayView part) {
    if (m_found)
        return;
    if (m_tag.isAscii() && holdsAsciiPattern(part)) {
        m_found = true;
        return;
    }
    search(QString(m_decoder.decode(part)));
}

bool PartSearch::holdsAsciiPattern(QByteArrayView part) {
    const qsizetype keep = m_tag.patternLength() - 1;
    const auto holds = [this](QByteArrayView bytes) {
        return m_tag.findAscii(bytes.begin(), bytes.end()) != bytes.end();
    };
    const QByteArray seam = m_bytes + part.first(std::min(keep, part.size())).toByteArray();
    if (holds(seam) || holds(part))
        return true;
    m_bytes = part.size() >= keep ? part.last(keep).toByteArray() : seam.right(keep);
    return false;
}

void PartSearch::search(QStringView text) {
    if (m_found || text.isEmpty())
        return;
    const qsizetype keep = m_tag.patternLength() - 1;
    QString window = m_tail;
    window += text;
    m_found = m_tag.holdsPattern(window);
    m_tail = window.right(keep);
}

bool LineMatcher::matches(QByteArrayView line, qint64 lineOffset, QByteArrayView ahead) {
    if (m_lineByLine)
        return TagMatcher::hasColon(line) && m_tag.matchesDecoded(line);
    const qint64 lineEnd = lineOffset + line.size();
    if (m_tag.isAscii()) {
        if (m_pattern.inLine(lineOffset, lineEnd, ahead, patternFinder()))
            return true;
        // Beyond ASCII only these two characters can still make up the pattern.
        return m_foldsToAscii.inLine(lineOffset, lineEnd, ahead, findFoldsToAscii) &&
               m_tag.matchesDecoded(line);
    }
    // A pattern beyond ASCII needs a line beyond ASCII: no ASCII character folds out of it.
    return m_nonAscii.inLine(lineOffset, lineEnd, ahead, findNonAscii) &&
           TagMatcher::hasColon(line) && m_tag.matchesDecoded(line);
}

LineMatcher::Ahead LineMatcher::quietUntil(qint64 lineOffset, QByteArrayView ahead) {
    if (m_lineByLine)
        return {lineOffset, false};
    const qint64 through = lineOffset + ahead.size();
    if (m_tag.isAscii()) {
        const qint64 pattern = m_pattern.firstFrom(lineOffset, through, ahead, patternFinder());
        const qint64 folds = m_foldsToAscii.firstFrom(lineOffset, through, ahead, findFoldsToAscii);
        return {std::min(pattern, folds), m_pattern.found() && pattern < folds};
    }
    return {m_nonAscii.firstFrom(lineOffset, through, ahead, findNonAscii), false};
}

} // namespace bw
