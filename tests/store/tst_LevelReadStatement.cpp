/*
 * Checks that LevelReadStatement, which answers one select for a whole batch of entities, gives
 * the same rows in the same order as running that select once per entity through
 * PreparedStatement. levelRows and entityRows turn the two results into the same kind of text
 * lines, so a plain list comparison settles a case. initTestCase fills one temporary repository
 * that the tests share, and m_all lists the entities to ask for. Further tests cover a row that is
 * not committed yet and statements that must fail.
 */
#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/LevelReadStatement.h"
#include "store/PreparedStatement.h"
#include "tests/store/StoreTestUtil.h"

#include <QtTest>

namespace {

// Names that an array of the server's text form or a statement would have to escape.
const QStringList Names{QStringLiteral("A"),          QStringLiteral("O'Brien"),
                        QStringLiteral("say \"hi\""), QStringLiteral("back\\slash"),
                        QStringLiteral("{a,b}"),      QStringLiteral("NULL"),
                        QStringLiteral(""),           QStringLiteral("Müller-Ærø"),
                        QStringLiteral("日本語"),     QStringLiteral("comma, space "),
                        QStringLiteral("$1"),         QStringLiteral(":name")};

struct Entity
{
    int type;
    QString name;
};

// "entity|column|column..." of every row, the entity being its index in the batch.
QStringList levelRows(LevelReadStatement& s, const std::vector<Entity>& entities, int columns)
{
    // The callers run one statement over several batches, so the entities of the batch before have
    // to go first. Entity() then counts from 0 again.
    s.ClearEntities();
    for (const Entity& e : entities)
        s.AddEntity(e.type, e.name);
    s.Select();
    QStringList rows;
    while (s.Next()) {
        QStringList row{QString::number(s.Entity())};
        for (int c = 0; c < columns; ++c)
            row << s.Value(c).toString();
        // Column 1 is a name in the statements read here, so the text and UTF-8 accessors must
        // agree with the generic value. A mismatch adds a field to the line and so breaks the
        // comparison with entityRows.
        if (s.Text(1) != s.Value(1).toString() || s.Utf8(1).toByteArray() != s.Value(1).toString().toUtf8())
            row << QStringLiteral("texts differ");
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

// The reference result: the select runs once per entity in batch order, and the rows keep the
// order it gives them. An entity listed twice yields its rows twice, under two indexes. The params
// are set once and have to hold across all runs, while type and name are set anew for each.
QStringList entityRows(Engine& db, const QString& sql, const std::vector<Entity>& entities, int columns,
                       const QVariantMap& params)
{
    PreparedStatement s(db, sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        s.SetParam(it.key(), it.value());
    QStringList rows;
    for (size_t i = 0; i < entities.size(); ++i) {
        s.SetParam(QStringLiteral("type"), entities[i].type);
        s.SetParam(QStringLiteral("name"), entities[i].name);
        s.Select();
        while (s.Next()) {
            QStringList row{QString::number(i)};
            for (int c = 0; c < columns; ++c)
                row << s.Value(c).toString();
            rows << row.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Ordering by 4, 3, 2 means Relation, Target_Type, Target_Name. In the data of initTestCase no two
// rows of one entity agree in all three, so the order is fully determined and the AutoKey in
// column 0 exposes a row out of place.
const QString Forward =
    QStringLiteral("select AutoKey, Target_Name, Target_Type, Relation from QuorvaneBaseDB.DB "
                   "where Source_Name = :name and Source_Type = :type");

} // namespace

class TestLevelReadStatement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameRowsAsEachEntity_data();
    void sameRowsAsEachEntity();
    void seesTheTransactionsOwnWrites();
    void faults();

private:
    std::unique_ptr<StoreTest::TempRepository> m_repo;
    // 331 entities after initTestCase: 24 from the names, 300 without rows and 7 with many.
    std::vector<Entity> m_all;
};

void TestLevelReadStatement::initTestCase()
{
    m_repo = std::make_unique<StoreTest::TempRepository>();
    Engine& db = m_repo->db;
    db.Begin();
    int hash = 0;
    // Every name as a source of types 1 and 2, each with rows to several targets, of
    // relations that put the rows out of their AutoKeys' order.
    for (int type = 1; type <= 2; ++type) {
        for (int n = 0; n < Names.size(); ++n) {
            // Name n gets 3 + n % 4 rows, so 3 to 6. For n = 0 the relations are 10, 13, 12 in the
            // order of insertion. Stepping by 5 through the twelve names never repeats a target
            // within one source.
            for (int k = 0; k < 3 + n % 4; ++k) {
                const QString target = Names[(n + k * 5) % Names.size()] + QString::number(k % 2);
                db.Exec(QStringLiteral(
                            "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                            "Target_Type, Target_Name) values (:h, :st, :sn, :r, :tt, :tn)"),
                        {{QStringLiteral("h"), QString::number(++hash)},
                         {QStringLiteral("st"), type},
                         {QStringLiteral("sn"), Names[n]},
                         {QStringLiteral("r"), 10 + (n * 7 + k * 3) % 4},
                         {QStringLiteral("tt"), 1 + k % 3},
                         {QStringLiteral("tn"), target}});
            }
            m_all.push_back({type, Names[n]});
        }
    }
    // Many entities without rows and a few with many, so that a batch is shared out.
    for (int i = 0; i < 300; ++i) {
        // Type 3 never occurs as a source, so these entities select nothing. The rows inserted
        // below belong to type 4, under seven names with 42 or 43 rows each.
        m_all.push_back({3, QStringLiteral("none %1").arg(i)});
        db.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                               "Target_Type, Target_Name) values (:h, 4, :sn, 10, 1, :tn)"),
                {{QStringLiteral("h"), QString::number(++hash)},
                 {QStringLiteral("sn"), QStringLiteral("many %1").arg(i % 7)},
                 {QStringLiteral("tn"), QStringLiteral("t%1").arg(i)}});
        // The hits are i = 0, 43, 86 and so on to 258, whose remainders by 7 are 0 to 6, so each
        // of the seven names enters the batch just once.
        if (i % 43 == 0)
            m_all.push_back({4, QStringLiteral("many %1").arg(i % 7)});
    }
    db.Commit();
}

void TestLevelReadStatement::sameRowsAsEachEntity_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("reversed");
    const QVariantMap none;
    QTest::newRow("ordered") << Forward + " order by 4, 3, 2" << none << 1 << false;
    QTest::newRow("ordered, entities reversed") << Forward + " order by 4, 3, 2" << none << 1 << true;
    QTest::newRow("ordered, several connections") << Forward + " order by 4, 3, 2" << none << 4 << false;
    QTest::newRow("filter of codes") << Forward + " and (Relation = 10 or Relation = 12) order by 4, 3, 2"
                                     << none << 3 << false;
    // These two parameters keep one value for the whole batch, beside the type and name that
    // change with the entity.
    QTest::newRow("filter bound once")
        << Forward + " and Relation <> :relation and Target_Name <> :skip order by 4, 3, 2"
        << QVariantMap{{QStringLiteral("relation"), 11}, {QStringLiteral("skip"), QStringLiteral("O'Brien1")}}
        << 2 << false;
    // Inside quotes :name is plain text and must not be bound. The stored targets end in a digit,
    // so this condition drops no row.
    QTest::newRow("descending, a literal with a colon")
        << Forward + " and Target_Name <> ':name' order by 4 desc, 3 desc, 2 desc" << none << 2 << false;
    // Looks the entities up as targets. Stored target names carry a digit, so the test appends one
    // by type: type 1 gets 0 and type 2 gets 1, which matches the rows inserted for k = 0 and k =
    // 1.
    QTest::newRow("backwards by AutoKey")
        << QStringLiteral("select AutoKey, Source_Name, Source_Type, Relation from QuorvaneBaseDB where "
                          "Target_Name = :name and Target_Type = :type order by AutoKey")
        << none << 4 << false;
}

void TestLevelReadStatement::sameRowsAsEachEntity()
{
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QFETCH(int, connections);
    QFETCH(bool, reversed);
    Engine& db = m_repo->db;
    std::vector<Entity> entities = m_all;
    if (reversed)
        std::reverse(entities.begin(), entities.end());
    // The backward statement's entities are targets.
    if (sql.contains(QLatin1String("Target_Name = :name")))
        for (Entity& e : entities)
            e.name += QString::number((e.type + 1) % 2);
    entities.push_back(entities.front()); // an entity twice
    const QStringList expected = entityRows(db, sql, entities, 4, params);
    // Keeps a case from passing on two nearly empty lists. The backward statement comes closest
    // with 50 rows: two for each of the 24 named entities and two for the repeated first one.
    QVERIFY(expected.size() > 40);

    LevelReadStatement level(db, sql, {QStringLiteral("type"), QStringLiteral("name")});
    level.SetConnections(connections, 16);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        level.SetParam(it.key(), it.value());
    QCOMPARE(levelRows(level, entities, 4), expected);
    // Again, and with a part of the entities: nothing of the run before stays.
    QCOMPARE(levelRows(level, entities, 4), expected);
    const std::vector<Entity> few(entities.begin() + 3, entities.begin() + 9);
    QCOMPARE(levelRows(level, few, 4), entityRows(db, sql, few, 4, params));
    QCOMPARE(levelRows(level, {}, 4), QStringList());

    if (db.IsServer()) {
        // One statement per connection a run used, and no more connections than allowed.
        QVERIFY(level.ConnectionsUsed() >= 1);
        QVERIFY(level.ConnectionsUsed() <= connections);
        // The two full runs take one statement per connection each, the run of six entities takes
        // one and the empty run none: with 4 connections 2 * 4 + 1 = 9.
        QCOMPARE(level.Statements(), 2 * level.ConnectionsUsed() + 1);
        if (connections > 1)
            QCOMPARE(level.ConnectionsUsed(), connections);
    } else {
        // Without a server each entity costs a statement: 332 + 332 + 6 = 670.
        QCOMPARE(level.Statements(), int(2 * entities.size() + few.size()));
    }
}

void TestLevelReadStatement::seesTheTransactionsOwnWrites()
{
    Engine& db = m_repo->db;
    db.Begin();
    db.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name) values ('uncommitted', 5, 'new', 10, 1, 'x')"));
    LevelReadStatement level(db, Forward, {QStringLiteral("type"), QStringLiteral("name")});
    level.SetConnections(8, 1);
    // The copies make the batch long enough to tempt the statement into using its eight
    // connections. The uncommitted entity follows at index 200.
    std::vector<Entity> entities(200, Entity{1, QStringLiteral("A")});
    entities.push_back({5, QStringLiteral("new")});
    const QStringList rows = levelRows(level, entities, 4);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.last().section(QLatin1Char('|'), 0, 0), QStringLiteral("200"));
    QCOMPARE(rows.last().section(QLatin1Char('|'), 2, 2), QStringLiteral("x"));
    QCOMPARE(level.ConnectionsUsed(), 1); // other connections would not see the row
    // Takes the row away again, since the repository is shared with the other tests.
    db.Rollback();
}

void TestLevelReadStatement::faults()
{
    Engine& db = m_repo->db;
    // Forward has no parameter :x, so the constructor itself must throw; no entity is added and
    // nothing is selected.
    const auto missingKey = [&] {
        LevelReadStatement(db, Forward, {QStringLiteral("type"), QStringLiteral("x")});
    };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, missingKey());
    // The selected column does not exist. The lambda covers adding, selecting and reading, so the
    // error may surface at any of these steps.
    const auto brokenRun = [&] {
        LevelReadStatement broken(
            db, QStringLiteral("select nothing from QuorvaneBaseDB where Source_Name = :name"),
            {QStringLiteral("name")});
        broken.AddEntity(QStringLiteral("A"));
        broken.Select();
        broken.Next();
    };
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, brokenRun());
    // The connection reads on after the failure.
    LevelReadStatement level(db, Forward + " order by 4, 3, 2",
                             {QStringLiteral("type"), QStringLiteral("name")});
    QCOMPARE(levelRows(level, {{1, QStringLiteral("A")}}, 4),
             entityRows(db, Forward + " order by 4, 3, 2", {{1, QStringLiteral("A")}}, 4, {}));
}

QTEST_GUILESS_MAIN(TestLevelReadStatement)
#include "tst_LevelReadStatement.moc"
