#pragma once

#include <QStringList>
#include <QTableView>

#include <vector>

class QStandardItemModel;

// A read-only grid of result lines (violations, differences): whole rows selected one at a
// time, each cell's whole text as its tip, the columns sized to what they show.
class TResultGrid : public QTableView
{
public:
    TResultGrid(const QString& objectName, const QStringList& columns, QWidget* parent);

    // The rows shown from now on, each a text a column (extra texts are dropped); the first is
    // selected.
    void SetRows(const std::vector<QStringList>& rows);

private:
    QStandardItemModel* m_model;
};
