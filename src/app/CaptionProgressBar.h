#pragma once

#include <QProgressBar>

namespace bw {

// ProgressBar1: a value on a 0 to 100 scale with a caption of its own. The caption is shown
// as it is (QProgressBar's format would read "%p" or "%v" inside a file name as placeholders),
// and screen readers hear it with the percentage as the bar's value.
class CaptionProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit CaptionProgressBar(QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString text() const override { return m_caption; }

private:
    QString m_caption;
};

} // namespace bw
