/*
 * Makes tree nodes, links them under their parents and answers questions about a node from its
 * level and record. appendChild sets a child's parent and row and counts its caption before taking
 * ownership. Those counts exist for group nodes alone, so HasChildCaption asks the hash there and
 * walks the children elsewhere.
 */
#include "tree/core/TreeNode.h"

TTreeNode::TTreeNode(int level, QString caption, Record record)
    : m_caption(std::move(caption)), m_record(std::move(record)), m_level(level)
{
    if (IsGroup())
        m_childCaptions = std::make_unique<QHash<QString, int>>();
}

TTreeNode::~TTreeNode() = default;

TTreeNode* TTreeNode::Parent() const
{
    // A root hangs under a top node with a negative level, which is never handed out.
    return m_parent && m_parent->m_level >= 0 ? m_parent : nullptr;
}

bool TTreeNode::EntityOf(qint32& type, QString& name) const
{
    const TMyRec* rec = EntityRecord();
    if (!rec)
        return false;
    if (IsRoot()) {
        type = rec->NearType;
        name = rec->NearName;
    } else {
        type = rec->FarType;
        name = rec->FarName;
    }
    return true;
}

bool TTreeNode::HasChildCaption(const QString& caption) const
{
    if (m_childCaptions)
        return m_childCaptions->contains(caption);
    for (const auto& child : m_children)
        if (child->m_caption == caption)
            return true;
    return false;
}

TTreeNode* TTreeNode::appendChild(std::unique_ptr<TTreeNode> child)
{
    child->m_parent = this;
    child->m_row = ChildCount();
    noteChildCaption(child->m_caption);
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

void TTreeNode::noteChildCaption(const QString& caption)
{
    if (m_childCaptions)
        ++(*m_childCaptions)[caption];
}

void TTreeNode::dropChildCaption(const QString& caption)
{
    if (!m_childCaptions)
        return;
    const auto it = m_childCaptions->find(caption);
    // A caption carried by two children goes from 2 to 1 and is still found; at 0 its entry is
    // erased.
    if (it != m_childCaptions->end() && --it.value() <= 0)
        m_childCaptions->erase(it);
}
