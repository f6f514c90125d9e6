/*
 * Small relation tables, one "type name relation type name" string per row, are run through the
 * engine by SqlRig, and the finished run becomes a graph that is checked as a list of nodes and
 * edges, as DOT text or as rendered SVG. The run has to report ok before FromRun reads the engine.
 * Where size is limited, LeftOut and Dot get the same limit, so the count and the drawing are held
 * to agree.
 */
#include "impact/core/ImpactGraph.h"
#include "tests/impact/core/ImpactFixture.h"

#include <QRegularExpression>
#include <QtTest>

// addColumn and QFETCH carry values in a QVariant, so the enum has to be known to the meta-type
// system.
Q_DECLARE_METATYPE(TImpactDirection)

class TestImpactGraph : public QObject
{
    Q_OBJECT

private slots:
    void fromRun_data();
    void fromRun();
    void labelsAreQuotedAndWrapped();
    void largeGraphsShowTheNearestLevels();
    void manyNeighboursShowTheFirst();
    void rendersOneSvgNodePerEntity();
    void textThatIsNoGraphIsRefused();
};

namespace {

// "from -> to: label" per edge ("- -" for a reference), nodes as "type name @distance".
QStringList described(const TImpactGraph& graph)
{
    QStringList lines;
    for (const TImpactGraph::Node& n : graph.Nodes())
        lines << QStringLiteral("%1 %2 @%3").arg(n.type, n.name, QString::number(n.distance));
    // Edges hold positions in Nodes(), not names. The multi-string arg fills its places in one
    // pass, so a percent sign inside a name is not taken for a place.
    for (const TImpactGraph::Edge& e : graph.Edges())
        lines << QStringLiteral("%1 %2 %3: %4")
                     .arg(graph.Nodes()[size_t(e.from)].name,
                          e.revisit ? QStringLiteral("- ->") : QStringLiteral("->"),
                          graph.Nodes()[size_t(e.to)].name, e.label);
    return lines;
}

} // namespace

void TestImpactGraph::fromRun_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<TImpactDirection>("direction");
    QTest::addColumn<int>("startType");
    QTest::addColumn<QString>("startName");
    QTest::addColumn<QStringList>("graph");
    const auto F = TImpactDirection::Forward;
    const auto B = TImpactDirection::Backward;

    // P1 is met again at distance 2 and walked once more: its call of P2 stays one edge.
    QTest::newRow("cycle back to the start")
        << QStringList{"1 P1 10 1 P2", "1 P2 10 1 P1"} << F << 1 << "P1"
        << QStringList{"Program P1 @0", "Program P2 @1", "P1 -> P2: calls", "P2 -> P1: calls"};
    // A is reached from S first; when B and C reach it again, the edge is marked as a revisit and
    // A gains no second node. Edges follow the walk, so B's reference comes before S -> C.
    QTest::newRow("references drawn to the first element")
        << QStringList{"1 S 10 2 A", "1 S 10 2 B", "1 S 10 2 C", "2 B 10 2 A", "2 C 10 2 A"} << F << 1 << "S"
        << QStringList{"Program S @0",  "Module A @1",     "Module B @1",   "Module C @1",    "S -> A: calls",
                       "S -> B: calls", "B - -> A: calls", "S -> C: calls", "C - -> A: calls"};
    QTest::newRow("one entity through two relations is one node")
        << QStringList{"1 P1 10 2 M1", "1 P1 20 2 M1", "2 M1 10 3 D"} << F << 1 << "P1"
        << QStringList{"Program P1 @0",   "Module M1 @1",   "Data item D @2",
                       "P1 -> M1: calls", "M1 -> D: calls", "P1 -> M1: uses"};
    // The P2 row is given first but P1 is expected first, as neighbours are sorted by name. Q at
    // distance 2 precedes P2 at distance 1 because nodes follow the nesting of the walk, not the
    // levels.
    QTest::newRow("backwards by reverse names")
        << QStringList{"1 P2 10 2 X<1>", "1 P1 10 2 X<1>", "1 Q 10 1 P1"} << B << 2 << "X<1>"
        << QStringList{"Module X<1> @0",        "Program P1 @1",      "Program Q @2",         "Program P2 @1",
                       "X<1> -> P1: called by", "P1 -> Q: called by", "X<1> -> P2: called by"};
}

void TestImpactGraph::fromRun()
{
    QFETCH(QStringList, rows);
    QFETCH(TImpactDirection, direction);
    QFETCH(int, startType);
    QFETCH(QString, startName);
    SqlRig<> rig(rows, startType, startName, 5);
    QCOMPARE(rig.run(direction), QStringLiteral("ok"));
    const TImpactGraph graph = TImpactGraph::FromRun(rig.engine);
    QTEST(described(graph), "graph");
    QCOMPARE(graph.Direction(), direction);
}

void TestImpactGraph::labelsAreQuotedAndWrapped()
{
    // In a DOT label \N stands for the node's name, so the backslash has to be doubled as well as
    // the quote escaped. The second name has 34 characters and breaks after an underscore, 24 on
    // one line and 10 on the next.
    SqlRig<> rig({"1 P1 10 2 A\"B\\N", "1 P1 20 2 A_VERY_LONG_MODULE_NAME_THAT_WRAPS"}, 1, "P1", 5);
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    QCOMPARE(TImpactGraph::FromRun(rig.engine).Dot(),
             QStringLiteral(
                 "digraph impact {\n"
                 "  graph [rankdir=LR, fontname=\"Helvetica\", fontsize=11, labelloc=t];\n"
                 "  node [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=10];\n"
                 "  edge [fontname=\"Helvetica\", fontsize=9];\n"
                 "  n0 [label=\"Program\\nP1\", style=\"rounded,filled,bold\", fillcolor=\"#fde9a9\"];\n"
                 "  n1 [label=\"Module\\nA\\\"B\\\\N\"];\n"
                 "  n2 [label=\"Module\\nA_VERY_LONG_MODULE_NAME_\\nTHAT_WRAPS\"];\n"
                 "  n0 -> n1 [label=\"calls\"];\n"
                 "  n0 -> n2 [label=\"uses\"];\n"
                 "}\n"));
}

void TestImpactGraph::largeGraphsShowTheNearestLevels()
{
    // A chain S -> L1 -> L2, with three entities at each level.
    QStringList rows;
    for (int i = 0; i < 3; ++i) {
        rows << QStringLiteral("1 S 10 2 A%1").arg(i);
        rows << QStringLiteral("2 A%1 10 2 B%1").arg(i);
        rows << QStringLiteral("2 B%1 10 2 C%1").arg(i);
    }
    SqlRig<> rig(rows, 1, "S", 5);
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    const TImpactGraph graph = TImpactGraph::FromRun(rig.engine);
    QCOMPARE(int(graph.Nodes().size()), 10);
    QCOMPARE(graph.LeftOut(10), 0);
    QVERIFY(!graph.Dot(10).contains(QStringLiteral("not shown")));
    // Room for nine: the start and two levels, whole.
    QCOMPARE(graph.LeftOut(9), 3);
    const QString dot = graph.Dot(9);
    QVERIFY(dot.contains(QStringLiteral("label=\"3 entities beyond level 2 are not shown\"")));
    // The pattern counts node statements such as "n0 [": edge lines have an arrow after the
    // number. The multiline option lets ^ match at the start of each line.
    QCOMPARE(
        dot.count(QRegularExpression(QStringLiteral("^  n\\d+ \\["), QRegularExpression::MultilineOption)),
        7);
    QVERIFY(!dot.contains(QStringLiteral("C0")));
    // The start is always drawn.
    QCOMPARE(graph.LeftOut(0), 9);
}

void TestImpactGraph::manyNeighboursShowTheFirst()
{
    // S refers to ten entities, each to one more.
    QStringList rows;
    for (int i = 0; i < 10; ++i)
        rows << QStringLiteral("1 S 10 2 A%1").arg(i) << QStringLiteral("2 A%1 10 2 B%1").arg(i);
    SqlRig<> rig(rows, 1, "S", 5);
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    const TImpactGraph graph = TImpactGraph::FromRun(rig.engine);
    QCOMPARE(int(graph.Nodes().size()), 21);
    // Room for five: the start, its first three neighbours and a node for the other seven.
    QCOMPARE(graph.LeftOut(5), 17);
    const QString dot = graph.Dot(5);
    QCOMPARE(
        dot.count(QRegularExpression(QStringLiteral("^  n\\d+ \\["), QRegularExpression::MultilineOption)),
        4);
    for (const char* shown : {"A0", "A1", "A2"})
        QVERIFY(dot.contains(QLatin1String(shown)));
    QVERIFY(!dot.contains(QStringLiteral("A3")));
    QVERIFY(!dot.contains(QStringLiteral("B0")));
    // The 7 counts neighbours of S alone; the 17 below adds the ten B entities one level further
    // on.
    QVERIFY(dot.contains(QStringLiteral("more [label=\"7 more\"")));
    QVERIFY(dot.contains(QStringLiteral("n0 -> more")));
    QVERIFY(dot.contains(QStringLiteral("label=\"17 entities are not shown\"")));
    const QByteArray svg = RenderDotAsSvg(dot);
    QCOMPARE(svg.count("class=\"node\""), 5);
    QCOMPARE(svg.count("class=\"edge\""), 4);
    // Without room for a neighbour and the node for the rest, the start alone.
    QCOMPARE(graph.LeftOut(2), 20);
    QVERIFY(!graph.Dot(2).contains(QStringLiteral("more")));
}

void TestImpactGraph::rendersOneSvgNodePerEntity()
{
    SqlRig<> rig({"1 P1 10 1 P2", "1 P2 10 1 P1", "1 P2 20 3 D<1>"}, 1, "P1", 5);
    QCOMPARE(rig.run(TImpactDirection::Forward), QStringLiteral("ok"));
    const QByteArray svg = RenderDotAsSvg(TImpactGraph::FromRun(rig.engine).Dot());
    QVERIFY(svg.contains("<svg"));
    QCOMPARE(svg.count("class=\"node\""), 3);
    QCOMPARE(svg.count("class=\"edge\""), 3);
    // Angle brackets have to arrive escaped, or the name would read as a tag in the SVG.
    QVERIFY(svg.contains("D&lt;1&gt;"));
}

void TestImpactGraph::textThatIsNoGraphIsRefused()
{
    try {
        // The arrow has no target, which the DOT grammar rejects. If nothing is thrown, QFAIL
        // records the failure and leaves the function.
        RenderDotAsSvg(QStringLiteral("digraph { a -> }"));
        QFAIL("no error");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The picture cannot be drawn: ")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("syntax error")), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestImpactGraph)
#include "tst_ImpactGraph.moc"
