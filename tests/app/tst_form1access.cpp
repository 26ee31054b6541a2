// The window from the keyboard, for screen readers and under any colour scheme, and the
// titles its boxes carry.
#include "WindowFixture.h"
#include "app/CaptionProgressBar.h"
#include "app/HelpTexts.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QPalette>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <utility>

namespace {
// A dark scheme: light text on dark backgrounds everywhere.
QPalette darkPalette() {
    QPalette palette;
    const QColor dark(0x20, 0x20, 0x24);
    const QColor darker(0x14, 0x14, 0x16);
    const QColor light(0xee, 0xee, 0xee);
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::Mid})
        palette.setColor(role, dark);
    for (const auto role : {QPalette::Base, QPalette::AlternateBase})
        palette.setColor(role, darker);
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        palette.setColor(role, light);
    return palette;
}

// The grey level at the middle of an option button's round indicator, as drawn.
int indicatorCentreGrey(QRadioButton* option) {
    QStyleOptionButton style;
    style.initFrom(option);
    const QRect indicator =
        option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option);
    return qGray(option->grab().toImage().pixel(indicator.center()));
}

// Legible: the grey levels of text and background lie far apart.
bool legible(const QColor& text, const QColor& background) {
    return qAbs(qGray(text.rgb()) - qGray(background.rgb())) >= 128;
}
} // namespace

class TestForm1Access final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Enter and keypad Enter press the focused push button as Space does; Delete removes the
    // selected row of the list unless the window is busy; Enter in a text box presses nothing.
    void keyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("messages"); // boxes shown
        QTest::addColumn<int>("rows");             // rows left of two, the first selected
        const int none = Qt::NoModifier;
        const int keypad = Qt::KeypadModifier;
        const QStringList tagHelp{bw::TagHelpText()};
        const QStringList frequencyHelp{bw::FrequencyHelpText()};
        QTest::newRow("Space on ?")
            << int(Qt::Key_Space) << none << "PushButton3" << false << tagHelp << 2;
        QTest::newRow("Enter on ?")
            << int(Qt::Key_Return) << none << "PushButton3" << false << tagHelp << 2;
        QTest::newRow("keypad Enter on ?")
            << int(Qt::Key_Enter) << keypad << "PushButton4" << false << frequencyHelp << 2;
        QTest::newRow("Enter on Clear List")
            << int(Qt::Key_Return) << none << "PushButton9" << false << QStringList() << 0;
        QTest::newRow("keypad Enter on Clear List")
            << int(Qt::Key_Enter) << keypad << "PushButton9" << false << QStringList() << 0;
        QTest::newRow("Enter on Clear List, busy")
            << int(Qt::Key_Return) << none << "PushButton9" << true << QStringList() << 2;
        QTest::newRow("Delete on the list")
            << int(Qt::Key_Delete) << none << "ListView1" << false << QStringList() << 1;
        QTest::newRow("Delete on the list, busy")
            << int(Qt::Key_Delete) << none << "ListView1" << true << QStringList() << 2;
        QTest::newRow("Enter in the tag box")
            << int(Qt::Key_Return) << none << "Text2" << false << QStringList() << 2;
        QTest::newRow("Delete in the tag box")
            << int(Qt::Key_Delete) << none << "Text2" << false << QStringList() << 2;
    }
    void keyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(bool, busy);
        QFETCH(QStringList, messages);
        QFETCH(int, rows);
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.fileList().appendRow(QStringLiteral("/data/a.json"));
        window.fileList().appendRow(QStringLiteral("/data/b.json"));
        window.fileList().setCurrentItem(window.fileList().topLevelItem(0));
        if (busy)
            window.pointer().holdBusy();
        QWidget* target = fixture.control(focus.toLatin1().constData());
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(fixture.dialogs.messages, messages);
        QCOMPARE(window.fileList().rowCount(), rows);
        if (rows == 1)
            QCOMPARE(window.fileList().rowText(1), QStringLiteral("/data/b.json"));
    }

    // What a screen reader says for the list, the three text boxes and every push button.
    void accessibleNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const auto row = [](const char* control, const char* name) {
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(name);
        };
        row("ListView1", "Input files");
        row("Text2", "Tag");
        row("Text3", "x");
        row("Text1", "Output folder");
        row("PushButton7", "Add JSON File(s)");
        row("PushButton8", "Add All JSON File(s) In Folder");
        row("PushButton9", "Clear List");
        row("PushButton1", "Load Sample/Example Files");
        row("PushButton3", "Help on the tag");
        row("PushButton4", "Help on the split frequency");
        row("PushButton2", "Browse for the output folder");
        row("PushButton10", "Start Splitting");
        row("ProgressBar1", "Progress");
        row("Frame2", "Output folder");
    }
    void accessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        WindowFixture fixture;
        fixture.start();
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(fixture.control(control.toLatin1().constData()));
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QVERIFY(accessible->text(QAccessible::Description).size() > 10);
    }

    // The bar's value is its caption with the percentage, and screen readers hear when the
    // caption changes.
    void progressValueNamesTheFile() {
        WindowFixture fixture;
        fixture.start();
        auto* bar = fixture.control<bw::CaptionProgressBar>("ProgressBar1");
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::ProgressBar);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Progress Bar, 0%"));
        bar->setValue(40);
        bar->setCaption(QStringLiteral("Processing: people.json"));
        QCOMPARE(accessible->text(QAccessible::Value),
                 QStringLiteral("Processing: people.json, 40%"));
        QVERIFY(accessible->valueInterface() != nullptr);
        QCOMPARE(accessible->valueInterface()->currentValue(), QVariant(40));
        QCOMPARE(accessible->valueInterface()->maximumValue(), QVariant(100));
    }

    // Under a dark scheme the option buttons still read as under a light one: an empty light
    // disc beside the caption when not selected, a dark dot in it when selected.
    void selectedOptionStandsOutUnderDarkScheme() {
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(darkPalette());
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const auto& [selected, unselected] :
             {std::pair{"Option1", "Option2"}, std::pair{"Option4", "Option3"}}) {
            fixture.option(selected)->click();
            const int dot = indicatorCentreGrey(fixture.option(selected));
            const int empty = indicatorCentreGrey(fixture.option(unselected));
            QVERIFY2(empty >= 200, qPrintable(QString::number(empty)));
            QVERIFY2(empty - dot >= 128, qPrintable(QStringLiteral("%1 %2").arg(dot).arg(empty)));
        }
        QApplication::setPalette(saved);
    }

    // Frames and option buttons are white whatever the scheme; their captions are dark on
    // them, and every other control keeps a legible pair of its own.
    void legibleUnderAnyScheme_data() {
        QTest::addColumn<QPalette>("scheme");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << darkPalette();
    }
    void legibleUnderAnyScheme() {
        QFETCH(QPalette, scheme);
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(scheme);
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        int white = 0;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            const QPalette& colours = widget->palette();
            if (qobject_cast<QGroupBox*>(widget) || widget->inherits("QRadioButton")) {
                QCOMPARE(colours.color(widget->backgroundRole()), QColor(Qt::white));
                ++white;
            }
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                QVERIFY2(legible(colours.color(group, widget->foregroundRole()),
                                 colours.color(group, widget->backgroundRole())),
                         qPrintable(widget->objectName()));
                if (widget->inherits("QLineEdit"))
                    QVERIFY2(legible(colours.color(group, QPalette::Text),
                                     colours.color(group, QPalette::Base)),
                             qPrintable(widget->objectName()));
            }
        }
        QCOMPARE(white, 8); // four frames, four option buttons
        QApplication::setPalette(saved);
    }

    // In "Save Option" the first option button stands where the frame draws its top line:
    // the line shows all along, and the buttons' white ends where their captions end.
    void saveOptionFrameLineShows() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget* frame = fixture.control("Frame5");
        const QImage image = frame->grab().toImage();
        const int clear = frame->width() - 12; // right of every caption
        int line = 0;                          // the darkest row at the top
        for (int y = 1; y < 40; ++y)
            if (qGray(image.pixel(clear, y)) < qGray(image.pixel(clear, line)))
                line = y;
        QVERIFY(qGray(image.pixel(clear, line)) < 240);
        for (const char* name : {"Option3", "Option4"}) {
            QWidget* option = fixture.control(name);
            const int captionEnd = option->x() + option->sizeHint().width();
            QVERIFY2(captionEnd < option->x() + option->width(), name);
            const int middle = option->y() + option->height() / 2;
            QCOMPARE(image.pixel(captionEnd + 4, middle), image.pixel(clear, middle));
        }
        QWidget* first = fixture.control("Option3");
        QVERIFY(first->y() <= line && line < first->y() + first->height());
        const int underCaption = first->x() + first->sizeHint().width() - 20;
        QCOMPARE(image.pixel(underCaption, line), image.pixel(clear, line));
    }

    // The boxes' title is the application's name, set so that Qt adds nothing to any window
    // title: a display name would be appended to every title on Linux, "Application Error"
    // included.
    void titlesGetNothingAppended() {
        WindowFixture fixture;
        fixture.start();
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Brindlewick"));
        // No display name of its own: the display name follows the application name.
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
        QCoreApplication::setApplicationName(QStringLiteral("Brindlewick"));
    }
};

QTEST_MAIN(TestForm1Access)
#include "tst_form1access.moc"
