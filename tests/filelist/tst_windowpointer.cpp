/*
 * Sets one pointer mode for a whole window from hover and enter events over registered widgets, as
 * these Qt tests check. Widgets registered as hand widgets give Hand, registered default widgets
 * give Default, and unregistered ones such as the text box leave the mode as it is. The tests also
 * check that Busy outlasts hovering and that a hand image can be loaded. The Window struct builds
 * the same layout for every test. Each test sets a starting mode, sends an event, then reads
 * mode() or the cursor shapes.
 */
#include "filelist/WindowPointer.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using bw::WindowPointer;

namespace {

// A window with a push button (hand), a frame (default) holding a text box (no part).
struct Window {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Start Splitting"), &window);
    QGroupBox* frame = new QGroupBox(QStringLiteral("Split By This Tag"), &window);
    QLineEdit* text = new QLineEdit(frame);
    // The pointer is declared after the widgets, so all of them exist when it is built on the
    // window.
    WindowPointer pointer{&window};

    Window() {
        window.resize(400, 300);
        button->setGeometry(10, 10, 150, 30);
        frame->setGeometry(10, 60, 300, 150);
        text->setGeometry(20, 40, 200, 25);
        // The text box is never registered, which is why it changes nothing.
        pointer.addHandWidget(button);
        pointer.addDefaultWidget(&window);
        pointer.addDefaultWidget(frame);
    }

    QWidget* target(const QString& name) {
        if (name == u"button")
            return button;
        if (name == u"frame")
            return frame;
        if (name == u"text")
            return text;
        // Any other name gives the window itself.
        return &window;
    }
};

// Moves without a pressed button, as the mouse does when hovering.
void hover(QWidget* widget, QPoint pos = {5, 5}) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void enter(QWidget* widget, QPoint pos = {5, 5}) {
    QEnterEvent event(pos, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestWindowPointer final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hoverConvention_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expected");
        QTest::newRow("button gives the hand") << "button" << false << 0 << 99;
        QTest::newRow("entering a button gives the hand") << "button" << true << 0 << 99;
        QTest::newRow("window background gives default") << "window" << false << 99 << 0;
        QTest::newRow("frame gives default") << "frame" << false << 99 << 0;
        QTest::newRow("text box changes nothing") << "text" << false << 99 << 99;
        QTest::newRow("busy stays over a button") << "button" << false << 11 << 11;
        QTest::newRow("busy stays over the window") << "window" << false << 11 << 11;
        QTest::newRow("busy stays on entering a frame") << "frame" << true << 11 << 11;
    }
    void hoverConvention() {
        QFETCH(QString, target);
        QFETCH(bool, byEnter);
        QFETCH(int, start);
        QFETCH(int, expected);
        Window w;
        // The ints from the data are cast straight to WindowPointer::Mode.
        w.pointer.setMode(static_cast<WindowPointer::Mode>(start));
        QWidget* widget = w.target(target);
        if (byEnter)
            enter(widget);
        else
            hover(widget);
        QCOMPARE(int(w.pointer.mode()), expected);
    }

    void frameChildDoesNotCountAsFrame() {
        Window w;
        w.pointer.setMode(WindowPointer::Hand);
        // The frame itself, at the text box's place.
        hover(w.frame, w.text->geometry().center());
        QCOMPARE(w.pointer.mode(), WindowPointer::Hand);
        hover(w.frame, {w.frame->width() - 5, w.frame->height() - 5});
        QCOMPARE(w.pointer.mode(), WindowPointer::Default);
    }

    void handAfterBusyEnds() {
        Window w;
        w.pointer.setMode(WindowPointer::Busy);
        // Busy puts the wait cursor on the whole window, and hovering a button does not replace
        // it.
        QCOMPARE(w.window.cursor().shape(), Qt::WaitCursor);
        hover(w.button);
        QCOMPARE(w.pointer.mode(), WindowPointer::Busy);
        QCOMPARE(w.window.cursor().shape(), Qt::WaitCursor);
        w.pointer.setMode(WindowPointer::Default);
        QCOMPARE(w.button->cursor().shape(), Qt::ArrowCursor);
        hover(w.button);
        // Once Busy ends, hovering the button gives Hand again.
        QCOMPARE(w.pointer.mode(), WindowPointer::Hand);
    }

    void handPointerWithoutImage() {
        Window w;
        hover(w.button);
        // With no image loaded, Hand uses the stock pointing hand on both the window and the
        // button.
        QCOMPARE(w.window.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(w.button->cursor().shape(), Qt::PointingHandCursor);
    }

    void handPointerFromImage() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("hand.ico"));
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::black);
        // A 32 by 32 black image saved as ICO serves as the hand image file.
        QVERIFY(image.save(path, "ICO"));
        Window w;
        QVERIFY(w.pointer.loadHandImage(path));
        hover(w.button);
        QCOMPARE(w.window.cursor().shape(), Qt::BitmapCursor);
        // A failed load returns false, and the cursor falls back to the stock pointing hand.
        QVERIFY(!w.pointer.loadHandImage(dir.filePath(QStringLiteral("missing.cur"))));
        QCOMPARE(w.window.cursor().shape(), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(TestWindowPointer)
#include "tst_windowpointer.moc"
