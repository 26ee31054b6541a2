/*
 * Maps byte-order marks to encodings, and encodings back to mark lengths, from the single kMarks
 * table, read in its order both ways. DetectUnicode reads a file's head through the same
 * InputFile, InputSource and TextInput that cutting uses, so a file is classified just as a cut
 * would read it.
 */
#include "engine/input/TextKind.h"

#include "core/ErrorReport.h"
#include "engine/input/ByteSource.h"
#include "engine/input/InputFile.h"
#include "engine/input/TextInput.h"

#include <algorithm>
#include <array>

namespace bw {

namespace {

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

int TextKind::markLength() const {
    for (const Mark& mark : kMarks) {
        if (mark.encoding == encoding)
            return mark.length;
    }
    // Plain has no mark in the table, so its length is 0.
    return 0;
}

TextKind ClassifyByMark(QByteArrayView head) {
    // UTF-32LE must come before UTF-16LE: FF FE 00 00 begins with FF FE, so testing the two-byte
    // mark first would take every UTF-32LE file for UTF-16LE.
    for (const Mark& mark : kMarks) {
        if (head.size() >= mark.length &&
            std::equal(head.begin(), head.begin() + mark.length, mark.bytes.begin(),
                       [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
            return TextKind{mark.encoding};
    }
    return TextKind{};
}

TextKind DetectUnicode(const QString& path) {
    InputFile file(path);
    InputSource source(file);
    TextInput text(source);
    text.start();
    return text.kind();
}

} // namespace bw
