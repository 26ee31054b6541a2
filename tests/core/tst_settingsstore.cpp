#include "core/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
