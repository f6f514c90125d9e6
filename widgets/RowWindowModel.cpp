/*
 * Shows a slice of a flat source model by keeping m_offset and m_rows and adding or subtracting
 * m_offset whenever an index crosses between proxy and source. The source's row changes arrive as
 * pairs of signals: the first slot works out what the change means for the window and stores it in
 * the m_pending fields, the second applies it. Resets and moves start again at offset 0 through
 * Rewindow, while SetOffset shifts the window without a reset. m_rows has to change between a
 * begin call and its end call, because views may read the model as soon as the end call signals
 * them.
 */
#include "widgets/RowWindowModel.h"

#include <algorithm>

TRowWindowModel::TRowWindowModel(QObject* parent) : QAbstractProxyModel(parent) {}

// The old source is disconnected while sourceModel() still returns it, so the slots here never
// listen to two models. A null source is accepted: no connections are made and SourceRows gives 0,
// which leaves an empty window.
void TRowWindowModel::setSourceModel(QAbstractItemModel* source)
{
    if (source == sourceModel())
        return;
    beginResetModel();
    if (QAbstractItemModel* old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        using M = QAbstractItemModel;
        connect(source, &M::modelAboutToBeReset, this, &TRowWindowModel::SourceAboutToBeReset);
        connect(source, &M::modelReset, this, &TRowWindowModel::SourceReset);
        connect(source, &M::rowsAboutToBeInserted, this, &TRowWindowModel::SourceRowsAboutToBeInserted);
        connect(source, &M::rowsInserted, this, &TRowWindowModel::SourceRowsInserted);
        connect(source, &M::rowsAboutToBeRemoved, this, &TRowWindowModel::SourceRowsAboutToBeRemoved);
        connect(source, &M::rowsRemoved, this, &TRowWindowModel::SourceRowsRemoved);
        connect(source, &M::columnsAboutToBeInserted, this, &TRowWindowModel::SourceColumnsAboutToBeInserted);
        connect(source, &M::columnsInserted, this, &TRowWindowModel::SourceColumnsInserted);
        connect(source, &M::columnsAboutToBeRemoved, this, &TRowWindowModel::SourceColumnsAboutToBeRemoved);
        connect(source, &M::columnsRemoved, this, &TRowWindowModel::SourceColumnsRemoved);
        connect(source, &M::dataChanged, this, &TRowWindowModel::SourceDataChanged);
        connect(source, &M::headerDataChanged, this, &TRowWindowModel::SourceHeaderDataChanged);
        connect(source, &M::layoutAboutToBeChanged, this, &TRowWindowModel::SourceLayoutAboutToBeChanged);
        connect(source, &M::layoutChanged, this, &TRowWindowModel::SourceLayoutChanged);
        // Moved rows and columns are rare in a flat grid model: shown again from the start.
        connect(source, &M::rowsAboutToBeMoved, this, &TRowWindowModel::SourceAboutToBeReset);
        connect(source, &M::rowsMoved, this, &TRowWindowModel::SourceReset);
        connect(source, &M::columnsAboutToBeMoved, this, &TRowWindowModel::SourceAboutToBeReset);
        connect(source, &M::columnsMoved, this, &TRowWindowModel::SourceReset);
    }
    m_offset = 0;
    Rewindow();
    endResetModel();
}

void TRowWindowModel::SetWindowSize(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_windowSize)
        return;
    beginResetModel();
    m_windowSize = rows;
    Rewindow();
    endResetModel();
}

int TRowWindowModel::SourceRows() const
{
    return sourceModel() ? sourceModel()->rowCount() : 0;
}

// Pulls the offset back so that the window is full if the source has enough rows. With a window of
// 10 over 100 rows, offset 95 becomes 90 and 10 rows show; over 4 rows the offset is 0 and 4 rows
// show. It sends no signal itself, so callers wrap it in a reset or a layout change.
void TRowWindowModel::Rewindow()
{
    const int total = SourceRows();
    m_offset = std::clamp(m_offset, 0, std::max(0, total - m_windowSize));
    m_rows = std::min(m_windowSize, total - m_offset);
}

// For a window of 10 over 100 rows, row 50 gives 45, row 2 gives 0 and row 98 gives 90. Nothing
// moves until the result is passed to SetOffset.
int TRowWindowModel::OffsetAround(int sourceRow) const
{
    const int total = SourceRows();
    if (total <= m_windowSize)
        return 0;
    return std::clamp(sourceRow - m_windowSize / 2, 0, total - m_windowSize);
}

// Unlike Rewindow, this accepts a start so late that the window is not full: with a window of 10
// over 100 rows, 95 is kept and 5 rows show. Rows are first cut from the end, then the window
// shifts, then rows are added at the end, so the row count stays fixed during the layout change.
void TRowWindowModel::SetOffset(int first)
{
    const int total = SourceRows();
    first = total <= m_windowSize ? 0 : std::clamp(first, 0, total - 1);
    const int rows = std::min(m_windowSize, total - first);
    if (first == m_offset && rows == m_rows)
        return;
    if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (first != m_offset) {
        emit layoutAboutToBeChanged({}, VerticalSortHint);
        // Read after the signal above, because views may create persistent indexes in answer to
        // it.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& i : from) {
            // m_offset still holds the old start here. Moving from 20 to 25, row 7 (source row 27)
            // becomes row 2, while row 3 (source row 23) comes out as -2 and gets an invalid
            // index.
            const int row = i.row() + m_offset - first;
            to.append(row >= 0 && row < m_rows ? createIndex(row, i.column()) : QModelIndex());
        }
        m_offset = first;
        changePersistentIndexList(from, to);
        emit layoutChanged({}, VerticalSortHint);
    }
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
}

QModelIndex TRowWindowModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel() || proxyIndex.model() != this)
        return {};
    return sourceModel()->index(proxyIndex.row() + m_offset, proxyIndex.column());
}

// A source row outside the window has no place here, so even a valid source index can give an
// invalid result.
QModelIndex TRowWindowModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return {};
    const int row = sourceIndex.row() - m_offset;
    if (row < 0 || row >= m_rows)
        return {};
    return createIndex(row, sourceIndex.column());
}

QModelIndex TRowWindowModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TRowWindowModel::parent(const QModelIndex&) const
{
    return {};
}

QModelIndex TRowWindowModel::sibling(int row, int column, const QModelIndex&) const
{
    return index(row, column);
}

int TRowWindowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TRowWindowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool TRowWindowModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && m_rows > 0 && columnCount() > 0;
}

// Row sections are translated to source rows, so row 0 of a window at offset 20 carries the header
// of source row 20. Column sections keep their numbers.
QVariant TRowWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < m_rows
                   ? sourceModel()->headerData(section + m_offset, orientation, role)
                   : QVariant();
    return sourceModel()->headerData(section, orientation, role);
}

void TRowWindowModel::SourceAboutToBeReset()
{
    beginResetModel();
}

void TRowWindowModel::SourceReset()
{
    m_offset = 0;
    Rewindow();
    endResetModel();
}

// Judged by the offset and length before the change. At offset 20 with 10 rows, an insertion at 15
// shifts the window, one at 20 to 30 is passed on as row 0 to 10, and one at 31 is ignored. Since
// 30 counts as inside, rows added right after the last one shown lengthen the window, even beyond
// m_windowSize.
void TRowWindowModel::SourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    m_pending = Pending::Ignored;
    if (parent.isValid())
        return;
    m_pendingCount = last - first + 1;
    if (first < m_offset) {
        m_pending = Pending::Shift;
    } else if (first <= m_offset + m_rows) {
        m_pending = Pending::Rows;
        m_pendingFirst = first - m_offset;
        beginInsertRows({}, m_pendingFirst, m_pendingFirst + m_pendingCount - 1);
    }
}

void TRowWindowModel::SourceRowsInserted(const QModelIndex&, int, int)
{
    if (m_pending == Pending::Shift) {
        m_offset += m_pendingCount;
    } else if (m_pending == Pending::Rows) {
        m_rows += m_pendingCount;
        m_pending = Pending::None;
        endInsertRows();
    }
    m_pending = Pending::None;
}

// One removal can touch rows before the window and rows in it, so the two parts are counted apart.
// At offset 20 with 10 rows, removing 15 to 22 gives m_pendingBefore 5 and window rows 0 to 2;
// SourceRowsRemoved then arrives at offset 15 with 7 rows.
void TRowWindowModel::SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    m_pending = Pending::Ignored;
    if (parent.isValid())
        return;
    m_pendingBefore = first < m_offset ? std::min(last, m_offset - 1) - first + 1 : 0;
    const int from = std::max(first, m_offset);
    const int to = std::min(last, m_offset + m_rows - 1);
    if (from <= to) {
        m_pending = Pending::Rows;
        m_pendingFirst = from - m_offset;
        m_pendingCount = to - from + 1;
        beginRemoveRows({}, m_pendingFirst, m_pendingFirst + m_pendingCount - 1);
    } else if (m_pendingBefore > 0) {
        m_pending = Pending::Shift;
    }
}

void TRowWindowModel::SourceRowsRemoved(const QModelIndex&, int, int)
{
    // Copied and cleared first, as the signals sent below can reach code that changes the source
    // again.
    const Pending pending = m_pending;
    m_pending = Pending::None;
    if (pending == Pending::Shift) {
        m_offset -= m_pendingBefore;
    } else if (pending == Pending::Rows) {
        m_offset -= m_pendingBefore;
        m_rows -= m_pendingCount;
        endRemoveRows();
    } else {
        return;
    }
    // Rows beyond the window fill it up again; a window left past the end moves back.
    const int total = SourceRows();
    const int wanted = std::min(m_windowSize, total);
    if (m_rows >= wanted)
        return;
    // A window of 10 left with 7 rows at offset 15 gets rows 7 to 9 appended if the source has at
    // least 25 rows. If it has 22, SetOffset(12) moves the window back to fill it.
    if (m_offset + wanted <= total) {
        beginInsertRows({}, m_rows, wanted - 1);
        m_rows = wanted;
        endInsertRows();
    } else {
        SetOffset(total - wanted);
    }
}

// Columns pass through with the same numbers. columnCount asks the source each time, so there is
// no count to update between the begin and end calls.
void TRowWindowModel::SourceColumnsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    if (!parent.isValid())
        beginInsertColumns({}, first, last);
}

void TRowWindowModel::SourceColumnsInserted(const QModelIndex& parent, int, int)
{
    if (!parent.isValid())
        endInsertColumns();
}

void TRowWindowModel::SourceColumnsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (!parent.isValid())
        beginRemoveColumns({}, first, last);
}

void TRowWindowModel::SourceColumnsRemoved(const QModelIndex& parent, int, int)
{
    if (!parent.isValid())
        endRemoveColumns();
}

// Clips the change to the window: at offset 20 with 10 rows, source rows 15 to 24 are reported as
// 0 to 4. Rows 40 to 45 give first 20 and last 9, so nothing is sent.
void TRowWindowModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                        const QList<int>& roles)
{
    if (topLeft.parent().isValid())
        return;
    const int first = std::max(topLeft.row(), m_offset) - m_offset;
    const int last = std::min(bottomRight.row(), m_offset + m_rows - 1) - m_offset;
    if (first <= last)
        emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

void TRowWindowModel::SourceHeaderDataChanged(Qt::Orientation orientation, int first, int last)
{
    if (orientation == Qt::Horizontal) {
        emit headerDataChanged(orientation, first, last);
        return;
    }
    first = std::max(first, m_offset) - m_offset;
    last = std::min(last, m_offset + m_rows - 1) - m_offset;
    if (first <= last)
        emit headerDataChanged(orientation, first, last);
}

// Notes where the persistent indexes of this model point in the source. The source keeps its own
// persistent indexes right while it rearranges, so SourceLayoutChanged can map them back. The two
// lists are matched by position and must keep the same order.
void TRowWindowModel::SourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex>&,
                                                   QAbstractItemModel::LayoutChangeHint hint)
{
    emit layoutAboutToBeChanged({}, hint);
    m_layoutProxy = persistentIndexList();
    m_layoutSource.clear();
    m_layoutSource.reserve(m_layoutProxy.size());
    for (const QModelIndex& i : std::as_const(m_layoutProxy))
        m_layoutSource.append(QPersistentModelIndex(mapToSource(i)));
}

void TRowWindowModel::SourceLayoutChanged(const QList<QPersistentModelIndex>&,
                                          QAbstractItemModel::LayoutChangeHint hint)
{
    // Has to come before the mapping, since mapFromSource tests rows against m_offset and m_rows.
    Rewindow();
    QModelIndexList to;
    to.reserve(m_layoutSource.size());
    for (const QPersistentModelIndex& s : std::as_const(m_layoutSource))
        to.append(mapFromSource(s));
    changePersistentIndexList(m_layoutProxy, to);
    m_layoutProxy.clear();
    m_layoutSource.clear();
    emit layoutChanged({}, hint);
}
