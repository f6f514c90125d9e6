#include "tree/core/ListLocate.h"

#include "store/Engine.h"

#include <QSqlRecord>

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
    const QList<QSqlRecord> rows = list.Database().SelectAll(
        QStringLiteral("select %1 from (%2) as q__list where lower(substr(%3, 1, :locLen)) = lower(:loc)%4 "
                       "limit 1")
            .arg(keyColumns.join(QLatin1Char(',')), select, column, Engine::OrderByText(keyColumns, false)),
        params);
    if (rows.isEmpty())
        return {};
    QVariantList key;
    for (const QString& k : keyColumns)
        key.append(rows.first().value(k));
    return key;
}
