/*
 * Turns database rows into the checked items that steer an impact run. Two lists offer the types
 * and relations to filter by, and their texts end in the code that the engine's filter builder
 * reads back. For a run over several entities, OpenForwardGroupRows opens the rows first and
 * SelectedEntitiesOf then turns them into entities.
 */
#include "impact/core/ImpactCheckLists.h"

#include "store/Engine.h"

#include <QSqlRecord>

namespace {

// Expects the code in column 0 and the label in column 1: code 3 with the label Table gives
// "Table=3". The code comes last so that a label may hold an equals sign itself.
QList<TCheckItem> checkedItems(Engine& db, const QString& sql)
{
    QList<TCheckItem> items;
    for (const QSqlRecord& row : db.SelectAll(sql))
        items.append(
            {QStringLiteral("%1=%2").arg(row.value(1).toString(), QString::number(row.value(0).toInt())),
             true});
    return items;
}

} // namespace

QList<TCheckItem> ImpactTypeItems(Engine& db)
{
    // The comparison with '' also drops rows whose name is null, since it is not true for them.
    return checkedItems(
        db, QStringLiteral(
                "Select distinct Type_Code, Type_LName from Types_LDB where Type_LName <> '' order by 2"));
}

QList<TCheckItem> ImpactRelationItems(Engine& db, bool forward)
{
    return checkedItems(
        db, forward ? QStringLiteral("Select distinct Relation_Code, Relation_LName from Relations_LDB where "
                                     "Relation_LName <> '' order by 2 ")
                    : QStringLiteral(
                          "Select distinct Relation_Code, Relation_LName_Rev from Relations_LDB where  "
                          "Relation_LName_Rev <> '' order by 2 "));
}

void OpenForwardGroupRows(Query& rows, int sourceType, const QString& sourceName, int relation,
                          const QString& targetTypeFilter)
{
    rows.Close();
    // The filter is spliced in between the conditions and the order by, so it must be empty or
    // begin with its own " and", as the result of BuildFilter does.
    rows.SetSQL(QStringLiteral(
                    "select AutoKey,Source_Type,Source_Name,Relation,Target_type,Target_Name,Target_Descr  "
                    "from quorvanebasedb where Source_Name=:Source_Name   and Source_Type = :Source_Type  "
                    " and Relation = :Relation") +
                targetTypeFilter + QStringLiteral(" order by Target_type,Target_Name"));
    rows.SetParam(QStringLiteral("Relation"), relation);
    rows.SetParam(QStringLiteral("Source_Name"), sourceName);
    rows.SetParam(QStringLiteral("Source_Type"), sourceType);
    rows.Open();
}

QList<TSelectedEntity> SelectedEntitiesOf(Query& rows, TImpactNames& names,
                                          const std::function<bool(const QString& autoKey)>& accepted)
{
    QList<TSelectedEntity> entities;
    // Starts from the first row wherever the cursor stood, and leaves the rows at their end.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (!accepted(rows.AsString(QStringLiteral("AutoKey"))))
            continue;
        const int type = rows.AsInteger(QStringLiteral("Target_type"));
        // The name is later read as what follows the first "=", so a target name may contain one.
        entities.append({type,
                         QStringLiteral("%1=%2").arg(names.TypeLongName(type),
                                                     rows.AsString(QStringLiteral("Target_Name"))),
                         true});
    }
    return entities;
}
