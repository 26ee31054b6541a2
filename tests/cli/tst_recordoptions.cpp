// brindlewick-split's record options beyond the count: --max-bytes and --format, from their
// words to the pieces they give through files and pipes.
#include "CliTestSupport.h"
#include "cli/CommandLine.h"
#include "cli/ProblemLine.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <memory>
#include <optional>

using namespace clitest;
using namespace Qt::Literals::StringLiterals;

namespace {

// The hint that follows every usage error; badArguments_data appends it to each expected message.
const QByteArray kTry = "Try 'brindlewick-split --help' for more information.\n";
// Five records; a piece of k of them is 9k + 3 bytes.
const QByteArray kFive = R"([{"a":1},{"a":2},{"a":3},{"a":4},{"a":5}])";

// Parses the bytes as one JSON document and returns its top-level array; text that fails to parse
// or holds no array gives an empty array, so a bad piece fails the size check that follows rather
// than stopping the test.
QJsonArray arrayOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).array();
}

} // namespace

// Drives the record options through their parsers and through the program itself, checking pieces
// byte for byte along with stdout, stderr, the exit status and what is left in the folder.
class TestRecordOptions final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and each data row; resetting m_dir deletes the
    // previous temporary folder with its contents, so every row starts from a folder holding only
    // a.json.
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(m_dir->filePath(u"a.json"_s), kFive));
    }

    // An empty optional means the text is refused. K, M and G are powers of 1024 while KB, MB and
    // GB are powers of 1000: 2K is 2048 but 2KB is 2000, and 5M is 5 << 20, which is 5242880.
    // Lower-case mb is accepted too.
    void byteSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("bytes");
        const qint64 largest = std::numeric_limits<qint64>::max();
        QTest::newRow("digits") << u"1500"_s << std::optional<qint64>(1500);
        QTest::newRow("K") << u"2K"_s << std::optional<qint64>(2048);
        QTest::newRow("M") << u"5M"_s << std::optional<qint64>(5 << 20);
        // 3 << 30 needs a 64-bit left operand, hence 3LL.
        QTest::newRow("G") << u"3G"_s << std::optional<qint64>(3LL << 30);
        QTest::newRow("KB") << u"2KB"_s << std::optional<qint64>(2000);
        QTest::newRow("MB") << u"5MB"_s << std::optional<qint64>(5000000);
        QTest::newRow("GB") << u"3GB"_s << std::optional<qint64>(3000000000LL);
        QTest::newRow("lower case") << u"10mb"_s << std::optional<qint64>(10000000);
        QTest::newRow("zero") << u"0K"_s << std::optional<qint64>(0);
        // 9999999999 times 2^30 is far past the qint64 range, so the size is clamped to the
        // largest qint64 rather than refused.
        QTest::newRow("too large for 64 bits") << u"9999999999G"_s << std::optional(largest);
        // From here on every row is refused: a suffix with no digits, a fraction, a B suffix, a
        // blank, a sign, and a suffix outside the accepted list.
        QTest::newRow("a suffix alone") << u"M"_s << std::optional<qint64>();
        QTest::newRow("a decimal point") << u"1.5M"_s << std::optional<qint64>();
        QTest::newRow("bytes as B") << u"100B"_s << std::optional<qint64>();
        QTest::newRow("a blank") << u"5 M"_s << std::optional<qint64>();
        QTest::newRow("negative") << u"-5M"_s << std::optional<qint64>();
        QTest::newRow("KiB") << u"5KiB"_s << std::optional<qint64>();
    }

    // Compares ParseByteSize's optional result with the row's directly, so a refused text must
    // give an empty optional, not zero.
    void byteSize() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, bytes);
        QCOMPARE(bw::ParseByteSize(text), bytes);
    }

    // Large sizes are shown in MiB to one decimal: 8493466 / 1048576 is about 8.1. A 512-byte
    // record keeps a plain byte count. The limit of 100 appears in neither line.
    void noticeWords_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("line");
        QTest::newRow("MiB") << 8493466LL
                             << u"data.json: record 1234 is 8.1 MiB, more than --max-bytes; its "
                                u"piece is larger"_s;
        QTest::newRow("bytes") << 512LL
                               << u"data.json: record 1234 is 512 bytes, more than --max-bytes; "
                                  u"its piece is larger"_s;
    }

    // The notice holds an absolute path, yet the line starts with the display name passed as the
    // second argument; 1234 is the record number the line reports.
    void noticeWords() {
        QFETCH(qint64, size);
        QFETCH(QString, line);
        const bw::Notice notice{.kind = bw::Notice::Kind::RecordOverLimit,
                                .inputPath = u"/abs/data.json"_s,
                                .record = 1234,
                                .size = size,
                                .limit = 100};
        QCOMPARE(bw::NoticeLine(notice, u"data.json"_s), line);
    }

    // Bad arguments: exit 2, nothing written.
    void badArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        // MiB is not among the accepted suffixes, so the value is refused as a size, with the list
        // of accepted forms.
        QTest::newRow("size not a size")
            << args({"-b", "5MiB", "a.json"})
            << "brindlewick-split: invalid size for --max-bytes: '5MiB' (digits with an optional "
               "K, M, G, KB, MB or GB, such as 10M)\n" +
                   kTry;
        // 0 is a well-formed size but fails the later range check, with its own message instead of
        // the invalid-size one.
        QTest::newRow("size 0") << args({"--max-bytes=0", "a.json"})
                                << "brindlewick-split: --max-bytes must be at least 1 byte\n" +
                                       kTry;
        QTest::newRow("unknown format")
            << args({"-f", "csv", "a.json"})
            << "brindlewick-split: invalid format for --format: 'csv' (lines or array)\n" + kTry;
        // The last two rows are conflicts between options: a byte limit cannot go with --tag, and
        // --every needs --tag, not --format.
        QTest::newRow("--max-bytes with --tag")
            << args({"-b", "1M", "-t", "id", "a.json"})
            << "brindlewick-split: --tag and --max-bytes cannot be used together\n" + kTry;
        QTest::newRow("--format with --every")
            << args({"--format", "lines", "-x", "2", "a.json"})
            << "brindlewick-split: --every goes with --tag, not with --format\n" + kTry;
    }

    // Runs in the folder holding only a.json; checking the listing afterwards proves that no piece
    // was started before the refusal.
    void badArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.err, err);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(entries(m_dir->path()), QStringList{u"a.json"_s});
    }

    // Pieces by name and content, warnings, and the exit status (a record over the limit
    // changes nothing in it).
    void cuts_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("err");

        // With kFive, two records make 9 * 2 + 3 = 21 bytes and three make 30, so a 21-byte limit
        // puts the records in twos and the fifth alone.
        QTest::newRow("--max-bytes alone")
            << u"b.json"_s << kFive << args({"-q", "-b", "21", "b.json"})
            << QStringList{u"b_split1.json"_s, u"b_split2.json"_s, u"b_split3.json"_s}
            << QList<QByteArray>{"[\n{\"a\":1},\n{\"a\":2}\n]\n", "[\n{\"a\":3},\n{\"a\":4}\n]\n",
                                 "[\n{\"a\":5}\n]\n"}
            << QByteArray();
        // Piece 1 holds 1 alone, because adding the 15-byte quoted record would make 23 bytes.
        // That record alone is 20 bytes, still over 10, so it gets its own piece and a warning.
        // Then 2 and 3 fit in 9 bytes, and -r 2 sends 4 to a new piece. The warning is printed
        // despite -q, and the exit status stays 0.
        QTest::newRow("with --records, a record over the limit")
            << u"b.json"_s << "[1,\"a long record\",2,3,4]"_ba
            << args({"-q", "-r", "2", "-b", "10", "b.json"})
            << QStringList{u"b_split1.json"_s, u"b_split2.json"_s, u"b_split3.json"_s,
                           u"b_split4.json"_s}
            << QList<QByteArray>{"[\n1\n]\n", "[\n\"a long record\"\n]\n", "[\n2,\n3\n]\n",
                                 "[\n4\n]\n"}
            << "brindlewick-split: b.json: record 2 is 15 bytes, more than --max-bytes; its piece "
               "is larger\n"_ba;
        // Both records in one piece take 28 bytes in UTF-16.
        QTest::newRow("UTF-16 counted in UTF-16")
            << u"w.json"_s << "\xFF\xFE[\0\"\0\xE9\0\"\0,\0\"\0\xE9\0\"\0]\0"_ba
            << args({"-q", "-b", "27", "w.json"})
            << QStringList{u"w_split1.json"_s, u"w_split2.json"_s}
            << QList<QByteArray>{"\xFF\xFE[\0\n\0\"\0\xE9\0\"\0\n\0]\0\n\0"_ba,
                                 "\xFF\xFE[\0\n\0\"\0\xE9\0\"\0\n\0]\0\n\0"_ba}
            << QByteArray();
        // A pretty-printed array comes out one record per line: the line breaks inside a record
        // are dropped but its indentation spaces stay, and the .json input gets .jsonl pieces.
        QTest::newRow("--format lines names them .jsonl")
            << u"b.json"_s << "[\n  {\n    \"a\": 1\n  },\n  2\n]\n"_ba
            << args({"-q", "-f", "lines", "b.json"}) << QStringList{u"b_split1.jsonl"_s}
            << QList<QByteArray>{"{    \"a\": 1  }\n2\n"} << QByteArray();
        // JSON Lines input with CRLF line ends becomes arrays that keep CRLF; -r 2 cuts the three
        // records into two pieces.
        QTest::newRow("--format array names them .json")
            << u"log.ndjson"_s << "{\"n\":1}\r\n{\"n\":2}\r\n{\"n\":3}\r\n"_ba
            << args({"-q", "-f", "array", "-r", "2", "log.ndjson"})
            << QStringList{u"log_split1.json"_s, u"log_split2.json"_s}
            << QList<QByteArray>{"[\r\n{\"n\":1},\r\n{\"n\":2}\r\n]\r\n", "[\r\n{\"n\":3}\r\n]\r\n"}
            << QByteArray();
        // An .ndjson input keeps its own extension when written back as lines.
        QTest::newRow("--format lines keeps a JSON Lines extension")
            << u"log.ndjson"_s << "{\"n\":1}\n{\"n\":2}\n"_ba
            << args({"-q", "-f", "lines", "log.ndjson"}) << QStringList{u"log_split1.ndjson"_s}
            << QList<QByteArray>{"{\"n\":1}\n{\"n\":2}\n"} << QByteArray();
    }

    // Every row ends with status 0, even the one with a warning. The expected listing is the
    // pieces plus a.json and the input, sorted before it is compared with entries.
    void cuts() {
        QFETCH(QString, file);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, err);
        QVERIFY(writeFile(m_dir->filePath(file), input));
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.err, err);
        QCOMPARE(run.exitCode, 0);
        QStringList expected = names + QStringList{u"a.json"_s, file};
        expected.sort();
        QCOMPARE(entries(m_dir->path()), expected);
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(readFile(m_dir->filePath(names.at(i))), pieces.at(i));
    }

    // Either option alone takes a folder's JSON Lines files as record mode does.
    void folderArgument() {
        // Builds tree/x/y.ndjson with two 7-byte records and tree/z.json with one record broken
        // across lines.
        QVERIFY(QDir(m_dir->path()).mkpath(u"tree/x"_s));
        QVERIFY(writeFile(m_dir->filePath(u"tree/x/y.ndjson"_s), "{\"n\":1}\n{\"n\":2}\n"));
        QVERIFY(writeFile(m_dir->filePath(u"tree/z.json"_s), "[\n  {\"n\":\n 3}\n]\n"));
        // With -b 9, each 8-byte line of y.ndjson fits but two make 16, so it gives two .ndjson
        // pieces. z.json's record loses its inner line break and becomes {"n": 3} plus a newline,
        // exactly 9 bytes, so it gives one .jsonl piece. Pieces land beside their inputs.
        const Run run = runSplit(args({"-q", "-f", "lines", "-b", "9", "tree"}), m_dir->path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(entries(m_dir->filePath(u"tree"_s)),
                 QStringList({u"x"_s, u"z.json"_s, u"z_split1.jsonl"_s}));
        QCOMPARE(readFile(m_dir->filePath(u"tree/z_split1.jsonl"_s)), "{\"n\": 3}\n"_ba);
        QCOMPARE(entries(m_dir->filePath(u"tree/x"_s)),
                 QStringList({u"y.ndjson"_s, u"y_split1.ndjson"_s, u"y_split2.ndjson"_s}));
        QCOMPARE(readFile(m_dir->filePath(u"tree/x/y_split2.ndjson"_s)), "{\"n\":2}\n"_ba);
    }

    // Through a pipe, records of a few MiB that do not fit where they begin move to the next
    // piece file: read back from the piece, one of them through the temporary folder, which is
    // left empty.
    void longRecordsMoveOnAPipe() {
        QVERIFY(QDir(m_dir->path()).mkdir(u"tmp"_s));
        // Builds a top-level array of five strings of 3 MiB, 3 MiB, 100 bytes, 5 MiB and 100
        // bytes, each filled with its own letter from a to e, and keeps the unquoted strings in
        // records for the final comparison.
        QByteArray input = "[";
        QJsonArray records;
        for (const int size : {3 << 20, 3 << 20, 100, 5 << 20, 100}) {
            // records.size() is the index of the record being built, since a string is appended
            // only after its record is made.
            const QByteArray record = "\"" + QByteArray(size, char('a' + records.size())) + "\"";
            input += (records.isEmpty() ? "" : ",") + record;
            records.append(QString::fromLatin1(record.mid(1).chopped(1)));
        }
        input += "]\n";
        // Under a 6 MiB limit, the two 3 MiB strings with their quotes, brackets, separator and
        // line ends come to 11 bytes over 6 MiB, so the second moves on. It then shares a piece
        // with the 100-byte string, and the 5 MiB one opens piece 3 with the last string, hence
        // the counts 1, 2, 2.
        const Run run = runPiped(args({"-b", "6M", "--name", "p", "-"}), input, m_dir->path(),
                                 withTemporaryFolder(m_dir->filePath(u"tmp"_s)));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The summary is printed because -q is not given.
        QCOMPARE(run.out, "-: 3 pieces in ./\n"_ba);
        const QList<int> counts{1, 2, 2};
        QJsonArray all;
        for (int n = 1; n <= 3; ++n) {
            const QByteArray piece = readFile(m_dir->filePath(u"p_split%1.json"_s.arg(n)));
            // Every piece, including the one carrying 5 MiB, stays within the limit.
            QVERIFY(piece.size() <= 6 << 20);
            const QJsonArray inPiece = arrayOf(piece);
            QCOMPARE(inPiece.size(), counts.at(n - 1));
            for (const QJsonValue& record : inPiece)
                all.append(record);
        }
        // Joining the pieces in order gives back the five strings exactly, so nothing was lost,
        // repeated or reordered while records moved.
        QVERIFY(all == records);
        QCOMPARE(entries(m_dir->filePath(u"tmp"_s)), QStringList());
    }

private:
    // Owns the current test's folder; replaced in init, removed at the end.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs the tests with a QCoreApplication, as no GUI is needed.
QTEST_GUILESS_MAIN(TestRecordOptions)
#include "tst_recordoptions.moc"
