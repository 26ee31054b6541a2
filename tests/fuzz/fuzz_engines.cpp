// Random inputs through both cutters twice: the engine with its SSE2 loops and the same engine
// with its plain loops, each compiled under a namespace of its own. Everything must come out the
// same. The first byte picks the cutter, the count and the read size, the second the tag.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// CutInMemory (see EngineRun.h) in each copy of the engine.
namespace bw_sse2 {
QByteArray CutInMemory(const QByteArray& input, bool records, std::int64_t count,
                       const QString& tag, std::int64_t step);
}
namespace bw_plain {
QByteArray CutInMemory(const QByteArray& input, bool records, std::int64_t count,
                       const QString& tag, std::int64_t step);
}

namespace {

const std::vector<QString> kTags{QStringLiteral("a"),  QStringLiteral("firstName"),
                                 QStringLiteral("s"),  QStringLiteral("k"),
                                 QString(QChar(0xE9)), QStringLiteral("\"")};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const bool records = (data[0] & 0x80) != 0;
    const std::int64_t count = 1 + (data[0] & 0x07);
    const std::int64_t step = (data[0] & 0x30) == 0 ? 1 << 20 : 1 + ((data[0] >> 4) & 0x03) * 5;
    const QString& tag = kTags[data[1] % kTags.size()];
    const QByteArray input(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    const QByteArray simd = bw_sse2::CutInMemory(input, records, count, tag, step);
    const QByteArray plain = bw_plain::CutInMemory(input, records, count, tag, step);
    if (simd != plain) {
        std::fprintf(stderr, "fuzz_engines: the SSE2 and the plain engine differ\n");
        std::abort();
    }
    return 0;
}
