#pragma once

#include <QAbstractTableModel>
#include <QVariantMap>

class LazyTableModel;

// A grid's view of a table with a new row that is not stored yet: the row stands first, above
// the table's rows, and holds what is typed into it until its window posts it (stores it and
// drops it here) or drops it. The table's own rows follow, shifted by one while it stands.
class NewRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit NewRowModel(LazyTableModel& source, QObject* parent = nullptr);

    LazyTableModel& Source() const { return m_source; }
    bool HasNewRow() const { return m_hasNewRow; }
    // values by column name; nothing happens while a new row stands.
    void BeginNewRow(const QVariantMap& values);
    QVariantMap NewRowValues() const { return m_values; }
    void DropNewRow();
    // The table's row shown at row, -1 for the new row; and back.
    int SourceRow(int row) const;
    int RowOfSource(int sourceRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString columnName(int column) const;

    LazyTableModel& m_source;
    bool m_hasNewRow = false;
    QVariantMap m_values; // by column name
};
