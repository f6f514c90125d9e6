#pragma once

#include <QString>
#include <QtGlobal>

class TDM_BDE;
class TRelationTree;
class TTreeNode;

// Trees built without the windows (quorvane-cli): a root as the root selection window's
// "Add all related" builds it, and the opening of a tree level by level.

// Opens the data module's relation list (QBaseDB_L2) on every row of the entity as a source,
// all relations and all targets within the tree's view, ordered by relation, target type
// and target name, and builds a root from it with every row (AllRows). nullptr, and no root,
// when the entity is the source of no such row.
TTreeNode* AddAllRelatedRoot(TRelationTree& tree, TDM_BDE& dm, qint32 sourceType, const QString& sourceName);

// Follows the tree from the root in one direction (TRelationTree::Forwards or Backwards),
// depth entity levels deep. Level by level, every entity node of the level that stands under
// a group of that direction (the root first), in display order, is opened as a click opens
// it (the duplicate test included; the root itself is never opened), and then each of its
// groups of that direction. The groups of the other direction stay closed.
void OpenLevels(TRelationTree& tree, TTreeNode* root, quint8 direction, int depth);
