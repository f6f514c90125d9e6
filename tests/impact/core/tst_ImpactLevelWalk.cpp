#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactGraph.h"
#include "tests/impact/core/ImpactFixture.h"

#include <QtTest>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

// The complete walk on a few hundred small random relation tables (cycles, diamonds,
// self-relations, rows repeated, two relation kinds, filters and limits), against a plain
// breadth-first search written here; and the picture of both walks against the relations
// they read.
class TestImpactLevelWalk : public QObject
{
    Q_OBJECT

private slots:
    void randomGraphs();
    void missesNothingWithinTheDepth();
};

namespace {

struct Row
{
    int sourceType;
    QString sourceName;
    int relation;
    int targetType;
    QString targetName;
};

using Key = std::tuple<int, int, QString>;          // relation, type, name
using Entity = std::pair<int, QString>;             // type, name
using Relation = std::pair<int, int>;               // walked entity (-1: the start), result it reaches
using Edge = std::tuple<QString, QString, QString>; // "type;name" from, to, label

QString entityText(int type, const QString& name)
{
    return QString::number(type) + QLatin1Char(';') + name;
}

struct Case
{
    std::vector<Row> rows;
    bool backward = false;
    int startType = 1;
    QString startName;
    int depth = 3;
    int maxSize = 100000;
    int relationOnly = 0; // a relation filter with only this code checked; 0: none
    int typeOnly = 0;     // forwards: a type filter with only this type checked; 0: none
};

// What a plain breadth-first search over the rows finds.
struct Expected
{
    struct Result
    {
        Key key;
        int distance;
        int useCount;
        int parent; // the walked entity that reached it first
    };
    std::vector<Result> results;
    std::map<Key, int> index;
    std::set<Relation> relations; // every (walked entity, result it reaches), once
    std::set<Edge> edges;         // the same between entities, as the picture has them
    std::set<Edge> firstReached;  // edges along which an entity was reached first
    bool limited = false;
};

class Model
{
public:
    explicit Model(const Case& c) : m_case(c) {}

    // The rows of one entity, as the statement orders them: relation, type, name.
    std::vector<std::pair<Key, int>> rowsOf(int type, const QString& name) const
    {
        std::vector<std::pair<Key, int>> out;
        for (size_t i = 0; i < m_case.rows.size(); ++i) {
            const Row& r = m_case.rows[i];
            if (m_case.relationOnly && r.relation != m_case.relationOnly)
                continue;
            if (m_case.backward) {
                if (r.targetType == type && r.targetName == name)
                    out.push_back({Key{r.relation, r.sourceType, r.sourceName}, int(i)});
            } else {
                if (m_case.typeOnly && r.sourceType != m_case.typeOnly)
                    continue;
                if (r.sourceType == type && r.sourceName == name)
                    out.push_back({Key{r.relation, r.targetType, r.targetName}, int(i)});
            }
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }

    QString label(int relation) const
    {
        FixedNames names;
        return m_case.backward ? names.RelationReverseName(relation) : names.RelationLongName(relation);
    }

    Expected BreadthFirst() const
    {
        Expected e;
        std::vector<std::pair<Entity, int>> queue{{{m_case.startType, m_case.startName}, 0}};
        for (size_t walked = 0; walked < queue.size(); ++walked) {
            const auto [entity, distance] = queue[walked];
            if (distance >= m_case.depth)
                break; // the rest are as far
            if (int(e.results.size()) >= m_case.maxSize) {
                e.limited = true;
                break;
            }
            const int self = int(walked) - 1;
            for (const auto& [key, row] : rowsOf(entity.first, entity.second)) {
                Q_UNUSED(row);
                const auto known = e.index.find(key);
                int reached = 0;
                const Edge edge{entityText(entity.first, entity.second),
                                entityText(std::get<1>(key), std::get<2>(key)), label(std::get<0>(key))};
                if (known == e.index.end()) {
                    reached = int(e.results.size());
                    e.index[key] = reached;
                    e.results.push_back({key, distance + 1, 1, self});
                    queue.push_back({{std::get<1>(key), std::get<2>(key)}, distance + 1});
                    e.firstReached.insert(edge);
                } else {
                    reached = known->second;
                    ++e.results[size_t(reached)].useCount;
                }
                e.relations.insert({self, reached});
                e.edges.insert(edge);
            }
        }
        return e;
    }

    // The picture's edges of a walk that stepped from the start and from every result short of
    // the depth: every row of those entities.
    std::set<Edge> EdgesFrom(const std::vector<TRelationObj>& results) const
    {
        std::set<Entity> walked{{m_case.startType, m_case.startName}};
        for (const TRelationObj& r : results)
            if (r.Distance < m_case.depth)
                walked.insert({r.EntityType, r.EntityName});
        std::set<Edge> edges;
        for (const Entity& entity : walked)
            for (const auto& [key, row] : rowsOf(entity.first, entity.second)) {
                Q_UNUSED(row);
                edges.insert({entityText(entity.first, entity.second),
                              entityText(std::get<1>(key), std::get<2>(key)), label(std::get<0>(key))});
            }
        return edges;
    }

private:
    const Case& m_case;
};

Case randomCase(quint32& seed)
{
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    Case c;
    const int names = 2 + next(8);
    const int count = next(4) == 0 ? next(6) : 4 + next(24);
    auto name = [](int i) { return QStringLiteral("N%1").arg(i); };
    for (int i = 0; i < count; ++i) {
        const int s = next(names);
        const int t = next(5) == 0 ? s : next(names); // self-relations now and then
        const int st = 1 + s % 2;
        const int tt = next(4) == 0 ? 1 + next(2) : 1 + t % 2;
        c.rows.push_back({st, name(s), next(3) == 0 ? 20 : 10, tt, name(t)});
        if (next(10) == 0)
            c.rows.push_back(c.rows.back()); // the same relation twice
    }
    c.backward = next(2) == 0;
    const int start = next(names);
    c.startType = 1 + start % 2;
    c.startName = name(start);
    c.depth = 1 + next(5);
    if (next(5) == 0)
        c.maxSize = 1 + next(8);
    if (next(5) == 0)
        c.relationOnly = next(2) ? 10 : 20;
    if (!c.backward && next(6) == 0)
        c.typeOnly = 1 + next(2);
    return c;
}

QStringList tableRows(const Case& c)
{
    QStringList rows;
    for (const Row& r : c.rows)
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(QString::number(r.sourceType), r.sourceName, QString::number(r.relation),
                         QString::number(r.targetType), r.targetName);
    return rows;
}

void applyFilters(TImpactEngine& engine, const Case& c)
{
    if (c.relationOnly)
        engine.RelationItems = {{QStringLiteral("calls=10"), c.relationOnly == 10},
                                {QStringLiteral("uses=20"), c.relationOnly == 20}};
    if (c.typeOnly)
        engine.TypeItems = {{QStringLiteral("Program=1"), c.typeOnly == 1},
                            {QStringLiteral("Module=2"), c.typeOnly == 2}};
}

std::set<Edge> pictureEdges(const TImpactEngine& engine, std::set<Edge>* dashed = nullptr)
{
    const TImpactGraph graph = TImpactGraph::FromRun(engine);
    std::set<Edge> edges;
    auto text = [&](int node) {
        const TImpactGraph::Node& n = graph.Nodes()[size_t(node)];
        const int type = n.type == QLatin1String("Program") ? 1 : 2;
        return entityText(type, n.name);
    };
    for (const TImpactGraph::Edge& edge : graph.Edges()) {
        const Edge e{text(edge.from), text(edge.to), edge.label};
        if (!edges.insert(e).second)
            qWarning("an edge twice");
        if (dashed && edge.revisit)
            dashed->insert(e);
    }
    if (edges.size() != graph.Edges().size())
        edges.insert({QStringLiteral("twice"), QString(), QString()});
    return edges;
}

} // namespace

void TestImpactLevelWalk::randomGraphs()
{
    quint32 seed = 20270105;
    const QHash<QString, int> relationOfGroup{{QStringLiteral("calls"), 10},
                                              {QStringLiteral("uses"), 20},
                                              {QStringLiteral("called_by"), 10},
                                              {QStringLiteral("used_by"), 20}};
    int limitedRuns = 0, referencesMade = 0, deeperThanDepthFirst = 0;
    for (int n = 0; n < 300; ++n) {
        const Case c = randomCase(seed);
        const QString which = QStringLiteral("graph %1").arg(n);
        const Model model(c);
        const Expected expected = model.BreadthFirst();
        const auto direction = c.backward ? TImpactDirection::Backward : TImpactDirection::Forward;

        SqlRig<> rig(tableRows(c), c.startType, c.startName, c.depth);
        rig.engine.MaxImpactSize = c.maxSize;
        applyFilters(rig.engine, c);
        QCOMPARE(rig.run(direction),
                 expected.limited ? QStringLiteral("silent abort") : QStringLiteral("ok"));
        limitedRuns += expected.limited ? 1 : 0;

        // The results: each entity once, at its shortest distance, in the search's order, each
        // with the number of rows that lead to it.
        QStringList csv{ImpactCsvHeader,
                        QStringLiteral("0;;%1;%2;1").arg(rig.names.TypeLongName(c.startType), c.startName)};
        for (const Expected::Result& r : expected.results)
            csv << QStringLiteral("%1;%2;%3;%4;%5")
                       .arg(QString::number(r.distance), model.label(std::get<0>(r.key)),
                            rig.names.TypeLongName(std::get<1>(r.key)), std::get<2>(r.key),
                            QString::number(r.useCount));
        QVERIFY2(rig.engine.CsvLines(TCsvForm::File) == csv, qPrintable(which));

        // The document: every result one element, under the entity that reached it first, and
        // every further relation one reference, each relation once.
        const TMyXMLNodeList& doc = rig.engine.ImpactDoc;
        std::vector<int> entityAt(2, -1);
        std::vector<int> groupAt(2, 0);
        std::multiset<Relation> shown;
        std::vector<int> elements(expected.results.size(), 0);
        QHash<QString, int> resultOfId;
        std::vector<std::pair<QString, int>> references; // Ref, result
        std::vector<int> referencesTo(expected.results.size(), 0);
        for (int i = 2; i < doc.Count(); ++i) {
            const TMyXMLToken token = doc.Item(i);
            const int level = token->Level();
            QVERIFY2(level >= 2, qPrintable(which));
            if (level % 2 == 0) {
                groupAt.resize(size_t(level) + 1);
                groupAt[size_t(level)] = relationOfGroup.value(token->Name());
                QVERIFY2(groupAt[size_t(level)] != 0, qPrintable(which + token->Name()));
                continue;
            }
            const int type = token->Name() == QLatin1String("Program") ? 1 : 2;
            const Key key{groupAt[size_t(level - 1)], type, token->GetAttribute(QStringLiteral("Name"))};
            const auto found = expected.index.find(key);
            QVERIFY2(found != expected.index.end(), qPrintable(which));
            const int result = found->second;
            const int parent = entityAt[size_t(level - 2)];
            shown.insert({parent, result});
            const int parentDistance = parent < 0 ? 0 : expected.results[size_t(parent)].distance;
            QCOMPARE(token->GetAttribute(QStringLiteral("Distance")).toInt(), parentDistance + 1);
            const QString ref = token->GetAttribute(QStringLiteral("Ref"));
            if (ref.isEmpty()) {
                ++elements[size_t(result)];
                QVERIFY2(expected.results[size_t(result)].parent == parent, qPrintable(which));
                const QString id = token->GetAttribute(QStringLiteral("Id"));
                if (!id.isEmpty())
                    resultOfId.insert(id, result);
                entityAt.resize(size_t(level) + 1);
                entityAt[size_t(level)] = result;
            } else {
                references.push_back({ref, result});
                ++referencesTo[size_t(result)];
            }
        }
        QVERIFY2(elements == std::vector<int>(expected.results.size(), 1), qPrintable(which));
        QVERIFY2(std::set<Relation>(shown.begin(), shown.end()) == expected.relations, qPrintable(which));
        QVERIFY2(shown.size() == expected.relations.size(), qPrintable(which)); // none twice
        referencesMade += int(references.size());
        for (const auto& [ref, result] : references)
            QVERIFY2(resultOfId.value(ref, -1) == result, qPrintable(which));
        // Count is one more than the references to the element; Id and Count stay only where
        // it is not 1, or on every element when the walk ended at the limit.
        for (int i = 2; i < doc.Count(); ++i) {
            const TMyXMLToken token = doc.Item(i);
            if (token->Level() % 2 == 0 || !token->GetAttribute(QStringLiteral("Ref")).isEmpty())
                continue;
            const QString id = token->GetAttribute(QStringLiteral("Id"));
            const QString count = token->GetAttribute(QStringLiteral("Count"));
            if (id.isEmpty()) {
                QVERIFY2(!expected.limited && count.isEmpty(), qPrintable(which));
                continue;
            }
            QCOMPARE(count.toInt(), 1 + referencesTo[size_t(resultOfId.value(id))]);
            QVERIFY2(expected.limited || count != QLatin1String("1"), qPrintable(which));
        }

        // The picture: one edge per relation walked, those that reached an entity met before
        // (and never reached one first) dashed.
        std::set<Edge> dashed;
        QVERIFY2(pictureEdges(rig.engine, &dashed) == expected.edges, qPrintable(which));
        std::set<Edge> references_;
        std::set_difference(expected.edges.begin(), expected.edges.end(), expected.firstReached.begin(),
                            expected.firstReached.end(), std::inserter(references_, references_.end()));
        QVERIFY2(dashed == references_, qPrintable(which));

        // The depth-first walk of the same table: its picture too shows every relation it read.
        if (!expected.limited) {
            SqlRig<> earlier(tableRows(c), c.startType, c.startName, c.depth);
            earlier.engine.Walk = TImpactWalk::DepthFirst;
            applyFilters(earlier.engine, c);
            QCOMPARE(earlier.run(direction), QStringLiteral("ok"));
            QVERIFY2(pictureEdges(earlier.engine) == model.EdgesFrom(earlier.engine.Results),
                     qPrintable(which));
            if (earlier.engine.Results.size() < rig.engine.Results.size())
                ++deeperThanDepthFirst;
        }
    }
    // The cases that matter came up.
    QVERIFY(limitedRuns > 10);
    QVERIFY(referencesMade > 100);
    QVERIFY(deeperThanDepthFirst > 0);
}

void TestImpactLevelWalk::missesNothingWithinTheDepth()
{
    // X is met at 3 through B and C first by the depth-first walk, which leaves out Y; the
    // complete walk reaches X at 2 through D, and Y at 3.
    const QStringList rows{"1 A 10 1 B", "1 A 10 1 D", "1 B 10 1 C",
                           "1 C 10 1 X", "1 D 10 1 X", "1 X 10 1 Y"};
    SqlRig<> complete(rows, 1, QStringLiteral("A"), 3);
    QCOMPARE(complete.run(TImpactDirection::Forward), QStringLiteral("ok"));
    QCOMPARE(complete.engine.CsvLines(TCsvForm::File),
             QStringList({ImpactCsvHeader, "0;;Program;A;1", "1;calls;Program;B;1", "1;calls;Program;D;1",
                          "2;calls;Program;C;1", "2;calls;Program;X;2", "3;calls;Program;Y;1"}));
    QCOMPARE(complete.engine.ImpactDoc.FormatText(-1, false),
             crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"3\">",
                   "  <Program Name=\"A\" >",
                   "    <calls>",
                   "      <Program Name=\"B\" Distance=\"1\">",
                   "        <calls>",
                   "          <Program Name=\"C\" Distance=\"2\">",
                   "            <calls>",
                   "              <Program Name=\"X\" Ref=\"4\" Distance=\"3\"/>",
                   "            </calls>",
                   "          </Program>",
                   "        </calls>",
                   "      </Program>",
                   "      <Program Name=\"D\" Distance=\"1\">",
                   "        <calls>",
                   "          <Program Id=\"4\" Name=\"X\" Count=\"2\" Distance=\"2\">",
                   "            <calls>",
                   "              <Program Name=\"Y\" Distance=\"3\"></Program>",
                   "            </calls>",
                   "          </Program>",
                   "        </calls>",
                   "      </Program>",
                   "    </calls>",
                   "  </Program>",
                   "</Impact_tree>"}));
    // One level, one batch of rows: the steps are the entities of the levels short of the depth.
    QCOMPARE(complete.rows.fetched, QStringList({"1 A", "1 B", "1 D", "1 C", "1 X"}));

    SqlRig<> earlier(rows, 1, QStringLiteral("A"), 3);
    earlier.engine.Walk = TImpactWalk::DepthFirst;
    QCOMPARE(earlier.run(TImpactDirection::Forward), QStringLiteral("ok"));
    QCOMPARE(earlier.engine.CsvLines(TCsvForm::File),
             QStringList({ImpactCsvHeader, "0;;Program;A;1", "1;calls;Program;B;1", "1;calls;Program;D;1",
                          "2;calls;Program;C;1", "3;calls;Program;X;2"}));
}

QTEST_GUILESS_MAIN(TestImpactLevelWalk)
#include "tst_ImpactLevelWalk.moc"
