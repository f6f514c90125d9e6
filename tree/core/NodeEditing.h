#pragma once

#include "base/QuorvaneErrors.h"

#include <QString>
#include <QtGlobal>

class TRelationTree;
class TTreeNode;

// What the new relation window starts with when it is opened at a node: the source type and
// name of the entity the node stands for and, at a forward group, the group's relation.
struct TNewRelationPresets
{
    bool Applies = false; // false: the node offers nothing to add at; the window is not shown
    bool AtRoot = false;  // a root: rebuilt with all its relations afterwards
    QString SourceType;   // type long name
    QString SourceName;
    QString Relation; // relation long name; empty: none preset

    bool operator==(const TNewRelationPresets&) const = default;
};

// A correction that was refused: the message says why in the program's words, and nothing
// changed (neither the repository nor the node).
class ENodeChangeRefused : public EQuorvaneError
{
public:
    using EQuorvaneError::EQuorvaneError;
};

// The changes the tree makes to the repository from a node: the correction of the target name
// of the row behind a forward entity node ("Apply changes" of the details box), and the
// presets of a new relation added at a node.
class TNodeEditing
{
public:
    explicit TNodeEditing(TRelationTree& tree);

    // An entity node with a record whose parent group is a forward group: its row's target is
    // the entity it shows. Roots, entities reached backwards and groups cannot be changed.
    static bool TargetEditable(const TTreeNode* node);

    // Gives the row a new target name and the AutoHash of its five names with that name, the
    // digest an import of the corrected line would store. Raises EDatabaseError; when the
    // repository holds that relation already the unique index refuses it ("Key violation")
    // and nothing changes.
    void RenameTarget(qint32 autoKey, const QString& targetName);

    // "Apply changes": for an editable node, the row's target becomes the text without blanks
    // and control characters at its ends, the node loses its children, its caption becomes
    // "<type> - <new name>" (without a description suffix) and it is opened again. True when
    // the node was changed; false for any other node. A failure of the update raises before
    // the node changes: ENodeChangeRefused when the name holds a line break, ";" or NUL, or
    // when the repository holds the corrected relation already ("<source> <relation>
    // <target> exists already"); EDatabaseError for any other failure.
    bool ApplyNodeChange(TTreeNode* node, const QString& text);

    // The presets for a new relation at the node (see TNewRelationPresets).
    TNewRelationPresets PresetsAt(const TTreeNode* node);

private:
    TRelationTree& m_tree;
};
