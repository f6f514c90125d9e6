/*
 * Compares the stored width of the repository's text columns with the schema's and widens the
 * narrower ones. NarrowColumns makes the list, WidenRepositoryColumns hands it to the engine table
 * by table in a transaction, and the overload for the data module closes what is open there first.
 */
#include "store/ColumnWidening.h"

#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QHash>

QString ColumnWidening::Message() const
{
    return QStringLiteral("%1 of %2 widened from %3 to %4 characters")
        .arg(column, table, QString::number(from), QString::number(to));
}

QList<ColumnWidening> NarrowColumns(Engine& engine)
{
    QList<ColumnWidening> narrow;
    for (const Schema::TableDef& t : Schema::Tables()) {
        if (!engine.TableExists(t.name))
            continue;
        for (const Schema::ColumnDef& c : t.columns) {
            if (c.type != Schema::ColumnType::Char)
                continue;
            const int stored = engine.CharWidth(t.name, c.name);
            // A column wider than the schema's is left as it is: 60 stored against 1000 is listed,
            // 1000 against 1000 is not.
            if (stored > 0 && stored < c.width)
                narrow.append({t.name, c.name, stored, c.width});
        }
    }
    return narrow;
}

QList<ColumnWidening> WidenRepositoryColumns(Engine& engine)
{
    const QList<ColumnWidening> narrow = NarrowColumns(engine);
    if (narrow.isEmpty())
        return narrow;
    const bool own = !engine.InTransaction();
    if (own)
        engine.Begin();
    try {
        QString table;
        QHash<QString, int> widths;
        // Collects one table's columns into one call. It must run before table takes the next
        // name, and once more after the loop for the last table.
        const auto widen = [&] {
            if (!widths.isEmpty())
                engine.WidenCharColumns(table, widths);
            widths.clear();
        };
        for (const ColumnWidening& w : narrow) {
            if (w.table != table)
                widen();
            table = w.table;
            widths.insert(w.column, w.to);
        }
        widen();
        if (own)
            engine.Commit();
    } catch (...) {
        // Rolls back no transaction of the caller's; a failed Commit may have ended our own
        // already.
        if (own && engine.InTransaction()) {
            try {
                engine.Rollback();
            } catch (...) { // the failure that ended the widening is the one to tell
            }
        }
        throw;
    }
    return narrow;
}

QList<ColumnWidening> WidenRepositoryColumns(TDM_BDE& dm)
{
    dm.CloseAll();
    Engine& engine = dm.ParadoxDB();
    engine.Open();
    return WidenRepositoryColumns(engine);
}
