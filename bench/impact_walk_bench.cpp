// Impact walk benchmark: forward and backward walks at depth 10 on a generated repository,
// the complete walk and the depth-first one in the same run, from its widest source and its
// most used target, with MaxImpactSize 100,000 and with no practical limit, beside the
// recursive common table expression a user would otherwise write. Each walk says how much of
// its time went to reading the rows and how much heap its results, keys and document hold per
// result.
//
//   impact_walk_bench --repo DIR [--depth 10]
//
// bench/run_impact.sh builds the repository in DIR with quorvane-cli import.

#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "bench/BenchRepository.h"
#include "bench/BenchSupport.h"
#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactRepository.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>

namespace {
using BenchSupport::memoryMiB;
using BenchSupport::option;
using BenchSupport::QuietMessages;

// Values below 100 get two decimals and larger ones none, so 12.345 ms keeps its fraction while
// 250.4 prints as 250.
QString ms(double v)
{
    return QString::number(v, 'f', v < 100 ? 2 : 0);
}

// The same rows through a statement prepared anew for every step (what the shared work
// query does), to show what the one prepared statement saves.
class ReparsedRowSource : public TImpactRowSource
{
public:
    // Keeps a reference only, so the engine has to outlive this source.
    explicit ReparsedRowSource(Engine& engine) : m_engine(engine) {}
    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override
    {
        // Nothing is prepared here: the text and parameter names are just kept, and each Fetch
        // hands them to the engine again. That repeated work is what this source exists to
        // measure.
        m_sql = sql;
        m_typeParam = typeParam;
        m_nameParam = nameParam;
        m_typeColumn = typeColumn;
        m_nameColumn = nameColumn;
    }
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override
    {
        // One execution per entity stepped from, with its type and name bound under the parameter
        // names the walk gave in SetStatement.
        QSqlQuery q = m_engine.Execute(m_sql, {{m_typeParam, type}, {m_nameParam, name}});
        // Columns 0 and 3 are read at fixed positions, while type and name come from the positions
        // given to SetStatement, since a forward and a backward statement may place them
        // differently. Rows are appended; what the vector already holds stays.
        while (q.next())
            rows.push_back(TImpactRow{q.value(0).toInt(), q.value(m_typeColumn).toInt(),
                                      q.value(m_nameColumn).toString(), q.value(3).toInt()});
    }

private:
    Engine& m_engine;
    QString m_sql, m_typeParam, m_nameParam;
    int m_typeColumn = 1, m_nameColumn = 2;
};

// The rows of another source, with the time spent reading them.
class TimedRowSource : public TImpactRowSource
{
public:
    // A decorator: every call goes on to the wrapped source, and only Fetch and FetchLevel are
    // timed and counted. The wrapped source is not owned and must live as long as this object.
    explicit TimedRowSource(TImpactRowSource& rows) : m_rows(rows) {}
    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override
    {
        m_rows.SetStatement(sql, typeParam, nameParam, typeColumn, nameColumn);
    }
    // This call, SetReach, FetchLevel and Release have implementations in the base class, as
    // ReparsedRowSource does without them. An override dropped here would therefore still compile,
    // but the wrapped source would no longer get the call and the benchmark would measure a
    // different way of reading.
    void SetUnorderedStatement(const QString& sql) override { m_rows.SetUnorderedStatement(sql); }
    void SetReach(int depth, qint64 maxResults) override { m_rows.SetReach(depth, maxResults); }
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override
    {
        const auto start = std::chrono::steady_clock::now();
        // The vector may come in with rows from earlier steps, so the count is the growth: 40 rows
        // before and 55 after add 15. This relies on the wrapped source appending and never
        // shrinking the vector, as the subtraction is unsigned.
        const size_t before = rows.size();
        m_rows.Fetch(type, name, rows);
        m_spent += std::chrono::steady_clock::now() - start;
        m_rowsRead += rows.size() - before;
    }
    // The same measurement for a whole level of entities read in one call; both ways of reading
    // add to the same two totals.
    void FetchLevel(const std::vector<TImpactStepEntity>& entities, std::vector<TImpactRow>& rows,
                    std::vector<size_t>& ends) override
    {
        const auto start = std::chrono::steady_clock::now();
        const size_t before = rows.size();
        m_rows.FetchLevel(entities, rows, ends);
        m_spent += std::chrono::steady_clock::now() - start;
        m_rowsRead += rows.size() - before;
    }
    size_t RowsRead() const { return m_rowsRead; }
    void Release() override { m_rows.Release(); }
    double SpentMs() const { return std::chrono::duration<double, std::milli>(m_spent).count(); }

private:
    TImpactRowSource& m_rows;
    // The braces matter: a duration declared without them would start with an indeterminate value,
    // and Fetch only ever adds to it.
    std::chrono::steady_clock::duration m_spent{};
    size_t m_rowsRead = 0;
};

// Heap bytes in use, with the blocks malloc maps on their own (large ones).
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    // Signed, because the caller subtracts two readings and the heap may have shrunk between them.
    return static_cast<qint64>(m.uordblks + m.hblkhd);
}

// The entity a walk begins at, with the number of rows that made it the choice.
struct Start
{
    int type = 0;
    QString name;
    int rows = 0;
};

// The column names are put into the text because identifiers cannot be bound as parameters; pass
// only literals. Ties on the count are settled by type and then name, so the same repository gives
// the same start on every run. An empty table gives type 0, an empty name and 0 rows.
Start busiest(Engine& db, const QString& typeColumn, const QString& nameColumn)
{
    const QList<QSqlRecord> r =
        db.SelectAll(QStringLiteral("select %1, %2, count(*) from QuorvaneBaseDB group by %1, %2 "
                                    "order by 3 desc, 1, 2 limit 1")
                         .arg(typeColumn, nameColumn));
    return Start{r.value(0).value(0).toInt(), r.value(0).value(1).toString(), r.value(0).value(2).toInt()};
}

// What one walk measured. The time in rowsMs is part of ms, not in addition to it, while outputMs
// is measured separately afterwards. A value of -1 in steps means the source could not count its
// executions.
struct WalkFigures
{
    double ms = 0;
    double rowsMs = 0;
    qint64 heapBytes = 0;
    double outputMs = 0;
    size_t results = 0;
    int tokens = 0;
    int steps = 0;
    qsizetype entities = 0;
    size_t rowsRead = 0;
    QString message;
    double rssBefore = 0, rssAfter = 0;
};

// Runs one walk with a fresh engine and collects its figures. When counted is given it must be the
// same object as rows: it is passed a second time because the execution count is read through the
// concrete type. Pass null for a source without such a count.
WalkFigures walk(TDM_BDE& dm, TImpactRowSource& rows, TRepositoryRowSource* counted,
                 TImpactDirection direction, const Start& start, int depth, int maxSize,
                 TImpactWalk kind = TImpactWalk::Complete)
{
    // The names, progress sink and messages are declared ahead of the engine, which is given them,
    // so they are destroyed after it.
    TDataModuleNames names(dm);
    NullProgressSink progress;
    QuietMessages messages;
    WalkFigures f;
    f.rssBefore = memoryMiB("VmRSS:");
    {
        TimedRowSource timed(rows);
        // Taken before the engine exists, so the difference later covers the engine itself, its
        // results and document, and whatever the row source still holds from the walk.
        const qint64 heapBefore = heapInUse();
        TImpactEngine engine(timed, names, progress, messages);
        engine.StartType = start.type;
        engine.StartName = start.name;
        engine.MaxLevel = depth;
        engine.MaxImpactSize = maxSize;
        engine.Walk = kind;
        const int executionsBefore = counted ? counted->Executions() : 0;
        QElapsedTimer clock;
        clock.start();
        // A walk that stops with ESilentAbort is still reported, with the results it had by then.
        // Other exceptions leave this function and reach the handler in main.
        try {
            direction == TImpactDirection::Forward ? engine.RunForward() : engine.RunBackward();
        } catch (const ESilentAbort&) {
        }
        // The clock is read first, so that none of the bookkeeping below counts as walking time.
        f.ms = double(clock.nsecsElapsed()) / 1e6;
        f.rowsMs = timed.SpentMs();
        f.rowsRead = timed.RowsRead();
        f.heapBytes = heapInUse() - heapBefore;
        // A difference, so executions the source made before this walk are left out.
        f.steps = counted ? counted->Executions() - executionsBefore : -1;
        f.message = messages.last;
        f.results = engine.Results.size();
        // The entities (type, name) stepped from, each once: the start and every result
        // short of the depth (counted after the heap, which their set would add to).
        QSet<QPair<int, QString>> stepped{qMakePair(start.type, start.name)};
        // With depth 10, a result at distance 9 was stepped from and counts here, while one at
        // distance 10 was only reached.
        for (const TRelationObj& r : engine.Results)
            if (r.Distance < depth)
                stepped.insert(qMakePair(r.EntityType, r.EntityName));
        f.entities = stepped.size();
        f.tokens = engine.ImpactDoc.Count();
        clock.restart();
        // Builds the XML, the formatted document and the CSV in full; only the time this takes is
        // reported.
        const qsizetype written = engine.XmlViewText().size() +
                                  engine.ImpactDoc.FormatText(-1, false).size() +
                                  engine.CsvText(TCsvForm::File).size();
        f.outputMs = double(clock.nsecsElapsed()) / 1e6;
        Q_UNUSED(written);
        // Read while the engine is still alive, so its results and document are part of the
        // resident memory.
        f.rssAfter = memoryMiB("VmRSS:");
    }
    return f;
}

struct CteFigures
{
    double ms = 0;
    qint64 entities = 0;
};

// Counts the distinct entities within depth steps using SQL alone. The distance is part of each
// row, so union drops only repeats at the same distance, and the limit on d is what ends the
// recursion on a cycle. For A to B to A at depth 2 the rows are A 0, B 1 and A 2; leaving out
// distance 0 gives 2 entities, the start counting because it was reached again.
CteFigures closure(Engine& db, TImpactDirection direction, const Start& start, int depth)
{
    const bool fwd = direction == TImpactDirection::Forward;
    // The types and the names' collation spelled out, as a server wants both parts of the
    // recursion to give the same.
    const QString next = fwd ? QStringLiteral("q.Target_Type, cast(q.Target_Name as text)")
                             : QStringLiteral("q.Source_Type, cast(q.Source_Name as text)");
    // Must mirror the columns chosen above: forward matches the source and moves to the target,
    // backward the reverse.
    const QString match = fwd ? QStringLiteral("q.Source_Name = reach.n and q.Source_Type = reach.t")
                              : QStringLiteral("q.Target_Name = reach.n and q.Target_Type = reach.t");
    const QString sql =
        QStringLiteral("with recursive reach(t, n, d) as (select cast(:t as integer), cast(:n as text) "
                       "collate binary, 0 "
                       "union select %1, reach.d + 1 from reach join QuorvaneBaseDB q on %2 where reach.d < "
                       "%3) select count(*) from (select distinct t, n from reach where d > 0) as reached")
            .arg(next, match, QString::number(depth));
    // The clock covers preparing, running and reading the single value.
    QElapsedTimer clock;
    clock.start();
    const qint64 n =
        db.SelectValue(sql, {{QStringLiteral("t"), start.type}, {QStringLiteral("n"), start.name}})
            .toLongLong();
    return CteFigures{double(clock.nsecsElapsed()) / 1e6, n};
}

} // namespace

// Returns 0 when done, 2 when there is no repository and 1 when an EQuorvaneError ends the run;
// lines printed before a failure stay.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Hides the BenchSupport function of the same name. An option given as the last argument, with
    // no value after it, counts as absent and yields the fallback.
    auto option = [&](const QString& name, const QString& fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const QString repo =
        option(QStringLiteral("--repo"), QDir::temp().filePath(QStringLiteral("quorvane-bench-impact")));
    const int depth = option(QStringLiteral("--depth"), QStringLiteral("10")).toInt();
    QTextStream out(stdout);

    try {
        TDM_BDE dm;
        if (!Engine::IsRepository(repo)) {
            out << "No repository in " << repo << " (bench/run_impact.sh builds one)\n";
            return 2;
        }
        dm.SetDatabasePath(repo);
        Engine& db = dm.ParadoxDB();
        db.Open();
        dm.ReloadLookups();
        const qint64 rowCount =
            db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toLongLong();
        // Both starts are chosen once, so all walks and queries of a direction begin at the same
        // entity and can be compared.
        const Start source = busiest(db, QStringLiteral("Source_Type"), QStringLiteral("Source_Name"));
        const Start target = busiest(db, QStringLiteral("Target_Type"), QStringLiteral("Target_Name"));
        out << "repository: " << rowCount << " rows; widest source " << source.name << " (" << source.rows
            << " rows), most used target " << target.name << " (" << target.rows << " rows); depth " << depth
            << "\n\n";

        out << qSetFieldWidth(0)
            << "walk, kind | limit | results | doc tokens | steps (entities, rows) | walk ms | of it reading "
               "rows "
               "ms | heap bytes "
               "per "
               "result | outputs ms | RSS MiB before/after | message\n";
        struct Case
        {
            TImpactDirection direction;
            Start start;
            const char* label;
        };
        // The order is relied on below: --profile takes index 0 as forward and index 1 as
        // backward.
        const QList<Case> cases{{TImpactDirection::Forward, source, "forward from widest source"},
                                {TImpactDirection::Backward, target, "backward from most used target"}};
        // --profile forward|backward N [--walk depth-first]: only that walk, N times, for a profiler.
        const QString profiled = option(QStringLiteral("--profile"), QString());
        if (!profiled.isEmpty()) {
            // The count is the second argument after --profile. A missing or unreadable one
            // becomes 0, which the loop raises to a single walk.
            const int times = args.value(args.indexOf(QStringLiteral("--profile")) + 2).toInt();
            // Any word other than "forward" selects the backward walk.
            const Case& c = profiled == QLatin1String("forward") ? cases[0] : cases[1];
            for (int k = 0; k < std::max(times, 1); ++k) {
                // A new source for each walk, so nothing one source has gathered carries over to
                // the next.
                TRepositoryRowSource rows(db);
                const WalkFigures w =
                    walk(dm, rows, &rows, c.direction, c.start, depth, 1000000000,
                         option(QStringLiteral("--walk"), QString()) == QLatin1String("depth-first")
                             ? TImpactWalk::DepthFirst
                             : TImpactWalk::Complete);
                // Refers into rows, so it has to be used before this pass of the loop ends.
                const TImpactReadAhead& ahead = rows.ReadAhead();
                out << c.label << " | " << w.results << " results | " << ms(w.ms) << " ms | reading "
                    << ms(w.rowsMs) << " ms | read ahead: " << ahead.EntitiesRead() << " entities, "
                    << ahead.Levels() << " levels, " << ahead.ThreadsUsed() << " threads"
                    << (ahead.Discarded() ? ", discarded" : "") << "\n";
                out.flush();
            }
            return 0;
        }
        // The indexes here are also those of best: 0 is depth-first, 1 is complete. The last ratio
        // depends on that order.
        const QList<std::pair<TImpactWalk, const char*>> walks{{TImpactWalk::DepthFirst, "depth-first"},
                                                               {TImpactWalk::Complete, "complete"}};
        for (const Case& c : cases) {
            double best[2] = {0, 0};
            for (int w = 0; w < walks.size(); ++w) {
                const auto [kind, name] = walks[w];
                for (const int limit : {100000, 1000000000}) {
                    TRepositoryRowSource rows(db);
                    const WalkFigures f = walk(dm, rows, &rows, c.direction, c.start, depth, limit, kind);
                    // Bytes per result are a whole-number division, with 0 shown when there are no
                    // results. The cast keeps it signed; dividing by the unsigned size would turn
                    // a negative heap difference into a huge number.
                    out << c.label << ", " << name << " | " << (limit == 100000 ? "100,000" : "none") << " | "
                        << f.results << " | " << f.tokens << " | " << f.steps << " (" << f.entities << ", "
                        << f.rowsRead << ") | " << ms(f.ms) << " | " << ms(f.rowsMs) << " | "
                        << (f.results ? f.heapBytes / qint64(f.results) : 0) << " | " << ms(f.outputMs)
                        << " | " << QString::number(f.rssBefore, 'f', 1) << "/"
                        << QString::number(f.rssAfter, 'f', 1) << " | " << f.message << "\n";
                    out.flush();
                }
            }
            // The best of three of each walk, in turn, for the ratios.
            for (int k = 0; k < 3; ++k) {
                // The kinds alternate within each round instead of running three times each in a
                // block, so a slow spell of the machine is less likely to fall on one kind alone.
                for (int w = 0; w < walks.size(); ++w) {
                    TRepositoryRowSource rows(db);
                    const double t =
                        walk(dm, rows, &rows, c.direction, c.start, depth, 1000000000, walks[w].first).ms;
                    // The first round has to set the value, since the initial 0 would win every
                    // minimum. Times of 120, 95 and 101 ms leave 95.
                    best[w] = k == 0 ? t : std::min(best[w], t);
                }
            }
            // The first run supplies the entity count and a first time; the two that follow can
            // only lower the time, which makes it the best of three.
            CteFigures cte = closure(db, c.direction, c.start, depth);
            for (int k = 0; k < 2; ++k)
                cte.ms = std::min(cte.ms, closure(db, c.direction, c.start, depth).ms);
            out << c.label << " | recursive CTE (breadth-first closure, distinct type+name), best of 3 | "
                << cte.entities << " entities | " << ms(cte.ms) << " ms\n";
            // Above 1 the walk is the faster one: 500 ms for the query against 250 ms for the walk
            // prints 2.00. A walk time of 0 prints 0.00 instead of dividing by it.
            for (int w = 0; w < walks.size(); ++w)
                out << c.label << ", " << walks[w].second << " | no limit, best of 3 | " << ms(best[w])
                    << " ms | CTE / walk " << QString::number(best[w] > 0 ? cte.ms / best[w] : 0.0, 'f', 2)
                    << "\n";
            // Here a figure above 1 means the complete walk takes longer: 300 ms against 200 ms
            // for depth-first gives 1.50.
            out << c.label << " | complete / depth-first, best of 3 | "
                << QString::number(best[1] > 0 && best[0] > 0 ? best[1] / best[0] : 0.0, 'f', 2) << "\n";
            ReparsedRowSource reparsed(db);
            // Null because this source does not count executions. The kind is left at its default,
            // Complete, so the line to compare with is the complete walk with limit 100,000 above.
            // It is one run, not a best of three.
            const WalkFigures r = walk(dm, reparsed, nullptr, c.direction, c.start, depth, 100000);
            out << c.label << " | statement prepared per step, limit 100,000 | " << r.results << " results | "
                << ms(r.ms) << " ms\n\n";
            out.flush();
        }
        // The kernel's high-water mark for the whole process, so it covers all walks and queries
        // together and cannot be assigned to one of them.
        out << "peak RSS " << QString::number(memoryMiB("VmHWM:"), 'f', 1) << " MiB\n";
    } catch (const EQuorvaneError& e) {
        out << "failed: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
