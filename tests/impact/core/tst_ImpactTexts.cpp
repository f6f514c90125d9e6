/*
 * Checks impact documents against fixed XML texts, and the tokens made by TImpactTexts against
 * strings put together by hand. The first test feeds relation rows to an engine through Rig, walks
 * them depth first and compares the outcome, the formatted document and the text the view was
 * shown; a second engine then walks the same rows with its Walk left as constructed and, where the
 * two are comparable, must give the same text. The second test fills one node list through
 * TImpactTexts and another from plain strings, and compares them node by node and as formatted
 * documents. Both tests take their names from OddNames, so a changed name there also changes the
 * expected XML here.
 */
#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactTexts.h"
#include "tests/impact/core/ImpactFixture.h"

#include <QtTest>

namespace {

// Type and relation names of every kind the document's texts are made of: 8-bit ones, wider
// ones, with quotes, blanks, control characters, "=", "/" and " Count=\"1\"" in them, and none
// (an unknown code).
class OddNames : public TImpactNames
{
public:
    // A code outside the table gives an empty string, since QHash::value returns a default-made
    // QString; the tests use code 0 for this. The names with a quote (5, 6 and 11) run into the
    // attributes written after them: name 11 followed by Id 5 reads T Id="7 Id="5", so a search
    // for the first Id finds the one in the name.
    QString TypeLongName(int code) override
    {
        return QHash<int, QString>{
            {1, QStringLiteral("Program")},   {2, QStringLiteral("Module")},
            {3, QStringLiteral("Data item")}, {4, QStringLiteral("\u041c\u043e\u0434\u0443\u043b\u044c")},
            {5, QStringLiteral("Pro\"g")},    {6, QStringLiteral("T Count=\"1\"")},
            {7, QStringLiteral("caf\u00e9")}, {8, QStringLiteral("Tab\tT")},
            {9, QStringLiteral("!bang")},     {10, QStringLiteral("<lt")},
            {11, QStringLiteral("T Id=\"7")}, {12, QStringLiteral("Typ\u03a9")},
            {-3, QStringLiteral("Negative")}, {70000, QStringLiteral("Far type")}}
            .value(code);
    }
    // Gives the group names of forward walks. Code 60 is left out here and in the reverse table on
    // purpose: the rows use it as the relation without a name.
    QString RelationLongName(int code) override
    {
        return QHash<int, QString>{{10, QStringLiteral("calls")},     {20, QStringLiteral("uses data")},
                                   {30, QStringLiteral("\u03a9rel")}, {40, QStringLiteral("a=b")},
                                   {50, QStringLiteral("end/")},      {-1, QStringLiteral("minus")},
                                   {90000, QStringLiteral("far off")}}
            .value(code);
    }
    // Gives the group names of backward walks, for the same codes as the forward table. The slash
    // of code 50 moves from the end of the name to its start, which the documents treat
    // differently: "end/" is no parent, while "/start" still encloses its elements.
    QString RelationReverseName(int code) override
    {
        return QHash<int, QString>{{10, QStringLiteral("called by")}, {20, QStringLiteral("used by data")},
                                   {30, QStringLiteral("by \u03a9")}, {40, QStringLiteral("b=a")},
                                   {50, QStringLiteral("/start")},    {-1, QStringLiteral("by minus")},
                                   {90000, QStringLiteral("by far")}}
            .value(code);
    }
};

using Rig = EngineRig<SqlRelations, OddNames>;

} // namespace

// Lets the enum travel in a column of test data, which keeps its values by Qt meta type.
Q_DECLARE_METATYPE(TImpactDirection)

// The documents of walks over names of every kind, complete and stopped by the limit, as the
// walk has always made them, with their oddities (a type name's blank starts the element's
// attributes, a count inside a name is taken for the element's own, an empty relation name
// or one ending in "/" makes a group element that is no parent).
class TestImpactTexts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data runs first and the test then runs
    // once for each row it added, so renaming one of a pair means renaming the other.
    void documents_data();
    void documents();
    void tokens_data();
    void tokens();
};

// How to read the expected texts: full elements are numbered in document order, and references
// take no number. Count is one more than the number of Refs to that Id. When a walk finishes, an
// element without a Ref to it loses its Id and its Count="1", which explains the gaps between the
// Ids that remain. The last element without children is closed by a separate end tag, the earlier
// ones by "/>". A new or reordered row can therefore shift Ids and the closing form far from where
// it was added.
void TestImpactTexts::documents_data()
{
    // The values of a newRow have to follow these columns in order and in exact type, as Qt Test
    // checks the type on streaming and again in QFETCH. Plain literals such as "S" are turned into
    // QString by the stream operator.
    QTest::addColumn<QStringList>("rows"); // "SourceType|SourceName|Relation|TargetType|TargetName"
    QTest::addColumn<TImpactDirection>("direction");
    QTest::addColumn<int>("startType");
    QTest::addColumn<QString>("startName");
    QTest::addColumn<int>("maxLevel");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("xml");

    const auto F = TImpactDirection::Forward;
    const auto B = TImpactDirection::Backward;

    // Names of 8-bit characters only, such as café, are mixed with wider ones on both ends of a
    // relation, so a wide name follows a narrow one and the other way round. plain relates to
    // itself, and café and the name after it in the document relate to each other, which makes the
    // walk write references.
    const QStringList wide{"1|S|10|2|\u03a9\u20ac",
                           "1|S|10|2|caf\u00e9",
                           "1|S|10|4|\u0416\u0431",
                           "1|S|30|2|plain",
                           "2|\u03a9\u20ac|10|2|caf\u00e9",
                           "2|\u03a9\u20ac|10|4|\u0416\u0431",
                           "2|caf\u00e9|30|2|\u03a9\u20ac",
                           "2|plain|30|2|\u00fcber",
                           "2|plain|30|2|plain",
                           "4|\u0416\u0431|10|7|x",
                           "2|\u00fcber|10|4|\u0416\u0431",
                           "1|S|20|12|n1",
                           "2|caf\u00e9|20|12|n1",
                           "2|plain|20|12|n1"};
    // The name that is a single quote, and a"b, end their Name attribute early; types 5 and 11
    // bring a quote into the tag itself. q1 is reached from S by two relations, 10 and 20, so it
    // appears as a full element in two groups.
    const QStringList quotes{"1|S|10|5|q1",  "1|S|10|2|a\"b",  "1|S|10|2|c",    "1|S|20|5|q1",
                             "2|c|10|5|q1",  "2|c|10|2|a\"b",  "2|c|20|2|c",    "2|a\"b|10|2|\"",
                             "5|q1|10|5|q1", "2|\"|10|2|a\"b", "5|q1|20|11|i1", "2|c|20|11|i1"};
    // The quote written after a name completes what the name began: x" Count="1 becomes Name="x"
    // Count="1", followed by the element's own Count. Counts are raised and dropped at the first
    // one found in the text, so here it is the one in the name, or in the name of type 6, that
    // changes.
    const QStringList counts{"1|S|10|2|x\" Count=\"1",
                             "1|S|10|2|y Count=\"1\" Id=\"7\"",
                             "1|S|10|6|t",
                             "1|S|10|2|z\" Count=\"1\" Distance=\"",
                             "2|x\" Count=\"1|10|2|y Count=\"1\" Id=\"7\"",
                             "2|x\" Count=\"1|10|6|t",
                             "6|t|10|2|w\" Count=\"2",
                             "6|t|10|6|t",
                             "2|z\" Count=\"1\" Distance=\"|10|2|x\" Count=\"1"};
    // The name made of both brackets around "&" exists with type 1 and with type 2. They are
    // different objects, so the walk from one to the other gives a full element and not a
    // reference.
    const QStringList brackets{"1|P<1>|10|2|<X>", "1|P>2|10|2|<X>",  "2|<&>|20|2|<X>",
                               "1|Q|10|1|P<1>",   "1|P>2|10|1|P<1>", "1|<&>|20|2|<&>"};
    // The targets of S are listed with types 3, 8, 0, 9, 10 and 7, but come out in the order of
    // the codes: 0, 3, 7, 8, 9, 10. The order of these rows thus has no bearing on the expected
    // text.
    const QStringList types{"1|S|10|3|d1",  "1|S|10|8|t1",  "1|S|10|0|u1",   "1|S|10|9|b1",
                            "1|S|10|10|l1", "1|S|10|7|e1",  "3|d1|10|8|t1",  "3|d1|10|0|u1",
                            "3|d1|10|3|d1", "8|t1|10|9|b1", "0|u1|10|10|l1", "10|l1|10|7|e1"};
    // S uses the relations 20 to 60 once each, so the groups for a blank, a wide letter, "=", a
    // final slash and no name stand side by side under one element.
    const QStringList relations{"1|S|20|2|m1",  "1|S|30|2|m2",  "1|S|40|2|m3",  "1|S|50|2|m4", "1|S|60|2|m5",
                                "2|m1|40|2|m2", "2|m1|50|2|m1", "2|m2|60|2|m5", "2|m3|30|2|m4"};
    // Shared by the rows and the expected text below, so the two cannot differ in length.
    const QString longName = QString(70000, QLatin1Char('x'));
    // The wide letter comes at the very end of the second name, after 70000 narrow ones, so the
    // two names differ in their last character only.
    const QStringList longNames{
        "1|S|10|2|" + longName, "1|S|10|2|" + longName + "\u03a9", "2|" + longName + "|10|2|" + longName,
        "2|" + longName + "|10|2|" + longName + "\u03a9", "2|" + longName + "\u03a9|10|2|" + longName};

    // The Ids run café 1, the two elements for the euro name 2 and 3, the type 4 element 4, x 5,
    // n1 6, plain 7 and über 8; those without a Ref to them lose theirs, leaving 1, 4, 6 and 7.
    // café has two Refs, hence Count 3. Not every row shows up: the relation from café to n1 is
    // absent, and n1 has Count 2 for S and plain alone. The relation of plain to itself comes last
    // under plain, in a second group of the same name.
    QTest::newRow("names beyond 8 bits")
        << wide << F << 1 << "S" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" >",
                 "    <calls>",
                 "      <Module Id=\"1\" Name=\"caf\u00e9\" Count=\"3\" Distance=\"1\">",
                 "        <\u03a9rel>",
                 "          <Module Name=\"\u03a9\u20ac\" Distance=\"2\">",
                 "            <calls>",
                 "              <Module Name=\"caf\u00e9\" Ref=\"1\" Distance=\"3\"/>",
                 "            </calls>",
                 "          </Module>",
                 "        </\u03a9rel>",
                 "      </Module>",
                 "      <Module Name=\"\u03a9\u20ac\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Name=\"caf\u00e9\" Ref=\"1\" Distance=\"2\"/>",
                 "        </calls>",
                 "      </Module>",
                 "      <\u041c\u043e\u0434\u0443\u043b\u044c Id=\"4\" Name=\"\u0416\u0431\" Count=\"2\" "
                 "Distance=\"1\">",
                 "        <calls>",
                 "          <caf\u00e9 Name=\"x\" Distance=\"2\"/>",
                 "        </calls>",
                 "      </\u041c\u043e\u0434\u0443\u043b\u044c>",
                 "    </calls>",
                 "    <uses_data>",
                 "      <Typ\u03a9 Id=\"6\" Name=\"n1\" Count=\"2\" Distance=\"1\"/>",
                 "    </uses_data>",
                 "    <\u03a9rel>",
                 "      <Module Id=\"7\" Name=\"plain\" Count=\"2\" Distance=\"1\">",
                 "        <\u03a9rel>",
                 "          <Module Name=\"\u00fcber\" Distance=\"2\">",
                 "            <calls>",
                 "              <\u041c\u043e\u0434\u0443\u043b\u044c Name=\"\u0416\u0431\" Ref=\"4\" "
                 "Distance=\"3\"/>",
                 "            </calls>",
                 "          </Module>",
                 "        </\u03a9rel>",
                 "        <uses_data>",
                 "          <Typ\u03a9 Name=\"n1\" Ref=\"6\" Distance=\"2\"/>",
                 "        </uses_data>",
                 "        <\u03a9rel>",
                 "          <Module Name=\"plain\" Ref=\"7\" Distance=\"2\"></Module>",
                 "        </\u03a9rel>",
                 "      </Module>",
                 "    </\u03a9rel>",
                 "  </Program>",
                 "</Impact_tree>"});
    // S is written in full twice, as number 1 at distance 1 and as number 4 at distance 3. Both
    // references point to 1, which gives it Count 3, and number 4 loses its Id and Count. The full
    // elements of one object thus have their own Ids and are not added up.
    QTest::newRow("names beyond 8 bits, backwards")
        << wide << B << 4 << "\u0416\u0431" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">",
                 "  <\u041c\u043e\u0434\u0443\u043b\u044c Name=\"\u0416\u0431\" >",
                 "    <called_by>",
                 "      <Program Id=\"1\" Name=\"S\" Count=\"3\" Distance=\"1\"/>",
                 "      <Module Name=\"\u00fcber\" Distance=\"1\">",
                 "        <by_\u03a9>",
                 "          <Module Id=\"3\" Name=\"plain\" Count=\"2\" Distance=\"2\">",
                 "            <by_\u03a9>",
                 "              <Program Name=\"S\" Distance=\"3\"/>",
                 "            </by_\u03a9>",
                 "            <by_\u03a9>",
                 "              <Module Name=\"plain\" Ref=\"3\" Distance=\"3\"/>",
                 "            </by_\u03a9>",
                 "          </Module>",
                 "        </by_\u03a9>",
                 "      </Module>",
                 "      <Module Id=\"5\" Name=\"\u03a9\u20ac\" Count=\"2\" Distance=\"1\">",
                 "        <by_\u03a9>",
                 "          <Module Name=\"caf\u00e9\" Distance=\"2\">",
                 "            <called_by>",
                 "              <Program Name=\"S\" Ref=\"1\" Distance=\"3\"/>",
                 "              <Module Name=\"\u03a9\u20ac\" Ref=\"5\" Distance=\"3\"/>",
                 "            </called_by>",
                 "          </Module>",
                 "        </by_\u03a9>",
                 "        <called_by>",
                 "          <Program Name=\"S\" Ref=\"1\" Distance=\"2\"></Program>",
                 "        </called_by>",
                 "      </Module>",
                 "    </called_by>",
                 "  </\u041c\u043e\u0434\u0443\u043b\u044c>",
                 "</Impact_tree>"});
    // A walk stopped by the limit still gives a closed document, but without the final clearing:
    // the start keeps its Count="1" and café its Id and Count="1", which a finished walk would
    // have dropped.
    QTest::newRow("names beyond 8 bits, limited")
        << wide << F << 1 << "S" << 5 << 5 << "silent abort"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" Count=\"1\">",
                 "    <calls>",
                 "      <Module Id=\"1\" Name=\"caf\u00e9\" Count=\"1\" Distance=\"1\"></Module>",
                 "    </calls>", "  </Program>", "</Impact_tree>"});
    // Shows where attributes are read back from the text. The first Id in T Id="7 Id="5" runs up
    // to the next quote and yields "7 Id=", so the references to i1 carry that as their Ref and
    // not 5. Its Count is still 3, for the element and two references. The doubled blanks, as
    // before Distance in the element named by a single quote, are what remains after Count="1" is
    // taken out, and belong to the expected text.
    QTest::newRow("quotes") << quotes << F << 1 << "S" << 5 << 100 << "ok"
                            << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                                     "  <Program Name=\"S\" >",
                                     "    <calls>",
                                     "      <Module Id=\"1\" Name=\"a\"b\" Count=\"4\" Distance=\"1\">",
                                     "        <calls>",
                                     "          <Module Name=\"\"\"  Distance=\"2\">",
                                     "            <calls>",
                                     "              <Module Name=\"a\"b\" Ref=\"1\" Distance=\"3\"/>",
                                     "            </calls>",
                                     "          </Module>",
                                     "        </calls>",
                                     "      </Module>",
                                     "      <Module Name=\"c\" Distance=\"1\">",
                                     "        <uses_data>",
                                     "          <Module Id=\"4\" Name=\"c\" Count=\"2\" Distance=\"2\">",
                                     "            <calls>",
                                     "              <Module Name=\"a\"b\" Ref=\"1\" Distance=\"3\"/>",
                                     "            </calls>",
                                     "            <uses_data>",
                                     "              <Module Name=\"c\" Ref=\"4\" Distance=\"3\"/>",
                                     "            </uses_data>",
                                     "          </Module>",
                                     "          <T Id=\"7 Id=\"5\" Name=\"i1\" Count=\"3\" Distance=\"2\"/>",
                                     "        </uses_data>",
                                     "        <calls>",
                                     "          <Module Name=\"a\"b\" Ref=\"1\" Distance=\"2\"/>",
                                     "        </calls>",
                                     "      </Module>",
                                     "      <Pro\"g Id=\"6\" Name=\"q1\" Count=\"3\" Distance=\"1\">",
                                     "        <calls>",
                                     "          <Pro\"g Name=\"q1\" Ref=\"6\" Distance=\"2\"/>",
                                     "        </calls>",
                                     "        <uses_data>",
                                     "          <T Id=\"7 Name=\"i1\" Ref=\"7 Id=\" Distance=\"2\"/>",
                                     "        </uses_data>",
                                     "      </Pro\"g>",
                                     "    </calls>",
                                     "    <uses_data>",
                                     "      <Pro\"g  Name=\"q1\"  Distance=\"1\">",
                                     "        <calls>",
                                     "          <Pro\"g Name=\"q1\" Ref=\"6\" Distance=\"2\"/>",
                                     "        </calls>",
                                     "        <uses_data>",
                                     "          <T Id=\"7 Name=\"i1\" Ref=\"7 Id=\" Distance=\"2\"></T>",
                                     "        </uses_data>",
                                     "      </Pro\"g>",
                                     "    </uses_data>",
                                     "  </Program>",
                                     "</Impact_tree>"});
    // The Count of a"b is 3 here and 4 in the finished document, because the walk stops before it
    // reaches the reference inside the inner c. Ids 1 to 4 are visible without gaps, as none has
    // been cleared.
    QTest::newRow("quotes, limited")
        << quotes << F << 1 << "S" << 5 << 6 << "silent abort"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" Count=\"1\">",
                 "    <calls>",
                 "      <Module Id=\"1\" Name=\"a\"b\" Count=\"3\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Id=\"2\" Name=\"\"\" Count=\"1\" Distance=\"2\">",
                 "            <calls>",
                 "              <Module Name=\"a\"b\" Ref=\"1\" Distance=\"3\"/>",
                 "            </calls>",
                 "          </Module>",
                 "        </calls>",
                 "      </Module>",
                 "      <Module Id=\"3\" Name=\"c\" Count=\"1\" Distance=\"1\">",
                 "        <uses_data>",
                 "          <Module Id=\"4\" Name=\"c\" Count=\"1\" Distance=\"2\"/>",
                 "        </uses_data>",
                 "        <calls>",
                 "          <Module Name=\"a\"b\" Ref=\"1\" Distance=\"2\"></Module>",
                 "        </calls>",
                 "      </Module>",
                 "    </calls>",
                 "  </Program>",
                 "</Impact_tree>"});
    // Here i1 is met once, so its Id is removed, again up to the next quote: from T Id="7 Id="2"
    // the part Id="7 Id=" goes and T 2" is left as the start of the element.
    QTest::newRow("quotes, from a quoted type")
        << quotes << F << 5 << "q1" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Pro\"g Name=\"q1\" >", "    <calls>",
                 "      <Pro\"g Id=\"1\" Name=\"q1\" Count=\"2\" Distance=\"1\">", "        <calls>",
                 "          <Pro\"g Name=\"q1\" Ref=\"1\" Distance=\"2\"/>", "        </calls>",
                 "      </Pro\"g>", "    </calls>", "    <uses_data>",
                 "      <T 2\" Name=\"i1\"  Distance=\"1\"></T>", "    </uses_data>", "  </Pro\"g>",
                 "</Impact_tree>"});
    // The element x is referred to once, which raises the first Count from 1 to 2 and leaves its
    // own at 1. For y the Count="1" inside the name is removed and the element's own stays. w is
    // met once but its name says 2, so it is taken for an element met twice and keeps its Id 5.
    // For t it is the Count in the type name that becomes 2.
    QTest::newRow("counts inside names")
        << counts << F << 1 << "S" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" >",
                 "    <calls>",
                 "      <Module Id=\"1\" Name=\"x\" Count=\"2\" Count=\"1\" Distance=\"1\"/>",
                 "      <Module Name=\"y  Id=\"7\"\" Count=\"1\" Distance=\"1\"/>",
                 "      <Module Name=\"z\" Distance=\"\" Count=\"1\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Name=\"x\" Ref=\"1\" Distance=\"2\"/>",
                 "        </calls>",
                 "      </Module>",
                 "      <T Count=\"2\" Id=\"4\" Name=\"t\" Count=\"1\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Id=\"5\" Name=\"w\" Count=\"2\" Count=\"1\" Distance=\"2\"/>",
                 "        </calls>",
                 "        <calls>",
                 "          <T Name=\"t\" Ref=\"4\" Distance=\"2\"></T>",
                 "        </calls>",
                 "      </T>",
                 "    </calls>",
                 "  </Program>",
                 "</Impact_tree>"});
    // The same walk before clearing: y, z and the reference to x still have the Count="1" of their
    // names, while the raised counts of x and t are already in place. The limit is not a number of
    // elements written: with 5, seven stand below the start here, and only one in the limited row
    // for wide names.
    QTest::newRow("counts inside names, limited")
        << counts << F << 1 << "S" << 5 << 5 << "silent abort"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" Count=\"1\">",
                 "    <calls>",
                 "      <Module Id=\"1\" Name=\"x\" Count=\"2\" Count=\"1\" Distance=\"1\"/>",
                 "      <Module Id=\"2\" Name=\"y Count=\"1\" Id=\"7\"\" Count=\"1\" Distance=\"1\"/>",
                 "      <Module Id=\"3\" Name=\"z\" Count=\"1\" Distance=\"\" Count=\"1\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Name=\"x\" Count=\"1\" Ref=\"1\" Distance=\"2\"/>",
                 "        </calls>",
                 "      </Module>",
                 "      <T Count=\"2\" Id=\"4\" Name=\"t\" Count=\"1\" Distance=\"1\">",
                 "        <calls>",
                 "          <Module Id=\"5\" Name=\"w\" Count=\"2\" Count=\"1\" Distance=\"2\"/>",
                 "        </calls>",
                 "        <calls>",
                 "          <T Count=\"1\" Name=\"t\" Ref=\"4\" Distance=\"2\"></T>",
                 "        </calls>",
                 "      </T>",
                 "    </calls>",
                 "  </Program>",
                 "</Impact_tree>"});
    // The start element has a Count but no Id. With this name its text holds Count="1" twice, and
    // clearing takes out one of them.
    QTest::newRow("counts inside the start's name")
        << counts << F << 2 << "x\" Count=\"1" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Module Name=\"x\" Count=\"1\">",
                 "    <calls>", "      <Module Name=\"y  Id=\"7\"\" Count=\"1\" Distance=\"1\"/>",
                 "      <T Count=\"2\" Id=\"2\" Name=\"t\" Count=\"1\" Distance=\"1\">", "        <calls>",
                 "          <Module Id=\"3\" Name=\"w\" Count=\"2\" Count=\"1\" Distance=\"2\"/>",
                 "        </calls>", "        <calls>",
                 "          <T Name=\"t\" Ref=\"2\" Distance=\"2\"></T>", "        </calls>", "      </T>",
                 "    </calls>", "  </Module>", "</Impact_tree>"});
    // Names have their angle brackets escaped but "&" is left as it is, so the name with all three
    // comes out as &lt;&&gt;. The groups carry the reverse names, called_by and used_by_data.
    QTest::newRow("brackets")
        << brackets << B << 2 << "<X>" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">", "  <Module Name=\"&lt;X&gt;\" >",
                 "    <called_by>", "      <Program Name=\"P&lt;1&gt;\" Distance=\"1\">",
                 "        <called_by>", "          <Program Name=\"Q\" Distance=\"2\"/>",
                 "        </called_by>", "      </Program>",
                 "      <Program Name=\"P&gt;2\" Distance=\"1\"/>", "    </called_by>", "    <used_by_data>",
                 "      <Module Name=\"&lt;&&gt;\" Distance=\"1\">", "        <used_by_data>",
                 "          <Program Name=\"&lt;&&gt;\" Distance=\"2\"></Program>", "        </used_by_data>",
                 "      </Module>", "    </used_by_data>", "  </Module>", "</Impact_tree>"});
    // With a highest level of 1 the elements at distance 1 are still written, but nothing below
    // them: Q, at distance 2 in the row above, is gone. The level also appears as Depth.
    QTest::newRow("brackets, one level")
        << brackets << B << 2 << "<X>" << 1 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"1\">", "  <Module Name=\"&lt;X&gt;\" >",
                 "    <called_by>", "      <Program Name=\"P&lt;1&gt;\" Distance=\"1\"/>",
                 "      <Program Name=\"P&gt;2\" Distance=\"1\"/>", "    </called_by>", "    <used_by_data>",
                 "      <Module Name=\"&lt;&&gt;\" Distance=\"1\"></Module>", "    </used_by_data>",
                 "  </Module>", "</Impact_tree>"});
    // Type names are neither escaped nor given underscores. "Data item" therefore reads as an
    // element Data with further text behind it and is closed by Data alone, and type 0 leaves the
    // tag name empty.
    QTest::newRow("type names")
        << types << F << 1 << "S" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" >",
                 "    <calls>",
                 "      < Id=\"1\" Name=\"u1\" Count=\"2\" Distance=\"1\"/>",
                 "      <Data item Id=\"2\" Name=\"d1\" Count=\"2\" Distance=\"1\">",
                 "        <calls>",
                 "          < Name=\"u1\" Ref=\"1\" Distance=\"2\"/>",
                 "          <Data item Name=\"d1\" Ref=\"2\" Distance=\"2\"/>",
                 "        </calls>",
                 "      </Data>",
                 "      <caf\u00e9 Id=\"3\" Name=\"e1\" Count=\"2\" Distance=\"1\"/>",
                 "      <Tab\tT T Name=\"t1\" Distance=\"1\"/>",
                 "      < Name=\"b1\" Distance=\"1\"/>",
                 "      <<lt Name=\"l1\" Distance=\"1\">",
                 "        <calls>",
                 "          <caf\u00e9 Name=\"e1\" Ref=\"3\" Distance=\"2\"></caf\u00e9>",
                 "        </calls>",
                 "      </<lt>",
                 "    </calls>",
                 "  </Program>",
                 "</Impact_tree>"});
    // Even an element without a type name gets its separate end tag when it is the last one, here
    // with nothing between slash and bracket.
    QTest::newRow("type names, limited")
        << types << F << 1 << "S" << 5 << 4 << "silent abort"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" Count=\"1\">",
                 "    <calls>", "      < Id=\"1\" Name=\"u1\" Count=\"1\" Distance=\"1\"></>", "    </calls>",
                 "  </Program>", "</Impact_tree>"});
    // A group named "end/" reads as an empty element: it gets no end tag, though the elements
    // after it are still indented one step deeper. With two of them inside m1, the end tags of the
    // start and of Impact_tree come out before the remaining groups of S, which follow after the
    // root's end. A name with "=" is written with a second closing bracket, in the start tag and
    // in the end tag.
    QTest::newRow("relation names")
        << relations << F << 1 << "S" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                 "  <Program Name=\"S\" >",
                 "    <uses_data>",
                 "      <Module Name=\"m1\" Distance=\"1\">",
                 "        <a=b>>",
                 "          <Module Id=\"2\" Name=\"m2\" Count=\"2\" Distance=\"2\"/>",
                 "        </a=b>>",
                 "        <end/>",
                 "          <Module Id=\"3\" Name=\"m1\" Count=\"2\" Distance=\"2\">",
                 "            <a=b>>",
                 "              <Module Name=\"m2\" Ref=\"2\" Distance=\"3\"/>",
                 "            </a=b>>",
                 "            <end/>",
                 "              <Module Name=\"m1\" Ref=\"3\" Distance=\"3\"/>",
                 "          </Module>",
                 "      </Module>",
                 "    </uses_data>",
                 "  </Program>",
                 "</Impact_tree>",
                 "    <\u03a9rel>",
                 "      <Module Name=\"m2\" Distance=\"1\"/>",
                 "    </\u03a9rel>",
                 "    <a=b>>",
                 "      <Module Name=\"m3\" Distance=\"1\">",
                 "        <\u03a9rel>",
                 "          <Module Name=\"m4\" Distance=\"2\"/>",
                 "        </\u03a9rel>",
                 "      </Module>",
                 "    </a=b>>",
                 "    <end/>",
                 "      <Module Name=\"m4\" Distance=\"1\"/>",
                 "    <>",
                 "      <Module Name=\"m5\" Distance=\"1\"></Module>",
                 "    </>"});
    // The two groups without a name have different causes: relation 60 has none, and relation 50
    // has "/start", of which nothing is shown. Unlike "end/" in the forward walk, this group
    // encloses its m1 and is closed, so the document stays nested up to the root's end.
    QTest::newRow("relation names, backwards")
        << relations << B << 2 << "m5" << 5 << 100 << "ok"
        << crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"5\">",
                 "  <Module Name=\"m5\" >",
                 "    <>",
                 "      <Program Name=\"S\" Distance=\"1\"/>",
                 "      <Module Name=\"m2\" Distance=\"1\">",
                 "        <by_\u03a9>",
                 "          <Program Name=\"S\" Distance=\"2\"/>",
                 "        </by_\u03a9>",
                 "        <b=a>>",
                 "          <Module Name=\"m1\" Distance=\"2\">",
                 "            <used_by_data>",
                 "              <Program Id=\"5\" Name=\"S\" Count=\"2\" Distance=\"3\"/>",
                 "            </used_by_data>",
                 "            <>",
                 "              <Module Id=\"6\" Name=\"m1\" Count=\"2\" Distance=\"3\">",
                 "                <used_by_data>",
                 "                  <Program Name=\"S\" Ref=\"5\" Distance=\"4\"/>",
                 "                </used_by_data>",
                 "                <>",
                 "                  <Module Name=\"m1\" Ref=\"6\" Distance=\"4\"></Module>",
                 "                </>",
                 "              </Module>",
                 "            </>",
                 "          </Module>",
                 "        </b=a>>",
                 "      </Module>",
                 "    </>",
                 "  </Module>",
                 "</Impact_tree>"});
    // The expected text is written with "@" in place of the long name and filled in afterwards,
    // which works because "@" occurs nowhere else in it. The QString made around the text gives
    // replace() an object it may change.
    QTest::newRow("long names")
        << longNames << F << 1 << "S" << 5 << 100 << "ok"
        << QString(
               crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"S\" >",
                     "    <calls>", "      <Module Id=\"1\" Name=\"@\" Count=\"3\" Distance=\"1\">",
                     "        <calls>", "          <Module Name=\"@\" Ref=\"1\" Distance=\"2\"/>",
                     "        </calls>", "      </Module>", "      <Module Name=\"@\u03a9\" Distance=\"1\">",
                     "        <calls>", "          <Module Name=\"@\" Ref=\"1\" Distance=\"2\"></Module>",
                     "        </calls>", "      </Module>", "    </calls>", "  </Program>",
                     "</Impact_tree>"}))
               .replace(QLatin1Char('@'), longName);
}

// Runs one row through two engines. QTEST and QCOMPARE leave the function on a mismatch, so the
// second engine is only tried once the first has given the expected outcome and text.
void TestImpactTexts::documents()
{
    QFETCH(QStringList, rows);
    QFETCH(TImpactDirection, direction);
    QFETCH(int, startType);
    QFETCH(QString, startName);
    QFETCH(int, maxLevel);
    QFETCH(int, maxSize);
    Rig rig(rows, OddNames(), startType, startName, maxLevel);
    // The limit and the walk are read by the run, so they have to be set between making the rig
    // and calling run().
    rig.engine.MaxImpactSize = maxSize;
    rig.engine.Walk = TImpactWalk::DepthFirst; // the documents of the earlier walk, as they were
    QTEST(rig.run(direction), "outcome");
    const QString xml = rig.engine.ImpactDoc.FormatText(-1, false);
    QTEST(xml, "xml");
    // Also holds for the rows that end in a silent abort: the view has been shown the incomplete
    // document, in the same form as FormatText gives it.
    QCOMPARE(rig.view.shownXml, xml);

    // Where the earlier walk read every relation into its document and listed what the
    // complete walk lists, in the same order, the complete walk writes the same texts; except
    // where a quote lets a name hold what reads as a Count, which the earlier walk reads its
    // counts back from and the complete walk, knowing them, does not.
    Rig complete(rows, OddNames(), startType, startName, maxLevel);
    complete.engine.MaxImpactSize = maxSize;
    // The outcome has to agree for every row, even those whose texts are not compared below.
    QTEST(complete.run(direction), "outcome");
    // Looking for quotes in the rows and the start name is enough to leave out the quoted type
    // names too, because the rows that use types 5, 6 or 11 also have names with quotes. The CSV
    // lines stand for what was listed and in which order; if they differ, different documents are
    // expected and the row ends here.
    if (rig.engine.UnlistedRelations.empty() && !rows.join(QString()).contains(QLatin1Char('"')) &&
        !startName.contains(QLatin1Char('"')) &&
        rig.engine.CsvLines(TCsvForm::File) == complete.engine.CsvLines(TCsvForm::File))
        QCOMPARE(complete.engine.ImpactDoc.FormatText(-1, false), xml);
}

// Crosses 15 type codes with 10 names into 150 rows, so that narrow, wide, empty and very long
// parts meet in one text in both positions.
void TestImpactTexts::tokens_data()
{
    QTest::addColumn<int>("type"); // a code of OddNames; 0 has no name, -3 and 70000 are far off
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number"); // the Id, Ref, Count and Distance, of any sign

    const QString longName = QString(70000, QLatin1Char('x'));
    // The empty name, a lone bracket and a name ending in a bracket are the edges for escaping;
    // the last long name turns wide only at its final character.
    const QStringList names{"AAPA0110", "a<b>&c", "caf\u00e9 \u00ff",  "\u03a9x<y>", "q\" Count=\"1\"",
                            "",         longName, longName + "\u20ac", "<",          "\u0416>"};
    for (const int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -3, 70000}) {
        // The number depends on the name alone: the first gives -5, so that Id, Count and Distance
        // are negative, the second 1232 and the tenth 11128.
        for (qsizetype k = 0; k < names.size(); ++k)
            QTest::addRow("type %d, name %d", type, int(k)) << type << names[k] << int(k * 1237 - 5);
    }
}

// Works on one list per direction and keeps expected in step with it: whatever adds a node to made
// adds one string, while the Set calls change a node already there. The index of a string is thus
// the index of its node.
void TestImpactTexts::tokens()
{
    // Each text made as the walk makes it, beside the same text given to the document as a
    // string: the tokens and the documents read back the same.
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, number);
    OddNames names;
    const QString t = names.TypeLongName(type);
    // Only the expected strings are escaped here; the calls below receive the raw name and have to
    // escape it themselves. The type name goes in unescaped on both sides.
    const QString e = TImpactEngine::EscapeName(name);
    const auto n = [number](int plus) { return QString::number(number + plus); };
    const QString element =
        "<" + t + " Id=\"" + n(0) + "\" Name=\"" + e + "\" Count=\"" + n(1) + "\" Distance=\"" + n(2) + "\">";
    // Used for a Count that gains digits: for number 1232 it goes from 1233 to 124688, and for -5
    // from -4 to 123451.
    const QString grown = "<" + t + " Id=\"" + n(0) + "\" Name=\"" + e + "\" Count=\"" + n(123456) +
                          "\" Distance=\"" + n(2) + "\">";
    // The form a finished document keeps of an element met once, without Id and Count and with a
    // single blank where each stood.
    const QString final = "<" + t + " Name=\"" + e + "\" Distance=\"" + n(2) + "\">";
    const QString reference = "<" + t + " Name=\"" + e + "\" Ref=\"" + n(0) + "\" Distance=\"" + n(3) + "\">";
    // A Ref need not be a number: the documents above have one that reads "7 Id=". A wide letter
    // in it makes the text wide even when type and name are narrow.
    const QString given = "<" + t + " Name=\"" + e + "\" Ref=\"7\u03a9\" Distance=\"" + n(3) + "\">";

    for (const TImpactDirection direction : {TImpactDirection::Forward, TImpactDirection::Backward}) {
        TMyXMLNodeList made, slow;
        TImpactTexts texts(names);
        // Has to come before the Add calls: it names the list they write to and the direction,
        // which decides between the forward and the reverse relation names.
        texts.Begin(made, direction);
        QStringList expected;
        // 10 and 90000 come twice, so a name has to give the same text when it is asked for again.
        // 60 has no name in either direction.
        for (const int relation : {10, 20, 30, 40, 50, 60, -1, 90000, 10, 90000}) {
            texts.AddRelation(relation, 1);
            const QString r = direction == TImpactDirection::Forward ? names.RelationLongName(relation)
                                                                     : names.RelationReverseName(relation);
            // Only blanks are replaced, so "uses data" becomes uses_data, while "=" and "/" stay
            // in the token's text; what they do to a document shows only when it is formatted.
            expected << "<" + QString(r).replace(' ', '_') + ">";
        }
        texts.AddElement(type, number, name, number + 1, number + 2, 2);
        expected << element;
        // Adds the node before its contents are known and returns its index; the text is filled in
        // by the next call. This lets an element take its place in the list ahead of what will be
        // counted for it.
        const int later = texts.AddLaterElement(type, 3);
        texts.SetElement(later, type, number, name, number + 1, number + 2);
        expected << element;
        const int finished = texts.AddLaterElement(type, 4);
        // Writes the finished form directly, with no Id or Count to take out again.
        texts.SetFinal(finished, type, name, number + 2);
        expected << final;
        const int regrown = texts.AddElement(type, number, name, number + 1, number + 2, 5);
        // Rewrites a text that is already complete with a longer one; the neighbouring nodes must
        // not be touched, which the comparison of the whole list shows.
        texts.SetElement(regrown, type, number, name, number + 123456, number + 2);
        expected << grown;
        const int shrunk = texts.AddElement(type, number, name, number + 123456, number + 2, 6);
        // The opposite case: with a shorter Count no digits or trailing characters of the earlier
        // text may remain.
        texts.SetElement(shrunk, type, number, name, number + 1, number + 2);
        expected << element;
        texts.AddReference(type, name, number, number + 3, 7);
        expected << reference;
        texts.AddReference(type, name, u"7\u03a9", number + 3, 8);
        expected << given;

        // 17 nodes: ten relations and seven elements or references. The loops below index both
        // sides by made.Count(), so this check also keeps them inside expected.
        QCOMPARE(made.Count(), int(expected.size()));
        for (int i = 0; i < made.Count(); ++i)
            slow.AddNode(expected[i], made.Item(i).Level(), TNodePlacement::AsGiven);
        // Compares what is read out of a token as well as its text, since name, attributes and
        // emptiness decide how the document is formatted.
        for (int i = 0; i < made.Count(); ++i) {
            const TMyXMLToken a = made.Item(i), b = slow.Item(i);
            QCOMPARE(a.Text(), b.Text());
            QCOMPARE(a.Name(), b.Name());
            QCOMPARE(a.HasAttributes(), b.HasAttributes());
            QCOMPARE(a.IsEmpty(), b.IsEmpty());
        }
        // Whole documents are compared with both values of the second argument, as the tokens
        // could agree one by one and still be put together differently.
        QCOMPARE(made.FormatText(-1, false), slow.FormatText(-1, false));
        QCOMPARE(made.FormatText(-1, true), slow.FormatText(-1, true));
    }
}

// Runs the tests on a QCoreApplication, without a GUI. The moc file has to be included here
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestImpactTexts)
#include "tst_ImpactTexts.moc"
