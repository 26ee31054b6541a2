// Random inputs through the reader and the cutter. The first byte picks x, the second the tag;
// the rest is the input file. Inputs without a mark or with the UTF-8 mark must give exactly
// the pieces of the plain reference cut; UTF-16 and UTF-32 inputs must at least give whole
// pieces, as many as the outcome counts.
#include "ReferenceCut.h"
#include "engine/input/TextKind.h"
#include "engine/pieces/PieceNames.h"
#include "engine/tags/TagSplitter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
