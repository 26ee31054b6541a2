// brindlewick-split --records --path: an array inside a document, through a file and a pipe,
// the messages for a pointer that names no array and for an object without --path, and the
// arguments it refuses.
#include "CliTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace clitest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Appended only to the usage errors in badArguments, which end with exit 2. The refusals in
// refused end with exit 1 and carry no such line.
const QByteArray kTry = "Try 'brindlewick-split --help' for more information.\n";

// An API answer: members before and after the array, pretty-printed.
QByteArray apiAnswer(int records) {
    // Builds the text by hand rather than through QJsonDocument so the layout is fixed: "count"
    // comes before the array, and "next" and "meta" come after it. Every piece must carry all of
    // these members.
    QByteArray text = "{\n  \"count\": " + QByteArray::number(records) + ",\n  \"results\": [\n";
    // Every record but the last is followed by a comma and a line break. For records = 3, ids 0
    // and 1 get the comma and id 2 does not. For records = 0 the array is empty.
    for (int i = 0; i < records; ++i)
        text += "    {\"id\": " + QByteArray::number(i) + ", \"name\": \"n" +
                QByteArray::number(i) + "\"}" + (i + 1 < records ? ",\n" : "\n");
    return text + "  ],\n  \"next\": null,\n  \"meta\": {\"page\": 1}\n}\n";
}

// Gives an empty object when the bytes do not parse or hold something other than an object. A
// broken piece then fails the comparison with the whole answer instead of stopping the test.
QJsonObject objectOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

// Each test runs brindlewick-split with --path as a separate process in a fresh folder. It checks
// pieces, messages and exit status from outside.
class TestPathCommand final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // init runs before each test function and each data row, so every case starts in a new
        // folder. Resetting the pointer deletes the previous folder with its files.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The tmp subfolder is handed to envelope and faultAmongRecords as the temporary folder so
        // they can check it is empty afterwards. It is also why badArguments expects it among the
        // entries.
        QVERIFY(QDir(m_dir->path()).mkdir(u"tmp"_s));
    }

    // Every piece is the answer with its records in "results"; the members after the array
    // are there too, from a pipe as well (its bytes held in the temporary folder, which is
    // left empty).
    void envelope_data() {
        QTest::addColumn<bool>("piped");
        QTest::addColumn<int>("records");
        QTest::newRow("file") << false << 7;
        QTest::newRow("pipe") << true << 7;
        // At 150000 records the read-ahead from the pipe exceeds what is kept in memory, so this
        // row goes through the temporary folder.
        QTest::newRow("pipe, more than is held in memory") << true << 150000;
    }

    void envelope() {
        QFETCH(bool, piped);
        QFETCH(int, records);
        const QByteArray input = apiAnswer(records);
        // Seven records at three a piece give pieces of 3, 3 and 1. 150000 records at 40000 a
        // piece give 40000 three times, then 30000.
        const int perPiece = records < 10 ? 3 : 40000;
        const QStringList arguments = args({"-q", "-p", "/results", "--name", "api", "-r"})
                                      << QString::number(perPiece);
        const Run run = runOnInput(arguments, input, m_dir->path(), piped,
                                   withTemporaryFolder(m_dir->filePath(u"tmp"_s)));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QJsonObject whole = objectOf(input);
        // take removes the array from the whole answer, leaving count, next and meta. Every piece
        // must match these once its own array is taken out too.
        const QJsonArray all = whole.take(u"results"_s).toArray();
        QCOMPARE(all.size(), records);
        // Ceiling division: (7 + 3 - 1) / 3 = 3 pieces, and (150000 + 39999) / 40000 = 4.
        const int pieces = (records + perPiece - 1) / perPiece;
        QJsonArray found;
        for (int n = 1; n <= pieces; ++n) {
            QJsonObject piece = objectOf(readFile(m_dir->filePath(u"api_split%1.json"_s.arg(n))));
            const QJsonArray held = piece.take(u"results"_s).toArray();
            QCOMPARE(piece, whole);
            // Every piece is full except the last: for n = 3 with 7 records at 3 a piece, min(3, 7
            // - 6) = 1.
            QCOMPARE(held.size(), std::min(perPiece, records - (n - 1) * perPiece));
            for (const QJsonValue& record : held)
                found.append(record);
        }
        // Joined in piece order, the records must equal the input's array exactly, so none is
        // lost, doubled or reordered.
        QCOMPARE(found, all);
        // No piece may exist past the computed count.
        QVERIFY(!QFile::exists(m_dir->filePath(u"api_split%1.json"_s.arg(pieces + 1))));
        QCOMPARE(entries(m_dir->filePath(u"tmp"_s)), QStringList());
    }

    // A fault among the records is found by the cut, as without --path: its place counted in
    // the whole input, the pieces completed before it kept, each the whole answer.
    void faultAmongRecords_data() {
        QTest::addColumn<bool>("piped");
        QTest::newRow("file") << false;
        QTest::newRow("pipe") << true;
    }

    void faultAmongRecords() {
        QFETCH(bool, piped);
        // The input's first text line ends after the second record. On its second line the leading
        // space is column 1, and the fourth record's brace, where a comma is missing, is column
        // 12.
        const QByteArray input = "{\"n\": 4, \"results\": [{\"id\": 1}, {\"id\": 2},\n {\"id\": 3} "
                                 "{\"id\": 4}], \"next\": null}\n";
        const Run run =
            runOnInput(args({"-q", "-p", "/results", "--name", "api", "-r", "2"}), input,
                       m_dir->path(), piped, withTemporaryFolder(m_dir->filePath(u"tmp"_s)));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.endsWith(":2:12: missing comma\n"), run.err.constData());
        // At two records a piece, ids 1 and 2 fill api_split1.json. The piece begun with id 3 is
        // removed when the fault is found, so only the first remains. The filter leaves out tmp.
        QCOMPARE(entries(m_dir->path()).filter(u"api_"_s), QStringList{u"api_split1.json"_s});
        QJsonObject piece = objectOf(readFile(m_dir->filePath(u"api_split1.json"_s)));
        QCOMPARE(piece.take(u"results"_s).toArray(),
                 (QJsonArray{QJsonObject{{u"id"_s, 1}}, QJsonObject{{u"id"_s, 2}}}));
        // The kept piece still carries the members around the array: n before it and next after
        // it.
        QCOMPARE(piece, (QJsonObject{{u"n"_s, 4}, {u"next"_s, QJsonValue::Null}}));
        QCOMPARE(entries(m_dir->filePath(u"tmp"_s)), QStringList());
    }

    // What is refused: nothing is written, the reason is one line.
    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        // data.json, written in refused, has arrays at /results with 3 values and /meta/tags with
        // 1. Without --path the message lists both as candidates.
        QTest::newRow("a top-level object without --path")
            << args({"-r", "2"})
            << "brindlewick-split: data.json: found a JSON object, not an array; arrays in it: "
               "/results (3 records), /meta/tags (1 record); use --path\n"_ba;
        QTest::newRow("a missing member")
            << args({"-r", "2", "-p", "/result"})
            << "brindlewick-split: data.json: /result names nothing: the document has no member "
               "\"result\"; arrays in it: /results (3 records), /meta/tags (1 record)\n"_ba;
        // For an object, the list holds only the arrays below it, here /meta/tags.
        QTest::newRow("an object")
            << args({"-r", "2", "-p", "/meta"})
            << "brindlewick-split: data.json: /meta names a JSON object, not an array; arrays in "
               "it: /meta/tags (1 record)\n"_ba;
        // The --path=value form is accepted as well as -p value. A string holds no arrays, so no
        // list follows the message.
        QTest::newRow("a string") << args({"-r", "2", "--path=/meta/name"})
                                  << "brindlewick-split: data.json: /meta/name names a JSON "
                                     "string, not an array\n"_ba;
    }

    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        QVERIFY(writeFile(m_dir->filePath(u"data.json"_s),
                          R"({"results":[1,2,3],"meta":{"name":"x","tags":["a"]}})"));
        // The input name goes after the options. arguments is the copy fetched for this row, so
        // appending leaves the data table unchanged.
        const Run run = runSplit(arguments << u"data.json"_s, m_dir->path());
        QCOMPARE(run.err, err);
        QCOMPARE(run.exitCode, 1);
        // No file named after data.json's pieces may be left.
        QCOMPARE(entries(m_dir->path()).filter(u"data_"_s), QStringList());
    }

    void badArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("no leading slash")
            << args({"-r", "1", "-p", "results", "a.json"})
            << "brindlewick-split: invalid --path 'results': a JSON pointer starts with '/', as "
               "in /results\n" +
                   kTry;
        // In a JSON pointer, ~ may only be followed by 0 or 1, so ~2 is refused before any input
        // is read.
        QTest::newRow("a lone ~")
            << args({"-r", "1", "--path", "/a~2", "a.json"})
            << "brindlewick-split: invalid --path '/a~2': '~' in a JSON pointer is written ~0, "
               "and '/' in a name ~1\n" +
                   kTry;
        QTest::newRow("with --tag")
            << args({"-t", "id", "-p", "/results", "a.json"})
            << "brindlewick-split: --tag and --path cannot be used together\n" + kTry;
    }

    void badArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        QVERIFY(writeFile(m_dir->filePath(u"a.json"_s), "{\"results\":[1]}"));
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, err);
        // Only the input and init's tmp folder remain, because the arguments are refused before
        // anything is written.
        QCOMPARE(entries(m_dir->path()), (QStringList{u"a.json"_s, u"tmp"_s}));
    }

    // The options are in --help, and the manual page tells of every long option --help lists.
    void helpAndManualPage() {
        const Run help = runSplit(args({"--help"}), m_dir->path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("-p, --path <POINTER>"));
        const QByteArray page = readFile(QStringLiteral(BRINDLEWICK_MAN_PAGE));
        QVERIFY(!page.isEmpty());
        // Matches every long option anywhere in the --help text; the captured group is the name
        // without its leading hyphens.
        static const QRegularExpression longOption(u"--([a-z-]+)"_s);
        for (const QRegularExpressionMatch& match :
             longOption.globalMatch(QString::fromUtf8(help.out))) {
            // The page escapes each hyphen: \-\-path.
            const QByteArray inPage = "\\-\\-" + match.captured(1).toUtf8().replace("-", "\\-");
            // The escaped option text that was not found becomes the failure message.
            QVERIFY2(page.contains(inPage), inPage.constData());
        }
    }

private:
    // Held through a unique_ptr so init can replace the folder for each test; QTemporaryDir
    // removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestPathCommand)
#include "tst_pathcommand.moc"
