// The quick look for an array's end: the SSE2 and AVX2 blocks against the byte-by-byte loop on text
// placed so that its tricky bytes fall on the edges of 64-byte blocks, fed whole and in
// chunks; both against where the closing bracket really is.
#include "engine/records/ArraySkip.h"

#include <QTest>
#include <vector>

namespace {

struct Look {
    qsizetype end = -1; // offset of the closing bracket, -1 for none
    bw::SkipState state;
};

using Skip = const char* (*)(bw::SkipState&, const char*, const char*);

// Looks through text (the array's elements, its '[' already passed) in chunks of step bytes.
Look lookThrough(Skip skip, const QByteArray& text, qsizetype step, bw::SkipState state = {}) {
    for (qsizetype at = 0; at < text.size(); at += step) {
        const char* begin = text.constData() + at;
        const char* end = text.constData() + std::min(text.size(), at + step);
        if (const char* close = skip(state, begin, end))
            return Look{close - text.constData(), state};
    }
    return Look{-1, state};
}

bool sameState(const bw::SkipState& a, const bw::SkipState& b) {
    return a.depth == b.depth && a.inString == b.inString && a.escaped == b.escaped;
}

// The block versions this build and processor run.
std::vector<Skip> blockSkips() {
    std::vector<Skip> skips;
#ifdef BRINDLEWICK_SSE2
    skips.push_back(bw::SkipArrayBlocks);
#endif
#ifdef BRINDLEWICK_AVX2_SKIP
    if (bw::HasSkipArrayAvx2())
        skips.push_back(bw::SkipArrayAvx2);
#endif
    return skips;
}

} // namespace

class TestArraySkip final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // text: the elements and what follows, '|' standing for the closing bracket (replaced by
    // ']'), padded in front to put the bytes after the padding where the row says.
    void findsTheEnd_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("pad");
        QTest::addColumn<bool>("closes");
        const QByteArray quoted =
            "\"a\\\"]\", \"\\\\\", \"\\\\\\\"]\", {\"k]\": \"}[\"}|, \"after\": \"]\"";
        for (const int pad : {0, 1, 31, 60, 62, 63, 64, 65, 126, 127}) {
            QTest::addRow("escapes and brackets in strings, %d before", pad)
                << quoted << pad << true;
            // A run of backslashes that crosses a block's end: odd escapes the quote, even not.
            QTest::addRow("odd backslash run, %d before", pad)
                << QByteArray("\"x") + QByteArray(67, '\\') + "\"]\" |" << pad << true;
            QTest::addRow("even backslash run, %d before", pad)
                << QByteArray("\"x") + QByteArray(66, '\\') + "\"|, 1]" << pad << true;
            QTest::addRow("nesting deeper than a block closes, %d before", pad)
                << QByteArray(70, '[') + QByteArray(70, ']') + "|" << pad << true;
            QTest::addRow("no end, %d before", pad)
                << QByteArray("[1, {\"a\": \"]\"}], \"}]]]]]] ") << pad << false;
        }
        QTest::newRow("quote as the last byte of a block")
            << QByteArray(63, ' ') + "\"]]]\" |" << 0 << true;
        QTest::newRow("quote as the first byte of a block")
            << QByteArray(64, ' ') + "\"]]]\" |" << 0 << true;
        QTest::newRow("backslash as the last byte of a block")
            << QByteArray("\"") + QByteArray(62, 'x') + "\\\"]\"|" << 0 << true;
        QTest::newRow("the first byte closes") << QByteArray("|") << 0 << true;
        QTest::newRow("a brace closes as well") << QByteArray("{\"a\":[1,2]}, 3 }") << 0 << true;
    }

    void findsTheEnd() {
        QFETCH(QByteArray, text);
        QFETCH(int, pad);
        QFETCH(bool, closes);
        const qsizetype bar = text.indexOf('|');
        QByteArray input = QByteArray(pad, ' ') + text;
        if (bar >= 0)
            input[pad + bar] = ']';
        const qsizetype expected = closes ? (bar >= 0 ? pad + bar : input.lastIndexOf('}')) : -1;
        for (const qsizetype step :
             {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(100), input.size()}) {
            const Look plain = lookThrough(bw::SkipArrayPlain, input, step);
            QCOMPARE(plain.end, expected);
            for (const Skip skip : blockSkips()) {
                const Look blocks = lookThrough(skip, input, step);
                QCOMPARE(blocks.end, expected);
                QVERIFY(sameState(blocks.state, plain.state));
            }
        }
    }

    // Any bytes at all, malformed included: the blocks find what the loop finds, and leave the
    // same state behind. The text is made of the bytes that matter, in a fixed pseudo-random
    // order, and looked at from several starting states.
    void blocksMatchTheLoop() {
        if (blockSkips().empty())
            QSKIP("built without SSE2");
        const char alphabet[] = {'"', '\\', '[', ']', '{', '}', 'a', ' ', '\n', ','};
        std::uint32_t seed = 12345;
        for (int round = 0; round < 400; ++round) {
            QByteArray text;
            const int size = 1 + int(seed % 400);
            for (int i = 0; i < size; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // Mostly plain letters, so that some arrays run long enough to close late.
                const std::uint32_t pick = (seed >> 16) % 40;
                text.append(pick < sizeof alphabet ? alphabet[pick] : 'a');
            }
            const bw::SkipState start{1 + round % 5, round % 3 == 1, round % 7 == 3};
            for (const qsizetype step : {qsizetype(13), qsizetype(64), text.size()}) {
                const Look plain = lookThrough(bw::SkipArrayPlain, text, step, start);
                for (const Skip skip : blockSkips()) {
                    const Look blocks = lookThrough(skip, text, step, start);
                    QCOMPARE(blocks.end, plain.end);
                    QVERIFY(sameState(blocks.state, plain.state));
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestArraySkip)
#include "tst_arrayskip.moc"
