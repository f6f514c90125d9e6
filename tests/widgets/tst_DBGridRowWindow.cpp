/*
 * Drives two grids over one shared model of 3000 rows, one holding a window of 200 rows and one
 * holding them all, and requires both to behave alike. The tests give the same key, wheel, scroll
 * bar or model change to both, then call compareGrids, which takes the whole grid as the
 * reference. Positions are stated in source rows, because row numbers inside the windowed grid's
 * own model depend on where the window stands. The fixture is built anew for each test and data
 * row, so no scroll position or removed row carries over.
 */
#include "widgets/DBGridWithDrag.h"
#include "widgets/RowWindowModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

namespace {
// The starting rows in the data tables are chosen against these two sizes. Row 185, for example,
// lies 15 rows before the end of a first window of 200, so changing a size can leave a case that
// no longer crosses an edge.
const int kRows = 3000;
const int kWindow = 200;

enum class Step
{
    Down,
    Up,
    PageDown,
    PageUp,
    CtrlEnd,
    CtrlHome,
    WheelDown,
    WheelUp,
};

// Keys go to the grid itself, while the wheel event goes to its viewport, where a scroll area
// receives wheel input. Call it once per grid with the same step to keep the two comparable.
void press(TDBGridWithDrag* grid, Step step)
{
    switch (step) {
    case Step::Down:
        QTest::keyClick(grid, Qt::Key_Down);
        break;
    case Step::Up:
        QTest::keyClick(grid, Qt::Key_Up);
        break;
    case Step::PageDown:
        QTest::keyClick(grid, Qt::Key_PageDown);
        break;
    case Step::PageUp:
        QTest::keyClick(grid, Qt::Key_PageUp);
        break;
    case Step::CtrlEnd:
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        break;
    case Step::CtrlHome:
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        break;
    case Step::WheelDown:
    case Step::WheelUp: {
        const QPoint at = grid->viewport()->rect().center();
        // An angle delta of 120 is one notch of a common mouse wheel, positive for up. The pixel
        // delta stays empty, so the grid has the angle to go by.
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), {}, {0, step == Step::WheelUp ? 120 : -120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
        break;
    }
    }
}
} // namespace

// QTest::addColumn and QFETCH need Step as a metatype. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

// A grid over more rows than its window, beside one whose window holds them all: what the
// user does to both must end on the same source rows.
class TestDBGridRowWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scrollBarCoversTheSource();
    void smallModelsAreShownWhole();
    void stepsAcrossTheWindow_data();
    void stepsAcrossTheWindow();
    void scrollBarReachesEveryRow_data();
    void scrollBarReachesEveryRow();
    void currentAndSelectionComeBack();
    void rowsRemovedAndInsertedAroundTheWindow();

private:
    // Expects that both grids have had the same actions since init; the text names the step in the
    // message about the top row.
    void compareGrids(const char* where);

    // Both grids show this one model, so a change to it reaches them together.
    QStandardItemModel* m_model = nullptr;
    TDBGridWithDrag* m_grid = nullptr; // windowed
    TDBGridWithDrag* m_whole = nullptr;
};

// Qt Test runs this before every test function and every data row, and cleanup after it.
void TestDBGridRowWindow::init()
{
    m_model = new QStandardItemModel(kRows, 2);
    for (int r = 0; r < kRows; ++r) {
        // The text keeps the row's first number. After rows are removed or inserted, "r1500" still
        // identifies the same row although its index has changed.
        m_model->setItem(r, 0, new QStandardItem(QStringLiteral("r%1").arg(r)));
        m_model->setItem(r, 1, new QStandardItem(QString::number(r * 7)));
    }
    m_grid = new TDBGridWithDrag(kWindow);
    // Twice the row count leaves room for the rows that tests insert, so this grid does not turn
    // into a windowed one.
    m_whole = new TDBGridWithDrag(kRows * 2);
    for (TDBGridWithDrag* g : {m_grid, m_whole}) {
        // Selection settings and size have to be the same for both grids, since compareGrids
        // checks selected rows, viewport geometry and scroll values.
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::ExtendedSelection);
        g->setModel(m_model);
        g->resize(320, 300);
        g->show();
        // Page steps and visible rows depend on the real layout, so the tests wait until the
        // window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(g));
    }
}

void TestDBGridRowWindow::cleanup()
{
    // The grids go before the model they show.
    delete m_grid;
    delete m_whole;
    delete m_model;
    m_grid = m_whole = nullptr;
    m_model = nullptr;
}

// A failed check returns from this helper and marks the test as failed; the caller goes on with
// its next statement.
void TestDBGridRowWindow::compareGrids(const char* where)
{
    QCOMPARE_EQ(m_grid->CurrentSourceRow(), m_whole->CurrentSourceRow());
    QVERIFY2(m_grid->TopSourceRow() == m_whole->TopSourceRow(),
             qPrintable(QStringLiteral("%1: top %2, whole %3")
                            .arg(QLatin1String(where))
                            .arg(m_grid->TopSourceRow())
                            .arg(m_whole->TopSourceRow())));
    QCOMPARE(m_grid->SelectedSourceRows(), m_whole->SelectedSourceRows());
    // The row titles are as wide as over all rows, wherever the window stands.
    QCOMPARE(m_grid->verticalHeader()->width(), m_whole->verticalHeader()->width());
    QCOMPARE(m_grid->viewport()->geometry(), m_whole->viewport()->geometry());
    // Both show the same rows, and the grid's bar says where.
    QCOMPARE(m_grid->RowScrollBar()->value(), m_whole->verticalScrollBar()->value());
    // A point just inside the viewport falls in the topmost visible row, whatever the row height.
    const QPoint corner(2, 2);
    const QModelIndex top = m_grid->SourceIndexAt(corner);
    QCOMPARE(top.row(), m_whole->SourceIndexAt(corner).row());
    // The text is read through each view's own model and then compared with the source cell. This
    // catches a window that reports the right row number but shows another row's data.
    QCOMPARE(m_grid->model()->data(m_grid->indexAt(corner)).toString(),
             m_whole->model()->data(m_whole->indexAt(corner)).toString());
    QCOMPARE(m_grid->model()->data(m_grid->indexAt(corner)).toString(), top.data().toString());
}

void TestDBGridRowWindow::scrollBarCoversTheSource()
{
    QVERIFY(m_grid->RowWindow()->Windowed());
    // model() is the window with its 200 rows, while SourceModel() is the model that was passed to
    // setModel.
    QCOMPARE(m_grid->model()->rowCount(), kWindow);
    QCOMPARE(m_grid->SourceModel(), m_model);
    QScrollBar* bar = m_grid->RowScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(!m_grid->verticalScrollBar()->isVisible());
    // The range is in source rows: every row but the last page's can be the top one.
    const int page = bar->pageStep();
    QVERIFY(page > 3);
    // With 3000 rows and a page of 9, for example, the maximum would be 2991, which puts the last
    // nine rows on screen.
    QCOMPARE(bar->maximum() + page, kRows);
    QCOMPARE(bar->maximum(), m_whole->verticalScrollBar()->maximum());
    QCOMPARE(bar->pageStep(), m_whole->verticalScrollBar()->pageStep());
}

void TestDBGridRowWindow::smallModelsAreShownWhole()
{
    // Exactly as many rows as the window holds is the limit at which the grid still shows the
    // model whole.
    QStandardItemModel small(kWindow, 1);
    m_grid->setModel(&small);
    QVERIFY(!m_grid->RowWindow()->Windowed());
    QCOMPARE(m_grid->model()->rowCount(), kWindow);
    QVERIFY(!m_grid->RowScrollBar()->isVisible());
    QVERIFY(m_grid->verticalScrollBar()->isVisible());
    // One more row than the window: the grid's own bar takes over.
    small.appendRow(new QStandardItem(QStringLiteral("x")));
    // The row was added while the grid already showed the small model. Setting another model and
    // then this one again checks the choice that setModel makes for 201 rows.
    m_grid->setModel(m_model);
    m_grid->setModel(&small);
    QVERIFY(m_grid->RowWindow()->Windowed());
    QVERIFY(m_grid->RowScrollBar()->isVisible());
    QCOMPARE(m_grid->RowScrollBar()->maximum() + m_grid->RowScrollBar()->pageStep(), kWindow + 1);
    // The small model is a local, so the grid is given the fixture's model before the local is
    // destroyed.
    m_grid->setModel(m_model);
}

void TestDBGridRowWindow::stepsAcrossTheWindow_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current"); // -1: as the whole grid says
    // 185 + 40 = 225 passes row 200, and 430 - 250 = 180 in the next case comes back over it.
    QTest::newRow("down over the window's end") << 185 << Step::Down << 40 << 225;
    QTest::newRow("up over the window's start") << 430 << Step::Up << 250 << 180;
    // 400 pages are more than the rows need, so the later presses meet the end and must leave both
    // grids there.
    QTest::newRow("page down to the end") << 2 << Step::PageDown << 400 << kRows - 1;
    QTest::newRow("page up to the start") << 2900 << Step::PageUp << 400 << 0;
    QTest::newRow("ctrl+end") << 5 << Step::CtrlEnd << 1 << kRows - 1;
    QTest::newRow("ctrl+home") << 2950 << Step::CtrlHome << 1 << 0;
    // The wheel scrolls without moving the current row, so the expected row is the starting one.
    QTest::newRow("wheel down") << 0 << Step::WheelDown << 150 << 0;
    QTest::newRow("wheel up") << kRows - 1 << Step::WheelUp << 150 << kRows - 1;
}

void TestDBGridRowWindow::stepsAcrossTheWindow()
{
    QFETCH(int, start);
    QFETCH(Step, step);
    QFETCH(int, count);
    QFETCH(int, current);
    for (TDBGridWithDrag* g : {m_grid, m_whole}) {
        g->setFocus();
        g->SetCurrentSourceIndex(m_model->index(start, 0));
    }
    qDebug() << m_grid->viewport()->size() << m_whole->viewport()->size()
             << m_grid->verticalScrollBar()->maximum() << m_whole->verticalScrollBar()->maximum()
             << m_grid->RowScrollBar()->maximum() << m_grid->TopSourceRow() << m_whole->TopSourceRow()
             << m_grid->verticalScrollMode();
    compareGrids("start");
    for (int i = 0; i < count; ++i) {
        // Both grids take one step and are compared at once, so a difference shows at the step
        // that causes it and not just at the end.
        press(m_grid, step);
        press(m_whole, step);
        compareGrids(QTest::currentDataTag());
    }
    QCOMPARE(m_grid->CurrentSourceRow(), current);
    // The row number alone could be right while the index points elsewhere, so the cell's text is
    // checked too.
    QCOMPARE(m_grid->CurrentSourceIndex().siblingAtColumn(0).data().toString(),
             QStringLiteral("r%1").arg(current));
    // The window moved with the rows: the current one is in it wherever a key took it.
    if (step != Step::WheelDown && step != Step::WheelUp)
        QVERIFY(m_grid->currentIndex().isValid());
}

void TestDBGridRowWindow::scrollBarReachesEveryRow_data()
{
    QTest::addColumn<int>("top");
    QTest::newRow("first") << 0;
    QTest::newRow("inside the first window") << 120;
    QTest::newRow("far") << 1777;
    // -1 stands for the bar's maximum, which is not known until the grid is laid out; the test
    // fills it in.
    QTest::newRow("last") << -1;
}

void TestDBGridRowWindow::scrollBarReachesEveryRow()
{
    QFETCH(int, top);
    for (TDBGridWithDrag* g : {m_grid, m_whole})
        g->SetCurrentSourceIndex(m_model->index(0, 0));
    QScrollBar* bar = m_grid->RowScrollBar();
    if (top < 0)
        top = bar->maximum();
    bar->setValue(top);
    m_whole->verticalScrollBar()->setValue(top);
    // Moving the window must not push the bar away from the value just set.
    QCOMPARE(bar->value(), top);
    QCOMPARE(m_grid->TopSourceRow(), top);
    compareGrids("bar");
    // The last row is reached and shown at the bottom.
    if (top == bar->maximum()) {
        // The last row has an index in the grid when the window reaches it, and its rectangle must
        // then lie fully inside the viewport.
        const QModelIndex last = m_grid->FromSource(m_model->index(kRows - 1, 0));
        QVERIFY(last.isValid());
        QVERIFY(m_grid->viewport()->rect().contains(m_grid->visualRect(last)));
    }
}

void TestDBGridRowWindow::currentAndSelectionComeBack()
{
    // NoUpdate moves the current cell and leaves the selection alone; the next call makes the
    // selection of 21 rows, 2490 to 2510.
    m_grid->SetCurrentSourceIndex(m_model->index(2500, 1), QItemSelectionModel::NoUpdate);
    m_grid->SelectSourceRows(2490, 2510, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(m_grid->CurrentSourceIndex(), m_model->index(2500, 1));
    QList<int> rows;
    for (int r = 2490; r <= 2510; ++r)
        rows.append(r);
    QCOMPARE(m_grid->SelectedSourceRows(), rows);
    // The bar moves the window; the selection and the current row stay on their source rows.
    const int offset = m_grid->RowWindow()->Offset();
    // Row 2380 lies above the selection, so the window has to start earlier than before to show
    // it.
    m_grid->RowScrollBar()->setValue(2380);
    QCOMPARE(m_grid->TopSourceRow(), 2380);
    QVERIFY(m_grid->RowWindow()->Offset() < offset);
    QCOMPARE(m_grid->SelectedSourceRows(), rows);
    QCOMPARE(m_grid->CurrentSourceIndex().row(), 2500);
    // Scrolled far away the current row is still known, and the next key starts from it.
    m_grid->RowScrollBar()->setValue(3);
    // Makes sure that the window ends before row 2490. The checks after it then concern rows that
    // the window no longer holds.
    QVERIFY(m_grid->RowWindow()->Offset() + m_grid->RowWindow()->rowCount() < 2490);
    QCOMPARE(m_grid->CurrentSourceIndex(), m_model->index(2500, 1));
    QCOMPARE(m_grid->SelectedSourceRows(), rows);
    QTest::keyClick(m_grid, Qt::Key_Down);
    // Down goes from 2500 to 2501 and stays in column 1, although the view stood near row 3. As a
    // plain key press it also replaces the 21 selected rows with the new one.
    QCOMPARE(m_grid->CurrentSourceIndex(), m_model->index(2501, 1));
    QCOMPARE(m_grid->SelectedSourceRows(), QList<int>{2501});
}

void TestDBGridRowWindow::rowsRemovedAndInsertedAroundTheWindow()
{
    for (TDBGridWithDrag* g : {m_grid, m_whole})
        g->SetCurrentSourceIndex(m_model->index(1500, 0));
    const int offset = m_grid->RowWindow()->Offset();
    QVERIFY(offset > 0);
    // Before the window, across its start, inside it, after it.
    m_model->removeRows(10, 5);
    compareGrids("removed before");
    // Five rows before it are gone, so the current row is now number 1495 but must still be the
    // one named r1500.
    QCOMPARE(m_grid->CurrentSourceIndex().data().toString(), QStringLiteral("r1500"));
    // The offset was read before the first removal. Whether the window's start has since moved up
    // by five or not, it lies within these 20 rows, which run from offset - 10 to offset + 9.
    m_model->removeRows(offset - 10, 20);
    compareGrids("removed across the start");
    // Three rows below the current one, so the new rows come in near it without changing its
    // number.
    m_model->insertRows(m_grid->CurrentSourceRow() + 3, 4);
    compareGrids("inserted inside");
    m_model->insertRows(2800, 4);
    compareGrids("inserted after");
    QCOMPARE(m_grid->CurrentSourceIndex().data().toString(), QStringLiteral("r1500"));
    // 3000 rows less 5 and 20, plus 4 and 4, make 2983, and the bar has to follow that count.
    QCOMPARE(m_grid->RowScrollBar()->maximum() + m_grid->RowScrollBar()->pageStep(), m_model->rowCount());
    QTest::keyClick(m_grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_grid->CurrentSourceRow(), m_model->rowCount() - 1);
}

QTEST_MAIN(TestDBGridRowWindow)
#include "tst_DBGridRowWindow.moc"
