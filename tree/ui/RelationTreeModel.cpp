/*
 * Presents the relation tree to a Qt view without copying it: each index carries a pointer to its
 * node, and rows, parents and captions are read from the tree on demand. In the other direction
 * the tree reports its changes to this model as its observer, and the model turns them into Qt's
 * begin/end calls and signals. The null node and the invalid index stand for each other
 * throughout, as the parent of the top-level nodes.
 */
#include "tree/ui/RelationTreeModel.h"

#include "tree/core/RelationTree.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

TRelationTreeModel::TRelationTreeModel(TRelationTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree)
{
    m_tree.SetObserver(this);
}

// The tree must outlive the model: it is used here once more, to drop the pointer through which it
// would otherwise go on calling a destroyed observer.
TRelationTreeModel::~TRelationTreeModel()
{
    m_tree.SetObserver(nullptr);
}

TTreeNode* TRelationTreeModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

// The row is asked from the node at each call, so the index fits the node's present place among
// its siblings.
QModelIndex TRelationTreeModel::IndexOf(const TTreeNode* node) const
{
    return node ? createIndex(node->Row(), 0, const_cast<TTreeNode*>(node)) : QModelIndex();
}

QModelIndex TRelationTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TTreeNode* p = NodeOf(parent);
    // The bounds are checked before Child() is called. For an invalid parent p is null, and the
    // rows are the top-level nodes.
    if (column != 0 || row < 0 || row >= m_tree.ChildCount(p))
        return QModelIndex();
    return createIndex(row, 0, m_tree.Child(p, row));
}

QModelIndex TRelationTreeModel::parent(const QModelIndex& child) const
{
    const TTreeNode* node = NodeOf(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TRelationTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return m_tree.ChildCount(NodeOf(parent));
}

int TRelationTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TRelationTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant TRelationTreeModel::data(const QModelIndex& index, int role) const
{
    const TTreeNode* node = NodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return node->Caption();
    case Qt::DecorationRole:
        if (node->StateIndex() != TreeState::None)
            return StateImage(node->StateIndex());
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TRelationTreeModel::flags(const QModelIndex& index) const
{
    // Captions are not edited in place.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- Observer ----------------------------------------------------------------------------------

void TRelationTreeModel::RowsAboutToBeInserted(TTreeNode* parent, int first, int last)
{
    // Must run before the tree changes, with RowsInserted() after it, or the view's persistent
    // indexes go wrong. Both ends are included: one new row at position 3 has first and last 3.
    beginInsertRows(IndexOf(parent), first, last);
}

void TRelationTreeModel::RowsInserted(TTreeNode*, int, int)
{
    endInsertRows();
}

void TRelationTreeModel::RowsAboutToBeRemoved(TTreeNode* parent, int first, int last)
{
    beginRemoveRows(IndexOf(parent), first, last);
}

void TRelationTreeModel::RowsRemoved(TTreeNode*, int, int)
{
    endRemoveRows();
}

void TRelationTreeModel::NodeChanged(TTreeNode* node)
{
    const QModelIndex i = IndexOf(node);
    // Without a list of roles the signal covers them all, so both caption and state image are read
    // again.
    emit dataChanged(i, i);
}

void TRelationTreeModel::ExpansionRequested(TTreeNode* node)
{
    // Passes on the state the node has now, so the tree has to set Expanded() before it asks.
    emit ExpandIndex(IndexOf(node), node->Expanded());
}

void TRelationTreeModel::SelectionRequested(TTreeNode* node)
{
    emit SelectIndex(IndexOf(node));
}

// ---- State images ------------------------------------------------------------------------------

namespace {
QPixmap drawTopTag()
{
    QPixmap pm(TRelationTreeModel::StateImageWidth, TRelationTreeModel::StateImageHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A tag pointing right: a rectangle ending in an arrow head.
    const QPolygonF tag({{0.5, 1.5}, {19.5, 1.5}, {25.5, 8.0}, {19.5, 14.5}, {0.5, 14.5}});
    p.setPen(QPen(QColor(0, 100, 0), 1));
    p.setBrush(QColor(0, 170, 0));
    p.drawPolygon(tag);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box ends at x = 20, where the arrow head begins, so the word is centred on the
    // rectangle and not on the whole tag.
    p.drawText(QRectF(1, 1, 19, 14), Qt::AlignCenter, QStringLiteral("TOP"));
    return pm;
}

QPixmap drawNoEntry()
{
    QPixmap pm(TRelationTreeModel::StateImageWidth, TRelationTreeModel::StateImageHeight);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A red disc with a white bar, centred in the picture.
    const QRectF disc(5.5, 0.5, 15, 15);
    p.setPen(QPen(QColor(140, 0, 0), 1));
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 6.5, 9, 3));
    return pm;
}
} // namespace

QPixmap TRelationTreeModel::StateImage(int stateIndex)
{
    if (stateIndex == TreeState::Top) {
        // Drawn at the first request and then kept: a QPixmap needs a running GUI application, and
        // data() asks for the image at every repaint. Copies share the pixels.
        static const QPixmap top = drawTopTag();
        return top;
    }
    if (stateIndex == TreeState::Bottom) {
        static const QPixmap bottom = drawNoEntry();
        return bottom;
    }
    return {};
}
