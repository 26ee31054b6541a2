#include "filelist/FileListView.h"

#include "core/PathFunctions.h"
#include "core/Twips.h"
#include "filelist/WindowPointer.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>

namespace bw {

namespace {

constexpr int kColumnTwips = 7000;

// A row keeps its path exactly (bytes that are not UTF-8 included, so it names the same file);
// only what is painted has those bytes and control characters escaped.
class PathDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& /*locale*/) const override {
        return DisplayPath(value.toString());
    }
};

} // namespace

FileListView::FileListView(QWidget* parent)
    : QTreeWidget(parent) {
    setObjectName(QStringLiteral("ListView1"));
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                              "line to right and out of window to reveal full names."));
    setColumnCount(1);
    // The column and its caption come with setupColumn(); until then the header is blank.
    setHeaderLabels({QString()});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long paths are cut off at the column's edge; widening the column past the list's edge
    // makes the list scroll sideways instead of squeezing the column.
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new PathDelegate(this));
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Files come in from other windows; rows never go out, and scrolling during a drag
    // happens only after a swap.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setAutoScroll(false);
    // Every move over the list takes part in the pointer convention, pressed or not.
    viewport()->setMouseTracking(true);
}

void FileListView::setupColumn() {
    setHeaderLabels({QStringLiteral(" JSON File(s)")});
}

void FileListView::setupColumnWidth() {
    setColumnWidth(0, TwipsToPixels(kColumnTwips));
}

void FileListView::appendRow(const QString& path) {
    auto* item = new QTreeWidgetItem(QStringList{path});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    addTopLevelItem(item);
}

int FileListView::rowCount() const {
    return topLevelItemCount();
}

QString FileListView::rowText(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row - 1);
    return item != nullptr ? item->text(0) : QString();
}

QStringList FileListView::rowTexts() const {
    QStringList texts;
    texts.reserve(rowCount());
    for (int row = 1; row <= rowCount(); ++row)
        texts.append(rowText(row));
    return texts;
}

void FileListView::clearRows() {
    clear();
}

void FileListView::setBusyQuery(std::function<bool()> isBusy) {
    m_isBusy = std::move(isBusy);
}

void FileListView::setPointer(WindowPointer* pointer) {
    m_pointer = pointer;
}

bool FileListView::isBusy() const {
    if (m_isBusy)
        return m_isBusy();
    return m_pointer != nullptr && m_pointer->isBusy();
}

void FileListView::removeSelectedRow() {
    if (isBusy() || rowCount() == 0)
        return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    delete takeTopLevelItem(indexOfTopLevelItem(selected.first()));
}

int FileListView::draggedRow() const {
    return m_draggedRow.isValid() ? m_draggedRow.row() + 1 : 0;
}

int FileListView::rowAt(const QPoint& viewportPos) const {
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() + 1 : 0;
}

bool FileListView::dragOnto(int hitRow) {
    const int dragged = draggedRow();
    if (hitRow < 1 || hitRow > rowCount() || dragged == 0)
        return false;
    if (rowText(hitRow) == rowText(dragged))
        return false;
    SwapRows(*this, dragged, hitRow);
    QTreeWidgetItem* hit = topLevelItem(hitRow - 1);
    setCurrentItem(hit);
    m_draggedRow = indexFromItem(hit);
    return true;
}

void FileListView::rowClicked() {
    viewport()->setCursor(
        CursorFromImage(ProgramDataFile(QStringLiteral("drag.ico")), Qt::DragMoveCursor));
    const QList<QTreeWidgetItem*> selected = selectedItems();
    m_draggedRow = selected.isEmpty() ? QPersistentModelIndex()
                                      : QPersistentModelIndex(indexFromItem(selected.first()));
}

void FileListView::scrollToRow(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row - 1))
        scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    m_dragActive = true;
    QTreeWidget::mousePressEvent(event);
    if (rowAt(event->position().toPoint()) != 0)
        rowClicked();
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pointer != nullptr && !isBusy())
        m_pointer->setMode(WindowPointer::Default);
    if (!m_dragActive) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The view's own press-and-move selection stays out of the way of the swaps.
    const QPoint pos = event->position().toPoint();
    const int hit = rowAt(pos);
    if (!dragOnto(hit))
        return;
    const int rowHeight = visualItemRect(topLevelItem(hit - 1)).height();
    scrollToRow(autoScrollTarget(hit, rowCount(), pos.y(), viewport()->height(), rowHeight));
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    m_dragActive = false;
    // Back to the arrow: the list shows the window's pointer again, so the busy pointer is
    // not hidden over the list.
    viewport()->unsetCursor();
    QTreeWidget::mouseReleaseEvent(event);
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    removeSelectedRow();
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        event->accept();
        removeSelectedRow();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event); // the same answer on entering as on every move
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dropEvent(QDropEvent* event) {
    if (!AcceptsDroppedFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT filesDropped(DroppedPaths(event->mimeData()));
}

bool ListContainsPath(const FileListView& list, const QString& path) {
    bool found = false;
    for (int row = 1; row <= list.rowCount(); ++row) {
        if (list.rowText(row) == path)
            found = true;
    }
    return found;
}

void SwapRows(FileListView& list, int a, int b) {
    QTreeWidgetItem* first = list.topLevelItem(a - 1);
    QTreeWidgetItem* second = list.topLevelItem(b - 1);
    if (first == nullptr || second == nullptr)
        return;
    const QString kept = first->text(0);
    first->setText(0, second->text(0));
    second->setText(0, kept);
}

int autoScrollTarget(int k, int count, int y, int viewportHeight, int rowHeight) {
    if (y < rowHeight && k > 1)
        return k - 1;
    if (y >= viewportHeight - rowHeight && k + 1 <= count)
        return k + 1;
    return 0;
}

bool AcceptsDroppedFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    return !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(),
                                          [](const QUrl& url) { return url.isLocalFile(); });
}

QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls())
        paths.append(url.toLocalFile());
    return paths;
}

} // namespace bw
