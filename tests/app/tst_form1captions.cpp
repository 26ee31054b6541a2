// Every caption of the window shows whole: with the metric-compatible font the layout was made
// for, and (run again with only a wider fallback font installed, see CMakeLists.txt) without it.
#include "WindowFixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>

namespace {
// The width a caption takes inside its control, measured from the font the control draws with.
int neededWidth(const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    if (const auto* option = qobject_cast<const QRadioButton*>(widget))
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget) +
               metrics.horizontalAdvance(option->text());
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return metrics.horizontalAdvance(button->text()) +
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
    return metrics.horizontalAdvance(qobject_cast<const QGroupBox*>(widget)->title());
}
} // namespace

class TestForm1Captions final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCaptionFits() {
        WindowFixture fixture;
        bw::Form1& window = fixture.start();
        const QString family = QFontInfo(fixture.option("Option2")->font()).family();
        qInfo("captions drawn in %s", qPrintable(family));
        // The fallback run proves something only in the wider fallback font it is made for.
        if (qEnvironmentVariableIsSet("BRINDLEWICK_FALLBACK_FONT") && family != u"DejaVu Sans")
            QSKIP("DejaVu Sans, the fallback font this run is for, is not installed");
        int captions = 0;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QGroupBox*>(widget))
                continue;
            ++captions;
            QVERIFY2(neededWidth(widget) <= widget->width(),
                     qPrintable(widget->objectName() + QStringLiteral(": ") +
                                QString::number(neededWidth(widget)) + QStringLiteral(" > ") +
                                QString::number(widget->width())));
            // Still a caption one can read.
            QVERIFY2(widget->font().pointSizeF() >= 6, qPrintable(widget->objectName()));
        }
        QCOMPARE(captions, 16); // eight push buttons, four option buttons, four frames
    }
};

QTEST_MAIN(TestForm1Captions)
#include "tst_form1captions.moc"
