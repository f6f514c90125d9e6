/*
 * Checks that LazyTableModel still counts correctly when it splits a long count into parts and
 * runs them on several connections. Most tests build a Models pair over the same table, order and
 * filter, where one model splits and the other counts plainly as the reference. splitCounts and
 * splitFallbacks show which way a total came about, which the total alone would not tell. The
 * tests share the table filled by initTestCase, so a test that changes it also undoes the change.
 * The last two tests turn to marks, pairs of a row number and its key from which later lookups
 * start.
 */
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/ParallelRangeCount.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnv.h"

#include <QRandomGenerator>
#include <QtTest>
#include <limits>

// Long counts of the rows between two keys, split at sample rows and counted on several
// connections at once, against the same counts made the plain way on one.

namespace {
const int kRows = 30000;
const int kThreads = 4;

// 37 base names of about 810 rows each, unique target names in another order than the row
// keys, a quarter of the descriptions null.
void fill(Engine& e)
{
    // One transaction for the whole fill, since 30000 separate commits would take far longer.
    e.Begin();
    for (int i = 0; i < kRows; ++i) {
        // 15485863 shares no factor with 30000, so the target numbers run through 0 to 29999 once
        // each (i = 1 gives 5863), and row r in Target_Name order is tgt followed by r in five
        // digits. Tests below rely on that. The product reaches about 4.6e11, hence the 64-bit
        // literal.
        e.Exec(
            QStringLiteral(
                "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                "Target_Name, Target_Descr) values (:h, :st, :sn, 1, 2, :tn, :d)"),
            {{QStringLiteral("h"), QString::number(i)},
             {QStringLiteral("st"), i % 3},
             {QStringLiteral("sn"), QStringLiteral("src%1").arg((i * 7919) % 37, 3, 10, QLatin1Char('0'))},
             {QStringLiteral("tn"),
              QStringLiteral("tgt%1").arg((i * 15485863LL) % kRows, 5, 10, QLatin1Char('0'))},
             {QStringLiteral("d"), i % 4 == 0 ? QVariant() : QVariant(QStringLiteral("d%1").arg(i % 23))}});
    }
    e.Commit();
}

struct Models
{
    Models(Engine& e, const QString& order, const QString& filter) : split(e), plain(e)
    {
        for (LazyTableModel* m : {&split, &plain}) {
            m->setTable(QStringLiteral("QuorvaneBaseDB"));
            m->setOrder({order});
            m->setFilter(filter);
        }
        split.setSplitCountFrom(100, kThreads);
        // With the largest int as threshold this model never splits; sumEqualsPlainCount confirms
        // that its counter stays at 0.
        plain.setSplitCountFrom(std::numeric_limits<int>::max());
    }
    LazyTableModel split;
    LazyTableModel plain;
};
} // namespace

class TestParallelRangeCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sumEqualsPlainCount_data();
    void sumEqualsPlainCount();
    void changeMeanwhileCountsAgain_data();
    void changeMeanwhileCountsAgain();
    void failingPartCountsAgain();
    void ownStateCountsPlainly_data();
    void ownStateCountsPlainly();
    void splitKeysBecomeMarks_data();
    void splitKeysBecomeMarks();
    void marksFromTheFirstPage();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<Engine> m_db;
};

void TestParallelRangeCount::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    const QString repository = m_env->path(QStringLiteral("repo"));
    StoreTest::MakeRepository(repository);
    m_db = std::make_unique<Engine>(QStringLiteral("_PDB"));
    m_db->SetPath(repository);
    m_db->Open();
    fill(*m_db);
}

void TestParallelRangeCount::cleanupTestCase()
{
    // The repository lies in the directory of m_env, so the engine has to go first.
    m_db.reset();
    m_env.reset();
}

void TestParallelRangeCount::sumEqualsPlainCount_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("lowerRow"); // -1: from the first row
    QTest::addColumn<bool>("lowerIn");
    QTest::addColumn<int>("upperRow"); // -1: up to the last row
    QTest::addColumn<bool>("upperIn");
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("split"); // samples fall inside the range

    QTest::newRow("every row") << "Source_Name" << QString() << -1 << true << -1 << true << 64 << true;
    QTest::newRow("closed ends") << "Target_Name" << QString() << 1000 << true << 25000 << true << 64 << true;
    QTest::newRow("ends without their keys")
        << "Target_Name" << QString() << 1000 << false << 25000 << false << 64 << true;
    QTest::newRow("from a key to the end")
        << "Target_Name" << QString() << 7000 << true << -1 << true << 64 << true;
    QTest::newRow("after a key to the end")
        << "Source_Name" << QString() << 7000 << false << -1 << true << 64 << true;
    QTest::newRow("from the start up to a key")
        << "Source_Name" << QString() << -1 << true << 20000 << false << 64 << true;
    // The rows of one base name lie at 811 * n to 811 * n + 810 or so: both keys share it.
    QTest::newRow("inside one base name")
        << "Source_Name" << QString() << 8300 << true << 8800 << true << 2000 << true;
    // The 7500 rows without a description sort first, so row 100 has a null and row 20000 a value.
    // In SQL a comparison with null is neither true nor false, so such an end needs more than a
    // plain greater-than.
    QTest::newRow("nulls in the order, across them")
        << "Target_Descr" << QString() << 100 << true << 20000 << false << 64 << true;
    // Rows 200 and 7300 both lie below 7500, so both ends are null and only the rest of the key
    // tells them apart.
    QTest::newRow("nulls in the order, among them")
        << "Target_Descr" << QString() << 200 << false << 7300 << true << 256 << true;
    QTest::newRow("nulls in the order, up to one")
        << "Target_Descr" << QString() << -1 << true << 5000 << true << 256 << true;
    // The filter leaves 10000 rows, and the row numbers count within those.
    QTest::newRow("filtered") << "Target_Name"
                              << "Source_Type = 1" << 500 << true << 9000 << false << 256 << true;
    QTest::newRow("filtered, nulls in the order")
        << "Target_Descr"
        << "Source_Type = 2 and Source_Name <> 'src003'" << 300 << false << -1 << true << 256 << true;
    // Only three rows wide, so no sample offers a place to split. The count is then made whole
    // from the start, which is not a fallback.
    QTest::newRow("no sample inside")
        << "Target_Name" << QString() << 100 << true << 102 << true << 64 << false;
}

void TestParallelRangeCount::sumEqualsPlainCount()
{
    QFETCH(QString, order);
    QFETCH(QString, filter);
    QFETCH(int, lowerRow);
    QFETCH(bool, lowerIn);
    QFETCH(int, upperRow);
    QFETCH(bool, upperIn);
    QFETCH(int, samples);
    QFETCH(bool, split);
    Models m(*m_db, order, filter);
    m.split.setSplitCountFrom(100, kThreads, samples);
    const int n = m.plain.rowCount();
    QVERIFY(n > 5000);
    // An empty key leaves that side open. Both models get the keys of the plain one, so they count
    // between identical ends.
    const QVariantList lower = lowerRow < 0 ? QVariantList() : m.plain.keyOfRow(lowerRow);
    const QVariantList upper = upperRow < 0 ? QVariantList() : m.plain.keyOfRow(upperRow);
    QVERIFY(lowerRow < 0 || !lower.isEmpty());
    QVERIFY(upperRow < 0 || !upper.isEmpty());
    // Makes sure that the case is what its name says: rows 8200, 8300 and 8800 share a base name,
    // so the range neither starts nor ends where the name changes.
    if (QByteArray(QTest::currentDataTag()).startsWith("inside one")) {
        QCOMPARE(lower.first(), upper.first());
        QCOMPARE(m.plain.keyOfRow(lowerRow - 100).value(0), lower.first());
    }
    // The row numbers of these cases assume nulls at the front of the order and values at its end.
    if (QByteArray(QTest::currentDataTag()).contains("nulls")) {
        QVERIFY(m.plain.keyOfRow(0).first().isNull());
        QVERIFY(!m.plain.keyOfRow(n - 1).first().isNull());
    }
    // The rows between the two keys by their row numbers.
    const int first = lowerRow < 0 ? 0 : lowerRow + (lowerIn ? 0 : 1);
    // One past the last row counted. Rows 1000 to 25000 give 25001 - 1000 = 24001 with both keys
    // and 25000 - 1001 = 23999 without them.
    const int end = upperRow < 0 ? n : upperRow + (upperIn ? 1 : 0);
    const int plain = m.plain.rowsBetween(lower, lowerIn, upper, upperIn);
    QCOMPARE(plain, end - first);
    QCOMPARE(m.split.rowsBetween(lower, lowerIn, upper, upperIn), plain);
    QCOMPARE(m.split.splitCounts(), split ? 1 : 0);
    QCOMPARE(m.split.splitFallbacks(), 0);
    QCOMPARE(m.plain.splitCounts(), 0);
}

void TestParallelRangeCount::changeMeanwhileCountsAgain_data()
{
    QTest::addColumn<bool>("otherConnection");
    QTest::newRow("a commit of another connection") << true;
    QTest::newRow("a change of this connection") << false;
}

// Parts counted on several connections add up only if the table stays the same meanwhile. Here a
// row arrives once the parts are done, and the model has to notice it, drop the sum and count
// again, which gives 28001 instead of 28000.
void TestParallelRangeCount::changeMeanwhileCountsAgain()
{
    QFETCH(bool, otherConnection);
    Models m(*m_db, QStringLiteral("Target_Name"), QString());
    const QVariantList lower = m.plain.keyOfRow(2000);
    const int before = m.plain.rowsBetween(lower, true, {}, true);
    QCOMPARE(before, kRows - 2000);
    Engine other(QStringLiteral("_PDB_other"));
    other.SetPath(m_db->Path());
    other.Open();
    Engine& writer = otherConnection ? other : *m_db;
    int commits = 0;
    // No transaction is open, so the insert commits at once. tgt99999 sorts after all other
    // targets and so falls into the range, which is open at the top.
    m.split.setAfterSplitParts([&] {
        ++commits;
        writer.Exec(
            QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name) values ('late', 1, 'late', 1, 2, 'tgt99999')"));
    });
    const int counted = m.split.rowsBetween(lower, true, {}, true);
    // The hook would otherwise run in the split count at the end and insert the row again.
    m.split.setAfterSplitParts({});
    // One call shows that the second count was made plainly; another split would have run the hook
    // twice.
    QCOMPARE(commits, 1);
    QCOMPARE(m.split.splitFallbacks(), 1);
    QCOMPARE(m.split.splitCounts(), 0);
    QCOMPARE(counted, before + 1);
    QCOMPARE(m.plain.rowsBetween(lower, true, {}, true), counted);
    // Restores the shared table. With nothing changing meanwhile, the same model splits again, so
    // one fallback does not turn splitting off.
    writer.Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoHash = 'late'"));
    QCOMPARE(m.split.rowsBetween(lower, true, {}, true), before);
    QCOMPARE(m.split.splitCounts(), 1);
}

void TestParallelRangeCount::failingPartCountsAgain()
{
    // The other connections do not see this one's temporary table: their statements fail.
    m_db->Exec(QStringLiteral("create temp table q_hidden (k integer)"));
    m_db->Exec(QStringLiteral("insert into q_hidden values (5), (6), (7)"));
    // The recount has to run on m_db, which alone knows q_hidden. It leaves out the rows with
    // AutoKey 5, 6 and 7.
    Models m(*m_db, QStringLiteral("Source_Name"), QStringLiteral("AutoKey not in (select k from q_hidden)"));
    const int counted = m.split.rowsBetween({}, true, {}, true);
    // Dropped before the first comparison, because a failed QCOMPARE returns at once and would
    // leave the table on the shared connection.
    m_db->Exec(QStringLiteral("drop table q_hidden"));
    QCOMPARE(counted, kRows - 3);
    QCOMPARE(m.split.splitFallbacks(), 1);
    QCOMPARE(m.split.splitCounts(), 0);
}

void TestParallelRangeCount::ownStateCountsPlainly_data()
{
    QTest::addColumn<bool>("transaction");
    QTest::newRow("inside a transaction") << true;
    QTest::newRow("a statement half read") << false;
}

// Other connections cannot see what this one has changed but not committed. While it holds a
// snapshot of its own, the model must not even try to split, so both counters stay at 0.
void TestParallelRangeCount::ownStateCountsPlainly()
{
    QFETCH(bool, transaction);
    Models m(*m_db, QStringLiteral("Target_Name"), QString());
    // Taken before the delete below. The key still marks the same place afterwards, though fewer
    // rows lie in front of it.
    const QVariantList upper = m.plain.keyOfRow(20000);
    QVERIFY(!m_db->HoldsSnapshot());
    {
        // Lives in the inner block so that the half-read query is destroyed at its end, which
        // gives up the snapshot before the check that follows.
        std::optional<QSqlQuery> reading;
        if (transaction) {
            m_db->Begin();
            // Seen by this connection only, until it commits.
            m_db->Exec(QStringLiteral("delete from QuorvaneBaseDB where Target_Name < 'tgt00010'"));
        } else {
            reading = m_db->Execute(QStringLiteral("select AutoKey from QuorvaneBaseDB"));
            QVERIFY(reading->next());
        }
        QVERIFY(m_db->HoldsSnapshot());
        // The delete removes tgt00000 to tgt00009, ten of the 20000 rows in front of the key.
        QCOMPARE(m.split.rowsBetween({}, true, upper, false), transaction ? 19990 : 20000);
        QCOMPARE(m.split.splitCounts(), 0);
        QCOMPARE(m.split.splitFallbacks(), 0);
        if (transaction)
            m_db->Rollback();
    }
    QVERIFY(!m_db->HoldsSnapshot());
    QCOMPARE(m.split.rowsBetween({}, true, upper, false), 20000);
    QCOMPARE(m.split.splitCounts(), 1);
}

void TestParallelRangeCount::splitKeysBecomeMarks_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("row");
    QTest::newRow("repeated names, near the start") << "Source_Name" << QString() << 3000;
    QTest::newRow("unique names, from the end") << "Target_Name" << QString() << 21000;
    QTest::newRow("three values") << "Source_Type" << QString() << 15000;
    QTest::newRow("filtered") << "Target_Name"
                              << "Source_Type <> 1" << 4000;
}

void TestParallelRangeCount::splitKeysBecomeMarks()
{
    QFETCH(QString, order);
    QFETCH(QString, filter);
    QFETCH(int, row);
    Models m(*m_db, order, filter);
    m.split.setSplitCountFrom(100, kThreads, 512);
    // From 0 rows on, so marks are kept here whatever the length of the order, while the plain
    // model keeps none.
    m.split.setMarksFrom(0);
    m.plain.setMarksFrom(std::numeric_limits<int>::max());
    const QVariantList key = m.plain.keyOfRow(row);
    QCOMPARE(m.split.rowOfKey(key), row);
    QCOMPARE(m.split.splitCounts(), 1);
    const QList<QPair<int, QVariantList>> marks = m.split.heldMarks();
    // The first and the last row, the row found and the keys split at.
    QVERIFY2(marks.size() > 3 + kThreads, qPrintable(QString::number(marks.size())));
    // A third model that keeps no marks and has looked nothing up yet, so its answers do not rest
    // on the marks being checked.
    LazyTableModel fresh(*m_db);
    fresh.setTable(QStringLiteral("QuorvaneBaseDB"));
    fresh.setOrder({order});
    fresh.setFilter(filter);
    fresh.setMarksFrom(std::numeric_limits<int>::max());
    // Every mark, or some hundred spread over them.
    auto checkMarks = [&] {
        const QList<QPair<int, QVariantList>> held = m.split.heldMarks();
        // With 250 marks the step is 2. The lower limit of 1 matters for fewer than 100, where a
        // step of 0 would never end the loop.
        for (qsizetype i = 0; i < held.size(); i += std::max<qsizetype>(1, held.size() / 100)) {
            // Checked in both directions: the key must lead to the row number, and the row number
            // to the key.
            QCOMPARE(fresh.rowOfKey(held.at(i).second), held.at(i).first);
            QCOMPARE(m.plain.keyOfRow(held.at(i).first), held.at(i).second);
        }
    };
    checkMarks();
    // Later lookups count from those marks, up or down to the key, split again when samples
    // fall between the marks, and find the rows a plain count finds.
    m.split.setSplitCountFrom(10, kThreads, 2048);
    // The fixed seed gives the same 16 rows in every run.
    QRandomGenerator random(11);
    const int n = m.plain.rowCount();
    for (int i = 0; i < 16; ++i) {
        const int r = int(random.bounded(n));
        QCOMPARE(m.split.rowOfKey(m.plain.keyOfRow(r)), r);
    }
    // A lookup that starts close to a mark may need no split, so the test asks for a minimum and
    // not for one split per lookup.
    QVERIFY2(m.split.splitCounts() > 4, qPrintable(QString::number(m.split.splitCounts())));
    QCOMPARE(m.split.splitFallbacks(), 0);
    checkMarks();
}

// Over a long order the marks are added while the program waits from the first page on, so
// that a later jump into the middle reads from a mark nearby; every mark holds its row's key.
void TestParallelRangeCount::marksFromTheFirstPage()
{
    // The shared table of 30000 rows is too short for this test, so it fills a repository of its
    // own through a connection of its own.
    const QString repository = m_env->path(QStringLiteral("long"));
    StoreTest::MakeRepository(repository);
    Engine db(QStringLiteral("_PDB_long"));
    db.SetPath(repository);
    db.Open();
    const int rows = 140000; // more than two spacings of the marks added while waiting
    // The recursive select yields i = 0 to 139999. The 997 source names get about 140 rows each,
    // so the name alone does not settle which row stands at a given number.
    db.Exec(
        QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                       "Target_Type, Target_Name) with recursive n(i) as (select 0 union all select i + 1 "
                       "from n where i < %1) select i, 1, 'src' || (i * 7919 % 997), 1, 2, 'tgt' || i "
                       "from n")
            .arg(rows - 1));
    LazyTableModel windowed(db);
    LazyTableModel plain(db);
    for (LazyTableModel* m : {&windowed, &plain}) {
        m->setTable(QStringLiteral("QuorvaneBaseDB"));
        m->setOrder({QStringLiteral("Source_Name")});
    }
    plain.setMarksFrom(std::numeric_limits<int>::max());
    QCOMPARE(windowed.rowCount(), rows);
    // Counting the rows sets no marks; reading the first value sets two.
    QCOMPARE(windowed.marksHeld(), 0);
    QCOMPARE(windowed.value(0, QStringLiteral("AutoKey")), plain.value(0, QStringLiteral("AutoKey")));
    QCOMPARE(windowed.marksHeld(), 2);
    // QTRY_VERIFY runs the event loop while it waits, which lets the model add marks. In integers
    // 140000 / 65536 + 1 is 3, one more than after the first read.
    QTRY_VERIFY(windowed.marksHeld() >= rows / 65536 + 1);
    const QList<QPair<int, QVariantList>> marks = windowed.heldMarks();
    for (const auto& mark : marks)
        QCOMPARE(plain.keyOfRow(mark.first), mark.second);
    for (const int row : {rows / 2, rows / 3 + 7, rows - 70000})
        QCOMPARE(windowed.value(row, QStringLiteral("AutoKey")), plain.value(row, QStringLiteral("AutoKey")));
    // The reference values were read without marks, so they do not depend on what is tested.
    QCOMPARE(plain.marksHeld(), 0);
}

QTEST_GUILESS_MAIN(TestParallelRangeCount)
#include "tst_ParallelRangeCount.moc"
