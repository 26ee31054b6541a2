/*
 * Opens the input behind the two line readers and supplies their fill() step: raw bytes for
 * ByteLineReader, bytes decoded to UTF-16 for UnicodeLineReader. Each constructor first opens the
 * file unbuffered and seeks past the mark, and only then calls LineCursor's start(), which reads
 * the first chunk through fill(). Any open, seek or read error becomes a Failure naming the file.
 */
#include "split/LineReader.h"

#include "core/ErrorReport.h"

namespace bw {

namespace {

void openForReading(QFile& file, const TextKind& kind, qint64& size) {
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(kind.markLength))
        throw Failure(describeFileError(file));
    size = file.size();
}

QStringConverter::Encoding converterFor(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf32LE:
        return QStringConverter::Utf32LE;
    case TextEncoding::Utf32BE:
        return QStringConverter::Utf32BE;
    // Every encoding other than the three named above maps to UTF-16 LE.
    default:
        return QStringConverter::Utf16LE;
    }
}

} // namespace

QString describeFileError(const QFile& file) {
    return file.errorString() + QStringLiteral(": ") + file.fileName();
}

ByteLineReader::ByteLineReader(const QString& path, const TextKind& kind)
    : m_file(path)
    , m_markLength(kind.markLength) {
    openForReading(m_file, kind, m_size);
    start(kind.isUtf8Text);
    // start() has already read the first chunk, so no input at all means the file ends right after
    // its mark.
    if (kind.isUtf8Text && !anyInput())
        throw Failure(QStringLiteral("The file holds no text after its UTF-8 mark: ") + path);
}

qsizetype ByteLineReader::fill(char* dst, qsizetype room) {
    const qint64 got = m_file.read(dst, room);
    if (got < 0)
        throw Failure(describeFileError(m_file));
    return qsizetype(got);
}

UnicodeLineReader::UnicodeLineReader(const QString& path, const TextKind& kind)
    : m_file(path)
    // The mark is skipped here, so a second U+FEFF is text and must be kept.
    , m_decoder(converterFor(kind.encoding), QStringConverter::Flag::ConvertInitialBom)
    , m_unitBytes(kind.encoding == TextEncoding::Utf32LE || kind.encoding == TextEncoding::Utf32BE
                      ? 4
                      : 2) {
    openForReading(m_file, kind, m_size);
    // Counting starts at the mark so that bytesConsumed() can be set against fileSize().
    m_bytesRead = kind.markLength;
    start(false);
}

qint64 UnicodeLineReader::bytesConsumed() const {
    // Close enough for progress: the pending decoded units stand for that many input units.
    return std::max<qint64>(0, m_bytesRead - unitsPending() * m_unitBytes);
}

qsizetype UnicodeLineReader::fill(char16_t* dst, qsizetype room) {
    // want is in bytes and room in UTF-16 units: it starts at two bytes per unit (room 100 gives
    // 200) and is halved until the decoder's worst-case output fits in room, but not below 16.
    qsizetype want = std::min<qsizetype>(kChunk, room * 2);
    while (want > 16 && m_decoder.requiredSpace(want) > room)
        want /= 2;
    QByteArray raw(want, Qt::Uninitialized);
    const qint64 got = m_file.read(raw.data(), want);
    if (got < 0)
        throw Failure(describeFileError(m_file));
    if (got == 0)
        return 0;
    m_bytesRead += got;
    QChar* out = reinterpret_cast<QChar*>(dst);
    const QChar* end = m_decoder.appendToBuffer(out, QByteArrayView(raw.constData(), got));
    const qsizetype produced = end - out;
    // A chunk that ends inside a character decodes to nothing yet; read on.
    return produced > 0 ? produced : fill(dst, room);
}

} // namespace bw
