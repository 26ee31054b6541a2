#pragma once

#include <QProgressBar>

namespace bw {

// ProgressBar1: a value on a 0 to 100 scale with a caption of its own. The caption is shown
// as it is (QProgressBar's format would read "%p" or "%v" inside a file name as placeholders).
class CaptionProgressBar final : public QProgressBar {
public:
    explicit CaptionProgressBar(QWidget* parent = nullptr)
        : QProgressBar(parent) {
        setRange(0, 100);
        setValue(0);
        setTextVisible(true);
        setAlignment(Qt::AlignCenter);
    }

    void setCaption(const QString& caption) {
        m_caption = caption;
        update();
    }
    QString text() const override { return m_caption; }

private:
    QString m_caption;
};

} // namespace bw
