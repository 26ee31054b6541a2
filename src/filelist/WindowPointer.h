#pragma once

#include <QCursor>
#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

namespace bw {

// A pointer for a widget made from an image file; the fallback shape when the file is missing
// or unreadable.
QCursor CursorFromImage(const QString& path, Qt::CursorShape fallback);

// The path of one of the program's data files, e.g. "drag.ico": beside the program, else in an
// installed data folder (see DataFolders).
QString ProgramDataFile(const QString& fileName);

// The window pointer: 0 default, 11 busy, 99 the hand. Busy is set only by long work; the
// hover convention never replaces it.
//
// The file list takes part through FileListView::setPointer(): its own mouse moves set Default
// (unless busy) and its double-click asks isBusy().
class WindowPointer final : public QObject {
    Q_OBJECT
public:
    enum Mode { Default = 0, Busy = 11, Hand = 99 };

    // The hand is Qt's pointing hand until start-up loads the image "HAND-M.CUR".
    explicit WindowPointer(QWidget* window);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isBusy() const { return m_mode == Busy; }

    // Long work (a split, a folder scan, loading the examples) holds the busy pointer while it
    // runs. One may start inside another's yield, so the holds are counted: the pointer shows
    // Default again only when the last hold is released.
    void holdBusy();
    void releaseBusy();

    // Replaces the hand image. False (and Qt's pointing hand from then on) when the file does
    // not load.
    bool loadHandImage(const QString& path);

    // Hover convention: the hand over the registered push buttons, the default pointer over
    // the window, its frames and the list; nothing changes while busy. Moves over a child of
    // a registered widget that is not registered itself (text boxes, option buttons) change
    // nothing.
    void addHandWidget(QWidget* widget);
    void addDefaultWidget(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    void applyCursor();

    QWidget* m_window;
    Mode m_mode = Default;
    int m_busyHolds = 0;
    QCursor m_hand{Qt::PointingHandCursor};
    QSet<const QObject*> m_handWidgets;
    QSet<const QObject*> m_defaultWidgets;
};

// Holds the busy pointer for as long as it lives.
class BusyHold final {
public:
    explicit BusyHold(WindowPointer& pointer)
        : m_pointer(pointer) {
        m_pointer.holdBusy();
    }
    ~BusyHold() { m_pointer.releaseBusy(); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    WindowPointer& m_pointer;
};

} // namespace bw
