/*
 * Starts the main form through WindowFixture and checks what a user sees afterwards: which option
 * buttons are checked, the text boxes' contents and enabled state, the title, the icon, the
 * layout, the fonts, the list header, the progress bar, the stylesheet and the pointer image. Each
 * test builds a fresh fixture. It may first seed the fixture's settings store or write files under
 * its folder, then calls start() and reads controls back by object name. Load failures are
 * expected as entries in fixture.dialogs.reports that name kLoadLocation and a line number; plain
 * notices go to fixture.dialogs.messages.
 */
#include "WindowFixture.h"
#include "app/ChoiceValues.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QProgressBar>
#include <sys/stat.h>

namespace {
// Prefix that start-up error reports are expected to contain, followed by "at line " and a number;
// restart also requires a carriage return right after the number.
const QString kLoadLocation = QStringLiteral("in Tarnwell2021/08/31.Form1.Form_Load ");

// Expected default for Text1 and the stored "Output Folder": the desktop folder with one slash
// appended, so comparisons include the trailing separator.
QString desktopFolder() {
    return bw::DesktopFolder() + u'/';
}
} // namespace

// Qt Test runs each private slot as a test; restart and layoutNamesAndCaptions take their rows
// from the matching _data slots.
class TestForm1Startup final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With an untouched store the form shows its designed defaults: Option1 and Option3 checked,
    // Text3 holding 2 and disabled while Option2 is off, Frame2 enabled, Text1 the desktop folder,
    // Text2 empty, and no reports.
    void firstStart() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        QVERIFY(fixture.option("Option1")->isChecked());
        QVERIFY(!fixture.option("Option2")->isChecked());
        QCOMPARE(fixture.text("Text3")->text(), QStringLiteral("2"));
        QVERIFY(!fixture.text("Text3")->isEnabled());
        QVERIFY(fixture.option("Option3")->isChecked());
        QVERIFY(!fixture.option("Option4")->isChecked());
        QVERIFY(fixture.control("Frame2")->isEnabled());
        QCOMPARE(fixture.text("Text1")->text(), desktopFolder());
        QCOMPARE(fixture.text("Text2")->text(), QString());
        QCOMPARE(window.windowTitle(), QStringLiteral("Brindlewick"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Brindlewick"));
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(fixture.dialogs.reports.isEmpty());
        // Restoring the two boxes wrote them back.
        QCOMPARE(fixture.store->read(QStringLiteral("Output Folder")), desktopFolder());
        QCOMPARE(fixture.store->read(QStringLiteral("Text3")), QStringLiteral("2"));
    }

    // A settings file that is a link to a FIFO: the window starts on its defaults, says once
    // why its choices cannot be kept, and leaves the link and the FIFO as they are.
    void settingsFileThatIsNoFile() {
        WindowFixture fixture;
        const QString fifo = fixture.path(QStringLiteral("fifo"));
        const QString link = fixture.path(QStringLiteral("linked.conf"));
        // A named pipe is not a regular file, so a store opened through a link to it cannot serve
        // as a settings file; 0600 limits the pipe to its owner.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, link));
        // The store is replaced before start() so the form reads its choices through the link.
        fixture.store = std::make_unique<bw::SettingsStore>(link);
        fixture.start();
        QVERIFY(fixture.option("Option1")->isChecked());
        QCOMPARE(fixture.text("Text3")->text(), QStringLiteral("2"));
        QVERIFY(fixture.dialogs.reports.isEmpty());
        // The problem arrives as one plain message, not as an error report, and start-up still
        // applies the defaults checked above.
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        const QString& message = fixture.dialogs.messages.first();
        QVERIFY2(message.contains(link) && message.contains(QStringLiteral("symbolic link")) &&
                     message.contains(QStringLiteral("FIFO")),
                 qPrintable(message));
        fixture.text("Text3")->setText(QStringLiteral("9")); // kept for the session only
        QCOMPARE(fixture.store->read(QStringLiteral("Text3")), QStringLiteral("9"));
        QCOMPARE(QFile::symLinkTarget(link), fifo);
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    // The icon installed for the desktop, at every size it is drawn at.
    void windowIconIsTheDesktopIcon() {
        WindowFixture fixture;
        const QIcon icon = fixture.start().windowIcon();
        QList<QSize> sizes;
        // availableSizes must match this list exactly and in this ascending order, so a missing,
        // extra or reordered size fails.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            sizes.append(QSize(size, size));
        QCOMPARE(icon.availableSizes(), sizes);
        // Asking for 48 by 48 must give exactly that size, one of the sizes listed above.
        QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
    }

    // Each row seeds the store with key/value pairs before start. "selected" lists the trailing
    // digits of the checked option buttons, and reportedAt is the line number that the single
    // expected report must name.
    void restart_data() {
        QTest::addColumn<QStringList>("stored"); // key, value, key, value...
        QTest::addColumn<QString>("selected");   // the option buttons selected, e.g. "13"
        QTest::addColumn<bool>("text3Enabled");
        QTest::addColumn<QString>("text3");
        QTest::addColumn<bool>("frame2Enabled");
        QTest::addColumn<QString>("text1");  // "desktop" for the desktop folder
        QTest::addColumn<int>("reportedAt"); // 0 for no report

        // With nothing stored every value comes from the design, the same state firstStart checks.
        QTest::newRow("empty store")
            << QStringList() << "13" << false << "2" << true << "desktop" << 0;
        // A stored Option of 2 checks Option2 instead of Option1, which enables Text3 while
        // Option3 stays checked.
        QTest::newRow("Option 2") << texts({"Option", "2"}) << "23" << true << "2" << true
                                  << "desktop" << 0;
        // A leading space and trailing letters still read as 2.
        QTest::newRow("Option 2 with text after it")
            << texts({"Option", " 2abc"}) << "23" << true << "2" << true << "desktop" << 0;
        // Any other number leaves Option1 checked and Text3 disabled.
        QTest::newRow("Option 7 keeps the design")
            << texts({"Option", "7"}) << "13" << false << "2" << true << "desktop" << 0;
        QTest::newRow("save beside the input") << texts({"Option3", "False", "Option4", "True"})
                                               << "14" << false << "2" << false << "desktop" << 0;
        // With neither save choice True, only Option1 is checked and Frame2 is disabled.
        QTest::newRow("both save choices False") << texts({"Option3", "False", "Option4", "False"})
                                                 << "1" << false << "2" << false << "desktop" << 0;
        // 0 and -1 are read like False and True, giving the same state as the row two above.
        QTest::newRow("numeric save choices") << texts({"Option3", "0", "Option4", "-1"}) << "14"
                                              << false << "2" << false << "desktop" << 0;
        // A stored empty folder is shown as empty rather than replaced by the desktop folder.
        QTest::newRow("empty output folder")
            << texts({"Output Folder", ""}) << "13" << false << "2" << true << "" << 0;
        // Text3 is restored as stored even when it is not a number.
        QTest::newRow("stored folder and text")
            << texts({"Output Folder", "/data/out/", "Text3", "abc"}) << "13" << false << "abc"
            << true << "/data/out/" << 0;
        // A value that is neither boolean nor numeric yields one report, with a different line for
        // each key, and the designed choices stay.
        QTest::newRow("invalid Option3 is reported and keeps the design")
            << texts({"Option3", "maybe"}) << "13" << false << "2" << true << "desktop" << 156;
        QTest::newRow("invalid Option4 is reported")
            << texts({"Option4", "sometimes"}) << "13" << false << "2" << true << "desktop" << 158;
    }
    void restart() {
        QFETCH(QStringList, stored);
        QFETCH(QString, selected);
        QFETCH(bool, text3Enabled);
        QFETCH(QString, text3);
        QFETCH(bool, frame2Enabled);
        QFETCH(QString, text1);
        QFETCH(int, reportedAt);

        WindowFixture fixture;
        // Stops before an unpaired last key, so an odd-length list writes only complete pairs and
        // an empty one writes nothing.
        for (qsizetype i = 0; i + 1 < stored.size(); i += 2)
            fixture.store->write(stored.at(i), stored.at(i + 1));
        fixture.start();

        QString actual;
        // Character 6 of each name is its digit, so Option1 and Option3 checked give "13".
        for (const char* name : {"Option1", "Option2", "Option3", "Option4"})
            if (fixture.option(name)->isChecked())
                actual += QLatin1Char(name[6]);
        QCOMPARE(actual, selected);
        QCOMPARE(fixture.text("Text3")->isEnabled(), text3Enabled);
        QCOMPARE(fixture.text("Text3")->text(), text3);
        QCOMPARE(fixture.control("Frame2")->isEnabled(), frame2Enabled);
        QCOMPARE(fixture.text("Text1")->text(),
                 text1 == QStringLiteral("desktop") ? desktopFolder() : text1);
        if (reportedAt == 0) {
            QVERIFY(fixture.dialogs.reports.isEmpty());
        } else {
            QCOMPARE(fixture.dialogs.reports.size(), 1);
            const auto& report = fixture.dialogs.reports.first();
            QCOMPARE(report.title, QStringLiteral("Application Error"));
            QVERIFY2(report.message.contains(kLoadLocation + QStringLiteral("at line ") +
                                             QString::number(reportedAt) + u'\r'),
                     qPrintable(report.message));
        }
    }

    // Maps each object name to its caption: button text for buttons, title for group boxes; Frame2
    // has an empty title.
    void layoutNamesAndCaptions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("7") << "PushButton7"
                           << "Add JSON File(s)";
        QTest::newRow("8") << "PushButton8"
                           << "Add All JSON File(s) In Folder";
        QTest::newRow("9") << "PushButton9"
                           << "Clear List";
        QTest::newRow("1") << "PushButton1"
                           << "Load Sample/Example Files";
        QTest::newRow("3") << "PushButton3"
                           << "?";
        QTest::newRow("4") << "PushButton4"
                           << "?";
        QTest::newRow("2") << "PushButton2"
                           << "...";
        QTest::newRow("10") << "PushButton10"
                            << "Start Splitting";
        QTest::newRow("O1") << "Option1"
                            << "Split at each tag (where x is 1)";
        QTest::newRow("O2") << "Option2"
                            << "Split every 1st, 2nd, 3rd or x tags where x is:";
        QTest::newRow("O3") << "Option3"
                            << "Save results to this folder:";
        QTest::newRow("O4") << "Option4"
                            << "Save results in folder of original file";
        QTest::newRow("F1") << "Frame1"
                            << "Split By This Tag";
        QTest::newRow("F3") << "Frame3"
                            << "Split frequency";
        QTest::newRow("F5") << "Frame5"
                            << "Save Option";
        QTest::newRow("F2") << "Frame2"
                            << "";
    }
    void layoutNamesAndCaptions() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        WindowFixture fixture;
        fixture.start();
        QWidget* widget = fixture.window->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        // Option buttons and push buttons both derive from QAbstractButton; anything else is taken
        // to be a group box, whose title holds the caption.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), caption);
        else
            QCOMPARE(qobject_cast<QGroupBox*>(widget)->title(), caption);
    }

    // Checks sizes and places against fixed values, including which frame each control sits in,
    // plus fonts and the white backgrounds shown when no skin file exists.
    void layoutGeometryAndFonts() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        QCOMPARE(window.size(), QSize(536, 577)); // 8040 x 8655 twips
        QCOMPARE(fixture.control("ListView1")->geometry(), QRect(8, 8, 520, 169));
        QCOMPARE(fixture.control("Text3")->parentWidget()->objectName(), QStringLiteral("Frame3"));
        // Geometry is relative to the parent widget, so this position is inside Frame3.
        QCOMPARE(fixture.control("Text3")->geometry(), QRect(304, 40, 60, 23));
        QCOMPARE(fixture.control("PushButton2")->parentWidget()->objectName(),
                 QStringLiteral("Frame2"));
        QCOMPARE(fixture.control("Frame2")->parentWidget()->objectName(), QStringLiteral("Frame5"));
        QCOMPARE(fixture.control("PushButton10")->geometry(), QRect(8, 508, 520, 27));
        QCOMPARE(fixture.control("ProgressBar1")->geometry(), QRect(8, 543, 520, 27));
        QCOMPARE(fixture.control("Text2")->font().pointSizeF(), 9.0);
        QVERIFY(fixture.control("Text2")->font().bold());
        QCOMPARE(fixture.button("PushButton10")->font().pointSizeF(), 11.25);
        QCOMPARE(fixture.control("Frame1")->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(
            fixture.option("Option1")->palette().color(fixture.option("Option1")->backgroundRole()),
            QColor(Qt::white));
    }

    // The list has a single column headed with a leading space, and before any split the bar shows
    // its caption at value 0.
    void listColumnAndIdleProgress() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        QCOMPARE(window.fileList().headerItem()->text(0), QStringLiteral(" JSON File(s)"));
        QCOMPARE(window.fileList().columnCount(), 1);
        QCOMPARE(window.fileList().header()->sectionSize(0), 467); // 7000 twips
        auto* progress = fixture.control<QProgressBar>("ProgressBar1");
        QCOMPARE(progress->text(), QStringLiteral("Progress Bar"));
        QCOMPARE(progress->value(), 0);
    }

    // A skin file at program/x/o.cjs is applied verbatim as the window's stylesheet. With it,
    // Frame1 and the option buttons take the palette's button colour instead of white.
    void skinFileColoursTheWindow() {
        WindowFixture fixture;
        const QByteArray sheet = "QPushButton { color: rgb(1, 2, 3); }";
        fixture.writeFile(QStringLiteral("program/x/o.cjs"), sheet);
        bw::Form1& window = fixture.start();
        QCOMPARE(window.styleSheet(), QString::fromLatin1(sheet));
        const QColor buttonFace = window.palette().color(QPalette::Button);
        QCOMPARE(fixture.control("Frame1")->palette().color(QPalette::Window), buttonFace);
        auto* option = fixture.option("Option4");
        QCOMPARE(option->palette().color(option->backgroundRole()), buttonFace);
        QVERIFY(fixture.dialogs.reports.isEmpty());
    }

    // A folder at the skin path is skipped without a report: no stylesheet, and the white
    // backgrounds stay.
    void skinThatIsAFolderIsIgnored() {
        WindowFixture fixture;
        QDir().mkpath(fixture.path(QStringLiteral("program/x/o.cjs")));
        bw::Form1& window = fixture.start();
        QVERIFY(window.styleSheet().isEmpty());
        QCOMPARE(fixture.control("Frame1")->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(fixture.dialogs.reports.isEmpty());
    }

    void unreadableHandImageIsReported() {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("program/HAND-M.CUR"), "not a picture");
        fixture.start();
        QCOMPARE(fixture.dialogs.reports.size(), 1);
        QVERIFY(fixture.dialogs.reports.first().message.contains(kLoadLocation +
                                                                 QStringLiteral("at line 106")));
        // Start-up went on to the end.
        QCOMPARE(fixture.text("Text3")->text(), QStringLiteral("2"));
    }

    // The file holds PNG data under a .CUR name; it loads without a report, and switching the
    // pointer to Hand then shows a bitmap cursor.
    void handImageLoads() {
        WindowFixture fixture;
        QImage hand(32, 32, QImage::Format_ARGB32);
        hand.fill(Qt::black);
        QVERIFY(hand.save(fixture.path(QStringLiteral("program/HAND-M.CUR")), "PNG"));
        bw::Form1& window = fixture.start();
        QVERIFY(fixture.dialogs.reports.isEmpty());
        window.pointer().setMode(bw::WindowPointer::Hand);
        QCOMPARE(window.cursor().shape(), Qt::BitmapCursor);
    }
};

// QTEST_MAIN builds a full application object, which the widgets under test need.
QTEST_MAIN(TestForm1Startup)
#include "tst_form1startup.moc"
