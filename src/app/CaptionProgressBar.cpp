/*
 * Gives the window's progress bar an accessibility interface that reads the caption together with
 * the percentage. The constructor installs a factory that answers only for this class, so other
 * widgets keep Qt's own interfaces. setCaption repaints the bar and sends a value-change event so
 * a screen reader picks up the new caption.
 */
#include "app/CaptionProgressBar.h"

#include <QAccessibleWidget>

namespace bw {

namespace {
// Qt's own interface for a progress bar reads out the number alone; this one reads the caption
// ("Processing: people.json") with it.
class CaptionProgressBarAccessible final : public QAccessibleWidget,
                                           public QAccessibleValueInterface {
public:
    explicit CaptionProgressBarAccessible(CaptionProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text type) const override {
        // A caption "Processing: people.json" at value 40 reads "Processing: people.json, 40%".
        if (type == QAccessible::Value)
            return bar()->text() + QStringLiteral(", ") + QString::number(bar()->value()) + u'%';
        return QAccessibleWidget::text(type);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant&) override {} // shows progress, takes no input
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }

private:
    CaptionProgressBar* bar() const { return static_cast<CaptionProgressBar*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    auto* bar = qobject_cast<CaptionProgressBar*>(object);
    // Any other object or class name gets nullptr, so Qt goes on to its default interface.
    if (bar == nullptr || className != u"bw::CaptionProgressBar")
        return nullptr;
    return new CaptionProgressBarAccessible(bar);
}
} // namespace

CaptionProgressBar::CaptionProgressBar(QWidget* parent)
    : QProgressBar(parent) {
    // The comma expression lets a function-local static run installFactory exactly once, on the
    // first bar built; later bars reuse it.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(factoryInstalled);
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void CaptionProgressBar::setCaption(const QString& caption) {
    m_caption = caption;
    update();
    // The caption is not the bar's value, so without this event a screen reader would not notice a
    // caption change.
    QAccessibleValueChangeEvent changed(this, value());
    QAccessible::updateAccessibility(&changed);
}

} // namespace bw
