#include "tree/core/ListLocate.h"

#include "store/Engine.h"

#include <QSqlRecord>

namespace {
// The list's statement in its parts (Query::SetKeyedSQL): the search adds its condition to
// the list's own and the engine stops at the first match in key order. An ASCII prefix bounds
// the column, so the engine starts at the first text that may match instead of the first row.
QString KeyedLocate(Query& list, const QString& column, const QString& prefix, const QStringList& keyColumns,
                    QVariantMap& params)
{
    const Query::KeyedSelect& keyed = list.Keyed();
    QString where = QStringLiteral("lower(substr(%1, 1, :locLen)) = lower(:loc)").arg(column);
    if (const auto range = list.Database().CaselessPrefixRange(prefix)) {
        where += QStringLiteral(" and %1 >= :locLo and %1 < :locHi").arg(column);
        params.insert(QStringLiteral("locLo"), range->first);
        params.insert(QStringLiteral("locHi"), range->second);
    }
    if (!keyed.condition.trimmed().isEmpty())
        where = QStringLiteral("(") + keyed.condition + QStringLiteral(") and ") + where;
    return QStringLiteral("%1 where %2%3 limit 1")
        .arg(keyed.selectFrom, where, Engine::OrderByText(keyColumns, false));
}
} // namespace

QVariantList LocateListRow(Query& list, const QString& column, const QString& prefix,
                           const QStringList& keyColumns)
{
    if (list.SQL().trimmed().isEmpty() || keyColumns.isEmpty())
        return {};
    QString select = list.SQL().trimmed();
    while (select.endsWith(QLatin1Char(';')))
        select.chop(1);
    QVariantMap params;
    for (const QString& name : list.ParamNames())
        params.insert(name, list.Param(name));
    params.insert(QStringLiteral("locLen"), prefix.size());
    params.insert(QStringLiteral("loc"), prefix);
    const bool keyed = !list.Keyed().keyColumns.isEmpty() && list.Keyed().keyColumns == keyColumns;
    const QString sql =
        keyed ? KeyedLocate(list, column, prefix, keyColumns, params)
              : QStringLiteral(
                    "select %1 from (%2) as q__list where lower(substr(%3, 1, :locLen)) = lower(:loc)%4 "
                    "limit 1")
                    .arg(keyColumns.join(QLatin1Char(',')), select, column,
                         Engine::OrderByText(keyColumns, false));
    const QList<QSqlRecord> rows = list.Database().SelectAll(sql, params);
    if (rows.isEmpty())
        return {};
    QVariantList key;
    for (const QString& k : keyColumns)
        key.append(rows.first().value(k));
    return key;
}
