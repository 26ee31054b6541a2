// The controls of the main window, placed where the design puts them.
#include "app/CaptionProgressBar.h"
#include "app/Form1.h"
#include "core/Twips.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace bw {

namespace {
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 8655;

int px(int twips) {
    return TwipsToPixels(twips);
}

template <typename Widget>
Widget* placed(Widget* widget, const QString& name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(px(left), px(top), px(width), px(height));
    return widget;
}

QFont designFont(qreal pointSize) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

// Frames and option buttons are white in the design. Their captions are made dark to match,
// or a dark colour scheme would write them white on white. The text boxes and buttons inside a
// frame draw their text in colours of their own (Text, ButtonText), so they keep the scheme's.
template <typename Widget> Widget* white(Widget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(widget->backgroundRole(), Qt::white); // Button for option buttons
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::darkGray);
    widget->setPalette(palette);
    return widget;
}

// A white frame that tells where its top border line runs.
class Frame final : public QGroupBox {
public:
    explicit Frame(const QString& caption, QWidget* parent)
        : QGroupBox(caption, parent) {
        setAutoFillBackground(true);
    }
    // The first row below the top border line, in the frame's own coordinates. Styles place
    // that line differently (some at the middle of the title, some below it) and do not say
    // where, so it is found by drawing the frame alone and looking down its right-hand part,
    // past the title and the rounded corner: the line starts at the first row that differs
    // from the background above it and ends where the rows become even again.
    int belowTopBorder() const {
        if (m_belowTopBorder < 0) {
            QImage image(size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            const_cast<Frame*>(this)->render(&image, {}, {}, RenderFlags());
            const int x = width() - 12;
            const auto at = [&](int y) { return image.pixel(x, y); };
            int y = 1;
            while (y < height() - 1 && at(y) == at(0))
                ++y;
            while (y < height() - 1 && at(y) != at(y + 1))
                ++y;
            m_belowTopBorder = y < height() - 1 ? y : 0;
        }
        return m_belowTopBorder;
    }

protected:
    void showEvent(QShowEvent* event) override {
        QGroupBox::showEvent(event);
        m_belowTopBorder = -1; // found again on the first paint, the style may have changed
    }

private:
    mutable int m_belowTopBorder = -1;
};

// An option button on a white frame. Its white ends where its caption ends and stays inside the
// frame's border: the design places the first button of "Save Option" across the line that this
// platform's frames draw below their title, and a full white box would hide that line.
class WhiteOption final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QRect area(0, 0, qMin(width(), sizeHint().width()), height());
        if (const auto* frame = dynamic_cast<const Frame*>(parentWidget()))
            area.setTop(qMax(0, frame->belowTopBorder() - y()));
        QPainter(this).fillRect(area, palette().color(backgroundRole()));
        QRadioButton::paintEvent(event);
    }
};

QPushButton* pushButton(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = placed(new QPushButton(caption, parent), name, left, top, width, height);
    button->setFont(designFont(11.25));
    // Enter and keypad Enter press the focused button, as Space does (outside a dialog a push
    // button takes only Space unless it is an auto-default button).
    button->setAutoDefault(true);
    return button;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                 int width, int height) {
    return white(placed(new Frame(caption, parent), name, left, top, width, height));
}

// The round indicator is drawn in the Base and Text colours, which a dark scheme makes a dark
// disc with a grey dot: on the white button that reads as selected either way. It is given the
// light scheme's white disc and black dot instead.
QRadioButton* legibleIndicator(QRadioButton* button) {
    QPalette palette = button->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::Text,
                         group == QPalette::Disabled ? Qt::darkGray : Qt::black);
    }
    button->setPalette(palette);
    return button;
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption, int left,
                     int top, int width, int height) {
    return legibleIndicator(
        white(placed(new WhiteOption(caption, parent), name, left, top, width, height)));
}

// The width a control needs to show its whole caption.
int captionWidth(const QWidget* widget) {
    if (qobject_cast<const QRadioButton*>(widget))
        return widget->sizeHint().width();
    const QFontMetrics metrics(widget->font());
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return metrics.horizontalAdvance(button->text()) +
               2 * widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
    return metrics.horizontalAdvance(static_cast<const QGroupBox*>(widget)->title()) + 16;
}

// The layout fits Arial's metrics. Where another font is wider (no metric-compatible font is
// installed), a caption that would be cut is drawn smaller instead, in quarter points.
void shrinkToFit(QWidget* widget) {
    constexpr qreal kSmallest = 6;
    QFont font = widget->font();
    while (captionWidth(widget) > widget->width() && font.pointSizeF() > kSmallest) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        widget->setFont(font);
    }
}
} // namespace

void Form1::createControls() {
    setObjectName(QStringLiteral("Form1"));
    setFont(designFont(9));
    setFixedSize(px(kClientWidth), px(kClientHeight));

    m_list = placed(new FileListView(this), QStringLiteral("ListView1"), 120, 120, 7800, 2535);
    m_pushButton7 = pushButton(this, QStringLiteral("PushButton7"),
                               QStringLiteral("Add JSON File(s)"), 120, 2750, 3840, 405);
    m_pushButton8 =
        pushButton(this, QStringLiteral("PushButton8"),
                   QStringLiteral("Add All JSON File(s) In Folder"), 4080, 2750, 3840, 405);
    m_pushButton9 = pushButton(this, QStringLiteral("PushButton9"), QStringLiteral("Clear List"),
                               120, 3260, 3840, 405);
    m_pushButton1 = pushButton(this, QStringLiteral("PushButton1"),
                               QStringLiteral("Load Sample/Example Files"), 4080, 3260, 3840, 405);

    m_frame1 = frame(this, QStringLiteral("Frame1"), QStringLiteral("Split By This Tag"), 120, 3705,
                     7800, 800);
    m_text2 = placed(new QLineEdit(m_frame1), QStringLiteral("Text2"), 240, 300, 6660, 345);
    m_pushButton3 = pushButton(m_frame1, QStringLiteral("PushButton3"), QStringLiteral("?"), 6960,
                               300, 600, 345);

    m_frame3 = frame(this, QStringLiteral("Frame3"), QStringLiteral("Split frequency"), 120, 4560,
                     7800, 1065);
    const FrequencyCaptions& captions = frequencyCaptions(CutWay::Tags);
    m_option1 = option(m_frame3, QStringLiteral("Option1"), captions.every, 240, 300, 5100, 225);
    m_option2 = option(m_frame3, QStringLiteral("Option2"), captions.everyX, 240, 660, 4260, 225);
    m_text3 = placed(new QLineEdit(m_frame3), QStringLiteral("Text3"), 4560, 600, 900, 345);
    m_pushButton4 = pushButton(m_frame3, QStringLiteral("PushButton4"), QStringLiteral("?"), 6960,
                               300, 600, 345);

    m_frame5 =
        frame(this, QStringLiteral("Frame5"), QStringLiteral("Save Option"), 120, 5685, 7800, 1815);
    m_option3 = option(m_frame5, QStringLiteral("Option3"),
                       QStringLiteral("Save results to this folder:"), 240, 240, 3615, 255);
    m_frame2 = frame(m_frame5, QStringLiteral("Frame2"), QString(), 360, 480, 7200, 825);
    m_text1 = placed(new QLineEdit(m_frame2), QStringLiteral("Text1"), 240, 300, 5940, 345);
    m_pushButton2 = pushButton(m_frame2, QStringLiteral("PushButton2"), QStringLiteral("..."), 6360,
                               300, 600, 345);
    m_option4 =
        option(m_frame5, QStringLiteral("Option4"),
               QStringLiteral("Save results in folder of original file"), 240, 1410, 3615, 255);

    m_pushButton10 = pushButton(this, QStringLiteral("PushButton10"),
                                QStringLiteral("Start Splitting"), 120, 7620, 7800, 405);
    m_progressBar1 =
        placed(new CaptionProgressBar(this), QStringLiteral("ProgressBar1"), 120, 8140, 7800, 405);
    m_progressBar1->setCaption(SplitRun::kIdleCaption);

    // Each pair is one exclusive choice; the design selects the first of each.
    m_frequencyGroup = new QButtonGroup(this);
    m_frequencyGroup->addButton(m_option1);
    m_frequencyGroup->addButton(m_option2);
    m_saveGroup = new QButtonGroup(this);
    m_saveGroup->addButton(m_option3);
    m_saveGroup->addButton(m_option4);
    m_option1->setChecked(true);
    m_option3->setChecked(true);

    for (QWidget* widget : findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QGroupBox*>(widget))
            shrinkToFit(widget);
}

// Names and descriptions for screen readers; a button's caption alone ("?", "...") says little.
void Form1::describeControls() {
    struct Description {
        QWidget* widget;
        const char* name;
        const char* description;
    };
    const Description descriptions[] = {
        {m_list, "Input files",
         "The JSON files to split, one path a row. Delete or double-click removes the selected "
         "row; drag rows to reorder them; drop files and folders here to add them."},
        {m_text2, "Tag", "The key at whose lines the files are cut, for example firstName."},
        {m_text1, "Output folder", "The folder the pieces are saved to."},
        {m_pushButton7, "Add JSON File(s)", "Choose JSON files to add to the list."},
        {m_pushButton8, "Add All JSON File(s) In Folder",
         "Choose a folder; every JSON file in it and in the folders beneath it is added."},
        {m_pushButton9, "Clear List", "Remove every file from the list."},
        {m_pushButton1, "Load Sample/Example Files",
         "Add the example files to the list and set the tag firstName."},
        {m_pushButton3, "Help on the tag", "Explains the tag with an example."},
        {m_pushButton4, "Help on the split frequency",
         "Explains the split frequency with examples."},
        {m_pushButton2, "Browse for the output folder",
         "Choose the folder the pieces are saved to."},
        {m_pushButton10, "Start Splitting",
         "Cut every listed file into pieces at the tag. Esc stops a running split."},
        {m_progressBar1, "Progress",
         "How far the split has come; its text names the file being cut."},
        // Without a name of its own the caption-less frame would take its parent's title and be
        // announced as a second "Save Option".
        {m_frame2, "Output folder", "The output folder and the button to browse for it."},
    };
    for (const Description& entry : descriptions) {
        entry.widget->setAccessibleName(QString::fromUtf8(entry.name));
        entry.widget->setAccessibleDescription(QString::fromUtf8(entry.description));
    }
    // What x counts depends on the way of cutting (applyCutWay).
    m_text3->setAccessibleName(QStringLiteral("x"));
    m_text3->setAccessibleDescription(frequencyCaptions(CutWay::Tags).xDescription);
}

// A page cut in two along a dashed line, drawn at the hicolor sizes (data/icons).
QIcon Form1::programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/brindlewick-%1.png").arg(size), QSize(size, size));
    return icon;
}

void Form1::registerPointerAreas() {
    m_pointer = new WindowPointer(this);
    for (QPushButton* button : {m_pushButton1, m_pushButton2, m_pushButton3, m_pushButton4,
                                m_pushButton7, m_pushButton8, m_pushButton9, m_pushButton10})
        m_pointer->addHandWidget(button);
    for (QWidget* area :
         std::initializer_list<QWidget*>{this, m_frame1, m_frame2, m_frame3, m_frame5, m_list})
        m_pointer->addDefaultWidget(area);
    m_list->setPointer(m_pointer);
}

} // namespace bw
