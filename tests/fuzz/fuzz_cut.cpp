// Random inputs through the reader and the cutter. The first byte picks x, the second the tag;
// the rest is the input file. Inputs without a mark or with the UTF-8 mark must give exactly
// the pieces of the plain reference cut; UTF-16 and UTF-32 inputs must at least give whole
// pieces, as many as the outcome counts, and their text, decoded in reads of every size from 1
// to 8 bytes, must be what QStringDecoder makes of it.
#include "ReferenceCut.h"
#include "engine/input/TextDecoder.h"
#include "engine/input/TextKind.h"
#include "engine/pieces/PieceNames.h"
#include "engine/tags/TagSplitter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tags that meet the matcher's paths: ASCII, letters folding from beyond ASCII (long s,
// Kelvin sign), a tag beyond ASCII, one holding a line break, one holding a quote, none.
const std::vector<QString> kTags{
    QStringLiteral("a"),  QStringLiteral("firstName"), QStringLiteral("s"),  QStringLiteral("k"),
    QString(QChar(0xE9)), QStringLiteral("a\nb"),      QStringLiteral("\""), QString()};

class Controls final : public bw::SplitControls {
public:
    Controls(QString tag, QString base)
        : m_tag(std::move(tag))
        , m_base(std::move(base)) {}
    QString tag() override { return m_tag; }
    QString pieceBase(const QString&) override { return m_base; }
    bool yield(double) override { return true; }
    void failed(const bw::Problem& problem) override { failures.push_back(problem); }
    std::vector<bw::Problem> failures;

private:
    QString m_tag;
    QString m_base;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void mismatch(const char* what, qsizetype piece) {
    std::fprintf(stderr, "fuzz_cut: %s (piece %lld)\n", what, static_cast<long long>(piece));
    std::abort();
}

// The engine's decoder against Qt's, on the text after the mark: UTF-16 the same, and UTF-8
// the same wherever the decoder finds no fault.
void checkDecoder(const bw::TextKind& kind, QByteArrayView text, qsizetype step) {
    const auto qtEncoding = [](bw::TextEncoding encoding) {
        switch (encoding) {
        case bw::TextEncoding::Utf16BE:
            return QStringConverter::Utf16BE;
        case bw::TextEncoding::Utf32LE:
            return QStringConverter::Utf32LE;
        case bw::TextEncoding::Utf32BE:
            return QStringConverter::Utf32BE;
        default:
            return QStringConverter::Utf16LE;
        }
    };
    QStringDecoder qt(qtEncoding(kind.encoding), QStringConverter::Flag::ConvertInitialBom);
    const QString expected = qt.decode(text);
    bw::TextDecoder wide(kind.encoding);
    bw::TextDecoder narrow(kind.encoding);
    std::vector<char16_t> units(std::size_t(bw::TextDecoder::utf16Room(text.size()) + step));
    QByteArray utf8(qsizetype(bw::TextDecoder::utf8Room(text.size()) + 4 * step), '\0');
    char16_t* unit = units.data();
    char* byte = utf8.data();
    for (qsizetype at = 0; at < text.size(); at += step) {
        const QByteArrayView part = text.sliced(at, std::min(step, text.size() - at));
        unit = wide.toUtf16(part.data(), part.size(), unit);
        byte = narrow.toUtf8(part.data(), part.size(), byte);
    }
    unit = wide.finishUtf16(unit);
    narrow.finishUtf8();
    if (QStringView(units.data(), unit - units.data()) != expected)
        mismatch("the decoder's UTF-16 differs from QStringDecoder's", 0);
    if (narrow.fault() == bw::TextDecoder::Fault::None &&
        QByteArrayView(utf8.data(), byte - utf8.data()) != expected.toUtf8())
        mismatch("the decoder's UTF-8 differs from QStringDecoder's", 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    static QTemporaryDir dir;
    const qint64 x = 1 + data[0] % 3;
    const QString tag = kTags[data[1] % kTags.size()];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QString input = dir.filePath(QStringLiteral("in.json"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    Controls controls(tag, dir.filePath(QStringLiteral("in")));
    const bw::CutOutcome outcome = bw::CutFile(input, x, controls);

    QList<QByteArray> pieces;
    for (qint64 n = 1;; ++n) {
        const QString piece = bw::PiecePath(dir.filePath(QStringLiteral("in")), n);
        if (!QFile::exists(piece))
            break;
        pieces << readAll(piece);
        QFile::remove(piece);
    }
    if (pieces.size() != outcome.pieces)
        mismatch("the outcome counts other pieces than were written", pieces.size());

    const bw::TextKind kind =
        bw::ClassifyByMark(QByteArrayView(bytes).first(std::min<qsizetype>(4, bytes.size())));
    if (kind.isUtf8Text() && bytes.size() == 3) { // nothing but the mark
        if (controls.failures.size() != 1 || outcome.pieces != 0)
            mismatch("a file of the UTF-8 mark alone must fail once, writing nothing", 0);
        return 0;
    }
    if (!controls.failures.empty())
        mismatch("a readable input was reported as failed", 0);
    if (kind.isUnicodeText()) {
        for (qsizetype step = 1; step <= 8; ++step)
            checkDecoder(kind, QByteArrayView(bytes).sliced(kind.markLength()), step);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].startsWith("\xFF\xFE[\0\r\0\n\0{\0\r\0\n\0"_ba) ||
                !pieces[i].endsWith("}\0\r\0\n\0]\0"_ba))
                mismatch("a UTF-16 piece is not whole", i + 1);
        }
        return 0;
    }
    const QList<QByteArray> expected = bw::test::ReferenceCut(bytes, tag, x);
    if (pieces.size() != expected.size())
        mismatch("piece count differs from the reference", pieces.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i] != expected[i])
            mismatch("piece differs from the reference", i + 1);
    }
    return 0;
}
