#pragma once

#include "split/Ascii.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringMatcher>
#include <QStringView>
#include <cstring>

namespace bw {

// Finds the tag pattern (a double quote, the tag exactly as typed, a double quote and a colon)
// in a line, without regard to letter case for every letter and exact otherwise. Lines come as
// bytes (taken as UTF-8) or as decoded text.
class TagMatcher final {
public:
    // Recompiles only when the tag text changed.
    void setTag(const QString& tag);
    // lineIsAscii() tells, when asked, whether the line holds ASCII bytes only (a reader can
    // know it cheaply); other bytes may need the full case folding.
    template <typename AsciiTest> bool matches(QByteArrayView line, AsciiTest&& lineIsAscii) const {
        // Every occurrence ends with the colon, the one byte to look for first.
        const void* colon = std::memchr(line.data(), ':', std::size_t(line.size()));
        if (!colon)
            return false;
        if (!m_asciiFolded.isEmpty() && asciiSearch(line, static_cast<const char*>(colon)))
            return true;
        return !lineIsAscii() && foldedSearch(line);
    }
    bool matches(QByteArrayView line) const {
        const char* end = line.data() + line.size();
        return matches(line, [&] { return findNonAscii(line.data(), end) == end; });
    }
    bool matches(QStringView line) const;

    static bool hasColon(QByteArrayView line);
    static bool hasColon(QStringView line);

private:
    bool foldedSearch(QByteArrayView line) const;
    bool asciiSearch(QByteArrayView line, const char* colon) const;

    QString m_tag;
    bool m_compiled = false;
    QStringMatcher m_matcher; // the pattern, case-insensitive
    QByteArray m_asciiFolded; // the folded pattern when it is ASCII, else empty
};

} // namespace bw
