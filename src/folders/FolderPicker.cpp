#include "folders/FolderPicker.h"

#include <QFileDialog>
#include <QFileInfo>

namespace bw {

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    // A start folder that is empty or gone is simply not preselected.
    const QString start = QFileInfo(startFolder).isDir() ? startFolder : QString();
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

} // namespace bw
