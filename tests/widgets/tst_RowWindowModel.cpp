/*
 * Tests a proxy model that shows a limited run of rows from a string list. Each test builds a
 * fresh source and proxy, sets the window size, attaches the source and then moves the window or
 * changes the source. An item model tester watches the proxy meanwhile, and signal spies, where
 * used, record which changes were announced. checkWindow() then compares the proxy with the source
 * row by row, so that offset, texts and index mapping are judged together.
 */
#include "widgets/RowWindowModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

namespace {
QStringList rows(int count, const QString& prefix = QStringLiteral("r"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

// Every row of the window shows the source row at its offset, and maps there and back.
void checkWindow(const TRowWindowModel& w, const QStringListModel& source)
{
    // The bounds come first because the loop adds the offset to turn proxy rows into source rows.
    // A failed check returns from this helper, not from the test that called it.
    QVERIFY(w.Offset() >= 0);
    QVERIFY(w.Offset() + w.rowCount() <= source.rowCount());
    for (int r = 0; r < w.rowCount(); ++r) {
        const QModelIndex p = w.index(r, 0);
        QCOMPARE(w.data(p).toString(), source.index(w.Offset() + r).data().toString());
        QCOMPARE(w.mapToSource(p).row(), w.Offset() + r);
        QCOMPARE(w.mapFromSource(source.index(w.Offset() + r)), p);
    }
    // The source rows next to the window must map to an invalid index. Each side is tested only if
    // such a row exists: offset 5 with 8 rows tests source rows 4 and 13.
    if (w.Offset() > 0)
        QVERIFY(!w.mapFromSource(source.index(w.Offset() - 1)).isValid());
    if (w.Offset() + w.rowCount() < source.rowCount())
        QVERIFY(!w.mapFromSource(source.index(w.Offset() + w.rowCount())).isValid());
}
} // namespace

class TestRowWindowModel : public QObject
{
    Q_OBJECT

private slots:
    void windowOverSource_data();
    void windowOverSource();
    void changesAtTheEdges_data();
    void changesAtTheEdges();
    void movingKeepsPersistentRows();
    void resetShowsTheStart();
};

void TestRowWindowModel::windowOverSource_data()
{
    QTest::addColumn<int>("sourceRows");
    QTest::addColumn<int>("windowSize");
    QTest::addColumn<int>("wantedOffset");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("windowed");
    // A source that fits in the window is shown from its start, so the wanted offset 3 gives way
    // to 0.
    QTest::newRow("all rows fit") << 10 << 10 << 3 << 0 << 10 << false;
    QTest::newRow("empty source") << 0 << 10 << 0 << 0 << 0 << false;
    QTest::newRow("window inside") << 100 << 10 << 40 << 40 << 10 << true;
    QTest::newRow("window at the start") << 100 << 10 << 0 << 0 << 10 << true;
    QTest::newRow("window at the end") << 100 << 10 << 90 << 90 << 10 << true;
    // Offset 95 is kept, not pulled back to 90, so only 100 - 95 = 5 rows are shown.
    QTest::newRow("window past the end shortens") << 100 << 10 << 95 << 95 << 5 << true;
    QTest::newRow("offset before the start") << 100 << 10 << -7 << 0 << 10 << true;
    // An offset outside the source goes to the nearest row: -7 becomes 0 and 250 becomes 99, the
    // last row, which leaves one row to show.
    QTest::newRow("offset after the end") << 100 << 10 << 250 << 99 << 1 << true;
}

void TestRowWindowModel::windowOverSource()
{
    QFETCH(int, sourceRows);
    QFETCH(int, windowSize);
    QFETCH(int, wantedOffset);
    QFETCH(int, offset);
    QFETCH(int, shown);
    QFETCH(bool, windowed);
    QStringListModel source(rows(sourceRows));
    TRowWindowModel w;
    w.SetWindowSize(windowSize);
    w.setSourceModel(&source);
    QAbstractItemModelTester tester(&w, QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.SetOffset(wantedOffset);
    QCOMPARE(w.Offset(), offset);
    QCOMPARE(w.rowCount(), shown);
    QCOMPARE(w.Windowed(), windowed);
    QCOMPARE(w.SourceRows(), sourceRows);
    checkWindow(w, source);
    QCOMPARE(w.headerData(0, Qt::Vertical),
             sourceRows ? source.headerData(offset, Qt::Vertical) : QVariant());
}

// A window of 8 rows from row 5 of 20: rows changed before, in, across and after it.
void TestRowWindowModel::changesAtTheEdges_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("proxyFirst"); // -1: no rows inserted or removed in the window
    QTest::addColumn<int>("proxyCount");
    QTest::newRow("insert before") << true << 2 << 3 << 8 << 8 << -1 << 0;
    // Rows inserted at the window's first row or right after its last one, row 12, join the
    // window. It then grows past its size of 8, here to 10 rows.
    QTest::newRow("insert at the first row") << true << 5 << 2 << 5 << 10 << 0 << 2;
    QTest::newRow("insert inside") << true << 9 << 1 << 5 << 9 << 4 << 1;
    QTest::newRow("insert after the last row") << true << 13 << 2 << 5 << 10 << 8 << 2;
    QTest::newRow("insert after") << true << 15 << 4 << 5 << 8 << -1 << 0;
    QTest::newRow("remove before") << false << 0 << 3 << 2 << 8 << -1 << 0;
    // Of source rows 3 to 6, two lie before the window and two in it: the offset drops to 3, proxy
    // rows 0 and 1 go, and later rows refill the window to 8.
    QTest::newRow("remove across the start") << false << 3 << 4 << 3 << 8 << 0 << 2;
    QTest::newRow("remove inside") << false << 7 << 2 << 5 << 8 << 2 << 2;
    QTest::newRow("remove across the end") << false << 11 << 5 << 5 << 8 << 6 << 2;
    QTest::newRow("remove the window and more") << false << 4 << 12 << 0 << 8 << 0 << 8;
    QTest::newRow("remove after") << false << 14 << 6 << 5 << 8 << -1 << 0;
}

void TestRowWindowModel::changesAtTheEdges()
{
    QFETCH(bool, insert);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, offset);
    QFETCH(int, shown);
    QFETCH(int, proxyFirst);
    QFETCH(int, proxyCount);
    QStringListModel source(rows(20));
    TRowWindowModel w;
    w.SetWindowSize(8);
    w.setSourceModel(&source);
    w.SetOffset(5);
    QAbstractItemModelTester tester(&w, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QPersistentModelIndex kept = w.index(7, 0); // source row 12
    const QString keptText = kept.data().toString();
    QSignalSpy inserted(&w, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&w, &QAbstractItemModel::rowsRemoved);
    if (insert) {
        QVERIFY(source.insertRows(first, count));
        // insertRows() on a string list model adds empty strings; distinct texts let checkWindow()
        // tell the new rows apart.
        for (int i = 0; i < count; ++i)
            source.setData(source.index(first + i), QStringLiteral("new%1").arg(i));
    } else {
        QVERIFY(source.removeRows(first, count));
    }
    QCOMPARE(w.Offset(), offset);
    QCOMPARE(w.rowCount(), shown);
    checkWindow(w, source);
    QSignalSpy& changed = insert ? inserted : removed;
    if (proxyFirst < 0) {
        QCOMPARE(changed.count(), 0);
    } else {
        QVERIFY(changed.count() >= 1);
        // The signal carries the parent, the first row and the last row, which is included: two
        // rows removed from proxy row 6 are reported as 6 and 7.
        QCOMPARE(changed.first().at(1).toInt(), proxyFirst);
        QCOMPARE(changed.first().at(2).toInt(), proxyFirst + proxyCount - 1);
    }
    // A row that stays in the window keeps its text through its persistent index.
    if (kept.isValid())
        QCOMPARE(kept.data().toString(), keptText);
    else
        QVERIFY(!insert && first <= 12 && first + count > 12);
}

void TestRowWindowModel::movingKeepsPersistentRows()
{
    QStringListModel source(rows(100));
    TRowWindowModel w;
    w.SetWindowSize(10);
    w.setSourceModel(&source);
    QAbstractItemModelTester tester(&w, QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.SetOffset(20);
    const QPersistentModelIndex stays = w.index(8, 0);  // source row 28
    const QPersistentModelIndex leaves = w.index(2, 0); // source row 22
    QSignalSpy layout(&w, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&w, &QAbstractItemModel::modelReset);
    w.SetOffset(25);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(layout.first().at(1).value<QAbstractItemModel::LayoutChangeHint>(),
             QAbstractItemModel::VerticalSortHint);
    QCOMPARE(reset.count(), 0);
    QVERIFY(stays.isValid());
    // Source row 28 was proxy row 8 at offset 20 and is now 28 - 25 = 3. Source row 22 lies before
    // the new offset, so its persistent index must turn invalid.
    QCOMPARE(stays.row(), 3);
    QCOMPARE(stays.data().toString(), QStringLiteral("r28"));
    QVERIFY(!leaves.isValid());
    // Near the end the window shortens, and grows back when moved away from it.
    QSignalSpy removed(&w, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&w, &QAbstractItemModel::rowsInserted);
    w.SetOffset(96);
    QCOMPARE(w.rowCount(), 4);
    QCOMPARE(removed.count(), 1);
    // Half a window before row 99 is 94, which is held to 90, the last offset with a full window.
    // The 4 rows grow back to 10 in a single insertion.
    w.SetOffset(w.OffsetAround(99));
    QCOMPARE(w.Offset(), 90);
    QCOMPARE(w.rowCount(), 10);
    QCOMPARE(inserted.count(), 1);
    checkWindow(w, source);
    QCOMPARE(w.OffsetAround(3), 0);
    QCOMPARE(w.OffsetAround(50), 45);
}

void TestRowWindowModel::resetShowsTheStart()
{
    QStringListModel source(rows(100));
    TRowWindowModel w;
    w.SetWindowSize(10);
    w.setSourceModel(&source);
    QAbstractItemModelTester tester(&w, QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.SetOffset(60);
    QSignalSpy reset(&w, &QAbstractItemModel::modelReset);
    source.setStringList(rows(7, QStringLiteral("s")));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(w.Offset(), 0);
    QCOMPARE(w.rowCount(), 7);
    QVERIFY(!w.Windowed());
    checkWindow(w, source);
    // The window size of 10 outlives a reset, so a longer list is windowed again: 10 of its 30
    // rows show.
    source.setStringList(rows(30, QStringLiteral("t")));
    QCOMPARE(w.rowCount(), 10);
    QVERIFY(w.Windowed());
    checkWindow(w, source);
}

// Models need no widgets, so a core application is enough. The moc include is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRowWindowModel)
#include "tst_RowWindowModel.moc"
