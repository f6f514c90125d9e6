// The editing of the table component of the engine adapter: inserting, changing and deleting
// its current row, and finding a row by its values.
#include "store/Engine.h"

#include "base/QuorvaneErrors.h"
#include "store/LazyTableModel.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Only the state changes here: no statement runs until Post, so an insert that is given up leaves
// no trace in the table. Unlike Edit it needs no current record, which lets it work on an empty
// table.
void Table::Insert()
{
    if (!m_active)
        throw EDatabaseError(
            QStringLiteral("Cannot perform this operation on a closed dataset: %1").arg(m_table));
    m_state = State::Insert;
    m_pending.clear();
}

// The pending values start empty rather than as a copy of the record, so Post updates just the
// columns set after this call.
void Table::Edit()
{
    if (!m_active || m_page.isEmpty() || Eof())
        throw EDatabaseError(QStringLiteral("No current record to edit in %1").arg(m_table));
    m_state = State::Edit;
    m_pending.clear();
}

void Table::SetValue(const QString& column, const QVariant& value)
{
    if (m_state == State::Browse)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode: %1").arg(m_table));
    // The names are compared without case because SQL sees "Name" and "NAME" as one column; two
    // entries would put it twice into the statement. A later value replaces the earlier one under
    // the spelling given first.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    m_pending.insert(column, value);
}

// Writes the pending values as one insert or update, then reads the row back by its key and moves
// there, so that defaults and values changed by the database show up. In the browse state it does
// nothing.
void Table::Post()
{
    if (m_state == State::Browse)
        return;
    const QString key = m_engine.RowKeyColumn(m_table);
    QVariant rowKey;
    QVariantMap params;
    QStringList names;
    int n = 0;
    // Values are bound and names collected in one pass, so names[i] belongs to :p<i>. Pending Name
    // and Size, met in that order, give "insert into T (Name, Size) values (:p0, :p1)".
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it, ++n) {
        const QString p = QStringLiteral("p%1").arg(n);
        params.insert(p, it.value());
        names.append(it.key());
    }
    if (m_state == State::Insert) {
        QStringList placeholders;
        for (int i = 0; i < names.size(); ++i)
            placeholders.append(QStringLiteral(":p%1").arg(i));
        // An insert without columns needs the "default values" form, since an empty column list is
        // not valid SQL.
        const QString sql = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(m_table)
                                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                                  .arg(m_table, names.join(QLatin1String(", ")),
                                                       placeholders.join(QLatin1String(", ")));
        // The server's driver knows no key of an inserted row: the insert hands it back.
        QSqlQuery q =
            m_engine.Execute(m_engine.IsServer() ? sql + QStringLiteral(" returning ") + key : sql, params);
        rowKey = m_engine.IsServer() ? (q.next() ? q.value(0) : QVariant()) : q.lastInsertId();
    } else {
        rowKey = Key();
        // An edit without changed columns sends no update, yet the row is still read again and the
        // signal emitted.
        if (!names.isEmpty()) {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets.append(QStringLiteral("%1 = :p%2").arg(names[i], QString::number(i)));
            params.insert(QStringLiteral("rowkey"), rowKey);
            const QString sql = QStringLiteral("update %1 set %2 where %3 = :rowkey")
                                    .arg(m_table, sets.join(QLatin1String(", ")), key);
            if (m_engine.IsServer()) {
                // A row the server keys by its place has another place once changed.
                QSqlQuery q = m_engine.Execute(sql + QStringLiteral(" returning ") + key, params);
                if (q.next())
                    rowKey = q.value(0);
            } else {
                m_engine.Exec(sql, params);
            }
        }
    }
    // Reached only when the statement went through: an exception above leaves the state and the
    // pending values as they were, so the caller can post again or cancel.
    m_state = State::Browse;
    m_pending.clear();
    // Position on the stored row, in table order.
    const QList<QSqlRecord> stored = m_engine.SelectAll(
        QStringLiteral("select %1* from %2 where %3 = :k")
            .arg(key.compare(QLatin1String("AutoKey"), Qt::CaseInsensitive) == 0 ? QString()
                                                                                 : key + QStringLiteral(", "),
                 m_table, key),
        {{QStringLiteral("k"), rowKey}});
    if (!stored.isEmpty()) {
        QVariantList values;
        for (const QString& c : OrderColumns())
            values.append(stored.first().value(c));
        fetchFrom(values, true);
    }
    // The model is refreshed before the signal goes out, so a directly connected slot meets the
    // new rows.
    if (m_model)
        m_model->refresh();
    emit AfterPost();
}

void Table::Cancel()
{
    m_state = State::Browse;
    m_pending.clear();
}

void Table::Delete()
{
    if (!m_active || Eof())
        throw EDatabaseError(QStringLiteral("No current record to delete in %1").arg(m_table));
    Cancel();
    // The order values are taken from the record before the row goes, as they are what marks the
    // place to continue from. Post passes true to fetchFrom for a row that exists; here it is
    // false, the row being gone.
    QVariantList values;
    for (const QString& c : OrderColumns())
        values.append(m_record.value(c));
    m_engine.Exec(QStringLiteral("delete from %1 where %2 = :k").arg(m_table, m_engine.RowKeyColumn(m_table)),
                  {{QStringLiteral("k"), Key()}});
    fetchFrom(values, false);
    if (m_model)
        m_model->refresh();
}

// Finds the first row, in table order, that matches all the given values and moves to it. A closed
// table is opened first. When nothing is found, the position and a running edit stay untouched.
bool Table::Locate(const QStringList& columns, const QVariantList& values, bool ignoreCase)
{
    if (!m_active)
        Open();
    QVariantMap params;
    QStringList conditions;
    // The table's own condition comes first, so a row it shuts out is not found; it also puts its
    // parameters into the shared map.
    if (const QString w = whereClause(params); !w.isEmpty())
        conditions.append(w);
    for (int i = 0; i < columns.size(); ++i) {
        const QString p = QStringLiteral("loc%1").arg(i);
        // A list of values shorter than the columns yields null for the rest: columns A and B with
        // the single value 5 give "A = :loc0 and B is null". Null needs its own form because "=
        // null" is true for no row.
        const QVariant v = values.value(i);
        if (v.isNull())
            conditions.append(columns[i] + QStringLiteral(" is null"));
        else if (ignoreCase)
            conditions.append(QStringLiteral("lower(%1) = lower(:%2)").arg(columns[i], p));
        else
            conditions.append(QStringLiteral("%1 = :%2").arg(columns[i], p));
        if (!v.isNull())
            params.insert(p, v);
    }
    const QString key = m_engine.RowKeyColumn(m_table);
    const bool keyIsColumn = key.compare(QLatin1String("AutoKey"), Qt::CaseInsensitive) == 0;
    const QString sql =
        QStringLiteral("select %1* from %2 where %3%4 limit 1")
            .arg(keyIsColumn ? QString() : key + QStringLiteral(", "), m_table,
                 conditions.join(QLatin1String(" and ")), Engine::OrderByText(OrderColumns(), false));
    const QList<QSqlRecord> found = m_engine.SelectAll(sql, params);
    if (found.isEmpty())
        return false;
    // Pending changes are dropped only now that there is a row to move to.
    Cancel();
    QVariantList position;
    for (const QString& c : OrderColumns())
        position.append(found.first().value(c));
    fetchFrom(position, true);
    return true;
}
