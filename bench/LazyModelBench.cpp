// Opens the relation grid's lazy model on a table of 1,000,000 rows and reaches its last row.
// Usage: lazy-model-bench [ROWS] [DIRECTORY]   (a temporary directory when none is given)
#include "base/Digest.h"
#include "base/QuorvaneErrors.h"
#include "store/BatchTransaction.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/PreparedStatement.h"
#include "store/RepositorySchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Reads the time since the last call and starts the clock again, so each call ends one lap and
// begins the next. It runs while the arguments of a printf are worked out, so the printing itself
// falls into the following lap.
double ms(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}
} // namespace

// Builds the table or opens one from an earlier run, then times one grid operation after another
// on the same model. The order matters: pages read by one step may still be held at the next, so
// moving a step changes what its figure means.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Counts only when the table is built here; an existing repository is measured at the size it
    // has.
    const int rows = args.value(0, QStringLiteral("1000000")).toInt();
    QTemporaryDir temp;
    // The temporary directory goes at exit, so a table is kept for the next run only in a
    // directory named on the command line.
    const QString dir = args.size() > 1 ? args.at(1) : temp.path();
    try {
        QElapsedTimer t;
        t.start();
        Engine db(QStringLiteral("_PDB"));
        db.SetPath(dir);
        if (!Engine::IsRepository(dir)) {
            QDir().mkpath(dir);
            db.OpenOrCreate();
            db.Exec(QStringLiteral(
                "create table QuorvaneBaseDB (AutoKey autoinc, AutoHash char(33), Source_Type integer, "
                "Source_Name char(60), Relation integer, Target_Type integer, Target_Name char(60), "
                "Target_Descr char(60))"));
            // With its version row, so that the directory opens as a repository next time.
            db.Exec(
                QStringLiteral("create table DBVersion (DataBaseVersion char(3), maxnamelength integer)"));
            db.Exec(QStringLiteral("insert into DBVersion values ('0.4', 0)"));
            // The indexes exist before the first row, so the generating time includes keeping them
            // up to date at every insert.
            for (const QString& s : Schema::ParadoxIndices().mid(0, 6))
                db.Exec(s);
            PreparedStatement insert(
                db, QStringLiteral(
                        "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                        "Target_Type, Target_Name, Target_Descr) values (:h, :st, :sn, :r, :tt, :tn, :d)"));
            // Step is called after each row and lets the batch commit along the way; the Commit
            // after the loop stores the rows since the last of those.
            BatchTransaction batch(db);
            for (int i = 0; i < rows; ++i) {
                const QString source =
                    QStringLiteral("PROGRAM_%1").arg((i * 7919) % 50021, 6, 10, QLatin1Char('0'));
                const QString target = QStringLiteral("FUNCTION_%1").arg(i % 99991);
                // The row number is part of the hashed text, so rows that share both names still
                // get different input for AutoHash.
                insert.SetParam(QStringLiteral("h"), Md5Hex(source + target + QString::number(i)));
                // The codes cycle with different lengths, which mixes their combinations: row 7
                // gets source type 1, relation 8 and target type 3.
                insert.SetParam(QStringLiteral("st"), 1 + i % 7);
                insert.SetParam(QStringLiteral("sn"), source);
                insert.SetParam(QStringLiteral("r"), 1 + i % 11);
                insert.SetParam(QStringLiteral("tt"), 1 + i % 5);
                insert.SetParam(QStringLiteral("tn"), target);
                insert.SetParam(QStringLiteral("d"), QString());
                insert.Exec();
                batch.Step();
            }
            batch.Commit();
            std::printf(
                "generate %d rows (prepared insert, commits about once a second, 6 indexes): %.0f ms\n", rows,
                ms(t));
        } else {
            db.Open();
        }

        LazyTableModel model(db);
        model.setTable(QStringLiteral("QuorvaneBaseDB"));
        model.setIndexName(QStringLiteral("Source_Name_I"));
        // Starts afresh so that generating or opening the database is not counted in the first
        // grid figure.
        t.restart();
        const int count = model.rowCount();
        std::printf("open grid (row count by SQL, %d rows): %.1f ms\n", count, ms(t));
        // Column 3 is Source_Name, counting from AutoKey as 0; it is also the column the chosen
        // index sorts by.
        const QVariant first = model.data(model.index(0, 3));
        std::printf("first row (%s): %.1f ms\n", qPrintable(first.toString()), ms(t));
        const QVariant last = model.data(model.index(count - 1, 3));
        std::printf("jump to last row (%s): %.1f ms\n", qPrintable(last.toString()), ms(t));
        // With 1,000,000 rows this reads rows 999,999 down to 990,000, beginning on the row the
        // jump has just fetched.
        for (int r = count - 1; r >= count - 10000; --r)
            model.data(model.index(r, 3));
        std::printf("scroll 10000 rows backwards from the end (keyset): %.1f ms\n", ms(t));
        model.data(model.index(count / 2, 3));
        std::printf("jump to the middle row (offset from the nearer end): %.1f ms\n", ms(t));
        // Goes on from the row just jumped to: with 1,000,000 rows, from 500,000 to 509,999.
        for (int r = count / 2; r < count / 2 + 10000; ++r)
            model.data(model.index(r, 3));
        std::printf("scroll 10000 rows forwards from the middle (keyset): %.1f ms\n", ms(t));
        // Printed before the filter is set, so that the page counts describe the unfiltered walks
        // alone.
        std::printf("pages held: %d of at most %d (page size %d); page reads %d, of them by offset %d\n",
                    model.pagesHeld(), model.maxPages(), model.pageSize(), model.pageFetches(),
                    model.offsetFetches());

        model.setFilter(QStringLiteral("Source_Name = :n"),
                        {{QStringLiteral("n"), QStringLiteral("PROGRAM_000007")}});
        // The count is taken again because the filter changes it, and the last filtered row is at
        // this count less one.
        const int filtered = model.rowCount();
        model.data(model.index(filtered - 1, 3));
        std::printf("filter by name (%d rows) and reach its last row: %.1f ms\n", filtered, ms(t));
        // The same data through Table instead of the model; this lap covers making it, choosing
        // the index and opening it.
        Table table(db, QStringLiteral("QuorvaneBaseDB.DB"));
        table.SetIndexName(QStringLiteral("Source_Name_I"));
        table.Open();
        std::printf("table component open: %.1f ms\n", ms(t));
        table.Locate({QStringLiteral("Source_Name")}, {QStringLiteral("PROGRAM_049999")});
        std::printf("table locate by name: %.1f ms\n", ms(t));
    } catch (const EQuorvaneError& e) {
        std::fprintf(stderr, "lazy-model-bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
