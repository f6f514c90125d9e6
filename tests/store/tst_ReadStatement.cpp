#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/ReadStatement.h"
#include "tests/store/StoreTestUtil.h"

#include <QtTest>
#include <algorithm>

namespace {
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EQuorvaneError& e) {
        return e.message();
    }
    return QString();
}

const QString Select =
    QStringLiteral("select AutoKey, Source_Type, Source_Name, Relation from QuorvaneBaseDB.DB "
                   "where Target_Name = :name and Target_Type = :type order by 4, 2, 3");

// "key|type|name|relation" of every row of a run; a NULL name reads as "<null>". A row whose
// stored bytes do not give its text adds a line saying so.
QStringList rowsOf(ReadStatement& s, int type, const QString& name)
{
    s.Bind(QStringLiteral("type"), type);
    s.Bind(QStringLiteral("name"), name);
    s.Select();
    QStringList rows;
    while (s.Next()) {
        const QString text = s.Text(2);
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(s.Int(0))
                    .arg(s.Int(1))
                    .arg(text.isNull() ? QStringLiteral("<null>") : text)
                    .arg(s.Int(3));
        if (s.Utf8(2).toByteArray() != text.toUtf8())
            rows << QStringLiteral("stored text differs");
    }
    return rows;
}
// Rows in the order of the engine: the server orders a NULL name after every name. (The null
// rows of the table below are the last ones of their order anyway.)
QStringList inEngineOrder(Engine& db, QStringList rows)
{
    if (db.IsServer())
        std::stable_partition(rows.begin(), rows.end(),
                              [](const QString& r) { return !r.contains(QLatin1String("<null>")); });
    return rows;
}
} // namespace

class TestReadStatement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void rows_data();
    void rows();
    void runsAgainAfterAnEarlyFinish();
    void faults();
    void snapshotLeavesAnOpenTransaction();
    void snapshotEnds();

private:
    std::unique_ptr<StoreTest::TempRepository> m_repo;
};

void TestReadStatement::init()
{
    m_repo = std::make_unique<StoreTest::TempRepository>();
    Engine& db = m_repo->db;
    const QList<QVariantList> rows{{1, QStringLiteral("B"), 10, 2, QStringLiteral("T")},
                                   {1, QStringLiteral("A"), 10, 2, QStringLiteral("T")},
                                   {3, QStringLiteral("Müller-Ærø"), 5, 2, QStringLiteral("T")},
                                   {1, QString(), 10, 2, QStringLiteral("T")},
                                   {1, QStringLiteral(""), 10, 2, QStringLiteral("Tail")},
                                   {1, QStringLiteral("C"), 10, 4, QStringLiteral("T")},
                                   {2, QStringLiteral("D"), 7, 2, QStringLiteral("Ünï")}};
    int hash = 0;
    for (const QVariantList& r : rows)
        db.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                               "Target_Type, Target_Name) values (:h, :st, :sn, :r, :tt, :tn)"),
                {{QStringLiteral("h"), QString::number(++hash)},
                 {QStringLiteral("st"), r[0]},
                 {QStringLiteral("sn"), r[1]},
                 {QStringLiteral("r"), r[2]},
                 {QStringLiteral("tt"), r[3]},
                 {QStringLiteral("tn"), r[4]}});
}

void TestReadStatement::rows_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ordered, null and non-ASCII names")
        << 2 << "T" << QStringList{"3|3|Müller-Ærø|5", "4|1|<null>|10", "2|1|A|10", "1|1|B|10"};
    QTest::newRow("other type of the same name") << 4 << "T" << QStringList{"6|1|C|10"};
    QTest::newRow("empty name is not null") << 2 << "Tail" << QStringList{"5|1||10"};
    QTest::newRow("non-ASCII bound value") << 2 << "Ünï" << QStringList{"7|2|D|7"};
    QTest::newRow("case counts") << 2 << "t" << QStringList{};
}

void TestReadStatement::rows()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    ReadStatement s(m_repo->db, Select);
    // A run before the measured one must leave nothing behind.
    rowsOf(s, 2, QStringLiteral("T"));
    QFETCH(QStringList, expected);
    QCOMPARE(rowsOf(s, type, name), inEngineOrder(m_repo->db, expected));
}

void TestReadStatement::runsAgainAfterAnEarlyFinish()
{
    ReadStatement s(m_repo->db, Select);
    s.Bind(QStringLiteral("type"), 2);
    s.Bind(QStringLiteral("name"), QStringLiteral("T"));
    s.Select();
    QVERIFY(s.Next());
    QCOMPARE(s.Int(0), 3);
    s.Finish();
    QVERIFY(!s.Next()); // finished: no row until the next run
    s.Select();
    QStringList keys;
    while (s.Next())
        keys << QString::number(s.Int(0)) + (s.Text(2).isNull() ? QStringLiteral(" <null>") : QString());
    QCOMPARE(keys, inEngineOrder(m_repo->db, QStringList({"3", "4 <null>", "2", "1"})));
    // The read lock is gone: a write on the connection goes through.
    m_repo->db.Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoKey = 1"));
    QCOMPARE(rowsOf(s, 2, QStringLiteral("T")).size(), 3);
}

void TestReadStatement::faults()
{
    ReadStatement s(m_repo->db, Select);
    QVERIFY(errorOf([&] { s.Bind(QStringLiteral("other"), 1); }).contains(QLatin1String(":other")));
    QVERIFY(!errorOf([&] {
                 ReadStatement(m_repo->db, QStringLiteral("select nothing from nowhere"));
             }).isEmpty());
}

void TestReadStatement::snapshotLeavesAnOpenTransaction()
{
    Engine& db = m_repo->db;
    db.Begin();
    db.Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoKey = 2"));
    {
        ReadStatement s(db, Select);
        s.BeginSnapshot();
        QCOMPARE(rowsOf(s, 2, QStringLiteral("T")).size(), 3); // sees the transaction's own change
        s.EndSnapshot();
    }
    // The transaction is still the engine's: its commit works and keeps the change.
    db.Commit();
    QCOMPARE(db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 6);
}

void TestReadStatement::snapshotEnds()
{
    Engine& db = m_repo->db;
    {
        ReadStatement s(db, Select);
        s.BeginSnapshot();
        s.BeginSnapshot(); // a second call changes nothing
        QCOMPARE(rowsOf(s, 2, QStringLiteral("T")).size(), 4);
        QCOMPARE(rowsOf(s, 4, QStringLiteral("T")).size(), 1);
    } // ended by the destructor
    db.Begin();
    db.Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoKey = 2"));
    db.Commit();
    ReadStatement s(db, Select);
    s.BeginSnapshot();
    s.EndSnapshot();
    db.Begin(); // fails while a transaction is open on the connection
    db.Commit();
    QCOMPARE(db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 6);
}

QTEST_GUILESS_MAIN(TestReadStatement)
#include "tst_ReadStatement.moc"
