/*
 * Drops chosen indexes in a temporary repository, runs IndexRebuild on it and compares the indexes
 * that exist afterwards with an expected list. The data functions give the gaps to start from and
 * the expected result; DropIndex makes the gaps and PresentIndexes reads the outcome back through
 * the engine. The comparison is sensitive to order, so the expected lists follow the order of
 * Schema::IndexNames().
 */
#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/IndexRebuild.h"
#include "store/RepositorySchema.h"
#include "tests/store/StoreTestUtil.h"

#include <QtTest>

namespace {
using Rebuild = void (*)(Engine&);

// The indexes of the relation table that exist, in list order, each checked to be on its column.
QStringList PresentIndexes(Engine& db)
{
    QStringList present;
    for (const QString& index : Schema::IndexNames()) {
        // An absent index is left out quietly, because absence is a normal outcome that the caller
        // compares.
        if (!db.IndexExists(index))
            continue;
        // An index on the wrong column replaces the whole result by one text such as "Relation_I
        // on Source_Name". That matches none of the expected lists, so the comparison fails and
        // shows the columns found.
        if (db.IndexColumns(index) != QStringList{Schema::IndexColumn(index)})
            return {QStringLiteral("%1 on %2").arg(index, db.IndexColumns(index).join(QLatin1Char(',')))};
        present.append(index);
    }
    return present;
}

void DropIndex(Engine& db, const QString& index)
{
    // An identifier cannot be a bound parameter, so the name goes into the SQL as text, qualified
    // by its table.
    db.Exec(QStringLiteral("drop index QuorvaneBaseDB.%1").arg(index));
}

const QStringList kSecondary{QStringLiteral("Source_Name_I"), QStringLiteral("Target_Name_I"),
                             QStringLiteral("Relation_I"), QStringLiteral("Source_Type_I"),
                             QStringLiteral("Target_Type_I")};
// Built from kSecondary, which must stay defined above it: constants of one source file are
// initialised from top to bottom.
const QStringList kAll = QStringList{QStringLiteral("AutoHash_I")} + kSecondary;
} // namespace

class TestIndexRebuild : public QObject
{
    Q_OBJECT

private slots:
    void rebuildMakesEveryIndex_data();
    void rebuildMakesEveryIndex();
    void dropsEndAtFirstAbsentIndexOnlyWhenAsked_data();
    void dropsEndAtFirstAbsentIndexOnlyWhenAsked();
    void repairSurvivesUniqueIndexOverDuplicates();
    void repairOpensClosedConnection();
};

void TestIndexRebuild::rebuildMakesEveryIndex_data()
{
    QTest::addColumn<bool>("repair");
    QTest::addColumn<QStringList>("absentBefore");
    QTest::addColumn<QStringList>("presentAfter");
    QTest::newRow("repair, all present") << true << QStringList{} << kAll;
    QTest::newRow("repair, none present") << true << kAll << kAll;
    QTest::newRow("repair, unique one absent") << true << QStringList{"AutoHash_I"} << kAll;
    QTest::newRow("repair, first secondary absent") << true << QStringList{"Source_Name_I"} << kAll;
    QTest::newRow("repair, two absent") << true << QStringList{"Target_Name_I", "Target_Type_I"} << kAll;
    QTest::newRow("import, all present") << false << QStringList{} << kAll;
    // RebuildSecondary makes the five secondary indexes but not the unique one, so AutoHash_I
    // stays absent when it was absent before.
    QTest::newRow("import, none present") << false << kAll << kSecondary;
    // Here AutoHash_I was never dropped, so it is still there beside the five that are made again.
    QTest::newRow("import, secondary absent") << false << kSecondary << kAll;
    QTest::newRow("import, first secondary absent") << false << QStringList{"Source_Name_I"} << kAll;
    QTest::newRow("import, last secondary absent") << false << QStringList{"Target_Type_I"} << kAll;
}

void TestIndexRebuild::rebuildMakesEveryIndex()
{
    QFETCH(bool, repair);
    QFETCH(QStringList, absentBefore);
    QFETCH(QStringList, presentAfter);
    StoreTest::TempRepository repo;
    // One row is stored first, so that the rebuild works on a table with content and the count at
    // the end can show that the row is still there.
    repo.db.Exec(
        "insert into QuorvaneBaseDB (AutoHash,Source_Type,Source_Name,Relation,Target_Type,Target_Name) "
        "values ('h1',1,'A',1,2,'B')");
    for (const QString& index : absentBefore)
        DropIndex(repo.db, index);
    // Both entry points take just the engine, so one function pointer covers them and the test
    // body is shared.
    const Rebuild rebuild = repair ? &IndexRebuild::Repair : &IndexRebuild::RebuildSecondary;
    rebuild(repo.db);
    QCOMPARE(PresentIndexes(repo.db), presentAfter);
    QCOMPARE(repo.db.SelectValue("select count(*) from QuorvaneBaseDB").toInt(), 1);
}

void TestIndexRebuild::dropsEndAtFirstAbsentIndexOnlyWhenAsked_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("onFailure");
    QTest::addColumn<QStringList>("absentBefore");
    QTest::addColumn<QStringList>("presentAfter");
    // The enumerators travel through the data table as int and are cast back where DropIndexes is
    // called.
    const int all = int(IndexRebuild::Indexes::All);
    const int secondary = int(IndexRebuild::Indexes::Secondary);
    const int tryRest = int(IndexRebuild::DropFailure::TryTheRest);
    const int stop = int(IndexRebuild::DropFailure::StopDropping);
    QTest::newRow("all, each on its own") << all << tryRest << QStringList{"Source_Name_I"} << QStringList{};
    // Drops run in list order: AutoHash_I and Source_Name_I go, the drop of Target_Name_I fails,
    // and the three after it are left alone.
    QTest::newRow("all, stop at the first absent")
        << all << stop << QStringList{"Target_Name_I"}
        << QStringList{"Relation_I", "Source_Type_I", "Target_Type_I"};
    QTest::newRow("secondary, all present")
        << secondary << stop << QStringList{} << QStringList{"AutoHash_I"};
    // The absent index is the first of the secondary ones, so dropping ends before anything is
    // removed.
    QTest::newRow("secondary, stop at the first absent")
        << secondary << stop << QStringList{"Source_Name_I"}
        << QStringList{"AutoHash_I", "Target_Name_I", "Relation_I", "Source_Type_I", "Target_Type_I"};
    QTest::newRow("secondary, each on its own")
        << secondary << tryRest << QStringList{"Relation_I"} << QStringList{"AutoHash_I"};
}

void TestIndexRebuild::dropsEndAtFirstAbsentIndexOnlyWhenAsked()
{
    QFETCH(int, which);
    QFETCH(int, onFailure);
    QFETCH(QStringList, absentBefore);
    QFETCH(QStringList, presentAfter);
    StoreTest::TempRepository repo;
    for (const QString& index : absentBefore)
        DropIndex(repo.db, index);
    // A failed drop must not throw out of DropIndexes under either setting; the setting decides
    // only whether the later indexes are still tried.
    IndexRebuild(repo.db, IndexRebuild::Indexes(which)).DropIndexes(IndexRebuild::DropFailure(onFailure));
    QCOMPARE(PresentIndexes(repo.db), presentAfter);
}

void TestIndexRebuild::repairSurvivesUniqueIndexOverDuplicates()
{
    StoreTest::TempRepository repo;
    // The unique index has to go first, or the second insert of the hash 'same' would be refused.
    DropIndex(repo.db, "AutoHash_I");
    for (int i = 0; i < 2; ++i)
        repo.db.Exec(
            "insert into QuorvaneBaseDB (AutoHash,Source_Type,Source_Name,Relation,Target_Type,Target_Name) "
            "values ('same',1,'A',1,2,'B')");
    // The unique index cannot be made; the others are, and the repair does not fail.
    IndexRebuild::Repair(repo.db);
    QCOMPARE(PresentIndexes(repo.db), kSecondary);
    // The first index statement throws when it is run directly on this table, whereas Repair
    // returned normally.
    QVERIFY_THROWS_EXCEPTION(EQuorvaneError, repo.db.Exec(Schema::ParadoxIndices().at(0)));
}

void TestIndexRebuild::repairOpensClosedConnection()
{
    StoreTest::TempRepository repo;
    DropIndex(repo.db, "Relation_I");
    // Repair is handed a closed engine and must open it itself; the connection stays open for the
    // check that follows.
    repo.db.Close();
    IndexRebuild::Repair(repo.db);
    QVERIFY(repo.db.IsOpen());
    QCOMPARE(PresentIndexes(repo.db), kAll);
}

// The test class has Q_OBJECT in a .cpp file, so its generated .moc is included at the end, after
// the class is declared.
QTEST_GUILESS_MAIN(TestIndexRebuild)
#include "tst_IndexRebuild.moc"
