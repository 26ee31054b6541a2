// brindlewick-split --records: its arguments, its pieces and messages as a shell user sees
// them, standard input, what its pieces may replace, and a stop by signal.
#include "CliTestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace clitest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Follows only usage errors. The out-of-range message for --records and the no-input message carry
// no such line.
const QByteArray kTry = "Try 'brindlewick-split --help' for more information.\n";
// The first record's tags hold a comma and a closing bracket inside strings. A cut that treated
// those bytes as structure would produce wrong pieces, and kPiece1 shows the first record kept
// whole.
const QByteArray kArray = "[{\"id\":1,\"tags\":[\"a,b\",\"]\"]},{\"id\":2},{\"id\":3}]";
// The first piece of kArray at one record a piece.
const QByteArray kPiece1 = "[\n{\"id\":1,\"tags\":[\"a,b\",\"]\"]}\n]\n";

// Files by name, in order, with their bytes.
using Files = QList<std::pair<QString, QByteArray>>;

// The records of a piece that is a JSON array; empty when it is none.
QJsonArray arrayOf(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Parse errors and non-array documents both give an empty array, so a broken piece shows up as
    // a size or content mismatch.
    return error.error == QJsonParseError::NoError ? document.array() : QJsonArray();
}

} // namespace

// Each test runs the program as a separate process in a fresh folder holding a.json. It checks the
// pieces, the summary on stdout, stderr and the exit status.
class TestRecordCommand final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // init runs before every test function and data row; the reset deletes the previous
        // folder.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // a.json, holding kArray's three records, is present in every test, either as input or as
        // a file that must stay untouched.
        QVERIFY(writeFile(m_dir->filePath(u"a.json"_s), kArray));
    }

    // Bad arguments: exit 2, nothing written.
    void badArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        // Shared by both out-of-range rows; unlike the other usage errors, it has no kTry line.
        const QByteArray range = "brindlewick-split: N of --records must be a whole number from "
                                 "1 to 2147483647\n";
        QTest::newRow("N = 0") << args({"-r", "0", "a.json"}) << range;
        // 2147483648 is one past the largest value the message allows.
        QTest::newRow("N too large") << args({"--records", "2147483648", "a.json"}) << range;
        // Exponent notation is refused even though 1e3 is a valid JSON number.
        QTest::newRow("N not a number")
            << args({"-r", "1e3", "a.json"})
            << "brindlewick-split: invalid number for --records: '1e3' (digits only, such as "
               "1000)\n" +
                   kTry;
        QTest::newRow("with --tag")
            << args({"-r", "2", "-t", "id", "a.json"})
            << "brindlewick-split: --tag and --records cannot be used together\n" + kTry;
        QTest::newRow("with --every")
            << args({"--records=2", "-x", "3", "a.json"})
            << "brindlewick-split: --every goes with --tag, not with --records\n" + kTry;
        // -r as the last argument has no value to take.
        QTest::newRow("no N") << args({"a.json", "-r"})
                              << "brindlewick-split: missing value after '-r'\n" + kTry;
        // No kTry line follows this message either.
        QTest::newRow("no input") << args({"-r", "2"}) << "brindlewick-split: no input files\n"_ba;
    }

    void badArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, QByteArray());
        // Only init's a.json remains, so no piece or folder was created before the arguments were
        // refused.
        QCOMPARE(entries(m_dir->path()), QStringList{u"a.json"_s});
    }

    // Pieces by name and content, the summary line, and the exit status.
    void cuts_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("out");

        // Three records at two a piece give ids 1 and 2, then id 3. kArray has no line break, and
        // the pieces use a plain line feed.
        QTest::newRow("array, -r 2")
            << u"b.json"_s << kArray << args({"-r", "2", "b.json"})
            << QStringList{u"b_split1.json"_s, u"b_split2.json"_s}
            << QList<QByteArray>{"[\n{\"id\":1,\"tags\":[\"a,b\",\"]\"]},\n{\"id\":2}\n]\n",
                                 "[\n{\"id\":3}\n]\n"}
            << "b.json: 2 pieces in ./\n"_ba;
        // The input's CR LF endings are kept in the piece, and the piece keeps .jsonl rather than
        // taking .json. The out folder is the one cuts() creates.
        QTest::newRow("JSON Lines keep their extension, --out")
            << u"log.jsonl"_s << "{\"n\":1}\r\n{\"n\":2}\r\n{\"n\":3}\r\n"_ba
            << args({"--records", "3", "-o", "out", "log.jsonl"})
            << QStringList{u"out/log_split1.jsonl"_s}
            << QList<QByteArray>{"{\"n\":1}\r\n{\"n\":2}\r\n{\"n\":3}\r\n"}
            << "log.jsonl: 1 piece in out/\n"_ba;
        // The input starts with the big-endian byte order mark FE FF. The piece starts with the
        // little-endian mark FF FE, has each code unit's two bytes swapped, é included, and gains
        // line breaks around the record.
        QTest::newRow("UTF-16 input, UTF-16LE pieces")
            << u"w.json"_s << "\xFE\xFF\0[\0\"\0\xE9\0\"\0]"_ba << args({"-r", "1", "w.json"})
            << QStringList{u"w_split1.json"_s}
            << QList<QByteArray>{"\xFF\xFE[\0\n\0\"\0\xE9\0\"\0\n\0]\0\n\0"_ba}
            << "w.json: 1 piece in ./\n"_ba;
        // No records means no file at all, but there is still a summary line with 0 pieces and
        // exit 0.
        QTest::newRow("empty array: no pieces")
            << u"e.json"_s << "[]\n"_ba << args({"-r", "5", "e.json"}) << QStringList()
            << QList<QByteArray>() << "e.json: 0 pieces in ./\n"_ba;
    }

    void cuts() {
        QFETCH(QString, file);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, out);
        // Made for every row, though only the JSON Lines row writes into it.
        QVERIFY(QDir(m_dir->path()).mkdir(u"out"_s));
        QVERIFY(writeFile(m_dir->filePath(file), input));
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, out);
        // names and pieces are parallel lists: the i-th name must hold the i-th bytes.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(readFile(m_dir->filePath(names.at(i))), pieces.at(i));
        // Takes the text before the first dot: log.jsonl gives log, and w.json gives w.
        const QString base = file.section(u'.', 0, 0);
        // Checks that the piece after the last, with a .json extension, is absent. For b.json with
        // two names, that is b_split3.json.
        QVERIFY(!QFile::exists(m_dir->filePath(base + u"_split%1.json"_s.arg(names.size() + 1))));
    }

    // Problems name the input (with line and column for malformed JSON); the pieces completed
    // before stay, the one begun is removed, and the next input is still cut.
    void problems_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<QStringList>("kept");

        QTest::newRow("missing comma") << "[\n  {\"id\": 1},\n  {\"id\": 2}\n  {\"id\": 3}\n]\n"_ba
                                       << "brindlewick-split: bad.json:4:3: missing comma\n"_ba
                                       << QStringList{u"bad_split1.json"_s, u"bad_split2.json"_s};
        // The string opened at column 20 runs to the end of the input. The piece for id 1 was
        // complete before it.
        QTest::newRow("unterminated string")
            << "[{\"id\": 1}, {\"id\": \"2}]"_ba
            << "brindlewick-split: bad.json:1:20: unterminated string\n"_ba
            << QStringList{u"bad_split1.json"_s};
        // A lone object is refused before any piece is begun, so nothing is kept.
        QTest::newRow("a single object")
            << "{\"id\": 1}\n"_ba
            << "brindlewick-split: bad.json: found a single JSON object, not an array or JSON "
               "Lines\n"_ba
            << QStringList();
    }

    void problems() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, err);
        QFETCH(QStringList, kept);
        QVERIFY(writeFile(m_dir->filePath(u"bad.json"_s), input));
        // bad.json fails, a.json must still be cut afterwards, and missing.json is reported after
        // both.
        const Run run =
            runSplit(args({"-r", "1", "bad.json", "a.json", "missing.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 1);
        // Messages come in input order: bad.json's first, then missing.json's.
        QCOMPARE(run.err, err + "brindlewick-split: missing.json: No such file or directory\n");
        // Every input gets a summary line, with failed ones marked. The count uses "piece" for 1
        // and "pieces" otherwise.
        QCOMPARE(run.out, "bad.json: " + QByteArray::number(kept.size()) +
                              (kept.size() == 1 ? " piece" : " pieces") +
                              " in ./ (failed)\na.json: 3 pieces in ./\n"
                              "missing.json: 0 pieces in ./ (failed)\n");
        // The filter keeps only bad.json's pieces, so a.json's pieces and the inputs themselves
        // are not counted.
        QStringList files = entries(m_dir->path()).filter(u"bad_"_s);
        QCOMPARE(files, kept);
        // With -r 1, each kept piece is a valid array of exactly one record.
        for (const QString& piece : std::as_const(kept))
            QCOMPARE(arrayOf(readFile(m_dir->filePath(piece))).size(), 1);
    }

    // A folder gives its tree's JSON and JSON Lines files, whatever the letter case.
    void folderArgument() {
        // An upper-case extension is found, and its pieces keep JSONL as written.
        QVERIFY(plant(u"tree/x/b.JSONL"_s, "{\"n\":1}\n{\"n\":2}\n"));
        // .ndjson counts as JSON Lines. The line [1] is one record, and its piece is that same
        // line rather than the array cut open.
        QVERIFY(plant(u"tree/c.ndjson"_s, "[1]\n"));
        QVERIFY(plant(u"tree/d.json"_s, "[7]"));
        // .txt files are skipped, including one whose name merely contains .jsonl.
        QVERIFY(plant(u"tree/e.txt"_s, "[1]"));
        QVERIFY(plant(u"tree/f.jsonl.txt"_s, "[1]"));
        const Run run = runSplit(args({"-q", "-r", "1", "tree"}), m_dir->path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // Each listing checks both that the wanted pieces exist and that no other file appeared.
        QCOMPARE(entries(m_dir->filePath(u"tree"_s)),
                 QStringList({u"c.ndjson"_s, u"c_split1.ndjson"_s, u"d.json"_s, u"d_split1.json"_s,
                              u"e.txt"_s, u"f.jsonl.txt"_s, u"x"_s}));
        QCOMPARE(entries(m_dir->filePath(u"tree/x"_s)),
                 QStringList({u"b.JSONL"_s, u"b_split1.JSONL"_s, u"b_split2.JSONL"_s}));
        // Two lines at one record a piece put the second line alone in the second piece.
        QCOMPARE(readFile(m_dir->filePath(u"tree/x/b_split2.JSONL"_s)), "{\"n\":2}\n"_ba);
        QCOMPARE(readFile(m_dir->filePath(u"tree/c_split1.ndjson"_s)), "[1]\n"_ba);
    }

    void standardInput() {
        // A lone - names standard input. --name supplies the base of the piece names, as in
        // piped_split1.json.
        const Run run = runSplit(
            args({"-q", "-r", "2", "--name", "piped", "-"}), m_dir->path(),
            [](QProcess& process) { process.setStandardInputFile(QProcess::nullDevice()); });
        // The null device gives an empty input, which fails with exit 1.
        QCOMPARE(run.exitCode, 1); // an empty standard input holds no records
        QCOMPARE(run.err, "brindlewick-split: -: found no JSON value (empty input)\n"_ba);

        // Same arguments, this time with kArray written into the pipe.
        const Run piped =
            runPiped(args({"-q", "-r", "2", "--name", "piped", "-"}), kArray, m_dir->path());
        QCOMPARE(piped.exitCode, 0);
        // -q silences the summary line.
        QCOMPARE(piped.out, QByteArray());
        // Compared as parsed arrays so only the records matter, not their layout: two records,
        // then one.
        const QJsonArray records = arrayOf(kArray);
        QCOMPARE(arrayOf(readFile(m_dir->filePath(u"piped_split1.json"_s))),
                 QJsonArray({records.at(0), records.at(1)}));
        QCOMPARE(arrayOf(readFile(m_dir->filePath(u"piped_split2.json"_s))),
                 QJsonArray({records.at(2)}));
    }

    // The pieces use the input's first line break from their first byte, through a file
    // (looked ahead where it lies) and a pipe (the bytes looked ahead held, beyond a few MiB in
    // a temporary file), and leave nothing in the temporary folder.
    void firstLineBreak_data() {
        QTest::addColumn<bool>("piped");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QList<QByteArray>>("pieces");
        // The first break comes after the first record, yet every piece starts with a bracket, CR
        // and LF. The break must be found before the first piece is written.
        QTest::newRow("pipe, CR LF after the first record")
            << true << "[1,\r\n2,\r\n3]\r\n"_ba
            << QList<QByteArray>{"[\r\n1\r\n]\r\n", "[\r\n2\r\n]\r\n", "[\r\n3\r\n]\r\n"};
        // Two records of 3 MiB, minified, with a line break at the end only.
        const QByteArray a = "\"" + QByteArray(3 << 20, 'a') + "\"";
        const QByteArray b = "\"" + QByteArray(3 << 20, 'b') + "\"";
        const QByteArray big = "[" + a + "," + b + "]\r\n";
        const QList<QByteArray> bigPieces{"[\r\n" + a + "\r\n]\r\n", "[\r\n" + b + "\r\n]\r\n"};
        // The same input through a file and through a pipe must give the same pieces.
        QTest::newRow("file, minified, CR LF at its end") << false << big << bigPieces;
        QTest::newRow("pipe, minified, CR LF at its end") << true << big << bigPieces;
    }

    void firstLineBreak() {
        QFETCH(bool, piped);
        QFETCH(QByteArray, input);
        QFETCH(QList<QByteArray>, pieces);
        // This folder is handed to the run as its temporary folder and checked empty at the end.
        QVERIFY(QDir(m_dir->path()).mkdir(u"tmp"_s));
        const QStringList arguments = args({"-q", "-r", "1", "--name", "p"});
        const Run run = runOnInput(arguments, input, m_dir->path(), piped,
                                   withTemporaryFolder(m_dir->filePath(u"tmp"_s)));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // At one record a piece, the i-th piece holds the i-th record.
        for (qsizetype i = 0; i < pieces.size(); ++i)
            QCOMPARE(readFile(m_dir->filePath(u"p_split%1.json"_s.arg(i + 1))), pieces.at(i));
        // No piece may exist beyond the expected ones.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"p_split%1.json"_s.arg(pieces.size() + 1))));
        QCOMPARE(entries(m_dir->filePath(u"tmp"_s)), QStringList());
    }

    // Bytes read ahead that do not fit in memory and cannot be held in the temporary folder
    // stop the input before any piece of it is written.
    void noTemporaryFolder() {
        // 6 << 20 makes a 6 MiB record with no line break, so the read-ahead needs the temporary
        // folder, which here does not exist.
        const Run run = runPiped(args({"-r", "1", "--name", "p", "-"}),
                                 "[\"" + QByteArray(6 << 20, 'a') + "\"]\n", m_dir->path(),
                                 withTemporaryFolder(m_dir->filePath(u"missing"_s)));
        QCOMPARE(run.exitCode, 1);
        // The failure names standard input as - and names the folder that could not be used.
        QCOMPARE(run.err, "brindlewick-split: -: No such file or directory: " +
                              QFile::encodeName(m_dir->filePath(u"missing"_s)) + "\n");
        // Not even a first piece was written: only a.json remains.
        QCOMPARE(entries(m_dir->path()), QStringList{u"a.json"_s});
    }

    // A piece named like the input is refused before the input is touched.
    void pieceWouldOverwriteInput() {
        QVERIFY(writeFile(m_dir->filePath(u"a_split1.json"_s), kArray));
        // --name a makes the first piece a_split1.json, which is the input's own name.
        const Run run = runSplit(args({"-r", "1", "--name", "a", "a_split1.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "brindlewick-split: a_split1.json: is the input file a_split1.json of "
                          "this run and is not replaced; the rest of a_split1.json is not "
                          "split\n"_ba);
        // The input still holds its original bytes.
        QCOMPARE(readFile(m_dir->filePath(u"a_split1.json"_s)), kArray);
    }

    // What stands at a piece's name before the run: a file of the run is never replaced, nor
    // is anything but a regular file; a piece left by an earlier run is. Files are planted by
    // name: "->NAME" plants a symbolic link to NAME, "|" a FIFO. Afterwards each file of after
    // holds its bytes, and a null one means the file is not there.
    void whatAPieceMayReplace_data() {
        QTest::addColumn<Files>("planted");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<Files>("after");
        // A distinct one-record array, so a file that should stay as it was is easy to tell apart
        // from a piece.
        const QByteArray other = "[{\"z\":0}]";
        // Shared ending of every refusal for a.json in these rows.
        const QByteArray refused = " and is not replaced; the rest of a.json is not split\n";

        // At one record a piece, a_split1.json is written and a_split2.json, the second input,
        // stops a.json, so a_split3.json never appears. Then a_split2.json is cut in turn.
        QTest::newRow("an input of the run")
            << Files{{u"a_split2.json"_s, other}} << args({"-r", "1", "a.json", "a_split2.json"})
            << "brindlewick-split: a_split2.json: is the input file a_split2.json of this run" +
                   refused
            << Files{{u"a_split1.json"_s, kPiece1},
                     {u"a_split2.json"_s, other},
                     {u"a_split3.json"_s, QByteArray()},
                     {u"a_split2_split1.json"_s, "[\n{\"z\":0}\n]\n"}};
        // x/d.json at two a piece fills out/d_split1.json and out/d_split2.json, and y/d.json's
        // first piece would be out/d_split1.json again. out/keep only makes the out folder exist.
        // chopped(3) drops kPiece1's closing line break, bracket and line break so the second
        // record can follow.
        QTest::newRow("a piece of another input, one --out folder")
            << Files{{u"x/d.json"_s, kArray}, {u"y/d.json"_s, other}, {u"out/keep"_s, ""}}
            << args({"-r", "2", "--out", "out", "x/d.json", "y/d.json"})
            << "brindlewick-split: out/d_split1.json: was written in this run as a piece of "
               "x/d.json and is not replaced; the rest of y/d.json is not split\n"_ba
            << Files{{u"out/d_split1.json"_s, kPiece1.chopped(3) + ",\n{\"id\":2}\n]\n"},
                     {u"out/d_split2.json"_s, "[\n{\"id\":3}\n]\n"}};
        // The link points at t.txt, which must keep its bytes, showing the link was not written
        // through.
        QTest::newRow("symbolic link")
            << Files{{u"t.txt"_s, other}, {u"a_split2.json"_s, "->t.txt"}}
            << args({"-r", "1", "a.json"})
            << "brindlewick-split: a_split2.json: is a symbolic link, which is not followed," +
                   refused
            << Files{{u"t.txt"_s, other},
                     {u"a_split1.json"_s, kPiece1},
                     {u"a_split3.json"_s, QByteArray()}};
        // Opening a FIFO for writing blocks until a reader appears, so the run must refuse it
        // rather than hang.
        QTest::newRow("FIFO") << Files{{u"a_split2.json"_s, "|"}} << args({"-r", "1", "a.json"})
                              << "brindlewick-split: a_split2.json: is not a regular file" + refused
                              << Files{{u"a_split1.json"_s, kPiece1},
                                       {u"a_split3.json"_s, QByteArray()}};
        // Only the pieces' names tell these two inputs' series apart.
        QTest::newRow("same base, other extension")
            << Files{{u"d.json"_s, kArray}, {u"d.jsonl"_s, "{\"n\":1}\n"}}
            << args({"-q", "-r", "5", "d.json", "d.jsonl"}) << QByteArray()
            << Files{{u"d_split1.json"_s, kPiece1.chopped(3) + ",\n{\"id\":2},\n{\"id\":3}\n]\n"},
                     {u"d_split1.jsonl"_s, "{\"n\":1}\n"}};
        // A leftover piece that is neither an input nor written in this run is replaced:
        // a_split1.json loses "old", and all three pieces are written.
        QTest::newRow("a piece of an earlier run")
            << Files{{u"a_split1.json"_s, "old"}} << args({"-q", "-r", "1", "a.json"})
            << QByteArray()
            << Files{{u"a_split1.json"_s, kPiece1}, {u"a_split3.json"_s, "[\n{\"id\":3}\n]\n"}};
    }

    void whatAPieceMayReplace() {
        QFETCH(Files, planted);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        QFETCH(Files, after);
        // A failed plant names the file in the failure message.
        for (const auto& [name, bytes] : std::as_const(planted))
            QVERIFY2(plant(name, bytes), qPrintable(name));
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.err, err);
        // An empty expected err means a clean run with exit 0; any message means exit 1.
        QCOMPARE(run.exitCode, err.isEmpty() ? 0 : 1);
        for (const auto& [name, bytes] : std::as_const(after)) {
            // A null QByteArray() means the file must be absent. An empty but non-null one would
            // instead require an empty file.
            if (bytes.isNull())
                QVERIFY2(!QFileInfo::exists(m_dir->filePath(name)), qPrintable(name));
            else
                QCOMPARE(readFile(m_dir->filePath(name)), bytes);
        }
    }

    void privateInputGivesPrivatePieces() {
        // Owner read and write only, which is mode 0600.
        QVERIFY(QFile::setPermissions(m_dir->filePath(u"a.json"_s),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const Run run = runSplit(args({"-q", "-r", "2", "a.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 0);
        // Three records at two a piece give two pieces, and each is checked.
        for (int n = 1; n <= 2; ++n) {
            struct stat info {};
            const QByteArray name = QFile::encodeName(m_dir->filePath(u"a_split%1.json"_s.arg(n)));
            QCOMPARE(::stat(name.constData(), &info), 0);
            // The mask keeps only the permission bits, dropping the file-type bits of st_mode.
            QCOMPARE(unsigned(info.st_mode & 0777), 0600u);
        }
    }

    // A file-size limit stands in for a full disk: the piece that cannot be completed is
    // removed and the message says so; the piece before it stays and the next input is cut.
    void unfinishedPieceIsRemoved() {
        // The second record alone is over 8192 bytes, more than the 4096-byte file-size limit,
        // while the first record fits.
        QVERIFY(writeFile(m_dir->filePath(u"big.json"_s),
                          "[{\"n\":1},{\"f\":\"" + QByteArray(8192, 'x') + "\"}]"));
        const Run run = runSplit(args({"-q", "-r", "1", "big.json", "a.json"}), m_dir->path(),
                                 [](QProcess& process) {
                                     // Runs in the child before the program starts, so the limit
                                     // applies to the program only. Ignoring SIGXFSZ makes a write
                                     // past the limit fail with EFBIG, "File too large", instead
                                     // of killing the process.
                                     process.setChildProcessModifier([] {
                                         ::signal(SIGXFSZ, SIG_IGN);
                                         const rlimit limit{4096, 4096};
                                         ::setrlimit(RLIMIT_FSIZE, &limit);
                                     });
                                 });
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, "brindlewick-split: big_split2.json: File too large; the unfinished "
                          "piece was removed\n"_ba);
        // The first piece, under the limit, is complete.
        QCOMPARE(readFile(m_dir->filePath(u"big_split1.json"_s)), "[\n{\"n\":1}\n]\n"_ba);
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"big_split2.json"_s)));
        // a.json is still cut after big.json fails; its third piece holds id 3.
        QCOMPARE(readFile(m_dir->filePath(u"a_split3.json"_s)), "[\n{\"id\":3}\n]\n"_ba);
    }

    // A signal ends the run with whole pieces only, each valid and in order.
    void signalStops() {
        QByteArray big = "[";
        // Enough one-record pieces that the run is still going when the signal comes. The trailing
        // {} makes 300001 records in all.
        constexpr int kRecords = 300000;
        for (int i = 0; i < kRecords; ++i)
            big += "{\"id\":" + QByteArray::number(i) + "},";
        big += "{}]";
        QVERIFY(writeFile(m_dir->filePath(u"big.json"_s), big));
        QProcess process;
        start(process, args({"-r", "1", "big.json"}), m_dir->path());
        // Waits up to 30 seconds for the first piece so the signal arrives mid-run.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath(u"big_split1.json"_s)), 30000);
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        const Run run = finish(process);
        QVERIFY(run.crashed);
        QCOMPARE(run.exitCode, SIGTERM);
        QCOMPARE(run.err, QByteArray());
        // Counts pieces from 1 up to the first missing number.
        int written = 0;
        while (QFile::exists(m_dir->filePath(u"big_split%1.json"_s.arg(written + 1))))
            ++written;
        // If every record had become a piece before the kill, the check would prove nothing, so
        // the case fails.
        QVERIFY2(written < kRecords, "the run ended before the signal came");
        // Piece n must hold record n - 1 exactly, so every piece left is whole and in order.
        for (int n = 1; n <= written; ++n)
            QCOMPARE(readFile(m_dir->filePath(u"big_split%1.json"_s.arg(n))),
                     "[\n{\"id\":" + QByteArray::number(n - 1) + "}\n]\n");
        // The summary still appears, marked stopped, with the same count of pieces found on disk.
        QCOMPARE(run.out, "big.json: " + QByteArray::number(written) +
                              (written == 1 ? " piece" : " pieces") + " in ./ (stopped)\n");
    }

private:
    // A file of the test folder (its folders made as needed): bytes, or a link or a FIFO.
    bool plant(const QString& name, const QByteArray& bytes) {
        // Names are relative to the test folder.
        const QString path = m_dir->filePath(name);
        // For a bare name the parent path is ".", which exists, so mkpath succeeds.
        if (!QDir(m_dir->path()).mkpath(QFileInfo(name).path()))
            return false;
        // The text after -> becomes the link's target as given.
        if (bytes.startsWith("->"))
            return QFile::link(QString::fromUtf8(bytes.mid(2)), path);
        // A FIFO with owner read and write.
        if (bytes == "|")
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        // Anything else is written as the file's bytes; an empty array gives an empty file.
        return writeFile(path, bytes);
    }

    // Replaced in init for each test; destroying the QTemporaryDir removes the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestRecordCommand)
#include "tst_recordcommand.moc"
