/*
 * Detects a text file's Unicode encoding from its leading byte-order mark, reads a file into a
 * list of lines, and writes text out as UTF-16LE or UTF-8. One mark table serves both
 * classification and TextKind::markLength, so the two always agree on a mark's length.
 * ReadFileLines opens the input once, reports its kind, then picks a line reader by whether that
 * kind is Unicode text. WriteTextToFile either replaces or appends, and throws Failure when
 * opening, writing or flushing fails.
 */
#include "split/RFTSFSO.h"

#include "core/ErrorReport.h"
#include "split/InputFile.h"
#include "split/LineReader.h"

#include <QFile>
#include <QStringEncoder>
#include <algorithm>
#include <array>

namespace bw {

namespace {

// Bytes past length are zero padding and are never compared.
struct Mark {
    std::array<unsigned char, 4> bytes;
    int length;
    TextEncoding encoding;
};

// Tested in this order; a test needs the file to be at least as long as its mark.
constexpr std::array<Mark, 5> kMarks{{
    {{0xFF, 0xFE, 0x00, 0x00}, 4, TextEncoding::Utf32LE},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, TextEncoding::Utf32BE},
    {{0xEF, 0xBB, 0xBF, 0x00}, 3, TextEncoding::Utf8},
    {{0xFF, 0xFE, 0x00, 0x00}, 2, TextEncoding::Utf16LE},
    {{0xFE, 0xFF, 0x00, 0x00}, 2, TextEncoding::Utf16BE},
}};

} // namespace

// Takes the length of the first entry with this encoding, or 0 when no entry has it.
int TextKind::markLength() const {
    for (const Mark& mark : kMarks) {
        if (mark.encoding == encoding)
            return mark.length;
    }
    return 0;
}

TextKind ClassifyByMark(QByteArrayView head) {
    // Order matters: a head FF FE 00 00 matches the first entry before the two-byte UTF-16LE one,
    // while a head of only FF FE is too short for it and falls through to the fourth entry.
    for (const Mark& mark : kMarks) {
        // The size test comes first so a short head is never read past its end; each char is cast
        // to unsigned char so that bytes above 0x7F compare equal where char is signed.
        if (head.size() >= mark.length &&
            std::equal(head.begin(), head.begin() + mark.length, mark.bytes.begin(),
                       [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
            return TextKind{mark.encoding};
    }
    // An empty head or one with no known mark gives a default TextKind.
    return TextKind{};
}

// The InputFile is opened only to learn the kind and is dropped at once.
TextKind DetectUnicode(const QString& path) {
    return InputFile(path).kind();
}

// kind may be null; when given, it is set before any line is read.
QStringList ReadFileLines(const QString& path, TextKind* kind) {
    InputFile input(path);
    if (kind)
        *kind = input.kind();
    QStringList lines;
    // A long line comes in parts: they are joined before the line is decoded.
    auto collect = [&lines](auto& reader, auto whole, auto toText) {
        reader.start();
        for (;;) {
            decltype(whole) line;
            reader.forEachPart([&line](auto part) { line += part; });
            lines.append(toText(line));
            // Checked before advance() so the reader is never moved past the final line.
            if (reader.isLast())
                break;
            reader.advance();
        }
    };
    if (input.kind().isUnicodeText()) {
        UnicodeLineReader reader(input);
        collect(reader, QString(), [](const QString& line) { return line; });
    } else {
        ByteLineReader reader(input);
        // Bytes of a file without a Unicode mark are decoded as UTF-8.
        collect(reader, QByteArray(),
                [](const QByteArray& line) { return QString::fromUtf8(line); });
    }
    return lines;
}

void WriteTextToFile(const QString& text, const QString& path, int mode, bool unicodeText) {
    QFile file(path);
    // Modes 0 and 1 (and anything lower) replace the file; higher modes append.
    const bool replace = mode <= 1;
    // Taken before open(), since opening creates the file and exists() would then always be true.
    const bool creates = replace || !file.exists();
    if (!file.open(replace ? (QIODevice::WriteOnly | QIODevice::Truncate)
                           : (QIODevice::WriteOnly | QIODevice::Append)))
        throw Failure(describeFileError(file));
    QByteArray bytes;
    if (unicodeText) {
        // A mark is written only when the file is new or replaced, so appending never puts a
        // second mark in the middle of a file.
        QStringEncoder encoder(QStringConverter::Utf16LE, creates
                                                              ? QStringConverter::Flag::WriteBom
                                                              : QStringConverter::Flag::Default);
        bytes = encoder.encode(text);
    } else {
        bytes = text.toUtf8();
    }
    // A short write and a failed flush both throw.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(describeFileError(file));
    file.close();
}

} // namespace bw
