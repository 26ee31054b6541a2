#pragma once

#include <QObject>

class QWidget;

namespace bw {

// The window pointer: 0 default, 11 busy, 99 the hand. Busy is set only by long work; the
// hover convention never replaces it.
class WindowPointer final : public QObject {
    Q_OBJECT
public:
    enum Mode { Default = 0, Busy = 11, Hand = 99 };

    explicit WindowPointer(QWidget* window);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    bool isBusy() const { return m_mode == Busy; }

    // Hover convention: the hand over the registered push buttons, the default pointer over
    // the window, its frames and the list; nothing changes while busy.
    void addHandWidget(QWidget* widget);
    void addDefaultWidget(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    Mode m_mode = Default;
};

} // namespace bw
