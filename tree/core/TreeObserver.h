#pragma once

class TTreeNode;

// What the relation tree tells the view over it (the tree panel's item model). Insertions and
// removals come in pairs around the change, in the order QAbstractItemModel's begin/end
// calls want them; parent nullptr stands for the top level (the roots). The rows first..last
// are consecutive children of parent; a batch of children appended by one opening is one
// pair. Calls arrive on the thread that changes the tree; an observer must not throw and
// must not change the tree from inside a call.
class TTreeObserver
{
public:
    virtual ~TTreeObserver() = default;

    virtual void RowsAboutToBeInserted(TTreeNode* parent, int first, int last) = 0;
    virtual void RowsInserted(TTreeNode* parent, int first, int last) = 0;
    // The nodes are still in place; after RowsRemoved they (and their descendants) are gone.
    virtual void RowsAboutToBeRemoved(TTreeNode* parent, int first, int last) = 0;
    virtual void RowsRemoved(TTreeNode* parent, int first, int last) = 0;
    // The node's state image or caption changed.
    virtual void NodeChanged(TTreeNode* node) = 0;
    // The tree wants the node shown expanded or collapsed (TTreeNode::Expanded says which).
    virtual void ExpansionRequested(TTreeNode* node) = 0;
    // The tree wants the node selected: a new root after it was built, the node found by the
    // duplicate test.
    virtual void SelectionRequested(TTreeNode* node) = 0;
};
