#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/ColumnWidening.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/store/OlderRepository.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestServer.h"

#include <QSqlRecord>
#include <QtTest>

namespace {

QStringList rowsOf(Engine& e)
{
    QStringList rows;
    for (const QSqlRecord& r : e.SelectAll(QStringLiteral(
             "select AutoKey, AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
             "Target_Descr from QuorvaneBaseDB order by AutoKey"))) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

void insertRow(Engine& e, const QString& hash, const QString& source, const QString& target,
               const QString& descr = QString())
{
    e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                          "Target_Type, Target_Name, Target_Descr) values (:h, 1, :s, 2, 1, :t, :d)"),
           {{QStringLiteral("h"), hash},
            {QStringLiteral("s"), source},
            {QStringLiteral("t"), target},
            {QStringLiteral("d"), descr.isNull() ? QVariant() : QVariant(descr)}});
}

} // namespace

// Widening the columns of a repository made before names were kept whole, on both engines.
class TestColumnWidening : public QObject
{
    Q_OBJECT

private slots:
    void newRepositoryHasNothingToWiden();
    void olderRepositoryIsWidenedInPlace();
    void dataModuleReopensAfterWidening();
};

void TestColumnWidening::newRepositoryHasNothingToWiden()
{
    StoreTest::TempRepository repo;
    QVERIFY(NarrowColumns(repo.db).isEmpty());
    insertRow(repo.db, QStringLiteral("h1"), QStringLiteral("a"), QStringLiteral("b"));
    const QStringList before = rowsOf(repo.db);
    QVERIFY(WidenRepositoryColumns(repo.db).isEmpty());
    QCOMPARE(rowsOf(repo.db), before);
    QCOMPARE(repo.db.CharWidth(QStringLiteral("QuorvaneBaseDB"), QStringLiteral("Source_Name")),
             Schema::NameWidth);
    // Type and relation words keep their widths.
    QCOMPARE(repo.db.CharWidth(QStringLiteral("Types_LDB"), QStringLiteral("Type_SName")), 4);
    QCOMPARE(repo.db.CharWidth(QStringLiteral("Relations_LDB"), QStringLiteral("Relation_SName")), 4);
}

void TestColumnWidening::olderRepositoryIsWidenedInPlace()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    OlderRepository::NarrowRelationTable(e);
    const QString stem(60, QLatin1Char('s'));
    insertRow(e, QStringLiteral("h1"), stem + QStringLiteral("A"), QStringLiteral("t"),
              stem + QStringLiteral("d"));
    insertRow(e, QStringLiteral("h2"), stem + QStringLiteral("B"), QStringLiteral("t"));
    insertRow(e, QStringLiteral("h3"), QStringLiteral("gone"), QStringLiteral("t"));
    e.Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoHash = 'h3'"));
    // Cut as before: the two names are one.
    QCOMPARE(e.SelectValue(QStringLiteral("select count(distinct Source_Name) from QuorvaneBaseDB")).toInt(),
             1);
    const QStringList before = rowsOf(e);

    const QList<ColumnWidening> narrow = NarrowColumns(e);
    QStringList messages;
    for (const ColumnWidening& w : WidenRepositoryColumns(e))
        messages << w.Message();
    QCOMPARE(
        messages,
        (QStringList{QStringLiteral("Source_Name of QuorvaneBaseDB widened from 60 to 1000 characters"),
                     QStringLiteral("Target_Name of QuorvaneBaseDB widened from 60 to 1000 characters"),
                     QStringLiteral("Target_Descr of QuorvaneBaseDB widened from 60 to 250 characters")}));
    QCOMPARE(narrow.size(), 3);

    // The rows with their keys, the six indexes, the unique one refusing a copy.
    QCOMPARE(rowsOf(e), before);
    for (const QString& index : Schema::IndexNames())
        QVERIFY2(e.IndexExists(index), qPrintable(index));
    QCOMPARE(e.CharWidth(QStringLiteral("QuorvaneBaseDB"), QStringLiteral("Source_Name")), 1000);
    QCOMPARE(e.CharWidth(QStringLiteral("QuorvaneBaseDB"), QStringLiteral("Target_Name")), 1000);
    QCOMPARE(e.CharWidth(QStringLiteral("QuorvaneBaseDB"), QStringLiteral("Target_Descr")), 250);
    QCOMPARE(e.CharWidth(QStringLiteral("QuorvaneBaseDB"), QStringLiteral("AutoHash")), 33);
    // Longer names stay whole now; the next key follows the last one ever given.
    const QString whole = QString(999, QLatin1Char('w')) + QLatin1Char('!');
    const QString descr = QString(250, QLatin1Char('d'));
    insertRow(e, QStringLiteral("h4"), whole, whole, descr);
    const QSqlRecord added =
        e.SelectAll(QStringLiteral("select AutoKey, Source_Name, Target_Name, Target_Descr "
                                   "from QuorvaneBaseDB where AutoHash = 'h4'"))
            .first();
    QCOMPARE(added.value(1).toString(), whole);
    QCOMPARE(added.value(2).toString(), whole);
    QCOMPARE(added.value(3).toString(), descr);
    QCOMPARE(added.value(0).toInt(), 4);
    bool refused = false;
    try {
        insertRow(e, QStringLiteral("h1"), QStringLiteral("x"), QStringLiteral("y"));
    } catch (const EDatabaseError& error) {
        refused = error.message().startsWith(QLatin1String("Key violation"));
    }
    QVERIFY(refused);
    // A name longer than the new width is cut at it.
    insertRow(e, QStringLiteral("h5"), whole + QStringLiteral("more"), QStringLiteral("t"));
    QCOMPARE(e.SelectValue(QStringLiteral("select Source_Name from QuorvaneBaseDB where AutoHash = 'h5'"))
                 .toString(),
             whole);

    QVERIFY(NarrowColumns(e).isEmpty());
    QVERIFY(WidenRepositoryColumns(e).isEmpty());
}

void TestColumnWidening::dataModuleReopensAfterWidening()
{
    StoreTest::TempRepository repo;
    OlderRepository::NarrowRelationTable(repo.db);
    insertRow(repo.db, QStringLiteral("h1"), QStringLiteral("a"), QStringLiteral("b"));
    repo.db.Close();
    TDM_BDE dm;
    dm.SetDatabasePath(repo.dir);
    dm.ParadoxDB().Open();
    dm.OpenMainTables(); // as a window holds them
    QCOMPARE(WidenRepositoryColumns(dm).size(), 3);
    QVERIFY(dm.ParadoxDB().IsOpen());
    QCOMPARE(dm.ParadoxDB().CharWidth(QStringLiteral("QuorvaneBaseDB"), QStringLiteral("Source_Name")), 1000);
    QCOMPARE(dm.ParadoxDB().SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 1);
    dm.CloseAll();
}

QTEST_GUILESS_MAIN(TestColumnWidening)
#include "tst_ColumnWidening.moc"
