// The block finder's three paths against a byte-by-byte reading of the same bytes, and the record
// scanner 64 bytes at a time against the scanner byte by byte: the same records, boundaries,
// indents and problems, however the text is cut into chunks.
#include "engine/records/BlockFinder.h"
#include "engine/records/RecordScanner.h"

#include <QList>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using bw::BlockMasks;
using bw::BlockPath;

namespace {

// Keeps a path only when AvailableBlockPath hands back that same path, which leaves out paths this
// build or processor cannot run.
QList<BlockPath> availablePaths() {
    QList<BlockPath> paths;
    for (const BlockPath path : {BlockPath::Plain, BlockPath::Sse2, BlockPath::Avx2})
        if (bw::AvailableBlockPath(path) == path)
            paths << path;
    return paths;
}

// A label for QVERIFY2, so a failing mask check names the path that gave it.
QByteArray pathName(BlockPath path) {
    return path == BlockPath::Plain ? "plain" : path == BlockPath::Sse2 ? "SSE2" : "AVX2";
}

// The masks as one reads them off the bytes.
BlockMasks expectedMasks(const char* bytes) {
    // Bit i of each mask stands for byte i of the block, so a quote at byte 3 sets 1 << 3 in
    // quote.
    BlockMasks m;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::uint64_t bit = std::uint64_t(1) << i;
        if (c == '"')
            m.quote |= bit;
        if (c == '\\')
            m.backslash |= bit;
        // The cast back to char makes bytes above 0x7F fall outside both sets, so they are
        // nonBlank and never structural.
        if (QByteArrayView("{}[],:").contains(char(c)))
            m.structural |= bit;
        if (c == '\n')
            m.lineBreak |= bit;
        if (!QByteArrayView(" \t\r\n").contains(char(c)))
            m.nonBlank |= bit;
        // The comparison is on the unsigned byte, so only 0x00 to 0x1F are control, and LF, CR and
        // tab are control as well as blank.
        if (c < 0x20)
            m.control |= bit;
    }
    return m;
}

// Text of blocks: filler around the given bytes placed at the given offset.
QByteArray blocks(int count, int at, const QByteArray& bytes, char filler = 'a') {
    QByteArray text(64 * count, filler);
    // Bytes placed near the end can grow the text past its blocks, so left() cuts it back to whole
    // blocks: blocks(2, 63, "\"abc\" ") fills bytes 63 to 69 and stays 128 long.
    text.replace(at, bytes.size(), bytes);
    return text.left(64 * count);
}

// When the scan throws nothing, problem keeps its default, whose reason the test expects to be
// empty.
struct Collected {
    QStringList events;
    bw::JsonProblem problem;
};

class Collector final : public bw::RecordEvents {
public:
    explicit Collector(const char* text)
        : m_text(text) {}
    QStringList events;
    void recordBegins(const char* at, std::string_view indent) override {
        // Offsets are taken from the start of the whole text rather than of the chunk, so the
        // events compare equal however the text was cut.
        events << u"begin %1 indent %2"_s.arg(at - m_text).arg(indent.size());
    }
    bool recordEnds(const char* at) override {
        events << u"end %1"_s.arg(at - m_text);
        // Returns true every time, so the events never depend on a record's answer.
        return true;
    }
    void arrayEnds() override { events << u"array ends"_s; }

private:
    const char* m_text;
};

// The scanner's account of text fed in chunks of step bytes.
Collected scanned(const QByteArray& text, bw::ScanPath path, qsizetype step) {
    Collector events(text.constData());
    bw::RecordScanner scanner(events, false);
    scanner.setScanPath(path);
    Collected result;
    // The first JsonProblem stops the feed, and the events gathered up to it are kept, so where
    // the problem falls among the events is compared too.
    try {
        for (qsizetype at = 0; at < text.size(); at += step) {
            const char* begin = text.constData() + at;
            // The last chunk is shortened to what remains, so no chunk reads past the text.
            scanner.scan(begin, begin + std::min(step, text.size() - at));
        }
        scanner.finish();
    } catch (const bw::JsonProblem& problem) {
        result.problem = problem;
    }
    result.events = events.events;
    return result;
}

// A long line of valid records, so that what follows it is met by whole blocks.
QByteArray longRecords() {
    // Opens the array and ends on a comma and a space, so each row's text continues as the array's
    // next element.
    return "[{\"firstName\":\"Alexandra\",\"lastName\":\"Abernathy-Cole\",\"isAlive\":false,"
           "\"age\":18}, {\"a\": [1, -2.5e3, 0, true, null, \"x\\\"y\\\\z\\u00e9\\/\"], "
           "\"b\": {}}, "_ba;
}

} // namespace

class TestBlockFinder final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void masks_data() {
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("every kind") << blocks(1, 0, "{\"k\": [1, 2]}\r\n\t\\\x01\x1f é]:,"_ba);
        // A quote at byte 0 and another at byte 63, the two edge bits of the masks.
        QTest::newRow("quotes at the block's ends") << blocks(1, 63, "\"").replace(0, 1, "\"");
        // Only the second byte changes, to 0xA9; bytes above 0x7F must come out nonBlank and
        // outside control on every path.
        QTest::newRow("bytes above 0x7F") << QByteArray(64, char(0xC3)).replace(1, 1, "\xA9");
        // Only the six listed bytes may set structural; their ASCII neighbours, such as Z, \, ^,
        // |, ~ and ;, must not.
        QTest::newRow("brackets' neighbours") << blocks(1, 0, "Z[\\]^_`z{|}~;<+-./9:");
        // No byte is nonBlank, and every fourth bit from bit 3 is a line break.
        QTest::newRow("blanks only") << QByteArray(" \t\r\n").repeated(16);
    }

    void masks() {
        QFETCH(QByteArray, block);
        // Each row must be exactly one block, as FindInBlock reads 64 bytes.
        QCOMPARE(block.size(), 64);
        const BlockMasks expected = expectedMasks(block.constData());
        for (const BlockPath path : availablePaths()) {
            const BlockMasks found = bw::FindInBlock(block.constData(), path);
            QVERIFY2(found == expected, pathName(path));
        }
    }

    void strings_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("quote at bit 63 opens a string") << blocks(2, 63, "\"abc\" ");
        QTest::newRow("quote at bit 0 closes it") << blocks(2, 40, "\"").replace(64, 1, "\"");
        QTest::newRow("one backslash across the boundary")
            << blocks(2, 50, "\"x\\").replace(64, 4, "\"q\" ");
        // The backslashes stand at bytes 63 and 64, a run of two, so the quote at 65 is plain and
        // closes the string opened at 50.
        QTest::newRow("two backslashes across the boundary")
            << blocks(2, 50, "\"xxxxxxxxxxxx\\").replace(64, 6, "\\\"  \" ");
        // Bytes 62 to 64 are a run of three backslashes, so the quote at 65 is escaped and the one
        // at 66 closes the string opened at 60.
        QTest::newRow("three backslashes across the boundary")
            << blocks(2, 60, "\"x\\\\").replace(64, 4, "\\\"\" ");
        QTest::newRow("odd run from an odd bit") << blocks(2, 0, "\"a\\\\\\\"b\\\\\" \"\\\\\\");
        QTest::newRow("escaped quotes")
            << blocks(3, 0, "\"a\\\"b\\\\\"c\\\\\\\"d\" \"e\\\\\\\\\\\\\\\"\" \"");
        QTest::newRow("string over three blocks") << blocks(3, 10, "\"").replace(150, 1, "\"");
        QTest::newRow("UTF-8 across the boundary")
            << blocks(2, 58, "\"ab\xE2\x82\xAC\xF0\x9F\x98\x80\"");
        // With no quote, interior stays empty; escaped sets the odd bits, and since 64 is even, no
        // escape is carried over a block's end.
        QTest::newRow("backslashes only") << QByteArray(192, '\\');
    }

    // The bytes inside strings and what is carried, as a byte-by-byte reading finds them: a
    // backslash escapes the next byte wherever it stands, and an unescaped quote opens or closes.
    void strings() {
        QFETCH(QByteArray, text);
        for (const BlockPath path : availablePaths()) {
            bw::StringCarry carry;
            bool inString = false;
            bool escapeNext = false;
            for (qsizetype base = 0; base < text.size(); base += 64) {
                std::uint64_t escaped = 0;
                std::uint64_t interior = 0;
                for (int i = 0; i < 64; ++i) {
                    const char c = text.at(base + i);
                    // A byte is escaped when the byte before it was an unescaped backslash, so in
                    // three backslashes the second is escaped and the third escapes the next byte.
                    const bool isEscaped = escapeNext;
                    escapeNext = !isEscaped && c == '\\';
                    escaped |= std::uint64_t(isEscaped) << i;
                    if (c == '"' && !isEscaped)
                        inString = !inString;
                    interior |= std::uint64_t(inString) << i; // the closing quote is out
                }
                const BlockMasks masks = bw::FindInBlock(text.constData() + base, path);
                // EscapedBytes gets a copy of the carried flag, so carry reaches FollowStrings
                // just as the previous block left it.
                bool escapeCarry = carry.escapeNext;
                QCOMPARE(bw::EscapedBytes(masks.backslash, escapeCarry), escaped);
                QCOMPARE(bw::FollowStrings(masks, carry, path), interior);
                // After each block the carry must hold the reference's state after byte 63, which
                // the next block starts from.
                QCOMPARE(carry.escapeNext, escapeNext);
                QCOMPARE(carry.inString, inString);
            }
        }
    }

    void characters() {
        // Characters of one to four UTF-8 bytes, repeated so that the cuts below fall at every
        // offset within them.
        const QByteArray text = u"aé€😀 naïve ﬁ Ω "_s.toUtf8().repeated(7);
        for (const BlockPath path : availablePaths()) {
            for (qsizetype from = 0; from < 40; from += 3) {
                // Steps of 3 and 5 put both ends of a range inside multi-byte characters as well
                // as between them.
                for (qsizetype to = from; to <= text.size(); to += 5) {
                    const qsizetype expected =
                        QString::fromUtf8(text.mid(from, to - from)).toUcs4().size();
                    // A cut inside a character counts its continuing bytes as none.
                    qsizetype continuing = 0;
                    for (qsizetype i = from; i < to; ++i)
                        continuing += (static_cast<unsigned char>(text.at(i)) & 0xC0) == 0x80;
                    // A count of bytes that are not continuation bytes: starting at the second
                    // byte of € leaves its two continuation bytes, which count 0.
                    QCOMPARE(
                        bw::CountCharacters(text.constData() + from, text.constData() + to, path),
                        to - from - continuing);
                    // Only the whole text is sure to be complete UTF-8, so only there must the
                    // count equal the code points that the decoder finds.
                    if (from == 0 && to == text.size())
                        QCOMPARE(bw::CountCharacters(text.constData(), text.constData() + to, path),
                                 expected);
                }
            }
        }
    }

    void scanner_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason"); // of the problem it must find, empty for none
        const QByteArray lead = longRecords();
        QTest::newRow("valid array") << lead + "[[]], \"s\", 7]" << QString();
        QTest::newRow("pretty-printed")
            << lead + "\n\t  {\n    \"k\": \"v\",\n    \"n\" :  12 ,\n\r\n  \"m\": [ ]\n  }\n]\n"
            << QString();
        QTest::newRow("JSON Lines")
            << "{\"a\":1}\n  {\"b\": [2, {\"c\": \"" + QByteArray(80, 'x') + "\"}]}\n7\n\"s\"\n"
            << QString();
        QTest::newRow("invalid escape")
            << lead + "{\"k\": \"abc\\qdef\"}]" << u"invalid escape in a string"_s;
        QTest::newRow("short \\u escape")
            << lead + "{\"k\": \"abc\\u12\"}]"
            << u"invalid \\u escape in a string: '\"' is no hex digit"_s;
        QTest::newRow("control character")
            << lead + "{\"k\": \"ab\x01\"}]" << u"control character byte 0x01 in a string"_s;
        QTest::newRow("line break in a string")
            << lead + "{\"k\": \"ab\ncd\"}]" << u"unterminated string"_s;
        QTest::newRow("leading zero")
            << lead + "{\"k\": 012}]" << u"invalid number: leading zero"_s;
        QTest::newRow("bad literal")
            << lead + "{\"k\": tru}]" << u"invalid literal 'tru' (true, false or null expected)"_s;
        QTest::newRow("missing comma") << lead + "{\"k\": 1 \"j\": 2}]" << u"missing comma"_s;
        QTest::newRow("missing colon")
            << lead + "{\"k\" 1}]" << u"expected ':' after the key, found '1'"_s;
        QTest::newRow("bracket of the other kind")
            << lead + "[1}]" << u"unbalanced brackets: '}' where ']' was expected"_s;
        QTest::newRow("garbage after the array")
            << lead + "1]  \n x" << u"trailing garbage after the array: 'x'"_s;
        QTest::newRow("character after a long UTF-8 line")
            << lead + "\"" + u"é€"_s.toUtf8().repeated(30) + "\" ~]" << u"unexpected '~'"_s;
        // The first record runs past 64 bytes, so the second one meets it with no blank between,
        // inside a later block.
        QTest::newRow("JSON Lines without a gap")
            << "{\"a\":\"" + QByteArray(70, 'y') + "\"}{\"b\":1}\n"
            << u"missing white space between records"_s;
    }

    void scanner() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        // The reference is the byte path fed everything in one chunk; its reason must be the
        // row's, and it must report events.
        const Collected expected = scanned(text, bw::ScanPath::Bytes, text.size());
        QCOMPARE(expected.problem.reason, reason);
        QVERIFY(!expected.events.isEmpty());
        for (const bw::ScanPath path : {bw::ScanPath::Bytes, bw::ScanPath::PlainBlocks,
                                        bw::ScanPath::Sse2Blocks, bw::ScanPath::Avx2Blocks}) {
            // Chunk sizes below, at and above 64, together with 1 and the whole text, so chunk
            // ends fall at many places relative to the blocks.
            for (const qsizetype step : {text.size(), qsizetype(1), qsizetype(7), qsizetype(64),
                                         qsizetype(65), qsizetype(100)}) {
                const Collected found = scanned(text, path, step);
                // The path goes by its number, as ScanPath has no label here.
                const QByteArray where =
                    "path " + QByteArray::number(int(path)) + ", step " + QByteArray::number(step);
                QVERIFY2(found.events == expected.events, where);
                QVERIFY2(found.problem.reason == expected.problem.reason, where);
                // Line and column must match as well as the reason, so every path has to place the
                // problem where the byte path does.
                QVERIFY2(found.problem.line == expected.problem.line, where);
                QVERIFY2(found.problem.column == expected.problem.column, where);
            }
        }
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBlockFinder)
#include "tst_blockfinder.moc"
