/*
 * Runs bw::CutFile end to end on real files and checks the pieces it writes, its outcome and what
 * it reports through RecordingControls. Each test writes an input with input(), cuts it, then
 * finds the written pieces through writtenPieces() and compares them with expectations built by
 * pieceContents and pieceOf, by utf16Piece, or by bw::test::ReferenceCut. init and cleanup give
 * each test and each data row its own empty QTemporaryDir, so allFiles() can check that nothing
 * extra was left behind. Failures are checked by the pair in controls.failures, stops by
 * controls.onYield, and progress by controls.fractions. The resource-limit, /dev/full, FIFO,
 * /dev/fd and /dev/zero tests rely on POSIX facilities.
 */
#include "ReferenceCut.h"
#include "SplitTestSupport.h"
#include "TextFiles.h"
#include "engine/input/TextKind.h"
#include "engine/tags/TagSplitter.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using bw::test::joinLines;
using bw::test::kPeopleLines;
using bw::test::pieceOf;
using bw::test::readFile;
using bw::test::RecordingControls;
using bw::test::writeFile;
using Lines = QList<QByteArray>;
using Range = std::pair<int, int>; // first and last line of a piece
using Ranges = QList<Range>;

namespace {

// Each range is an inclusive first and last index into lines, so {2, 8} takes the seven lines
// lines[2] to lines[8], and pieceOf turns that run into one expected piece. An empty ranges list
// gives no pieces.
Lines pieceContents(const Lines& lines, const Ranges& ranges) {
    Lines pieces;
    for (const auto& [first, last] : ranges)
        pieces << pieceOf(lines.mid(first, last - first + 1));
    return pieces;
}

// "[", first (a tag line), filler lines up to offset, then `middle` from offset on (a byte
// offset in the file), more filler, a last line and "]". Every line break is lineBreak.
Lines middleAt(qint64 offset, const Lines& middle, const QByteArray& lineBreak,
               const QByteArray& first = "\"firstName\": 0,"_ba) {
    // b is the width of one line break: 1 for LF, 2 for CR LF. It is counted after every line, the
    // filler included.
    const qsizetype b = lineBreak.size();
    Lines lines{"["_ba, first};
    // These are the bytes still to fill before middle: the offset less "[" and first, each with
    // its break. For offset 1048576 with LF and the default first line of 15 bytes, remaining is
    // 1048576 - 2 - 16 = 1048558.
    const qint64 remaining = offset - (1 + b) - (first.size() + b);
    // filler(w) is exactly w bytes: five for the "a" key with its space, w - 6 letters, and the
    // comma. So w must be at least 6.
    const auto filler = [&](qint64 width) {
        return "\"a\": "_ba + QByteArray(width - 6, 'x') + ",";
    };
    // Writing one line fewer than remaining / 100 leaves the last filler between 100 and 199 bytes
    // with its break, so it never gets too narrow. In the example, count is 10484, and those lines
    // of 99 bytes plus LF fill 1048400 bytes. Offsets must leave remaining at least 100 for middle
    // to land where asked; tagRow checks the landing.
    const qint64 count = remaining / 100 - 1;
    for (qint64 i = 0; i < count; ++i)
        lines << filler(100 - b);
    // The last filler takes what is left, here 1048558 - 1048400 - 1 = 157 bytes plus its LF, so
    // middle's first byte sits exactly at offset. The twenty fillers after it keep middle away
    // from the end of the file.
    lines << filler(remaining - count * 100 - b) << middle;
    for (int i = 0; i < 20; ++i)
        lines << filler(40);
    // The "z" line is the one before "]", where the row lambda in tagAmongLongRuns_data ends the
    // last piece.
    lines << "\"z\": 0"_ba
          << "]"_ba;
    return lines;
}

// Gives the expected bytes of a piece cut from UTF-16 or UTF-32 input: the lines joined with CR LF
// between "[", "{" and "}", "]" lines, encoded as UTF-16LE with a leading byte order mark.
QByteArray utf16Piece(const QStringList& lines) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(u"[\r\n{\r\n"_s + lines.join(u"\r\n"_s) + u"\r\n}\r\n]"_s);
}

} // namespace

class TestTagSplitter final : public QObject {
    Q_OBJECT
    QTemporaryDir* m_dir = nullptr;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Writes a fixture and returns its path. A failed write ends the whole run with qFatal,
    // because every later check would read a missing input. The default name makes "people" the
    // base of the piece names.
    QString input(const QByteArray& bytes, const QString& name = u"people.json"_s) const {
        const QString file = path(name);
        if (!writeFile(file, bytes))
            qFatal("cannot write fixture %s", qPrintable(file));
        return file;
    }
    // Every piece of base written so far, in number order.
    Lines writtenPieces(const QString& base = u"people"_s) const {
        // Probes base_split1.json, base_split2.json and so on, stopping at the first missing
        // number. A piece written after a gap is therefore not listed.
        Lines pieces;
        for (int n = 1; QFile::exists(path(base + u"_split"_s + QString::number(n) + u".json"_s));
             ++n)
            pieces << readFile(path(base + u"_split"_s + QString::number(n) + u".json"_s));
        return pieces;
    }
    // Hidden files are listed too, sorted by name. That way any stray file in the folder changes
    // the comparisons that use this list.
    QStringList allFiles() const {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private Q_SLOTS:
    // QTest calls init before and cleanup after each test function, once per data row. So every
    // run starts in an empty folder, and deleting the QTemporaryDir removes it with its files.
    void init() { m_dir = new QTemporaryDir; }
    void cleanup() {
        delete m_dir;
        m_dir = nullptr;
    }

    void workedExample_data() {
        QTest::addColumn<QByteArray>("lineBreak");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<qint64>("x");
        QTest::addColumn<Ranges>("ranges");
        for (const QByteArray& lineBreak : {"\r\n"_ba, "\n"_ba}) {
            const QByteArray ends = lineBreak == "\n" ? "LF"_ba : "CR LF"_ba;
            const auto row = [&](const char* name, const QString& tag, qint64 x, Ranges ranges) {
                QTest::newRow(ends + ", " + name) << lineBreak << tag << x << ranges;
            };
            row("x = 1", u"firstName"_s, 1, {{2, 8}, {9, 15}, {16, 21}});
            row("x = 2", u"firstName"_s, 2, {{2, 15}, {16, 21}});
            row("x = 3", u"firstName"_s, 3, {{2, 21}});
            // A tag found nowhere still writes one piece, with the same lines as x = 3.
            row("tag found nowhere", u"middleName"_s, 1, {{2, 21}});
            // An all-capitals tag cuts exactly where firstName does, so matching ignores letter
            // case.
            row("any letter case", u"FIRSTNAME"_s, 1, {{2, 8}, {9, 15}, {16, 21}});
            row("largest x", u"firstName"_s, 2147483647, {{2, 21}});
        }
    }
    void workedExample() {
        QFETCH(QByteArray, lineBreak);
        QFETCH(QString, tag);
        QFETCH(qint64, x);
        QFETCH(Ranges, ranges);
        const QString file = input(joinLines(kPeopleLines, lineBreak));
        RecordingControls controls(tag);
        const bw::CutOutcome outcome = bw::CutFile(file, x, controls);

        const Lines expected = pieceContents(kPeopleLines, ranges);
        QCOMPARE(writtenPieces(), expected);
        QCOMPARE(outcome.pieces, qint64(expected.size()));
        QVERIFY(!outcome.failed);
        QVERIFY(!outcome.stopped);
        QVERIFY(controls.failures.empty());
        // There is one more file than pieces, the input itself, so the cut left nothing else in
        // the folder.
        QCOMPARE(allFiles().size(), expected.size() + 1);
    }

    // Small inputs: each gives exactly the listed pieces.
    void cutting_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<qint64>("x");
        QTest::addColumn<Lines>("pieces");
        const QString t = u"firstName"_s;
        // The whole array sits on one line. That line is the only one, so x = 1 and x = 5 both
        // give a single piece holding it.
        const QByteArray oneLine = R"([{"firstName":"Ann","age":4},{"firstName":"Bob"}])"_ba;
        QTest::newRow("single line, x = 1")
            << oneLine << t << qint64(1) << Lines{pieceOf({oneLine})};
        QTest::newRow("single line, x = 5")
            << oneLine << t << qint64(5) << Lines{pieceOf({oneLine})};
        // An empty file still gives one piece, whose single content line is empty.
        QTest::newRow("empty file")
            << QByteArray() << t << qint64(1) << Lines{"[\r\n{\r\n\r\n}\r\n]"_ba};
        // No line has a colon. The expected piece holds only "]", and the final LF adds no empty
        // line after it.
        QTest::newRow("no colon: only the last line")
            << "[\n{\n}\n]\n"_ba << t << qint64(1) << Lines{pieceOf({"]"_ba})};
        // The UTF-8 mark changes nothing in where lines end.
        QTest::newRow("UTF-8 mark with LF ends")
            << "\xEF\xBB\xBF[\n  {\"firstName\": \"Ann\"},\n  {\"firstName\": \"Bob\"}\n]\n"_ba << t
            << qint64(1)
            << Lines{pieceOf({"  {\"firstName\": \"Ann\"},"_ba}),
                     pieceOf({"  {\"firstName\": \"Bob\"}"_ba})};
        QTest::newRow("UTF-8 mark with CR LF ends")
            << "\xEF\xBB\xBF[\r\n\"firstName\": 1,\r\n\"firstName\": 2\r\n]\r\n"_ba << t
            << qint64(1)
            << Lines{pieceOf({"\"firstName\": 1,"_ba}), pieceOf({"\"firstName\": 2"_ba})};
        // Two tags within five lines, x = 1: every piece begins where the last one closed.
        const QByteArray close = "[\n\"firstName\": 1,\n\"firstName\": 2,\n\"a\": 3,\n"
                                 "\"firstName\": 4,\n\"b\": 5\n]\n"_ba;
        // With x = 1 a piece opens at each tag line. The "[" line is in no piece, and neither is
        // the closing "]".
        QTest::newRow("tags within five lines finish")
            << close << t << qint64(1)
            << Lines{pieceOf({"\"firstName\": 1,"_ba}),
                     pieceOf({"\"firstName\": 2,"_ba, "\"a\": 3,"_ba}),
                     pieceOf({"\"firstName\": 4,"_ba, "\"b\": 5"_ba})};
        // With x = 2 the tags count 1, 2, 3, and only the third opens a new piece. So the first
        // piece runs through "a": 2.
        QTest::newRow("x = 2, second tag near the close")
            << "[\n\"firstName\": 1,\n\"a\": 1,\n\"a\": 1,\n\"a\": 1,\n\"a\": 1,\n\"a\": 1,\n"
               "\"firstName\": 2,\n\"a\": 2,\n\"firstName\": 3,\n\"z\": 0\n]"_ba
            << t << qint64(2)
            << Lines{pieceOf({"\"firstName\": 1,"_ba, "\"a\": 1,"_ba, "\"a\": 1,"_ba,
                              "\"a\": 1,"_ba, "\"a\": 1,"_ba, "\"a\": 1,"_ba,
                              "\"firstName\": 2,"_ba, "\"a\": 2,"_ba}),
                     pieceOf({"\"firstName\": 3,"_ba, "\"z\": 0"_ba})};
        // The last line holds a tag but has no break. The expected output leaves that line out
        // entirely instead of opening a second piece.
        QTest::newRow("tag on the last line is not written")
            << "[\n\"firstName\": 1\n\"firstName\": 2"_ba << t << qint64(1)
            << Lines{pieceOf({"\"firstName\": 1"_ba})};
        // Two matches on one line open at most one piece. The second piece starts at "firstName":
        // 3, not at the line's second match.
        QTest::newRow("a line holding the pattern twice counts once")
            << "[\n{\"firstName\": 1, \"firstName\": 2}\n\"a\": 0\n{\"firstName\": 3}\n]"_ba << t
            << qint64(1)
            << Lines{pieceOf({"{\"firstName\": 1, \"firstName\": 2}"_ba, "\"a\": 0"_ba}),
                     pieceOf({"{\"firstName\": 3}"_ba})};
        // Only a quoted tag followed at once by a colon matches, in any letter case. A space
        // before the colon, a bare word, or a space inside the quotes gives no match.
        const QByteArray spaced = "[\n\"firstName\": 0,\n\"firstName\" : 1,\nfirstName: 2,\n"
                                  "\"FirstName\": 3,\n\"firstName \": 4,\n\"FIRSTNAME \": 5,\n"
                                  "\"z\": 0\n]"_ba;
        // Under firstName the matching lines are "firstName": 0 and "FirstName": 3, so the one cut
        // falls at the latter.
        QTest::newRow("no space before the colon, bare word no match")
            << spaced << t << qint64(1)
            << Lines{pieceOf({"\"firstName\": 0,"_ba, "\"firstName\" : 1,"_ba, "firstName: 2,"_ba}),
                     pieceOf({"\"FirstName\": 3,"_ba, "\"firstName \": 4,"_ba,
                              "\"FIRSTNAME \": 5,"_ba, "\"z\": 0"_ba})};
        // With a trailing space in the tag, "firstName ": and "FIRSTNAME ": match as first and
        // second, so the cut falls at the FIRSTNAME line. Lines before the first match stay in the
        // first piece.
        QTest::newRow("trailing space in the tag")
            << spaced << u"firstName "_s << qint64(1)
            << Lines{pieceOf({"\"firstName\": 0,"_ba, "\"firstName\" : 1,"_ba, "firstName: 2,"_ba,
                              "\"FirstName\": 3,"_ba, "\"firstName \": 4,"_ba}),
                     pieceOf({"\"FIRSTNAME \": 5,"_ba, "\"z\": 0"_ba})};
        const QByteArray accents = "[\n\"pr\xC3\xA9nom\": 1,\n\"PR\xC3\x89NOM\": 2,\n"
                                   "\"PRENOM\": 3,\n]"_ba;
        // The accented spellings match the tag in either case. PRENOM, without the accent, matches
        // nothing and stays in the second piece.
        QTest::newRow("letters beyond ASCII ignore case")
            << accents << u"prénom"_s << qint64(1)
            << Lines{pieceOf({"\"pr\xC3\xA9nom\": 1,"_ba}),
                     pieceOf({"\"PR\xC3\x89NOM\": 2,"_ba, "\"PRENOM\": 3,"_ba})};
        // With tag "K", the plain "k" line opens the first piece and the Kelvin sign line the
        // second.
        QTest::newRow("Kelvin sign folds to k")
            << "[\n\"k\": 0,\n\"\xE2\x84\xAA\": 1,\n]"_ba << u"K"_s << qint64(1)
            << Lines{pieceOf({"\"k\": 0,"_ba}), pieceOf({"\"\xE2\x84\xAA\": 1,"_ba})};
        // 3 << 20 letters make a line of more than 3 MiB.
        const QByteArray longLine = "\"firstName\": \"" + QByteArray(3 << 20, 'x') + "\"";
        QTest::newRow("line longer than the buffers")
            << "[\n"_ba + longLine + "\n]"_ba << t << qint64(1) << Lines{pieceOf({longLine})};
        // The tag's LF splits the text into the lines "\"a" and "b\": 1,", so no line holds the
        // tag. The piece starts at the first line with a colon, and "]" stays out.
        QTest::newRow("tag holding a line break, LF ends")
            << "[\n\"a\nb\": 1,\n\"z\": 0\n]"_ba << u"a\nb"_s << qint64(1)
            << Lines{pieceOf({"b\": 1,"_ba, "\"z\": 0"_ba})};
        // A LF ends a line with the UTF-8 mark too, so no line holds a tag with a LF.
        QTest::newRow("tag holding a line break, UTF-8 mark")
            << "\xEF\xBB\xBF[\r\n\"a\nb\": 1,\r\n\"c\": 0,\r\n\"A\nB\": 2,\r\n]\r\n"_ba << u"a\nb"_s
            << qint64(1) << Lines{pieceOf({"b\": 1,"_ba, "\"c\": 0,"_ba, "\"A"_ba, "B\": 2,"_ba})};
        // Bytes that are not valid UTF-8, and a lone CR inside a line, come through as they are.
        // Only the CR directly before an LF is taken as part of the break.
        QTest::newRow("bytes pass through unchanged")
            << "[\n\"firstName\": \"\xFF\xC0\x80\",\n\"a\": \"x\ry\",\r\n\"firstName\": 2\n]"_ba
            << t << qint64(1)
            << Lines{pieceOf({"\"firstName\": \"\xFF\xC0\x80\","_ba, "\"a\": \"x\ry\","_ba}),
                     pieceOf({"\"firstName\": 2"_ba})};
    }
    // Lines without the tag go out in runs; these rows put a line that matters where a run or a
    // read chunk (1 MiB) ends, or beyond ASCII, or cut by a line break.
    void tagAmongLongRuns_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<Lines>("pieces");
        // Offsets are aimed at the 1 MiB read chunk that the comment above names.
        const qint64 chunk = qint64(1) << 20;
        const auto row = [](const char* name, const Lines& lines, const QByteArray& lineBreak,
                            const QString& tag, bool cutsThere, qsizetype middle) {
            // last is the index of the line before "]", where every expected piece of these rows
            // ends.
            const qsizetype last = lines.size() - 2;
            // With cutsThere, the first piece runs from the first tag line (index 1) to the line
            // before middle, and the second from middle on. Otherwise one piece covers them all.
            const Ranges ranges = cutsThere ? Ranges{{1, int(middle) - 1}, {int(middle), int(last)}}
                                            : Ranges{{1, int(last)}};
            QTest::newRow(name) << joinLines(lines, lineBreak) << tag
                                << pieceContents(lines, ranges);
        };
        // The tag on the first line and on `line` at offset: the second piece starts there.
        const auto tagRow = [&](const char* name, qint64 offset, const QByteArray& lineBreak,
                                const QByteArray& line = "\"firstName\": 1,"_ba,
                                const QString& tag = u"firstName"_s,
                                const QByteArray& first = "\"firstName\": 0,"_ba) {
            // All the tag lines here are one line long, so middleAt's multi-line form is not
            // needed.
            const Lines lines = middleAt(offset, {line}, lineBreak, first);
            // Checks that middleAt put the line at offset. A mismatch fails here and returns
            // before the row is added.
            QCOMPARE(joinLines(lines, lineBreak).indexOf(line), offset);
            row(name, lines, lineBreak, tag, true, lines.indexOf(line));
        };
        // At chunk - 1 the opening quote is the first chunk's last byte. At chunk - 12 the 12
        // bytes of quote, tag, quote and colon end exactly at the chunk end.
        tagRow("pattern across the chunk end by 1 byte", chunk - 1, "\n"_ba);
        tagRow("pattern across the chunk end by 6 bytes", chunk - 6, "\n"_ba);
        tagRow("pattern ends at the chunk end", chunk - 12, "\n"_ba);
        tagRow("tag line starts the second chunk", chunk, "\n"_ba);
        tagRow("CR LF, pattern across the chunk end", chunk - 6, "\r\n"_ba);
        // The 15-byte tag line starts at chunk - 16, so its CR is the first chunk's last byte and
        // its LF the second chunk's first.
        tagRow("CR LF, break across the chunk end", chunk - 16, "\r\n"_ba);
        tagRow("CR LF, tag line starts the second chunk", chunk, "\r\n"_ba);
        const QByteArray longS = "\"fir\xC5\xBFtName\": 1,"_ba;
        tagRow("\u017F among ASCII lines", 500000, "\n"_ba, longS);
        // The long s takes bytes 4 and 5 of the line, after the quote and "fir". Starting the line
        // at chunk - 5 therefore splits that character across the chunk end.
        tagRow("\u017F across the chunk end", chunk - 5, "\n"_ba, longS);
        // The Kelvin sign followed by "ey" folds to the tag "key". The first line, "KEY", also
        // matches, so the Kelvin line is the second match and opens the second piece.
        const QByteArray kelvin = "\"\xE2\x84\xAA"
                                  "ey\": 1,"_ba;
        const QByteArray key = "\"KEY\": 0,"_ba;
        tagRow("Kelvin sign among ASCII lines", 500000, "\r\n"_ba, kelvin, u"key"_s, key);
        // At chunk - 2 the sign's first byte ends the first chunk and its other two bytes begin
        // the next. In the row after it, at chunk - 3, only the sign's last byte falls in the next
        // chunk.
        tagRow("Kelvin sign across the chunk end, 2 bytes after", chunk - 2, "\n"_ba, kelvin,
               u"key"_s, key);
        tagRow("Kelvin sign across the chunk end, 1 byte after", chunk - 3, "\n"_ba, kelvin,
               u"key"_s, key);
        // Here the quoted tag and its colon sit on two lines. Neither line matches, so there is
        // one piece.
        const Lines cut = middleAt(500000, {"\"firstName\""_ba, ": 1,"_ba}, "\n"_ba);
        row("pattern cut by a line break", cut, "\n"_ba, u"firstName"_s, false, 0);
        const Lines cutCrLf = middleAt(chunk - 6, {"\"firstName\""_ba, ": 1,"_ba}, "\r\n"_ba);
        row("pattern cut by CR LF, across the chunk end", cutCrLf, "\r\n"_ba, u"firstName"_s, false,
            0);
        // With the UTF-8 mark, LF alone ends a line as without it.
        const QByteArray tagLine = "\"firstName\": 1,"_ba;
        // marked is laid out as if there were no mark. The three mark bytes put the tag line at
        // chunk - 3 in the file, so its quoted tag still crosses the chunk end.
        const Lines marked = middleAt(chunk - 6, {tagLine}, "\n"_ba, "\"firstName\": 0,"_ba);
        const int at = int(marked.indexOf(tagLine));
        QTest::newRow("UTF-8 mark, LF ends, pattern across the chunk end")
            << "\xEF\xBB\xBF"_ba + joinLines(marked, "\n"_ba) << u"firstName"_s
            << pieceContents(marked, {{1, at - 1}, {at, int(marked.size()) - 2}});
        // These letters fold to s and k, but the tag is firstName, so no cut is expected.
        const Lines other = middleAt(500000, {"\"\xC5\xBF\": 1, \"\xE2\x84\xAA\": 2,"_ba}, "\n"_ba);
        row("\u017F and Kelvin sign, other tag", other, "\n"_ba, u"firstName"_s, false, 0);
    }
    void tagAmongLongRuns() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tag);
        QFETCH(Lines, pieces);
        RecordingControls controls(tag);
        // Every row cuts with x = 1.
        const bw::CutOutcome outcome = bw::CutFile(input(bytes), 1, controls);
        QCOMPARE(outcome.pieces, qint64(pieces.size()));
        QCOMPARE(writtenPieces(), pieces);
    }

    // Bare LF, CR LF and lone CR mixed in one long run: every line leaves with CR LF, a lone CR
    // stays in its line.
    void mixedLineBreaksInALongRun() {
        Lines lines{"["_ba, "\"firstName\": 0,"_ba};
        // bytes is built alongside lines: "[" ends with LF, and the first tag line with CR LF.
        QByteArray bytes = "[\n\"firstName\": 0,\r\n"_ba;
        // Breaks cycle LF, CR LF, LF, LF, CR LF by i % 5.
        const QByteArray breaks[] = {"\n"_ba, "\r\n"_ba, "\n"_ba, "\n"_ba, "\r\n"_ba};
        for (int i = 0; i < 100000; ++i) {
            QByteArray line = "\"v\": "_ba + QByteArray::number(i);
            // Every seventh line from 3 on gets a CR before its comma. That CR is not next to a
            // break, so it must stay in the line.
            if (i % 7 == 3)
                line += "\r,";
            // Clearing comes after the CR step, so every eleventh line from 5 on is fully empty,
            // and empty lines are also part of the run.
            if (i % 11 == 5)
                line.clear(); // an empty line
            lines << line;
            bytes += line + breaks[i % 5];
        }
        lines << "\"FIRSTNAME\": 1,"_ba
              << "\"z\": 0"_ba
              << "]"_ba;
        // FIRSTNAME matches the lower-case tag. The final "]" has no break.
        bytes += "\"FIRSTNAME\": 1,\n\"z\": 0\r\n]"_ba;
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = bw::CutFile(input(bytes), 1, controls);
        // tagLine indexes the FIRSTNAME line, two before the end. The second piece holds it and
        // "z", and "]" is in no piece.
        const int tagLine = int(lines.size()) - 3;
        QCOMPARE(outcome.pieces, 2);
        QCOMPARE(writtenPieces(), pieceContents(lines, {{1, tagLine - 1}, {tagLine, tagLine + 1}}));
    }

    // Each row must match in three ways: the written pieces, their count in the outcome, and no
    // reported failure.
    void cutting() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tag);
        QFETCH(qint64, x);
        QFETCH(Lines, pieces);
        RecordingControls controls(tag);
        const bw::CutOutcome outcome = bw::CutFile(input(bytes), x, controls);
        QCOMPARE(writtenPieces(), pieces);
        QCOMPARE(outcome.pieces, qint64(pieces.size()));
        QVERIFY(controls.failures.empty());
    }

    // Letters beyond ASCII found in later read chunks, between long runs of ASCII lines.
    void foldingAcrossChunks() {
        Lines lines{"["_ba, "\"pr\xC3\xA9nom\": 0,"_ba, "\"\xC3\xA9\": 1,"_ba};
        // 150000 filler lines of at least 12 bytes with their LF make each run far longer than one
        // 1 MiB chunk.
        for (int i = 0; i < 150000; ++i)
            lines << "    \"a\": " + QByteArray::number(i) + ",";
        lines << "\"PR\xC3\x89NOM\": 1,"_ba
              << "\"b\": \"\xC3\xBC\","_ba;
        for (int i = 0; i < 150000; ++i)
            lines << "    \"c\": " + QByteArray::number(i) + ",";
        lines << "\"Pr\xC3\xA9nom\": 2,"_ba
              << "\"z\": 0"_ba
              << "]"_ba;
        // The tag is given in mixed case, and its É must match both the é and the É spellings in
        // the file.
        RecordingControls controls(u"PRÉnom"_s);
        const bw::CutOutcome outcome = bw::CutFile(input(joinLines(lines, "\n"_ba)), 1, controls);
        // Three lines before the fillers ("[" and the two head lines), plus 150000 fillers, put
        // the PRÉNOM line at index 150003. third adds that line, the "b" line and 150000 more
        // fillers.
        const int second = 150003;
        const int third = second + 150002;
        // Guards the index arithmetic before the pieces depend on it.
        QCOMPARE(lines[third], "\"Pr\xC3\xA9nom\": 2,"_ba);
        QCOMPARE(outcome.pieces, 3);
        QCOMPARE(writtenPieces(),
                 pieceContents(lines, {{1, second - 1}, {second, third - 1}, {third, third + 1}}));
    }

    void unicodeInputGivesUtf16Pieces_data() {
        QTest::addColumn<int>("encoding");
        QTest::newRow("UTF-16LE") << int(QStringConverter::Utf16LE);
        QTest::newRow("UTF-16BE") << int(QStringConverter::Utf16BE);
        QTest::newRow("UTF-32LE") << int(QStringConverter::Utf32LE);
        QTest::newRow("UTF-32BE") << int(QStringConverter::Utf32BE);
    }
    void unicodeInputGivesUtf16Pieces() {
        QFETCH(int, encoding);
        // The third line holds a lone CR, which must stay inside its line through decoding and
        // re-encoding.
        const QStringList text{u"["_s,
                               u"\"prénom\": \"Zoë\","_s,
                               u"\"a\": 1\r2,"_s,
                               u"\"PRÉNOM\": \"Åsa\""_s,
                               u"\"b\": \U0001F600"_s,
                               u"]"_s};
        QStringEncoder encoder(QStringConverter::Encoding(encoding),
                               QStringConverter::Flag::WriteBom);
        // Each encoding is written with its byte order mark, LF breaks and a final LF.
        const QString file = input(encoder.encode(text.join(u"\n"_s) + u"\n"_s));
        RecordingControls controls(u"PRÉnom"_s);
        const bw::CutOutcome outcome = bw::CutFile(file, 1, controls);

        const Lines expected{utf16Piece(text.mid(1, 2)), utf16Piece(text.mid(3, 2))};
        QCOMPARE(writtenPieces(), expected);
        QCOMPARE(outcome.pieces, qint64(2));

        // The same bytes as writing each line with its own open, write and close.
        const QString reference = path(u"reference.json"_s);
        // Builds the first piece again with bw::WriteTextToFile, one call per line: the first call
        // with 1, the rest with 2. The result must be the same bytes the cut wrote.
        bw::WriteTextToFile(u"[\r\n"_s, reference, 1, true);
        bw::WriteTextToFile(u"{\r\n"_s, reference, 2, true);
        for (const QString& line : text.mid(1, 2))
            bw::WriteTextToFile(line + u"\r\n"_s, reference, 2, true);
        bw::WriteTextToFile(u"}\r\n"_s, reference, 2, true);
        bw::WriteTextToFile(u"]"_s, reference, 2, true);
        QCOMPARE(readFile(reference), expected[0]);
    }

    void plainInputAfterUnicodeInputIsPlain() {
        RecordingControls controls(u"firstName"_s);
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        // The same controls object serves both calls, the UTF-16 input first.
        bw::CutFile(input(encoder.encode(u"\"firstName\": 1\n]"_s), u"wide.json"_s), 1, controls);
        bw::CutFile(input("\"firstName\": 1\n]"_ba, u"narrow.json"_s), 1, controls);
        QCOMPARE(readFile(path(u"wide_split1.json"_s)), utf16Piece({u"\"firstName\": 1"_s}));
        // The narrow input's piece is plain bytes, not UTF-16, so the first call's encoding does
        // not carry over to the second.
        QCOMPARE(readFile(path(u"narrow_split1.json"_s)), pieceOf({"\"firstName\": 1"_ba}));
    }

    void outputNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        // Only the last extension is replaced, so a.b.json gives a.b_split1.json. A name that is
        // only ".json" is kept whole as the base, and a name without an extension gets ".json"
        // added.
        QTest::newRow("two dots") << u"a.b.json"_s << u"a.b_split1.json"_s;
        QTest::newRow("only a dot") << u".json"_s << u".json_split1.json"_s;
        QTest::newRow("no extension") << u"people"_s << u"people_split1.json"_s;
    }
    void outputNames() {
        QFETCH(QString, name);
        QFETCH(QString, first);
        RecordingControls controls(u"firstName"_s);
        // With x = 3 the sample gives one piece, so the folder must hold exactly the input and
        // that one output.
        QCOMPARE(bw::CutFile(input(joinLines(kPeopleLines, "\n"_ba), name), 3, controls).pieces, 1);
        QCOMPARE(allFiles(), (QStringList{name, first}));
    }

    // Ten tag lines with x = 1 give ten pieces, with piece n holding lines[n]; the final "]" is in
    // none.
    void tenthPieceFollowsNinth() {
        Lines lines{"["_ba};
        for (int i = 1; i <= 10; ++i)
            lines << "{\"firstName\": " + QByteArray::number(i) + "},";
        lines << "]"_ba;
        RecordingControls controls(u"firstName"_s);
        QCOMPARE(bw::CutFile(input(joinLines(lines, "\n"_ba), u"data.json"_s), 1, controls).pieces,
                 10);
        QCOMPARE(readFile(path(u"data_split9.json"_s)), pieceOf({lines[9]}));
        QCOMPARE(readFile(path(u"data_split10.json"_s)), pieceOf({lines[10]}));
        QVERIFY(!QFile::exists(path(u"data_split11.json"_s)));
        // Piece numbers are written without zero padding.
        QVERIFY(!QFile::exists(path(u"data_split010.json"_s)));
    }

    void chosenFolder() {
        QVERIFY(QDir(m_dir->path()).mkpath(u"out"_s));
        RecordingControls controls(u"firstName"_s);
        // The trailing slash is part of the folder path. The pieces must land in "out", and
        // nothing else may be there.
        controls.folder = path(u"out/"_s);
        bw::CutFile(input(joinLines(kPeopleLines, "\n"_ba)), 2, controls);
        QCOMPARE(QDir(path(u"out"_s)).entryList(QDir::Files, QDir::Name),
                 (QStringList{u"people_split1.json"_s, u"people_split2.json"_s}));
    }

    // More lines than a 16-bit position can reach, with more pieces than a 16-bit count.
    void longFileReachesItsEnd() {
        // 40002 lines with CR LF give 40000 pieces. Piece 33000 lies past 32767, and the last
        // piece is number 40000.
        Lines lines{"["_ba};
        for (int i = 1; i <= 40000; ++i)
            lines << "\"firstName\": " + QByteArray::number(i) + ",";
        lines << "]"_ba;
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = bw::CutFile(input(joinLines(lines, "\r\n"_ba)), 1, controls);
        QCOMPARE(outcome.pieces, 40000);
        QCOMPARE(readFile(path(u"people_split33000.json"_s)), pieceOf({lines[33000]}));
        QCOMPARE(readFile(path(u"people_split40000.json"_s)), pieceOf({lines[40000]}));
        QVERIFY(!QFile::exists(path(u"people_split40001.json"_s)));
    }

    void unreadableInputIsReportedOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // "<none>": nothing there, "<dir>": a folder
        QTest::newRow("missing") << u"missing.json"_s << "<none>"_ba;
        QTest::newRow("a folder") << u"folder.json"_s << "<dir>"_ba;
        // A file holding only the UTF-8 mark is refused here, whereas an empty file in the cutting
        // rows gives one piece.
        QTest::newRow("UTF-8 mark and nothing else") << u"mark.json"_s << "\xEF\xBB\xBF"_ba;
    }
    void unreadableInputIsReportedOnce() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (bytes == "<dir>")
            QVERIFY(QDir(m_dir->path()).mkpath(name));
        else if (bytes != "<none>")
            input(bytes, name);
        // Snapshot of the folder, so the last check can show that the failed cut created no file.
        const QStringList before = allFiles();
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = bw::CutFile(path(name), 1, controls);
        // Every case gives exactly one failure, whose first value is 132 and whose message is not
        // empty. inputChangingSizeIsReported expects the same first value.
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, 132);
        QVERIFY(!controls.failures[0].second.isEmpty());
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 0);
        QCOMPARE(allFiles(), before);
    }

    void uncreatablePieceSkipsTheRest() {
        RecordingControls controls(u"firstName"_s);
        // The output folder does not exist, so the first piece cannot be created. The failure
        // carries 148, the value failedWriteNamesItsStatement expects for a failed "[" write.
        controls.folder = path(u"no/such/folder"_s);
        const bw::CutOutcome outcome =
            bw::CutFile(input(joinLines(kPeopleLines, "\n"_ba)), 1, controls);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, 148);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 0);
        QCOMPARE(controls.fractions.size(), std::size_t(1)); // no second piece was begun
    }

    // A link to a device at the second piece's name: that piece is refused, the third is never
    // begun.
    void unwritablePieceSkipsTheRest() {
        // Writes to /dev/full fail with no space left on the device, so this test needs the device
        // to exist.
        if (!QFile::exists(u"/dev/full"_s))
            QSKIP("needs /dev/full");
        // The link sits at the second piece's name, so the first piece is written normally.
        QVERIFY(QFile::link(u"/dev/full"_s, path(u"people_split2.json"_s)));
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome =
            bw::CutFile(input(joinLines(kPeopleLines, "\n"_ba)), 1, controls);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, 148);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 1);
        QCOMPARE(readFile(path(u"people_split1.json"_s)), pieceContents(kPeopleLines, {{2, 8}})[0]);
        QVERIFY(!QFile::exists(path(u"people_split3.json"_s)));
    }

    // A file-size limit makes the write fail after a chosen number of bytes; the report names
    // the write those bytes belong to: "[" 148, "{" 150, a line 164, "}" 182, "]" 184. The
    // unfinished piece is removed, and the report says so.
    void failedWriteNamesItsStatement_data() {
        QTest::addColumn<int>("fromEnd"); // 0: count from the start; 1: from the "}" line
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("statement");
        QTest::newRow("nothing fits") << 0 << 0 << 148;
        QTest::newRow("inside [") << 0 << 2 << 148;
        QTest::newRow("at {") << 0 << 3 << 150;
        QTest::newRow("inside {") << 0 << 5 << 150;
        QTest::newRow("at the first line") << 0 << 6 << 164;
        QTest::newRow("inside a line") << 0 << 40 << 164;
        QTest::newRow("last line break") << 1 << -1 << 164;
        QTest::newRow("at }") << 1 << 0 << 182;
        QTest::newRow("inside }") << 1 << 2 << 182;
        QTest::newRow("at ]") << 1 << 3 << 184;
    }
    void failedWriteNamesItsStatement() {
        QFETCH(int, fromEnd);
        QFETCH(int, limit);
        QFETCH(int, statement);
        const QString file = input(joinLines(kPeopleLines, "\n"_ba));
        // closeStart is the offset of "}" in the single x = 3 piece, because that piece ends with
        // the four bytes "}\r\n]".
        const qsizetype closeStart = pieceContents(kPeopleLines, {{2, 21}})[0].size() - 4;
        // "[\r\n" fills bytes 0 to 2, so a limit of 3 first fails at "{" (150) and 6 at the first
        // line (164). Counted from "}", closeStart - 1 fails on the last line's LF, and closeStart
        // + 3 fails on "]".
        const rlim_t allowed = rlim_t(fromEnd ? closeStart + limit : limit);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with EFBIG instead, whose text "File too large" opens
        // the expected message.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = allowed;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = bw::CutFile(file, 3, controls);
        // The limit and the handler are restored right after the cut. A failing QCOMPARE returns
        // early, and if it came first it would leave the limit in place for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(controls.failures[0].first, statement);
        QCOMPARE(controls.failures[0].second,
                 u"File too large; the unfinished piece was removed: "_s +
                     path(u"people_split1.json"_s));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 0);
        // Only the input remains, because the unfinished piece was deleted.
        QCOMPARE(allFiles(), QStringList{u"people.json"_s});
    }

    void stopAtPieceStartLeavesTheRest() {
        RecordingControls controls(u"firstName"_s);
        // The first turn lets the cut go on; the second returns false.
        controls.onYield = [](int number) { return number < 2; };
        const bw::CutOutcome outcome =
            bw::CutFile(input(joinLines(kPeopleLines, "\n"_ba)), 1, controls);
        QVERIFY(outcome.stopped);
        QVERIFY(!outcome.failed);
        QCOMPARE(outcome.pieces, 1);
        QCOMPARE(writtenPieces(), pieceContents(kPeopleLines, {{2, 8}}));
    }

    // A long piece gives the controls a turn part-way; stopping there closes it cleanly.
    void stopInsideALongPieceClosesIt() {
        // 400000 filler lines of roughly 20 bytes each form one piece of about 8 MB, since no
        // other line holds the tag.
        Lines lines{"["_ba, "\"firstName\": 0,"_ba};
        for (int i = 0; i < 400000; ++i)
            lines << "    \"value\": " + QByteArray::number(i) + ",";
        lines << "]"_ba;
        RecordingControls controls(u"firstName"_s);
        // The first turn goes on. The second, which comes part-way through this single piece, asks
        // to stop.
        controls.onYield = [](int number) { return number < 2; };
        const bw::CutOutcome outcome = bw::CutFile(input(joinLines(lines, "\n"_ba)), 1, controls);
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.pieces, 1);
        // Two turns were recorded, and the second fraction lies strictly between 0 and 1.
        QCOMPARE(controls.fractions.size(), std::size_t(2));
        QVERIFY(controls.fractions[1] > 0.0 && controls.fractions[1] < 1.0);
        const QByteArray written = readFile(path(u"people_split1.json"_s));
        // The stopped piece keeps its opening lines and ends on a filler line's comma plus the
        // closing lines. It is still shorter than the whole input in CR LF form.
        QVERIFY(written.startsWith("[\r\n{\r\n\"firstName\": 0,\r\n"));
        QVERIFY(written.endsWith(",\r\n}\r\n]"));
        QVERIFY(written.size() < joinLines(lines, "\r\n"_ba).size());
    }

    void progressRisesPieceByPiece() {
        RecordingControls controls(u"firstName"_s);
        bw::CutFile(input(joinLines(kPeopleLines, "\n"_ba)), 1, controls);
        // With x = 1 the sample gives three pieces and three fractions, one per piece; they never
        // fall and stay below 1.
        QCOMPARE(controls.fractions.size(), std::size_t(3));
        QVERIFY(std::is_sorted(controls.fractions.begin(), controls.fractions.end()));
        QVERIFY(controls.fractions.front() >= 0.0 && controls.fractions.back() < 1.0);
    }

    // The tag is read when the file starts and after every turn of the controls, and only then.
    void tagIsReadAfreshAfterAYield() {
        // Tags alternate: "a" lines at 1, 3, 5 and "b" lines at 2, 4, 6, between "[" and "]".
        const Lines lines{"["_ba,         "\"a\": 1,"_ba, "\"b\": 1,"_ba, "\"a\": 2,"_ba,
                          "\"b\": 2,"_ba, "\"a\": 3,"_ba, "\"b\": 3,"_ba, "]"_ba};
        RecordingControls controls(u"a"_s);
        // At the second turn the tag becomes "B", and the turn still returns true to go on.
        controls.onYield = [&controls](int number) {
            if (number == 2)
                controls.tagText = u"B"_s;
            return true;
        };
        const bw::CutOutcome outcome = bw::CutFile(input(joinLines(lines, "\n"_ba)), 1, controls);
        // Under "a", the "a": 2 line opens the second piece. After the switch to "B", the next cut
        // falls at "b": 3, not at "b": 2.
        QCOMPARE(writtenPieces(), pieceContents(lines, {{1, 2}, {3, 5}, {6, 6}}));
        QCOMPARE(outcome.pieces, 3);
        // tagReads equals one plus the number of recorded fractions.
        QCOMPARE(controls.tagReads, 1 + int(controls.fractions.size()));
    }

    // Lines longer than the reader keeps in memory reach the cut in parts; the pieces stay
    // those of a reader that holds every line whole.
    void longLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("x");
        const qsizetype mib = qsizetype(1) << 20;
        // longLine returns exactly size bytes: head, then filler letters, then tail. Head and tail
        // must together fit within size.
        const auto longLine = [](qsizetype size, const QByteArray& head, const QByteArray& tail) {
            return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
        };
        const QByteArray start = "[\n\"firstName\": 0,\n"_ba;
        const QByteArray end = "\n\"z\": 0\n]\n"_ba;
        // A 10 MiB line whose tag sits in its tail, at the very end.
        const QByteArray tagAtEnd = longLine(10 * mib, "\"a\": \""_ba, "\", \"firstName\": 1,"_ba);
        QTest::newRow("tag at the end of a long line") << start + tagAtEnd + end << qint64(1);
        QTest::newRow("tag at the end of a long line, x = 2")
            << start + tagAtEnd + end << qint64(2);
        QTest::newRow("tag at the start of a long line")
            << start + longLine(9 * mib, "\"firstName\": 1, \"a\": \""_ba, "\""_ba) + end
            << qint64(1);
        // The head is mib - 5 letters, so the quoted tag begins five bytes before the line's first
        // MiB ends.
        QTest::newRow("tag across the first MiB of a long line")
            << start + longLine(9 * mib, QByteArray(mib - 5, 'y') + "\"firstName\": 1"_ba, ""_ba) +
                   end
            << qint64(1);
        // The first line is 9 MiB without a colon, and the tag line comes after it.
        QTest::newRow("long line without a colon before the first tag")
            << "[\n"_ba + longLine(9 * mib, {}, {}) + "\n\"firstName\": 0,\n\"z\": 0\n]\n"_ba
            << qint64(1);
        QTest::newRow("long last line without a break")
            << start + "\"z\": 0\n"_ba + longLine(9 * mib, "\"x\": \""_ba, {}) << qint64(1);
        QTest::newRow("long line alone") << longLine(9 * mib, {}, {}) << qint64(1);
        // The first long line is 8 MiB + 1 and ends in a lone CR just before its CR LF. The next
        // long line begins with FIRSTNAME and opens a piece.
        QTest::newRow("long lines in a row, CR LF")
            << "[\r\n\"firstName\": 0,\r\n"_ba + longLine(8 * mib + 1, "\"a\": 1"_ba, "\r"_ba) +
                   "\r\n"_ba + longLine(6 * mib, "\"FIRSTNAME\": 2"_ba, {}) +
                   "\r\n\"firstName\": 3\r\n]\r\n"_ba
            << qint64(1);
        // With the mark present, a long s folds into firstName at the end of a 9 MiB line.
        QTest::newRow("UTF-8 mark, long s folding into the tag at the end of a long line")
            << "\xEF\xBB\xBF"_ba + start + longLine(9 * mib, {}, "\"fir\xC5\xBFtName\": 1,"_ba) +
                   end
            << qint64(1);
    }
    void longLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, x);
        RecordingControls controls(u"firstName"_s);
        const bw::CutOutcome outcome = bw::CutFile(input(bytes), x, controls);
        QVERIFY(controls.failures.empty());
        // ReferenceCut supplies the pieces a reader holding every line whole would give.
        const Lines expected = bw::test::ReferenceCut(bytes, u"firstName"_s, x);
        QCOMPARE(outcome.pieces, expected.size());
        const Lines written = writtenPieces();
        QCOMPARE(written.size(), expected.size());
        // Pieces are compared one by one, with the failing piece's number in the message.
        for (qsizetype i = 0; i < written.size(); ++i)
            QVERIFY2(written[i] == expected[i], qPrintable(u"piece %1"_s.arg(i + 1)));
    }

    void longUtf16LineIsWrittenWhole() {
        // 5 << 20 copies of U+00E9 give a line of more than 10 MiB once encoded as UTF-16.
        const QString longText = u"\"a\": \""_s + QString(5 << 20, QChar(0xE9)) + u"\","_s;
        const QStringList lines{u"["_s, u"\"firstName\": 1,"_s, longText, u"\"firstName\": 2"_s,
                                u"]"_s};
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        RecordingControls controls(u"firstName"_s);
        // Lines are joined with LF and have no final break, so "]" is the last line.
        const bw::CutOutcome outcome =
            bw::CutFile(input(encoder.encode(lines.join(u'\n'))), 1, controls);
        QCOMPARE(outcome.pieces, 2);
        const Lines written = writtenPieces();
        QCOMPARE(written.size(), 2);
        // The long line stays whole in the first piece, after its tag line. The second piece holds
        // only the last tag line.
        QVERIFY(written[0] == utf16Piece({lines[1], lines[2]}));
        QCOMPARE(written[1], utf16Piece({lines[3]}));
    }

    // Inputs that can be read only once, from their start: a FIFO, and a pipe named by its
    // descriptor as process substitution names it.
    void streamedInputs_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("pipe") << false;
    }
    void streamedInputs() {
        QFETCH(bool, fifo);
        const QByteArray bytes = joinLines(kPeopleLines, "\n"_ba);
        RecordingControls controls(u"firstName"_s);
        // The folder is set explicitly because for the pipe the input's own folder is /dev/fd.
        controls.folder = m_dir->path();
        bw::CutOutcome outcome;
        QString base;
        if (fifo) {
            const QString name = path(u"people.json"_s);
            // Creates the FIFO with owner read and write permission only.
            QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
            bool written = false;
            // Opening a FIFO blocks until both ends are open, so the writer runs on its own thread
            // while CutFile reads. The thread is joined before written is checked.
            std::thread writer([&] { written = writeFile(name, bytes); });
            outcome = bw::CutFile(name, 1, controls);
            writer.join();
            QVERIFY(written);
            base = u"people"_s;
        } else {
            int ends[2];
            QCOMPARE(::pipe(ends), 0);
            // The whole input is written before the cut reads anything, so it must fit in the
            // pipe's buffer. Closing the write end then lets the reader reach end of input.
            QCOMPARE(::write(ends[1], bytes.constData(), bytes.size()), ssize_t(bytes.size()));
            ::close(ends[1]);
            outcome = bw::CutFile(u"/dev/fd/%1"_s.arg(ends[0]), 1, controls);
            ::close(ends[0]);
            // The pieces are named after the descriptor number, the last part of the /dev/fd path.
            base = QString::number(ends[0]);
        }
        QVERIFY(controls.failures.empty());
        QCOMPARE(outcome.pieces, 3);
        QCOMPARE(writtenPieces(base), pieceContents(kPeopleLines, {{2, 8}, {9, 15}, {16, 21}}));
    }

    // An input without end (a single line without a break here) is read until the controls
    // say stop, with turns while the line is still being read.
    void endlessInputStopsWhenTold() {
        RecordingControls controls(u"firstName"_s);
        controls.folder = m_dir->path();
        // /dev/zero gives zero bytes without end and without a line break. The third turn stops
        // the cut.
        controls.onYield = [](int number) { return number < 3; };
        const bw::CutOutcome outcome = bw::CutFile(u"/dev/zero"_s, 1, controls);
        QVERIFY(outcome.stopped);
        QVERIFY(!outcome.failed);
        QVERIFY(controls.failures.empty());
        // All three turns came while the single line was still being read.
        QCOMPARE(controls.fractions.size(), std::size_t(3));
        QCOMPARE(outcome.pieces, 0); // no line had begun a piece
        QCOMPARE(allFiles(), QStringList());
    }

    // The file is made shorter or longer while it is read (at the controls' second turn).
    void inputChangingSizeIsReported_data() {
        QTest::addColumn<bool>("grows");
        QTest::newRow("shrinks") << false;
        QTest::newRow("grows") << true;
    }
    void inputChangingSizeIsReported() {
        QFETCH(bool, grows);
        Lines lines{"["_ba, "\"firstName\": 0,"_ba};
        for (int i = 0; i < 400000; ++i)
            lines << "    \"value\": " + QByteArray::number(i) + ",";
        lines << "]"_ba;
        const QString file = input(joinLines(lines, "\n"_ba));
        RecordingControls controls(u"firstName"_s);
        // At the second turn the file grows by 2 MiB of spaces or is cut to 1 MiB. The lambda
        // returns whether that change worked, and true at every other turn.
        controls.onYield = [&](int number) {
            QFile changed(file);
            if (number == 2 && grows)
                return changed.open(QIODevice::Append) && changed.write(QByteArray(2 << 20, ' '));
            if (number == 2)
                return changed.resize(1 << 20);
            return true;
        };
        const bw::CutOutcome outcome = bw::CutFile(file, 1, controls);
        QVERIFY(outcome.failed);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        // The same first value, 132, as for an unreadable input, with a message that names the
        // changed size.
        QCOMPARE(controls.failures[0].first, 132);
        QVERIFY2(controls.failures[0].second.contains(u"changed size"_s),
                 qPrintable(controls.failures[0].second));
        QCOMPARE(outcome.pieces, 1); // the piece begun is closed
        QVERIFY(readFile(path(u"people_split1.json"_s)).endsWith("\r\n}\r\n]"));
    }

    void frequencyBelowOneWritesNothing() {
        RecordingControls controls(u"firstName"_s);
        const QString file = input(joinLines(kPeopleLines, "\n"_ba));
        // x = 0 is refused: one failure, no pieces, and no file beside the input.
        const bw::CutOutcome outcome = bw::CutFile(file, 0, controls);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.pieces, 0);
        QCOMPARE(controls.failures.size(), std::size_t(1));
        QCOMPARE(allFiles(), QStringList{u"people.json"_s});
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestTagSplitter)
#include "tst_tagsplitter.moc"
