/*
 * Checks how a root selection turns a view, a source type, a relation kind and a target type into
 * the choices offered and into two linked lists, sources and their relations. The tests that read
 * data build a RootSelectionRepository, pick its view, and construct a TRootSelection on the
 * repository's data module and that view. OpenLists then fills QBaseDB_L1 and QBaseDB_L2, and a
 * move in the first refills the second and announces a new count. The tests read results through
 * the queries and through the lazy models, so the cursor position is state shared between the
 * helpers and the selection.
 */
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/tree/RootSelectionFixture.h"
#include "tree/core/RootSelection.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Keeps the order of the entries, so comparing the result checks sorting as well as content.
QStringList Texts(const TRootSelection::Entries& entries)
{
    QStringList texts;
    for (const auto& [text, code] : entries)
        texts << text;
    return texts;
}

QList<int> Codes(const TRootSelection::Entries& entries)
{
    QList<int> codes;
    for (const auto& [text, code] : entries)
        codes << code.toInt();
    return codes;
}

// A list query's rows, one column, from its first row.
QStringList Column(Query& q, const QString& column)
{
    QStringList out;
    // This moves the query's own cursor and leaves it at the end, so a caller that needs a certain
    // row must position the query again. An inactive query or a negative record number gives an
    // empty list.
    for (q.MoveTo(0); q.Active() && q.RecNo() >= 0 && !q.Eof(); q.Next())
        out << q.AsString(column);
    return out;
}

// Any name other than "analyst" and "tester" gives the combined view, so a misspelt name in a data
// row does not fail here but runs against the wider view.
TViewFilters ViewNamed(const QString& name)
{
    if (name == QLatin1String("analyst"))
        return RootSelectionRepository::Analyst();
    if (name == QLatin1String("tester"))
        return RootSelectionRepository::Tester();
    return RootSelectionRepository::Combined();
}
} // namespace

class TestRootSelection : public QObject
{
    Q_OBJECT

private slots:
    void sourceTypesOfTheView_data();
    void sourceTypesOfTheView();
    void relationKindsOfTheView_data();
    void relationKindsOfTheView();
    void relationFragment_data();
    void relationFragment();
    void targetTypesInUse_data();
    void targetTypesInUse();
    void listsByChoice_data();
    void listsByChoice();
    void relationListFollowsSourceListAndAnnouncesItsCount();
    void relationListForOneBase();
    void moveRelationListByAutoKey();
    void locateIgnoresCase();
};

void TestRootSelection::sourceTypesOfTheView_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QStringList>("types");
    // Test case is a source type but owns no relation kind; Data item and Header are targets only.
    QTest::newRow("combined") << "combined" << QStringList{"Function", "Program", "Source file"};
    QTest::newRow("analyst") << "analyst" << QStringList{"Function", "Program"};
    QTest::newRow("tester") << "tester" << QStringList{"Function", "Source file"};
}

void TestRootSelection::sourceTypesOfTheView()
{
    QFETCH(QString, view);
    QFETCH(QStringList, types);
    RootSelectionRepository r;
    r.view = ViewNamed(view);
    TRootSelection s(r.dm(), r.view);
    QCOMPARE(Texts(s.SourceTypes()), types);
}

void TestRootSelection::relationKindsOfTheView_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("kinds");
    // "owns" is used by no row and still offered.
    QTest::newRow("program, combined") << "combined" << 1 << QStringList{"calls", "owns", "uses"};
    QTest::newRow("program, analyst") << "analyst" << 1 << QStringList{"calls"};
    QTest::newRow("source file, combined") << "combined" << 4 << QStringList{"includes"};
    // A view may offer a source type and still have no relation kind for it: the tester view lists
    // "Source file" among its source types, yet the kinds of type 4 are empty.
    QTest::newRow("source file, tester: none") << "tester" << 4 << QStringList{};
}

void TestRootSelection::relationKindsOfTheView()
{
    QFETCH(QString, view);
    QFETCH(int, type);
    QFETCH(QStringList, kinds);
    RootSelectionRepository r;
    r.view = ViewNamed(view);
    TRootSelection s(r.dm(), r.view);
    QCOMPARE(Texts(s.RelationsOfType(type)), kinds);
}

void TestRootSelection::relationFragment_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("one") << QList<int>{5} << " and Relation = 5 ";
    // The codes keep the order they were given in, here 5, 12, 3, and are not sorted. The
    // comparison is exact, so the blanks at both ends of the fragment count too.
    QTest::newRow("several") << QList<int>{5, 12, 3} << " and Relation in (5,12,3) ";
    QTest::newRow("none") << QList<int>{} << "";
}

void TestRootSelection::relationFragment()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, fragment);
    QCOMPARE(TRootSelection::RelationFragment(codes), fragment);
}

void TestRootSelection::targetTypesInUse_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("relations"); // empty: every relation kind of the type in the view
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("all relations of program")
        << "combined" << 1 << QList<int>{} << QStringList{"Data item", "Function"};
    QTest::newRow("uses") << "combined" << 1 << QList<int>{2} << QStringList{"Data item"};
    // No row uses "owns": no type fragment, every target type of the view.
    QTest::newRow("unused kind") << "combined" << 1 << QList<int>{3}
                                 << QStringList{"Data item", "Function", "Header", "Program"};
    // The fallback stays inside the view: the same unused kind 3 gives four target types in the
    // combined view but two here.
    QTest::newRow("unused kind, analyst")
        << "analyst" << 1 << QList<int>{3} << QStringList{"Function", "Program"};
    // Source file owns no relation kind of the tester view: nothing is read, and the engine is
    // not handed a statement without a code.
    QTest::newRow("no kind in the view") << "tester" << 4 << QList<int>{} << QStringList{"Function"};
}

void TestRootSelection::targetTypesInUse()
{
    QFETCH(QString, view);
    QFETCH(int, type);
    QFETCH(QList<int>, relations);
    QFETCH(QStringList, targets);
    RootSelectionRepository r;
    r.view = ViewNamed(view);
    TRootSelection s(r.dm(), r.view);
    // An empty list in the data row stands for every kind the view offers for the type. For type 4
    // in the tester view that lookup is empty as well, so TargetTypeFragment really receives no
    // codes.
    if (relations.isEmpty())
        relations = Codes(s.RelationsOfType(type));
    QCOMPARE(Texts(s.TargetTypes(s.TargetTypeFragment(type, relations))), targets);
}

void TestRootSelection::listsByChoice_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("relation"); // -1: "All relations"
    QTest::addColumn<int>("target");   // -1: "All targets"
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("relationsOfFirst"); // target names, in the list's order

    // "All relations" and "All targets": only the type and the view's target types restrict.
    QTest::newRow("all, combined") << "combined" << 1 << -1 << -1 << QStringList{"main", "other"}
                                   << QStringList{"f1", "f2", "d1"};
    // The source list is unchanged because both programs still have a function as target; what the
    // view removes is d1, a data item, from the relations of "main".
    QTest::newRow("all, analyst") << "analyst" << 1 << -1 << -1 << QStringList{"main", "other"}
                                  << QStringList{"f1", "f2"};
    QTest::newRow("uses") << "combined" << 1 << 2 << -1 << QStringList{"main"} << QStringList{"d1"};
    QTest::newRow("uses, analyst: data items are outside")
        << "analyst" << 1 << 2 << -1 << QStringList{} << QStringList{};
    // Target 2 is the Function type, so d1 drops out while both sources stay.
    QTest::newRow("target function") << "combined" << 1 << -1 << 2 << QStringList{"main", "other"}
                                     << QStringList{"f1", "f2"};
    QTest::newRow("unused kind") << "combined" << 1 << 3 << -1 << QStringList{} << QStringList{};
    QTest::newRow("source file, tester") << "tester" << 4 << -1 << -1 << QStringList{} << QStringList{};
    QTest::newRow("source file, combined")
        << "combined" << 4 << -1 << -1 << QStringList{"a.c"} << QStringList{"b.h"};
}

void TestRootSelection::listsByChoice()
{
    QFETCH(QString, view);
    QFETCH(int, type);
    QFETCH(int, relation);
    QFETCH(int, target);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, relationsOfFirst);
    RootSelectionRepository r;
    r.view = ViewNamed(view);
    TRootSelection s(r.dm(), r.view);
    // OpenLists takes no value as "no restriction", so the -1 of the data rows is translated here
    // and never passed on as a code.
    s.OpenLists(type, relation < 0 ? std::nullopt : std::optional<int>(relation),
                target < 0 ? std::nullopt : std::optional<int>(target));
    QCOMPARE(Column(*r.dm().QBaseDB_L1, "Source_Name"), sources);
    // Column has just run the source query to its end; without this move the relation list would
    // not be that of the first source. The result is not checked because some data rows expect no
    // sources, and then there is no row 0.
    s.MoveSourceListTo(0);
    QCOMPARE(Column(*r.dm().QBaseDB_L2, "Target_Name"), relationsOfFirst);
    QCOMPARE(s.RelationCount(), relationsOfFirst.size());
    // The grids show the same rows.
    QCOMPARE(s.SourceListModel()->rowCount(), sources.size());
    QCOMPARE(s.RelationListModel()->rowCount(), relationsOfFirst.size());
}

void TestRootSelection::relationListFollowsSourceListAndAnnouncesItsCount()
{
    RootSelectionRepository r;
    TRootSelection s(r.dm(), r.view);
    // The spy must exist before OpenLists, since opening the lists already announces the count for
    // the first source.
    QSignalSpy counts(&r.dm(), &TDM_BDE::BaseRelationCountChanged);
    s.OpenLists(1, std::nullopt, std::nullopt);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.takeFirst().at(0).toString(), "Number of relations for main is 3");
    // Each takeFirst removes the announcement it reads, so the spy is empty again before the next
    // move and a later count covers new signals alone.
    QVERIFY(s.MoveSourceListTo(1));
    QCOMPARE(counts.takeFirst().at(0).toString(), "Number of relations for other is 1");
    LazyTableModel* m = s.RelationListModel();
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->value(0, "l_Relation").toString(), "calls");
    QCOMPARE(m->value(0, "l_Target_Type").toString(), "Function");
    // The heading differs from the column name: "l_Target_Type" is shown as "Target Type", without
    // its prefix and with a blank for the underscore.
    QCOMPARE(m->headerData(m->columnIndex("l_Target_Type"), Qt::Horizontal).toString(), "Target Type");
    QCOMPARE(m->headerData(m->columnIndex("Target_Name"), Qt::Horizontal).toString(), "Target Name");
    // Back to the first row: the relation list follows again, and nothing moves when the row is kept.
    QVERIFY(s.MoveSourceListTo(0));
    QCOMPARE(counts.takeFirst().at(0).toString(), "Number of relations for main is 3");
    // Moving to the row already current succeeds but announces nothing. Passing true as second
    // argument makes the same move announce the count again.
    QVERIFY(s.MoveSourceListTo(0));
    QCOMPARE(counts.count(), 0);
    QVERIFY(s.MoveSourceListTo(0, true)); // a search finding the current row
    QCOMPARE(counts.takeFirst().at(0).toString(), "Number of relations for main is 3");
    // The list holds two sources, rows 0 and 1, so row 2 is past the end and the move reports
    // false.
    QVERIFY(!s.MoveSourceListTo(2));
    // The tree reads the row it builds from by these names.
    QCOMPARE(r.dm().QBaseDB_L2->FieldNames().join(',').toLower(),
             "target_type,target_name,autokey,source_type,source_name,relation,target_descr");
}

void TestRootSelection::relationListForOneBase()
{
    RootSelectionRepository r;
    TRootSelection s(r.dm(), r.view);
    s.OpenLists(1, std::nullopt, std::nullopt); // the source list stands on "main"
    // Replaces the relation list for a named source without moving the source list. A -1 leaves a
    // restriction out.
    s.SetRelationListFor(1, -1, -1, "other");
    QCOMPARE(Column(*r.dm().QBaseDB_L2, "Target_Name"), QStringList{"f1"});
    // The target type comes before the relation here, the reverse of OpenLists: 2 is Function and
    // 1 is "calls", which gives f1 and f2. In the call below, 3 is therefore the target type Data
    // item and gives d1, not the unused relation kind 3.
    s.SetRelationListFor(1, 2, 1, "main");
    QCOMPARE(Column(*r.dm().QBaseDB_L2, "Target_Name"), (QStringList{"f1", "f2"}));
    s.SetRelationListFor(1, 3, -1, "main");
    QCOMPARE(Column(*r.dm().QBaseDB_L2, "Target_Name"), QStringList{"d1"});
    // A name is bound, whatever it holds.
    s.SetRelationListFor(1, -1, -1, "main' or '1'='1");
    QCOMPARE(r.dm().QBaseDB_L2->RecordCount(), 0);
    // Still linked: the next move of the source list drives it again.
    QVERIFY(s.MoveSourceListTo(1));
    QCOMPARE(Column(*r.dm().QBaseDB_L2, "Target_Name"), QStringList{"f1"});
    // Column has walked this query to its end, and the field is still expected to give the value
    // of the last row.
    QCOMPARE(r.dm().QBaseDB_L2->AsString("Source_Name"), "other");
}

void TestRootSelection::moveRelationListByAutoKey()
{
    RootSelectionRepository r;
    // Added before the lists are opened, so "main" has four relations instead of three. Two of
    // them have target f2 and differ in AutoKey and description, so a target name alone cannot
    // tell them apart.
    const int twin = r.add(1, "main", 1, 2, "f2", "other description"); // equal in the list's order
    TRootSelection s(r.dm(), r.view);
    s.OpenLists(1, std::nullopt, std::nullopt);
    LazyTableModel* m = s.RelationListModel();
    QCOMPARE(m->rowCount(), 4);
    // The rows are visited out of order, so the cursor has to jump both ways, and both f2 rows, 1
    // and 2, are among them.
    for (int row : {3, 0, 2, 1}) {
        const QVariant key = m->value(row, "AutoKey");
        QVERIFY(s.MoveRelationListTo(row, key));
        QCOMPARE(r.dm().QBaseDB_L2->Value("AutoKey"), key);
    }
    // A row the grid places elsewhere is still found by its key.
    QVERIFY(s.MoveRelationListTo(0, twin));
    QCOMPARE(r.dm().QBaseDB_L2->AsInteger("AutoKey"), twin);
    QVERIFY(!s.MoveRelationListTo(0, 9999));
}

void TestRootSelection::locateIgnoresCase()
{
    RootSelectionRepository r;
    TRootSelection s(r.dm(), r.view);
    s.OpenLists(1, std::nullopt, std::nullopt);
    // The search text is the beginning of a name in either case, and the result is the key of the
    // row found: the name for a source. No match gives an empty key.
    QCOMPARE(s.LocateSource("OTH"), QVariantList{"other"});
    QCOMPARE(s.LocateSource("m"), QVariantList{"main"});
    QVERIFY(s.LocateSource("x").isEmpty());
    LazyTableModel* m = s.RelationListModel();
    const QVariantList key = s.LocateTarget("F2");
    // The relations of "main" are listed as f1, f2, d1, so f2 is row 1. The last part of a
    // target's key is its AutoKey, which keeps rows with equal names distinct.
    QCOMPARE(m->rowOfKey(key), 1);
    QCOMPARE(key.last().toInt(), r.autoKeyOf("main", "f2"));
    QVERIFY(s.LocateTarget("e").isEmpty());
}

// Runs without a GUI application, which is enough because the models are read directly and no
// widget is created. The moc file is included below because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(TestRootSelection)
#include "tst_RootSelection.moc"
