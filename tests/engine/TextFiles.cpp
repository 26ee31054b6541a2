/*
 * Reads a whole text file into decoded lines and writes a string to a file as UTF-16LE or UTF-8,
 * both for tests. Reading chains an InputFile, an InputSource and a TextInput, starts the input,
 * then uses the UTF-16 line reader or the byte line reader depending on the kind of text found.
 * Each line's parts are joined before it becomes a QString. Writing throws Failure when the open,
 * the write or the flush fails.
 */
#include "TextFiles.h"

#include "core/ErrorReport.h"
#include "engine/input/InputFile.h"
#include "engine/input/TextInput.h"
#include "engine/tags/LineReader.h"

#include <QFile>
#include <QStringEncoder>

namespace bw {

QStringList ReadFileLines(const QString& path, TextKind* kind) {
    InputFile file(path);
    InputSource source(file);
    TextInput input(source);
    input.start();
    // The kind is read only after start(), which the reader choice below also relies on.
    if (kind)
        *kind = input.kind();
    QStringList lines;
    // A long line comes in parts: they are joined before the line is decoded.
    auto collect = [&lines](auto& reader, auto whole, auto toText) {
        reader.start();
        for (;;) {
            // A fresh empty buffer of the whole's type for each line, so the parts of one line
            // never run into the next.
            decltype(whole) line;
            reader.forEachPart([&line](auto part) { line += part; });
            lines.append(toText(line));
            // The last line is appended before the loop ends, so advance() is never called past
            // it.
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
        collect(reader, QByteArray(),
                [](const QByteArray& line) { return QString::fromUtf8(line); });
    }
    return lines;
}

void WriteTextToFile(const QString& text, const QString& path, int mode, bool unicodeText) {
    QFile file(path);
    const bool replace = mode <= 1;
    // Example: mode 2 on a missing file appends but still creates it, so creates is true and the
    // UTF-16 mark is written.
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
    // A short write counts as a failure just like a failed flush.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Failure(describeFileError(file));
    file.close();
}

} // namespace bw
