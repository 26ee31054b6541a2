#include "split/RFTSFSO.h"

#include "core/ErrorReport.h"
#include "split/LineReader.h"

#include <QFile>
#include <QStringEncoder>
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

TextKind DetectUnicode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(describeFileError(file));
    std::array<unsigned char, 4> head{};
    const qint64 got = file.read(reinterpret_cast<char*>(head.data()), qint64(head.size()));
    if (got < 0)
        throw Failure(describeFileError(file));
    TextKind kind;
    for (const Mark& mark : kMarks) {
        if (got < mark.length ||
            !std::equal(head.begin(), head.begin() + mark.length, mark.bytes.begin()))
            continue;
        kind.encoding = mark.encoding;
        kind.markLength = mark.length;
        kind.isUtf8Text = mark.encoding == TextEncoding::Utf8;
        kind.isUnicodeText = !kind.isUtf8Text;
        break;
    }
    return kind;
}

QStringList ReadFileLines(const QString& path, TextKind* kind) {
    const TextKind found = DetectUnicode(path);
    if (kind)
        *kind = found;
    QStringList lines;
    auto collect = [&lines](auto& reader, auto toText) {
        for (;;) {
            lines.append(toText(reader.line()));
            if (reader.isLast())
                break;
            reader.advance();
        }
    };
    if (found.isUnicodeText) {
        UnicodeLineReader reader(path, found);
        collect(reader, [](QStringView line) { return line.toString(); });
    } else {
        ByteLineReader reader(path, found);
        collect(reader, [](QByteArrayView line) { return QString::fromUtf8(line); });
    }
    return lines;
}

void WriteTextToFile(const QString& text, const QString& path, int mode, bool unicodeText) {
    QFile file(path);
    const bool replace = mode <= 1;
    const bool creates = replace || !file.exists();
    if (!file.open(replace ? (QIODevice::WriteOnly | QIODevice::Truncate)
                           : (QIODevice::WriteOnly | QIODevice::Append)))
        throw Failure(describeFileError(file));
    QByteArray bytes;
    if (unicodeText) {
        QStringEncoder encoder(QStringConverter::Utf16LE, creates
                                                              ? QStringConverter::Flag::WriteBom
                                                              : QStringConverter::Flag::Default);
        bytes = encoder.encode(text);
    } else {
        bytes = text.toUtf8();
    }
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(describeFileError(file));
    file.close();
}

} // namespace bw
