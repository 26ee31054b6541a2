#pragma once

#include <QByteArrayView>
#include <QString>

// What an input's byte-order mark tells: how its text is read and how its pieces are written.
// (The text file module of the original design, RFTSFSO.)
// What the mark tells travels with the caller in a TextKind instead of living in module state,
// so reading one file can never change how another is written.
namespace bw {

enum class TextEncoding {
    Plain,   // no mark: the bytes pass through unchanged, lines end at CR LF or LF
    Utf8,    // EF BB BF: lines end at CR LF or LF, as without a mark
    Utf16LE, // FF FE
    Utf16BE, // FE FF
    Utf32LE, // FF FE 00 00
    Utf32BE, // 00 00 FE FF
};

struct TextKind {
    TextEncoding encoding = TextEncoding::Plain;

    // A UTF-16 or UTF-32 mark: the text is decoded, and the pieces are UTF-16LE with FF FE.
    bool isUnicodeText() const { return encoding != TextEncoding::Plain && !isUtf8Text(); }
    // The UTF-8 mark: the text is written as UTF-8 without the mark.
    bool isUtf8Text() const { return encoding == TextEncoding::Utf8; }
    int markLength() const; // bytes of the mark at the start of the file
};

// Classifies text by its first bytes (up to four; fewer when the input is shorter).
TextKind ClassifyByMark(QByteArrayView head);
// Classifies a file by its first bytes. Throws Failure when the file is missing or unreadable.
TextKind DetectUnicode(const QString& path);

} // namespace bw
