#pragma once

#include "engine/records/JsonPointer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <string>
#include <vector>

namespace bw {

// Finds the value at a pointer in one record as its text goes by, in chunks of any size, so a
// record is never held for it. The record is valid JSON (the scanner checked it). The value's
// text is kept up to a bound, compact (no blanks outside strings); beyond it, a hash of all of
// it stands for the rest.
class GroupValue final {
public:
    explicit GroupValue(JsonPointer pointer);

    void start(); // a record begins
    void feed(const char* from, const char* to);
    void finish(); // the record ended (a bare value at the top may end only here)

    // The name of the record's group in file names (see GroupFileName): "none" when the record
    // has no value at the pointer.
    QString name() const;
    // Whether the record has a value at the pointer, and its text as written (outside strings
    // without blanks) when it is kept whole, else empty: equal texts have equal names.
    bool found() const { return m_found; }
    QByteArrayView text() const {
        return m_size <= kKept ? QByteArrayView(m_text.data(), qsizetype(m_text.size()))
                               : QByteArrayView();
    }

    const std::vector<std::string>& tokens() const { return m_tokens; }

    static constexpr qsizetype kKept = 4096; // bytes of a value's text kept whole

private:
    const char* inString(const char* at, const char* to);
    const char* inScalar(const char* at, const char* to);
    void structural(char c);
    void beginValue(char c);
    void endString();
    void take(char c);
    void take(const char* from, const char* to);
    void keyRun(const char* from, const char* to);
    void endCapture();

    std::vector<std::string> m_tokens;
    struct Frame {
        bool object = false;
        bool onPath = false; // the container is the value at the first `depth` tokens
        bool keyNext = true; // in an object: a name comes next
    };
    std::vector<Frame> m_frames; // the open containers, bounded by the pointer's length
    int m_depth = 0;             // every open container, also those not on the path
    bool m_inString = false;
    bool m_escape = false;
    bool m_stringIsKey = false;
    // The name being read, while it may still match: how many bytes, equal to the token's
    // first ones; once it has an escape, its raw text.
    std::size_t m_keyLength = 0;
    bool m_keyEscaped = false;
    std::string m_key;
    bool m_keyMatches = false;
    bool m_nextIsTarget = false;
    bool m_inScalar = false;
    // The value being taken: its depth, and whether it was a string.
    bool m_capturing = false;
    bool m_found = false;
    bool m_isString = false;
    int m_captureDepth = 0;
    std::string m_text; // not a QByteArray: cleared for every record, it keeps its memory
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qsizetype m_size = 0;
};

// The file-name part of a group value, distinct for distinct values (see README "Record
// mode"). text: a string's decoded characters, or the compact JSON text of any other value.
QString GroupFileName(const QString& text, bool isString, const QByteArray& hashOfMore);

} // namespace bw
