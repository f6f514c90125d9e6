/*
 * Sends mouse, wheel, tooltip and drop events to a grid of 40 rows and 3 columns and checks the
 * signals it emits and what it does by itself. Several behaviours depend on whether a signal has a
 * receiver: without one the grid does not start a drag and refuses files. A QSignalSpy counts as a
 * receiver, so creating one, or leaving it out, is part of a test's setup. Points are viewport
 * coordinates taken from cellCenter, and press has to come before moveHeld.
 */
#include "widgets/DBGridWithDrag.h"

#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest>

class TestDBGridWithDrag : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dragStart_data();
    void dragStart();
    void noDragWithoutReceiver();
    void noDragOutsideTheRows();
    void mouseEvents();
    void wheel_data();
    void wheel();
    void filesDropped();
    void longTextElidedWithWholeTooltip();

private:
    // Takes a row and column of the source model and maps them to the grid's own index, since
    // visualRect expects an index of the view's model.
    QPoint cellCenter(int row, int column) const;
    void press(const QPoint& at);
    // Works as a drag only after press, because the event merely claims that the left button is
    // down.
    void moveHeld(const QPoint& at);

    QStandardItemModel* m_model = nullptr;
    TDBGridWithDrag* m_grid = nullptr;
};

void TestDBGridWithDrag::init()
{
    // 40 rows do not fit into a height of 240, so the vertical bar has room to scroll in the wheel
    // test.
    m_model = new QStandardItemModel(40, 3);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 3; ++c)
            m_model->setItem(
                r, c,
                new QStandardItem(QStringLiteral("r%1c%2").arg(QString::number(r), QString::number(c))));
    m_grid = new TDBGridWithDrag;
    m_grid->setModel(m_model);
    m_grid->resize(360, 240);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid));
}

void TestDBGridWithDrag::cleanup()
{
    delete m_grid;
    delete m_model;
    m_grid = nullptr;
    m_model = nullptr;
}

void TestDBGridWithDrag::longTextElidedWithWholeTooltip()
{
    // A long name is shown elided in its middle, keeping the end that tells it from names of
    // the same beginning; resting on it shows it whole. A text that
    // fits has no tooltip, and a tooltip of the model's own is kept.
    const QString name = QString(995, QLatin1Char('n')) + QStringLiteral("TAIL!");
    m_model->item(1, 0)->setText(name);
    m_model->item(2, 0)->setToolTip(QStringLiteral("own tip"));
    // At 120 pixels the 1000 characters cannot fit, while "r0c0" in the row above does, which
    // gives both tooltip cases in one column.
    m_grid->setColumnWidth(0, 120);
    QCOMPARE(m_grid->textElideMode(), Qt::ElideMiddle);
    QCOMPARE(m_grid->CellToolTip(m_grid->FromSource(m_model->index(1, 0))), name);
    QCOMPARE(m_grid->CellToolTip(m_grid->FromSource(m_model->index(0, 0))), QString());
    QCOMPARE(m_grid->CellToolTip(m_grid->FromSource(m_model->index(2, 0))), QStringLiteral("own tip"));
    // The event is taken by the grid, which shows the tooltip.
    QHelpEvent help(QEvent::ToolTip, cellCenter(1, 0), m_grid->viewport()->mapToGlobal(cellCenter(1, 0)));
    QApplication::sendEvent(m_grid->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip is broken after 100 characters, and with the breaks taken out it must give the
    // name back unchanged.
    QVERIFY(QToolTip::text().startsWith(name.left(100) + QLatin1Char('\n')));
    QCOMPARE(QToolTip::text().remove(QLatin1Char('\n')), name);
    // The tooltip is global to the application, so it is hidden before the next test.
    QToolTip::hideText();
}

QPoint TestDBGridWithDrag::cellCenter(int row, int column) const
{
    return m_grid->visualRect(m_grid->FromSource(m_model->index(row, column))).center();
}

void TestDBGridWithDrag::press(const QPoint& at)
{
    QTest::mousePress(m_grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A move with the left button down, as the window system reports it while the user drags.
void TestDBGridWithDrag::moveHeld(const QPoint& at)
{
    // A move is not caused by a button, so the button is NoButton and the held one appears in the
    // set of pressed buttons.
    QMouseEvent move(QEvent::MouseMove, at, m_grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(m_grid->viewport(), &move);
}

// The distance counts per axis: 5 pixels across or down are enough, while 4 and 4 are not,
// although their sum is 8. The sign does not matter.
void TestDBGridWithDrag::dragStart_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("dragged");
    QTest::newRow("4 and 4") << 4 << 4 << false;
    QTest::newRow("-4 and 4") << -4 << 4 << false;
    QTest::newRow("5 and 5") << 5 << 5 << true;
    QTest::newRow("5 across only") << 5 << 0 << true;
    QTest::newRow("5 down only") << 0 << 5 << true;
    QTest::newRow("-5 up only") << 0 << -5 << true;
    QTest::newRow("4 across, 0 down") << 4 << 0 << false;
}

void TestDBGridWithDrag::dragStart()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, dragged);
    // The spy is also the receiver that the grid needs before it starts a drag.
    QSignalSpy drags(m_grid, &TDBGridWithDrag::OnDragged);
    QSignalSpy ups(m_grid, &TDBGridWithDrag::OnMouseUp);
    const QPoint start = cellCenter(2, 1);
    press(start);
    QCOMPARE(m_grid->PressPoint(), start);
    moveHeld(start + QPoint(dx, dy));
    QCOMPARE(drags.count(), dragged ? 1 : 0);
    // Starting a drag ends the grid's own button tracking with a release at the pointer.
    QCOMPARE(ups.count(), dragged ? 1 : 0);
    // The third argument of OnMouseUp is the position, here the point at which the drag began and
    // not the point of the press.
    if (dragged)
        QCOMPARE(ups.first().at(2).toPoint(), start + QPoint(dx, dy));
    // A longer move of the same press drags once, and only once.
    moveHeld(start + QPoint(2 * dx + 10, 2 * dy));
    // One drag results in either case. After 4 and 4 the second move is 18 and 8 from the start
    // and begins the drag; after 5 and 5 the drag has already happened and the move to 20 and 10
    // must not begin another.
    QCOMPARE(drags.count(), 1);
}

void TestDBGridWithDrag::noDragWithoutReceiver()
{
    // OnDragged gets no spy here, since a spy would be a receiver and would turn the drag on.
    QSignalSpy ups(m_grid, &TDBGridWithDrag::OnMouseUp);
    QSignalSpy moves(m_grid, &TDBGridWithDrag::OMouseMove);
    const QPoint start = cellCenter(1, 0);
    press(start);
    moveHeld(start + QPoint(0, 30));
    QCOMPARE(moves.count(), 1);
    // Nobody wants the drag: the grid keeps tracking the button (it selects by dragging).
    QCOMPARE(ups.count(), 0);
    // The pointer went 30 pixels down into the next row, so the cells of rows 1 and 2 in column 0
    // are selected.
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 2);
}

void TestDBGridWithDrag::noDragOutsideTheRows()
{
    // With two rows left there is empty space below them in the viewport.
    m_model->setRowCount(2);
    QSignalSpy drags(m_grid, &TDBGridWithDrag::OnDragged);
    const QPoint start = cellCenter(1, 0);
    press(start);
    const QPoint below(start.x(), m_grid->visualRect(m_grid->FromSource(m_model->index(1, 0))).bottom() + 40);
    QVERIFY(!m_grid->indexAt(below).isValid());
    // The move is far beyond the 5 pixels, so what holds the drag back is the missing row under
    // the pointer.
    moveHeld(below);
    QCOMPARE(drags.count(), 0);
    // Back over a row, the drag starts.
    moveHeld(cellCenter(0, 0) + QPoint(0, -2));
    // The move outside the rows has not used up the press, so the drag can still start without a
    // new one.
    QCOMPARE(drags.count(), 1);
}

void TestDBGridWithDrag::mouseEvents()
{
    QSignalSpy downs(m_grid, &TDBGridWithDrag::OnMouseDown);
    QSignalSpy ups(m_grid, &TDBGridWithDrag::OnMouseUp);
    const QPoint at = cellCenter(3, 2);
    QTest::mousePress(m_grid->viewport(), Qt::RightButton, Qt::ShiftModifier, at);
    QTest::mouseRelease(m_grid->viewport(), Qt::RightButton, Qt::ShiftModifier, at);
    QCOMPARE(downs.count(), 1);
    QCOMPARE(ups.count(), 1);
    // The signal carries the button, the modifiers and the position, in this order.
    QCOMPARE(downs.first().at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(downs.first().at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QCOMPARE(downs.first().at(2).toPoint(), at);
    // Only the left button marks the press point.
    QVERIFY(m_grid->PressPoint() != at);
}

void TestDBGridWithDrag::wheel_data()
{
    QTest::addColumn<int>("delta");       // +120 up, -120 down
    QTest::addColumn<QString>("handler"); // "up", "down" or "none"
    // What the handler answers through its bool argument; it has no effect in rows where no
    // handler is called.
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<int>("calls");
    QTest::newRow("down, no handler") << -120 << "none" << false << true << 0;
    QTest::newRow("down, handler") << -120 << "down" << true << false << 1;
    // A handler that was called keeps the grid from scrolling even when it answers false; the
    // answer decides whether the event counts as accepted.
    QTest::newRow("down, handler leaves it") << -120 << "down" << false << false << 1;
    // A handler for the other direction is not called and does not stop the scrolling.
    QTest::newRow("down, only an up handler") << -120 << "up" << true << true << 0;
    QTest::newRow("up, handler") << 120 << "up" << true << false << 1;
}

void TestDBGridWithDrag::wheel()
{
    QFETCH(int, delta);
    QFETCH(QString, handler);
    QFETCH(bool, handled);
    QFETCH(bool, scrolls);
    QFETCH(int, calls);
    QScrollBar* bar = m_grid->verticalScrollBar();
    // From 10 the bar can move either way, whereas at 0 a turn upwards would change nothing even
    // if the grid scrolled.
    bar->setValue(10);
    int received = 0;
    QPoint receivedAt;
    // The third parameter is a reference, and writing to it is how a receiver gives its answer
    // back to the grid.
    auto onWheel = [&](Qt::KeyboardModifiers, const QPoint& pos, bool& h) {
        ++received;
        receivedAt = pos;
        h = handled;
    };
    // With "none" neither branch connects anything, so the grid is left to its own scrolling.
    if (handler == "up")
        connect(m_grid, &TDBGridWithDrag::OnMouseWheelUp, this, onWheel);
    else if (handler == "down")
        connect(m_grid, &TDBGridWithDrag::OnMouseWheelDown, this, onWheel);
    const QPoint at = cellCenter(1, 1);
    QWheelEvent e(at, m_grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_grid->viewport(), &e);
    QCOMPARE(received, calls);
    if (calls) {
        QCOMPARE(receivedAt, at);
        QCOMPARE(e.isAccepted(), handled);
    }
    QCOMPARE(bar->value() != 10, scrolls);
}

void TestDBGridWithDrag::filesDropped()
{
    // The drag and drop events keep a pointer to this object, so it has to outlive them.
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile("/data/one.csv"), QUrl("ftp://host/two.csv"), QUrl::fromLocalFile("/data/dir")});
    const QPoint at = cellCenter(0, 0);
    {
        // Without a receiver the grid refuses files.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_grid->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }
    // From here on the signal has a receiver, and the same drag that was refused above is
    // accepted.
    QSignalSpy dropped(m_grid, &TDBGridWithDrag::OnWMDropFileMessage);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid->viewport(), &drop);
    QCOMPARE(dropped.count(), 1);
    // The ftp address is left out because it is not a local file; the directory stays, and the
    // order is kept.
    QCOMPARE(dropped.first().at(0).toStringList(), QStringList({"/data/one.csv", "/data/dir"}));
    // The model is not asked to take the drop.
    QCOMPARE(m_model->rowCount(), 40);
}

QTEST_MAIN(TestDBGridWithDrag)
#include "tst_DBGridWithDrag.moc"
