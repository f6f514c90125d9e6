/*
 * Tests LazyTableModel, which shows a table or query page by page, against key lists that the
 * engine computes with plain SQL. Each test gets a fresh repository with 1000 generated rows, made
 * in init() and removed in cleanup(). The tests walk and jump through rows, change filter and
 * order, find rows by key, edit cells and change the table behind the model. Counters such as
 * pageFetches(), offsetFetches() and marksHeld() show how rows were reached, not just that they
 * are right. Read-ahead is queued, so it happens only when a test processes events.
 */
#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

namespace {
// More than the page sizes set in the tests, so a full walk has to cross pages.
const int kRows = 1000;

// Names repeat (ties broken by AutoKey), some descriptions are null.
void fill(Engine& e)
{
    // One transaction for all the rows; otherwise each insert would be committed by itself, which
    // is much slower.
    e.Begin();
    for (int i = 0; i < kRows; ++i) {
        // 251 is prime and does not divide 7919, so the names run through all 251 values, each
        // three or four times: i = 0 gives src000, i = 1 gives src138. Padding to three digits
        // makes text order equal number order. Source_Type cycles through 0, 1 and 2, and every
        // fifth description is null, 200 in all.
        e.Exec(
            QStringLiteral(
                "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                "Target_Name, Target_Descr) values (:h, :st, :sn, 1, 2, :tn, :d)"),
            {{QStringLiteral("h"), QString::number(i)},
             {QStringLiteral("st"), i % 3},
             {QStringLiteral("sn"), QStringLiteral("src%1").arg((i * 7919) % 251, 3, 10, QLatin1Char('0'))},
             {QStringLiteral("tn"), QStringLiteral("tgt%1").arg(i)},
             {QStringLiteral("d"), i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("d%1").arg(i % 17))}});
    }
    e.Commit();
}

// Gives the reference order the model is measured against. Filter and order are inserted as SQL
// text, while the values in params are bound. AutoKey comes last in the order so that rows with
// equal values have one fixed sequence.
QStringList keysInOrder(Engine& e, const QString& where, const QVariantMap& params, const QString& order)
{
    QStringList keys;
    for (const QSqlRecord& r :
         e.SelectAll(QStringLiteral("select AutoKey from QuorvaneBaseDB %1 order by %2, AutoKey")
                         .arg(where.isEmpty() ? QString() : QStringLiteral("where ") + where, order),
                     params))
        keys << r.value(0).toString();
    return keys;
}
} // namespace

class TestLazyTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modelTester();
    void rowsFollowOrderWhateverTheAccess_data();
    void rowsFollowOrderWhateverTheAccess();
    void filterWithBoundValues();
    void staleReadAheadIsDropped();
    void readAheadServesTheNextPage();
    void queryModelPagesByItsKey();
    void lookupColumnsAndLabels();
    void rowOfKey();
    void rowOfKeyFromMarks_data();
    void rowOfKeyFromMarks();
    void refusedEditKeepsStoredValue_data();
    void refusedEditKeepsStoredValue();
    void failingLookupShowsEmptyCell();
    void countAfterAnotherOrder_data();
    void countAfterAnotherOrder();

private:
    // Declared before m_db so that the engine is destroyed first, while the environment holding
    // its repository still exists.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<Engine> m_db;
};

void TestLazyTableModel::init()
{
    // The order matters: environment, repository, open engine, then rows. The location returned by
    // RepositoryAt is used from here on, not the path passed to it.
    m_env = std::make_unique<TestEnv>();
    const QString repository = TestServer::RepositoryAt(m_env->path(QStringLiteral("repo")));
    StoreTest::MakeRepository(repository);
    m_db = std::make_unique<Engine>(QStringLiteral("_PDB"));
    m_db->SetPath(repository);
    m_db->Open();
    fill(*m_db);
}

void TestLazyTableModel::cleanup()
{
    // The engine lets go of the repository before the environment is taken away.
    m_db.reset();
    m_env.reset();
}

void TestLazyTableModel::modelTester()
{
    LazyTableModel m(*m_db);
    // With 64 rows to a page the 1000 rows need 16 pages, so the checks run across page borders.
    m.setPageSize(64);
    // The name is given with its file suffix here and without it in the other tests; both must
    // lead to the same table.
    m.setTable(QStringLiteral("QuorvaneBaseDB.DB"));
    m.setIndexName(QStringLiteral("Source_Name_I"));
    m.addLookupColumn(QStringLiteral("l_Source_Type"), QStringLiteral("Base Type"),
                      QStringLiteral("Source_Type"),
                      [](const QVariant& v) { return QStringLiteral("type %1").arg(v.toInt()); });
    // Attached before the filter and order change, so the tester also sees the signals the model
    // sends for those changes.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(m.rowCount(), kRows);
    // The eight columns of the table and the one lookup column.
    QCOMPARE(m.columnCount(), 9);
    m.setFilter(QStringLiteral("Source_Type = :t"), {{QStringLiteral("t"), 1}});
    // The integer division gives 333, which fits type 1; type 0 has one row more, because i = 999
    // also falls to it.
    QCOMPARE(m.rowCount(), kRows / 3);
    m.setOrder({QStringLiteral("Target_Name")});
    m.refresh();
    LazyTableModel q(*m_db);
    // A query has no AutoKey to fall back on, so the column that orders its rows and identifies
    // each of them is passed along.
    q.setQuery(QStringLiteral("select distinct Source_Name from QuorvaneBaseDB"), {},
               {QStringLiteral("Source_Name")});
    QAbstractItemModelTester queryTester(&q, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(q.rowCount(), 251);
}

void TestLazyTableModel::rowsFollowOrderWhateverTheAccess_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("keysetOnly"); // no OFFSET read needed
    // Both orders are awkward for paging: Source_Name repeats across rows, and Target_Descr has
    // repeats and nulls as well. A page border can therefore fall between rows with equal values,
    // where only AutoKey tells them apart.
    for (const char* order : {"Source_Name", "Target_Descr"}) {
        QTest::newRow(qPrintable(QStringLiteral("forward by %1").arg(QLatin1String(order))))
            << "forward" << order << true;
        QTest::newRow(qPrintable(QStringLiteral("backward from the end by %1").arg(QLatin1String(order))))
            << "backward" << order << true;
        QTest::newRow(qPrintable(QStringLiteral("jumps by %1").arg(QLatin1String(order))))
            << "random" << order << false;
    }
}

void TestLazyTableModel::rowsFollowOrderWhateverTheAccess()
{
    QFETCH(QString, access);
    QFETCH(QString, order);
    QFETCH(bool, keysetOnly);
    const QStringList expected = keysInOrder(*m_db, QString(), {}, order);
    LazyTableModel m(*m_db);
    // 20 pages with room for only three, so pages are given up during the walk and rows outside
    // the held ones have to be read again.
    m.setPageSize(50);
    m.setMaxPages(3);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({order});
    QCOMPARE(m.rowCount(), kRows);
    const int key = m.columnIndex(QStringLiteral("AutoKey"));
    QList<int> rows;
    for (int i = 0; i < kRows; ++i)
        rows << i;
    if (access == QLatin1String("backward"))
        std::reverse(rows.begin(), rows.end());
    if (access == QLatin1String("random")) {
        // A fixed seed, so that a failing jump occurs again in the next run.
        QRandomGenerator gen(42);
        rows.clear();
        for (int i = 0; i < 300; ++i)
            rows << gen.bounded(kRows);
    }
    for (int row : rows) {
        QCOMPARE(m.data(m.index(row, key)).toString(), expected.at(row));
        // Checked after each read, since the limit has to hold during the walk and not just at its
        // end.
        QVERIFY(m.pagesHeld() <= 3);
    }
    // A walk from either end can continue from the key of a neighbouring row, so no read may count
    // its way there with OFFSET. Jumps are exempt.
    if (keysetOnly)
        QCOMPARE(m.offsetFetches(), 0);
}

void TestLazyTableModel::filterWithBoundValues()
{
    // The doubled quote is SQL's way of writing one quote, so the stored name is O'Brien; drop
    // table x.
    m_db->Exec(QStringLiteral(
        "update QuorvaneBaseDB set Source_Name = 'O''Brien; drop table x' where AutoKey <= 3"));
    LazyTableModel m(*m_db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({QStringLiteral("Source_Name")});
    // The value contains a quote and a semicolon and must reach the engine as data. Placed into
    // the SQL text as it is, it would end the string early.
    m.setFilter(QStringLiteral("Source_Name = :n"),
                {{QStringLiteral("n"), QStringLiteral("O'Brien; drop table x")}});
    QCOMPARE(m.rowCount(), 3);
    // All three rows have the same name, so AutoKey alone orders them: row 0 has key 1, row 2 has
    // key 3.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(m.value(row, QStringLiteral("AutoKey")).toInt(), row + 1);
    // Row 3 is one past the end and must give an invalid value.
    QVERIFY(!m.data(m.index(3, 0)).isValid());

    // Replaces the filter and its bound values together, while the order set earlier stays. The
    // matching rows are those with i = 5, 20, 35 and so on up to 995, 67 in all.
    m.setFilter(QStringLiteral("Source_Type = :t and Target_Descr is null"), {{QStringLiteral("t"), 2}});
    const QStringList expected =
        keysInOrder(*m_db, QStringLiteral("Source_Type = :t and Target_Descr is null"),
                    {{QStringLiteral("t"), 2}}, QStringLiteral("Source_Name"));
    QCOMPARE(m.rowCount(), expected.size());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(m.value(expected.size() - 1, QStringLiteral("AutoKey")).toString(), expected.last());
}

void TestLazyTableModel::staleReadAheadIsDropped()
{
    LazyTableModel m(*m_db);
    m.setPageSize(100);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({QStringLiteral("Target_Name")});
    QVERIFY(m.data(m.index(0, 0)).isValid()); // page 0 read, page 1 queued
    // Taken before the filter changes, so that the comparison below shows whether the queued read
    // still went to the engine.
    const int fetches = m.pageFetches();
    m.setFilter(QStringLiteral("Source_Type = :t"), {{QStringLiteral("t"), 0}}); // before the read-ahead ran
    // Lets the queued read-ahead run. It was meant for the old filter, so it has to be counted as
    // dropped without fetching or keeping a page.
    QCoreApplication::processEvents();
    QCOMPARE(m.staleDropped(), 1);
    QCOMPARE(m.pageFetches(), fetches);
    QCOMPARE(m.pagesHeld(), 0);
    // The rows now come from the new filter only.
    const QStringList expected =
        keysInOrder(*m_db, QStringLiteral("Source_Type = 0"), {}, QStringLiteral("Target_Name"));
    QCOMPARE(m.rowCount(), expected.size());
    // The 334 rows fill three pages and part of a fourth. Tested are the first row, the first of
    // page 1, one inside that page, and the last row, 333.
    for (int row : {0, 100, 150, static_cast<int>(expected.size()) - 1})
        QCOMPARE(m.value(row, QStringLiteral("AutoKey")).toString(), expected.at(row));
}

void TestLazyTableModel::readAheadServesTheNextPage()
{
    LazyTableModel m(*m_db);
    m.setPageSize(100);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({QStringLiteral("Target_Name")});
    QVERIFY(m.data(m.index(0, 0)).isValid());
    // Only page 0 has been read so far; the read of page 1 waits for the event loop.
    QCOMPARE(m.pageFetches(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(m.pageFetches(), 2); // page 1 read ahead
    QCOMPARE(m.staleDropped(), 0);
    const int fetches = m.pageFetches();
    const QStringList expected = keysInOrder(*m_db, QString(), {}, QStringLiteral("Target_Name"));
    // Row 150 lies in page 1, which covers rows 100 to 199 and is already held. The expected list
    // above was read through the engine directly, so it does not add to the model's count.
    QCOMPARE(m.value(150, QStringLiteral("AutoKey")).toString(), expected.at(150));
    QCOMPARE(m.pageFetches(), fetches); // no read at the moment it was needed
}

void TestLazyTableModel::queryModelPagesByItsKey()
{
    Query q(*m_db);
    q.SetSQL(QStringLiteral("select distinct Source_Name from QuorvaneBaseDB where Source_Type = :t"));
    q.SetParam(QStringLiteral("t"), 1);
    // The names are distinct in this query, so the name alone can order the rows and mark where a
    // page ends. The same pointer is used after the query is closed and opened again, so it must
    // stay valid throughout.
    LazyTableModel* m = q.Model({QStringLiteral("Source_Name")});
    // All 251 names occur with type 1, which makes twelve full pages and one of 11 rows.
    m->setPageSize(20);
    QStringList expected;
    for (const QSqlRecord& r : m_db->SelectAll(QStringLiteral(
             "select distinct Source_Name from QuorvaneBaseDB where Source_Type = 1 order by 1")))
        expected << r.value(0).toString();
    QCOMPARE(m->rowCount(), expected.size());
    QStringList seen;
    // Read from the last row to the first; prepending puts the names back into ascending order for
    // the comparison.
    for (int row = m->rowCount() - 1; row >= 0; --row)
        seen.prepend(m->data(m->index(row, 0)).toString());
    QCOMPARE(seen, expected);
    QCOMPARE(m->offsetFetches(), 0);
    // Moving the query back to a row runs it again, but the rows are the same: a grid over
    // the model keeps its place and its pages.
    q.Open();
    QVERIFY(q.MoveTo(2));
    const QString third = q.AsString(QStringLiteral("Source_Name"));
    // Created only after the query was opened and moved, so resets before this point are not
    // counted.
    QSignalSpy resets(m, &QAbstractItemModel::modelReset);
    QVERIFY(q.MoveTo(5));
    const int held = m->pagesHeld();
    QVERIFY(q.MoveTo(2));
    QCOMPARE(q.AsString(QStringLiteral("Source_Name")), third);
    QCOMPARE(resets.count(), 0);
    // Equal page counts before and after the backward move show that the model did not throw its
    // pages away.
    QCOMPARE(m->pagesHeld(), held);
    q.Close();
    // Opening the query with another value re-points its model.
    q.SetParam(QStringLiteral("t"), 2);
    q.Open();
    QCOMPARE(
        m->rowCount(),
        m_db->SelectValue(QStringLiteral(
                              "select count(distinct Source_Name) from QuorvaneBaseDB where Source_Type = 2"))
            .toInt());
}

void TestLazyTableModel::lookupColumnsAndLabels()
{
    LazyTableModel m(*m_db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    // The function gets the value of the Relation column in the same row. fill() stores 1 there
    // for each row, so row 5 reads "calls".
    m.addLookupColumn(QStringLiteral("l_Relation"), QStringLiteral("Relation"), QStringLiteral("Relation"),
                      [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("calls") : QString(); });
    m.setHeaderLabel(QStringLiteral("AutoHash"), QStringLiteral("Digest"));
    const int lookup = m.columnIndex(QStringLiteral("l_Relation"));
    // The table's own columns take 0 to 7, and a lookup column is placed after them.
    QCOMPARE(lookup, 8);
    QCOMPARE(m.data(m.index(5, lookup)).toString(), QStringLiteral("calls"));
    QCOMPARE(m.headerData(lookup, Qt::Horizontal).toString(), QStringLiteral("Relation"));
    // No label was set for this column, so the heading comes from the defaults for the table; the
    // next check shows a label that was set.
    QCOMPARE(m.headerData(m.columnIndex(QStringLiteral("Source_Name")), Qt::Horizontal).toString(),
             QStringLiteral("Base name"));
    QCOMPARE(m.headerData(m.columnIndex(QStringLiteral("AutoHash")), Qt::Horizontal).toString(),
             QStringLiteral("Digest"));
    // A model is read-only until setEditable(true) is called, as the edit test does.
    QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
}

void TestLazyTableModel::rowOfKey()
{
    LazyTableModel m(*m_db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({QStringLiteral("Source_Name")});
    const QStringList expected = keysInOrder(*m_db, QString(), {}, QStringLiteral("Source_Name"));
    // The two first rows, one in the middle and the very last one.
    for (int row : {0, 1, 499, 999}) {
        const QSqlRecord r = m.record(row);
        // The key holds the value of the order column first and AutoKey second, in the same
        // sequence as the sort.
        QCOMPARE(m.rowOfKey({r.value(QStringLiteral("Source_Name")), r.value(QStringLiteral("AutoKey"))}),
                 row);
        QCOMPARE(r.value(QStringLiteral("AutoKey")).toString(), expected.at(row));
    }
    // A key that no row has gives -1, not the place where it would be inserted.
    QCOMPARE(m.rowOfKey({QStringLiteral("nobody"), 1}), -1);
}

void TestLazyTableModel::rowOfKeyFromMarks_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("wideCharacters"); // names beyond the basic plane and near its end
    QTest::newRow("repeated names") << "Source_Name" << QString() << false;
    QTest::newRow("repeated names, filtered") << "Source_Name"
                                              << "Source_Type = 1" << false;
    QTest::newRow("nulls in the order") << "Target_Descr" << QString() << false;
    // Each type is shared by a third of the rows, so finding a row rests almost wholly on AutoKey.
    QTest::newRow("three values") << "Source_Type" << QString() << false;
    QTest::newRow("unique names") << "Target_Name" << QString() << false;
    QTest::newRow("unique names, wide characters") << "Target_Name" << QString() << true;
}

void TestLazyTableModel::rowOfKeyFromMarks()
{
    QFETCH(QString, order);
    QFETCH(QString, filter);
    QFETCH(bool, wideCharacters);
    if (wideCharacters) {
        // In UTF-16 a character beyond the basic plane sorts before U+FF5E, in UTF-8 after it.
        const QStringList odd{QStringLiteral("\U0001F600x"), QStringLiteral("\uFF5Ey"),
                              QStringLiteral("\u00E9z"), QStringLiteral("\U00010000"),
                              QStringLiteral("\uFFFD")};
        // Changes every third row. Since 3 and 5 have no common factor, all five prefixes are
        // used: i = 0, 3, 6, 9 and 12 take the entries 0, 3, 1, 4 and 2. The appended number keeps
        // the names unique, and AutoKey is one above the counter used in fill().
        for (int i = 0; i < kRows; i += 3)
            m_db->Exec(QStringLiteral("update QuorvaneBaseDB set Target_Name = :n where AutoKey = :k"),
                       {{QStringLiteral("n"), odd.at(i % odd.size()) + QString::number(i)},
                        {QStringLiteral("k"), i + 1}});
    }
    const QStringList expected = keysInOrder(*m_db, filter, {}, order);
    LazyTableModel marked(*m_db);
    marked.setTable(QStringLiteral("QuorvaneBaseDB"));
    marked.setOrder({order});
    marked.setFilter(filter);
    // Marks are kept from the first row on, whatever the size of the table. The plain model below
    // gets the largest int as its threshold and so keeps none, which makes it the reference.
    marked.setMarksFrom(0);
    // Only 20 rows can be held at a time, so most lookups concern rows outside the pages in
    // memory.
    marked.setPageSize(10);
    marked.setMaxPages(2);
    LazyTableModel plain(*m_db);
    plain.setTable(QStringLiteral("QuorvaneBaseDB"));
    plain.setOrder({order});
    plain.setFilter(filter);
    plain.setMarksFrom(std::numeric_limits<int>::max());
    QCOMPARE(marked.rowCount(), expected.size());
    const int n = int(expected.size());
    QList<int> rows;
    for (int i = 0; i < n; ++i)
        rows << i;
    // The seed is fixed, so the rows are taken in the same sequence on each run.
    QRandomGenerator random(7);
    std::shuffle(rows.begin(), rows.end(), random);
    // A set, because a row can occur both in the shuffled part and in the fixed list after it, and
    // it gets one mark only.
    QSet<int> known;
    // Far apart first, then one after another as a search typed key by key goes.
    rows = rows.mid(0, 60) + QList<int>{1, 2, 3, 40, 41, n / 2, n / 2 + 1, n - 2, n - 1, 0};
    for (int row : rows) {
        // Taken from the plain model, so that asking for the key does not read pages or leave
        // marks in the model under test.
        const QVariantList key = plain.keyOfRow(row);
        QCOMPARE(key.value(1).toString(), expected.at(row));
        const int found = marked.rowOfKey(key);
        QCOMPARE(found, plain.rowOfKey(key));
        // For a null in the order column only the agreement of the two models is checked. The
        // position itself is not compared, and such a row is not counted among the marks.
        if (!key.first().isNull()) {
            QCOMPARE(found, row);
            // The first and last rows are left out because the check below adds 2 for them. With
            // 1000 rows those are 0 and 999.
            if (row > 0 && row < n - 1)
                known.insert(row);
        }
    }
    // Every row found is kept: none was left to a plain count.
    QCOMPARE(marked.marksHeld(), int(known.size()) + 2);
    QCOMPARE(plain.marksHeld(), 0);
    // Pages far from the ones held are read from the nearest of those rows.
    for (int row : rows.mid(0, 30))
        QCOMPARE(marked.record(row).value(QStringLiteral("AutoKey")).toString(), expected.at(row));
    // The order value is one that exists, but no row has AutoKey -1, so the answer must be -1 and
    // not a row with the same value.
    QVariantList missing = plain.keyOfRow(5);
    missing.last() = -1;
    QCOMPARE(marked.rowOfKey(missing), -1);
    // Marks are positions within one order, so a new order has to discard them all; kept, they
    // would point to the wrong rows.
    marked.setOrder({QStringLiteral("AutoHash")});
    QCOMPARE(marked.marksHeld(), 0);
}

void TestLazyTableModel::refusedEditKeepsStoredValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("trigger"); // made before the edit; empty: none
    QTest::addColumn<QString>("message"); // the beginning of the store's message
    // Row 1's digest is "1": the unique index refuses it for row 0.
    QTest::newRow("key violation") << "AutoHash" << QString() << "Key violation";
    // This text is in SQLite's dialect. On a server it serves only as a sign that a trigger is
    // wanted, and the test makes an equivalent there.
    QTest::newRow("refused by the store")
        << "Target_Name"
        << "create trigger refuse before update on QuorvaneBaseDB begin select raise(abort, 'locked "
           "here'); end"
        << "locked here";
}

void TestLazyTableModel::refusedEditKeepsStoredValue()
{
    QFETCH(QString, column);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    if (!trigger.isEmpty() && m_db->IsServer()) {
        // The same refusal in the server's words.
        m_db->Exec(QStringLiteral("create function refuse() returns trigger language plpgsql as "
                                  "'begin raise exception ''locked here''; end'"));
        // Made after the function, because the trigger names it and the server looks it up at
        // once.
        m_db->Exec(QStringLiteral(
            "create trigger refuse before update on QuorvaneBaseDB for each row execute function refuse()"));
    } else if (!trigger.isEmpty()) {
        m_db->Exec(trigger);
    }
    LazyTableModel m(*m_db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setEditable(true);
    // Connected before the edit; a spy does not see signals sent earlier.
    QSignalSpy failed(&m, &LazyTableModel::editFailed);
    const QModelIndex cell = m.index(0, m.columnIndex(column));
    // Read before the edit, to be compared with the cell once the change has been refused.
    const QVariant stored = m.data(cell);
    bool accepted = true;
    // Views call setData from event handling, where an exception must not escape, so a refusal has
    // to come back as false with a text in lastError().
    try {
        accepted = m.setData(cell, QStringLiteral("1"));
    } catch (...) {
        QFAIL("setData threw");
    }
    QVERIFY(!accepted);
    // Looks for the message anywhere in the text, since the engine may put words of its own around
    // it.
    QVERIFY2(m.lastError().contains(message), qPrintable(m.lastError()));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), m.lastError());
    // The cell must show what the store holds, not the refused input.
    QCOMPARE(m.data(cell), stored);
    // A second edit, in another column. It succeeds after the key violation, where only the value
    // was at fault, but the trigger refuses each update of the table and so this one too.
    QVERIFY(m.setData(m.index(0, m.columnIndex(QStringLiteral("Target_Descr"))), QStringLiteral("ok")) ==
            trigger.isEmpty());
    if (trigger.isEmpty())
        QVERIFY(m.lastError().isEmpty()); // a later edit that is stored clears the error
}

void TestLazyTableModel::failingLookupShowsEmptyCell()
{
    LazyTableModel m(*m_db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.addLookupColumn(QStringLiteral("l_Relation"), QStringLiteral("Relation"), QStringLiteral("Relation"),
                      [](const QVariant&) -> QString { throw EDatabaseError(QStringLiteral("gone")); });
    // Starts out valid, so the check at the end passes only if data() really returned an empty
    // value.
    QVariant shown = QStringLiteral("unset");
    // As with setData, an error inside the lookup function must end in the model and leave just
    // this cell blank.
    try {
        shown = m.data(m.index(0, m.columnIndex(QStringLiteral("l_Relation"))));
    } catch (...) {
        QFAIL("data threw");
    }
    QVERIFY(!shown.isValid());
}

void TestLazyTableModel::countAfterAnotherOrder_data()
{
    QTest::addColumn<QString>("change"); // made between counting and choosing another order
    QTest::addColumn<int>("rows");
    QTest::newRow("nothing") << QString() << kRows;
    QTest::newRow("a row inserted") << "insert" << kRows + 1;
    QTest::newRow("rows deleted") << "delete" << kRows - 10;
    QTest::newRow("the table made again") << "recreate" << 0;
    QTest::newRow("a row inserted by another connection") << "other" << kRows + 1;
}

void TestLazyTableModel::countAfterAnotherOrder()
{
    QFETCH(QString, change);
    QFETCH(int, rows);
    LazyTableModel m(*m_db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({QStringLiteral("Source_Name")});
    // Makes the model count its rows now. The change below then shows whether that number is
    // wrongly carried over to the next order.
    QCOMPARE(m.rowCount(), kRows);
    const QString insert =
        QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Target_Name) values ('x', 'x')");
    if (change == QLatin1String("insert")) {
        m_db->Exec(insert);
    } else if (change == QLatin1String("delete")) {
        m_db->Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoKey <= 10"));
    } else if (change == QLatin1String("recreate")) {
        m_db->RecreateTable(QStringLiteral("QuorvaneBaseDB"), {});
    } else if (change == QLatin1String("other")) {
        // A second connection under its own name on the same repository. The first engine runs no
        // statement for this insert, so the model cannot learn of it from what its own engine did.
        Engine other(QStringLiteral("_PDB2"));
        other.SetPath(m_db->Path());
        other.Open();
        other.Exec(insert);
        other.Close();
    }
    // A new order does not alter the number of rows, so an earlier count would still fit if
    // nothing had changed; after a change it must not be used.
    m.setOrder({QStringLiteral("Target_Name")});
    QCOMPARE(m.rowCount(), rows);
    const QStringList expected = keysInOrder(*m_db, QString(), {}, QStringLiteral("Target_Name"));
    // Checks the expected number against the table itself, and ensures that last() below is called
    // on a list with entries.
    QCOMPARE(int(expected.size()), rows);
    // After the table is made again there is no last row: the index would be -1 and the expected
    // list empty.
    if (rows > 0)
        QCOMPARE(m.record(rows - 1).value(QStringLiteral("AutoKey")).toString(), expected.last());
}

// Runs without a GUI but with a core application, which the queued read-ahead needs for
// processEvents() to deliver it.
QTEST_GUILESS_MAIN(TestLazyTableModel)
#include "tst_LazyTableModel.moc"
