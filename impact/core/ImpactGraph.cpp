#include "impact/core/ImpactGraph.h"

#include "base/QuorvaneErrors.h"

#include <QHash>
#include <graphviz/gvc.h>

#include <algorithm>
#include <map>

namespace {

// A label line of at most this many characters, broken after a blank, "-" or "_" where
// one is near, so that long names make tall boxes rather than wide ones.
constexpr int LabelWidth = 24;

QStringList wrapped(const QString& text)
{
    QStringList lines;
    QString rest = text;
    while (rest.size() > LabelWidth + 4) { // a few characters more stay on the line
        int cut = LabelWidth;
        for (int i = LabelWidth; i > LabelWidth / 2; --i) {
            const QChar c = rest.at(i - 1);
            if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')) {
                cut = i;
                break;
            }
        }
        lines.append(rest.left(cut).trimmed());
        rest = rest.mid(cut);
    }
    lines.append(rest);
    return lines;
}

// A DOT string: the text in double quotes with quotes and backslashes escaped; lines are
// joined with the centred line break "\n".
QString quoted(const QStringList& lines)
{
    QStringList escaped;
    for (QString line : lines) {
        line.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        line.replace(QLatin1Char('"'), QLatin1String("\\\""));
        escaped.append(line);
    }
    return QLatin1Char('"') + escaped.join(QLatin1String("\\n")) + QLatin1Char('"');
}

} // namespace

TImpactGraph TImpactGraph::FromRun(const TImpactEngine& engine)
{
    TImpactGraph graph;
    graph.m_direction = engine.Direction();
    TImpactNames& names = engine.Names();
    graph.m_nodes.push_back({names.TypeLongName(engine.StartType), engine.StartName, 0});
    QHash<QString, int> nodeOfEntity; // "type;name" -> node, for the lookups below
    nodeOfEntity.insert(QString::number(engine.StartType) + QLatin1Char(';') + engine.StartName, 0);

    // The entity elements by token (the result each stands for), and by Id for the references
    // that point to them.
    const TMyXMLNodeList& doc = engine.ImpactDoc;
    QHash<int, size_t> resultAt;
    QHash<QString, int> tokenOfId;
    for (size_t r = 0; r < engine.NodeKeys.size() && r < engine.Results.size(); ++r) {
        const TImpactElement& element = engine.NodeKeys[r];
        if (element.Token < 0)
            continue;
        resultAt.insert(element.Token, r);
        tokenOfId.insert(QString::number(element.Id), element.Token);
    }

    // The document lists an entity's relation groups under it, two levels down: the node of
    // the last entity element of each level is the parent of the entities two levels below.
    std::vector<int> entityAtLevel(2, 0);
    for (int i = 0; i < doc.Count(); ++i) {
        const TMyXMLToken token = doc.Item(i);
        const int level = token->Level();
        if (level < 3 || level % 2 == 0 || level - 2 >= static_cast<int>(entityAtLevel.size()))
            continue;
        bool revisit = false;
        auto result = resultAt.constFind(i);
        if (result == resultAt.cend()) {
            const int target = tokenOfId.value(token->GetAttribute(QStringLiteral("Ref")), -1);
            result = resultAt.constFind(target);
            if (result == resultAt.cend())
                continue;
            revisit = true;
        }
        const TRelationObj& entityResult = engine.Results[*result];
        const int relation = entityResult.Relation;
        const int type = entityResult.EntityType;
        const QString& name = entityResult.EntityName;
        const int distance = token->GetAttribute(QStringLiteral("Distance")).toInt();
        const QString entity = QString::number(type) + QLatin1Char(';') + name;
        int node = nodeOfEntity.value(entity, -1);
        if (node < 0) {
            node = static_cast<int>(graph.m_nodes.size());
            graph.m_nodes.push_back({names.TypeLongName(type), name, distance});
            nodeOfEntity.insert(entity, node);
        } else {
            graph.m_nodes[static_cast<size_t>(node)].distance =
                std::min(graph.m_nodes[static_cast<size_t>(node)].distance, distance);
        }
        graph.addEdge(
            {entityAtLevel[static_cast<size_t>(level - 2)], node, engine.RelationName(relation), revisit});
        if (!revisit) {
            entityAtLevel.resize(static_cast<size_t>(level + 1), 0);
            entityAtLevel[static_cast<size_t>(level)] = node;
        }
    }
    return graph;
}

void TImpactGraph::addEdge(const Edge& edge)
{
    // A relation walked again (from the start entity met once more) stays one edge; it is
    // drawn as a reference only when every walk of it was one.
    const QString key = QString::number(edge.from) + QLatin1Char(';') + QString::number(edge.to) +
                        QLatin1Char(';') + edge.label;
    const auto known = m_edgeIndex.constFind(key);
    if (known != m_edgeIndex.cend()) {
        Edge& first = m_edges[static_cast<size_t>(*known)];
        first.revisit = first.revisit && edge.revisit;
        return;
    }
    m_edgeIndex.insert(key, static_cast<int>(m_edges.size()));
    m_edges.push_back(edge);
}

int TImpactGraph::levelsShown(int maxNodes) const
{
    std::map<int, int> perDistance;
    for (const Node& node : m_nodes)
        ++perDistance[node.distance];
    int shown = 0;
    int level = 0;
    for (const auto& [distance, count] : perDistance) {
        if (distance > 0 && shown + count > maxNodes)
            break;
        shown += count;
        level = distance;
    }
    return level;
}

int TImpactGraph::neighboursShown(int maxNodes) const
{
    if (levelsShown(maxNodes) > 0)
        return 0;
    const auto neighbours =
        std::count_if(m_nodes.begin(), m_nodes.end(), [](const Node& n) { return n.distance == 1; });
    // The start and the "more" node count against the limit too.
    return neighbours == 0 || maxNodes < 3 ? 0 : maxNodes - 2;
}

int TImpactGraph::LeftOut(int maxNodes) const
{
    return beyond(levelsShown(maxNodes)) - neighboursShown(maxNodes);
}

int TImpactGraph::beyond(int level) const
{
    return static_cast<int>(
        std::count_if(m_nodes.begin(), m_nodes.end(), [level](const Node& n) { return n.distance > level; }));
}

QString TImpactGraph::Dot(int maxNodes) const
{
    const int level = levelsShown(maxNodes);
    const int neighbours = neighboursShown(maxNodes);
    const int leftOut = beyond(level) - neighbours;
    // Which nodes are drawn: the levels shown whole, then the first neighbours that fit.
    std::vector<bool> shown(m_nodes.size());
    int neighboursLeft = neighbours;
    int moreNeighbours = 0;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        shown[i] = m_nodes[i].distance <= level || (m_nodes[i].distance == 1 && neighboursLeft-- > 0);
        if (!shown[i] && m_nodes[i].distance == 1)
            ++moreNeighbours;
    }
    QString dot = QStringLiteral("digraph impact {\n");
    // References to entities met before weigh nothing in the layout, which follows the walk's own
    // tree; they are drawn grey across it.
    dot += QStringLiteral("  graph [rankdir=%1, fontname=\"Helvetica\", fontsize=11, labelloc=t")
               .arg(m_direction == TImpactDirection::Forward ? QLatin1String("LR") : QLatin1String("RL"));
    if (neighbours > 0)
        dot += QStringLiteral(", label=%1")
                   .arg(quoted({QStringLiteral("%1 entities are not shown").arg(leftOut)}));
    else if (leftOut > 0)
        dot += QStringLiteral(", label=%1")
                   .arg(quoted({QStringLiteral("%1 entities beyond level %2 are not shown")
                                    .arg(QString::number(leftOut), QString::number(level))}));
    dot += QStringLiteral("];\n"
                          "  node [shape=box, style=rounded, fontname=\"Helvetica\", fontsize=10];\n"
                          "  edge [fontname=\"Helvetica\", fontsize=9];\n");
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        if (!shown[i])
            continue;
        dot += QStringLiteral("  n%1 [label=%2")
                   .arg(QString::number(i), quoted(wrapped(node.type) + wrapped(node.name)));
        if (i == 0)
            dot += QStringLiteral(", style=\"rounded,filled,bold\", fillcolor=\"#fde9a9\"");
        dot += QStringLiteral("];\n");
    }
    if (neighbours > 0)
        dot += QStringLiteral("  more [label=%1, style=\"rounded,dashed\"];\n  n0 -> more [style=dashed];\n")
                   .arg(quoted({QStringLiteral("%1 more").arg(moreNeighbours)}));
    for (const Edge& edge : m_edges) {
        if (!shown[static_cast<size_t>(edge.from)] || !shown[static_cast<size_t>(edge.to)])
            continue;
        dot += QStringLiteral("  n%1 -> n%2 [label=%3%4];\n")
                   .arg(QString::number(edge.from), QString::number(edge.to), quoted(wrapped(edge.label)),
                        edge.revisit
                            ? QStringLiteral(", style=dashed, color=\"#8c8c8c\", fontcolor=\"#6e6e6e\", "
                                             "weight=0")
                            : QString());
    }
    dot += QStringLiteral("}\n");
    return dot;
}

namespace {

QString g_graphvizError; // what the library reported while reading the last text

int keepGraphvizError(char* message)
{
    g_graphvizError += QString::fromUtf8(message);
    return 0;
}

} // namespace

QByteArray RenderDotAsSvg(const QString& dot)
{
    g_graphvizError.clear();
    agseterrf(keepGraphvizError);
    GVC_t* context = gvContext();
    const QByteArray text = dot.toUtf8();
    Agraph_t* graph = agmemread(text.constData());
    if (!graph) {
        gvFreeContext(context);
        throw EQuorvaneError(
            QStringLiteral("The picture cannot be drawn: %1").arg(g_graphvizError.trimmed()));
    }
    QByteArray svg;
    if (gvLayout(context, graph, "dot") == 0) {
        char* data = nullptr;
        unsigned int length = 0;
        if (gvRenderData(context, graph, "svg", &data, &length) == 0)
            svg = QByteArray(data, static_cast<qsizetype>(length));
        gvFreeRenderData(data);
        gvFreeLayout(context, graph);
    }
    agclose(graph);
    gvFreeContext(context);
    if (svg.isEmpty())
        throw EQuorvaneError(
            QStringLiteral("The picture cannot be drawn: %1").arg(g_graphvizError.trimmed()));
    return svg;
}
