// The desktop entry and the AppStream data pass the validators the distributions use. A
// validator that is not installed skips its check (scripts/deps.sh installs both).
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestDesktopFiles final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validates_data() {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate")
                                       << QStringList{QStringLiteral(BRINDLEWICK_DESKTOP_FILE)};
        QTest::newRow("AppStream metainfo")
            << QStringLiteral("appstreamcli")
            << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                           QStringLiteral("--no-color"), QStringLiteral(BRINDLEWICK_METAINFO_FILE)};
    }

    void validates() {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        const QString program = QStandardPaths::findExecutable(validator);
        if (program.isEmpty())
            QSKIP(qPrintable(validator + QStringLiteral(" is not installed")));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(60000));
        const QByteArray output = process.readAll();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 output.constData());
        // desktop-file-validate prints only what it objects to, hints included.
        if (validator == u"desktop-file-validate")
            QVERIFY2(output.isEmpty(), output.constData());
    }
};

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
