#include "tree/core/NewRelationQueries.h"

#include "base/QuorvaneErrors.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationInserter.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tree/core/ListLocate.h"

#include <QSqlRecord>

namespace {
const char* const EntityName = "Entity_Name";

const char* const EntitiesSql =
    "select target_name as entity_name from quorvanebasedb where target_type = :target_type union "
    "select source_name as entity_name from quorvanebasedb where source_type = :source_type order by 1";

QStringList FirstColumn(Engine& db, const QString& sql)
{
    QStringList out;
    for (const QSqlRecord& r : db.SelectAll(sql))
        if (!r.value(0).isNull())
            out.append(r.value(0).toString());
    return out;
}

void OpenEntities(Query* list, int typeCode)
{
    list->Close();
    list->SetSQL(QString::fromLatin1(EntitiesSql));
    list->SetParam(QStringLiteral("target_type"), typeCode);
    list->SetParam(QStringLiteral("source_type"), typeCode);
    list->Open();
}
} // namespace

TNewRelationQueries::TNewRelationQueries(TDM_BDE& dm, const TViewFilters& view)
    : m_dm(dm), m_view(view), m_inserter(std::make_unique<RelationInserter>(dm))
{
}

TNewRelationQueries::~TNewRelationQueries() = default;

QString TNewRelationQueries::LayerCondition(const TViewFilters& view)
{
    if (view.LayerFilter.isEmpty())
        return {};
    const int first = view.LayerFilter.indexOf(QLatin1String(" and "), 0, Qt::CaseInsensitive);
    const QString rest = first < 0 ? view.LayerFilter : view.LayerFilter.mid(first + 5);
    return QStringLiteral(" where ") + rest;
}

// ---- Lists -------------------------------------------------------------------------------------

TNewRelationQueries::Entries TNewRelationQueries::Types()
{
    Entries entries;
    for (const QSqlRecord& r : m_dm.ParadoxDB().SelectAll(
             QStringLiteral("Select distinct Type_Code, Type_SName, Type_LName from Types_LDB ") +
             LayerCondition(m_view) + QStringLiteral(" order by 1,3 asc")))
        entries.append({r.value(2).toString(), r.value(0).toString()});
    return entries;
}

QStringList TNewRelationQueries::TypeLabels()
{
    return FirstColumn(m_dm.ParadoxDB(), QStringLiteral("Select distinct type_long from Type_Code ") +
                                             LayerCondition(m_view) + QStringLiteral(" order by 1 asc"));
}

TNewRelationQueries::Entries TNewRelationQueries::Relations()
{
    Entries entries;
    for (const QSqlRecord& r : m_dm.ParadoxDB().SelectAll(QStringLiteral(
             "Select distinct Relation_Code, Relation_SName, Relation_LName from Relations_LDB order by 2")))
        entries.append({r.value(2).toString(), r.value(0).toString()});
    return entries;
}

QStringList TNewRelationQueries::RelationLabels()
{
    return FirstColumn(m_dm.ParadoxDB(),
                       QStringLiteral("Select distinct rel_long from Relation_Code order by 1 asc"));
}

int TNewRelationQueries::MaxSourceType()
{
    return m_dm.ParadoxDB()
        .SelectValue(QStringLiteral("Select Max(Type_Code) as MaxSourceType from Types_LDB "))
        .toInt();
}

int TNewRelationQueries::MaxRelationType()
{
    return m_dm.ParadoxDB()
        .SelectValue(QStringLiteral("Select Max(Relation_Code) as MaxRelationType from Relations_LDB "))
        .toInt();
}

// ---- Entity lists ------------------------------------------------------------------------------

void TNewRelationQueries::OpenSourceEntities(int typeCode)
{
    OpenEntities(m_dm.QBaseDB_AllEntitiesBase, typeCode);
}

void TNewRelationQueries::OpenTargetEntities(int typeCode)
{
    OpenEntities(m_dm.QBaseDB_AllEntitiesTarget, typeCode);
}

LazyTableModel* TNewRelationQueries::SourceEntitiesModel()
{
    return m_dm.ModelAllEntitiesBase();
}

LazyTableModel* TNewRelationQueries::TargetEntitiesModel()
{
    return m_dm.ModelAllEntitiesTarget();
}

QStringList TNewRelationQueries::EntityKeyColumns()
{
    return {QString::fromLatin1(EntityName)};
}

QVariantList TNewRelationQueries::LocateSource(const QString& prefix)
{
    Query* list = m_dm.QBaseDB_AllEntitiesBase;
    if (!list->Active())
        return {};
    return LocateListRow(*list, QString::fromLatin1(EntityName), prefix, EntityKeyColumns());
}

QVariantList TNewRelationQueries::LocateTarget(const QString& prefix)
{
    Query* list = m_dm.QBaseDB_AllEntitiesTarget;
    if (!list->Active())
        return {};
    return LocateListRow(*list, QString::fromLatin1(EntityName), prefix, EntityKeyColumns());
}

QString TNewRelationQueries::TargetDescription(int typeCode, const QString& name)
{
    Query* q = m_dm.QBaseDB_AllEntitiesDescr;
    q->Close();
    q->SetParam(QStringLiteral("target_type"), typeCode);
    q->SetParam(QStringLiteral("target_name"), name);
    q->Open();
    const QString description = q->IsEmpty() ? QString() : q->AsString(QStringLiteral("target_descr"));
    q->Close();
    return description;
}

// ---- Insert ------------------------------------------------------------------------------------

QString TNewRelationQueries::RefusedNames(const QString& sourceName, const QString& targetName,
                                          const QString& description)
{
    for (const auto& [what, text] :
         {std::pair{"source name", &sourceName}, std::pair{"target name", &targetName},
          std::pair{"description", &description}}) {
        const QString refused = RelationFile::UnstorableCharacterMessage(QLatin1String(what), *text);
        if (!refused.isEmpty())
            return refused;
    }
    return QString();
}

bool TNewRelationQueries::Insert(int sourceType, const QString& sourceTypeLong, const QString& sourceName,
                                 int relation, const QString& relationLong, int targetType,
                                 const QString& targetTypeLong, const QString& targetName,
                                 const QString& description)
{
    const QString refused = RefusedNames(sourceName, targetName, description);
    if (!refused.isEmpty())
        throw EQuorvaneError(refused);
    return m_inserter->InsertRelation(sourceType, sourceTypeLong, sourceName, relation, relationLong,
                                      targetType, targetTypeLong, targetName, description);
}

int& TNewRelationQueries::MaxSourceTypeCounter()
{
    return m_inserter->MaxSourceType;
}

int& TNewRelationQueries::MaxRelationTypeCounter()
{
    return m_inserter->MaxRelationType;
}
