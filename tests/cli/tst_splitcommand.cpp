/*
 * Runs the brindlewick-split program as a child process and checks its whole command-line
 * behaviour: what it refuses and how it says so, help and version, the worked people.json example
 * split on firstName, output folders, failures on one input or one piece, quiet mode, folder and
 * standard-input arguments, inputs readable only once, raw file names and the locale. Before each
 * test, init gives a fresh temporary folder holding people.json, which runSplit uses as the
 * working folder. Each test compares the exit status, stdout and stderr byte for byte, then the
 * folder listings and the pieces against kPeoplePieces or piece ranges from the support header.
 * The one test that needs a de_DE.UTF-8 locale builds it once with localedef and is skipped when
 * that fails.
 */
#include "CliTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace clitest;

namespace {

// The second line of every usage error; a QString here, turned into UTF-8 where bytes are
// compared.
const QString kTry = QStringLiteral("Try 'brindlewick-split --help' for more information.\n");

// A folder holding a de_DE.UTF-8 locale built for the tests (LOCPATH), or an empty text with
// why it could not be had. Built once: the machine need not have the locale installed.
QString GermanLocalePath(QString* why) {
    // Static, so the built locale lives as long as the test process and later rows reuse it;
    // problem stays empty until the first call, after which localedef is never run again, whether
    // it succeeded or not.
    static QTemporaryDir dir;
    static std::optional<QString> problem;
    if (!problem) {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))});
        // Waits at most 60 seconds; ran is false when localedef could not start or did not finish
        // in time.
        const bool ran = localedef.waitForFinished(60000);
        // Success needs the LC_NUMERIC part, the category that sets decimal and thousands
        // separators; otherwise problem holds a reason followed by localedef's stderr.
        problem = ran && QFile::exists(dir.filePath(QStringLiteral("de_DE.UTF-8/LC_NUMERIC")))
                      ? QString()
                      : QStringLiteral("localedef could not build de_DE.UTF-8 (needs the "
                                       "locales package): ") +
                            QString::fromLocal8Bit(localedef.readAllStandardError());
    }
    *why = *problem;
    return problem->isEmpty() ? dir.path() : QString();
}

// Gives the process the test's own environment plus LOCPATH, where glibc looks for the built
// locale, and LC_ALL, which overrides every locale category. It must be called before the process
// starts.
void UseGermanLocale(QProcess& process, const QString& localePath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCPATH"), localePath);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    process.setProcessEnvironment(environment);
}

} // namespace

// Each slot runs in a fresh folder from init; runSplit starts the program there and returns its
// exit status and output.
class TestSplitCommand final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("people.json")), peopleFile()));
    }

    // The checks of "Start Splitting" in their order, each one line in a terminal's words.
    void failedCheckWritesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Shared by the three --every rows: the range runs from 1 to the largest int, and a value
        // too long even for 64 bits gets this range message, not an invalid-number one.
        const QString x = QStringLiteral("x must be a whole number from 1 to 2147483647");
        // The rows fix the order of the checks: inputs first (no path wins over a missing folder),
        // then the output folder (reported before a missing tag), then the tag (an empty tag is
        // reported before x 0), then x.
        QTest::newRow("no path") << args({"-t", "firstName"}) << "no input files";
        QTest::newRow("no path, no tag, no folder") << args({"-o", "nowhere"}) << "no input files";
        QTest::newRow("out folder missing")
            << args({"-t", "firstName", "--out", "nowhere", "people.json"})
            << "nowhere: output folder does not exist";
        // An existing file given as -o is reported like a missing folder.
        QTest::newRow("out is a file")
            << args({"-t", "firstName", "-o", "people.json", "people.json"})
            << "people.json: output folder does not exist";
        QTest::newRow("out folder missing, no tag")
            << args({"-o", "nowhere", "people.json"}) << "nowhere: output folder does not exist";
        QTest::newRow("no tag") << args({"people.json"}) << "no tag given (use --tag)";
        QTest::newRow("empty tag, x zero")
            << args({"--tag", "", "-x", "0", "people.json"}) << "no tag given (use --tag)";
        QTest::newRow("x zero") << args({"-t", "firstName", "-x", "0", "people.json"}) << x;
        QTest::newRow("x too large")
            << args({"-t", "firstName", "--every", "2147483648", "people.json"}) << x;
        QTest::newRow("x beyond 64 bits")
            << args({"-t", "firstName", "-x", "99999999999999999999999", "people.json"}) << x;
    }
    // A failed check gives one line with no help hint, unlike usageErrorIsTwoLines, and leaves the
    // folder with only people.json.
    void failedCheckWritesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("brindlewick-split: ") + message + QLatin1Char('\n'));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("people.json")});
    }

    // Malformed arguments: what was wrong, then where help is; nothing written.
    void usageErrorIsTwoLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("what");
        const auto every = [&](const char* value) {
            return args({"-t", "firstName", "-x", value, "people.json"});
        };
        const auto badNumber = [](const char* value) {
            return QStringLiteral("invalid number for --every: '%1' (digits only, such as 1000)")
                .arg(QString::fromUtf8(value));
        };
        // Unknown options are named without their dashes.
        QTest::newRow("unknown option")
            << args({"--bogus", "people.json"}) << "unknown option 'bogus'";
        QTest::newRow("unknown short option")
            << args({"-z", "people.json"}) << "unknown option 'z'";
        // --help-all is refused like any unknown option; helpAndVersion also checks that the help
        // text never mentions it.
        QTest::newRow("no help-all") << args({"--help-all"}) << "unknown option 'help-all'";
        QTest::newRow("tag without value") << args({"--tag"}) << "missing value after '--tag'";
        // A flag that takes no value is refused when one is given with =.
        QTest::newRow("value for quiet")
            << args({"--quiet=3", "people.json"}) << "unexpected value after '--quiet'";
        // --every takes ASCII digits only; these rows refuse fractions, exponents, group
        // separators, blanks, a minus, an empty value, a lone sign and digits of another script
        // given as UTF-8 bytes. A leading + and leading zeros are accepted, as
        // optionFormsIntoOutFolder shows.
        QTest::newRow("x 2.5") << every("2.5") << badNumber("2.5");
        QTest::newRow("x 1e3") << every("1e3") << badNumber("1e3");
        QTest::newRow("x 1,000") << every("1,000") << badNumber("1,000");
        QTest::newRow("x with a blank") << every(" 2") << badNumber(" 2");
        QTest::newRow("x negative") << every("-3") << badNumber("-3");
        QTest::newRow("x empty") << every("") << badNumber("");
        QTest::newRow("x only a sign") << every("+") << badNumber("+");
        QTest::newRow("x in other digits") << every("\xd9\xa2") << badNumber("\xd9\xa2");
        const auto badJobs = [](const char* value) {
            return QStringLiteral("invalid number for --jobs: '%1' (1 or more, such as 2)")
                .arg(QString::fromUtf8(value));
        };
        // --jobs needs a whole number of at least 1, whether given as -j or with =.
        QTest::newRow("jobs 0") << args({"-j", "0", "-t", "firstName", "people.json"})
                                << badJobs("0");
        QTest::newRow("jobs negative")
            << args({"--jobs=-2", "-t", "firstName", "people.json"}) << badJobs("-2");
        QTest::newRow("jobs empty")
            << args({"--jobs=", "-t", "firstName", "people.json"}) << badJobs("");
        QTest::newRow("name with a slash")
            << args({"--name", "a/b", "-t", "firstName", "people.json"})
            << "--name takes a file name without '/': 'a/b'";
        // --name counts the inputs as given, so the same file twice counts as two.
        QTest::newRow("name with two inputs")
            << args({"--name", "all", "-t", "firstName", "people.json", "people.json"})
            << "--name takes one input, not 2";
        // Two '-' arguments are refused, as standard input can be consumed only once.
        QTest::newRow("standard input twice")
            << args({"-t", "firstName", "-", "-"}) << "standard input (-) can be read only once";
    }
    // Usage errors differ from failed checks by the second line, kTry; stdout and the folder stay
    // untouched.
    void usageErrorIsTwoLines() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, what);
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("brindlewick-split: ") + what + QLatin1Char('\n') + kTry);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("people.json")});
    }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("-h") << QStringLiteral("-h");
    }
    // Only the help forms are data rows; the version forms are checked in the loop below, once per
    // help row.
    void helpAndVersion() {
        QFETCH(QString, option);
        const Run help = runSplit({option}, m_dir->path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.err.isEmpty());
        // On failure QVERIFY2 prints the help text that was received.
        QVERIFY2(help.out.startsWith("Usage: brindlewick-split [options] PATH...\n"),
                 help.out.constData());
        for (const char* expected : {"-t, --tag <TAG>", "-x, --every <X>", "-o, --out <DIR>",
                                     "--name <BASE>", "-q, --quiet", "-h, --help", "-v, --version",
                                     "\nExamples:\n", "brindlewick-split -t firstName people.json",
                                     "\nExit status:\n", "2  bad arguments", "128+N"})
            QVERIFY2(help.out.contains(expected), expected);
        QVERIFY(!help.out.contains("help-all"));
        for (const QString& version : {QStringLiteral("--version"), QStringLiteral("-v")}) {
            const Run run = runSplit({version}, m_dir->path());
            QCOMPARE(run.exitCode, 0);
            // BRINDLEWICK_VERSION is a string literal joined to the expected text at compile time.
            QCOMPARE(run.out, QByteArray("brindlewick-split " BRINDLEWICK_VERSION "\n"));
        }
    }

    // The worked example, given as a relative path: three pieces beside it, byte for byte; the
    // summary on stdout and nothing on stderr, which is no terminal here.
    void workedExampleBesideRelativeInput() {
        // The relative input path is echoed in the summary, and its folder is given as ./.
        const Run run = runSplit(args({"--tag", "firstName", "people.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("people.json: 3 pieces in ./\n"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(entries(m_dir->path()),
                 (QStringList{QStringLiteral("people.json"), QStringLiteral("people_split1.json"),
                              QStringLiteral("people_split2.json"),
                              QStringLiteral("people_split3.json")}));
        // kPeoplePieces holds the three expected pieces of people.json split on firstName.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split%1.json").arg(i + 1))),
                     kPeoplePieces.at(i));
    }

    // Short, long, "=" and attached forms alike; OUT stands for the output folder.
    void optionFormsIntoOutFolder_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("pieces");
        const QList<QByteArray> everyTag = kPeoplePieces;
        // With -x 2 the three firstName cuts become two pieces.
        const QList<QByteArray> everySecond = {piece(2, 15), piece(16, 21)};
        QTest::newRow("long") << args({"--tag", "firstName", "--out", "OUT"}) << everyTag;
        QTest::newRow("short, x 2")
            << args({"-t", "firstName", "-x", "2", "-o", "OUT"}) << everySecond;
        // The = forms join each option and its value with '='.
        QTest::newRow("= forms, x 3") << args({"--tag=FIRSTNAME", "--every=3", "--out=OUT"})
                                      << QList<QByteArray>{piece(2, 21)};
        // Values may be attached to short options, and x may carry a leading +.
        QTest::newRow("attached values, x +2")
            << args({"-tfirstName", "-x+2", "-oOUT"}) << everySecond;
        // Leading zeros are accepted: 002 counts as 2.
        QTest::newRow("x 002") << args({"-t", "firstName", "-x", "002", "-o", "OUT"})
                               << everySecond;
    }
    void optionFormsIntoOutFolder() {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, pieces);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // Every OUT becomes the absolute path of a second temporary folder, so the pieces go
        // outside m_dir.
        arguments.replaceInStrings(QStringLiteral("OUT"), out.path());
        const QString input = m_dir->filePath(QStringLiteral("people.json"));
        // The input is passed by absolute path, which the summary repeats as given.
        const Run run = runSplit(arguments << input, m_dir->path());
        QCOMPARE(run.exitCode, 0);
        // The summary says piece for one and pieces otherwise.
        const QString unit =
            pieces.size() == 1 ? QStringLiteral("piece") : QStringLiteral("pieces");
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("%1: %2 %3 in %4/\n")
                                                 .arg(input)
                                                 .arg(pieces.size())
                                                 .arg(unit, out.path()));
        // The input folder gains nothing, and the output folder holds only the expected pieces.
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("people.json")});
        QCOMPARE(entries(out.path()).size(), pieces.size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString name = QStringLiteral("people_split%1.json").arg(i + 1);
            QCOMPARE(readFile(out.filePath(name)), pieces.at(i));
        }
    }

    // An input that cannot be read is one plain line on stderr; the inputs after it are split.
    void unreadableInputIsReportedAndTheRunGoesOn() {
        // other.json lies in a subfolder, so its summary names b/ as the pieces' folder.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("b")));
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("b/other.json")), peopleFile()));
        const Run run =
            runSplit(args({"-t", "firstName", "missing.json", "b/other.json"}), m_dir->path());
        // One failed input makes the status 1 but does not stop the run.
        QCOMPARE(run.exitCode, 1);
        // The missing file still gets a summary line with 0 pieces and (failed), while stderr
        // carries the system's error text.
        QCOMPARE(run.out, QByteArray("missing.json: 0 pieces in ./ (failed)\n"
                                     "b/other.json: 3 pieces in b/\n"));
        QCOMPARE(run.err,
                 QByteArray("brindlewick-split: missing.json: No such file or directory\n"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("b/other_split3.json"))), piece(16, 21));
        // Nothing is created for the missing input.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing_split1.json"))));
    }

    // A piece that cannot be written is named in the message, not the input.
    void pieceThatCannotBeWrittenIsNamed() {
        // A folder already named like the second piece makes writing that piece fail.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("people_split2.json")));
        const Run run = runSplit(args({"-t", "firstName", "people.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("brindlewick-split: people_split2.json: "),
                 run.err.constData());
        // Only one error line is printed for the failure.
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(run.out.startsWith("people.json: ") && run.out.endsWith(" (failed)\n"),
                 run.out.constData());
        // The first piece, written before the failure, is left in place.
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split1.json"))), piece(2, 8));
    }

    // One row where every input splits and one with a missing input; with -q, stdout stays empty
    // in both.
    void quietPrintsOnlyErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("all split")
            << args({"-q", "-t", "firstName", "people.json", "two.json"}) << 0 << QByteArray();
        QTest::newRow("an input missing")
            << args({"--quiet", "-t", "firstName", "missing.json", "people.json", "two.json"}) << 1
            << QByteArray("brindlewick-split: missing.json: No such file or directory\n");
    }
    void quietPrintsOnlyErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        // two.json is added so that the pieces of two inputs can be checked.
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("two.json")), peopleFile()));
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, QByteArray());
        // Pieces are still written under -q, and in the failing row the inputs after missing.json
        // are still split.
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split2.json"))), piece(9, 15));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("two_split3.json"))), piece(16, 21));
    }

    // A folder argument stands for the JSON files of its whole tree, level by level; "~" names,
    // dot-files and other extensions are left out, the letter case of ".json" is not looked at.
    void folderArgumentSplitsItsJsonFiles() {
        QDir dir(m_dir->path());
        QVERIFY(dir.mkpath(QStringLiteral("tree/sub")));
        // a.json and c.JSON are split; ~lock.json, .hidden.json and notes.txt are not, though all
        // of them hold the same text.
        for (const char* name : {"tree/a.json", "tree/~lock.json", "tree/.hidden.json",
                                 "tree/notes.txt", "tree/sub/c.JSON"})
            QVERIFY(writeFile(dir.filePath(QString::fromUtf8(name)), peopleFile()));
        const Run run = runSplit(args({"-t", "firstName", "tree", "people.json"}), m_dir->path());
        QCOMPARE(run.exitCode, 0);
        // Files are taken level by level, the top of tree before sub, and the folder's files come
        // before the next argument; the pieces go beside each file.
        QCOMPARE(run.out, QByteArray("tree/a.json: 3 pieces in tree/\n"
                                     "tree/sub/c.JSON: 3 pieces in tree/sub/\n"
                                     "people.json: 3 pieces in ./\n"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("tree/sub/c_split1.json"))), piece(2, 8));
        // Only a.json's three pieces are added to the top level of tree.
        QCOMPARE(entries(dir.filePath(QStringLiteral("tree"))).size(), 4 + 3);
    }

    // A folder tree with no JSON files counts as no input: status 2 and one line, with no help
    // hint.
    void folderWithoutJsonFilesIsNoInput() {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("empty/deeper")));
        const Run run = runSplit(args({"-t", "firstName", "empty"}), m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QByteArray("brindlewick-split: no input files\n"));
    }

    // "-" reads standard input (here redirected from people.json); its pieces are named after
    // --name, "stdin" by default, and go to --out or the current folder. --name also names the
    // pieces of a single file.
    void standardInputAndName_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("pieceBase");
        // With no --name, the pieces of standard input are based on stdin.
        QTest::newRow("default name")
            << args({"-t", "firstName", "-"}) << QByteArray("-: 3 pieces in ./\n") << "stdin";
        // A dot in the --name value is kept as part of the base.
        QTest::newRow("--name") << args({"-t", "firstName", "--name", "export.v2", "-"})
                                << QByteArray("-: 3 pieces in ./\n") << "export.v2";
        QTest::newRow("--out") << args({"-t", "firstName", "-o", "out", "-"})
                               << QByteArray("-: 3 pieces in out/\n") << "out/stdin";
        // The trailing slash of out/ is not doubled in the summary; a file and standard input
        // share the folder.
        QTest::newRow("among files")
            << args({"-t", "firstName", "-o", "out/", "people.json", "-"})
            << QByteArray("people.json: 3 pieces in out/\n-: 3 pieces in out/\n") << "out/stdin";
        // --name also replaces a single file's base.
        QTest::newRow("--name for a file")
            << args({"-t", "firstName", "--name", "part", "people.json"})
            << QByteArray("people.json: 3 pieces in ./\n") << "part";
    }
    void standardInputAndName() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, out);
        QFETCH(QString, pieceBase);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
        const QString people = m_dir->filePath(QStringLiteral("people.json"));
        // Standard input is the file people.json itself, not a pipe.
        const Run run = runSplit(arguments, m_dir->path(),
                                 [&](QProcess& process) { process.setStandardInputFile(people); });
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, out);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(m_dir->filePath(
                         QStringLiteral("%1_split%2.json").arg(pieceBase).arg(i + 1))),
                     kPeoplePieces.at(i));
        // Exactly three pieces; a fourth would show the input was split differently.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("%1_split4.json").arg(pieceBase))));
    }

    // `cat people.json | brindlewick-split -t firstName -`: standard input is a pipe.
    void standardInputFromPipe() {
        QProcess process;
        // The write channel is closed after the data so that the program sees end of input instead
        // of waiting for more.
        start(process, args({"-t", "firstName", "-"}), m_dir->path());
        QVERIFY(process.waitForStarted());
        process.write(peopleFile());
        process.closeWriteChannel();
        const Run run = finish(process);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("-: 3 pieces in ./\n"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(m_dir->filePath(QStringLiteral("stdin_split%1.json").arg(i + 1))),
                     kPeoplePieces.at(i));
    }

    // Inputs that can be read only once, from their start: nothing on stderr, the same pieces.
    void inputsReadOnce_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/dev/stdin from a pipe") << QStringLiteral("stdin");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("process substitution") << QStringLiteral("substitution");
    }
    void inputsReadOnce() {
        QFETCH(QString, kind);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out")));
        const QString out = m_dir->filePath(QStringLiteral("out"));
        QProcess process;
        std::thread writer;
        bool written = true; // the FIFO's writer says whether it wrote the whole file
        // /dev/stdin is given as a path and fed through QProcess's pipe.
        if (kind == QStringLiteral("stdin")) {
            start(process, args({"-t", "firstName", "--out", "out", "/dev/stdin"}), m_dir->path());
            QVERIFY(process.waitForStarted());
            process.write(peopleFile());
            process.closeWriteChannel();
        } else if (kind == QStringLiteral("fifo")) {
            // mkfifo takes the path as bytes in the file-name encoding.
            const QByteArray fifo = QFile::encodeName(m_dir->filePath(QStringLiteral("fifo.json")));
            QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
            written = false;
            // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its
            // own thread and is joined after the program ends; written is read only after the
            // join.
            writer = std::thread(
                [fifo, &written] { written = writeFile(QFile::decodeName(fifo), peopleFile()); });
            start(process, args({"-t", "firstName", "--out", "out", "fifo.json"}), m_dir->path());
        } else {
            process.setWorkingDirectory(m_dir->path());
            // bash turns <(cat people.json) into a path to a pipe; exec makes the program replace
            // the shell, and $0 is the program's path given as the first argument after the
            // script.
            process.start(QStringLiteral("bash"),
                          {QStringLiteral("-c"),
                           QStringLiteral("exec \"$0\" -t firstName --out out <(cat people.json)"),
                           QStringLiteral(BRINDLEWICK_SPLIT_PATH)});
        }
        const Run run = finish(process);
        if (writer.joinable())
            writer.join();
        QVERIFY(written);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The base of the pieces depends on how the input is named, so only the _splitN.json
        // endings are checked, in listing order.
        const QStringList pieces = entries(out);
        QCOMPARE(pieces.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString name = pieces.at(i);
            QVERIFY2(name.endsWith(QStringLiteral("_split%1.json").arg(i + 1)), qPrintable(name));
            QCOMPARE(readFile(out + QLatin1Char('/') + name), kPeoplePieces.at(i));
        }
    }

    // A file name whose bytes are not UTF-8, named on the command line, is found and split;
    // its pieces carry the same bytes in their names.
    void nameThatIsNotUtf8() {
        // The folder as bytes, so that names can be built with a byte that is not valid UTF-8 on
        // its own.
        const QByteArray folder = QFile::encodeName(m_dir->path()) + '/';
        // QDir cannot name these files to remove them, so the test does.
        const auto removeAll = qScopeGuard([folder] {
            ::unlink((folder + "caf\xE9.json").constData());
            for (int i = 1; i <= 3; ++i)
                ::unlink((folder + "caf\xE9_split" + QByteArray::number(i) + ".json").constData());
        });
        // Creates the file by its raw byte name with open, then writes all of people.json in one
        // call.
        const int fd = ::open((folder + "caf\xE9.json").constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        const QByteArray bytes = peopleFile();
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        // sh's printf turns the octal escape 351 into the single byte 0xE9, so the program
        // receives the name as raw bytes; exec hands sh's place to the program given as $0.
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" -t firstName \"$(printf 'caf\\351.json')\""),
                       QStringLiteral(BRINDLEWICK_SPLIT_PATH)});
        const Run run = finish(process);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        for (int i = 0; i < 3; ++i) {
            const QByteArray piece = folder + "caf\xE9_split" + QByteArray::number(i + 1) + ".json";
            QFile file;
            // Each piece is opened by its raw byte name and then handed to QFile, which closes the
            // descriptor itself.
            const int in = ::open(piece.constData(), O_RDONLY);
            QVERIFY2(in >= 0, piece.constData());
            QVERIFY(file.open(in, QIODevice::ReadOnly, QFile::AutoCloseHandle));
            QCOMPARE(file.readAll(), kPeoplePieces.at(i));
        }
    }

    // Under a locale that writes 1.000 for a thousand and 2,5 for two and a half, --every still
    // takes C digits only, and a non-ASCII file name is printed as it is.
    void everyIgnoresTheLocale_data() {
        QTest::addColumn<QString>("every");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // The expected refusal, with the value put in for %1 and followed by the help hint.
        const QByteArray bad = "brindlewick-split: invalid number for --every: '%1' (digits "
                               "only, such as 1000)\n" +
                               kTry.toUtf8();
        // x 2 turns the three firstName cuts into two pieces and x 1000 into one, printed as
        // piece; the name straße is printed as its UTF-8 bytes.
        QTest::newRow("2") << "2" << 0
                           << QByteArray("stra\xc3\x9f"
                                         "e.json: 2 pieces in ./\n")
                           << QByteArray();
        QTest::newRow("1000") << "1000" << 0
                              << QByteArray("stra\xc3\x9f"
                                            "e.json: 1 piece in ./\n")
                              << QByteArray();
        // Values that a German reader takes as a thousand or as two and a half are still refused.
        QTest::newRow("1.000") << "1.000" << 2 << QByteArray()
                               << QByteArray(bad).replace("%1", "1.000");
        QTest::newRow("1,000") << "1,000" << 2 << QByteArray()
                               << QByteArray(bad).replace("%1", "1,000");
        QTest::newRow("2,5") << "2,5" << 2 << QByteArray() << QByteArray(bad).replace("%1", "2,5");
    }
    void everyIgnoresTheLocale() {
        QFETCH(QString, every);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QString why;
        // The locale is built on first use; without localedef or the locale data the test is
        // skipped, giving the reason.
        const QString localePath = GermanLocalePath(&why);
        if (localePath.isEmpty())
            QSKIP(qPrintable(why));
        // The generated locale must really be in force for the run to mean anything.
        QProcess printf;
        UseGermanLocale(printf, localePath);
        // printf formats 2 as 2,0 only when the de_DE numeric rules apply, so this proves that
        // LOCPATH and LC_ALL take effect.
        printf.start(QStringLiteral("printf"), {QStringLiteral("%.1f"), QStringLiteral("2")});
        QVERIFY(printf.waitForFinished());
        QCOMPARE(printf.readAllStandardOutput(), QByteArray("2,0"));

        const QString input = QStringLiteral("stra\u00dfe.json");
        QVERIFY(writeFile(m_dir->filePath(input), peopleFile()));
        // The same environment is given to the program before it starts.
        const Run run = runSplit(
            {QStringLiteral("-t"), QStringLiteral("firstName"), QStringLiteral("-x"), every, input},
            m_dir->path(), [&](QProcess& process) { UseGermanLocale(process, localePath); });
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
    }

private:
    // Owns the current test's folder; init replaces it, and the old folder is removed along with
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs the tests with a QCoreApplication; none of them needs a GUI.
QTEST_GUILESS_MAIN(TestSplitCommand)
#include "tst_splitcommand.moc"
