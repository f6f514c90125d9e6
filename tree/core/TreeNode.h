#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <variant>
#include <vector>

// The record of a root or an entity node: one relation row, read forwards (Direction 0: the
// near end is the row's source) or backwards (Direction 1: the near end is the row's target).
// The near end lies towards the root; the far end is the entity the node shows. A root's
// record holds the whole row chosen as root, so its far end is that row's target.
struct TMyRec
{
    quint8 Direction = 0;
    qint32 AutoKey = 0;
    qint32 NearType = 0;
    QString NearName;
    qint32 Relation = 0;
    qint32 FarType = 0;
    QString FarName;
    QString FarDescr; // Target_Descr forwards, always "?" backwards

    bool operator==(const TMyRec&) const = default;
};

// The record of a relation group node: Direction 0 lists what the parent entity refers to by
// Relation, Direction 1 what refers to the parent entity by it.
struct TRelationGroupRec
{
    quint8 Direction = 0;
    qint32 Relation = -1; // -1 when made without a row

    bool operator==(const TRelationGroupRec&) const = default;
};

// The state images of an entity node or a root.
namespace TreeState {
inline constexpr int None = 0;
inline constexpr int Top = 1;    // nothing refers to it within the view
inline constexpr int Bottom = 2; // it refers to nothing within the view
} // namespace TreeState

// One node of the relation tree. The kind follows the level: a root at 0, relation groups at
// odd levels, entity nodes at even levels from 2. A node owns its children (in display order)
// and its record; a node read from a saved tree file has a caption only. Nodes are made,
// changed and removed by TRelationTree only; everything here reads.
class TTreeNode
{
public:
    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;
    ~TTreeNode();

    // The parent node; nullptr for a root.
    TTreeNode* Parent() const;
    // The row among the parent's children (a root: among the roots).
    int Row() const { return m_row; }
    int Level() const { return m_level; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    bool HasChildren() const { return !m_children.empty(); }
    TTreeNode* Child(int row) const { return m_children[static_cast<size_t>(row)].get(); }

    bool IsRoot() const { return m_level == 0; }
    bool IsGroup() const { return m_level % 2 == 1; }
    bool IsEntity() const { return m_level > 0 && m_level % 2 == 0; } // not a root

    const QString& Caption() const { return m_caption; }
    int StateIndex() const { return m_state; } // TreeState
    bool Expanded() const { return m_expanded; }

    bool HasRecord() const { return !std::holds_alternative<std::monostate>(m_record); }
    // The record of a root or entity node, of a group node; nullptr when the node has none
    // (or one of the other kind).
    const TMyRec* EntityRecord() const { return std::get_if<TMyRec>(&m_record); }
    const TRelationGroupRec* GroupRecord() const { return std::get_if<TRelationGroupRec>(&m_record); }

    // The entity the node stands for: (NearType, NearName) for a root, (FarType, FarName) for
    // every other entity node. False without an entity record.
    bool EntityOf(qint32& type, QString& name) const;

    // Whether a child carries exactly this caption (case-sensitive); constant time.
    bool HasChildCaption(const QString& caption) const;

private:
    friend class TRelationTree;
    using Record = std::variant<std::monostate, TMyRec, TRelationGroupRec>;

    TTreeNode(int level, QString caption, Record record);
    // Appends a child without telling anyone (the child's row and parent are set here).
    TTreeNode* appendChild(std::unique_ptr<TTreeNode> child);
    void noteChildCaption(const QString& caption);
    void dropChildCaption(const QString& caption);

    TTreeNode* m_parent = nullptr; // the tree's invisible top node for a root
    std::vector<std::unique_ptr<TTreeNode>> m_children;
    // Captions of the children of a group node with their counts: the caption test of an
    // opening without a walk over the children.
    std::unique_ptr<QHash<QString, int>> m_childCaptions;
    QString m_caption;
    Record m_record;
    int m_row = 0;
    int m_level = 0;
    quint8 m_state = TreeState::None;
    bool m_expanded = false;
};
