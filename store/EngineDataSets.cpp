// The query and table components of the engine adapter (the editing of tables:
// EngineTableEdits.cpp).
#include "store/Engine.h"

#include "base/QuorvaneErrors.h"
#include "store/LazyTableModel.h"

#include <QSqlError>
#include <QSqlField>

#include <algorithm>

namespace {
// Moves cursors over the rows of a statement (Query) or of one table with a filter and an order
// (Table), reading rows into memory a piece at a time and copying the current one into m_record,
// from which values are read. A Query passes through run, readChunk and fetchCurrent, which calls
// readOn when its rows are used up. A Table passes through fetchFrom and loadPage, each later page
// starting from a known row's key. Changing the statement, table or order closes the cursor, so it
// has to be opened again. AfterScroll makes linked detail queries run again.
const int kTablePage = 200;

// The statement gets wrapped in a subselect or extended by the engine, where a closing semicolon
// would end it too early. Blanks between semicolons go as well: "select 1 ; ;" becomes "select 1
// ;" and then "select 1".
QString stripSemicolon(const QString& sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

[[noreturn]] void noField(const QString& column)
{
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(column));
}

QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Null reads as 0, and so does a value that does not convert to a number; a caller that must tell
// these from a real 0 has to look at Value.
int integerOf(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}
} // namespace

// ---- Query -------------------------------------------------------------------------------------

Query::Query(Engine& engine, QObject* parent) : QObject(parent), m_engine(engine) {}

Query::~Query() = default;

// Parameters that the new statement also names keep their values, whatever the case of their
// letters; the others are dropped, so that no stale value is bound later.
void Query::SetSQL(const QString& sql)
{
    Close();
    m_sql = sql;
    m_keyed = {};
    const QStringList names = ParamNames();
    for (auto it = m_params.begin(); it != m_params.end();) {
        if (names.contains(it.key(), Qt::CaseInsensitive))
            ++it;
        else
            it = m_params.erase(it);
    }
}

// selectFrom must not carry a where clause or an order of its own, as both are appended here and
// again when reading goes on from a key. The condition stands in parentheses because a key
// condition is joined to it with "and": without them "a = 1 or b = 2" would let rows through that
// lie before the key.
void Query::SetKeyedSQL(const QString& selectFrom, const QString& condition, const QStringList& keyColumns)
{
    QString sql = selectFrom.trimmed();
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" where (") + condition + QLatin1Char(')');
    SetSQL(sql + Engine::OrderByText(keyColumns, false));
    // Has to come after SetSQL, which empties m_keyed.
    m_keyed = {selectFrom.trimmed(), condition, keyColumns};
}

void Query::Clear()
{
    Close();
    m_sql.clear();
    m_keyed = {};
    m_params.clear();
}

// Accepts the name with or without its colon. An existing entry is found in any case of letters
// and overwritten, so "ID" and "id" do not become two entries.
void Query::SetParam(const QString& name, const QVariant& value)
{
    QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    m_params.insert(key, value);
}

QVariant Query::Param(const QString& name) const
{
    for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QStringList Query::ParamNames() const
{
    return Engine::ParameterNames(m_sql);
}

// Starts the statement at row number skip, counted from 0, and makes that row current. keepModel
// leaves the model untouched, for a move within the same rows; other runs hand the model the
// parameters anew.
void Query::run(bool emitScroll, bool keepModel, int skip)
{
    if (emitScroll && m_active)
        emit BeforeScroll();
    m_rows.clear();
    // Stays false until the statement has run, so that one that raises leaves the query closed.
    m_active = false;
    m_count = -1;
    // The master's fields overwrite parameters of the same name on each run, including values set
    // by hand; names the master lacks keep what SetParam gave them.
    if (m_master && m_master->Active()) {
        for (const QString& name : ParamNames())
            if (m_master->HasField(name))
                SetParam(name, m_master->Value(name));
    }
    QVariantMap params = m_params;
    for (const QString& name : ParamNames()) {
        bool known = false;
        for (auto it = params.constBegin(); it != params.constEnd() && !known; ++it)
            known = it.key().compare(name, Qt::CaseInsensitive) == 0;
        if (!known)
            params.insert(name, QVariant()); // an unset parameter reads as null
    }
    // statementFrom may add the key's values to this copy. m_runParams is kept without them,
    // because readOn starts from it and adds the values of its own key under the same prefix.
    QVariantMap runParams = params;
    const QString sql = skip > 0 ? statementFrom(skip, keepModel, runParams) : m_sql;
    m_runParams = params;
    m_chunk = FirstChunk;
    QSqlQuery q = m_engine.ExecuteBuffered(sql, runParams);
    m_active = true;
    // One before the wanted row, as fetchCurrent counts up when it finds a row: with skip 10 it
    // goes from 9 to 10. If there is no row 10 it stays at 9, and is set to -1 below.
    m_recNo = skip - 1;
    m_eof = false;
    m_record = q.record();
    // Calculated fields stand behind the statement's own columns, so that fetchCurrent can copy
    // the columns by position.
    for (const auto& calc : m_calc)
        m_record.append(QSqlField(calc.first, QMetaType(QMetaType::QString)));
    readChunk(q, skip);
    fetchCurrent();
    if (m_recNo < skip)
        m_recNo = -1;
    if (m_recNo < 0) {
        // An empty result: the record keeps its fields with null values.
        for (int i = 0; i < m_record.count(); ++i)
            m_record.setNull(i);
    }
    if (m_model && !keepModel)
        setModelQuery(params, m_model->keyColumns());
    if (emitScroll)
        emit AfterScroll();
}

// Prefers to start at the key the model knows for that row, inclusive, so that the row itself
// comes first. Without a keyed model or a known key, the engine is asked to pass over skip rows of
// the whole statement.
QString Query::statementFrom(int skip, bool keepModel, QVariantMap& params) const
{
    if (keepModel && m_model && m_model->isKeyed() && !m_keyed.keyColumns.isEmpty()) {
        const QVariantList key = m_model->keyOfRow(skip);
        if (!key.isEmpty()) {
            const QString from =
                m_engine.KeysetCondition(m_keyed.keyColumns, key, true, true, params, QStringLiteral("q__k"));
            QString sql = m_keyed.selectFrom;
            sql += m_keyed.condition.trimmed().isEmpty()
                       ? QStringLiteral(" where ") + from
                       : QStringLiteral(" where (") + m_keyed.condition + QStringLiteral(") and ") + from;
            return sql + Engine::OrderByText(m_keyed.keyColumns, false);
        }
    }
    return m_engine.RowsFrom(stripSemicolon(m_sql), skip);
}

// The keyed form is used just when the model asks for the very columns the statement is ordered
// by; with other key columns the model gets the full statement text.
void Query::setModelQuery(const QVariantMap& params, const QStringList& keyColumns)
{
    if (!m_keyed.keyColumns.isEmpty() && keyColumns == m_keyed.keyColumns)
        m_model->setKeyedQuery(m_keyed.selectFrom, m_keyed.condition, params, keyColumns);
    else
        m_model->setQuery(m_sql, params, keyColumns);
}

void Query::readChunk(QSqlQuery& q, int first)
{
    // The rows are read a chunk at a time and the statement ends with each chunk: a statement
    // left half-read between two calls would keep the state it began reading, so that a write
    // of this program could never begin from the current one, and on a rollback journal it
    // would keep every other user from writing.
    m_rows.clear();
    m_rowsFrom = first;
    while (m_rows.size() < m_chunk && q.next())
        m_rows.append(q.record());
    // next() returns false at the end of the rows and on an error alike, so the error is looked
    // for before a short chunk is taken for the end.
    if (q.lastError().isValid())
        m_engine.RaiseError(q.lastError(), m_sql);
    // Must be decided before m_chunk grows, or a full chunk would look like the last one. If the
    // rows end exactly with a chunk, this stays false and the next read finds nothing.
    m_rowsEnd = m_rows.size() < m_chunk;
    q.finish();
    // A long walk through the rows reads larger chunks: fewer statements passing the rows before.
    m_chunk = std::min(m_chunk * 2, LargestChunk);
}

// Reads the chunk after the one in memory. With m_rowsFrom 100 and 50 rows held, the next row is
// number 150, which also becomes the new m_rowsFrom.
void Query::readOn()
{
    const int first = m_rowsFrom + static_cast<int>(m_rows.size());
    QVariantMap params = m_runParams;
    QString sql;
    bool keyed = !m_keyed.keyColumns.isEmpty() && !m_rows.isEmpty();
    QVariantList key;
    for (const QString& column : m_keyed.keyColumns) {
        // A key column that the statement does not return makes the key useless; the rows are then
        // passed by number instead.
        const int i = keyed ? m_rows.last().indexOf(column) : -1;
        if (i < 0) {
            keyed = false;
            break;
        }
        key.append(m_rows.last().value(i));
    }
    if (keyed) {
        // On from the last row's key: the engine walks the key's index from there.
        const QString from =
            m_engine.KeysetCondition(m_keyed.keyColumns, key, true, false, params, QStringLiteral("q__k"));
        sql = m_keyed.selectFrom;
        sql += m_keyed.condition.trimmed().isEmpty()
                   ? QStringLiteral(" where ") + from
                   : QStringLiteral(" where (") + m_keyed.condition + QStringLiteral(") and ") + from;
        sql += Engine::OrderByText(m_keyed.keyColumns, false);
    } else {
        sql = m_engine.RowsFrom(stripSemicolon(m_sql), first);
    }
    QSqlQuery q = m_engine.ExecuteBuffered(sql, params);
    readChunk(q, first);
}

// Moves one row on, from memory where possible. With m_rowsFrom 100, 50 rows held and m_recNo 149,
// the place is 150 - 100 = 50, past the chunk, so readOn runs. At the end m_eof is set while
// m_recNo and m_record stay on the last row.
void Query::fetchCurrent()
{
    if (!m_active)
        return;
    if (m_recNo + 1 - m_rowsFrom >= m_rows.size() && !m_rowsEnd)
        readOn();
    // Worked out again, since readOn moves m_rowsFrom; in the example above it is now 0.
    const qsizetype at = m_recNo + 1 - m_rowsFrom;
    if (at < 0 || at >= m_rows.size()) {
        m_eof = true;
        return;
    }
    ++m_recNo;
    const QSqlRecord r = m_rows.at(at);
    for (int i = 0; i < r.count(); ++i)
        m_record.setValue(i, r.value(i));
    // Each function gets the row as read, without calculated fields, so one such field cannot
    // build on another.
    for (const auto& calc : m_calc)
        m_record.setValue(calc.first, calc.second(r));
}

void Query::Open()
{
    if (m_active)
        return;
    run(false);
    emit Opened();
    emit AfterScroll();
}

int Query::ExecSQL()
{
    Close();
    return m_engine.Exec(m_sql, m_params);
}

// Leaves the statement, its parameters and the model in place for a later Open. On a closed query
// it does nothing and emits no signal.
void Query::Close()
{
    if (!m_active)
        return;
    m_rows.clear();
    m_active = false;
    m_eof = true;
    m_recNo = -1;
    m_count = -1;
    m_record.clear();
    emit Closed();
}

// On an open query this runs the statement again, so it also picks up changed parameters and data.
void Query::First()
{
    if (!m_active) {
        Open();
        return;
    }
    run(true);
}

// On the last row BeforeScroll is emitted but AfterScroll is not: Eof is reached and the current
// record stays.
void Query::Next()
{
    if (!m_active || m_eof)
        return;
    emit BeforeScroll();
    const int before = m_recNo;
    fetchCurrent();
    if (m_recNo != before)
        emit AfterScroll();
}

// Returns whether the row exists; if it does not, the cursor ends on the last row. With 10 rows
// and the cursor on row 0, MoveTo(100) is farther than 64, the run from row 100 finds nothing, the
// second run starts at 0 and the steps stop at row 9, giving false.
bool Query::MoveTo(int row)
{
    if (row < 0)
        return false;
    // Back, or a long way forward, the engine passes the rows before the row: stepping to it
    // would fetch each of them. The rows are the same, so a grid over them keeps its place.
    constexpr int StepDistance = 64;
    const bool open = m_active;
    if (!open || row < m_recNo || row - m_recNo > StepDistance) {
        run(false, open, row);
        if (m_recNo < 0 && row > 0)
            run(false, true); // no such row: step from the first row to the last, as ever
    }
    if (m_recNo < 0)
        return false;
    emit BeforeScroll();
    while (m_recNo < row && !m_eof)
        fetchCurrent();
    emit AfterScroll();
    return m_recNo == row;
}

// Counted by the database on the first call and kept in m_count until the next run or Close; -1
// means not counted yet.
int Query::RecordCount()
{
    if (!m_active)
        return 0;
    if (m_count < 0) {
        QVariantMap params = m_params;
        for (const QString& name : ParamNames())
            if (!Param(name).isValid() && !params.contains(name))
                params.insert(name, QVariant());
        m_count = m_engine
                      .SelectValue(
                          QStringLiteral("select count(*) from (%1) as q__count").arg(stripSemicolon(m_sql)),
                          params)
                      .toInt();
    }
    return m_count;
}

bool Query::HasField(const QString& column) const
{
    return m_record.indexOf(column) >= 0;
}

QVariant Query::Value(const QString& column) const
{
    const int i = m_record.indexOf(column);
    if (i < 0)
        noField(column);
    return m_record.value(i);
}

QString Query::AsString(const QString& column) const
{
    return textOf(Value(column));
}

int Query::AsInteger(const QString& column) const
{
    return integerOf(Value(column));
}

QStringList Query::FieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names.append(m_record.fieldName(i));
    return names;
}

// Closes the query because the field enters m_record only when the statement runs.
void Query::AddCalcField(const QString& name, std::function<QVariant(const QSqlRecord&)> compute)
{
    Close();
    m_calc.append({name, std::move(compute)});
}

// Passing null ends the link. The query is not run here: it takes the master's values at its next
// run or when the master next scrolls.
void Query::SetMaster(Query* master)
{
    if (m_masterLink)
        disconnect(m_masterLink);
    m_master = master;
    if (m_master)
        m_masterLink = connect(m_master, &Query::AfterScroll, this, &Query::masterMoved);
}

// Starts again at the first row and emits AfterScroll itself, so that details of this query follow
// in turn. A closed detail stays closed.
void Query::masterMoved()
{
    if (m_active)
        run(true);
}

// The model is created on first use and then reused: other key columns change the same object, so
// pointers to it held by views stay valid.
LazyTableModel* Query::Model(const QStringList& keyColumns)
{
    if (m_model && m_model->keyColumns() == keyColumns)
        return m_model; // a view on it keeps its place
    if (!m_model)
        m_model = new LazyTableModel(m_engine, this);
    setModelQuery(m_params, keyColumns);
    return m_model;
}

// ---- Table -------------------------------------------------------------------------------------

Table::Table(Engine& engine, const QString& tableName, QObject* parent)
    : QObject(parent), m_engine(engine), m_table(Engine::TableNameOf(tableName))
{
}

Table::~Table() = default;

void Table::SetTableName(const QString& name)
{
    Close();
    m_table = Engine::TableNameOf(name);
}

// The columns found for the former index are cleared, as resolveOrder does not look again while
// there are any.
void Table::SetIndexName(const QString& index)
{
    Close();
    m_indexName = index.trimmed();
    m_orderColumns.clear();
}

// Takes "A; B" as the columns A and B, skipping empty parts, and replaces an index name set
// before.
void Table::SetIndexFieldNames(const QString& columns)
{
    Close();
    m_indexName.clear();
    m_orderColumns.clear();
    for (const QString& c : columns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_orderColumns.append(c.trimmed());
}

// Turns the index name into its first column and keeps the result in m_orderColumns. If the engine
// does not know the index, a name such as "Name_I" is cut to "Name" and accepted when the table
// has that column.
void Table::resolveOrder(bool raise) const
{
    if (m_indexName.isEmpty() || !m_orderColumns.isEmpty())
        return;
    // The relation table's index names tell their column even while the index itself is
    // dropped for an import.
    QString column;
    if (const QStringList cols = m_engine.IndexColumns(m_indexName); !cols.isEmpty())
        column = cols.first();
    else if (m_indexName.endsWith(QLatin1String("_I"), Qt::CaseInsensitive))
        for (const QString& c : m_engine.ColumnNames(m_table))
            if (c.compare(m_indexName.left(m_indexName.size() - 2), Qt::CaseInsensitive) == 0)
                column = c;
    if (column.isEmpty()) {
        if (raise)
            throw EDatabaseError(QStringLiteral("Index not found: %1 of %2").arg(m_indexName, m_table));
        return;
    }
    m_orderColumns = {column};
}

// The row key comes last to settle ties: with paging by key, rows that share the other values
// could otherwise be left out where a page ends between them. An index that cannot be resolved
// leaves the row key alone as the order.
QStringList Table::OrderColumns() const
{
    resolveOrder(false);
    QStringList columns = m_orderColumns;
    columns.append(m_engine.RowKeyColumn(m_table));
    return columns;
}

// An open table goes back to its first row; on a closed one the filter waits for Open.
void Table::SetFilter(const QString& condition, const QVariantMap& params)
{
    m_filter = condition.trimmed();
    m_filterParams = params;
    if (m_active)
        First();
    if (m_model)
        m_model->setFilter(m_filter, m_filterParams);
}

bool Table::Exists()
{
    return m_engine.TableExists(m_table);
}

void Table::Open()
{
    if (m_active)
        return;
    if (!Exists())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1.DB").arg(m_table));
    // Comes before m_active is set, so that an unknown index leaves the table closed.
    resolveOrder(true);
    m_active = true;
    m_state = State::Browse;
    fetchFrom({}, true);
    // The model may have been made before the index name was resolved, or the table name changed
    // since, so it gets everything again.
    if (m_model) {
        m_model->setTable(m_table);
        m_model->setOrder(m_orderColumns);
        m_model->setFilter(m_filter, m_filterParams);
    }
}

void Table::Close()
{
    m_active = false;
    m_page.clear();
    m_pos = 0;
    m_pageEnd = true;
    m_record.clear();
    m_state = State::Browse;
    m_pending.clear();
}

QString Table::whereClause(QVariantMap& params) const
{
    if (m_filter.isEmpty())
        return {};
    for (auto it = m_filterParams.constBegin(); it != m_filterParams.constEnd(); ++it)
        params.insert(it.key(), it.value());
    // The parentheses keep an "or" in the filter from reaching into the key condition that
    // loadPage joins with "and".
    return QLatin1Char('(') + m_filter + QLatin1Char(')');
}

void Table::loadPage(const QString& extraCondition, const QVariantMap& extraParams)
{
    QVariantMap params = extraParams;
    QStringList conditions;
    if (const QString w = whereClause(params); !w.isEmpty())
        conditions.append(w);
    if (!extraCondition.isEmpty())
        conditions.append(extraCondition);
    const QString key = m_engine.RowKeyColumn(m_table);
    // Unless the key is the AutoKey column, which the star already returns, it is selected by name
    // as well. Next, Refresh and Key read it from the record.
    const bool keyIsColumn = key.compare(QLatin1String("AutoKey"), Qt::CaseInsensitive) == 0;
    QString sql = QStringLiteral("select %1* from %2")
                      .arg(keyIsColumn ? QString() : key + QStringLiteral(", "), m_table);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QLatin1String(" and "));
    sql += Engine::OrderByText(OrderColumns(), false) + QStringLiteral(" limit %1").arg(kTablePage);
    m_page = m_engine.SelectAll(sql, params);
    // A table of exactly 200 rows fills its page and leaves this false; Next then reads an empty
    // page and deals with it.
    m_pageEnd = m_page.size() < kTablePage;
    m_pos = 0;
}

// Without key values it reads from the start. Otherwise the page begins at the key (inclusive) or
// just after it. AfterScroll is emitted even when no row was found.
void Table::fetchFrom(const QVariantList& keyValues, bool inclusive)
{
    if (keyValues.isEmpty()) {
        loadPage({}, {});
    } else {
        QVariantMap params;
        const QString cond = m_engine.KeysetCondition(OrderColumns(), keyValues, true, inclusive, params,
                                                      QStringLiteral("tk"));
        loadPage(cond, params);
    }
    if (m_page.isEmpty()) {
        m_record = QSqlRecord();
        if (keyValues.isEmpty())
            m_record.clear();
    } else {
        m_record = m_page.first();
    }
    emit AfterScroll();
}

void Table::First()
{
    if (!m_active) {
        Open();
        return;
    }
    Cancel();
    fetchFrom({}, true);
}

void Table::Next()
{
    if (!m_active || Eof())
        return;
    Cancel();
    if (m_pos + 1 < m_page.size()) {
        ++m_pos;
        m_record = m_page.at(m_pos);
        emit AfterScroll();
        return;
    }
    if (m_pageEnd) {
        // m_record keeps the last row, so its values can still be read at Eof.
        m_pos = static_cast<int>(m_page.size()); // past the end: Eof
        return;
    }
    QVariantList values;
    for (const QString& c : OrderColumns())
        values.append(m_page.last().value(c));
    // Copied because fetchFrom replaces m_page.
    const QSqlRecord last = m_page.last();
    fetchFrom(values, false);
    if (m_page.isEmpty()) {
        // The last page was full but nothing follows. The last row is put back as a page of one
        // with m_pos 1, which reads as Eof with that row still in m_record.
        m_page = {last};
        m_pos = 1;
        m_pageEnd = true;
        m_record = last;
    }
}

bool Table::Eof() const
{
    return !m_active || m_pos >= m_page.size();
}

bool Table::IsEmpty()
{
    return RecordCount() == 0;
}

// Asks the database on each call, with the filter but regardless of the cursor, and works on a
// closed table too.
int Table::RecordCount()
{
    QVariantMap params;
    QString sql = QStringLiteral("select count(*) from %1").arg(m_table);
    if (const QString w = whereClause(params); !w.isEmpty())
        sql += QStringLiteral(" where ") + w;
    return m_engine.SelectValue(sql, params).toInt();
}

// During an edit the pending values come first. In an insert, columns not yet set read as null
// instead of showing the row the cursor was on.
QVariant Table::Value(const QString& column) const
{
    if (m_state != State::Browse) {
        for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                return it.value();
        if (m_state == State::Insert)
            return {};
    }
    const int i = m_record.indexOf(column);
    if (i < 0) {
        // An open table without rows gives null for any column; a closed one raises.
        if (m_record.isEmpty() && m_active)
            return {};
        noField(column);
    }
    return m_record.value(i);
}

QString Table::AsString(const QString& column) const
{
    return textOf(Value(column));
}

int Table::AsInteger(const QString& column) const
{
    return integerOf(Value(column));
}

// Past the last row this still gives the last row's key, as the page and m_record are kept;
// without rows it is null.
QVariant Table::Key() const
{
    if (Eof() && m_page.isEmpty())
        return {};
    return m_record.value(m_engine.RowKeyColumn(m_table));
}

// Reads again from the current row's key, inclusive: the cursor stays on that row or, if it is
// gone, lands on the next one in order. From Eof or an empty page it returns to the start.
void Table::Refresh()
{
    if (!m_active)
        return;
    Cancel();
    if (m_page.isEmpty() || Eof()) {
        fetchFrom({}, true);
    } else {
        QVariantList values;
        for (const QString& c : OrderColumns())
            values.append(m_record.value(c));
        fetchFrom(values, true);
    }
    if (m_model)
        m_model->refresh();
}

LazyTableModel* Table::Model()
{
    if (!m_model) {
        m_model = new LazyTableModel(m_engine, this);
        m_model->setTable(m_table);
        m_model->setOrder(m_orderColumns);
        m_model->setFilter(m_filter, m_filterParams);
    }
    return m_model;
}
