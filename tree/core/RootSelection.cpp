/*
 * Builds the SQL with which a root entity is picked: first the contents of the search combos, then
 * two linked lists of base names and their relations. Conditions are assembled as text fragments
 * that each bring their own " and ", so they can be appended to any statement that already has a
 * where clause. OpenLists opens the source list before the relation list, because the latter takes
 * its :Source_Name from the current source row. SetRelationListFor cuts that link for one
 * reopening and binds a name of its own. The two lists are the data module's queries, so their
 * position is shared with whoever else uses them.
 */
#include "tree/core/RootSelection.h"

#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "tree/core/ListLocate.h"

#include <QSqlRecord>

namespace {
using namespace Schema::Col;

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// Codes 3, 5 and 9 give "3,5,9", the inside of an "in (...)" list. Being integers they need
// neither quotes nor binding.
QString JoinCodes(const QList<int>& codes)
{
    QStringList texts;
    for (int c : codes)
        texts.append(QString::number(c));
    return texts.join(QLatin1Char(','));
}

const char* const RelationListSelect =
    "select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr  from "
    "quorvanebasedb ";
// Starts with " and", so the fragments placed before it must already contain a where condition.
const char* const RelationListTail =
    " and Source_Name=:Source_Name  order by Relation,Target_Type,Target_Name ";
} // namespace

TRootSelection::TRootSelection(TDM_BDE& dm, const TViewFilters& view) : m_dm(dm), m_view(view) {}

// Each statement passed in must select the code first and the text second; the pair is stored the
// other way round.
TRootSelection::Entries TRootSelection::readEntries(const QString& sql, const QVariantMap& params)
{
    Entries entries;
    for (const QSqlRecord& r : m_dm.ParadoxDB().SelectAll(sql, params))
        entries.append({r.value(1).toString(), r.value(0).toString()});
    return entries;
}

// ---- Combo contents ----------------------------------------------------------------------------

TRootSelection::Entries TRootSelection::SourceTypes()
{
    return readEntries(
        QStringLiteral("Select Type_Code, Type_LName from Types_LDB  where isSource_type = 1 ") +
        m_view.LayerFilter +
        QStringLiteral("  and  Type_Code in (select distinct Relation_Type_Code from Relations_LDB)") +
        QStringLiteral(" order by 2 asc"));
}

TRootSelection::Entries TRootSelection::RelationsOfType(int typeCode)
{
    // "order by" follows the view's fragment directly, so a RelationCodeFilter that is not empty
    // has to end in a blank.
    return readEntries(
        QStringLiteral("Select distinct Relation_Code, Relation_LName from Relations_LDB where "
                       "Relation_Type_Code=:Relation_Type_Code ") +
            m_view.RelationCodeFilter + QStringLiteral("order by 2"),
        {{L(Relation_Type_Code), typeCode}});
}

QString TRootSelection::RelationFragment(const QList<int>& relationCodes)
{
    if (relationCodes.isEmpty())
        return {};
    const QString codes = JoinCodes(relationCodes);
    if (relationCodes.size() > 1)
        return QStringLiteral(" and Relation in (") + codes + QStringLiteral(") ");
    return QStringLiteral(" and Relation = ") + codes + QStringLiteral(" ");
}

QString TRootSelection::TargetTypeFragment(int typeCode, const QList<int>& relationCodes)
{
    // Without a relation kind no row qualifies; the statement would lack its code.
    if (relationCodes.isEmpty())
        return {};
    QStringList types;
    // A null target type is skipped, because toInt would turn it into code 0 and let that code
    // into the list. Rows with target types 2, null and 9 give " and Type_Code in (2,9) ".
    for (const QSqlRecord& r :
         m_dm.ParadoxDB().SelectAll(QStringLiteral("Select distinct Target_Type from quorvanebasedb  ") +
                                    QStringLiteral(" where Source_Type = %1 %2 ")
                                        .arg(QString::number(typeCode), RelationFragment(relationCodes))))
        if (!r.value(0).isNull())
            types.append(QString::number(r.value(0).toInt()));
    if (types.isEmpty())
        return {};
    return QStringLiteral(" and Type_Code in (") + types.join(QLatin1Char(',')) + QStringLiteral(") ");
}

TRootSelection::Entries TRootSelection::TargetTypes(const QString& typeFragment)
{
    return readEntries(
        QStringLiteral("Select Type_Code, Type_LName from Types_LDB  where isTarget_type = 1 ") +
        m_view.LayerFilter + typeFragment + QStringLiteral(" order by 2 asc"));
}

// ---- The two lists -----------------------------------------------------------------------------

void TRootSelection::OpenLists(int sourceType, std::optional<int> relation, std::optional<int> targetType)
{
    // Kept without "where", since SetKeyedSQL takes the condition as a separate part; the relation
    // list gets the word added below.
    QString condition = QStringLiteral("Source_Type=%1 ").arg(sourceType);
    if (relation)
        condition += QStringLiteral(" and Relation=%1 ").arg(*relation);
    if (targetType)
        condition += QStringLiteral(" and Target_Type=%1 ").arg(*targetType);
    condition += m_view.TargetTypeFilter;

    // The base names in name order: the statement is handed over in its parts, so that the
    // list is paged along the index on Source_Name instead of sorting every name per page.
    Query* sources = m_dm.QBaseDB_L1;
    sources->Close();
    sources->SetKeyedSQL(QStringLiteral("select distinct(Source_Name) from QuorvaneBaseDB "), condition,
                         SourceKeyColumns());
    sources->Open();
    // No parameters are passed: the name comes from the source list, which is open by now.
    openRelationList(QStringLiteral(" where ") + condition, {});
    // The move handlers of the source list once: the relation count of the first base name.
    sources->MoveTo(0);
}

void TRootSelection::openRelationList(const QString& fragments, const QVariantMap& params)
{
    Query* relations = m_dm.QBaseDB_L2;
    relations->Close();
    // The statement is set before its parameters, as the loop fills the placeholders of the new
    // text.
    relations->SetSQL(L(RelationListSelect) + fragments + L(RelationListTail));
    for (auto it = params.begin(); it != params.end(); ++it)
        relations->SetParam(it.key(), it.value());
    relations->Open();
}

void TRootSelection::SetRelationListFor(int sourceType, int targetType, int relation,
                                        const QString& sourceName)
{
    QString fragments = QStringLiteral(" where Source_Type=%1 ").arg(sourceType);
    if (relation >= 0)
        fragments += QStringLiteral(" and Relation=%1 ").arg(relation);
    if (targetType >= 0)
        fragments += QStringLiteral(" and Target_Type=%1 ").arg(targetType);
    fragments += m_view.TargetTypeFilter;
    // An open source list would put its own current name into the parameter.
    Query* relations = m_dm.QBaseDB_L2;
    Query* master = relations->Master();
    // Unlinked while the list opens, so that the bound sourceName is the one used. The link is put
    // back on both ways out, also when opening throws; otherwise later moves of the source list
    // would no longer reach the relation list.
    relations->SetMaster(nullptr);
    try {
        openRelationList(fragments, {{L(Source_Name), sourceName}});
    } catch (...) {
        relations->SetMaster(master);
        throw;
    }
    relations->SetMaster(master);
}

QStringList TRootSelection::SourceKeyColumns()
{
    return {L(Source_Name)};
}

QStringList TRootSelection::RelationKeyColumns()
{
    // The list's order, made unique by the row key.
    return {L(Relation), L(Target_Type), L(Target_Name), L(AutoKey)};
}

LazyTableModel* TRootSelection::SourceListModel()
{
    return m_dm.ModelBaseDB_L1();
}

LazyTableModel* TRootSelection::RelationListModel()
{
    LazyTableModel* m = m_dm.QBaseDB_L2->Model(RelationKeyColumns());
    // The test for l_Relation keeps a second call from adding the lookup columns again. The
    // lookups capture this object, so it must live as long as the model calls them.
    if (m->columnIndex(L(l_Relation)) < 0) {
        m->addLookupColumn(L(l_Relation), QStringLiteral("Relation"), L(Relation),
                           [this](const QVariant& v) { return m_dm.RelationLongName(v.toInt()); });
        m->addLookupColumn(L(l_Target_Type), QStringLiteral("Target Type"), L(Target_Type),
                           [this](const QVariant& v) { return m_dm.TypeLongName(v.toInt()); });
        m->setHeaderLabel(L(Target_Name), QStringLiteral("Target Name"));
    }
    return m;
}

bool TRootSelection::MoveSourceListTo(int row, bool again)
{
    Query* sources = m_dm.QBaseDB_L1;
    if (!sources->Active() || row < 0)
        return false;
    // Without again, a request for the current row succeeds without a move, so the move handlers
    // do not run.
    if (sources->RecNo() == row && !again)
        return true;
    return sources->MoveTo(row);
}

bool TRootSelection::MoveRelationListTo(int row, const QVariant& autoKey)
{
    Query* relations = m_dm.QBaseDB_L2;
    if (!relations->Active() || !autoKey.isValid())
        return false;
    const QString key = L(AutoKey);
    // The key decides, not the row number: each position tried below is accepted only when its
    // AutoKey matches.
    auto here = [&] { return relations->RecNo() >= 0 && relations->Value(key) == autoKey; };
    if (here())
        return true;
    if (row >= 0 && relations->MoveTo(row) && here())
        return true;
    // Rows equal in the list's order may come in another order than the model shows them.
    if (!relations->MoveTo(0))
        return false;
    while (!relations->Eof() && !here())
        relations->Next();
    return here();
}

QVariantList TRootSelection::LocateSource(const QString& prefix)
{
    if (!m_dm.QBaseDB_L1->Active())
        return {};
    // The key columns are those the model is paged by, so the returned key can be used to find the
    // row there.
    return LocateListRow(*m_dm.QBaseDB_L1, L(Source_Name), prefix, SourceKeyColumns());
}

QVariantList TRootSelection::LocateTarget(const QString& prefix)
{
    if (!m_dm.QBaseDB_L2->Active())
        return {};
    return LocateListRow(*m_dm.QBaseDB_L2, L(Target_Name), prefix, RelationKeyColumns());
}

int TRootSelection::RelationCount()
{
    return m_dm.QBaseDB_L2->RecordCount();
}
