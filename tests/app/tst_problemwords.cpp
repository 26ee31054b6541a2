// Every kind of problem the engine raises, as both front ends word it: the command-line tool's
// error line and the window's statement number and description.
#include "app/WindowTexts.h"
#include "cli/ProblemLine.h"
#include "core/PathFunctions.h"

#include <QTest>
#include <cerrno>

using namespace Qt::Literals::StringLiterals;
using bw::Problem;
using Stage = Problem::Stage;
// Registering Problem lets it serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(bw::Problem)

namespace {

// Problem tied only to an input, named /dev/stdin. In worded the command line is given "-" as the
// name to show, so its lines begin "-: ", while the window's description ends with ": /dev/stdin".
Problem OnInput(Stage stage, int error = 0) {
    return Problem{.stage = stage, .error = error, .inputPath = u"/dev/stdin"_s};
}

// Problem tied to an output piece as well. These are worded against piecePath, so both front ends
// name out/a_split2.json rather than the input.
Problem OnPiece(Stage stage, int error = 0, Problem::PiecePart part = Problem::PiecePart::None) {
    return Problem{.stage = stage,
                   .error = error,
                   .inputPath = u"in/a.json"_s,
                   .piecePath = u"out/a_split2.json"_s,
                   .part = part};
}

} // namespace

// Each worded row holds a Problem with its command-line line, window statement number and
// description; namesStayOnOneLine checks how names are shown in that line.
class TestProblemWords final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void worded_data() {
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("cliLine"); // the input was given as "-"
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("description");
        using Part = Problem::PiecePart;
        // Expected texts are built from SystemErrorText rather than written out, so they follow
        // the platform's own error wording.
        const QString noEntry = bw::SystemErrorText(ENOENT);
        const QString noSpace = bw::SystemErrorText(ENOSPC);

        QTest::newRow("open input") << OnInput(Stage::OpenInput, ENOENT) << u"-: "_s + noEntry
                                    << 132 << noEntry + u": /dev/stdin"_s;
        QTest::newRow("read input")
            << OnInput(Stage::ReadInput, EIO) << u"-: "_s + bw::SystemErrorText(EIO) << 132
            << bw::SystemErrorText(EIO) + u": /dev/stdin"_s;
        // For this stage size is the length at open and offset the bytes read, so 10 and 12 give
        // "(10 bytes when opened, 12 read)".
        Problem changed = OnInput(Stage::InputChangedSize);
        changed.size = 10;
        changed.offset = 12;
        const QString changedText =
            u"The file changed size while it was read (10 bytes when opened, 12 read)"_s;
        QTest::newRow("input changed size")
            << changed << u"-: "_s + changedText << 132 << changedText + u": /dev/stdin"_s;
        QTest::newRow("mark alone") << OnInput(Stage::NoTextAfterMark)
                                    << u"-: The file holds no text after its UTF-8 mark"_s << 132
                                    << u"The file holds no text after its UTF-8 mark: /dev/stdin"_s;
        // Spill problems name their folder or file through detail, and the window description ends
        // there with no ": /dev/stdin" suffix.
        Problem spill = OnInput(Stage::LongLineSpill, ENOSPC);
        spill.detail = u"/tmp"_s;
        const QString spillText = noSpace + u": the temporary file for a long line in /tmp"_s;
        QTest::newRow("long line spill") << spill << u"-: "_s + spillText << 132 << spillText;
        Problem ahead = OnInput(Stage::ReadAheadSpill, ENOENT);
        ahead.detail = u"/tmp/gone"_s;
        const QString aheadText = noEntry + u": /tmp/gone"_s;
        QTest::newRow("read-ahead spill") << ahead << u"-: "_s + aheadText << 132 << aheadText;

        QTest::newRow("create piece")
            << OnPiece(Stage::CreatePiece, EACCES)
            << u"out/a_split2.json: "_s + bw::SystemErrorText(EACCES) << 148
            << bw::SystemErrorText(EACCES) + u": out/a_split2.json"_s;
        // Refusals name the other input through detail and the input itself, telling that the rest
        // of that input is not split.
        Problem refused = OnPiece(Stage::RefusedPiece);
        refused.refusal = Problem::Refusal::PieceOfRun;
        refused.detail = u"in/b.json"_s;
        const QString refusedText = u"was written in this run as a piece of in/b.json and is "
                                    u"not replaced; the rest of in/a.json is not split"_s;
        QTest::newRow("refused piece") << refused << u"out/a_split2.json: "_s + refusedText << 148
                                       << refusedText + u": out/a_split2.json"_s;
        Problem link = OnPiece(Stage::RefusedPiece);
        link.refusal = Problem::Refusal::SymbolicLink;
        const QString linkText = u"is a symbolic link, which is not followed, and is not "
                                 u"replaced; the rest of in/a.json is not split"_s;
        QTest::newRow("refused link") << link << u"out/a_split2.json: "_s + linkText << 148
                                      << linkText + u": out/a_split2.json"_s;
        Problem busy = OnPiece(Stage::RefusedPiece);
        busy.refusal = Problem::Refusal::FolderBusy;
        const QString busyText = u"another run is writing pieces into this folder; the rest of "
                                 u"in/a.json is not split"_s;
        QTest::newRow("folder busy") << busy << u"out/a_split2.json: "_s + busyText << 148
                                     << busyText + u": out/a_split2.json"_s;

        // Every write failure carries this text; only the statement number changes with the part
        // being written.
        const QString removed = noSpace + u"; the unfinished piece was removed"_s;
        const struct {
            const char* name;
            Part part;
            int statement;
        } writes[] = {{"write [", Part::OpeningBracket, 148}, {"write {", Part::OpeningBrace, 150},
                      {"write a line", Part::Line, 164},      {"write }", Part::ClosingBrace, 182},
                      {"write ]", Part::ClosingBracket, 184}, {"write a record", Part::None, 164}};
        // A record written with Part::None gets the same statement as a line, 164.
        for (const auto& write : writes)
            QTest::newRow(write.name) << OnPiece(Stage::WritePiece, ENOSPC, write.part)
                                      << u"out/a_split2.json: "_s + removed << write.statement
                                      << removed + u": out/a_split2.json"_s;
        // When the piece could not be removed, only the suffix after the error text changes.
        Problem kept = OnPiece(Stage::WritePiece, EIO, Part::Line);
        kept.pieceRemoved = false;
        const QString keptText =
            bw::SystemErrorText(EIO) + u"; the unfinished piece could not be removed"_s;
        QTest::newRow("write, piece left") << kept << u"out/a_split2.json: "_s + keptText << 164
                                           << keptText + u": out/a_split2.json"_s;

        Problem malformed = OnInput(Stage::MalformedJson);
        malformed.line = 3;
        malformed.column = 7;
        malformed.detail = u"missing comma"_s;
        QTest::newRow("malformed JSON") << malformed << u"-:3:7: missing comma"_s << 132
                                        << u"missing comma (line 3, column 7): /dev/stdin"_s;
        Problem shape = OnInput(Stage::NotRecords);
        shape.detail = u"found a single JSON number, not an array or JSON Lines"_s;
        QTest::newRow("not records")
            << shape << u"-: "_s + shape.detail << 132 << shape.detail + u": /dev/stdin"_s;
        // A top-level object names its arrays; the tool tells how to pick one.
        Problem object = shape;
        // Counts are grouped in thousands (12000 shows as 12,000), a count of one takes the
        // singular "record", and moreArrays adds ", ...". Only the command line appends "; use
        // --path".
        object.arrays = {{u"/results"_s, 12000}, {u"/meta/tags"_s, 1}};
        object.moreArrays = true;
        const QString listed = u"found a JSON object, not an array; arrays in it: /results "
                               "(12,000 records), /meta/tags (1 record), ..."_s;
        QTest::newRow("object with arrays")
            << object << u"-: "_s + listed + u"; use --path"_s << 132 << listed + u": /dev/stdin"_s;
        // The place and the member name from detail are combined, with the name in quotes.
        Problem missing = OnInput(Stage::PathMissing);
        missing.pointer = u"/data/items"_s;
        missing.place = u"/data"_s;
        missing.detail = u"items"_s;
        const QString missingText = u"/data/items names nothing: /data has no member \"items\""_s;
        QTest::newRow("path names nothing")
            << missing << u"-: "_s + missingText << 132 << missingText + u": /dev/stdin"_s;
        // found is worded as "a JSON number" after the pointer.
        Problem notArray = OnInput(Stage::PathNotArray);
        notArray.pointer = notArray.place = u"/count"_s;
        notArray.found = u"number"_s;
        const QString notArrayText = u"/count names a JSON number, not an array"_s;
        QTest::newRow("path names no array")
            << notArray << u"-: "_s + notArrayText << 132 << notArrayText + u": /dev/stdin"_s;
        Problem large = OnInput(Stage::EnvelopeTooLarge);
        large.pointer = u"/features"_s;
        // 16 << 20 is 16 × 1,048,576 bytes, which the text states as 16 MiB.
        large.size = 16 << 20;
        const QString largeText = u"what surrounds the array at /features is larger than 16 MiB, "
                                  "the most held to be copied into every piece"_s;
        QTest::newRow("envelope too large")
            << large << u"-: "_s + largeText << 132 << largeText + u": /dev/stdin"_s;
        // A bad count is worded by the command line as the allowed range, while the window shows
        // kBadFrequencyMessage under its own statement number.
        QTest::newRow("count below one")
            << OnInput(Stage::BadCount)
            << u"-: the count must be a whole number from 1 to 2147483647"_s << 116
            << bw::kBadFrequencyMessage;
    }
    void worded() {
        QFETCH(Problem, problem);
        QFETCH(QString, cliLine);
        QFETCH(int, statement);
        QFETCH(QString, description);
        // The name passed is "-" whatever inputPath holds, so the command line never shows
        // /dev/stdin.
        QCOMPARE(bw::ProblemLine(problem, u"-"_s), cliLine);
        const bw::WindowReport report = bw::ReportOf(problem);
        QCOMPARE(report.statement, statement);
        // Every row expects the same location, so only the statement number and description tell
        // problems apart in the window.
        QCOMPARE(report.location, bw::kSplitLocation);
        QCOMPARE(report.description, description);
    }

    // A name with a line break, another control character or a byte that is not UTF-8 is
    // quoted, so one problem stays one line and shows the name's bytes; other names, spaces and
    // all, are left as they are.
    void namesStayOnOneLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << u"my file.json"_s << u"my file.json"_s;
        QTest::newRow("beyond ASCII") << u"d\u00e9j\u00e0.json"_s << u"d\u00e9j\u00e0.json"_s;
        QTest::newRow("line break") << u"a\nb.json"_s << u"\"a\\nb.json\""_s;
        QTest::newRow("tab and quote") << u"a\t\"b\".json"_s << u"\"a\\t\\\"b\\\".json\""_s;
        QTest::newRow("escape") << u"a\u001b[31m"_s << u"\"a\\x1b[31m\""_s;
        // PathFromBytes keeps the byte 0xE9, which is not valid UTF-8 here, so it is shown as \xe9
        // inside quotes.
        QTest::newRow("not UTF-8") << bw::PathFromBytes("caf\xe9.json") << u"\"caf\\xe9.json\""_s;
        // A character outside the BMP is valid and stays unquoted.
        QTest::newRow("beyond the BMP") << u"\U0001F600.json"_s << u"\U0001F600.json"_s;
    }
    void namesStayOnOneLine() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The name is the only thing that varies; the error is always ENOENT on opening.
        const QString line = bw::ProblemLine(OnInput(Stage::OpenInput, ENOENT), name);
        QCOMPARE(line, shown + u": "_s + bw::SystemErrorText(ENOENT));
        QVERIFY(!line.contains(u'\n'));
    }
};

// Only text is built and compared, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestProblemWords)
#include "tst_problemwords.moc"
