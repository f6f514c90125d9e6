#pragma once

#include <QList>
#include <QString>

class Engine;
class TDM_BDE;

// A repository made before names were kept whole has narrower name and description columns
// than a new one. It keeps them (and cuts at them) until it is widened here; nothing else
// changes the widths of a stored repository.
struct ColumnWidening
{
    QString table;
    QString column;
    int from = 0; // characters the column holds now
    int to = 0;   // characters a new repository's column holds

    // "Source_Name of QuorvaneBaseDB widened from 60 to 1000 characters"
    QString Message() const;
};

// The text columns of the open repository that are narrower than a new repository makes
// them, table by table in schema order.
QList<ColumnWidening> NarrowColumns(Engine& engine);

// Widens every such column in place, all in one transaction: on a server by altering the
// columns, on a database file by building each table anew with its rows, their AutoKeys and
// its indexes. Returns what was widened; empty when every column was as wide already. No
// statement may be reading the repository's tables on the connection while it runs.
QList<ColumnWidening> WidenRepositoryColumns(Engine& engine);

// The same for the data module's repository: its shared tables and queries are closed first
// and the connection is open again afterwards.
QList<ColumnWidening> WidenRepositoryColumns(TDM_BDE& dm);

// Said when there was nothing to widen.
inline constexpr const char* NothingToWidenMessage =
    "Nothing to widen: every column is as wide as a new repository's";
