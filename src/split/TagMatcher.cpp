/*
 * Builds the search state for the tag pattern: a case-insensitive QStringMatcher over quote, tag,
 * quote and colon, plus a folded byte copy when the folded pattern is all ASCII. asciiSearch
 * compares the bytes before each colon with that copy through the fold table; foldedSearch decodes
 * the line as UTF-8 and uses the matcher. setTag must run before any search.
 */
#include "split/TagMatcher.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace bw {

namespace {

// ASCII letters folded to lower case; every other byte maps to itself.
constexpr std::array<unsigned char, 256> kFoldAscii = [] {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[std::size_t(i)] = (i >= 'A' && i <= 'Z') ? (unsigned char)(i + 32) : (unsigned char)i;
    return table;
}();

} // namespace

void TagMatcher::setTag(const QString& tag) {
    // m_compiled makes the first call compile even when the tag equals the empty default m_tag.
    if (m_compiled && tag == m_tag)
        return;
    m_tag = tag;
    m_compiled = true;
    const QString pattern = QLatin1Char('"') + tag + QStringLiteral("\":");
    m_matcher = QStringMatcher(pattern, Qt::CaseInsensitive);
    const QString folded = pattern.toCaseFolded();
    m_asciiFolded.clear();
    bool ascii = true;
    // The test runs on the folded form, since folding can change whether a character is ASCII.
    for (const QChar c : folded)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        m_asciiFolded = folded.toLatin1();
}

bool TagMatcher::hasColon(QByteArrayView line) {
    return std::memchr(line.data(), ':', std::size_t(line.size())) != nullptr;
}

bool TagMatcher::hasColon(QStringView line) {
    return line.contains(QLatin1Char(':'));
}

bool TagMatcher::foldedSearch(QByteArrayView line) const {
    return m_matcher.indexIn(QString::fromUtf8(line)) >= 0;
}

bool TagMatcher::matches(QStringView line) const {
    return hasColon(line) && m_matcher.indexIn(line) >= 0;
}

bool TagMatcher::asciiSearch(QByteArrayView line, const char* colon) const {
    // The pattern is compared backwards from each colon: tag "id" gives "\"id\":", five bytes, so
    // head is 4.
    const qsizetype head = m_asciiFolded.size() - 1; // the pattern before its colon
    const char* begin = line.data();
    const char* end = begin + line.size();
    const auto* pattern = reinterpret_cast<const unsigned char*>(m_asciiFolded.constData());
    while (colon) {
        // A colon too near the line's start to have the pattern before it is skipped.
        if (colon - begin >= head) {
            const auto* at = reinterpret_cast<const unsigned char*>(colon - head);
            qsizetype i = 0;
            // Only the line's bytes are folded; the pattern was folded once in setTag.
            while (i < head && kFoldAscii[at[i]] == pattern[i])
                ++i;
            if (i == head)
                return true;
        }
        // At the line's last byte the length is 0, memchr returns null and the loop ends.
        colon = static_cast<const char*>(std::memchr(colon + 1, ':', std::size_t(end - colon - 1)));
    }
    return false;
}

} // namespace bw
