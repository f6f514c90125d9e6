/*
 * Checks the queries behind the content view against six fixed relation rows: label lists,
 * filtering, locating a name by prefix, deleting by key, opening one row and choosing an index for
 * a column. Tests that need data build their own Content, which creates a repository and inserts
 * the labels and rows, so a deletion or a changed label does not reach the next case. The expected
 * values lean on AutoKeys 1 to 6 following the order of the row list; a row added or moved there
 * changes many of them.
 */
#include "import/core/ContentQueries.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/import/ImportTestSupport.h"

#include <QtTest>

using Choice = ContentQueries::FilterChoice;
// Lets QTest::addColumn and QFETCH carry the struct in a test table. The macro has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ContentQueries::FilterChoice)

namespace {
// Type codes 1 PROG "Program", 2 JOB "Job", 3 COPY "Copybook"; relation codes 1 CALL "calls"
// (for two base types) and 2 USES "uses".
const QStringList kRows{
    "1;MAIN'O;1;1;X;",     // AutoKey 1
    "1;MAIN'O;1;3;Y;text", // 2
    "2;MAIN'O;2;1;Z;",     // 3
    "1;Main;1;1;X;",       // 4
    "2;P;1;1;O'K;",        // 5
    "1;MAIN;1;1;O';",      // 6
};
// AutoKey comes last in both orders: it breaks ties between equal names, and rowOf() takes the
// last value of a key as the AutoKey.
const QStringList kBaseOrder{"Source_Name", "AutoKey"};
const QStringList kTargetOrder{"Target_Name", "AutoKey"};

// A repository holding the rows above, with their labels, and the queries on it.
struct Content
{
    // Declared before queries, whose initializer already uses the repository's data module.
    TestRepository repo;
    ContentQueries queries{*repo.dm};

    Content()
    {
        Engine& db = repo.db();
        for (const char* t : {"1,'PROG','Program'", "2,'JOB','Job'", "3,'COPY','Copybook'"})
            db.Exec(QStringLiteral("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (%1)")
                        .arg(QLatin1String(t)));
        // Relation code 1 is entered twice, once for each of two base types, so a label list that
        // fails to merge the rows shows "calls" twice.
        for (const char* r : {"1,1,'CALL','calls'", "1,2,'CALL','calls'", "2,2,'USES','uses'"})
            db.Exec(QStringLiteral("insert into Relations_LDB "
                                   "(Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName) "
                                   "values (%1)")
                        .arg(QLatin1String(r)));
        // AutoHash is under a unique index, so the rows need distinct values; a running number is
        // enough, as no test here reads it.
        int hash = 0;
        for (const QString& row : kRows) {
            // The trailing semicolon in most rows matters: "1;MAIN'O;1;1;X;" splits into six
            // fields with an empty last one, which f[5] below reads. Binding the values lets the
            // apostrophes through unescaped.
            const QStringList f = row.split(';');
            db.Exec("insert into QuorvaneBaseDB "
                    "(AutoHash,Source_Type,Source_Name,Relation,Target_Type,Target_Name,Target_Descr) "
                    "values (:h,:st,:sn,:r,:tt,:tn,:d)",
                    {{"h", QString::number(++hash)},
                     {"st", f[0].toInt()},
                     {"sn", f[1]},
                     {"r", f[2].toInt()},
                     {"tt", f[3].toInt()},
                     {"tn", f[4]},
                     {"d", f[5]}});
        }
    }
    // "base;target" of the row a key names (its AutoKey last), empty for no key.
    QString rowOf(const QVariantList& key)
    {
        if (key.isEmpty())
            return {};
        const QList<QSqlRecord> r = repo.db().SelectAll(
            "select Source_Name, Target_Name from QuorvaneBaseDB where AutoKey = :k", {{"k", key.last()}});
        return r.isEmpty() ? QStringLiteral("<none>")
                           : r[0].value(0).toString() + ";" + r[0].value(1).toString();
    }
    // "base;target" of the rows the content grid shows under the filter, sorted.
    QStringList filteredRows()
    {
        // The model is refreshed before it is read, so the rows reflect the filter set just
        // before.
        LazyTableModel* m = repo.dm->ModelQuorvaneBaseDB();
        m->refresh();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->value(r, "Source_Name").toString() + ";" + m->value(r, "Target_Name").toString();
        out.sort();
        return out;
    }
    // The keys are sorted as text, which matches number order while they have one digit.
    QStringList autoKeys() { return repo.column("select AutoKey from QuorvaneBaseDB"); }
};

QStringList Text(const QVariantList& values)
{
    // Compares keys as text, since the engines may hand back the same number in different variant
    // types.
    QStringList out;
    for (const QVariant& v : values)
        out << v.toString();
    return out;
}
} // namespace

class TestContentQueries : public QObject
{
    Q_OBJECT

private slots:
    void filterListsByLongNameOnce();
    void filter_data();
    void filter();
    void locate_data();
    void locate();
    void keyOfAutoKey();
    void deleteRows_data();
    void deleteRows();
    void relationRowForTheTree();
    void indexForField_data();
    void indexForField();
};

void TestContentQueries::filterListsByLongNameOnce()
{
    Content c;
    QStringList types;
    for (const ContentQueries::CodeLabel& l : c.queries.TypeLabels())
        types << l.code + "=" + l.label;
    // Codes 3, 2, 1 come out in this order because the list is sorted by label, not by code:
    // Copybook, Job, Program.
    QCOMPARE(types, (QStringList{"3=Copybook", "2=Job", "1=Program"}));
    QStringList relations;
    for (const ContentQueries::CodeLabel& l : c.queries.RelationLabels())
        relations << l.code + "=" + l.label;
    QCOMPARE(relations, (QStringList{"1=calls", "2=uses"}));
    // A changed label is what the next fill shows.
    c.repo.db().Exec("update Types_LDB set Type_LName = 'Active job' where Type_Code = 2");
    // "Active job" now sorts before "Copybook", so it must be first; a list kept from the earlier
    // call would still begin with Copybook.
    QCOMPARE(c.queries.TypeLabels().first().label, QStringLiteral("Active job"));
}

void TestContentQueries::filter_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("rows");
    // Expected rows are in the order of QStringList::sort(), which compares character codes: the
    // apostrophe precedes the semicolon, so "MAIN'O;X" comes before "MAIN;O'", and capitals
    // precede small letters, so "Main;X" follows both.
    QTest::newRow("nothing") << Choice{}
                             << QStringList{"MAIN'O;X", "MAIN'O;Y", "MAIN'O;Z", "MAIN;O'", "Main;X", "P;O'K"};
    QTest::newRow("base type") << Choice{.sourceType = 1}
                               << QStringList{"MAIN'O;X", "MAIN'O;Y", "MAIN;O'", "Main;X"};
    QTest::newRow("relation") << Choice{.relation = 2} << QStringList{"MAIN'O;Z"};
    QTest::newRow("target type") << Choice{.targetType = 3} << QStringList{"MAIN'O;Y"};
    QTest::newRow("base name with apostrophe")
        << Choice{.sourceName = "MAIN'O"} << QStringList{"MAIN'O;X", "MAIN'O;Y", "MAIN'O;Z"};
    // Equality is exact in length and in case: "MAIN" picks row 6 and leaves out both MAIN'O and
    // Main.
    QTest::newRow("base name is not a prefix") << Choice{.sourceName = "MAIN"} << QStringList{"MAIN;O'"};
    QTest::newRow("target name with apostrophe") << Choice{.targetName = "O'K"} << QStringList{"P;O'K"};
    QTest::newRow("base type and name")
        << Choice{.sourceType = 2, .sourceName = "MAIN'O"} << QStringList{"MAIN'O;Z"};
    QTest::newRow("every one") << Choice{1, 1, 1, "MAIN'O", "X"} << QStringList{"MAIN'O;X"};
    // An apostrophe in a name that matches nothing has to give an empty result, not an SQL error.
    QTest::newRow("absent name") << Choice{.sourceName = "O'Neil"} << QStringList{};
}

void TestContentQueries::filter()
{
    QFETCH(Choice, choice);
    QFETCH(QStringList, rows);
    Content c;
    // The filter is set before the model is read; filteredRows() then goes through the same table
    // model as the grid.
    c.queries.ApplyFilter(choice);
    QCOMPARE(c.filteredRows(), rows);
    const QString filter = c.repo.dm->TableQuorvaneBaseDB->Filter();
    QVERIFY2(!filter.contains('\'') && !filter.contains("MAIN"), qPrintable(filter)); // values are bound
    // Nothing chosen clears the filter again.
    c.queries.ApplyFilter({});
    // Both are checked: the filter text is gone, and all six rows are visible again.
    QVERIFY(c.repo.dm->TableQuorvaneBaseDB->Filter().isEmpty());
    QCOMPARE(c.filteredRows().size(), kRows.size());
}

void TestContentQueries::locate_data()
{
    QTest::addColumn<Choice>("filter");
    QTest::addColumn<bool>("byTarget");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("found"); // "base;target", empty: none
    // Matching ignores case but the order does not. MAIN, MAIN'O and Main all begin with "main";
    // MAIN sorts first, so row 6 is found. If case were ignored in the order too, Main with
    // AutoKey 4 would come before MAIN with AutoKey 6.
    QTest::newRow("first in base order") << Choice{} << false << "main"
                                         << "MAIN;O'";
    // Rows 1, 2 and 3 share the name MAIN'O, so AutoKey decides and row 1, with target X, is
    // found.
    QTest::newRow("apostrophe as it is") << Choice{} << false << "MAIN'"
                                         << "MAIN'O;X";
    QTest::newRow("any case") << Choice{} << false << "main'o"
                              << "MAIN'O;X";
    // An exact spelling gets no preference: "Main" still lands on MAIN, the first match in the
    // order.
    QTest::newRow("whole name") << Choice{} << false << "Main"
                                << "MAIN;O'";
    QTest::newRow("longer than every name") << Choice{} << false << "mainx"
                                            << "";
    // Row 3 is the one row with relation 2, so the search skips the earlier matches that the
    // filter hides.
    QTest::newRow("within the relation filter") << Choice{.relation = 2} << false << "main"
                                                << "MAIN'O;Z";
    QTest::newRow("within the name filter") << Choice{.sourceName = "Main"} << false << "m"
                                            << "Main;X";
    // The filter leaves row 2 alone, whose base name is MAIN'O; P exists in the table but must not
    // be found.
    QTest::newRow("outside the filter") << Choice{.targetType = 3} << false << "p"
                                        << "";
    // Both O' and O'K match, and the shorter name sorts first, giving row 6.
    QTest::newRow("target order") << Choice{} << true << "o'"
                                  << "MAIN;O'";
    QTest::newRow("target with apostrophe") << Choice{} << true << "O'K"
                                            << "P;O'K";
    // Targets X of rows 1 and 4 both pass the filter; the lower AutoKey wins, so row 1 is found.
    QTest::newRow("target within filter") << Choice{.sourceType = 1} << true << "x"
                                          << "MAIN'O;X";
    QTest::newRow("target name filter, apostrophe") << Choice{.targetName = "O'K"} << true << "o"
                                                    << "P;O'K";
}

void TestContentQueries::locate()
{
    QFETCH(Choice, filter);
    QFETCH(bool, byTarget);
    QFETCH(QString, prefix);
    QFETCH(QString, found);
    Content c;
    // The filter comes first because LocateKey() searches within whatever filter is in force.
    c.queries.ApplyFilter(filter);
    const QStringList order = byTarget ? kTargetOrder : kBaseOrder;
    const QVariantList key = c.queries.LocateKey(prefix, byTarget, order);
    QCOMPARE(c.rowOf(key), found);
    if (!key.isEmpty()) {
        // A found key holds one value for each column of the order, and its first value is the
        // name searched for. For "MAIN;O'" that is section 0, MAIN, in base order and section 1,
        // O', in target order.
        QCOMPARE(key.size(), order.size());
        QCOMPARE(key.first().toString(), found.section(';', byTarget ? 1 : 0, byTarget ? 1 : 0));
    }
}

void TestContentQueries::keyOfAutoKey()
{
    Content c;
    // The key's values follow the columns of the order passed in: the same method gives name and
    // AutoKey here, and three values for the three-column order below.
    QCOMPARE(Text(c.queries.KeyOfAutoKey(3, kBaseOrder)), (QStringList{"MAIN'O", "3"}));
    QCOMPARE(Text(c.queries.KeyOfAutoKey(5, kTargetOrder)), (QStringList{"O'K", "5"}));
    QCOMPARE(Text(c.queries.KeyOfAutoKey(6, {"Target_Type", "Target_Name", "AutoKey"})),
             (QStringList{"1", "O'", "6"}));
    // An AutoKey with no row and a null one both give an empty key, which callers can test in the
    // same way as a failed LocateKey().
    QVERIFY(c.queries.KeyOfAutoKey(99, kBaseOrder).isEmpty());
    QVERIFY(c.queries.KeyOfAutoKey(QVariant(), kBaseOrder).isEmpty());
}

void TestContentQueries::deleteRows_data()
{
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("none") << QVariantList{} << QStringList{"1", "2", "3", "4", "5", "6"};
    QTest::newRow("one") << QVariantList{4} << QStringList{"1", "2", "3", "5", "6"};
    QTest::newRow("several, any order") << QVariantList{5, 2, 6} << QStringList{"1", "3", "4"};
    // Key 99 has no row; it must neither fail the call nor keep rows 1 and 3 from being deleted.
    QTest::newRow("an absent key among them") << QVariantList{1, 99, 3} << QStringList{"2", "4", "5", "6"};
    QTest::newRow("every row") << QVariantList{1, 2, 3, 4, 5, 6} << QStringList{};
}

void TestContentQueries::deleteRows()
{
    QFETCH(QVariantList, keys);
    QFETCH(QStringList, left);
    Content c;
    // The filter of the grid does not limit what is deleted.
    c.queries.ApplyFilter({.relation = 2});
    // With relation 2 chosen the grid shows row 3 alone, yet a case such as key 4 must still
    // delete its row.
    c.queries.DeleteRows(keys);
    QCOMPARE(c.autoKeys(), left);
    // No transaction may stay open after the call, and the empty key list is held to this as well.
    QVERIFY(!c.repo.db().InTransaction());
}

void TestContentQueries::relationRowForTheTree()
{
    Content c;
    // Two keys in turn show that the shared query is reopened for the new key and does not keep
    // the row of the previous one.
    for (int key : {2, 5}) {
        Query& q = c.queries.OpenRelationRow(key);
        QCOMPARE(&q, c.repo.dm->QBaseDB_L2);
        QVERIFY(q.Active());
        QCOMPARE(q.RecordCount(), 1);
        // The column order is part of the check. Names are lowered first because PostgreSQL folds
        // unquoted identifiers to lower case.
        QCOMPARE(
            q.FieldNames().join(',').toLower(),
            QStringLiteral("target_type,target_name,autokey,source_type,source_name,relation,target_descr"));
        QCOMPARE(q.AsInteger("AutoKey"), key);
        // rowOf() reads just the last value of a key, so a list holding the AutoKey alone is
        // enough.
        QCOMPARE(q.AsString("Source_Name") + ";" + q.AsString("Target_Name"), c.rowOf({key}));
    }
    // An absent key yields an open query with no records, not an error.
    QCOMPARE(c.queries.OpenRelationRow(99).RecordCount(), 0);
}

void TestContentQueries::indexForField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("index");
    QTest::newRow("name") << "Source_Name"
                          << "Source_Name_I";
    QTest::newRow("target name") << "Target_Name"
                                 << "Target_Name_I";
    // The "l_" prefix of a lookup column is dropped to reach the stored column, so l_Target_Type
    // maps to the index of Target_Type.
    QTest::newRow("lookup of a type") << "l_Target_Type"
                                      << "Target_Type_I";
    // Prefix and name are matched in any case, but the result has the index's own spelling:
    // L_RELATION gives Relation_I.
    QTest::newRow("lookup, capitals") << "L_RELATION"
                                      << "Relation_I";
    QTest::newRow("no index") << "Target_Descr"
                              << "";
    // AutoKey yields an empty name just as Target_Descr does, so a caller must be ready for a
    // column without an index.
    QTest::newRow("row key") << "AutoKey"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestContentQueries::indexForField()
{
    QFETCH(QString, field);
    QFETCH(QString, index);
    // Called on the class itself, so this test needs no repository.
    QCOMPARE(ContentQueries::IndexForField(field), index);
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestContentQueries)
#include "tst_ContentQueries.moc"
