// A list set in its parts (Query::SetKeyedSQL) against the same statement set whole
// (Query::SetSQL, wrapped by its model and searched over the whole result): the same rows in
// the same order read forwards, backwards and at random, the same count, the same row of
// every key, the query entering the same row, and the incremental search finding the same row.
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/store/StoreTestUtil.h"
#include "tree/core/ListLocate.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Names in both cases, with non-ASCII letters, signs that order around the letters, a blank
// name, and names of two kinds of rows.
QStringList Names()
{
    QStringList names;
    const QStringList stems{
        QStringLiteral("abc"),        QStringLiteral("ABD"),         QStringLiteral("aBc"),
        QStringLiteral("Abc_x"),      QStringLiteral("ab%c"),        QStringLiteral("zz~"),
        QStringLiteral("zz\u007f"),   QStringLiteral("zZ"),          QStringLiteral("\u00c4pfel"),
        QStringLiteral("\u00e4pfel"), QStringLiteral("\u212aelvin"), QStringLiteral("kelvin"),
        QStringLiteral("[b]"),        QStringLiteral("`q"),          QStringLiteral("@x"),
        QStringLiteral(" ")};
    for (int i = 0; i < 120; ++i)
        names.append(stems.at(i % stems.size()) + (i < stems.size() ? QString() : QString::number(i)));
    return names;
}

void Fill(Engine& e)
{
    const QStringList names = Names();
    e.Begin();
    for (int i = 0; i < 600; ++i)
        e.Exec(
            QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name) values (:h, :st, :sn, :r, :tt, :tn)"),
            {{QStringLiteral("h"), QString::number(i)},
             {QStringLiteral("st"), i % 3 == 0 ? 2 : 1},
             {QStringLiteral("sn"), names.at((i * 37) % names.size())},
             {QStringLiteral("r"), i % 4 + 1},
             {QStringLiteral("tt"), i % 5 + 1},
             {QStringLiteral("tn"), i % 7 == 0 ? QVariant() : QVariant(names.at((i * 11) % names.size()))}});
    e.Commit();
}

QList<QVariantList> RowsOf(const LazyTableModel& m, const QList<int>& order)
{
    QList<QVariantList> rows(m.rowCount());
    for (int row : order)
        rows[row] = m.keyOfRow(row);
    return rows;
}
} // namespace

class TestKeyedList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sameAsWhole_data();
    void sameAsWhole();

private:
    std::unique_ptr<StoreTest::TempRepository> m_repo;
};

void TestKeyedList::init()
{
    m_repo = std::make_unique<StoreTest::TempRepository>();
    Fill(m_repo->db);
}

void TestKeyedList::cleanup()
{
    m_repo.reset();
}

void TestKeyedList::sameAsWhole_data()
{
    QTest::addColumn<QString>("selectFrom");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("column"); // searched
    const QString names = QStringLiteral("select distinct(Source_Name) from QuorvaneBaseDB ");
    const QString relations = QStringLiteral(
        "select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr  from "
        "quorvanebasedb ");
    const QStringList nameKey{QStringLiteral("Source_Name")};
    const QStringList relationKeys{QStringLiteral("Relation"), QStringLiteral("Target_Type"),
                                   QStringLiteral("Target_Name"), QStringLiteral("AutoKey")};
    QTest::newRow("base names of a type")
        << names << QStringLiteral("Source_Type=1 ") << nameKey << nameKey[0];
    QTest::newRow("base names, view fragment")
        << names << QStringLiteral("Source_Type=1  and Relation in (2,3)  and Target_type in (1,3) ")
        << nameKey << nameKey[0];
    QTest::newRow("base names, alternatives")
        << names << QStringLiteral("Source_Type=2 or Relation=1") << nameKey << nameKey[0];
    QTest::newRow("all base names") << names << QString() << nameKey << nameKey[0];
    QTest::newRow("relations, null target names")
        << relations << QStringLiteral("Source_Type=1 ") << relationKeys << QStringLiteral("Target_Name");
}

void TestKeyedList::sameAsWhole()
{
    QFETCH(QString, selectFrom);
    QFETCH(QString, condition);
    QFETCH(QStringList, keys);
    QFETCH(QString, column);
    Engine& db = m_repo->db;
    Query keyed(db);
    keyed.SetKeyedSQL(selectFrom, condition, keys);
    Query whole(db);
    whole.SetSQL(selectFrom + (condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition) +
                 Engine::OrderByText(keys, false));
    LazyTableModel* k = keyed.Model(keys);
    LazyTableModel* w = whole.Model(keys);
    QAbstractItemModelTester tester(k, QAbstractItemModelTester::FailureReportingMode::QtTest);
    keyed.Open();
    whole.Open();
    QVERIFY(k->isKeyed());
    QVERIFY(!w->isKeyed());
    const int count = w->rowCount();
    QVERIFY(count > 10);
    QCOMPARE(k->rowCount(), count);
    QCOMPARE(keyed.RecordCount(), whole.RecordCount());
    k->setPageSize(7);
    w->setPageSize(count); // one page: the order as the engine gives it

    QList<int> forwards;
    for (int row = 0; row < count; ++row)
        forwards.append(row);
    QList<int> backwards(forwards.rbegin(), forwards.rend());
    QList<int> random = forwards;
    std::shuffle(random.begin(), random.end(), *QRandomGenerator::global());
    const QList<QVariantList> expected = RowsOf(*w, forwards);
    QCOMPARE(RowsOf(*k, forwards), expected);
    k->refresh();
    QCOMPARE(RowsOf(*k, backwards), expected);
    k->refresh();
    QCOMPARE(RowsOf(*k, random), expected);
    for (int row = 0; row < count; ++row) {
        QCOMPARE(k->data(k->index(row, 0)), w->data(w->index(row, 0)));
        // A key holding a null is not found by either (no value equals null).
        const bool hasNull = std::any_of(expected.at(row).begin(), expected.at(row).end(),
                                         [](const QVariant& v) { return v.isNull(); });
        QCOMPARE(k->rowOfKey(expected.at(row)), hasNull ? w->rowOfKey(expected.at(row)) : row);
    }
    QVariantList missing = expected.first();
    // A value of the column's type that no row holds.
    missing.last() = missing.last().typeId() == QMetaType::QString ? QVariant(QStringLiteral("no such name"))
                                                                   : QVariant(-1);
    QCOMPARE(k->rowOfKey(missing), w->rowOfKey(missing));

    // The query enters a row as the whole statement does: back, far ahead, the last.
    for (int row : {count - 1, count / 2, 1, count - 2, 0, count / 3 + 70}) {
        if (row >= count)
            continue;
        QCOMPARE(keyed.MoveTo(row), whole.MoveTo(row));
        QCOMPARE(keyed.RecNo(), whole.RecNo());
        // Names as the engine spells them: of the table's columns, or as written in a subselect.
        QCOMPARE(keyed.FieldNames().join(QLatin1Char(',')).toLower(),
                 whole.FieldNames().join(QLatin1Char(',')).toLower());
        for (const QString& name : whole.FieldNames())
            QCOMPARE(keyed.Value(name), whole.Value(name));
    }

    // The search finds the same row, whatever the case and the characters of the prefix.
    QStringList prefixes{QStringLiteral("a"),       QStringLiteral("AB"),       QStringLiteral("abc"),
                         QStringLiteral("ABC_"),    QStringLiteral("ab%"),      QStringLiteral("Z"),
                         QStringLiteral("zz~"),     QStringLiteral("zz\u007f"), QStringLiteral("\u00e4"),
                         QStringLiteral("\u00c4p"), QStringLiteral("k"),        QStringLiteral("\u212a"),
                         QStringLiteral("["),       QStringLiteral("`"),        QStringLiteral("@"),
                         QStringLiteral(" "),       QStringLiteral("abd1"),     QStringLiteral("q"),
                         QStringLiteral("~")};
    for (const QString& name : Names())
        prefixes.append(name.toUpper().left(4));
    for (const QString& prefix : prefixes) {
        const QVariantList found = LocateListRow(keyed, column, prefix, keys);
        QCOMPARE(found, LocateListRow(whole, column, prefix, keys));
        if (!found.isEmpty())
            QCOMPARE(k->rowOfKey(found), w->rowOfKey(found));
    }
}

QTEST_GUILESS_MAIN(TestKeyedList)
#include "tst_KeyedList.moc"
