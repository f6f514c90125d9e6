/*
 * Corrects the target name of a stored relation row from its tree node, and works out what a new
 * relation added at a node starts with. A correction passes the editability check, then the
 * character check, then the database update, and the node is rebuilt only after the update has
 * succeeded. That order keeps the tree and the repository in step, because a refusal or database
 * error leaves by exception before the node is touched. Presets only read the node, its parent and
 * the long names.
 */
#include "tree/core/NodeEditing.h"

#include "base/TextRoutines.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationInserter.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tree/core/RelationTree.h"

#include <QSqlRecord>

TNodeEditing::TNodeEditing(TRelationTree& tree) : m_tree(tree) {}

bool TNodeEditing::TargetEditable(const TTreeNode* node)
{
    if (!node || !node->IsEntity() || !node->EntityRecord())
        return false;
    const TRelationGroupRec* group = node->Parent() ? node->Parent()->GroupRecord() : nullptr;
    return group && group->Direction == TRelationTree::Forwards;
}

void TNodeEditing::RenameTarget(qint32 autoKey, const QString& targetName)
{
    Engine& db = m_tree.DataModule().ParadoxDB();
    // min() holds each name lookup to one value even if a code is listed twice. A code with no
    // entry yields null, which enters the digest as an empty string.
    const QVariantMap key{{QStringLiteral("AutoKey"), autoKey}};
    // The short names as the code tables hold them: the words the import took the digest of.
    const QList<QSqlRecord> rows = db.SelectAll(
        QStringLiteral("select (select min(Type_SName) from Types_LDB where Type_Code = b.Source_Type), "
                       "b.Source_Name, "
                       "(select min(Relation_SName) from Relations_LDB where Relation_Code = b.Relation), "
                       "(select min(Type_SName) from Types_LDB where Type_Code = b.Target_Type) "
                       "from QuorvaneBaseDB b where b.AutoKey = :AutoKey"),
        key);
    if (rows.isEmpty())
        return;
    const QSqlRecord& r = rows.first();
    const QString hash = RelationInserter::AutoHash(r.value(0).toString(), r.value(1).toString(),
                                                    r.value(2).toString(), r.value(3).toString(), targetName);
    // Name and digest change in one statement, so a refused update leaves neither of them altered.
    db.Exec(QStringLiteral("update quorvanebasedb set target_name=:target_name, AutoHash=:AutoHash "
                           "where autokey=:autokey"),
            {{QStringLiteral("target_name"), targetName},
             {QStringLiteral("AutoHash"), hash},
             {QStringLiteral("autokey"), autoKey}});
}

bool TNodeEditing::ApplyNodeChange(TTreeNode* node, const QString& text)
{
    if (!TargetEditable(node))
        return false;
    // Works on a copy: the node keeps its old record if anything below throws.
    TMyRec record = *node->EntityRecord();
    record.FarName = TrimSet(text);
    const QString refused =
        RelationFile::UnstorableCharacterMessage(QStringLiteral("target name"), record.FarName);
    if (!refused.isEmpty())
        throw ENodeChangeRefused(refused);
    try {
        RenameTarget(record.AutoKey, record.FarName);
    } catch (const EDatabaseError& e) {
        // Only a duplicate is reworded for the user; other database errors pass on unchanged.
        if (!RelationInserter::IsKeyViolation(e.message()))
            throw;
        throw ENodeChangeRefused(
            QStringLiteral("%1 %2 %3 exists already")
                .arg(record.NearName, m_tree.DataModule().RelationLongName(record.Relation), record.FarName));
    }
    m_tree.RemoveChildren(node);
    // Keeps the part before the first " - ": "Person - Ann - note" renamed to Bob becomes "Person
    // - Bob".
    const QString caption =
        node->Caption().section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") + record.FarName;
    m_tree.ChangeEntityNode(node, caption, record);
    m_tree.OpenNode(node, false);
    return true;
}

TNewRelationPresets TNodeEditing::PresetsAt(const TTreeNode* node)
{
    TNewRelationPresets p;
    if (!node)
        return p;
    TDM_BDE& dm = m_tree.DataModule();
    if (const TMyRec* rec = node->EntityRecord()) {
        p.Applies = true;
        p.AtRoot = node->IsRoot();
        // A root shows the near end of its record, any other entity node the far end.
        p.SourceType = dm.TypeLongName(p.AtRoot ? rec->NearType : rec->FarType);
        p.SourceName = p.AtRoot ? rec->NearName : rec->FarName;
        return p;
    }
    const TRelationGroupRec* group = node->GroupRecord();
    const TTreeNode* parent = node->Parent();
    const TMyRec* owner = parent ? parent->EntityRecord() : nullptr;
    if (!group || group->Direction != TRelationTree::Forwards || !owner)
        return p;
    // The entity the group belongs to, and the group's own relation: the new row is one more
    // entry of the group, which is opened again afterwards.
    p.Applies = true;
    // The same near or far choice as above, made for the group's parent.
    p.SourceType = dm.TypeLongName(parent->IsRoot() ? owner->NearType : owner->FarType);
    p.SourceName = parent->IsRoot() ? owner->NearName : owner->FarName;
    p.Relation = dm.RelationLongName(group->Relation);
    return p;
}
