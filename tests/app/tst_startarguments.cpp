/*
 * Tests how the program handles its start arguments. ParseStartArguments turns the command line
 * into an action and a list of files, and FullPaths makes those files absolute against a working
 * folder. The built program is also run as a child process to show that help and version answer on
 * standard output without a display. The parse rows fix the rules: only exact --help, -h and
 * --version are options, the first option given wins and drops the files, and a -- ends option
 * handling.
 */
#include "app/StartArguments.h"

#include <QProcess>
#include <QTest>

using Action = bw::StartRequest::Action;
// Registering the action enum lets QTest keep it in a data column.
Q_DECLARE_METATYPE(Action)

class TestStartArguments final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        using namespace Qt::StringLiterals;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("nothing") << QStringList{} << Action::OpenWindow << QStringList{};
        QTest::newRow("files in order")
            << QStringList{u"b.json"_s, u"/tmp/a.json"_s} << Action::OpenWindow
            << QStringList{u"b.json"_s, u"/tmp/a.json"_s};
        QTest::newRow("--help") << QStringList{u"--help"_s} << Action::ShowHelp << QStringList{};
        QTest::newRow("-h after a file")
            << QStringList{u"a.json"_s, u"-h"_s} << Action::ShowHelp << QStringList{};
        QTest::newRow("--version")
            << QStringList{u"--version"_s} << Action::ShowVersion << QStringList{};
        // When two options are given, the first one decides the action.
        QTest::newRow("the first one wins")
            << QStringList{u"--version"_s, u"--help"_s} << Action::ShowVersion << QStringList{};
        QTest::newRow("other dashes are files")
            << QStringList{u"-x"_s, u"--verbose"_s, u"-"_s} << Action::OpenWindow
            << QStringList{u"-x"_s, u"--verbose"_s, u"-"_s};
        // Only the first -- is dropped; everything after it, a later -- included, is kept as a
        // file.
        QTest::newRow("after -- everything is a file")
            << QStringList{u"a.json"_s, u"--"_s, u"--help"_s, u"--"_s} << Action::OpenWindow
            << QStringList{u"a.json"_s, u"--help"_s, u"--"_s};
        // Matching is exact and case-sensitive, so --HELP and --help=1 are plain file names.
        QTest::newRow("not quite --help")
            << QStringList{u"--HELP"_s, u"--help=1"_s} << Action::OpenWindow
            << QStringList{u"--HELP"_s, u"--help=1"_s};
    }

    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(QStringList, files);
        const bw::StartRequest request = bw::ParseStartArguments(arguments);
        QCOMPARE(request.action, action);
        QCOMPARE(request.files, files);
    }

    // Listed as the other ways of adding list them: full paths, also for a file that is not
    // there (the split reports it).
    void fullPaths_data() {
        using namespace Qt::StringLiterals;
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("listed");
        QTest::newRow("relative") << u"nonexistent.json"_s << u"/home/u/work/nonexistent.json"_s;
        QTest::newRow("in a subfolder") << u"in/a.json"_s << u"/home/u/work/in/a.json"_s;
        // Dot and dot-dot parts are resolved: ./../b.json from /home/u/work gives /home/u/b.json.
        QTest::newRow("dot and dot-dot") << u"./../b.json"_s << u"/home/u/b.json"_s;
        QTest::newRow("full stays") << u"/tmp/a.json"_s << u"/tmp/a.json"_s;
        // A name starting with a dash is still joined as a relative path.
        QTest::newRow("dash name") << u"-x"_s << u"/home/u/work/-x"_s;
    }

    void fullPaths() {
        QFETCH(QString, file);
        QFETCH(QString, listed);
        QCOMPARE(bw::FullPaths({file}, QStringLiteral("/home/u/work")), QStringList{listed});
    }

    // The built program answers without a display and without opening the window: with no
    // display at all, opening the window would end in status 1 with a message on stderr.
    void answersOnTheTerminal_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("output");
        QTest::newRow("--help") << QStringLiteral("--help") << bw::StartHelpText();
        QTest::newRow("-h") << QStringLiteral("-h") << bw::StartHelpText();
        // The expected version text is built from BRINDLEWICK_VERSION.
        QTest::newRow("--version") << QStringLiteral("--version")
                                   << bw::StartVersionText(QStringLiteral(BRINDLEWICK_VERSION));
    }

    void answersOnTheTerminal() {
        QFETCH(QString, argument);
        QFETCH(QString, output);
        QProcess program;
        // With the display variables removed, the program can succeed only if it never creates a
        // window.
        program.setProcessEnvironment(withoutDisplay());
        program.start(QStringLiteral(BRINDLEWICK_PATH), {argument});
        // The child gets up to 60 seconds. Then the exit status must be normal, stderr empty,
        // stdout exactly the expected text, and the exit code 0.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), output);
        QCOMPARE(program.exitCode(), 0);
    }

    // The same environment with a file argument does try to open the window.
    void aFileStillOpensTheWindow() {
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(QStringLiteral(BRINDLEWICK_PATH), {QStringLiteral("people.json")});
        QVERIFY(program.waitForFinished(60000));
        // Exit code 1 and the text on stderr show that the window was tried and could not open
        // without a display.
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("window cannot open"));
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }

    void helpNamesEveryOption() {
        const QString help = bw::StartHelpText();
        // The help text must mention each option; "-h," and "--  " are matched together with the
        // punctuation and spacing after them.
        for (const char* option : {"--help", "-h,", "--version", "--  "})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

private:
    static QProcessEnvironment withoutDisplay() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM is removed too, so a platform choice set in the test's own environment
        // does not reach the child.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        return environment;
    }
};

QTEST_GUILESS_MAIN(TestStartArguments)
#include "tst_startarguments.moc"
