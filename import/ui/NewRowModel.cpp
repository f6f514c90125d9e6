/*
 * Lays one unsaved row over a LazyTableModel: while it stands, row 0 is answered from a map of
 * typed values and the rows below it come from the source, one row up. BeginNewRow and DropNewRow
 * switch that state, and SourceRow and RowOfSource do the shift for reads, edits, flags and change
 * signals. Resets and data changes of the source are passed on, so that a view attached here
 * follows the table; a source reset leaves the new row standing.
 */
#include "import/ui/NewRowModel.h"

#include "store/LazyTableModel.h"

NewRowModel::NewRowModel(LazyTableModel& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&m_source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(&m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                // While a new row stands, a change in source row 4 is announced as row 5;
                // unshifted, the view would refresh the row above the changed one.
                emit dataChanged(index(RowOfSource(topLeft.row()), topLeft.column()),
                                 index(RowOfSource(bottomRight.row()), bottomRight.column()), roles);
            });
    connect(&m_source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void NewRowModel::BeginNewRow(const QVariantMap& values)
{
    if (m_hasNewRow)
        return;
    // Qt wants the insertion announced before rowCount() grows, so the flag changes only after
    // this call.
    beginInsertRows(QModelIndex(), 0, 0);
    m_hasNewRow = true;
    m_values.clear();
    // Stored under lower-case keys because columnName() asks in lower case; a key kept as the
    // caller wrote it might never be found.
    for (auto it = values.begin(); it != values.end(); ++it)
        m_values.insert(it.key().toLower(), it.value());
    endInsertRows();
}

void NewRowModel::DropNewRow()
{
    if (!m_hasNewRow)
        return;
    beginRemoveRows(QModelIndex(), 0, 0);
    m_hasNewRow = false;
    m_values.clear();
    endRemoveRows();
}

int NewRowModel::SourceRow(int row) const
{
    return m_hasNewRow ? row - 1 : row;
}

int NewRowModel::RowOfSource(int sourceRow) const
{
    // A negative row stays -1. Shifted, -1 would become 0 and point at the new row.
    return sourceRow < 0 ? -1 : (m_hasNewRow ? sourceRow + 1 : sourceRow);
}

QString NewRowModel::columnName(int column) const
{
    return m_source.columnNames().value(column).toLower();
}

int NewRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.rowCount() + (m_hasNewRow ? 1 : 0);
}

int NewRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

QVariant NewRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (m_hasNewRow && index.row() == 0) {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return m_values.value(columnName(index.column()));
    }
    return m_source.data(m_source.index(SourceRow(index.row()), index.column()), role);
}

bool NewRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (m_hasNewRow && index.row() == 0) {
        if (!(flags(index) & Qt::ItemIsEditable))
            return false;
        m_values.insert(columnName(index.column()), value);
        emit dataChanged(index, index);
        return true;
    }
    return m_source.setData(m_source.index(SourceRow(index.row()), index.column()), value, role);
}

Qt::ItemFlags NewRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (m_hasNewRow && index.row() == 0) {
        // The columns of the table, not its row key, which the store gives.
        const Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        const QString name = columnName(index.column());
        // The last key column counts as the row key. With no key columns, value(-1) gives an empty
        // string, which matches no named column, so those stay editable.
        return m_source.keyColumns()
                           .value(m_source.keyColumns().size() - 1)
                           .compare(name, Qt::CaseInsensitive) == 0
                   ? f
                   : f | Qt::ItemIsEditable;
    }
    return m_source.flags(m_source.index(SourceRow(index.row()), index.column()));
}

QVariant NewRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The table's rows keep the numbers they had: source row 0 is now section 1 and is still
    // labelled 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && m_hasNewRow)
        return section == 0 ? QVariant(QStringLiteral("*")) : QVariant(section);
    return m_source.headerData(section, orientation, role);
}
