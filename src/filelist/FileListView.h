#pragma once

#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

namespace bw {

// ListView1: the list of input files, one column of path texts. Rows are numbered from 1.
// Removal by double-click and reordering by dragging rows; accepts dropped local files and
// folders and hands their paths on through filesDropped().
class FileListView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    // The single column " JSON File(s)", 7000 twips wide.
    void setupColumn();

    void appendRow(const QString& path);
    int rowCount() const;
    QString rowText(int row) const; // 1-based
    QStringList rowTexts() const;
    void clearRows();

    // True while the window shows the busy pointer: double-click removal is refused then.
    void setBusyQuery(std::function<bool()> isBusy);

Q_SIGNALS:
    // Local files and folders dropped on the list, in the order of the dragged data.
    void filesDropped(const QStringList& paths);
};

// True when some row's text equals path exactly (case-sensitive).
bool ListContainsPath(const FileListView& list, const QString& path);

} // namespace bw
