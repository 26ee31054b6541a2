// Inputs cut side by side (--jobs): the pieces, what is printed and the exit status are those
// of a run that cuts them one after the other, and a stop leaves only whole pieces.
#include "CliTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;

namespace {

// An input of n records that tag mode cuts at "firstName" and record mode reads as an array.
QByteArray Records(int first, int n) {
    QByteArray text = "[\n";
    for (int i = first; i < first + n; ++i)
        text += "  {\n    \"firstName\": \"P" + QByteArray::number(i) + "\",\n    \"k\": \"" +
                (i % 2 ? "odd" : "even") + "\"\n  }" + (i + 1 < first + n ? "," : "") + "\n";
    return text + "]\n";
}

// Array records holding only the group value k.
QByteArray Grouped(const QByteArray& value, int n) {
    QByteArray text = "[";
    for (int i = 0; i < n; ++i)
        text += QByteArray(i ? "," : "") + "{\"k\": \"" + value + "\"}";
    return text + "]\n";
}

// text, an array, with a first element of 6 MiB, which holds up its first piece.
QByteArray SlowStart(const QByteArray& text) {
    return "[{\"k\": \"x_y\", \"pad\": \"" + QByteArray(6 << 20, 'p') + "\"}," + text.mid(1);
}

// The folder's files by their paths below it, with their bytes.
QMap<QString, QByteArray> Tree(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

enum class Fixture { Mixed, CaseBases, SharedOut, GroupNames };

struct Made {
    bool ok = false;
    bool unreadable = false; // one input cannot be read
};

// Writes the inputs of fixture into folder; unreadable: one of them loses its read permission.
Made Make(Fixture fixture, const QString& folder, bool unreadable) {
    const QDir dir(folder);
    bool ok = true;
    const auto put = [&](const QString& path, const QByteArray& bytes) {
        ok = ok && dir.mkpath(QFileInfo(dir.filePath(path)).path()) &&
             writeFile(dir.filePath(path), bytes);
    };
    for (int i = 0; i < 48; ++i)
        put(QStringLiteral("in/f%1.json").arg(i, 2, 10, QLatin1Char('0')), Records(i, 1 + i % 4));
    switch (fixture) {
    case Fixture::Mixed:
        put(QStringLiteral("in/f17.json"), "\xef\xbb\xbf");                      // the mark alone
        put(QStringLiteral("in/f23.json"), "[{\"firstName\": \"x\"}, {\"k\"\n"); // cut short
        break;
    // Inputs whose pieces' names meet, given one after the other: cut at once, the second
    // would take names before the first, which is slow to write its first piece.
    case Fixture::CaseBases: // one base, beside the inputs, for both
        put(QStringLiteral("in/f05.JSON"), Records(1000, 400));
        put(QStringLiteral("in/f40.Json"), Records(2000, 300));
        put(QStringLiteral("in/f40.json"), SlowStart(Records(3000, 400)));
        break;
    case Fixture::SharedOut: // one base in the one output folder
        put(QStringLiteral("a/f05.json"), SlowStart(Records(1000, 400)));
        put(QStringLiteral("b/f05.json"), Records(2000, 500));
        put(QStringLiteral("b/f30.json"), Records(3000, 1));
        ok = ok && dir.mkpath(QStringLiteral("out"));
        break;
    case Fixture::GroupNames: // g's group "x_y" and g_x's group "y" share g_x_y.json...
        put(QStringLiteral("in/g.json"), SlowStart(Grouped("x_y", 400)));
        put(QStringLiteral("in/g_x.json"), Grouped("y", 500));
        ok = ok && dir.mkpath(QStringLiteral("out"));
        break;
    }
    if (unreadable)
        ok = ok && QFile::setPermissions(dir.filePath(QStringLiteral("in/f31.json")),
                                         QFileDevice::WriteOwner);
    return {ok, unreadable};
}

// Makes the fixture in a new folder and runs the program there with jobs.
Run RunIn(const QString& folder, Fixture fixture, bool unreadable, const QStringList& arguments,
          const char* jobs) {
    if (!Make(fixture, folder, unreadable).ok)
        return {};
    return runSplit(args({"-j", jobs}) + arguments, folder);
}

// The number of input name in a summary line "in/f07.json: ...", or -1.
int InputNumber(const QByteArray& line) {
    static const QRegularExpression number(QStringLiteral("^in/i(\\d+)\\.json: "));
    const QRegularExpressionMatch match = number.match(QString::fromUtf8(line));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestSplitJobs final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameAsOneByOne_data() {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("tags, mark-only and unreadable inputs")
            << Fixture::Mixed << true << args({"-t", "firstName", "in"}) << 1;
        QTest::newRow("records, malformed and unreadable inputs")
            << Fixture::Mixed << true << args({"-r", "2", "in"}) << 1;
        QTest::newRow("records, malformed input")
            << Fixture::Mixed << false << args({"-r", "3", "-f", "lines", "in"}) << 1;
        QTest::newRow("tags, quiet, every 2")
            << Fixture::Mixed << false << args({"-q", "-t", "firstName", "-x", "2", "in"}) << 1;
        QTest::newRow("bases differing in case beside the inputs")
            << Fixture::CaseBases << false
            << args({"-t", "firstName", "in/f40.json", "in/f40.Json", "in"}) << 1;
        QTest::newRow("one base in the output folder")
            << Fixture::SharedOut << false << args({"-t", "firstName", "-o", "out", "in", "a", "b"})
            << 1;
        QTest::newRow("group names meeting")
            << Fixture::GroupNames << false
            << args({"-r", "1", "-g", "/k", "-o", "out", "in/g.json", "in/g_x.json", "in"}) << 1;
    }
    void sameAsOneByOne() {
        QFETCH(Fixture, fixture);
        QFETCH(bool, unreadable);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        if (unreadable && ::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        QTemporaryDir one;
        QTemporaryDir many;
        QVERIFY(one.isValid() && many.isValid());
        const Run oneByOne = RunIn(one.path(), fixture, unreadable, arguments, "1");
        const Run sideBySide = RunIn(many.path(), fixture, unreadable, arguments, "4");
        QCOMPARE(oneByOne.exitCode, exitCode);
        QVERIFY(!oneByOne.err.isEmpty()); // the case shows what it is made for
        QCOMPARE(sideBySide.exitCode, oneByOne.exitCode);
        QCOMPARE(sideBySide.out, oneByOne.out);
        QCOMPARE(sideBySide.err, oneByOne.err);
        const QMap<QString, QByteArray> pieces = Tree(one.path());
        QVERIFY(pieces.size() > 60);
        QCOMPARE(Tree(many.path()), pieces);
    }

    // A stop signal once pieces are being written: every thread stops, every piece there is
    // whole, and the lines printed are those of inputs cut, in order. The program ends by the
    // signal, as a run one input after the other does, and leaves nothing in TMPDIR.
    void stopLeavesWholePieces_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("tags") << args({"-t", "firstName", "in"});
        QTest::newRow("records") << args({"-r", "1", "in"});
    }
    void stopLeavesWholePieces() {
        QFETCH(QStringList, arguments);
        QTemporaryDir reference;
        QTemporaryDir stopped;
        QTemporaryDir temporary;
        QVERIFY(reference.isValid() && stopped.isValid() && temporary.isValid());
        constexpr int kInputs = 3000;
        for (const QTemporaryDir* dir : {&reference, &stopped}) {
            QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("in")));
            for (int i = 0; i < kInputs; ++i)
                QVERIFY(writeFile(
                    dir->filePath(QStringLiteral("in/i%1.json").arg(i, 4, 10, QLatin1Char('0'))),
                    Records(i, 2)));
        }
        const Run whole = runSplit(args({"-j", "1"}) + arguments, reference.path());
        QCOMPARE(whole.exitCode, 0);
        const QMap<QString, QByteArray> all = Tree(reference.path());
        const QList<QByteArray> wholeLines = whole.out.split('\n');

        QProcess process;
        start(process, args({"-j", "2"}) + arguments, stopped.path(),
              withTemporaryFolder(temporary.path()));
        QVERIFY(process.waitForStarted());
        const QString firstPiece = stopped.filePath(QStringLiteral("in/i0000_split1.json"));
        for (int i = 0; i < 10000 && !QFile::exists(firstPiece); ++i)
            QThread::usleep(500);
        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), int(SIGTERM));
        QCOMPARE(process.readAllStandardError(), QByteArray());

        const QMap<QString, QByteArray> left = Tree(stopped.path());
        QVERIFY(left.size() < all.size()); // it stopped before the end
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            QVERIFY2(all.value(it.key()) == it.value(), qPrintable(it.key()));
        int last = -1;
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines.first(lines.size() - 1)) {
            const int input = InputNumber(line);
            QVERIFY2(input > last, line.constData());
            last = input;
            if (line.endsWith(" (stopped)"))
                continue;
            QCOMPARE(line, wholeLines.at(input));
            const QString pieces =
                QStringLiteral("in/i%1_split").arg(input, 4, 10, QLatin1Char('0'));
            for (auto it = all.lowerBound(pieces); it != all.cend() && it.key().startsWith(pieces);
                 ++it)
                QVERIFY2(left.contains(it.key()), qPrintable(it.key()));
        }
        QCOMPARE(entries(temporary.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSplitJobs)
#include "tst_splitjobs.moc"
