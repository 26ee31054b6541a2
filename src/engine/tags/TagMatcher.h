#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringMatcher>
#include <QStringView>
#include <string>

namespace bw {

// The tag pattern (a double quote, the tag exactly as typed, a double quote and a colon),
// found without regard to letter case for every letter and exact otherwise. Lines come as
// bytes (taken as UTF-8) or as decoded text.
class TagMatcher final {
public:
    // Recompiles only when the tag text changed; returns whether it did.
    bool setTag(const QString& tag);

    bool matches(QStringView line) const;
    // The full Unicode comparison, for a line of bytes.
    bool matchesDecoded(QByteArrayView line) const;

    // True when the folded pattern is ASCII; then findAscii() applies.
    bool isAscii() const { return !m_asciiFolded.empty(); }
    // The start of the first occurrence of the ASCII pattern wholly in [from, end), ASCII
    // letters compared without case; end when there is none.
    const char* findAscii(const char* from, const char* end) const;

    static bool hasColon(QByteArrayView line);
    static bool hasColon(QStringView line);

    // Whether decoded text holds the pattern, and the pattern's length in UTF-16 units.
    bool holdsPattern(QStringView text) const { return m_matcher.indexIn(text) >= 0; }
    qsizetype patternLength() const { return m_matcher.pattern().size(); }

private:
    void compile(const QString& tag);
    bool equalsFolded(const char* at) const;

    QString m_tag;
    bool m_compiled = false;
    QStringMatcher m_matcher;  // the pattern, case-insensitive
    std::string m_asciiFolded; // the folded pattern when it is ASCII, else empty
    std::string m_letterBits;  // 0x20 where m_asciiFolded holds a letter, else 0
};

// Looks for the pattern in a line handed over part after part, for a line too long to hold
// whole, as a line held whole is looked at. A hit compares as many UTF-16 units as the pattern
// has, so searching each part together with the last units of the text before it finds every
// hit, one across parts too; an ASCII pattern is first looked for among the bytes in the same
// way, as in a line held whole, where a byte that is no UTF-8 next to it cannot hide it.
class PartSearch final {
public:
    explicit PartSearch(const TagMatcher& tag)
        : m_tag(tag) {}
    void feed(QByteArrayView part); // UTF-8, decoded on
    void feed(QStringView part) { search(part); }
    bool found() const { return m_found; }

private:
    bool holdsAsciiPattern(QByteArrayView part);
    void search(QStringView text);

    const TagMatcher& m_tag;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_tail;     // the last units searched, one fewer than the pattern has
    QByteArray m_bytes; // the same for the bytes
    bool m_found = false;
};

// Where something sought first occurs at or after the start of a line, searched over all the
// buffered input ahead and remembered, so the input is searched once rather than line by line.
// Offsets count from the start of the input and so survive the reader's refills.
class AheadSearch final {
public:
    void reset() { m_found = m_searchedTo = -1; }
    // The first hit of find(from, to) at or after start (find gives the first hit wholly inside
    // [from, to), or to), searched afresh only when the one remembered lies before start or
    // none was found and the search stopped short of through. ahead: the buffered input from
    // start on. Without a hit: where the search stopped. A hit never spans a line break, so no
    // line that ends before the answer holds one.
    template <typename Find>
    qint64 firstFrom(qint64 start, qint64 through, QByteArrayView ahead, Find&& find) {
        const bool none = m_found == m_searchedTo;
        if (m_found < start || (none && m_searchedTo < through)) {
            const char* from = ahead.data();
            m_found = start + (find(from, from + ahead.size()) - from);
            m_searchedTo = start + ahead.size();
        }
        return m_found;
    }
    // Whether the last firstFrom() gave a hit rather than where its search stopped.
    bool found() const { return m_found != m_searchedTo; }
    // Whether the line [start, end) holds a hit.
    template <typename Find>
    bool inLine(qint64 start, qint64 end, QByteArrayView ahead, Find&& find) {
        return firstFrom(start, end, ahead, find) < end;
    }

private:
    qint64 m_found = -1;      // the hit, or m_searchedTo when there was none
    qint64 m_searchedTo = -1; // the end of the input searched
};

// Tells whether each line holds the tag pattern, the lines taken in input order.
class LineMatcher final {
public:
    void setTag(const QString& tag);
    bool matches(QStringView line) const { return m_tag.matches(line); }
    // line starts at lineOffset in the input; ahead holds the buffered input from there on.
    bool matches(QByteArrayView line, qint64 lineOffset, QByteArrayView ahead);
    // A line given by forEachPart(f), which calls f with each of its parts in order.
    template <typename ForEachPart> bool matchesInParts(ForEachPart&& forEachPart) {
        forget();
        PartSearch search(m_tag);
        forEachPart([&search](auto part) { search.feed(part); });
        return search.found();
    }
    // Where the pattern may next be found: at, an input offset such that no line from lineOffset
    // on that ends (line break included) at or before it holds the pattern; sure when the
    // pattern itself begins at at, so that the line holding at matches.
    struct Ahead {
        qint64 at;
        bool sure;
    };
    Ahead quietUntil(qint64 lineOffset, QByteArrayView ahead);

private:
    void forget() {
        m_pattern.reset();
        m_foldsToAscii.reset();
        m_nonAscii.reset();
    }
    auto patternFinder() const {
        return [this](const char* from, const char* to) { return m_tag.findAscii(from, to); };
    }

    TagMatcher m_tag;
    bool m_lineByLine = false;  // the tag holds a line break, so a hit might span lines
    AheadSearch m_pattern;      // the ASCII pattern
    AheadSearch m_foldsToAscii; // ſ or the Kelvin sign
    AheadSearch m_nonAscii;
};

} // namespace bw
