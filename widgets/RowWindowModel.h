#pragma once

#include <QAbstractProxyModel>

// A flat model's rows seen through a window: rows [Offset(), Offset() + rowCount()) of the
// source, all its columns. While the source holds at most WindowSize() rows the window shows
// them all and passes every change on as it comes. Over more rows it shows WindowSize() of
// them from Offset(); SetOffset moves it as a change of layout (a vertical one), the rows
// that stay in the window keeping their persistent indexes. Rows inserted or removed in the
// window are passed on as such (the window grows or shrinks by them); rows inserted or
// removed before it move its offset instead, so it keeps showing the same rows.
class TRowWindowModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    static constexpr int DefaultWindowSize = 1000000;

    explicit TRowWindowModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    // At least one row. A new size shows the window again from Offset() as a reset.
    void SetWindowSize(int rows);
    int WindowSize() const { return m_windowSize; }
    // The first source row shown.
    int Offset() const { return m_offset; }
    // The source's rows.
    int SourceRows() const;
    // More source rows than the window shows.
    bool Windowed() const { return SourceRows() > m_rows; }
    // Moves the window to start at row first (kept within the source's rows) and makes it
    // WindowSize() rows long, or as long as the rows from there allow.
    void SetOffset(int first);
    // The offset a window around the source row gets: the row in its middle, or as near as
    // the ends allow.
    int OffsetAround(int sourceRow) const;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Rewindow(); // offset and length for the source's rows now
    void SourceAboutToBeReset();
    void SourceReset();
    void SourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void SourceRowsInserted(const QModelIndex& parent, int first, int last);
    void SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void SourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void SourceColumnsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void SourceColumnsInserted(const QModelIndex& parent, int first, int last);
    void SourceColumnsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void SourceColumnsRemoved(const QModelIndex& parent, int first, int last);
    void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void SourceHeaderDataChanged(Qt::Orientation orientation, int first, int last);
    void SourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex>& parents,
                                      QAbstractItemModel::LayoutChangeHint hint);
    void SourceLayoutChanged(const QList<QPersistentModelIndex>& parents,
                             QAbstractItemModel::LayoutChangeHint hint);

    int m_windowSize = DefaultWindowSize;
    int m_offset = 0;
    int m_rows = 0; // rows shown
    // A change of the source under way: what it does to the window.
    enum class Pending
    {
        None,
        Rows,   // passed on as inserted or removed rows
        Shift,  // before the window: only the offset moves
        Ignored // after the window
    };
    Pending m_pending = Pending::None;
    int m_pendingFirst = 0;
    int m_pendingCount = 0;
    int m_pendingBefore = 0;
    QList<QPersistentModelIndex> m_layoutSource; // source indexes of persistent ones in a layout change
    QModelIndexList m_layoutProxy;
};
