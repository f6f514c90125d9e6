/*
 * Shows a table through a TRowWindowModel, which can hold just a part of the source rows, while
 * scrolling, selection and cursor work as over all of them. Attach builds the window for a source
 * model; KeepInWindow and MoveWindow shift it, carrying selection, current cell and top row along.
 * m_away keeps selected ranges outside the window in source rows, m_current the current cell as a
 * source index. m_moving and m_syncing stop these steps from answering their own signals. Mouse,
 * wheel and file drops are passed on as signals.
 */
#include "widgets/DBGridWithDrag.h"

#include "widgets/DroppedFiles.h"
#include "widgets/RowWindowModel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {
// The grid's selection model: a selection that starts afresh (with Clear) tells the grid,
// which then forgets the selected rows the window does not hold.
class TRowSelection : public QItemSelectionModel
{
public:
    TRowSelection(QAbstractItemModel* model, QObject* parent, std::function<void()> cleared)
        : QItemSelectionModel(model, parent), m_cleared(std::move(cleared))
    {
    }
    // The grid is going: nothing more to tell it.
    void Detach() { m_cleared = nullptr; }
    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // ClearAndSelect contains the Clear bit, so a plain click gets here, while Select or
        // Toggle (a click with Ctrl) leaves the rows away from the window selected.
        if ((command & Clear) && m_cleared)
            m_cleared();
        QItemSelectionModel::select(selection, command);
    }
    void clear() override
    {
        // Told here as well, since rows may be selected away from the window while the window
        // itself has none selected.
        if (m_cleared)
            m_cleared();
        QItemSelectionModel::clear();
    }
    void reset() override
    {
        if (m_cleared)
            m_cleared();
        QItemSelectionModel::reset();
    }

private:
    std::function<void()> m_cleared;
};

// The row titles: over a window of the rows as wide as over all of them, so that the titles
// keep their width wherever the window stands (a header measures its first and last
// sections; the last of all rows has the widest title).
class TRowHeader : public QHeaderView
{
public:
    explicit TRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        const auto* window = qobject_cast<const TRowWindowModel*>(model());
        if (!window || !window->Windowed() || isHidden())
            return size;
        const QAbstractItemModel* source = window->sourceModel();
        // The title is asked of the source model, as the window may not hold this row. With 100000
        // source rows the row measured is 99999, wherever the window stands.
        const int last = window->SourceRows() - 1;
        QStyleOptionHeader option;
        initStyleOption(&option);
        const QVariant font = source->headerData(last, Qt::Vertical, Qt::FontRole);
        QFont bold = font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : this->font();
        // Measured in bold, as QHeaderView measures its own sections, so that highlighting a title
        // does not need more width.
        bold.setBold(true);
        option.fontMetrics = QFontMetrics(bold);
        option.text = source->headerData(last, Qt::Vertical, Qt::DisplayRole).toString();
        option.section = last;
        const QSize title = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
        size.setWidth(std::max(size.width(), title.width()));
        return size;
    }
};
} // namespace

TDBGridWithDrag::TDBGridWithDrag(QWidget* parent)
    : TDBGridWithDrag(TRowWindowModel::DefaultWindowSize, parent)
{
}

TDBGridWithDrag::TDBGridWithDrag(int windowRows, QWidget* parent)
    : QTableView(parent), m_windowRows(std::max(1, windowRows))
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Long names that agree in their first characters (paths, qualified names) differ at
    // their ends: a narrow column keeps both.
    setTextElideMode(Qt::ElideMiddle);
    InstallElidingDelegate();
    auto* rowHeader = new TRowHeader(this);
    // QTableView sets these two on the header it creates itself; a header put in its place has to
    // be given them again.
    rowHeader->setSectionsClickable(true);
    rowHeader->setHighlightSections(true);
    setVerticalHeader(rowHeader);
    // The view's own bar covers only the rows of the window. This second bar covers all source
    // rows, and UpdateRowBar shows one or the other.
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("RowScrollBar"));
    m_bar->setSingleStep(1);
    addScrollBarWidget(m_bar, Qt::AlignTop);
    m_bar->hide();
    connect(m_bar, &QScrollBar::valueChanged, this, &TDBGridWithDrag::RowBarMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateRowBar(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateRowBar(); });
}

TDBGridWithDrag::~TDBGridWithDrag()
{
    // The selection model is a child of the grid, so it is destroyed after the grid's members.
    // Detached, it can no longer call back into m_away when that is gone.
    if (auto* selection = dynamic_cast<TRowSelection*>(selectionModel()))
        selection->Detach();
}

void TDBGridWithDrag::setModel(QAbstractItemModel* model)
{
    // Setting the same source again keeps window, selection and position. A null model goes on to
    // Attach, which takes the present one off.
    if (model && model == SourceModel())
        return;
    Attach(model);
}

void TDBGridWithDrag::Attach(QAbstractItemModel* source)
{
    // A window of its own for every model, so that the view starts afresh (a new selection
    // model among it) as it does on a new model.
    TRowWindowModel* old = m_window;
    m_window = nullptr;
    // The links to the former source go first, so that its signals no longer reach the state being
    // rebuilt here.
    for (const QMetaObject::Connection& link : std::as_const(m_sourceLinks))
        disconnect(link);
    m_sourceLinks.clear();
    m_current = QPersistentModelIndex();
    if (source) {
        m_window = new TRowWindowModel(this);
        m_window->SetWindowSize(m_windowRows);
        m_window->setSourceModel(source);
        const auto changed = [this] { UpdateRowBar(); };
        connect(m_window, &QAbstractItemModel::modelReset, this, changed);
        connect(m_window, &QAbstractItemModel::rowsInserted, this, changed);
        connect(m_window, &QAbstractItemModel::rowsRemoved, this, changed);
        const auto reset = [this] {
            m_current = QPersistentModelIndex();
            m_away.clear();
        };
        // Selected rows away from the window are held by number: a change of the rows drops
        // them. Rows inserted or removed before the view's rows move them as they would
        // without a window: the view keeps its position in rows.
        const auto before = [this] { m_keptTop = m_window && m_window->Windowed() ? TopSourceRow() : -1; };
        // m_keptTop is a source row, or -1 when there was no window of the rows or no row to keep.
        // A top row of 5000 with the window now at 4000 gives view row 1000; the clamp covers rows
        // that have been removed.
        const auto after = [this] {
            m_away.clear();
            if (m_keptTop >= 0 && m_window->rowCount() > 0)
                ScrollViewToRow(std::clamp(m_keptTop - m_window->Offset(), 0, m_window->rowCount() - 1));
            m_keptTop = -1;
            UpdateRowBar();
        };
        using M = QAbstractItemModel;
        // Connected after setSourceModel, so that slots the window connected there run before
        // these: Qt calls directly connected slots in the order of their connection.
        m_sourceLinks = {connect(source, &M::modelReset, this, reset),
                         connect(source, &M::layoutChanged, this, [this] { m_away.clear(); }),
                         connect(source, &M::rowsAboutToBeInserted, this, before),
                         connect(source, &M::rowsAboutToBeRemoved, this, before),
                         connect(source, &M::rowsInserted, this, after),
                         connect(source, &M::rowsRemoved, this, after)};
    }
    m_away.clear();
    // Detached before the model is replaced, so that changes of the outgoing selection model do
    // not call back into the grid.
    auto* previous = dynamic_cast<TRowSelection*>(selectionModel());
    if (previous)
        previous->Detach();
    QTableView::setModel(m_window);
    delete previous; // the view leaves a replaced selection model to its owner
    if (m_window) {
        QItemSelectionModel* plain = selectionModel();
        // MoveWindow clears the selection as one of its own steps; m_moving keeps that from being
        // taken for a fresh selection.
        setSelectionModel(new TRowSelection(m_window, this, [this] {
            if (!m_moving)
                m_away.clear();
        }));
        delete plain;
    }
    // Deleted last, once the view and its former selection model no longer refer to it.
    delete old;
    UpdateRowBar();
}

QAbstractItemModel* TDBGridWithDrag::SourceModel() const
{
    return m_window ? m_window->sourceModel() : nullptr;
}

void TDBGridWithDrag::SetWindowRows(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_windowRows)
        return;
    m_windowRows = rows;
    if (!m_window)
        return;
    // As a reset of the rows: the view keeps its columns.
    m_current = QPersistentModelIndex();
    m_away.clear();
    m_window->SetWindowSize(rows);
    UpdateRowBar();
}

QModelIndex TDBGridWithDrag::ToSource(const QModelIndex& viewIndex) const
{
    // An index of any other model, the source itself included, gives an invalid result instead of
    // being passed to the window.
    return m_window && viewIndex.model() == m_window ? m_window->mapToSource(viewIndex) : QModelIndex();
}

QModelIndex TDBGridWithDrag::FromSource(const QModelIndex& sourceIndex) const
{
    return m_window ? m_window->mapFromSource(sourceIndex) : QModelIndex();
}

QModelIndex TDBGridWithDrag::CurrentSourceIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return ToSource(current);
    // The view has no current index when the current row lies outside the window; the cell is then
    // known only by m_current, a persistent index that follows changes of the source.
    return m_current;
}

void TDBGridWithDrag::SetCurrentSourceIndex(const QModelIndex& sourceIndex)
{
    if (!sourceIndex.isValid()) {
        setCurrentIndex({}); // no current cell, as on the view itself
        return;
    }
    if (!m_window || sourceIndex.model() != SourceModel())
        return;
    // The window has to hold the row before FromSource can give a view index for it. The margin of
    // one page and a row leaves neighbours to show around it.
    KeepInWindow(sourceIndex.row(), VisibleRows() + 1);
    const QModelIndex index = FromSource(sourceIndex);
    setCurrentIndex(index);
    scrollTo(index);
}

void TDBGridWithDrag::SetCurrentSourceIndex(const QModelIndex& sourceIndex,
                                            QItemSelectionModel::SelectionFlags flags)
{
    if (!selectionModel())
        return;
    // Unlike the overload without flags, where the view chooses how the selection changes, the
    // caller decides it here, also when the current cell is taken away.
    if (!sourceIndex.isValid()) {
        selectionModel()->setCurrentIndex({}, flags);
        return;
    }
    if (!m_window || sourceIndex.model() != SourceModel())
        return;
    KeepInWindow(sourceIndex.row(), VisibleRows() + 1);
    const QModelIndex index = FromSource(sourceIndex);
    selectionModel()->setCurrentIndex(index, flags);
    scrollTo(index);
}

void TDBGridWithDrag::ScrollToSource(const QModelIndex& sourceIndex, ScrollHint hint)
{
    if (!m_window || sourceIndex.model() != SourceModel())
        return;
    KeepInWindow(sourceIndex.row(), VisibleRows() + 1);
    scrollTo(FromSource(sourceIndex), hint);
}

QList<int> TDBGridWithDrag::SelectedSourceRows() const
{
    QList<int> rows;
    if (!selectionModel() || !m_window)
        return rows;
    // Only ranges over all columns count as rows, as in selectedRows(). With the window at 1000,
    // view rows 2 and 3 selected and 10 to 11 held away, the result is 10, 11, 1002, 1003;
    // duplicates from overlapping ranges are removed.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row() + m_window->Offset());
    for (const SourceRange& r : m_away)
        if (r.left == 0 && r.right == m_window->columnCount() - 1)
            for (int row = r.top; row <= r.bottom; ++row)
                rows.append(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QModelIndexList TDBGridWithDrag::SelectedSourceIndexes() const
{
    QModelIndexList indexes;
    if (!selectionModel())
        return indexes;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    indexes.reserve(selected.size());
    for (const QModelIndex& i : selected)
        indexes.append(ToSource(i));
    // The cells outside the window follow those inside it, so the list is not in row order.
    for (const SourceRange& r : m_away)
        for (int row = r.top; row <= r.bottom; ++row)
            for (int column = r.left; column <= r.right; ++column)
                indexes.append(SourceModel()->index(row, column));
    return indexes;
}

void TDBGridWithDrag::SelectSourceRows(int first, int last, QItemSelectionModel::SelectionFlags flags)
{
    if (!m_window || !selectionModel() || m_window->columnCount() == 0)
        return;
    // Cuts the range to the rows the window holds: 900 to 1200 over a window of 500 rows at 1000
    // becomes view rows 0 to 200. When nothing is left the selection stays untouched, even if
    // flags contain Clear.
    first = std::max(first, m_window->Offset()) - m_window->Offset();
    last = std::min(last, m_window->Offset() + m_window->rowCount() - 1) - m_window->Offset();
    if (first > last)
        return;
    const QItemSelection rows(m_window->index(first, 0), m_window->index(last, m_window->columnCount() - 1));
    selectionModel()->select(rows, flags | QItemSelectionModel::Rows);
}

QModelIndex TDBGridWithDrag::SourceIndexAt(const QPoint& pos) const
{
    return ToSource(indexAt(pos));
}

int TDBGridWithDrag::TopSourceRow() const
{
    if (!m_window || m_window->rowCount() == 0)
        return -1;
    // Scrolled by rows, the view's bar holds the top row (at the end the last row lies at
    // the bottom, the row above the bar's value partly shown above it).
    if (verticalScrollMode() == ScrollPerItem)
        return verticalScrollBar()->value() + m_window->Offset();
    // Scrolled by pixels, the bar holds no row number, so the row at the upper edge is looked up;
    // rowAt answers -1 where there is none.
    const int top = rowAt(0);
    return (top < 0 ? 0 : top) + m_window->Offset();
}

int TDBGridWithDrag::VisibleRows() const
{
    // An estimate from the default row height, counting whole rows: 400 pixels at 24 a row give
    // 16. The lower bounds prevent a division by zero and an empty page.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void TDBGridWithDrag::KeepInWindow(int sourceRow, int margin)
{
    if (!m_window || !m_window->Windowed() || sourceRow < 0)
        return;
    const int offset = m_window->Offset();
    const int end = offset + m_window->rowCount(); // one past the window
    // An edge counts only if the source has rows beyond it. For a window of 500 rows at 1000 and a
    // margin of 21, rows 1021 to 1478 leave it in place; row 1020 or 1479 moves it, as does a row
    // outside.
    const bool nearStart = offset > 0 && sourceRow < offset + margin;
    const bool nearEnd = end < m_window->SourceRows() && sourceRow >= end - margin;
    if (nearStart || nearEnd)
        MoveWindow(m_window->OffsetAround(sourceRow));
}

void TDBGridWithDrag::MoveWindow(int first)
{
    if (!m_window || first == m_window->Offset())
        return;
    QItemSelectionModel* selection = selectionModel();
    const int oldOffset = m_window->Offset();
    const int top = TopSourceRow();
    // Taken before the move, while the view can still map its current cell; afterwards the row may
    // lie outside the window.
    const QModelIndex current = CurrentSourceIndex();
    if (current.isValid())
        m_current = current;
    // Starts with the ranges already held away and adds those of the window below, so that all of
    // them are divided afresh for the new position.
    QList<SourceRange> ranges = m_away;
    // Until this is reset, currentChanged leaves m_current alone and the selection's callback
    // leaves m_away alone.
    m_moving = true;
    {
        // The selection is carried over in source rows rather than as one persistent index
        // per selected cell; the window's receivers see no change of it.
        const QSignalBlocker quiet(selection);
        if (selection) {
            for (const QItemSelectionRange& r : selection->selection())
                ranges.append({r.top() + oldOffset, r.bottom() + oldOffset, r.left(), r.right()});
            selection->clearSelection();
        }
        m_window->SetOffset(first);
        // Read back rather than taken from first, so that the division below follows what the
        // window really holds.
        const int offset = m_window->Offset();
        const int rows = m_window->rowCount();
        if (selection) {
            QItemSelection kept;
            m_away.clear();
            for (const SourceRange& r : std::as_const(ranges)) {
                // Each range is split into the part inside the window and the parts before and
                // after it. With 500 rows from 1000, the range 900 to 1600 selects view rows 0 to
                // 499 and leaves 900 to 999 and 1500 to 1600 in m_away.
                const int from = std::max(r.top, offset);
                const int to = std::min(r.bottom, offset + rows - 1);
                if (from <= to)
                    kept.select(m_window->index(from - offset, r.left),
                                m_window->index(to - offset, r.right));
                if (r.top < offset)
                    m_away.append({r.top, std::min(r.bottom, offset - 1), r.left, r.right});
                if (r.bottom >= offset + rows)
                    m_away.append({std::max(r.top, offset + rows), r.bottom, r.left, r.right});
            }
            selection->select(kept, QItemSelectionModel::Select);
            // NoUpdate moves the current cell without changing the selection just restored. When
            // the cell is outside the window, m_current goes on holding it.
            const QModelIndex viewCurrent = FromSource(m_current);
            if (viewCurrent.isValid() && selection->currentIndex() != viewCurrent)
                selection->setCurrentIndex(viewCurrent, QItemSelectionModel::NoUpdate);
        }
        if (top >= 0)
            ScrollViewToRow(std::clamp(top - offset, 0, std::max(0, rows - 1)));
    }
    m_moving = false;
    // The view did not hear of the selection changes made with signals blocked, so it is repainted
    // here.
    viewport()->update();
    UpdateRowBar();
}

void TDBGridWithDrag::ScrollViewToRow(int viewRow)
{
    // After a change of the rows the layout may still be pending and the bar's range out of date;
    // setValue would then be cut to the old range.
    executeDelayedItemsLayout();
    QScrollBar* inner = verticalScrollBar();
    inner->setValue(verticalScrollMode() == ScrollPerItem ? viewRow
                                                          : verticalHeader()->sectionPosition(viewRow));
}

void TDBGridWithDrag::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_moving)
        m_current = ToSource(current);
}

void TDBGridWithDrag::UpdateRowBar()
{
    // RowBarMoved scrolls the inner bar, whose signals lead here; without this check the grid's
    // bar would be set while its own move is still being carried out.
    if (m_syncing)
        return;
    const bool windowed = m_window && m_window->Windowed();
    if (windowed != m_barShown) {
        // Noted before the bars are exchanged, because a change of policy can lead back here
        // through updateGeometries.
        m_barShown = windowed;
        if (windowed) {
            m_ownPolicy = verticalScrollBarPolicy();
            // The policy keeps the room beside the viewport, in which the grid's bar then stands
            // in place of the hidden inner one. The former policy returns with the inner bar.
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            verticalScrollBar()->hide();
            m_bar->show();
        } else {
            m_bar->hide();
            verticalScrollBar()->show();
            setVerticalScrollBarPolicy(m_ownPolicy);
        }
    }
    if (!windowed)
        return;
    // Setting range and value must not call RowBarMoved, which would scroll the view in answer to
    // its own position.
    const QSignalBlocker quiet(m_bar);
    // The rows the view's own bar leaves below its last position are those the last page
    // shows; over all rows the grid's bar leaves the same.
    const QScrollBar* inner = verticalScrollBar();
    const int visible = VisibleRows();
    const int lastPage = verticalScrollMode() == ScrollPerItem && inner->maximum() > 0
                             ? m_window->rowCount() - inner->maximum()
                             : visible;
    // A window of 500 rows whose inner bar ends at 480 shows 20 rows on its last page, so over
    // 10000 source rows this bar runs from 0 to 9980.
    m_bar->setRange(0, std::max(0, m_window->SourceRows() - lastPage));
    m_bar->setPageStep(verticalScrollMode() == ScrollPerItem ? inner->pageStep() : visible);
    m_bar->setValue(std::max(0, TopSourceRow()));
}

void TDBGridWithDrag::RowBarMoved(int topSourceRow)
{
    if (!m_window || !m_window->Windowed())
        return;
    m_syncing = true;
    const int visible = VisibleRows();
    const int offset = m_window->Offset();
    const int end = offset + m_window->rowCount();
    const bool held = topSourceRow >= offset && topSourceRow + visible <= end;
    // The window also moves when less than a page is left before the new top row or after its
    // page, unless the source ends there. With 20 visible rows and the window over 1000 to 1499,
    // tops from 1020 to 1460 need no move.
    if (!held || (topSourceRow < offset + visible && offset > 0) ||
        (topSourceRow + 2 * visible > end && end < m_window->SourceRows())) {
        m_syncing = false;
        // MoveWindow keeps the old top row and may set the bar back to it; the scroll and the
        // refresh below then bring both to topSourceRow, which is a copy and not affected.
        MoveWindow(m_window->OffsetAround(topSourceRow));
        m_syncing = true;
    }
    ScrollViewToRow(std::clamp(topSourceRow - m_window->Offset(), 0, std::max(0, m_window->rowCount() - 1)));
    m_syncing = false;
    UpdateRowBar();
}

QModelIndex TDBGridWithDrag::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if (m_window && m_window->Windowed() && selectionModel()) {
        const bool control = modifiers & Qt::ControlModifier;
        const int total = m_window->SourceRows();
        const QModelIndex current = CurrentSourceIndex();
        // The base class moves only within the window, so the rows it may reach are brought in
        // first: the first or last ones for Ctrl+Home and Ctrl+End, otherwise two pages and two
        // rows around the current one, enough for a page step.
        if (cursorAction == MoveHome && control)
            MoveWindow(0);
        else if (cursorAction == MoveEnd && control)
            MoveWindow(m_window->OffsetAround(total - 1));
        else if (current.isValid())
            KeepInWindow(current.row(), 2 * VisibleRows() + 2);
        if (!currentIndex().isValid() && current.isValid()) {
            // The current row lies outside the window (scrolled away from, or left by a
            // jump): the move starts from it, or from the window's row nearest to it.
            const int row =
                std::clamp(current.row() - m_window->Offset(), 0, std::max(0, m_window->rowCount() - 1));
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->setCurrentIndex(m_window->index(row, current.column()),
                                              QItemSelectionModel::NoUpdate);
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TDBGridWithDrag::updateGeometries()
{
    QTableView::updateGeometries();
    // Comes after the base class, which sets the range and page step of the inner bar that
    // UpdateRowBar reads.
    UpdateRowBar();
}

void TDBGridWithDrag::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_pressPoint = pos;
        m_leftDown = true;
    }
    QTableView::mousePressEvent(e);
    // Sent after the base class has handled the press, so that receivers find the current cell and
    // the selection already changed.
    emit OnMouseDown(e->button(), e->modifiers(), pos);
}

void TDBGridWithDrag::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    QTableView::mouseReleaseEvent(e);
    emit OnMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}

void TDBGridWithDrag::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    QTableView::mouseMoveEvent(e);
    emit OMouseMove(e->modifiers(), pos);
    // A drag needs a left press that began in this grid, the button still down and a cell under
    // the pointer.
    if (!m_leftDown || !(e->buttons() & Qt::LeftButton) || !indexAt(pos).isValid())
        return;
    // Moving by the threshold along either axis is enough; below it on both, the press still
    // counts as a click.
    if (std::abs(pos.x() - m_pressPoint.x()) < DragThreshold &&
        std::abs(pos.y() - m_pressPoint.y()) < DragThreshold)
        return;
    // Without a receiver for OnDragged the mouse keeps its usual use, selecting by dragging.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TDBGridWithDrag::OnDragged)))
        return;
    // End the grid's own tracking (selection by dragging) before the window starts its drag.
    QMouseEvent release(QEvent::MouseButtonRelease, e->position(), e->globalPosition(), Qt::LeftButton,
                        e->buttons() & ~Qt::LeftButton, e->modifiers());
    // This release also passes through mouseReleaseEvent, so OnMouseUp is sent before OnDragged.
    // With m_leftDown false, further moves send no second OnDragged until the next press.
    QApplication::sendEvent(viewport(), &release);
    m_leftDown = false;
    emit OnDragged();
}

void TDBGridWithDrag::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    // No vertical turn means horizontal scrolling, which has no signal here and stays with the
    // view.
    if (dy == 0) {
        QTableView::wheelEvent(e);
        return;
    }
    const bool up = dy > 0;
    const QMetaMethod signal = up ? QMetaMethod::fromSignal(&TDBGridWithDrag::OnMouseWheelUp)
                                  : QMetaMethod::fromSignal(&TDBGridWithDrag::OnMouseWheelDown);
    if (!isSignalConnected(signal)) {
        // Over a window of the rows the wheel turns the scroll bar of all of them.
        if (m_barShown && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)))
            QApplication::sendEvent(m_bar, e);
        else
            QTableView::wheelEvent(e);
        return;
    }
    // Receivers answer through this reference, so they must be connected directly. The grid does
    // not scroll by itself in this case; an event left unhandled is ignored and can go on to the
    // parent widget.
    bool handled = false;
    const QPoint pos = e->position().toPoint();
    if (up)
        emit OnMouseWheelUp(e->modifiers(), pos, handled);
    else
        emit OnMouseWheelDown(e->modifiers(), pos, handled);
    if (handled)
        e->accept();
    else
        e->ignore();
}

bool TDBGridWithDrag::TakeDrop(QDropEvent* e)
{
    // Entering, moving and dropping all ask here, so without a receiver for the files the grid
    // refuses the drag from the start.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TDBGridWithDrag::OnWMDropFileMessage)))
        return false;
    return TakeFileDrop(e, [this](const QStringList& files) { emit OnWMDropFileMessage(files); });
}

// The grid takes nothing else: a drop never reaches the model.
void TDBGridWithDrag::dragEnterEvent(QDragEnterEvent* e)
{
    if (!TakeDrop(e))
        e->ignore();
}

void TDBGridWithDrag::dragMoveEvent(QDragMoveEvent* e)
{
    if (!TakeDrop(e))
        e->ignore();
}

void TDBGridWithDrag::dropEvent(QDropEvent* e)
{
    if (!TakeDrop(e))
        e->ignore();
}
