/*
 * Maps a pointer mode to the window's cursor and switches between the hand and the default pointer
 * as the mouse enters or moves over registered widgets. Long work pushes the busy pointer through
 * counted holds, and while busy the hover filter leaves the cursor alone. The helpers build a
 * cursor from an image file and locate the program's data files.
 */
#include "filelist/WindowPointer.h"

#include "core/DataFolders.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QSinglePointEvent>
#include <QWidget>

namespace bw {

QCursor CursorFromImage(const QString& path, Qt::CursorShape fallback) {
    const QPixmap image(path);
    if (image.isNull())
        return QCursor(fallback);
    return QCursor(image);
}

QString ProgramDataFile(const QString& fileName) {
    return FindDataPath(DataFolders(QCoreApplication::applicationDirPath()), fileName);
}

WindowPointer::WindowPointer(QWidget* window)
    : QObject(window)
    , m_window(window) {}

void WindowPointer::setMode(Mode mode) {
    m_mode = mode;
    applyCursor();
}

void WindowPointer::holdBusy() {
    // Only the first hold (count 0 to 1) sets Busy; with two nested holds the first release leaves
    // the count at 1 and the pointer busy.
    if (m_busyHolds++ == 0)
        setMode(Busy);
}

void WindowPointer::releaseBusy() {
    // A release without a hold is ignored, so the count never goes below zero.
    if (m_busyHolds > 0 && --m_busyHolds == 0)
        setMode(Default);
}

bool WindowPointer::loadHandImage(const QString& path) {
    m_hand = CursorFromImage(path, Qt::PointingHandCursor);
    // Reapplied only when the hand is showing, so the new image appears at once.
    if (m_mode == Hand)
        applyCursor();
    // A failed load falls back to Qt::PointingHandCursor, whose shape is not BitmapCursor.
    return m_hand.shape() == Qt::BitmapCursor;
}

void WindowPointer::applyCursor() {
    switch (m_mode) {
    case Default:
        m_window->unsetCursor();
        break;
    case Busy:
        m_window->setCursor(Qt::WaitCursor);
        break;
    case Hand:
        m_window->setCursor(m_hand);
        break;
    }
}

void WindowPointer::addHandWidget(QWidget* widget) {
    m_handWidgets.insert(widget);
    watch(widget);
}

void WindowPointer::addDefaultWidget(QWidget* widget) {
    m_defaultWidgets.insert(widget);
    watch(widget);
}

void WindowPointer::watch(QWidget* widget) {
    // Moves without a pressed button reach a widget only when it tracks the mouse.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    // Destroyed widgets leave both sets.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
        m_handWidgets.remove(gone);
        m_defaultWidgets.remove(gone);
    });
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Enter)
        return false;
    if (isBusy())
        return false;
    // A move over an unregistered child (a text box inside a frame) is passed up to the frame
    // by Qt; it must change nothing.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const auto* point = dynamic_cast<const QSinglePointEvent*>(event);
    if (widget != nullptr && point != nullptr &&
        widget->childAt(point->position().toPoint()) != nullptr)
        return false;
    if (m_handWidgets.contains(watched))
        setMode(Hand);
    else if (m_defaultWidgets.contains(watched))
        setMode(Default);
    // Always false: the widget still gets every event.
    return false;
}

} // namespace bw
