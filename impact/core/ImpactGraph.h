#pragma once

#include "impact/core/ImpactEngine.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

// The result of an impact run as a directed graph: one node per entity of the result (the
// same type and name reached through two relations is one node), one edge per relation
// walked, references to entities met before included. Edges point the way the walk went:
// forwards from an entity to what it refers to, backwards from an entity to what refers to
// it, labelled with the relation's long name or reverse name as the result lines are.
class TImpactGraph
{
public:
    struct Node
    {
        QString type; // type long name
        QString name;
        int distance = 0;
    };
    struct Edge
    {
        int from = 0; // node indexes
        int to = 0;
        QString label;
        bool revisit = false; // a reference to an entity that the walk had met before
    };

    // The start entity is node 0.
    static TImpactGraph FromRun(const TImpactEngine& engine);

    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<Edge>& Edges() const { return m_edges; }
    TImpactDirection Direction() const { return m_direction; }

    // Graphviz DOT text, the start entity's node first. A graph of more than
    // maxNodes nodes shows the levels nearest the start that fit, whole, and says in the graph's
    // label how many entities were left out. When the start's own neighbours do not fit, the
    // first of them are shown and a node "N more" stands for the rest.
    QString Dot(int maxNodes = DefaultMaxNodes) const;
    // How many nodes Dot(maxNodes) leaves out.
    int LeftOut(int maxNodes = DefaultMaxNodes) const;

    static constexpr int DefaultMaxNodes = 2000;

private:
    int levelsShown(int maxNodes) const; // the highest distance shown whole
    // How many of the start's neighbours are shown when they do not fit whole: 0 when they do.
    int neighboursShown(int maxNodes) const;
    int beyond(int level) const; // the nodes further than level from the start
    void addEdge(const Edge& edge);

    TImpactDirection m_direction = TImpactDirection::Forward;
    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    QHash<QString, int> m_edgeIndex; // "from;to;label" -> edge
};

// Lays a DOT text out with the dot layout of the Graphviz library and renders it as SVG, in
// memory, with no process started. Raises EQuorvaneError when the text is no graph.
QByteArray RenderDotAsSvg(const QString& dot);
