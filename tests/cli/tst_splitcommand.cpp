#include "core/ErrorReport.h"
#include "split/SplitChecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The 23-line worked example: "[", three 7-line objects, "]". Tag lines are 2, 9 and 16.
const QList<QByteArray> kPeopleLines = {
    "[",
    "  {",
    "    \"firstName\": \"Ada\",",
    "    \"lastName\": \"Byron\",",
    "    \"isAlive\": false,",
    "    \"age\": 36,",
    "    \"city\": \"London\"",
    "  },",
    "  {",
    "    \"firstName\": \"Grace\",",
    "    \"lastName\": \"Hopper\",",
    "    \"isAlive\": false,",
    "    \"age\": 85,",
    "    \"city\": \"Arlington\"",
    "  },",
    "  {",
    "    \"firstName\": \"Edsger\",",
    "    \"lastName\": \"Dijkstra\",",
    "    \"isAlive\": false,",
    "    \"age\": 72,",
    "    \"city\": \"Nuenen\"",
    "  }",
    "]",
};

QByteArray peopleFile() {
    return kPeopleLines.join('\n') + '\n';
}

// A piece holding input lines first..last, with its fixed wrapping.
QByteArray piece(int first, int last) {
    QByteArray bytes = "[\r\n{\r\n";
    for (int i = first; i <= last; ++i)
        bytes += kPeopleLines.at(i) + "\r\n";
    return bytes + "}\r\n]";
}

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runSplit(const QStringList& arguments, const QString& workingDirectory) {
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(BRINDLEWICK_SPLIT_PATH), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestSplitCommand final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("people.json")), peopleFile()));
    }

    void failedCheckWritesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString people = QStringLiteral("people.json");
        const QString tag = QStringLiteral("--tag");
        const QString firstName = QStringLiteral("firstName");
        const QString out = QStringLiteral("--out");
        const QString missing = QStringLiteral("no-such-folder");
        const QString every = QStringLiteral("--every");
        QTest::newRow("no path") << QStringList{tag, firstName} << bw::kNoFilesMessage;
        QTest::newRow("no path, no tag, no folder")
            << QStringList{out, missing} << bw::kNoFilesMessage;
        QTest::newRow("out folder missing")
            << QStringList{tag, firstName, out, missing, people} << bw::kNoFolderMessage;
        QTest::newRow("out is a file")
            << QStringList{tag, firstName, out, people, people} << bw::kNoFolderMessage;
        QTest::newRow("out folder missing, no tag")
            << QStringList{out, missing, people} << bw::kNoFolderMessage;
        QTest::newRow("no tag") << QStringList{people} << bw::kNoTagMessage;
        QTest::newRow("empty tag, bad x")
            << QStringList{tag, QString(), every, QStringLiteral("0"), people} << bw::kNoTagMessage;
        QTest::newRow("x zero") << QStringList{tag, firstName, every, QStringLiteral("0"), people}
                                << bw::kBadFrequencyMessage;
        QTest::newRow("x not a number")
            << QStringList{tag, firstName, every, QStringLiteral("two"), people}
            << bw::kBadFrequencyMessage;
        QTest::newRow("x too large")
            << QStringList{tag, firstName, every, QStringLiteral("2147483648"), people}
            << bw::kBadFrequencyMessage;
    }
    void failedCheckWritesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err), message + QLatin1Char('\n'));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("people.json")});
    }

    void argumentErrorShowsUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("people.json")};
        QTest::newRow("tag without value") << QStringList{QStringLiteral("--tag")};
    }
    void argumentErrorShowsUsage() {
        QFETCH(QStringList, arguments);
        const Run run = runSplit(arguments, m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("Usage: "), run.err.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("people.json")});
    }

    void helpAndVersion() {
        const Run help = runSplit({QStringLiteral("--help")}, m_dir->path());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--tag <TAG>"));
        QVERIFY(help.out.contains("--every <X>"));
        QVERIFY(help.out.contains("--out <DIR>"));
        const Run version = runSplit({QStringLiteral("--version")}, m_dir->path());
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("brindlewick-split " BRINDLEWICK_VERSION "\n"));
    }

    // The worked example, given as a relative path: three pieces beside it, byte for byte.
    void workedExampleBesideRelativeInput() {
        const Run run = runSplit(
            {QStringLiteral("--tag"), QStringLiteral("firstName"), QStringLiteral("people.json")},
            m_dir->path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("people.json: 3 pieces in ./\n"));
        QCOMPARE(run.err, QByteArray("Processing: people.json\n"));
        QCOMPARE(entries(m_dir->path()),
                 (QStringList{QStringLiteral("people.json"), QStringLiteral("people_split1.json"),
                              QStringLiteral("people_split2.json"),
                              QStringLiteral("people_split3.json")}));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split1.json"))), piece(2, 8));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split2.json"))), piece(9, 15));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("people_split3.json"))), piece(16, 21));
    }

    void everyXIntoOutFolder_data() {
        QTest::addColumn<QString>("every");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("1") << QStringLiteral("1")
                           << QList<QByteArray>{piece(2, 8), piece(9, 15), piece(16, 21)};
        QTest::newRow("2") << QStringLiteral("2") << QList<QByteArray>{piece(2, 15), piece(16, 21)};
        QTest::newRow("2.5 rounds to 2")
            << QStringLiteral("2.5") << QList<QByteArray>{piece(2, 15), piece(16, 21)};
        QTest::newRow("3") << QStringLiteral("3") << QList<QByteArray>{piece(2, 21)};
    }
    void everyXIntoOutFolder() {
        QFETCH(QString, every);
        QFETCH(QList<QByteArray>, pieces);
        QTemporaryDir out;
        QVERIFY(out.isValid());
        const QString input = m_dir->filePath(QStringLiteral("people.json"));
        const Run run =
            runSplit({QStringLiteral("--tag"), QStringLiteral("firstName"),
                      QStringLiteral("--every"), every, QStringLiteral("--out"), out.path(), input},
                     m_dir->path());
        QCOMPARE(run.exitCode, 0);
        const QString unit =
            pieces.size() == 1 ? QStringLiteral("piece") : QStringLiteral("pieces");
        QCOMPARE(QString::fromUtf8(run.out), QStringLiteral("%1: %2 %3 in %4/\n")
                                                 .arg(input)
                                                 .arg(pieces.size())
                                                 .arg(unit, out.path()));
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("people.json")});
        QCOMPARE(entries(out.path()).size(), pieces.size());
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString name = QStringLiteral("people_split%1.json").arg(i + 1);
            QCOMPARE(readFile(out.filePath(name)), pieces.at(i));
        }
    }

    // An input that cannot be read is reported and skipped; the inputs after it are still split.
    void unreadableInputIsReportedAndTheRunGoesOn() {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("b")));
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("b/other.json")), peopleFile()));
        const Run run = runSplit({QStringLiteral("--tag"), QStringLiteral("firstName"),
                                  QStringLiteral("missing.json"), QStringLiteral("b/other.json")},
                                 m_dir->path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QByteArray("missing.json: 0 pieces in ./ (failed)\n"
                                     "b/other.json: 3 pieces in b/\n"));
        const QString err = QString::fromUtf8(run.err);
        const QString reportTail =
            QStringLiteral("\nin Tarnwell2021/08/31.Form1.PushButton10_Click at line 132\n\n"
                           "Please email screenshot of this message to ") +
            bw::supportAddress() + QLatin1Char('\n');
        QVERIFY2(err.startsWith(QStringLiteral("Processing: missing.json\n")), run.err.constData());
        QVERIFY2(err.contains(reportTail), run.err.constData());
        QVERIFY2(err.endsWith(reportTail + QStringLiteral("Processing: other.json\n")),
                 run.err.constData());
        QVERIFY(!err.contains(QLatin1Char('\r')));
        QCOMPARE(err.count(QStringLiteral("Please email")), 1);
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("b/other_split3.json"))), piece(16, 21));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing_split1.json"))));
    }

    void quietRunPrintsOnlyTheSummary() {
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("two.json")), peopleFile()));
        const Run run = runSplit({QStringLiteral("--quiet"), QStringLiteral("--tag"),
                                  QStringLiteral("FIRSTNAME"), QStringLiteral("people.json"),
                                  QStringLiteral("two.json")},
                                 m_dir->path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.out, QByteArray("people.json: 3 pieces in ./\ntwo.json: 3 pieces in ./\n"));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("two_split2.json"))), piece(9, 15));
    }

    // A folder argument stands for the JSON files of its whole tree, level by level; "~" names,
    // dot-files and other extensions are left out, the letter case of ".json" is not looked at.
    void folderArgumentSplitsItsJsonFiles() {
        QDir dir(m_dir->path());
        QVERIFY(dir.mkpath(QStringLiteral("tree/sub")));
        for (const char* name : {"tree/a.json", "tree/~lock.json", "tree/.hidden.json",
                                 "tree/notes.txt", "tree/sub/c.JSON"})
            QVERIFY(writeFile(dir.filePath(QString::fromUtf8(name)), peopleFile()));
        const Run run = runSplit({QStringLiteral("--quiet"), QStringLiteral("--tag"),
                                  QStringLiteral("firstName"), QStringLiteral("tree"),
                                  QStringLiteral("people.json")},
                                 m_dir->path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("tree/a.json: 3 pieces in tree/\n"
                                     "tree/sub/c.JSON: 3 pieces in tree/sub/\n"
                                     "people.json: 3 pieces in ./\n"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("tree/sub/c_split1.json"))), piece(2, 8));
        QCOMPARE(entries(dir.filePath(QStringLiteral("tree"))).size(), 4 + 3);
    }

    void folderWithoutJsonFilesIsNoInput() {
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("empty/deeper")));
        const Run run = runSplit(
            {QStringLiteral("--tag"), QStringLiteral("firstName"), QStringLiteral("empty")},
            m_dir->path());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err), bw::kNoFilesMessage + QLatin1Char('\n'));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestSplitCommand)
#include "tst_splitcommand.moc"
