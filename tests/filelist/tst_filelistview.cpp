/*
 * Drives a FileListView through real mouse and drag events and checks the results with Qt Test.
 * The helpers in the anonymous namespace build a shown list, find rows by a one-based number and
 * send raw events where the QTest helpers fall short. Every slot builds its own list, so no state
 * carries from one test to the next. The tests cover presentation, row storage, path lookup,
 * double-click removal held back by a busy query or a WindowPointer, swapping rows by dragging
 * with auto-scroll, and accepting file drops with the filesDropped signal. In the tests, row
 * numbers start at 1 and 0 means "no row" or empty space.
 */
#include "filelist/FileListView.h"
#include "filelist/WindowPointer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using bw::FileListView;

namespace {

// A shown list with the column set up, so rows have positions on the screen.
std::unique_ptr<FileListView> makeList(const QStringList& rows, QSize size = {400, 200}) {
    auto list = std::make_unique<FileListView>();
    list->setupColumn();
    list->setupColumnWidth();
    for (const QString& row : rows)
        list->appendRow(row);
    // The list is resized and shown before its rows are used, so visualItemRect and rowAt give
    // real screen positions. A failed exposure only warns, so the test still runs.
    list->resize(size);
    list->show();
    if (!QTest::qWaitForWindowExposed(list.get()))
        qWarning("list window not exposed");
    return list;
}

QPoint rowCentre(const FileListView& list, int row) {
    // Rows are one-based here and items zero-based, so row 2 maps to topLevelItem(1).
    return list.visualItemRect(list.topLevelItem(row - 1)).center();
}

// Below the last row: empty space.
QPoint emptySpace(const FileListView& list) {
    // This point is only empty while the rows end above it, as with the short lists used wherever
    // this helper is called.
    return {10, list.viewport()->height() - 2};
}

int selectedRow(const FileListView& list) {
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    // Gives the one-based row of the first selected item, or 0 when nothing is selected; a
    // selected item at index 3 gives 4.
    return selected.isEmpty() ? 0 : list.indexOfTopLevelItem(selected.first()) + 1;
}

// A move with no button held; QTest would only move the cursor for that.
void plainMove(QWidget* widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the event at once, so the caller can check its effect on the next line.
    QApplication::sendEvent(widget, &move);
}

std::unique_ptr<QMimeData> mimeWith(const QList<QUrl>& urls, const QString& text = QString()) {
    auto data = std::make_unique<QMimeData>();
    // Only the formats that were given are set, so text-only or empty data carries no URLs at all.
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

// The application routes a drag's moves and drop to the widget that took its enter, and
// forgets that widget only at a leave or a drop.
bool enterDrag(FileListView& list, const QMimeData* data) {
    // The enter lands on empty space and offers a copy. Whether the view accepted it is the
    // result.
    QDragEnterEvent enter(emptySpace(list), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    return enter.isAccepted();
}

void leaveDrag(FileListView& list) {
    // A leave ends the routing described above, so a test that entered and did not drop sends one
    // before it ends.
    QDragLeaveEvent leave;
    QApplication::sendEvent(list.viewport(), &leave);
}

// The four texts all differ, so every swap shows up in rowTexts.
const QStringList kFour = {QStringLiteral("/d/a.json"), QStringLiteral("/d/b.json"),
                           QStringLiteral("/d/c.json"), QStringLiteral("/d/e.json")};

} // namespace

// Each private slot is a test, and each slot ending in _data feeds rows to the test of the same
// name.
class TestFileListView final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void presentation() {
        auto list = makeList({});
        QCOMPARE(list->objectName(), QStringLiteral("ListView1"));
        QCOMPARE(list->columnCount(), 1);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral(" JSON File(s)"));
        // 7000 twips at 15 twips per pixel is 466.7, which rounds to 467 pixels.
        QCOMPARE(list->columnWidth(0), 467); // 7000 twips
        QCOMPARE(list->toolTip(),
                 QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                                "line to right and out of window to reveal full names."));
        QVERIFY(!list->rootIsDecorated());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Drops come in; rows are never dragged out.
        QVERIFY(list->viewport()->acceptDrops());
        QVERIFY(!list->dragEnabled());
        QCOMPARE(list->dragDropMode(), QAbstractItemView::DropOnly);
        // The column is wider than the list and can be widened further: the list scrolls.
        QVERIFY(!list->header()->stretchLastSection());
        QCOMPARE(list->textElideMode(), Qt::ElideNone);
        // The scrollbar has range even with no rows, because the 467-pixel column is wider than
        // the 400-pixel list.
        QVERIFY(list->horizontalScrollBar()->maximum() > 0);

        for (int i = 0; i < 3; ++i)
            list->appendRow(QStringLiteral("/x/%1.json").arg(i));
        // Appending and clearing touch only rows, never the header text.
        QCOMPARE(list->headerItem()->text(0), QStringLiteral(" JSON File(s)"));
        list->clearRows();
        QCOMPARE(list->headerItem()->text(0), QStringLiteral(" JSON File(s)"));
    }

    void appendKeepsEveryText() {
        auto list = makeList({});
        const QStringList rows = {QStringLiteral("C:/a.json"), QStringLiteral("C:/a.json"),
                                  QString(), QStringLiteral("/no/such/file.json")};
        for (const QString& row : rows)
            list->appendRow(row);
        // Duplicates, empty texts and paths that do not exist are all stored as given.
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(list->rowTexts(), rows);
        // rowText is one-based: row 2 is the second entry and row 3 is the empty string.
        QCOMPARE(list->rowText(2), QStringLiteral("C:/a.json"));
        QCOMPARE(list->rowText(3), QString());
        QVERIFY(!(list->topLevelItem(0)->flags() & Qt::ItemIsEditable));
    }

    void containsPath_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        const QString a = QStringLiteral("/data/A.json");
        // The cases show an exact, case-sensitive, whole-string match. An empty list never
        // matches, not even an empty path, but an empty row does match an empty path.
        QTest::newRow("empty list") << QStringList{} << a << false;
        QTest::newRow("empty list, empty path") << QStringList{} << QString() << false;
        QTest::newRow("listed twice") << QStringList{a, a} << a << true;
        QTest::newRow("last row") << QStringList{QStringLiteral("/x"), a} << a << true;
        QTest::newRow("other letter case")
            << QStringList{a} << QStringLiteral("/data/a.json") << false;
        QTest::newRow("prefix only") << QStringList{a} << QStringLiteral("/data/A") << false;
        QTest::newRow("empty row") << QStringList{QString()} << QString() << true;
    }
    void containsPath() {
        QFETCH(QStringList, rows);
        QFETCH(QString, path);
        QFETCH(bool, expected);
        auto list = makeList(rows);
        QCOMPARE(bw::ListContainsPath(*list, path), expected);
    }

    void doubleClick_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("clickRow"); // 0: empty space below the rows
        QTest::addColumn<QStringList>("expected");
        const QStringList three = kFour.mid(0, 3);
        QTest::newRow("empty list") << QStringList{} << false << 0 << QStringList{};
        // When the busy query returns true, the double-click removes nothing.
        QTest::newRow("busy") << three << true << 2 << three;
        QTest::newRow("removes the clicked row")
            << three << false << 2 << QStringList{three[0], three[2]};
        QTest::newRow("removes the last row") << three << false << 3 << three.mid(0, 2);
        // A double-click on empty space removes no row.
        QTest::newRow("no row selected") << three << false << 0 << three;
    }
    void doubleClick() {
        QFETCH(QStringList, rows);
        QFETCH(bool, busy);
        QFETCH(int, clickRow);
        QFETCH(QStringList, expected);
        auto list = makeList(rows);
        // The query is a callable that the list calls; busy is captured by value.
        list->setBusyQuery([busy] { return busy; });
        const QPoint pos = clickRow == 0 ? emptySpace(*list) : rowCentre(*list, clickRow);
        // The first click selects the row the double-click then removes. The last release leaves
        // no drag running.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, pos);
        QCOMPARE(list->rowTexts(), expected);
    }

    void busyPointerRefusesRemoval() {
        QWidget window;
        // The pointer belongs to a separate window; the list only reads its mode.
        bw::WindowPointer pointer(&window);
        auto list = makeList(kFour);
        list->setPointer(&pointer);
        list->setCurrentItem(list->topLevelItem(0));
        pointer.setMode(bw::WindowPointer::Busy);
        // While the mode is Busy, removal of the current row (row 1) is refused.
        list->removeSelectedRow();
        QCOMPARE(list->rowTexts(), kFour);
        pointer.setMode(bw::WindowPointer::Default);
        list->removeSelectedRow();
        // With the mode back at Default, the same call removes row 1.
        QCOMPARE(list->rowTexts(), kFour.mid(1));
    }

    void clearThenAppend() {
        auto list = makeList(kFour);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rowCentre(*list, 2));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rowCentre(*list, 2));
        // A press and release on row 2 record it as the dragged row.
        QCOMPARE(list->draggedRow(), 2);
        list->clearRows();
        QCOMPARE(list->rowCount(), 0);
        // Clearing also resets the dragged row to 0, and the next append becomes row 1 again.
        QCOMPARE(list->draggedRow(), 0);
        list->appendRow(QStringLiteral("/n.json"));
        QCOMPARE(list->rowText(1), QStringLiteral("/n.json"));
    }

    void dragSwaps_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<QList<int>>("moveRows");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selected");
        const QString a = kFour[0], b = kFour[1], c = kFour[2], e = kFour[3];
        // Traced: a press on b at row 2 over row 3 gives a,c,b,e, and over row 4 gives a,c,e,b, so
        // b ends at row 4.
        QTest::newRow("steady move from 2 over 3 on to 4")
            << kFour << int(Qt::LeftButton) << 2 << QList<int>{3, 4} << QStringList{a, c, e, b}
            << 4;
        // Traced: over row 3 gives a,c,b,e; back over row 2 gives a,b,c,e; over row 1 gives
        // b,a,c,e.
        QTest::newRow("back and forth") << kFour << int(Qt::LeftButton) << 2 << QList<int>{3, 2, 1}
                                        << QStringList{b, a, c, e} << 1;
        // Only the row under the cursor swaps with the dragged row, so rows 2 and 3 between them
        // stay put.
        QTest::newRow("jump from 1 to 4 swaps only those")
            << kFour << int(Qt::LeftButton) << 1 << QList<int>{4} << QStringList{e, b, c, a} << 4;
        QTest::newRow("right button drags too")
            << kFour << int(Qt::RightButton) << 1 << QList<int>{2} << QStringList{b, a, c, e} << 2;
        // Moving over an equal text swaps nothing, so the dragged row stays at 1.
        QTest::newRow("equal texts never swap") << QStringList{a, a, b} << int(Qt::LeftButton) << 1
                                                << QList<int>{2} << QStringList{a, a, b} << 1;
        // At row 2 the equal text is skipped and the dragged row stays 1. Row 3 then swaps with
        // row 1, giving b,a,a.
        QTest::newRow("equal text on the way, then a different one")
            << QStringList{a, a, b} << int(Qt::LeftButton) << 1 << QList<int>{2, 3}
            << QStringList{b, a, a} << 3;
        QTest::newRow("over empty space nothing")
            << kFour << int(Qt::LeftButton) << 1 << QList<int>{0} << kFour << 1;
    }
    void dragSwaps() {
        QFETCH(QStringList, rows);
        QFETCH(int, button);
        QFETCH(int, pressRow);
        QFETCH(QList<int>, moveRows);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        auto list = makeList(rows);
        auto* viewport = list->viewport();
        const auto mouseButton = static_cast<Qt::MouseButton>(button);
        QTest::mousePress(viewport, mouseButton, {}, rowCentre(*list, pressRow));
        // The press alone starts the drag and records the pressed row.
        QVERIFY(list->dragActive());
        QCOMPARE(list->draggedRow(), pressRow);
        QPoint last;
        for (int row : moveRows) {
            last = row == 0 ? emptySpace(*list) : rowCentre(*list, row);
            QTest::mouseMove(viewport, last);
        }
        QCOMPARE(list->rowTexts(), expected);
        QCOMPARE(selectedRow(*list), selected);
        // The dragged row follows every swap and always equals the selected row.
        QCOMPARE(list->draggedRow(), selected);
        QTest::mouseRelease(viewport, mouseButton, {}, last);
        // The release ends the drag.
        QVERIFY(!list->dragActive());
        // The release keeps the dragged row.
        QCOMPARE(list->draggedRow(), selected);
    }

    void noSwapWithoutPress() {
        auto list = makeList(kFour);
        // A click is a press and a release, so no drag is left running, yet row 1 is still
        // recorded.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(*list, 1));
        QVERIFY(!list->dragActive());
        QCOMPARE(list->draggedRow(), 1);
        // A move with no button held swaps nothing.
        plainMove(list->viewport(), rowCentre(*list, 3));
        QCOMPARE(list->rowTexts(), kFour);
    }

    void removedDraggedRowCountsAsNone() {
        auto list = makeList(kFour);
        auto* viewport = list->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(*list, 2));
        list->removeSelectedRow();
        // Once the recorded row is removed, it reads as 0.
        QCOMPARE(list->draggedRow(), 0);
        // A press on empty space is not a row click: the drag is on, but has no row.
        QTest::mousePress(viewport, Qt::LeftButton, {}, emptySpace(*list));
        QVERIFY(list->dragActive());
        QTest::mouseMove(viewport, rowCentre(*list, 1));
        QTest::mouseMove(viewport, rowCentre(*list, 3));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(*list, 3));
        // With no dragged row, the moves over rows 1 and 3 swap nothing. Only b, removed earlier,
        // is gone.
        QCOMPARE(list->rowTexts(), (QStringList{kFour[0], kFour[2], kFour[3]}));
    }

    void dragPointer() {
        // The shape checks below expect the built-in pointer, so the test runs only when no
        // drag.ico is found.
        if (QFileInfo::exists(bw::ProgramDataFile(QStringLiteral("drag.ico"))))
            QSKIP("a drag.ico lies in a data folder of the test program");
        auto list = makeList(kFour);
        auto* viewport = list->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(*list, 1));
        QCOMPARE(viewport->cursor().shape(), Qt::DragMoveCursor);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(*list, 1));
        // The release unsets the viewport's own cursor, so it falls back to the arrow.
        QVERIFY(!viewport->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    }

    void listMovesSetDefaultPointer() {
        QWidget window;
        bw::WindowPointer pointer(&window);
        auto list = makeList(kFour);
        list->setPointer(&pointer);
        pointer.setMode(bw::WindowPointer::Hand);
        // A move with no button held over the list turns Hand into Default.
        plainMove(list->viewport(), rowCentre(*list, 1));
        QCOMPARE(pointer.mode(), bw::WindowPointer::Default);
        pointer.setMode(bw::WindowPointer::Busy);
        plainMove(list->viewport(), rowCentre(*list, 2));
        // Busy is kept.
        QCOMPARE(pointer.mode(), bw::WindowPointer::Busy);
    }

    void autoScrollTarget_data() {
        // Every case uses a 200-pixel viewport and 20-pixel rows, so the top band is y 0 to 19 and
        // the bottom band is y 180 to 199.
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("expected");
        // A viewport 200 pixels high with rows 20 pixels high.
        QTest::newRow("top edge") << 5 << 10 << 3 << 4;
        QTest::newRow("top edge, first row") << 1 << 10 << 3 << 0;
        QTest::newRow("just below the top band") << 5 << 10 << 20 << 0;
        QTest::newRow("middle") << 5 << 10 << 100 << 0;
        // y 180 starts the bottom band, so the target is k+1 = 6. With k equal to count 10 there
        // is no row below, so the result is 0.
        QTest::newRow("bottom band starts") << 5 << 10 << 180 << 6;
        QTest::newRow("bottom edge") << 5 << 10 << 199 << 6;
        QTest::newRow("bottom edge, last row") << 10 << 10 << 199 << 0;
        QTest::newRow("just above the bottom band") << 5 << 10 << 179 << 0;
    }
    void autoScrollTarget() {
        QFETCH(int, k);
        QFETCH(int, count);
        QFETCH(int, y);
        QFETCH(int, expected);
        QCOMPARE(bw::autoScrollTarget(k, count, y, 200, 20), expected);
    }

    // A list of 30 rows scrolled so that row 11 is at the top; the drag goes up to it.
    void autoScrollsAfterSwapNearTop_data() {
        QTest::addColumn<bool>("equalTexts");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("swap scrolls up") << false << true;
        QTest::newRow("no swap, no scroll") << true << false;
    }
    void autoScrollsAfterSwapNearTop() {
        QFETCH(bool, equalTexts);
        QFETCH(bool, scrolls);
        QStringList rows;
        for (int i = 1; i <= 30; ++i)
            rows.append(QStringLiteral("/r/%1.json").arg(i));
        if (equalTexts)
            rows[10] = rows[11];
        auto list = makeList(rows, {300, 140});
        // Item index 10 is row 11, which rowAt confirms as the top row.
        list->scrollToItem(list->topLevelItem(10), QAbstractItemView::PositionAtTop);
        QCOMPARE(list->rowAt({5, 1}), 11);
        auto* viewport = list->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(*list, 12));
        // The swap leaves the dragged row at row 11, in the top band, so the view scrolls up one
        // row to show row 10.
        QTest::mouseMove(viewport, rowCentre(*list, 11));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(*list, 11));
        // The texts are unchanged exactly when no swap happened.
        QCOMPARE(list->rowTexts() == rows, equalTexts);
        QCOMPARE(list->rowAt({5, 1}), scrolls ? 10 : 11);
    }

    void autoScrollsAfterSwapNearBottom() {
        QStringList rows;
        for (int i = 1; i <= 30; ++i)
            rows.append(QStringLiteral("/r/%1.json").arg(i));
        auto list = makeList(rows, {300, 140});
        auto* viewport = list->viewport();
        // This is the row under the viewport's last pixel. The next check proves that the row
        // after it, item index lastFull, starts below the viewport.
        const int lastFull = list->rowAt({5, viewport->height() - 1});
        QVERIFY(lastFull > 2);
        QVERIFY(list->visualItemRect(list->topLevelItem(lastFull)).top() >= viewport->height());
        QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(*list, lastFull - 1));
        QTest::mouseMove(viewport, rowCentre(*list, lastFull));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(*list, lastFull));
        // After the swap, row lastFull holds the text first at row lastFull-1, which is
        // rows[lastFull-2].
        QCOMPARE(list->rowText(lastFull), rows[lastFull - 2]);
        const QRect next = list->visualItemRect(list->topLevelItem(lastFull));
        // The swap in the bottom band scrolls the next row fully into view.
        QVERIFY(next.bottom() < viewport->height());
    }

    void dragEnter_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const QUrl local = QUrl::fromLocalFile(QStringLiteral("/tmp/a.json"));
        const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/tmp/some folder/"));
        const QUrl remote(QStringLiteral("https://example.com/a.json"));
        // Only data whose URLs are all local are accepted, and a folder counts. Text alone, a
        // remote address, a mix or no data at all is refused.
        QTest::newRow("local files") << QList<QUrl>{local, folder} << QString() << true;
        QTest::newRow("plain text") << QList<QUrl>{} << QStringLiteral("/tmp/a.json") << false;
        QTest::newRow("remote address") << QList<QUrl>{remote} << QString() << false;
        QTest::newRow("mixed") << QList<QUrl>{local, remote} << QString() << false;
        QTest::newRow("nothing") << QList<QUrl>{} << QString() << false;
    }
    void dragEnter() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        auto list = makeList({});
        const auto data = mimeWith(urls, text);
        QCOMPARE(enterDrag(*list, data.get()), accepted);
        // Moves reach the list only after it took the enter.
        if (accepted) {
            // Moves are sent only after an accepted enter, matching how the application routes a
            // drag.
            QDragMoveEvent move(emptySpace(*list), Qt::CopyAction, data.get(), Qt::LeftButton,
                                Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
            QVERIFY(move.isAccepted());
        }
        leaveDrag(*list);
    }

    void dropEmitsPathsInOrder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString second = dir.filePath(QStringLiteral("b.json"));
        // The paths are emitted in drop order, not sorted, and a leading ~ or a folder with a
        // space and a trailing slash are passed on as given.
        const QString first = dir.filePath(QStringLiteral("~lock.json"));
        const QString folder = dir.filePath(QStringLiteral("sub dir")) + u'/';
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub dir")));
        auto list = makeList({QStringLiteral("/kept.json")});
        QSignalSpy dropped(list.get(), &FileListView::filesDropped);
        const auto data = mimeWith(
            {QUrl::fromLocalFile(second), QUrl::fromLocalFile(first), QUrl::fromLocalFile(folder)});
        QVERIFY(enterDrag(*list, data.get()));
        QDropEvent drop(emptySpace(*list), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toStringList(), (QStringList{second, first, folder}));
        // Adding is the receiver's business.
        QCOMPARE(list->rowTexts(), QStringList{QStringLiteral("/kept.json")});
    }

    void dropOfTextEmitsNothing() {
        auto list = makeList({});
        QSignalSpy dropped(list.get(), &FileListView::filesDropped);
        const auto data = mimeWith({}, QStringLiteral("/tmp/a.json"));
        QVERIFY(!enterDrag(*list, data.get()));
        // Even a drop delivered straight to the list adds nothing.
        QVERIFY(!bw::AcceptsDroppedFiles(data.get()));
        QCOMPARE(dropped.count(), 0);
        leaveDrag(*list);
        QCOMPARE(list->rowCount(), 0);
    }
};

QTEST_MAIN(TestFileListView)
#include "tst_filelistview.moc"
