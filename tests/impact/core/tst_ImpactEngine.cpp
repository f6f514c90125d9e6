/*
 * Tests the impact engine from its static helpers up to whole runs that save files. Most tests
 * fill a small relation table, run the engine in one direction through a rig and compare the XML
 * document, the CSV lines and the logs of the recording sinks. Several do this for both ways of
 * walking, depth-first and complete, which find the same results but may show different
 * references. Broken runs (size limit, user break, database error) are checked for the outputs
 * they must still make and for progress levels left open.
 */
#include "base/Configuration.h"
#include "base/Settings.h"
#include "impact/core/ImpactEngine.h"
#include "impact/core/MyStringList.h"
#include "tests/impact/core/ImpactFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// One engine over a relation table.
using Rig = SqlRig<>;

const QString& Header = ImpactCsvHeader;

} // namespace

// Needed for the enum to serve as a test data column and be fetched by QFETCH.
Q_DECLARE_METATYPE(TImpactDirection)

class TestImpactEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sortedList();
    void entityKeyAndEscape();
    void filters_data();
    void filters();
    void walks_data();
    void walks();
    void startWithoutRows();
    void allUncheckedIsAllChecked();
    void typeFilterStopsAtUncheckedTypes();
    void limitChecksAtTheNextStep();
    void limitFromConfiguration();
    void defaultViewStopsWithoutAsking();
    void databaseErrorStillMakesTheOutputs();
    void referencesKeepTheirRelationGroup();
    void fileNames_data();
    void fileNames();
    void saveResultAndClipboard();
    void severalEntitiesIntoTheViewsFolder();
    void severalEntitiesWithoutFolderAreCancelled();
};

// Qt Test calls this once before the test slots, so they all sort with the same default locale.
void TestImpactEngine::initTestCase()
{
    // Key order follows the user's collation; fix one that orders case the way users read.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestImpactEngine::sortedList()
{
    TMyStringList list(TMyStringList::Duplicates::Error);
    // Each object is the count before its insert: b 0, B 1, a 2, A 3, ab 4. Objects must move with
    // their strings, so B, sorted to the last place, is still found with 1 further down.
    for (const char* s : {"b", "B", "a", "A", "ab"})
        QVERIFY(list.Add(QString::fromLatin1(s), list.Count()));
    QCOMPARE(list.Strings(), QStringList({"a", "A", "ab", "b", "B"}));
    QVERIFY(list.Add(QStringLiteral("aa"), 9)); // read in order again after a change
    QCOMPARE(list.Strings(), QStringList({"a", "A", "aa", "ab", "b", "B"}));
    // "aa" sorts behind "a" and "A", so its object is at index 2.
    QCOMPARE(list.Entries().value(2).object, 9);
    int object = -1;
    QVERIFY(list.Find(QStringLiteral("B"), &object));
    QCOMPARE(object, 1);
    QVERIFY(!list.Find(QStringLiteral("c")));
    // "a" and "A" were accepted as different keys; only the exact repeat throws in this mode.
    QVERIFY_THROWS_EXCEPTION(EQuorvaneError, list.Add(QStringLiteral("A")));
    QVERIFY(list.SetObject(QStringLiteral("A"), 42));
    QVERIFY(list.Find(QStringLiteral("A"), &object));
    QCOMPARE(object, 42);

    TMyStringList ignoring(TMyStringList::Duplicates::Ignore);
    QVERIFY(ignoring.Add(QStringLiteral("x"), 1));
    // In this mode a repeat is refused with false and the first object stays, so the 2 is lost.
    QVERIFY(!ignoring.Add(QStringLiteral("x"), 2));
    QVERIFY(ignoring.Find(QStringLiteral("x"), &object));
    QCOMPARE(object, 1);
    QCOMPARE(ignoring.Count(), 1);
}

void TestImpactEngine::entityKeyAndEscape()
{
    // Each code is padded to six digits, so that keys compared as text put 2 before 10. Longer
    // numbers are not cut, and a minus sign stands before the six digits. The name comes last,
    // where a semicolon of its own cannot be taken for a separator.
    QCOMPARE(TImpactEngine::EntityKey(10, 2, QStringLiteral("a;b")), QStringLiteral("000010;000002;a;b"));
    QCOMPARE(TImpactEngine::EntityKey(1234567, 0, QString()), QStringLiteral("1234567;000000;"));
    QCOMPARE(TImpactEngine::EntityKey(-5, 3, QStringLiteral("x")), QStringLiteral("-000005;000003;x"));
    // Only the angle brackets are replaced; the ampersand and the quote come out as they went in.
    QCOMPARE(TImpactEngine::EscapeName(QStringLiteral("a<b>&\"c")), QStringLiteral("a&lt;b&gt;&\"c"));
    // A filter code that is no number never reaches a statement.
    QVERIFY_THROWS_EXCEPTION(EQuorvaneError, TImpactEngine::BuildFilter({{"x=1 or 1", true}, {"y=2", false}},
                                                                        QStringLiteral("Relation")));
}

// Checking nothing and checking everything both mean no restriction and give no filter text. The
// filter starts with " and " because it is appended to a where clause that already has conditions.
void TestImpactEngine::filters_data()
{
    QTest::addColumn<QStringList>("items"); // "label=code" with a leading "+" when checked
    QTest::addColumn<QString>("filter");

    QTest::newRow("none checked") << QStringList{"calls=10", "uses=20"} << "";
    QTest::newRow("all checked") << QStringList{"+calls=10", "+uses=20"} << "";
    QTest::newRow("one") << QStringList{"calls=10", "+uses=20", "owns=30"} << " and (Relation = 20 )";
    // Each term ends with a blank and " or " starts with one, hence the two blanks between the
    // terms.
    QTest::newRow("two") << QStringList{"+calls=10", "uses=20", "+owns=30"}
                         << " and (Relation = 10  or Relation = 30 )";
    // The code is what follows the last "=": "a=b=7" gives 7.
    QTest::newRow("label with =") << QStringList{"+a=b=7", "c=8"} << " and (Relation = 7 )";
    QTest::newRow("empty list") << QStringList{} << "";
}

void TestImpactEngine::filters()
{
    QFETCH(QStringList, items);
    QList<TCheckItem> list;
    for (const QString& s : items)
        list.append(TCheckItem{s.startsWith('+') ? s.mid(1) : s, s.startsWith('+')});
    QTEST(TImpactEngine::BuildFilter(list, QStringLiteral("Relation")), "filter");
}

// Each row holds a relation table, the start and the depth, then what both walks must give. The
// csv and steps columns apply to both; steps counts the fetches, not the results. In the documents
// the last element reached is written with a separate closing tag and the other childless ones end
// in "/>".
void TestImpactEngine::walks_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<TImpactDirection>("direction");
    QTest::addColumn<int>("startType");
    QTest::addColumn<QString>("startName");
    QTest::addColumn<int>("maxLevel");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("csv");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("completeXml"); // empty: the same as the depth-first walk's

    const auto F = TImpactDirection::Forward;
    const auto B = TImpactDirection::Backward;

    // M1 leads on to M3, but at depth 1 only P1 is fetched, so there is one step and M3 appears
    // nowhere.
    QTest::newRow("max level 1") << QStringList{"1 P1 10 2 M1", "1 P1 10 2 M2", "2 M1 10 2 M3"} << F << 1
                                 << "P1" << 1
                                 << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"1\">",
                                          "  <Program Name=\"P1\" >", "    <calls>",
                                          "      <Module Name=\"M1\" Distance=\"1\"/>",
                                          "      <Module Name=\"M2\" Distance=\"1\"></Module>",
                                          "    </calls>", "  </Program>", "</Impact_tree>"})
                                 << QStringList{Header, "0;;Program;P1;1", "1;calls;Module;M1;1",
                                                "1;calls;Module;M2;1"}
                                 << 1 << QString();

    // The blank in "Data item" stays in the opening tag, while the closing tag carries just the
    // first word.
    QTest::newRow("type name with a space")
        << QStringList{"1 P 20 3 F1"} << F << 1 << "P" << 1
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"1\">", "  <Program Name=\"P\" >", "    <uses>",
                 "      <Data item Name=\"F1\" Distance=\"1\"></Data>", "    </uses>", "  </Program>",
                 "</Impact_tree>"})
        << QStringList{Header, "0;;Program;P;1", "1;uses;Data item;F1;1"} << 1 << QString();

    // The relation is part of what makes a result, so M1 counts as two results, neither a
    // reference to the other. Each is walked from, which makes three steps: P1, M1 and M1 again.
    QTest::newRow("two relation codes")
        << QStringList{"1 P1 10 2 M1", "1 P1 20 2 M1"} << F << 1 << "P1" << 2
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"2\">", "  <Program Name=\"P1\" >",
                 "    <calls>", "      <Module Name=\"M1\" Distance=\"1\"/>", "    </calls>", "    <uses>",
                 "      <Module Name=\"M1\" Distance=\"1\"></Module>", "    </uses>", "  </Program>",
                 "</Impact_tree>"})
        << QStringList{Header, "0;;Program;P1;1", "1;calls;Module;M1;1", "1;uses;Module;M1;1"} << 3
        << QString();

    // The start has no relation, so P1 reached again by "calls" is a new result at distance 2. Its
    // own step then meets P2, which is known: P2's count becomes 2, a reference is written, and
    // the walk ends after three steps although five levels are allowed.
    QTest::newRow("cycle back to the start")
        << QStringList{"1 P1 10 1 P2", "1 P2 10 1 P1"} << F << 1 << "P1" << 5
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"P1\" >",
                 "    <calls>", "      <Program Id=\"1\" Name=\"P2\" Count=\"2\" Distance=\"1\">",
                 "        <calls>", "          <Program Name=\"P1\" Distance=\"2\">", "            <calls>",
                 "              <Program Name=\"P2\" Ref=\"1\" Distance=\"3\"></Program>",
                 "            </calls>", "          </Program>", "        </calls>", "      </Program>",
                 "    </calls>", "  </Program>", "</Impact_tree>"})
        << QStringList{Header, "0;;Program;P1;1", "1;calls;Program;P2;2", "2;calls;Program;P1;1"} << 3
        << QString();

    // When the depth-first walk steps from A, B is already a result of S's step but has no element
    // yet. Its count rises to 2 in the CSV, but no reference can be shown, so the cleaned document
    // gives B neither Id nor Count.
    QTest::newRow("diamond")
        << QStringList{"1 S 10 2 A", "1 S 10 2 B", "2 A 10 2 B"} << F << 1 << "S" << 5
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" >", "    <calls>",
                 "      <Module Name=\"A\" Distance=\"1\"/>",
                 "      <Module Name=\"B\" Distance=\"1\"></Module>", "    </calls>", "  </Program>",
                 "</Impact_tree>"})
        << QStringList{Header, "0;;Program;S;1", "1;calls;Module;A;1", "1;calls;Module;B;2"}
        << 3
        // The complete walk shows A's relation to B as a reference.
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" >", "    <calls>",
                 "      <Module Name=\"A\" Distance=\"1\">", "        <calls>",
                 "          <Module Name=\"B\" Ref=\"2\" Distance=\"2\"/>", "        </calls>",
                 "      </Module>", "      <Module Id=\"2\" Name=\"B\" Count=\"2\" Distance=\"1\"></Module>",
                 "    </calls>", "  </Program>", "</Impact_tree>"});

    // A is counted once when S finds it and once more each for B and C, giving 3. It has its
    // element before either of them is walked, so both walks write the same document. References
    // are not walked from: the four steps are S, A, B and C.
    QTest::newRow("references raise the count")
        << QStringList{"1 S 10 2 A", "1 S 10 2 B", "1 S 10 2 C", "2 B 10 2 A", "2 C 10 2 A"} << F << 1 << "S"
        << 5
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" >", "    <calls>",
                 "      <Module Id=\"1\" Name=\"A\" Count=\"3\" Distance=\"1\"/>",
                 "      <Module Name=\"B\" Distance=\"1\">", "        <calls>",
                 "          <Module Name=\"A\" Ref=\"1\" Distance=\"2\"/>", "        </calls>",
                 "      </Module>", "      <Module Name=\"C\" Distance=\"1\">", "        <calls>",
                 "          <Module Name=\"A\" Ref=\"1\" Distance=\"2\"></Module>", "        </calls>",
                 "      </Module>", "    </calls>", "  </Program>", "</Impact_tree>"})
        << QStringList{Header, "0;;Program;S;1", "1;calls;Module;A;3", "1;calls;Module;B;1",
                       "1;calls;Module;C;1"}
        << 4 << QString();

    // A quote in a name: the element's Count is read from and written to its text at every
    // reference, beside elements whose count is kept apart; both end the same.
    QTest::newRow("references to names holding a quote")
        << QStringList{"1 S 10 2 A\"x", "1 S 10 2 B", "1 S 10 2 C", "2 B 10 2 A\"x",
                       "2 C 10 2 A\"x", "2 B 10 2 D", "2 C 10 2 D", "2 C 10 2 E\""}
        << F << 1 << "S" << 5
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" >",
                 "    <calls>",
                 "      <Module Id=\"1\" Name=\"A\"x\" Count=\"3\" Distance=\"1\"/>",
                 "      <Module Name=\"B\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Id=\"3\" Name=\"D\" Count=\"2\" Distance=\"2\"/>",
                 "        </calls>",
                 "        <calls>",
                 "          <Module Name=\"A\"x\" Ref=\"1\" Distance=\"2\"/>",
                 "        </calls>",
                 "      </Module>",
                 "      <Module Name=\"C\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Name=\"E\"\"  Distance=\"2\"/>",
                 "        </calls>",
                 "        <calls>",
                 "          <Module Name=\"A\"x\" Ref=\"1\" Distance=\"2\"/>",
                 "          <Module Name=\"D\" Ref=\"3\" Distance=\"2\"></Module>",
                 "        </calls>",
                 "      </Module>",
                 "    </calls>",
                 "  </Program>",
                 "</Impact_tree>"})
        << QStringList{Header,
                       "0;;Program;S;1",
                       "1;calls;Module;A\"x;3",
                       "1;calls;Module;B;1",
                       "1;calls;Module;C;1",
                       "2;calls;Module;D;2",
                       "2;calls;Module;E\";1"}
        << 6 << QString();

    // Backwards only rows with the entity as target are read, so P1's relation to "other" plays no
    // part. The XML escapes the brackets and writes "called_by" with an underscore; the CSV keeps
    // the name and the blank. The results of one step are stored before the walk goes deeper, so Q
    // comes last in the CSV although its element stands under P1.
    QTest::newRow("backwards, reverse names, escaping")
        << QStringList{"1 P2 10 2 X<1>", "1 P3 20 2 X<1>", "1 P1 10 2 X<1>", "1 P1 10 2 other", "1 Q 10 1 P1"}
        << B << 2 << "X<1>" << 5
        << crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">", "  <Module Name=\"X&lt;1&gt;\" >",
                 "    <called_by>", "      <Program Name=\"P1\" Distance=\"1\">", "        <called_by>",
                 "          <Program Name=\"Q\" Distance=\"2\"/>", "        </called_by>", "      </Program>",
                 "      <Program Name=\"P2\" Distance=\"1\"/>", "    </called_by>", "    <used_by>",
                 "      <Program Name=\"P3\" Distance=\"1\"></Program>", "    </used_by>", "  </Module>",
                 "</Impact_tree>"})
        << QStringList{Header,
                       "0;;Module;X<1>;1",
                       "1;called by;Program;P1;1",
                       "1;called by;Program;P2;1",
                       "1;used by;Program;P3;1",
                       "2;called by;Program;Q;1"}
        << 5 << QString();
}

void TestImpactEngine::walks()
{
    QFETCH(QStringList, rows);
    QFETCH(TImpactDirection, direction);
    QFETCH(int, startType);
    QFETCH(QString, startName);
    QFETCH(int, maxLevel);
    QFETCH(QString, xml);
    QFETCH(QString, completeXml);
    for (const TImpactWalk walk : {TImpactWalk::DepthFirst, TImpactWalk::Complete}) {
        // A new rig for each walk, so that logs, counters and results start empty.
        Rig rig(rows, startType, startName, maxLevel);
        rig.engine.Walk = walk;
        QCOMPARE(rig.run(direction), QStringLiteral("ok"));

        QCOMPARE(rig.engine.ImpactDoc.FormatText(-1, false),
                 walk == TImpactWalk::Complete && !completeXml.isEmpty() ? completeXml : xml);
        QTEST(rig.engine.CsvLines(TCsvForm::File), "csv");
        QTEST(int(rig.rows.fetched.size()), "steps");
        // A run for a single entity reports no "item" line.
        QCOMPARE(rig.view.log, QStringList({"begin", "place", "show", "end"}));
        QCOMPARE(rig.view.shownXml, rig.engine.ImpactDoc.FormatText(-1, false)); // shown after the clean-up
        QCOMPARE(rig.messages.log, QStringList({"clear"}));
        QCOMPARE(rig.progress.breakLog, QStringList({"set", "removed"}));
        QCOMPARE(rig.progress.depth, 0);
        // Results leaves out the start entity, which only the CSV and the document show. The
        // progress steps once for each result, and each result has exactly one key.
        QCOMPARE(rig.progress.steps, int(rig.engine.Results.size()));
        QCOMPARE(rig.engine.SeenKeys.Count(), int(rig.engine.Results.size()));
        QCOMPARE(rig.rows.statements.size(), 1); // one statement per run
    }
}

// An entity without relations is still a valid result: the document and the CSV hold the start
// alone.
void TestImpactEngine::startWithoutRows()
{
    Rig rig({"1 P1 10 2 M1"}, 2, "M9");
    QCOMPARE(rig.run(TImpactDirection::Backward), QStringLiteral("ok"));
    // The view's text is indented with tabs, the formatted document with two blanks.
    QCOMPARE(rig.engine.XmlViewText(), crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">",
                                             "\t<Module Name=\"M9\" ></Module>", "</Impact_tree>"}));
    QCOMPARE(rig.engine.ImpactDoc.FormatText(-1, false),
             crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">", "  <Module Name=\"M9\" ></Module>",
                   "</Impact_tree>"}));
    // The view form of a CSV line has one more semicolon at its end than the file form; the header
    // is the same in both.
    QCOMPARE(rig.engine.CsvText(TCsvForm::View), crlf({Header, "0;;Module;M9;1;"}));
    QCOMPARE(rig.engine.CsvText(TCsvForm::File), crlf({Header, "0;;Module;M9;1"}));
    // The numbers after "order by" are column positions: relation, then type, then name. Forwards
    // type and name change places in the select list, so the same order reads 4,3,2 there.
    QCOMPARE(rig.rows.statements.value(0),
             QStringLiteral("select AutoKey,Source_Type,Source_Name,Relation   from quorvanebasedb  where "
                            "Target_Name=:Target_Name "
                            " and Target_Type = :Target_Type  order by 4,2,3"));
    // A step that finds no rows opens no sub-progress.
    QCOMPARE(rig.progress.captions, QStringList());
}

void TestImpactEngine::allUncheckedIsAllChecked()
{
    const QStringList rows{"1 P1 10 2 M1", "1 P1 20 2 M2", "2 M1 20 2 M3"};
    QStringList documents;
    // The same run with all items off and then all on; the statement must have no filter either
    // time and the documents must match.
    for (const bool checked : {false, true}) {
        Rig rig(rows, 1, "P1");
        rig.engine.RelationItems = {{"calls=10", checked}, {"uses=20", checked}};
        rig.engine.TypeItems = {{"Program=1", checked}, {"Module=2", checked}};
        QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
        QCOMPARE(
            rig.rows.statements.value(0),
            QStringLiteral(
                "select AutoKey,Target_name,Target_type,Relation   from quorvanebasedb  where Source_Name = "
                ":Source_Name  and Source_Type = :Source_Type  order by 4,3,2"));
        documents << rig.engine.ImpactDoc.FormatText(-1, false);
        // M1, M2 and M3; the start is not among the results.
        QCOMPARE(rig.engine.Results.size(), size_t(3));
    }
    QCOMPARE(documents[0], documents[1]);

    // Checking one relation keeps only its rows, at every level.
    Rig rig(rows, 1, "P1");
    rig.engine.RelationItems = {{"calls=10", false}, {"uses=20", true}};
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    // M3 is missing although its relation is checked: the way to it leads through M1, which P1
    // reaches only by the unchecked one.
    QCOMPARE(rig.engine.CsvLines(TCsvForm::File),
             QStringList({Header, "0;;Program;P1;1", "1;uses;Module;M2;1"}));
}

void TestImpactEngine::typeFilterStopsAtUncheckedTypes()
{
    // Forwards, the type list restricts the entities walked from.
    const QStringList rows{"1 P1 10 2 M1", "2 M1 10 1 P2", "1 P2 10 2 M2"};
    Rig rig(rows, 1, "P1");
    rig.engine.TypeItems = {{"Program=1", true}, {"Module=2", false}};
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    // M1 is listed because P1, a checked type, leads to it. Its own step asks for source type 2
    // while the filter demands 1, so it finds nothing and P2 is never reached.
    QCOMPARE(rig.engine.CsvLines(TCsvForm::File),
             QStringList({Header, "0;;Program;P1;1", "1;calls;Module;M1;1"}));
    QVERIFY(rig.rows.statements.value(0).contains(QStringLiteral(" and (Source_Type = 1 ) order by 4,3,2")));

    Rig unchecked(rows, 1, "P1");
    unchecked.engine.TypeItems = {{"Program=1", false}, {"Module=2", true}};
    QCOMPARE(unchecked.run(TImpactDirection::Forward), QStringLiteral("ok"));
    // Here the start itself has an unchecked type, so even the first step gives no rows.
    QCOMPARE(unchecked.engine.Results.size(), size_t(0));
}

void TestImpactEngine::limitChecksAtTheNextStep()
{
    QStringList rows;
    // Names N000 to N149 have three digits so that text order equals number order. A single step
    // of S reads all 150.
    for (int i = 0; i < 150; ++i)
        rows << QStringLiteral("1 S 10 2 N%1").arg(i, 3, 10, QLatin1Char('0'));
    rows << QStringLiteral("2 N000 10 2 deeper");
    Rig rig(rows, 1, "S", 2);
    rig.engine.MaxImpactSize = 100;
    rig.engine.Walk = TImpactWalk::DepthFirst;
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("silent abort"));
    // The limit is not tested while rows are read, so S's step stores all 150 although 100 are
    // allowed; the following step notices it and reports the true number.
    QCOMPARE(rig.engine.Results.size(), size_t(150));
    QCOMPARE(rig.messages.log, QStringList({"clear", "ShowError: More than 100 result records(150)!"}));
    // Only the child whose step hit the limit has an element; nothing was cleaned up.
    QCOMPARE(rig.view.shownXml,
             crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"2\">", "  <Program Name=\"S\" Count=\"1\">",
                   "    <calls>", "      <Module Id=\"1\" Name=\"N000\" Count=\"1\" Distance=\"1\"></Module>",
                   "    </calls>", "  </Program>", "</Impact_tree>"}));
    // The complete walk meets the limit before the second level: every result read has its
    // element, and every element keeps its Id and Count.
    Rig complete(rows, 1, "S", 2);
    complete.engine.MaxImpactSize = 100;
    // Walk is not set on this rig: the complete walk is the engine's default, which is why the
    // depth-first rigs set theirs.
    QCOMPARE(complete.run(TImpactDirection::Forward), QStringLiteral("silent abort"));
    QCOMPARE(complete.messages.log, QStringList({"clear", "ShowError: More than 100 result records(150)!"}));
    QCOMPARE(complete.engine.CsvLines(TCsvForm::File), rig.engine.CsvLines(TCsvForm::File));
    // N000's relation to "deeper" was not fetched, as the limit ended the run before the second
    // level.
    QCOMPARE(complete.rows.fetched, QStringList({"1 S"}));
    QStringList elements{"<Impact_tree Direction=\"Forwards\" Depth=\"2\">",
                         "  <Program Name=\"S\" Count=\"1\">", "    <calls>"};
    // Ids count from 1 and names from 0: i = 0 gives Id 1 with N000, i = 149 gives Id 150 with
    // N149. Only that last element has a separate closing tag.
    for (int i = 0; i < 150; ++i)
        elements << QStringLiteral("      <Module Id=\"%1\" Name=\"N%2\" Count=\"1\" Distance=\"1\"%3>")
                        .arg(i + 1)
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(i == 149 ? QStringLiteral("></Module") : QStringLiteral("/"));
    elements << "    </calls>"
             << "  </Program>"
             << "</Impact_tree>";
    QCOMPARE(complete.view.shownXml, crlf(elements));
    // The header, the start and 150 results make 152 lines.
    QCOMPARE(rig.engine.CsvLines(TCsvForm::View).size(), 152);
    QCOMPARE(rig.engine.CsvLines(TCsvForm::View).last(), QStringLiteral("1;calls;Module;N149;1;"));
    // An aborted run still shows its results and ends properly, and the break handler is removed.
    QCOMPARE(rig.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(rig.progress.breakLog, QStringList({"set", "removed"}));
    QCOMPARE(rig.progress.depth, 0);

    // With room for all of them, the run is complete.
    Rig roomy(rows, 1, "S", 2);
    roomy.engine.MaxImpactSize = 152;
    QCOMPARE(roomy.run(TImpactDirection::Forward), QStringLiteral("ok"));
    // The 150 children of S and "deeper" below N000.
    QCOMPARE(roomy.engine.Results.size(), size_t(151));
}

void TestImpactEngine::limitFromConfiguration()
{
    const Configuration saved = Configuration::Current();
    // The engine takes its limit from the current configuration when it is constructed. The
    // configuration can therefore be put back before the run, so that later tests do not see the
    // small limit.
    Configuration::SetCurrent(Configuration::FromLines({QStringLiteral("MaxImpactSize=2")}));
    Rig rig({"1 S 10 2 A", "1 S 10 2 B", "1 S 10 2 C", "2 A 10 2 D"}, 1, "S");
    Configuration::SetCurrent(saved);
    QCOMPARE(rig.engine.MaxImpactSize, 2);
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("silent abort"));
    // The first step alone brings three results, so D is never reached.
    QCOMPARE(rig.messages.log.last(), QStringLiteral("ShowError: More than 2 result records(3)!"));
}

void TestImpactEngine::defaultViewStopsWithoutAsking()
{
    // A break with no window to confirm it stops the walk; nothing is asked.
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    Rig rig({"1 S 10 2 A", "1 S 10 2 B"}, 1, "S", 2);
    // Presses the break at the first sub-step, through the handler the engine has set for the run.
    rig.progress.breakAtSubStep = 1;
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("silent abort"));
    QVERIFY(rig.engine.StopRequested);
    // S's step had read A and B before the break, hence 2 records. The stop comes through
    // AddError, not through the ShowError of the size limit.
    QCOMPARE(rig.messages.log, QStringList({"clear", "AddError: Forced to stop at 2 records!"}));
    QCOMPARE(rig.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(rig.progress.depth, 0);
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY_DIALOGS(dialogs);
}

void TestImpactEngine::databaseErrorStillMakesTheOutputs()
{
    // A's step fails: B gets no element, X's step still makes its reference to itself, the
    // outputs are made, and the error (not a silent abort) goes on.
    Rig rig({"1 S 10 2 X", "2 X 10 2 A", "2 X 10 2 B", "2 X 10 2 X", "2 A 10 2 C"}, 1, "S");
    rig.engine.Walk = TImpactWalk::DepthFirst;
    rig.rows.failOn = QStringLiteral("A");
    // Caught here and not left to the rig, so that the text of the error can be compared.
    try {
        rig.engine.RunForward();
        QFAIL("the run succeeded");
    } catch (const EDatabaseError& e) {
        QCOMPARE(e.message(), QStringLiteral("disk I/O error"));
    }
    // The failing step for A is the last one logged; B, next in line, is not tried.
    QCOMPARE(rig.rows.fetched, QStringList({"1 S", "2 X", "2 A"}));
    QCOMPARE(rig.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(rig.progress.breakLog, QStringList({"set", "removed"}));
    QCOMPARE(rig.progress.depth, 0);
    // The clean-up has not run: elements that nothing refers to still carry their Id and a Count
    // of 1.
    QCOMPARE(rig.view.shownXml,
             crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" Count=\"1\">",
                   "    <calls>", "      <Module Id=\"1\" Name=\"X\" Count=\"2\" Distance=\"1\">",
                   "        <calls>", "          <Module Id=\"2\" Name=\"A\" Count=\"1\" Distance=\"2\"/>",
                   "        </calls>", "        <calls>",
                   "          <Module Name=\"X\" Ref=\"1\" Distance=\"2\"></Module>", "        </calls>",
                   "      </Module>", "    </calls>", "  </Program>", "</Impact_tree>"}));
    // B is in the CSV without having an element, because X's step had stored it as a result before
    // A was walked. X counts 2 through its relation to itself.
    QCOMPARE(rig.engine.CsvLines(TCsvForm::File), QStringList({Header, "0;;Program;S;1", "1;calls;Module;X;2",
                                                               "2;calls;Module;A;1", "2;calls;Module;B;1"}));

    // The complete walk reads the second level at once: the error ends it there, and what the
    // first level read, B too, is in the document.
    Rig complete({"1 S 10 2 X", "2 X 10 2 A", "2 X 10 2 B", "2 X 10 2 X", "2 A 10 2 C"}, 1, "S");
    complete.rows.failOn = QStringLiteral("A");
    // The error must come through unchanged here too, after the outputs have been made.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, complete.engine.RunForward());
    QCOMPARE(complete.rows.fetched, QStringList({"1 S", "2 X", "2 A"}));
    QCOMPARE(complete.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(complete.progress.depth, 0);
    QCOMPARE(complete.view.shownXml,
             crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" Count=\"1\">",
                   "    <calls>", "      <Module Id=\"1\" Name=\"X\" Count=\"2\" Distance=\"1\">",
                   "        <calls>", "          <Module Id=\"2\" Name=\"A\" Count=\"1\" Distance=\"2\"/>",
                   "          <Module Id=\"3\" Name=\"B\" Count=\"1\" Distance=\"2\"/>", "        </calls>",
                   "        <calls>", "          <Module Name=\"X\" Ref=\"1\" Distance=\"2\"></Module>",
                   "        </calls>", "      </Module>", "    </calls>", "  </Program>", "</Impact_tree>"}));
    // The walks differ in the elements they had written when the error came, not in the results.
    QCOMPARE(complete.engine.CsvLines(TCsvForm::File), rig.engine.CsvLines(TCsvForm::File));
}

void TestImpactEngine::referencesKeepTheirRelationGroup()
{
    // The statement orders names by their code points ("B" before "a"), the key list by
    // the collation ("a" before "B"). Walking B meets a (no element yet) and then B itself:
    // the reference to B still gets its relation element.
    Rig rig({"1 S 10 2 a", "1 S 10 2 B", "2 B 10 2 a", "2 B 10 2 B"}, 1, "S");
    rig.engine.Walk = TImpactWalk::DepthFirst;
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    // B is stored first and gets Id 1. When its step meets "a" there is no element to refer to, so
    // "a" ends up without Id and Count.
    QCOMPARE(rig.engine.ImpactDoc.FormatText(-1, false),
             crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" >",
                   "    <calls>", "      <Module Id=\"1\" Name=\"B\" Count=\"2\" Distance=\"1\">",
                   "        <calls>", "          <Module Name=\"B\" Ref=\"1\" Distance=\"2\"/>",
                   "        </calls>", "      </Module>", "      <Module Name=\"a\" Distance=\"1\"></Module>",
                   "    </calls>", "  </Program>", "</Impact_tree>"}));
    // The CSV counts the meeting all the same: "a" has 2, found once from S and once from B.
    QCOMPARE(rig.engine.CsvLines(TCsvForm::File),
             QStringList({Header, "0;;Program;S;1", "1;calls;Module;B;2", "1;calls;Module;a;2"}));

    // The complete walk shows both references, in the order of their keys, in one group.
    Rig complete({"1 S 10 2 a", "1 S 10 2 B", "2 B 10 2 a", "2 B 10 2 B"}, 1, "S");
    // In this walk both elements of the first level exist before B's relations are written, so "a"
    // can be referred to as 2.
    QCOMPARE(complete.run(TImpactDirection::Forward), QStringLiteral("ok"));
    QCOMPARE(
        complete.engine.ImpactDoc.FormatText(-1, false),
        crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" >", "    <calls>",
              "      <Module Id=\"1\" Name=\"B\" Count=\"2\" Distance=\"1\">", "        <calls>",
              "          <Module Name=\"a\" Ref=\"2\" Distance=\"2\"/>",
              "          <Module Name=\"B\" Ref=\"1\" Distance=\"2\"/>", "        </calls>",
              "      </Module>", "      <Module Id=\"2\" Name=\"a\" Count=\"2\" Distance=\"1\"></Module>",
              "    </calls>", "  </Program>", "</Impact_tree>"}));
    QCOMPARE(complete.engine.CsvLines(TCsvForm::File), rig.engine.CsvLines(TCsvForm::File));
}

// Only a dot in the last part of the path starts an extension, and only the last such dot; the new
// extension is given with its dot.
void TestImpactEngine::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("expected");

    QTest::newRow("replaced") << "/d/x_Impact_FWD.txt"
                              << ".xml"
                              << "/d/x_Impact_FWD.xml";
    QTest::newRow("added") << "/d/x_Impact_FWD"
                           << ".csv"
                           << "/d/x_Impact_FWD.csv";
    // The dot belongs to the folder, so the extension is added and "/d.v" stays whole.
    QTest::newRow("dot in a folder") << "/d.v/x"
                                     << ".csv"
                                     << "/d.v/x.csv";
    QTest::newRow("last dot only") << "/d/a.b.c"
                                   << ".xml"
                                   << "/d/a.b.xml";
    QTest::newRow("removed") << "/d/a.xml"
                             << ""
                             << "/d/a";
}

void TestImpactEngine::fileNames()
{
    QFETCH(QString, path);
    QFETCH(QString, ext);
    QTEST(TImpactEngine::ReplaceExtension(path, ext), "expected");
}

void TestImpactEngine::saveResultAndClipboard()
{
    TestEnv env;
    Rig rig({"2 M1 10 1 P<1>", "2 M2 10 1 P<1>"}, 1, "P<1>");
    QCOMPARE(rig.run(TImpactDirection::Backward), QStringLiteral("ok"));
    // Angle brackets in an entity's name become round ones in the file name, while the document
    // and the CSV keep the real name in their own forms.
    QCOMPARE(rig.engine.ResultFileName(rig.engine.DirectionSuffix()), QStringLiteral("P(1)_Impact_BWD"));
    QCOMPARE(rig.engine.ResultFileName(QStringLiteral("_Csv") + rig.engine.DirectionSuffix()),
             QStringLiteral("P(1)_Impact_Csv_BWD"));

    const QString chosen = env.path(QStringLiteral("P(1)_Impact_BWD.txt"));
    // The flag picks the format, true for XML and false for CSV. The ".txt" of the chosen path is
    // replaced either way, so one choice gives two files side by side.
    rig.engine.SaveResult(chosen, true);
    QCOMPARE(readFile(env.path(QStringLiteral("P(1)_Impact_BWD.xml"))),
             crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">", "  <Program Name=\"P&lt;1&gt;\" >",
                   "    <called_by>", "      <Module Name=\"M1\" Distance=\"1\"/>",
                   "      <Module Name=\"M2\" Distance=\"1\"></Module>", "    </called_by>", "  </Program>",
                   "</Impact_tree>"}));
    // The setting keeps the path without an extension, so it fits both formats.
    QCOMPARE(ReadSetting(QStringLiteral("LastSavedImpactFile")), env.path(QStringLiteral("P(1)_Impact_BWD")));
    rig.engine.SaveResult(chosen, false);
    const QString csv =
        crlf({Header, "0;;Program;P<1>;1", "1;called by;Module;M1;1", "1;called by;Module;M2;1"});
    QCOMPARE(readFile(env.path(QStringLiteral("P(1)_Impact_BWD.csv"))), csv);

    // The argument is a limit on results: the two found here pass at 2 and are refused at 1 with a
    // message and a silent abort. The text equals the CSV file's.
    QCOMPARE(rig.engine.ClipboardText(2), csv); // as many results as allowed
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, rig.engine.ClipboardText(1));
    QCOMPARE(rig.messages.log.last(), QStringLiteral("ShowError: Result too big for clibboard"));
}

namespace {
// A view that names the folder of the several-entities run, as the command line tool does.
class FolderView : public RecordingView
{
public:
    // Answers the engine's question for a folder directly, so no dialog is needed.
    QString AskManyOutputFolder(TImpactEngine&) override { return folder; }
    QString folder;
};
} // namespace

void TestImpactEngine::severalEntitiesIntoTheViewsFolder()
{
    TestEnv env;
    const QString folder = env.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    // The rig gets no start of its own, because the run for several entities takes type and name
    // from the items.
    EngineRig<SqlRelations, FixedNames, FolderView> rig(QStringList{"1 P1 10 2 M1", "2 a.b 20 2 M1"},
                                                        FixedNames(), 0, QString());
    rig.view.folder = folder;
    // The number is the type code, and the name follows the "=" in the text. The dot in "a.b"
    // checks that building the file name does not take "b" for an extension.
    QList<TSelectedEntity> items{{1, "Program=P1", true}, {2, "Module=a.b", true}};
    rig.engine.RunForwardMany(items);
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY_DIALOGS(dialogs);
    // Each entity gets an XML and a CSV file. The sort distinguishes case, so "P1" comes before
    // "a.b".
    QCOMPARE(
        QDir(folder).entryList(QDir::Files, QDir::Name),
        QStringList({"P1_Impact_FWD.csv", "P1_Impact_FWD.xml", "a.b_Impact_FWD.csv", "a.b_Impact_FWD.xml"}));
    // Only the second entity's own rows: nothing of P1's run is carried over.
    QCOMPARE(readFile(folder + QStringLiteral("/a.b_Impact_FWD.csv")),
             crlf({Header, "0;;Module;a.b;1", "1;uses;Module;M1;1"}));
    // The run takes the check mark off each item it has analysed.
    for (const TSelectedEntity& item : items)
        QVERIFY(!item.Checked);
    // Each save overwrites the setting, so the last entity remains.
    QCOMPARE(ReadSetting(QStringLiteral("LastSavedImpactFile")),
             QDir(folder).filePath(QStringLiteral("a.b_Impact_FWD")));
}

void TestImpactEngine::severalEntitiesWithoutFolderAreCancelled()
{
    // The engine's own view names no folder: nothing is analysed, nothing is asked.
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    Rig rig({"1 P1 10 2 M1"});
    RecordingMessages main;
    // The cancellation has to reach this separate sink, which stands for the messages of the main
    // window.
    rig.engine.SetMainMessages(&main);
    QList<TSelectedEntity> items{{1, "Program=P1", true}};
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, rig.engine.RunForwardMany(items));
    QCOMPARE(main.log, QStringList({"ShowError: Save cancelled!"}));
    QVERIFY(rig.rows.fetched.isEmpty());
    // An item that was not analysed stays checked.
    QVERIFY(items[0].Checked);
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY_DIALOGS(dialogs);
}

// Makes a main function with a QCoreApplication, so the tests run without a display. The include
// after it brings in the meta-object code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(TestImpactEngine)
#include "tst_ImpactEngine.moc"
