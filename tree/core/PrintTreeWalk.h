#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class ProgressSink;

// One node of a tree as the print walk sees it, in display order (each root followed by its
// descendants, depth first): its level (0 for a root), its state image (0 none, 1 top, 2
// bottom) and its caption. Any tree can be given this way, the impact result tree too.
struct TWalkNode
{
    int Level = 0;
    int State = 0;
    QString Caption;
};

// The listing of a whole tree with connector lines, computed in three passes over the nodes:
// the line items and the deepest level, the connector and continuation marks of every row
// (walking backwards), and the removal of each row's own mark. The result is one row of
// MaxLevel + 3 characters per node:
//   column 1       "1" the node is the last child of its parent (or the last root): the
//                  connector turns into the node; "3" it has descendants and a later
//                  sibling; "0" any other node (both draw the through connector);
//   column L + 2   "1" a vertical continuation line is drawn at level L on this row.
// Each pass reports to the progress sink; a confirmed break raises ESilentAbort there.
class TPrintTreeWalk
{
public:
    // Runs the walk; false, and nothing computed, for an empty tree. Whatever the end, the
    // sink's estimate interval is 0 and the sink hidden afterwards.
    bool Run(const std::vector<TWalkNode>& nodes, ProgressSink& progress);

    int NodeCount() const { return static_cast<int>(m_nodes.size()); }
    const std::vector<TWalkNode>& Nodes() const { return m_nodes; }
    // Format "%1.1d%2.2d%s": state, level in two digits, caption.
    const QStringList& LineItems() const { return m_items; }
    int MaxLevel() const { return m_maxLevel; }
    int Columns() const { return m_maxLevel + 3; }
    // The matrix, row after row.
    const QByteArray& LineMatrix() const { return m_matrix; }
    // One cell; column counts from 1.
    char Cell(int row, int column) const;
    QString Row(int row) const;
    // Column 1 of the row says "1": the connector to a last child.
    bool IsLastConnector(int row) const { return Cell(row, 1) == '1'; }
    // A continuation line at level (from 0) on the row.
    bool HasContinuation(int row, int level) const { return Cell(row, level + 2) == '1'; }

    // "Quorvane printout from " and the last component of the repository directory.
    static QString ReportTitle(const QString& databasePath);
    static QString StartCaption(int count, const QString& firstCaption);
    static QString SecondPhaseCaption(int count);

private:
    void set(int row, int column, char c) { m_matrix[row * Columns() + column - 1] = c; }

    std::vector<TWalkNode> m_nodes;
    QStringList m_items;
    QByteArray m_matrix;
    int m_maxLevel = 0;
};
