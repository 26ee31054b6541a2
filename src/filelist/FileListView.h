#pragma once

#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

class QMimeData;

namespace bw {

class WindowPointer;

// ListView1: the list of input files, one column of path texts. Rows are numbered from 1.
// Removal by double-click and reordering by dragging rows; accepts dropped local files and
// folders and hands their paths on through filesDropped().
//
// Reordering: a press sets DragActive, a press on a row is the row click (DraggedRow = the
// selected row, the drag pointer), every move while DragActive swaps the texts of DraggedRow
// and the row under the pointer, and the release clears DragActive. The list never drags its
// rows out to other windows.
class FileListView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    // The single column " JSON File(s)", then its width of 7000 twips: the two steps of the
    // window's start-up that set the column up.
    void setupColumn();
    void setupColumnWidth();

    void appendRow(const QString& path);
    int rowCount() const;
    QString rowText(int row) const; // 1-based
    QStringList rowTexts() const;
    void clearRows();

    // True while the window shows the busy pointer: double-click removal is refused then.
    void setBusyQuery(std::function<bool()> isBusy);
    // The window pointer that the list's own mouse moves set to Default (unless busy). Without
    // a busy query of its own the list asks this pointer whether the window is busy.
    void setPointer(WindowPointer* pointer);
    bool isBusy() const;

    // The double-click and the Delete key: removes the selected row unless busy; nothing without
    // rows or selection.
    void removeSelectedRow();

    bool dragActive() const { return m_dragActive; }
    // The dragged row, 1-based; 0 for none (never clicked, or that row has been removed).
    int draggedRow() const;
    // 1-based row under a viewport position; 0 over empty space.
    int rowAt(const QPoint& viewportPos) const;
    // One drag step onto hitRow: swaps the texts of DraggedRow and hitRow, selects hitRow and
    // makes it DraggedRow. False, changing nothing, when either is none or the texts are equal.
    bool dragOnto(int hitRow);

Q_SIGNALS:
    // Local files and folders dropped on the list, in the order of the dragged data.
    void filesDropped(const QStringList& paths);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rowClicked();
    void scrollToRow(int row);

    std::function<bool()> m_isBusy;
    WindowPointer* m_pointer = nullptr;
    bool m_dragActive = false;
    QPersistentModelIndex m_draggedRow;
};

// True when some row's text equals path exactly (case-sensitive).
bool ListContainsPath(const FileListView& list, const QString& path);

// Exchanges the texts of rows a and b (1-based); the rows between keep their places.
void SwapRows(FileListView& list, int a, int b);

// The row to scroll into view after a drag swap onto row k of count rows, with the pointer y
// pixels below the top of a viewport viewportHeight high: k - 1 within a row's height of the
// top edge, k + 1 within a row's height of the bottom edge; 0 for no scrolling.
int autoScrollTarget(int k, int count, int y, int viewportHeight, int rowHeight);

// True when the dragged data is a non-empty list of local files or folders only.
bool AcceptsDroppedFiles(const QMimeData* data);
// The dropped local paths in the order of the data.
QStringList DroppedPaths(const QMimeData* data);

} // namespace bw
