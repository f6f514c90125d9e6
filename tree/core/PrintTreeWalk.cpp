/*
 * Turns a tree, given as a flat list of nodes in display order, into text items and a character
 * matrix that says where its connector lines run. The first pass finds the deepest level, which
 * fixes the matrix width, so the matrix can only be laid out after it. The second pass runs from
 * the last node to the first, because only the nodes below show whether a node has a later
 * sibling.
 */
#include "tree/core/PrintTreeWalk.h"

#include "base/ProgressSink.h"

#include <QDir>
#include <QScopeGuard>

QString TPrintTreeWalk::ReportTitle(const QString& databasePath)
{
    QString dir = QDir::fromNativeSeparators(databasePath);
    // "C:/data/base/" gives "base"; with the slash left on, the name would come out empty. A path
    // without a slash is taken whole, since lastIndexOf then gives -1.
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return QStringLiteral("Quorvane printout from ") + dir.mid(dir.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TPrintTreeWalk::StartCaption(int count, const QString& firstCaption)
{
    return QStringLiteral("Start printing %1 records from node %2 ")
        .arg(QString::number(count), firstCaption);
}

QString TPrintTreeWalk::SecondPhaseCaption(int count)
{
    return QStringLiteral("2. phase, number of tree nodes is %1.").arg(count);
}

char TPrintTreeWalk::Cell(int row, int column) const
{
    if (row < 0 || row >= NodeCount() || column < 1 || column > Columns())
        return '0';
    return m_matrix[row * Columns() + column - 1];
}

QString TPrintTreeWalk::Row(int row) const
{
    return QString::fromLatin1(m_matrix.mid(row * Columns(), Columns()));
}

bool TPrintTreeWalk::Run(const std::vector<TWalkNode>& nodes, ProgressSink& progress)
{
    m_nodes.clear();
    m_items.clear();
    m_matrix.clear();
    m_maxLevel = 0;
    if (nodes.empty())
        return false;
    const auto done = qScopeGuard([&progress] {
        progress.SetEstimateInterval(0);
        progress.HideProgress();
    });
    const int count = static_cast<int>(nodes.size());

    // 1. The line items and the deepest level.
    progress.StartProgress(count, StartCaption(count, nodes.front().Caption));
    progress.SetOnBreak({});
    m_items.reserve(count);
    for (const TWalkNode& n : nodes) {
        m_items << QString::asprintf("%1.1d%2.2d", n.State, n.Level) + n.Caption;
        m_maxLevel = std::max(m_maxLevel, n.Level);
        progress.StepProgress();
    }
    // Cell checks rows against m_nodes, so the nodes must be in place before the second pass.
    m_nodes = nodes;

    // 2. Backwards from the last node: each node's own mark at its level, the continuation of
    // a level down through the descendants of the previous sibling, the connector kinds.
    m_matrix = QByteArray(qsizetype(count) * Columns(), '0');
    set(count - 1, 1, '1');
    progress.SetEstimateInterval(100);
    progress.StartProgressNoCount(count, SecondPhaseCaption(count));
    progress.StepProgressBackAndForth(true);
    for (int i = count - 1; i >= 0; --i) {
        const int level = m_nodes[i].Level;
        set(i, level + 2, '1');
        if (i > 0) {
            const int p = i - 1;
            // With levels 0, 1, 2, 1 the last node marks row 2 as a last child, draws level 1
            // through it and gives row 1 the "3". The test for "3" in the other branch keeps that
            // mark when row 2 meets its parent.
            if (m_nodes[p].Level > level) {
                set(p, 1, '1');
                int j = p;
                for (; j >= 0 && m_nodes[j].Level > level; --j) {
                    set(j, level + 2, '1');
                    progress.StepProgressBackAndForth(false);
                }
                if (j >= 0 && m_nodes[j].Level == level)
                    set(j, 1, '3');
            } else if (m_nodes[p].Level == level - 1 && Cell(p, 1) != '3') {
                set(p, 1, '1');
            }
        }
        progress.StepProgressBackAndForth(false);
    }

    // 3. Each row's own mark goes: what stays are the lines of its ancestors' levels.
    progress.StartProgress(count, QStringLiteral("3. phase"));
    progress.SetEstimateInterval(0);
    for (int i = 0; i < count; ++i) {
        // The own mark is the rightmost "1", since continuation marks on a row belong to shallower
        // levels.
        for (int c = Columns(); c >= 2; --c) {
            if (Cell(i, c) == '1') {
                set(i, c, '0');
                break;
            }
        }
        progress.StepProgress();
    }
    return true;
}
