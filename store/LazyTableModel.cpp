/*
 * Shows a table or a select statement as a Qt table model without loading it whole: rows are read
 * in pages, on demand, and a bounded list keeps the recently used ones. The setters describe the
 * source and call reset(), which forgets the count, layout, marks and pages; const readers fill
 * them again when asked. A cell goes from data() through record() and pageFor() to readPage(),
 * which prefers continuing from a known key over skipping rows by offset. That needs a total
 * order, so the key columns must identify a row. rowOfKey() goes the other way, from key to row
 * number.
 */
#include "store/LazyTableModel.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QMetaObject>
#include <QSqlQuery>
#include <algorithm>

LazyTableModel::LazyTableModel(Engine& engine, QObject* parent)
    : QAbstractTableModel(parent), m_engine(engine)
{
}

// An empty column list means all columns of the table. The filter, the header labels and the
// lookup columns stay as they were.
void LazyTableModel::setTable(const QString& table, const QStringList& columns)
{
    beginResetModel();
    m_table = Engine::TableNameOf(table);
    m_columns = columns;
    m_select.clear();
    m_selectParams.clear();
    m_order.clear();
    m_keyed = false;
    reset();
    endResetModel();
}

void LazyTableModel::setQuery(const QString& select, const QVariantMap& params, const QStringList& keyColumns)
{
    beginResetModel();
    m_table.clear();
    m_columns.clear();
    m_select = select.trimmed();
    // The statement is later placed inside parentheses as a subselect, where a trailing semicolon
    // would be a syntax error; "select a from t;;" loses both.
    while (m_select.endsWith(QLatin1Char(';')))
        m_select.chop(1);
    m_selectParams = params;
    // These columns together must be unique and the last must not be null: the next page starts
    // strictly after the last key of the page before, so rows sharing that key would be skipped.
    m_order = keyColumns;
    m_keyed = false;
    reset();
    endResetModel();
}

// Unlike setQuery, the text is not wrapped for reading: conditions and order are appended directly
// to it. So selectFrom must end where a "where" can follow, and its own condition has to come in
// separately.
void LazyTableModel::setKeyedQuery(const QString& selectFrom, const QString& condition,
                                   const QVariantMap& params, const QStringList& keyColumns)
{
    beginResetModel();
    m_table.clear();
    m_columns.clear();
    m_select = selectFrom.trimmed();
    m_keyedWhere = !condition.trimmed().isEmpty();
    // The parentheses keep an "or" together once more is appended: "a = 1 or b = 2" followed by "
    // and (...)" would otherwise bind the addition to b = 2 alone.
    if (m_keyedWhere)
        m_select += QStringLiteral(" where (") + condition + QLatin1Char(')');
    m_selectParams = params;
    m_order = keyColumns;
    m_keyed = true;
    reset();
    endResetModel();
}

void LazyTableModel::setOrder(const QStringList& orderColumns)
{
    beginResetModel();
    // Copied first, because reset() clears both the count and its stamp.
    m_order = orderColumns;
    // The same rows in another order: their count stands while nothing has changed since.
    const std::optional<int> count = m_count;
    const QString stamp = m_countStamp;
    reset();
    try {
        if (count && !stamp.isEmpty() && m_engine.IsOpen() && m_engine.ChangeStamp() == stamp) {
            m_count = count;
            m_countStamp = stamp;
        }
    } catch (const std::exception&) {
        // Counted again when asked.
    }
    endResetModel();
}

// Orders by the leading column of the index only; a table's row key settles the ties. A blank name
// goes back to the order of the row key alone. An unknown index throws before the model is
// touched.
void LazyTableModel::setIndexName(const QString& indexName)
{
    QString column = Schema::IndexColumn(indexName);
    if (column.isEmpty() && !indexName.trimmed().isEmpty()) {
        const QStringList cols = m_engine.IndexColumns(indexName);
        if (cols.isEmpty())
            throw EDatabaseError(QStringLiteral("Index not found: %1").arg(indexName));
        column = cols.first();
    }
    setOrder(column.isEmpty() ? QStringList() : QStringList{column});
}

// The filter is joined to the condition of a keyed query with "and". A parameter named like one of
// the statement's replaces it, see sourceParams().
void LazyTableModel::setFilter(const QString& condition, const QVariantMap& params)
{
    beginResetModel();
    m_filter = condition.trimmed();
    m_filterParams = params;
    reset();
    endResetModel();
}

void LazyTableModel::refresh()
{
    beginResetModel();
    reset();
    endResetModel();
}

// Callers run it between beginResetModel() and endResetModel(), since row count and columns may
// both change. An empty m_layout and an unset m_count or m_nulls mean "not known yet", not "none".
void LazyTableModel::reset()
{
    // Every page request made before this point is stale from now on.
    ++m_generation;
    m_count.reset();
    m_countStamp.clear();
    m_nulls.reset();
    m_layout.clear();
    m_key.clear();
    m_pages.clear();
    m_marks.clear();
}

void LazyTableModel::setHeaderLabel(const QString& column, const QString& label)
{
    // Stored under the lower-case name because headerData() looks it up that way; labels outlive a
    // reset.
    m_labels.insert(column.toLower(), label);
    if (columnIndex(column) >= 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Lookup columns come after the source's own columns. Their text is computed from the value of
// sourceColumn in the same row, so that column has to be among those the source selects.
void LazyTableModel::addLookupColumn(const QString& name, const QString& label, const QString& sourceColumn,
                                     std::function<QString(const QVariant&)> lookup)
{
    beginResetModel();
    m_lookups.append({name, label, sourceColumn, std::move(lookup)});
    reset();
    endResetModel();
}

void LazyTableModel::setPageSize(int rows)
{
    beginResetModel();
    // Pages are numbered by this size, so pages held under the old size would stand for other rows
    // and are dropped by the reset.
    m_pageSize = std::max(1, rows);
    reset();
    endResetModel();
}

void LazyTableModel::setMarksFrom(int rows)
{
    m_marksFrom = std::max(0, rows);
    m_marks.clear();
}

void LazyTableModel::setMaxPages(int pages)
{
    // Two is the least that works with reading ahead: the page read ahead is put in front and the
    // last one is dropped, which with a single place would be the page being looked at.
    m_maxPages = std::max(2, pages);
    while (m_pages.size() > m_maxPages)
        m_pages.removeLast();
}

// ---- Layout and SQL ----------------------------------------------------------------------------

QStringList LazyTableModel::keyColumns() const
{
    // A statement's key columns are taken as given. For a table the row key is put last, which
    // makes any order unique: ordering by Name alone gives Name, then the row key, so equal names
    // still have fixed places.
    if (m_table.isEmpty())
        return m_order;
    ensureLayout();
    QStringList keys = m_order;
    keys.append(m_key);
    return keys;
}

// Finds the columns once per reset and opens the engine if it has a path but is not open yet.
// Failures are thrown; rowCount() and columnCount() turn them into an empty model.
void LazyTableModel::ensureLayout() const
{
    if (!m_layout.isEmpty() || (m_table.isEmpty() && m_select.isEmpty()))
        return;
    if (!m_engine.IsOpen() && !m_engine.Path().isEmpty())
        const_cast<Engine&>(m_engine).Open();
    if (!m_table.isEmpty()) {
        m_key = m_engine.RowKeyColumn(m_table);
        m_layout = m_columns.isEmpty() ? m_engine.ColumnNames(m_table) : m_columns;
    } else {
        // Limit 0 brings the column names without reading rows.
        QSqlQuery q = m_engine.Execute(
            QStringLiteral("select * from (%1) as q__columns limit 0").arg(m_select), m_selectParams);
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            m_layout.append(r.fieldName(i));
    }
}

// For a table, ensureLayout() must have run, as the select list is built from m_layout and m_key.
// The result has no order or limit; callers append a condition, then those.
QString LazyTableModel::sourceSql() const
{
    QString from;
    if (!m_table.isEmpty()) {
        QStringList select = m_layout;
        // The row key is read even when it is not among the chosen columns, since paging and
        // setData() need it. It stays out of m_layout and so does not show as a column.
        if (!select.contains(m_key, Qt::CaseInsensitive))
            select.append(m_key);
        from = QStringLiteral("select %1 from %2").arg(select.join(QLatin1String(", ")), m_table);
    } else if (m_keyed) {
        from = m_select;
    } else {
        from = QStringLiteral("select * from (%1) as q__rows").arg(m_select);
    }
    if (!m_filter.isEmpty())
        from += (m_keyed && m_keyedWhere ? QStringLiteral(" and (") : QStringLiteral(" where (")) + m_filter +
                QLatin1Char(')');
    return from;
}

// Has to agree with sourceSql(): callers use it to choose between " and " and " where " for what
// they append, and a wrong answer gives invalid SQL.
bool LazyTableModel::sourceHasWhere() const
{
    return !m_filter.isEmpty() || (m_keyed && m_keyedWhere);
}

bool LazyTableModel::nullsInOrder() const
{
    if (!m_nulls) {
        // Once per reset: whether reading backwards must look for nulls (the row key never is).
        const QStringList keys = keyColumns();
        QStringList tests;
        for (int i = 0; i + 1 < keys.size(); ++i)
            tests.append(keys[i] + QStringLiteral(" is null"));
        if (tests.isEmpty()) {
            m_nulls = false;
        } else {
            // The inner limit stops at the first row with a null, so the count is 0 or 1.
            const QString sql =
                QStringLiteral("select count(*) from (select 1 from (%1) as q__n where %2 limit 1) as q__m")
                    .arg(sourceSql(), tests.join(QLatin1String(" or ")));
            m_nulls = const_cast<Engine&>(m_engine).SelectValue(sql, sourceParams()).toInt() > 0;
        }
    }
    return *m_nulls;
}

// Tells whether a read in this direction from a known key can run into nulls. With nulls first,
// reading forward leaves them behind and the answer is no without a query; reading backward heads
// towards them, so nullsInOrder() decides. With nulls last it is the reverse.
bool LazyTableModel::nullsMet(bool forward) const
{
    // Nulls lie at the start of the order or at its end, as the engine puts them.
    return forward != m_engine.NullsOrderFirst() && nullsInOrder();
}

QVariantMap LazyTableModel::sourceParams() const
{
    QVariantMap params = m_selectParams;
    for (auto it = m_filterParams.constBegin(); it != m_filterParams.constEnd(); ++it)
        params.insert(it.key(), it.value());
    return params;
}

QList<QSqlRecord> LazyTableModel::select(const QString& sql, const QVariantMap& params) const
{
    return const_cast<Engine&>(m_engine).SelectAll(sql, params);
}

// ---- Counting and pages ------------------------------------------------------------------------

int LazyTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || (m_table.isEmpty() && m_select.isEmpty()))
        return 0;
    if (!m_count) {
        try {
            ensureLayout();
            QString sql;
            // A keyed statement already carries its filter from sourceSql() and is counted as a
            // subselect. A plain table is counted directly, without the column list.
            if (m_keyed) {
                sql = QStringLiteral("select count(*) from (%1) as q__rows").arg(sourceSql());
            } else {
                sql = QStringLiteral("select count(*) from %1")
                          .arg(m_table.isEmpty() ? QStringLiteral("(%1) as q__rows").arg(m_select) : m_table);
                if (!m_filter.isEmpty())
                    sql += QStringLiteral(" where (") + m_filter + QLatin1Char(')');
            }
            Engine& engine = const_cast<Engine&>(m_engine);
            // Taken before counting: a change that falls in between leaves the older stamp with
            // the count, so setOrder() counts again instead of keeping it.
            m_countStamp = engine.ChangeStamp();
            m_count = engine.SelectValue(sql, sourceParams()).toInt();
        } catch (const std::exception&) {
            m_count = 0; // a grid over a missing table shows nothing
        }
    }
    return *m_count;
}

int LazyTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    try {
        ensureLayout();
    } catch (const std::exception&) {
        return 0;
    }
    return static_cast<int>(m_layout.size() + m_lookups.size());
}

// The order here is the column numbering used by data() and headerData(): source columns first,
// then lookups.
QStringList LazyTableModel::columnNames() const
{
    ensureLayout();
    QStringList names = m_layout;
    for (const Lookup& l : m_lookups)
        names.append(l.name);
    return names;
}

int LazyTableModel::columnIndex(const QString& name) const
{
    const QStringList names = columnNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The list runs from the most recently used page to the least. The returned pointer holds only
// until m_pages next changes, so callers use it at once. With 100 rows a page, row 250 is in page
// 2.
const LazyTableModel::Page* LazyTableModel::pageFor(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const int number = row / m_pageSize;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].number == number) {
            if (i > 0)
                m_pages.move(i, 0);
            return &m_pages.first();
        }
    }
    const Page* page = fetchPage(number);
    // Only queued here, so the pointer just obtained stays valid for the caller.
    schedulePrefetch(number + 1);
    return page;
}

const LazyTableModel::Page* LazyTableModel::fetchPage(int number) const
{
    Page page;
    page.number = number;
    // Read before the list is touched: readPage() looks for neighbours among the held pages, and
    // if it throws the list stays as it was.
    page.rows = readPage(number);
    ++m_fetches;
    m_pages.prepend(std::move(page));
    while (m_pages.size() > m_maxPages)
        m_pages.removeLast();
    return &m_pages.first();
}

QList<QSqlRecord> LazyTableModel::readPage(int number) const
{
    ensureLayout();
    const QStringList keys = keyColumns();
    const int count = rowCount();
    const int first = number * m_pageSize;
    // The last page may be short: with 1050 rows and pages of 100, page 10 starts at row 1000 and
    // has 50.
    const int size = std::min(m_pageSize, count - first);
    if (size <= 0)
        return {};
    const QString base = sourceSql();
    const bool hasWhere = sourceHasWhere();
    QVariantMap params = sourceParams();

    // Empty pages are passed over because the callers take the first or last row as the starting
    // key. The use order of the list is left alone.
    auto cached = [&](int n) -> const Page* {
        for (const Page& p : m_pages)
            if (p.number == n && !p.rows.isEmpty())
                return &p;
        return nullptr;
    };
    auto keyValues = [&](const QSqlRecord& r) {
        QVariantList values;
        for (const QString& k : keys)
            values.append(r.value(k));
        return values;
    };
    auto withCondition = [&](const QString& cond) {
        return base + (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where ")) + cond;
    };

    // The page after a held one continues from its last key; the page before a held one
    // reads backwards from its first key; the last page reads backwards from the end.
    if (const Page* before = cached(number - 1)) {
        const QString cond =
            m_engine.KeysetCondition(keys, keyValues(before->rows.last()), true, false, params);
        return select(withCondition(cond) + Engine::OrderByText(keys, false) +
                          QStringLiteral(" limit %1").arg(size),
                      params);
    }
    if (const Page* after = cached(number + 1)) {
        const QString cond = m_engine.KeysetCondition(keys, keyValues(after->rows.first()), false, false,
                                                      params, QStringLiteral("k"), nullsMet(false));
        QList<QSqlRecord> rows = select(withCondition(cond) + Engine::OrderByText(keys, true) +
                                            QStringLiteral(" limit %1").arg(size),
                                        params);
        // The rows nearest the held page came first, in descending order; turning them round gives
        // the model's order.
        std::reverse(rows.begin(), rows.end());
        return rows;
    }
    if (number == 0) {
        QList<QSqlRecord> rows =
            select(base + Engine::OrderByText(keys, false) + QStringLiteral(" limit %1").arg(size), params);
        // Over a long order of a table the marks are added while the program waits from the
        // first page on, so that a later jump into the middle reads from a mark nearby. (Each
        // step walks rows of the source: of a keyed statement they are added after a lookup.)
        if (m_marks.isEmpty() && count > 2 * FillSpacing && !m_table.isEmpty() && marksFit())
            endMarks();
        return rows;
    }
    // With 1050 rows and pages of 100, page 7 has first 700, size 100 and fromEnd 250.
    const int fromEnd = count - first - size; // rows after this page
    if (fromEnd == 0) {
        QList<QSqlRecord> rows =
            select(base + Engine::OrderByText(keys, true) + QStringLiteral(" limit %1").arg(size), params);
        std::reverse(rows.begin(), rows.end());
        return rows;
    }
    // A jump into the middle: count off from the nearer end, or from the nearest row whose
    // key is known (rowOfKey's marks) when that is nearer.
    ++m_offsetFetches;
    const int last = first + size - 1;
    // The search starts at first + 1 because a mark on the first row has nothing before it to read
    // backwards; nearestMark() serves that case with distance 0. With rows 700 to 799 and a mark
    // at 730, 30 rows are read backwards and 70 forwards, the mark's own row among the latter.
    if (const Mark* inside = markWithin(first + 1, last)) {
        // The rows before the mark read backwards from it, the rest forwards from it.
        QVariantMap back = params;
        // The backward read has its own copy of the parameters, so nothing its condition adds
        // reaches the forward read.
        const QString before = m_engine.KeysetCondition(keys, inside->key, false, false, back,
                                                        QStringLiteral("k"), nullsMet(false));
        QList<QSqlRecord> rows = select(withCondition(before) + Engine::OrderByText(keys, true) +
                                            QStringLiteral(" limit %1").arg(inside->row - first),
                                        back);
        std::reverse(rows.begin(), rows.end());
        const QString from = m_engine.KeysetCondition(keys, inside->key, true, true, params);
        rows += select(withCondition(from) + Engine::OrderByText(keys, false) +
                           QStringLiteral(" limit %1").arg(last - inside->row + 1),
                       params);
        return rows;
    }
    if (const Mark* mark = nearestMark(first, last); mark) {
        // The number of rows to skip from the mark, whose own row is included in the read. For
        // rows 700 to 799 a mark at 650 skips 50 going forward; a mark at 820 skips 21 going
        // backward, 820 down to 800.
        const int distance = mark->row <= first ? first - mark->row : mark->row - last;
        // The mark is used only if it skips fewer rows than starting from either end would.
        if (distance < std::min(first, fromEnd)) {
            const bool forward = mark->row <= first;
            const QString cond = m_engine.KeysetCondition(keys, mark->key, forward, true, params,
                                                          QStringLiteral("k"), nullsMet(forward));
            QList<QSqlRecord> rows = select(withCondition(cond) + Engine::OrderByText(keys, !forward) +
                                                QStringLiteral(" limit %1 offset %2")
                                                    .arg(QString::number(size), QString::number(distance)),
                                            params);
            if (!forward)
                std::reverse(rows.begin(), rows.end());
            return rows;
        }
    }
    // In the example of page 7, skipping 250 rows from the end beats skipping 700 from the start;
    // the descending read yields 799 down to 700.
    if (fromEnd < first) {
        QList<QSqlRecord> rows = select(
            base + Engine::OrderByText(keys, true) +
                QStringLiteral(" limit %1 offset %2").arg(QString::number(size), QString::number(fromEnd)),
            params);
        std::reverse(rows.begin(), rows.end());
        return rows;
    }
    return select(
        base + Engine::OrderByText(keys, false) +
            QStringLiteral(" limit %1 offset %2").arg(QString::number(size), QString::number(first)),
        params);
}

void LazyTableModel::schedulePrefetch(int number) const
{
    // Nothing is queued past the last row or twice for the same page.
    if (number * m_pageSize >= rowCount() || m_prefetchQueued.contains(number))
        return;
    m_prefetchQueued.append(number);
    const quint64 generation = m_generation;
    auto* self = const_cast<LazyTableModel*>(this);
    // Runs from the event loop, after the current call has returned to it. With the model as
    // context object, Qt drops the call if the model is destroyed first.
    QMetaObject::invokeMethod(
        self,
        [self, number, generation] {
            // Taken off the list before any early return, so that the page can be queued again
            // later.
            self->m_prefetchQueued.removeAll(number);
            if (generation != self->m_generation) {
                ++self->m_staleDropped; // a newer filter, order or statement replaced it
                return;
            }
            for (const Page& p : self->m_pages)
                if (p.number == number)
                    return;
            try {
                // Read ahead without pushing out the page being looked at.
                self->fetchPage(number);
                // The page read ahead was put in front; it changes places with the one in use,
                // which thus counts as the most recent again.
                if (self->m_pages.size() > 1)
                    self->m_pages.move(0, 1);
            } catch (...) {
                // A page read ahead that fails is read again when it is looked at.
            }
        },
        Qt::QueuedConnection);
}

// ---- Data --------------------------------------------------------------------------------------

QSqlRecord LazyTableModel::record(int row) const
{
    const Page* page = pageFor(row);
    if (!page)
        return {};
    // A page can hold fewer rows than the count promised, for instance when rows were deleted
    // after counting; such a row gives an empty record.
    const int i = row - page->number * m_pageSize;
    return i < page->rows.size() ? page->rows.at(i) : QSqlRecord();
}

// Gives the values in the order of keyColumns(), which is how rowOfKey() expects them; the list is
// empty if there is no such row.
QVariantList LazyTableModel::keyOfRow(int row) const
{
    const QSqlRecord r = record(row);
    if (r.isEmpty())
        return {};
    QVariantList values;
    for (const QString& k : keyColumns())
        values.append(r.value(k));
    return values;
}

QVariant LazyTableModel::value(int row, const QString& column) const
{
    const QSqlRecord r = record(row);
    // Lookups are tried first, so a lookup named like a source column hides it here, whereas
    // columnIndex() finds the source column.
    for (const Lookup& l : m_lookups)
        if (l.name.compare(column, Qt::CaseInsensitive) == 0)
            return l.lookup(r.value(l.source));
    return r.value(column);
}

QVariant LazyTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // Called by the view while it paints: a failing read or name lookup shows an empty cell.
    try {
        // Cells are fetched by column name, because the record of a table may carry the row key in
        // addition to the columns shown.
        const QSqlRecord r = record(index.row());
        const int c = index.column();
        if (c < m_layout.size())
            return r.value(m_layout.at(c));
        const Lookup& l = m_lookups.at(c - m_layout.size());
        return l.lookup(r.value(l.source));
    } catch (const std::exception&) {
        return {};
    }
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    if (section >= m_layout.size())
        return m_lookups.at(section - m_layout.size()).label;
    const QString name = m_layout.at(section);
    // A label set by setHeaderLabel() wins over the schema's, and the bare column name is the last
    // resort.
    if (const QString label = m_labels.value(name.toLower()); !label.isEmpty())
        return label;
    if (const QString label = Schema::ColumnLabel(m_table, name); !label.isEmpty())
        return label;
    return name;
}

Qt::ItemFlags LazyTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Editing needs a single table to write to, so statements and lookup columns are read-only.
    // The row key is too, as setData() finds the row by it.
    if (m_editable && !m_table.isEmpty() && index.column() < m_layout.size() &&
        m_layout.at(index.column()).compare(m_key, Qt::CaseInsensitive) != 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool LazyTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString column = m_layout.at(index.column());
    m_lastError.clear();
    // Called by the view's editor: a refusal of the store is kept and reported, never thrown
    // through the view.
    try {
        // The key comes from the stored record, not from a visible column, so it is there even
        // when the row key is not shown. The value and key are bound; only names go into the text.
        const QVariant key = record(index.row()).value(m_key);
        m_engine.Exec(QStringLiteral("update %1 set %2 = :v where %3 = :k").arg(m_table, column, m_key),
                      {{QStringLiteral("v"), value}, {QStringLiteral("k"), key}});
    } catch (const EQuorvaneError& e) {
        m_lastError = e.message();
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    // A changed order column may put the row on another page and makes held keys and marks
    // outdated, so everything is read again. The model reset also spares the dataChanged signal.
    if (m_lastError.isEmpty() && m_order.contains(column, Qt::CaseInsensitive)) {
        refresh(); // the row moves
        return true;
    }
    // Read the row again: the new value, or the stored one after a refusal.
    const int number = index.row() / m_pageSize;
    // Dropping this one page is enough, as neither the order nor the row's key has changed.
    m_pages.erase(std::remove_if(m_pages.begin(), m_pages.end(),
                                 [number](const Page& p) { return p.number == number; }),
                  m_pages.end());
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    if (!m_lastError.isEmpty()) {
        emit editFailed(m_lastError);
        return false;
    }
    return true;
}

// Gives the row number of a key, or -1 when no row of the source has it, which includes a row
// hidden by the filter. The values must follow the order of keyColumns().
int LazyTableModel::rowOfKey(const QVariantList& keyValues) const
{
    ensureLayout();
    const QStringList keys = keyColumns();
    QVariantMap params = sourceParams();
    const QString base = sourceSql();
    const QString glue = sourceHasWhere() ? QStringLiteral(" and ") : QStringLiteral(" where ");
    QStringList equal;
    for (int i = 0; i < keys.size(); ++i) {
        const QString p = QStringLiteral("e%1").arg(i);
        equal.append(QStringLiteral("%1 = :%2").arg(keys[i], p));
        params.insert(p, keyValues.value(i));
    }
    const QString exists = QStringLiteral("select count(*) from (%1%2%3) as q__hit")
                               .arg(base, glue, equal.join(QLatin1String(" and ")));
    if (const_cast<Engine&>(m_engine).SelectValue(exists, params).toInt() == 0)
        return -1;
    // A negative answer from the marks is not final; the plain count below then decides.
    if (marksFit())
        if (const int row = rowByMarks(keyValues); row >= 0)
            return row;
    // A plain count:
    // The rows from the key on, counted as one range of the order's index per key column:
    // (c0 > v0) + (c0 = v0 and c1 > v1) + ... + (c0 = v0 and ... and cn >= vn). An engine counts
    // a plain range far faster than a row-value comparison or a limited subselect, and this
    // side is counted whole, so the cost stays that of a count of the rows after the key.
    // Nulls order where the engine puts them: before every value, or after every value.
    const bool nullsFirst = m_engine.NullsOrderFirst();
    QStringList prefix;
    QStringList counts;
    for (int i = 0; i < keys.size(); ++i) {
        const QString p = QStringLiteral("e%1").arg(i);
        const bool last = i == keys.size() - 1;
        const bool isNull = keyValues.value(i).isNull();
        QStringList terms = prefix;
        if (isNull && !last && !nullsFirst) {
            // No value orders after a null.
        } else if (isNull) {
            terms.append(last ? QStringLiteral("1 = 1") : keys[i] + QStringLiteral(" is not null"));
        } else if (last || nullsFirst) {
            terms.append(QStringLiteral("%1 %2 :%3")
                             .arg(keys[i], last ? QStringLiteral(">=") : QStringLiteral(">"), p));
        } else {
            // With nulls last, rows without a value in this column come after the key too and have
            // to be counted, but a plain comparison never matches them.
            terms.append(QStringLiteral("(%1 > :%2 or %1 is null)").arg(keys[i], p));
        }
        if (isNull && !last && !nullsFirst) {
            prefix.append(keys[i] + QStringLiteral(" is null"));
            continue;
        }
        // All texts go in through one arg() call, so a "%1" inside a filter, as in like '%1', is
        // not taken for a placeholder.
        counts.append(QStringLiteral("(select count(*) from (%2%3%4) as q__from%1)")
                          .arg(QString::number(i), base, glue, terms.join(QLatin1String(" and "))));
        prefix.append(isNull ? keys[i] + QStringLiteral(" is null")
                             : QStringLiteral("%1 = :%2").arg(keys[i], p));
    }
    // For keys Name, Id and the values B, 7 this adds the rows with Name > B to those with Name =
    // B and Id >= 7.
    const int after = const_cast<Engine&>(m_engine)
                          .SelectValue(QStringLiteral("select ") + counts.join(QLatin1String(" + ")), params)
                          .toInt();
    // The counted side includes the key's own row, so the difference is already zero-based: of 10
    // rows, 6 from the key on leave 4 before it, and the key is row 4.
    return rowCount() - after;
}
