/*
 * Builds and runs the queries behind a view of the QuorvaneBaseDB table: the code lists, the
 * filter, the search for a row, deletion and the reading of one relation. ApplyFilter leaves its
 * conditions in the shared table object, and LocateKey reads them back from there, so a search
 * stays within the filtered rows. Rows are identified to the caller by the values of the key
 * columns, in the order of those columns.
 */
#include "import/core/ContentQueries.h"

#include "store/BDE_Data.h"
#include "store/BatchTransaction.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using namespace Schema::Col;

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

QList<ContentQueries::CodeLabel> CodeLabels(Engine& db, const QString& sql, const QString& code,
                                            const QString& label)
{
    QList<ContentQueries::CodeLabel> list;
    for (const QSqlRecord& r : db.SelectAll(sql))
        list.append({r.value(code).toString(), r.value(label).toString()});
    return list;
}

// Only the first row counts. An empty result means that no row was found.
QVariantList KeyValues(const QList<QSqlRecord>& rows, const QStringList& keyColumns)
{
    QVariantList values;
    if (rows.isEmpty())
        return values;
    for (const QString& k : keyColumns)
        values.append(rows.first().value(k));
    return values;
}
} // namespace

ContentQueries::ContentQueries(TDM_BDE& dm) : m_dm(dm) {}

QList<ContentQueries::CodeLabel> ContentQueries::TypeLabels()
{
    // Distinct applies to the pair, so a code stored with two labels appears twice. The order is
    // by label.
    return CodeLabels(m_dm.ParadoxDB(),
                      QStringLiteral("Select distinct Type_Code, Type_LName from Types_LDB order by 2"),
                      L(Type_Code), L(Type_LName));
}

QList<ContentQueries::CodeLabel> ContentQueries::RelationLabels()
{
    return CodeLabels(
        m_dm.ParadoxDB(),
        QStringLiteral("Select distinct Relation_Code, Relation_LName from Relations_LDB order by 2"),
        QStringLiteral("Relation_Code"), QStringLiteral("Relation_LName"));
}

void ContentQueries::ApplyFilter(const FilterChoice& choice)
{
    QStringList conditions;
    QVariantMap params;
    // Each condition gets a named parameter, so values never become part of the SQL text. The
    // names must differ from the loc names of LocateKey, which puts both sets into one map.
    auto add = [&](const char* column, const char* param, const QVariant& value) {
        conditions.append(QStringLiteral("%1 = :%2").arg(L(column), L(param)));
        params.insert(L(param), value);
    };
    // What is tested is whether a choice is present, not its content, so a present but empty text
    // still adds its condition.
    if (choice.sourceType)
        add(Source_Type, "fSourceType", *choice.sourceType);
    if (choice.relation)
        add(Relation, "fRelation", *choice.relation);
    if (choice.targetType)
        add(Target_Type, "fTargetType", *choice.targetType);
    if (choice.sourceName)
        add(Source_Name, "fSourceName", *choice.sourceName);
    if (choice.targetName)
        add(Target_Name, "fTargetName", *choice.targetName);
    m_dm.TableQuorvaneBaseDB->SetFilter(conditions.join(QStringLiteral(" and ")), params);
}

QVariantList ContentQueries::LocateKey(const QString& prefix, bool byTarget, const QStringList& keyColumns)
{
    const QString column = L(byTarget ? Target_Name : Source_Name);
    QVariantMap params;
    // Comparing the leading characters takes % and _ literally, which a LIKE pattern would not.
    // The prefix ab finds ABC as well as abd.
    QString where = QStringLiteral("lower(substr(%1, 1, :locLen)) = lower(:loc)").arg(column);
    params.insert(QStringLiteral("locLen"), prefix.size());
    params.insert(QStringLiteral("loc"), prefix);
    // In the order of the searched column the first match lies at or after the lowest text
    // that may match: the engine walks the order's index from there, one lookup instead of a
    // walk from the first row. In another order the range would make it sort every match.
    if (!keyColumns.isEmpty() && keyColumns.first().compare(column, Qt::CaseInsensitive) == 0) {
        // The range only narrows the walk and the caseless comparison above still decides, so the
        // search also works when the engine offers no range.
        if (const auto range = m_dm.ParadoxDB().CaselessPrefixRange(prefix)) {
            where += QStringLiteral(" and %1 >= :locLo and %1 < :locHi").arg(column);
            params.insert(QStringLiteral("locLo"), range->first);
            params.insert(QStringLiteral("locHi"), range->second);
        }
    }
    const QString filter = m_dm.TableQuorvaneBaseDB->Filter();
    // The brackets keep the filter together as one condition. Its text still holds placeholders,
    // so its parameters have to be bound here too.
    if (!filter.isEmpty()) {
        where = QStringLiteral("(%1) and %2").arg(filter, where);
        const QVariantMap filterParams = m_dm.TableQuorvaneBaseDB->FilterParams();
        for (auto it = filterParams.begin(); it != filterParams.end(); ++it)
            params.insert(it.key(), it.value());
    }
    // The order together with the limit of one returns the first match in the order of the key
    // columns.
    return KeyValues(
        m_dm.ParadoxDB().SelectAll(
            QStringLiteral("select %1 from QuorvaneBaseDB where %2 %3 limit 1")
                .arg(keyColumns.join(QLatin1Char(',')), where, Engine::OrderByText(keyColumns, false)),
            params),
        keyColumns);
}

QVariantList ContentQueries::KeyOfAutoKey(const QVariant& autoKey, const QStringList& keyColumns)
{
    // An invalid key gives the same empty list as a key without a row, and no query is run.
    if (!autoKey.isValid())
        return {};
    return KeyValues(
        m_dm.ParadoxDB().SelectAll(QStringLiteral("select %1 from QuorvaneBaseDB where AutoKey = :k")
                                       .arg(keyColumns.join(QLatin1Char(','))),
                                   {{QStringLiteral("k"), autoKey}}),
        keyColumns);
}

void ContentQueries::DeleteRows(const QVariantList& autoKeys)
{
    Engine& db = m_dm.ParadoxDB();
    // One transaction object spans all the deletes. Step follows each of them, and Commit is
    // reached only after the last.
    BatchTransaction batch(db);
    for (const QVariant& key : autoKeys) {
        db.Exec(QStringLiteral("delete from QuorvaneBaseDB where AutoKey = :k"),
                {{QStringLiteral("k"), key}});
        batch.Step();
    }
    batch.Commit();
}

Query& ContentQueries::OpenRelationRow(const QVariant& autoKey)
{
    // The query object is shared and the caller gets a reference to it, not a copy. The next call
    // closes it and replaces the row, so values have to be read before then.
    Query& q = *m_dm.QBaseDB_L2;
    q.Close();
    q.SetSQL(QStringLiteral(
        "select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr  from "
        "quorvanebasedb  where AutoKey=:AutoKey "));
    q.SetParam(QStringLiteral("AutoKey"), autoKey);
    q.Open();
    return q;
}

QString ContentQueries::IndexForField(const QString& field)
{
    if (field.isEmpty())
        return {};
    QString prefix = field;
    // A leading l_ is taken off and at most 20 characters after it are kept.
    if (prefix.startsWith(QLatin1String("l_"), Qt::CaseInsensitive))
        prefix = prefix.mid(2, 20);
    // The ending stops a field from matching the index of a longer name: Name looks for Name_I and
    // so passes over Name2_I. If several indexes fit, the first in the schema's list is returned.
    prefix += QStringLiteral("_I");
    for (const QString& index : Schema::IndexNames())
        if (index.startsWith(prefix, Qt::CaseInsensitive))
            return index;
    return {};
}
