// What "Start Splitting" reads from the window's controls and shows in them.
#include "app/CaptionProgressBar.h"
#include "app/Form1.h"
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QLineEdit>
#include <QRadioButton>

namespace bw {

// The number of rows in the file list. filePath takes a row number and passes it straight to the
// list; the record options treat row 1 as the first listed file, so rows count from 1.
int Form1::fileCount() const {
    return m_list->rowCount();
}

QString Form1::filePath(int row) const {
    return m_list->rowText(row);
}

QString Form1::tag() const {
    return m_text2->text();
}

bool Form1::everyTag() const {
    return m_option1->isChecked();
}

bool Form1::everyXthTag() const {
    return m_option2->isChecked();
}

// Returned as typed, with no check that it is a number.
QString Form1::frequencyText() const {
    return m_text3->text();
}

bool Form1::saveToFolder() const {
    return m_option3->isChecked();
}

bool Form1::saveBesideInput() const {
    return m_option4->isChecked();
}

QString Form1::outputFolder() const {
    return m_text1->text();
}

// qRound rounds to the nearest whole number, halves away from zero: 42.5 gives 43, 42.4 gives 42.
void Form1::setProgress(double value) {
    m_progressBar1->setValue(qRound(value));
}

void Form1::setProgressCaption(const QString& caption) {
    m_progressBar1->setCaption(caption);
}

// m_splitHoldsBusy keeps holds and releases paired. Two setBusy(true) calls hold once, so one
// setBusy(false) releases it, and a release with nothing held is ignored.
void Form1::setBusy(bool busy) {
    if (busy == m_splitHoldsBusy)
        return;
    m_splitHoldsBusy = busy;
    if (busy)
        m_pointer->holdBusy();
    else
        m_pointer->releaseBusy();
}

} // namespace bw
