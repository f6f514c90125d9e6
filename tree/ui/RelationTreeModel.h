#pragma once

#include "tree/core/TreeObserver.h"

#include <QAbstractItemModel>
#include <QPixmap>

class TRelationTree;

// The item model of the relation tree: one column, the nodes' captions, and the state image
// (1: top element, 2: bottom element) as the decoration of a node that has one. It reads the
// nodes of the tree in place (an index's internal pointer is its TTreeNode) and follows the
// tree's changes as its observer; the tree's wishes to expand or select a node are passed on
// as signals for the view.
class TRelationTreeModel : public QAbstractItemModel, public TTreeObserver
{
    Q_OBJECT

public:
    // The size of a state image.
    static constexpr int StateImageWidth = 26;
    static constexpr int StateImageHeight = 16;

    // Observes tree from now on (and stops in the destructor).
    explicit TRelationTreeModel(TRelationTree& tree, QObject* parent = nullptr);
    ~TRelationTreeModel() override;

    TRelationTree& Tree() const { return m_tree; }
    // The node of an index; nullptr for the invalid index.
    static TTreeNode* NodeOf(const QModelIndex& index);
    QModelIndex IndexOf(const TTreeNode* node) const;

    // The picture of state image 1 (the green TOP tag) or 2 (the red no-entry sign); a null
    // pixmap for any other index.
    static QPixmap StateImage(int stateIndex);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // TTreeObserver
    void RowsAboutToBeInserted(TTreeNode* parent, int first, int last) override;
    void RowsInserted(TTreeNode* parent, int first, int last) override;
    void RowsAboutToBeRemoved(TTreeNode* parent, int first, int last) override;
    void RowsRemoved(TTreeNode* parent, int first, int last) override;
    void NodeChanged(TTreeNode* node) override;
    void ExpansionRequested(TTreeNode* node) override;
    void SelectionRequested(TTreeNode* node) override;

signals:
    // The view is to show the index expanded or collapsed.
    void ExpandIndex(const QModelIndex& index, bool expanded);
    // The view is to make the index its current, selected one.
    void SelectIndex(const QModelIndex& index);

private:
    TRelationTree& m_tree;
};
