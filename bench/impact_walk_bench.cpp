// Impact walk benchmark: forward and backward walks at depth 10 on a generated repository,
// from its widest source and its most used target, with MaxImpactSize 100,000 and with no
// practical limit, beside the recursive common table expression a user would otherwise write.
//
//   impact_walk_bench --relations relations.csv --repo DIR [--depth 10]
//
// The repository in DIR is built from the relation file when DIR holds none yet.

#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "bench/BenchRepository.h"
#include "bench/BenchSupport.h"
#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactRepository.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/impact/RepositoryMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {
using BenchSupport::memoryMiB;
using BenchSupport::option;
using BenchSupport::QuietMessages;

// The same rows through a statement prepared anew for every step (what the shared work
// query does), to show what the one prepared statement saves.
class ReparsedRowSource : public TImpactRowSource
{
public:
    explicit ReparsedRowSource(Engine& engine) : m_engine(engine) {}
    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override
    {
        m_sql = sql;
        m_typeParam = typeParam;
        m_nameParam = nameParam;
        m_typeColumn = typeColumn;
        m_nameColumn = nameColumn;
    }
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override
    {
        QSqlQuery q = m_engine.Execute(m_sql, {{m_typeParam, type}, {m_nameParam, name}});
        while (q.next())
            rows.push_back(TImpactRow{q.value(0).toInt(), q.value(m_typeColumn).toInt(),
                                      q.value(m_nameColumn).toString(), q.value(3).toInt()});
    }

private:
    Engine& m_engine;
    QString m_sql, m_typeParam, m_nameParam;
    int m_typeColumn = 1, m_nameColumn = 2;
};

struct Start
{
    int type = 0;
    QString name;
    int rows = 0;
};

Start busiest(Engine& db, const QString& typeColumn, const QString& nameColumn)
{
    const QList<QSqlRecord> r =
        db.SelectAll(QStringLiteral("select %1, %2, count(*) from QuorvaneBaseDB group by %1, %2 "
                                    "order by 3 desc, 1, 2 limit 1")
                         .arg(typeColumn, nameColumn));
    return Start{r.value(0).value(0).toInt(), r.value(0).value(1).toString(), r.value(0).value(2).toInt()};
}

struct WalkFigures
{
    qint64 ms = 0;
    qint64 outputMs = 0;
    size_t results = 0;
    int tokens = 0;
    int steps = 0;
    QString message;
    double rssBefore = 0, rssAfter = 0;
};

WalkFigures walk(TDM_BDE& dm, TImpactRowSource& rows, TRepositoryRowSource* counted,
                 TImpactDirection direction, const Start& start, int depth, int maxSize)
{
    TDataModuleNames names(dm);
    NullProgressSink progress;
    QuietMessages messages;
    WalkFigures f;
    f.rssBefore = memoryMiB("VmRSS:");
    {
        TImpactEngine engine(rows, names, progress, messages);
        engine.StartType = start.type;
        engine.StartName = start.name;
        engine.MaxLevel = depth;
        engine.MaxImpactSize = maxSize;
        const int executionsBefore = counted ? counted->Executions() : 0;
        QElapsedTimer clock;
        clock.start();
        try {
            direction == TImpactDirection::Forward ? engine.RunForward() : engine.RunBackward();
        } catch (const ESilentAbort&) {
        }
        f.ms = clock.elapsed();
        f.steps = counted ? counted->Executions() - executionsBefore : -1;
        f.message = messages.last;
        f.results = engine.Results.size();
        f.tokens = engine.ImpactDoc.Count();
        clock.restart();
        const qsizetype written = engine.XmlViewText().size() +
                                  engine.ImpactDoc.FormatText(-1, false).size() +
                                  engine.CsvText(TCsvForm::File).size();
        f.outputMs = clock.elapsed();
        Q_UNUSED(written);
        f.rssAfter = memoryMiB("VmRSS:");
    }
    return f;
}

struct CteFigures
{
    qint64 ms = 0;
    qint64 entities = 0;
};

CteFigures closure(Engine& db, TImpactDirection direction, const Start& start, int depth)
{
    const bool fwd = direction == TImpactDirection::Forward;
    const QString next =
        fwd ? QStringLiteral("q.Target_Type, q.Target_Name") : QStringLiteral("q.Source_Type, q.Source_Name");
    const QString match = fwd ? QStringLiteral("q.Source_Name = reach.n and q.Source_Type = reach.t")
                              : QStringLiteral("q.Target_Name = reach.n and q.Target_Type = reach.t");
    const QString sql =
        QStringLiteral("with recursive reach(t, n, d) as (select :t, :n, 0 union "
                       "select %1, reach.d + 1 from reach join QuorvaneBaseDB q on %2 where reach.d < %3) "
                       "select count(*) from (select distinct t, n from reach where d > 0)")
            .arg(next, match)
            .arg(depth);
    QElapsedTimer clock;
    clock.start();
    const qint64 n =
        db.SelectValue(sql, {{QStringLiteral("t"), start.type}, {QStringLiteral("n"), start.name}})
            .toLongLong();
    return CteFigures{clock.elapsed(), n};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString relations = option(args, QStringLiteral("--relations"), QString());
    const QString repo = option(args, QStringLiteral("--repo"),
                                QDir::temp().filePath(QStringLiteral("quorvane-bench-impact")));
    const int depth = option(args, QStringLiteral("--depth"), QStringLiteral("10")).toInt();
    QTextStream out(stdout);

    try {
        TDM_BDE dm;
        if (!BenchSupport::openRepository(
                dm, repo, relations, out,
                [](RepositoryMaker& maker, const QString& file) { return maker.LoadFile(file); }))
            return 2;
        Engine& db = dm.ParadoxDB();
        const qint64 rowCount =
            db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toLongLong();
        const Start source = busiest(db, QStringLiteral("Source_Type"), QStringLiteral("Source_Name"));
        const Start target = busiest(db, QStringLiteral("Target_Type"), QStringLiteral("Target_Name"));
        out << "repository: " << rowCount << " rows; widest source " << source.name << " (" << source.rows
            << " rows), most used target " << target.name << " (" << target.rows << " rows); depth " << depth
            << "\n\n";

        out << qSetFieldWidth(0)
            << "walk | limit | results | doc tokens | steps | walk ms | outputs ms | RSS MiB before/after | "
               "message\n";
        struct Case
        {
            TImpactDirection direction;
            Start start;
            const char* label;
        };
        const QList<Case> cases{{TImpactDirection::Forward, source, "forward from widest source"},
                                {TImpactDirection::Backward, target, "backward from most used target"}};
        for (const Case& c : cases) {
            for (const int limit : {100000, 1000000000}) {
                TRepositoryRowSource rows(db);
                const WalkFigures w = walk(dm, rows, &rows, c.direction, c.start, depth, limit);
                out << c.label << " | " << (limit == 100000 ? "100,000" : "none") << " | " << w.results
                    << " | " << w.tokens << " | " << w.steps << " | " << w.ms << " | " << w.outputMs << " | "
                    << QString::number(w.rssBefore, 'f', 1) << "/" << QString::number(w.rssAfter, 'f', 1)
                    << " | " << w.message << "\n";
                out.flush();
            }
            const CteFigures cte = closure(db, c.direction, c.start, depth);
            out << c.label << " | recursive CTE (breadth-first closure, distinct type+name) | "
                << cte.entities << " entities | " << cte.ms << " ms\n";
            TRepositoryRowSource rows(db);
            const WalkFigures w = walk(dm, rows, &rows, c.direction, c.start, depth, 1000000000);
            out << c.label << " | ratio walk/CTE (no limit, second walk) | " << w.ms << " ms / " << cte.ms
                << " ms = " << QString::number(cte.ms > 0 ? double(w.ms) / double(cte.ms) : 0.0, 'f', 2)
                << "\n";
            ReparsedRowSource reparsed(db);
            const WalkFigures r = walk(dm, reparsed, nullptr, c.direction, c.start, depth, 100000);
            out << c.label << " | statement prepared per step, limit 100,000 | " << r.results << " results | "
                << r.ms << " ms\n\n";
            out.flush();
        }
        out << "peak RSS " << QString::number(memoryMiB("VmHWM:"), 'f', 1) << " MiB\n";
    } catch (const EQuorvaneError& e) {
        out << "failed: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
