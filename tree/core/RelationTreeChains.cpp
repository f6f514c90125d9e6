// The roots the path finder's chains become: TRelationTree::AddChainRoot.
#include "tree/core/RelationTree.h"

#include "store/BDE_Data.h"
#include "store/PreparedStatement.h"
#include "tree/core/TreeObserver.h"

// The rows must join up, each row's source being the target of the row before; nothing here
// compares them. For A -5-> B and B -7-> C the tree becomes A at level 0, group 5 at level 1, B at
// 2, group 7 at 3 and C at 4: entities sit at even levels, groups at odd ones.
TTreeNode* TRelationTree::AddChainRoot(const std::vector<TRelationRow>& chain)
{
    // Cleared before the empty test, so that an empty chain does not leave the record of an
    // earlier building behind.
    m_lastBuilt.reset();
    m_lastBuiltNode = nullptr;
    if (chain.empty())
        return nullptr;
    const TRelationRow& first = chain.front();
    const TMyRec rootRec = buildRecord(first, Forwards);

    // One node appended and announced to the observer.
    auto attach = [this](TTreeNode* parent, std::unique_ptr<TTreeNode> node) {
        // The new node goes last, so the count before the append is its row number.
        const int row = parent->ChildCount();
        if (m_observer)
            m_observer->RowsAboutToBeInserted(observed(parent), row, row);
        TTreeNode* n = parent->appendChild(std::move(node));
        if (m_observer)
            m_observer->RowsInserted(observed(parent), row, row);
        return n;
    };

    // The root as a root of its first row is built: that row's group and entity, the root's
    // other relations as closed groups. It is announced with its subtree.
    std::unique_ptr<TTreeNode> made(
        new TTreeNode(0, EntityCaption(typeName(first.SourceType), first.SourceName), rootRec));
    // Groups made here go into the detached root and the observer hears nothing of them yet. It
    // must not be called once made has been moved into the tree.
    auto addGroup = [&](const QString& caption, quint8 direction, qint32 relation) {
        std::unique_ptr<TTreeNode> g(new TTreeNode(1, caption, TRelationGroupRec{direction, relation}));
        return made->appendChild(std::move(g));
    };
    TTreeNode* group = addGroup(m_dm.RelationLongName(first.Relation), Forwards, first.Relation);
    // The flag is set directly because the view does not know this node yet; SetExpanded follows
    // once the root is attached.
    group->m_expanded = true;
    TTreeNode* entity = group->appendChild(std::unique_ptr<TTreeNode>(
        new TTreeNode(2, EntityCaption(typeName(first.TargetType), first.TargetName, first.TargetDescr),
                      buildRecord(first, Forwards))));
    m_lastBuiltNode = entity;
    {
        const auto s = m_statements.Select(m_statements.RootForwardGroupsSql(),
                                           {{QStringLiteral("Source_Name"), rootRec.NearName},
                                            {QStringLiteral("Source_Type"), rootRec.NearType},
                                            {QStringLiteral("AutoKey"), rootRec.AutoKey},
                                            {QStringLiteral("Relation"), rootRec.Relation}});
        while (s->Next()) {
            const qint32 relation = s->Value(0).toInt();
            addGroup(m_dm.RelationLongName(relation), Forwards, relation);
        }
    }
    {
        const auto s = m_statements.Select(m_statements.RootBackwardGroupsSql(),
                                           {{QStringLiteral("Target_name"), rootRec.NearName},
                                            {QStringLiteral("Target_Type"), rootRec.NearType}});
        while (s->Next()) {
            const qint32 relation = s->Value(0).toInt();
            addGroup(m_dm.RelationReverseName(relation), Backwards, relation);
        }
    }
    // The move hands over ownership, not the nodes themselves, so entity still points into the
    // tree afterwards.
    TTreeNode* root = attach(&m_top, std::move(made));
    SetExpanded(root, true);
    SetExpanded(entity->Parent(), true);

    // Each further step: its entity opened in place, the next entity under the group of the
    // row's relation (made when the view left it out).
    for (size_t i = 1; i < chain.size(); ++i) {
        const TRelationRow& row = chain[i];
        // Forced, because an entity of the chain may already be open elsewhere: the duplicate test
        // would select that node and leave this one without groups.
        openEntity(entity, true);
        group = nullptr;
        for (int c = 0; c < entity->ChildCount() && !group; ++c) {
            const TRelationGroupRec* g = entity->Child(c)->GroupRecord();
            // The direction counts too, since a backward group can carry the same relation code.
            if (g && g->Direction == Forwards && g->Relation == row.Relation)
                group = entity->Child(c);
        }
        if (!group)
            group = attach(entity, std::unique_ptr<TTreeNode>(
                                       new TTreeNode(entity->Level() + 1, m_dm.RelationLongName(row.Relation),
                                                     TRelationGroupRec{Forwards, row.Relation})));
        entity = attach(group, std::unique_ptr<TTreeNode>(new TTreeNode(
                                   group->Level() + 1,
                                   EntityCaption(typeName(row.TargetType), row.TargetName, row.TargetDescr),
                                   buildRecord(row, Forwards))));
        m_lastBuiltNode = entity;
        SetExpanded(group->Parent(), true);
        SetExpanded(group, true);
    }
    // No opening was made for the last entity, so it is selected while still closed.
    requestSelection(entity);
    return root;
}
