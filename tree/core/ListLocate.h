#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class Query;

// The incremental search of a list shown in a grid: the key values (in the order of
// keyColumns, the grid model's unique order) of the first row, in that order, of the list's
// statement whose column begins with prefix, letters compared without case. Empty when there
// is none. The list's statement runs with its current parameter values; the prefix is bound.
// A list set by Query::SetKeyedSQL (by these key columns) is searched along its key: column
// must then be a column of both its result and its table.
QVariantList LocateListRow(Query& list, const QString& column, const QString& prefix,
                           const QStringList& keyColumns);
