#include "widgets/ResultGrid.h"

#include <QHeaderView>
#include <QStandardItemModel>

TResultGrid::TResultGrid(const QString& objectName, const QStringList& columns, QWidget* parent)
    : QTableView(parent), m_model(new QStandardItemModel(0, static_cast<int>(columns.size()), this))
{
    setObjectName(objectName);
    m_model->setHorizontalHeaderLabels(columns);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setMinimumSize(760, 300);
}

void TResultGrid::SetRows(const std::vector<QStringList>& rows)
{
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(static_cast<int>(rows.size()));
    const int columns = m_model->columnCount();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const QStringList& texts = rows[static_cast<size_t>(row)];
        for (int column = 0; column < texts.size() && column < columns; ++column) {
            auto* item = new QStandardItem(texts.at(column));
            item->setToolTip(texts.at(column)); // a long name, chain or rule, whole
            m_model->setItem(row, column, item);
        }
    }
    resizeColumnsToContents();
    if (!rows.empty())
        selectRow(0);
}
