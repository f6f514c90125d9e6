#pragma once

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>
#include <QTableView>

class QScrollBar;
class TRowWindowModel;

// A data grid that leaves the mouse wheel, dropped files and the start of a drag to its
// window. A wheel signal with a receiver replaces the grid's own scrolling; a receiver of
// OnDragged is told when the pointer, with the left button held over a data row, has moved
// five pixels or more from where the button went down.
//
// The grid shows its model (the source) through a window of rows (TRowWindowModel), so that
// its header and pixel positions stay small over models of any size: with more source rows
// than WindowRows() a scroll bar of the grid's own, in source rows, replaces the view's, and
// the window moves under the view as the user scrolls, pages or jumps, keeping the current
// row, the selection and the rows seen. model() is the window; callers work in source rows
// through SourceModel(), CurrentSourceIndex(), SetCurrentSourceIndex() and their kin.
class TDBGridWithDrag : public QTableView
{
    Q_OBJECT

public:
    // Less than this many pixels in both directions is still a click.
    static constexpr int DragThreshold = 5;

    explicit TDBGridWithDrag(QWidget* parent = nullptr);
    // windowRows: rows the view holds at most (tests use small ones).
    TDBGridWithDrag(int windowRows, QWidget* parent = nullptr);
    ~TDBGridWithDrag() override;

    // Where the left button was last pressed, in viewport coordinates.
    QPoint PressPoint() const { return m_pressPoint; }

    // The model shown; the grid's own model() is the window over it.
    void setModel(QAbstractItemModel* model) override;
    QAbstractItemModel* SourceModel() const;
    TRowWindowModel* RowWindow() const { return m_window; }
    int WindowRows() const { return m_windowRows; }
    // A new size shows the rows again as after a reset of the model.
    void SetWindowRows(int rows);
    // The scroll bar over all source rows; shown while the window holds fewer than all.
    QScrollBar* RowScrollBar() const { return m_bar; }

    QModelIndex ToSource(const QModelIndex& viewIndex) const;
    // The view's index of a source index, invalid when the window does not hold it.
    QModelIndex FromSource(const QModelIndex& sourceIndex) const;
    // The current cell in source terms, also while scrolled far from it.
    QModelIndex CurrentSourceIndex() const;
    int CurrentSourceRow() const { return CurrentSourceIndex().row(); }
    // Makes a source cell current (with flags, as the view's selection model does; without,
    // as setCurrentIndex does) and scrolls to it, moving the window to it first.
    void SetCurrentSourceIndex(const QModelIndex& sourceIndex);
    void SetCurrentSourceIndex(const QModelIndex& sourceIndex, QItemSelectionModel::SelectionFlags flags);
    // Scrolls to a source cell, moving the window to it first.
    void ScrollToSource(const QModelIndex& sourceIndex, ScrollHint hint = EnsureVisible);
    // Source rows of wholly selected rows, ascending; source cells selected.
    QList<int> SelectedSourceRows() const;
    QModelIndexList SelectedSourceIndexes() const;
    // Selects source rows [first, last] wholly (with the view's selection model).
    void SelectSourceRows(int first, int last, QItemSelectionModel::SelectionFlags flags);
    // The source cell under a point of the viewport, invalid outside the rows.
    QModelIndex SourceIndexAt(const QPoint& pos) const;
    // The source row at the top of the viewport.
    int TopSourceRow() const;
    // The tooltip of a cell of the view: the model's own, else the cell's whole text where
    // the column shows it elided (long names), else none (DBGridLongTexts.cpp).
    QString CellToolTip(const QModelIndex& viewIndex) const;

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void OMouseMove(Qt::KeyboardModifiers shift, const QPoint& pos);
    void OnDragged();
    // handled starts false; a receiver that leaves it false lets the window see the wheel.
    void OnMouseWheelDown(Qt::KeyboardModifiers shift, const QPoint& pos, bool& handled);
    void OnMouseWheelUp(Qt::KeyboardModifiers shift, const QPoint& pos, bool& handled);
    void OnWMDropFileMessage(const QStringList& files);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* e) override;

private:
    bool TakeDrop(QDropEvent* e);
    void InstallElidingDelegate(); // DBGridLongTexts.cpp
    void Attach(QAbstractItemModel* source);
    int VisibleRows() const;
    // Moves the window to start at source row first, keeping the current cell, the
    // selection and the top row seen (as far as the window holds them).
    void MoveWindow(int first);
    // Moves the window around a source row when it lies within margin rows of an edge that
    // is not the source's.
    void KeepInWindow(int sourceRow, int margin);
    void ScrollViewToRow(int viewRow);
    void UpdateRowBar();
    void RowBarMoved(int topSourceRow);

    QPoint m_pressPoint;
    bool m_leftDown = false;
    int m_windowRows;
    TRowWindowModel* m_window = nullptr;
    QScrollBar* m_bar = nullptr;
    bool m_barShown = false;
    Qt::ScrollBarPolicy m_ownPolicy = Qt::ScrollBarAsNeeded;
    bool m_syncing = false;
    bool m_moving = false;
    int m_keptTop = -1; // the top source row while the source's rows change
    QList<QMetaObject::Connection> m_sourceLinks;
    QPersistentModelIndex m_current; // the current source cell
    // Selected source cells the window does not hold: rows top..bottom, columns left..right.
    struct SourceRange
    {
        int top, bottom, left, right;
    };
    QList<SourceRange> m_away;
};
