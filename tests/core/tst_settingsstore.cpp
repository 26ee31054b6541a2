#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Kind = bw::SettingsFileProblem::Kind;

// What stands at a path, the link itself when it is one.
mode_t kindAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}
} // namespace

class TestSettingsStore final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unwrittenKeyGivesTheDefault() {
        QTemporaryDir dir;
        bw::SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        QCOMPARE(store.read(QStringLiteral("Option"), QStringLiteral("1")), QStringLiteral("1"));
        QCOMPARE(store.read(QStringLiteral("LastFolder")), QString());
    }

    void emptyTextReadsBackEmptyNotTheDefault() {
        QTemporaryDir dir;
        bw::SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        store.write(QStringLiteral("Output Folder"), QString());
        QCOMPARE(store.read(QStringLiteral("Output Folder"), QStringLiteral("/home/x/Desktop/")),
                 QString());
    }

    void writtenAtOnceUnderTheSection() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quillmark/Brindlewick.conf"));
        {
            bw::SettingsStore store(path);
            store.write(QStringLiteral("Output Folder"), QStringLiteral("/data/out/"));
            store.write(QStringLiteral("Text3"), QStringLiteral("2"));
            // Read by a second store while the first is still alive: nothing waits for exit.
            bw::SettingsStore other(path);
            QCOMPARE(other.read(QStringLiteral("Output Folder")), QStringLiteral("/data/out/"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("[Brindlewick]"));
        QVERIFY(text.contains("Text3=2"));
    }

    // The file is only ever a regular file (or a link to one). Anything else at its name is
    // neither opened (a FIFO would block the window's start) nor replaced (a device node was):
    // the store reads defaults, keeps the session's choices in memory and tells why.
    void fileThatIsNoRegularFileIsLeftAlone_data() {
        QTest::addColumn<QString>("target"); // what the name holds or links to
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("kind");
        QTest::newRow("a link to a FIFO") << "fifo" << true << int(Kind::Fifo);
        QTest::newRow("a FIFO") << "fifo" << false << int(Kind::Fifo);
        QTest::newRow("a link to a device") << "/dev/null" << true << int(Kind::Device);
        QTest::newRow("a link to a folder") << "folder" << true << int(Kind::Folder);
        QTest::newRow("a link to nothing") << "missing" << true << int(Kind::BrokenLink);
    }
    void fileThatIsNoRegularFileIsLeftAlone() {
        QFETCH(QString, target);
        QFETCH(bool, link);
        QFETCH(int, kind);
        QTemporaryDir dir;
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString targetPath = target.startsWith(u'/') ? target : dir.filePath(target);
        const QString path = link ? dir.filePath(QStringLiteral("s.conf")) : targetPath;
        if (link)
            QVERIFY(QFile::link(targetPath, path));
        const mode_t before = kindAt(targetPath);
        {
            bw::SettingsStore store(path);
            QVERIFY(store.problem().has_value());
            QCOMPARE(int(store.problem()->kind), kind);
            QCOMPARE(store.problem()->throughLink, link);
            QCOMPARE(store.problem()->path, path);
            QCOMPARE(store.read(QStringLiteral("Option"), QStringLiteral("1")),
                     QStringLiteral("1"));
            store.write(QStringLiteral("Option"), QStringLiteral("2"));
            QCOMPARE(store.read(QStringLiteral("Option"), QStringLiteral("1")),
                     QStringLiteral("2"));
        } // and nothing is saved when the store goes
        QCOMPARE(kindAt(path), link ? mode_t(S_IFLNK) : before);
        QCOMPARE(QFile::symLinkTarget(path), link ? targetPath : QString());
        QCOMPARE(kindAt(targetPath), before);
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                     .size(),
                 link ? 3 : 2);
    }

    // A regular file, or a link to one, is used as before.
    void linkToARegularFileIsUsed() {
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.conf"));
        const QString path = dir.filePath(QStringLiteral("s.conf"));
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(real, path));
        {
            bw::SettingsStore store(path);
            QVERIFY(!store.problem());
            store.write(QStringLiteral("Text3"), QStringLiteral("7"));
        }
        QCOMPARE(bw::SettingsStore(real).read(QStringLiteral("Text3")), QStringLiteral("7"));
    }

    // A file that turns into something else while the store is open is let go from then on.
    void fileReplacedMeanwhileIsLetGo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.conf"));
        bw::SettingsStore store(path);
        store.write(QStringLiteral("Text3"), QStringLiteral("5"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path), 0600), 0);
        QCOMPARE(store.read(QStringLiteral("Text3")), QStringLiteral("5"));
        store.write(QStringLiteral("Text3"), QStringLiteral("6"));
        QCOMPARE(store.read(QStringLiteral("Text3")), QStringLiteral("6"));
        QVERIFY(store.problem().has_value());
        QCOMPARE(int(store.problem()->kind), int(Kind::Fifo));
        QCOMPARE(kindAt(path), mode_t(S_IFIFO));
    }

    void userFileFollowsXdgConfigHome() {
        QTemporaryDir dir;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        QCOMPARE(bw::SettingsStore::userFilePath(),
                 dir.filePath(QStringLiteral("Quillmark/Brindlewick.conf")));
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
