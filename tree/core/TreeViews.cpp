/*
 * Turns a layer digit into the SQL fragments that restrict the tree to that layer. The steps build
 * on each other: the layer condition goes into both type queries, and their code lists go into the
 * relation query, so their order is fixed. A query without rows leaves its fragment empty, which
 * means no restriction rather than no match.
 */
#include "tree/core/TreeViews.h"

#include "store/Engine.h"

#include <QSqlRecord>
#include <QStringList>

namespace {

// The first column of every row, joined with ",".
QString joinedCodes(Engine& db, const QString& sql)
{
    QStringList codes;
    for (const QSqlRecord& r : db.SelectAll(sql))
        codes.append(r.value(0).toString());
    return codes.join(QLatin1Char(','));
}

} // namespace

QString LayerDigitOfAction(const QString& actionName)
{
    const QString marker = QStringLiteral("ActSubset");
    const qsizetype at = actionName.indexOf(marker);
    // A name without the marker is taken whole, so "3" gives "3" and "All" gives the empty digit.
    const QString digit = at < 0 ? actionName : actionName.mid(at + marker.size());
    return digit == QLatin1String("All") ? QString() : digit;
}

TViewFilters ComputeViewFilters(Engine& db, const QString& layerDigit)
{
    TViewFilters filters;
    ComputeViewFilters(db, layerDigit, filters);
    return filters;
}

void ComputeViewFilters(Engine& db, const QString& layerDigit, TViewFilters& filters)
{
    filters = TViewFilters();
    if (layerDigit.isEmpty())
        return;
    filters.LayerFilter = QStringLiteral(" and isLayer%1=1 ").arg(layerDigit);

    const QString sources = joinedCodes(
        db,
        QStringLiteral("Select distinct Type_Code from Types_LDB  where isSource_type = 1 ") +
            filters.LayerFilter +
            QStringLiteral("  and  Type_Code in (select distinct Relation_Type_Code from Relations_LDB)"));
    if (!sources.isEmpty())
        filters.SourceTypeFilter = QStringLiteral(" and Source_type in (") + sources + QStringLiteral(") ");

    const QString targets =
        joinedCodes(db, QStringLiteral("Select distinct Type_Code from Types_LDB  where isTarget_type = 1 ") +
                            filters.LayerFilter);
    if (!targets.isEmpty())
        filters.TargetTypeFilter = QStringLiteral(" and Target_type in (") + targets + QStringLiteral(") ");

    // Past this point the condition holds at least one " and ", which the replacement below relies
    // on.
    if (filters.SourceTypeFilter.isEmpty() && filters.TargetTypeFilter.isEmpty())
        return;
    QString condition = filters.TargetTypeFilter + filters.SourceTypeFilter;
    // Just the first " and " becomes " where ": " and Target_type in (1,2)  and Source_type in (3)
    // " turns into " where Target_type in (1,2)  and Source_type in (3) ".
    const qsizetype firstAnd = condition.indexOf(QLatin1String(" and "), 0, Qt::CaseInsensitive);
    condition.replace(firstAnd, 5, QStringLiteral(" where "));
    const QString relations =
        joinedCodes(db, QStringLiteral("Select distinct relation from quorvanebasedb  ") + condition);
    if (!relations.isEmpty())
        filters.RelationCodeFilter =
            QStringLiteral(" and relation_code in (") + relations + QStringLiteral(") ");
}
