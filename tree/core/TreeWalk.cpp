/*
 * Builds a root from the rows of one entity and then opens the tree breadth first from it.
 * AddAllRelatedRoot borrows the data module's shared query and closes it on success and on
 * failure. OpenLevels holds the entity nodes of one level in a list and gathers those of the next
 * while opening groups.
 */
#include "tree/core/TreeWalk.h"

#include "store/BDE_Data.h"
#include "tree/core/RelationTree.h"

#include <vector>

TTreeNode* AddAllRelatedRoot(TRelationTree& tree, TDM_BDE& dm, qint32 sourceType, const QString& sourceName)
{
    Query& q = *dm.QBaseDB_L2;
    q.Close();
    q.SetSQL(QStringLiteral(
                 "select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr  "
                 "from quorvanebasedb ") +
             QStringLiteral(" where Source_Type=%1 ").arg(sourceType) + tree.ViewFilters().TargetTypeFilter +
             QStringLiteral(" and Source_Name=:Source_Name ") +
             QStringLiteral(" order by Relation,Target_Type,Target_Name "));
    // Bound as a parameter, so a quote in the name cannot end the SQL text early.
    q.SetParam(QStringLiteral("Source_Name"), sourceName);
    TTreeNode* root = nullptr;
    try {
        q.Open();
        root = tree.AddRootFromRelationQuery(q, TRelationTree::RootMode::AllRows);
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
    return root;
}

void OpenLevels(TRelationTree& tree, TTreeNode* root, quint8 direction, int depth)
{
    if (!root)
        return;
    std::vector<TTreeNode*> level{root};
    for (int step = 0; step < depth && !level.empty(); ++step) {
        std::vector<TTreeNode*> next;
        for (TTreeNode* entity : level) {
            if (!entity->IsRoot())
                tree.OpenNode(entity, false);
            // The children are counted after the opening, which is what adds the groups.
            for (int i = 0; i < entity->ChildCount(); ++i) {
                TTreeNode* group = entity->Child(i);
                const TRelationGroupRec* rec = group->GroupRecord();
                if (!rec || rec->Direction != direction)
                    continue;
                tree.OpenNode(group, false);
                for (int j = 0; j < group->ChildCount(); ++j)
                    next.push_back(group->Child(j));
            }
        }
        // With depth 2 the root's groups are opened, then the entities in them and their groups;
        // the entities found last stay closed.
        level = std::move(next);
    }
}
