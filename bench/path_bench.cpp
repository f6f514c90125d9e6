// Path finder benchmark: the shortest chain between entities 4, 7 and 10 relations apart, and
// between two entities with no chain within 10, in the generated portfolio of a million
// relations, beside the recursive common table expression that finds the same distance.
//
//   path_bench --relations relations.csv --repo DIR [--runs 5]
//
// The repository in DIR is built from the relation file when DIR holds none yet. The start is
// the first program (by name) that reaches entities 10 relations away; each target is, among
// the entities at exactly that distance, the one most rows refer to.

#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "bench/BenchRepository.h"
#include "bench/BenchSupport.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "tests/impact/RepositoryMaker.h"
#include "tree/core/PathFinder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace {
using BenchSupport::memoryMiB;
using BenchSupport::option;

struct EntityKey
{
    qint32 type = 0;
    QString name;
    bool operator==(const EntityKey&) const = default;
};
size_t qHash(const EntityKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.type, k.name);
}

// The entities at each distance from the start (a plain forward breadth-first walk).
std::vector<std::vector<EntityKey>> levelsFrom(Engine& db, const EntityKey& start, int depth)
{
    PreparedStatement s(db, QStringLiteral("select Target_Type, Target_Name from QuorvaneBaseDB "
                                           "where Source_Name = :n and Source_Type = :t"));
    QHash<EntityKey, int> seen{{start, 0}};
    std::vector<std::vector<EntityKey>> levels{{start}};
    for (int d = 1; d <= depth && !levels.back().empty(); ++d) {
        std::vector<EntityKey> next;
        for (const EntityKey& e : levels.back()) {
            s.SetParam(QStringLiteral("n"), e.name);
            s.SetParam(QStringLiteral("t"), e.type);
            s.Select();
            while (s.Next()) {
                EntityKey k{s.Value(0).toInt(), s.Value(1).toString()};
                if (!seen.contains(k)) {
                    seen.insert(k, d);
                    next.push_back(k);
                }
            }
        }
        levels.push_back(std::move(next));
    }
    return levels;
}

int rowsReferringTo(Engine& db, const EntityKey& e)
{
    return db
        .SelectValue(
            QStringLiteral("select count(*) from QuorvaneBaseDB where Target_Name = :n and Target_Type = :t"),
            {{QStringLiteral("n"), e.name}, {QStringLiteral("t"), e.type}})
        .toInt();
}

// The distance as a recursive common table expression finds it: every entity within depth
// with each distance it is reached at, then the least one of the target.
int cteDistance(Engine& db, const EntityKey& from, const EntityKey& to, int depth)
{
    const QVariant d = db.SelectValue(
        // The types and the names' collation spelled out, as a server wants both parts of the
        // recursion to give the same.
        QStringLiteral("with recursive walk(t, n, d) as (select cast(:st as integer), cast(:sn as text) "
                       "collate binary, 0 union select q.Target_Type, cast(q.Target_Name as text), w.d + 1 "
                       "from walk w join QuorvaneBaseDB q "
                       "on q.Source_Name = w.n and q.Source_Type = w.t where w.d < :depth) "
                       "select min(d) from walk where t = :tt and n = :tn"),
        {{QStringLiteral("st"), from.type},
         {QStringLiteral("sn"), from.name},
         {QStringLiteral("depth"), depth},
         {QStringLiteral("tt"), to.type},
         {QStringLiteral("tn"), to.name}});
    return d.isNull() ? -1 : d.toInt();
}

// The relation lines of an import file: its header and comment lines left out, a line that
// repeats a stored relation skipped as the import skips it.
int load(RepositoryMaker& maker, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot open %1").arg(path));
    int stored = 0;
    file.readLine(); // the header
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        const QStringList f = line.split(QLatin1Char(';'));
        if (line.startsWith(QLatin1String("/*")) || f.size() < 5 || f[1].isEmpty() || f[4].isEmpty())
            continue;
        try {
            maker.Add(f[0], f[1], f[2], f[3], f[4], f.value(5));
            ++stored;
        } catch (const EDatabaseError&) {
        }
    }
    return stored;
}

struct Timing
{
    double firstMs = 0;
    double bestMs = 0;
};

template <typename F> Timing timed(int runs, F&& body)
{
    Timing t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        body();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (i == 0)
            t.firstMs = t.bestMs = ms;
        t.bestMs = std::min(t.bestMs, ms);
    }
    return t;
}

QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString relations = option(args, QStringLiteral("--relations"), QString());
    const QString repo =
        option(args, QStringLiteral("--repo"), QDir::temp().filePath(QStringLiteral("quorvane-bench-path")));
    const int runs = std::max(1, option(args, QStringLiteral("--runs"), QStringLiteral("5")).toInt());
    QTextStream out(stdout);

    try {
        TDM_BDE dm;
        if (!BenchSupport::openRepository(dm, repo, relations, out, load))
            return 2;
        Engine& db = dm.ParadoxDB();
        const qint64 rowCount =
            db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toLongLong();

        // The first program that reaches entities 10 relations away.
        const int program =
            db.SelectValue(QStringLiteral("select Type_Code from Types_LDB where Type_SName = 'PROG'"))
                .toInt();
        const auto programs = db.SelectAll(
            QStringLiteral(
                "select distinct Source_Name from QuorvaneBaseDB where Source_Type = :t order by 1"),
            {{QStringLiteral("t"), program}});
        EntityKey start;
        std::vector<std::vector<EntityKey>> levels;
        for (const QSqlRecord& r : programs) {
            start = {program, r.value(0).toString()};
            levels = levelsFrom(db, start, 10);
            if (levels.size() > 10 && !levels[10].empty())
                break;
            levels.clear();
        }
        if (levels.empty()) {
            out << "no program reaches entities 10 relations away\n";
            return 1;
        }
        size_t reached = 0;
        for (const auto& l : levels)
            reached += l.size();
        out << "repository: " << rowCount << " rows; start Program " << start.name << ", " << reached
            << " entities within 10 relations; " << runs << " runs each, first and best\n\n";

        struct Case
        {
            QString label;
            EntityKey target;
        };
        std::vector<Case> cases;
        for (int apart : {4, 7, 10}) {
            std::vector<EntityKey> at = levels[size_t(apart)];
            EntityKey best;
            int most = -1;
            for (const EntityKey& e : at) {
                const int n = rowsReferringTo(db, e);
                if (n > most || (n == most && e.name < best.name)) {
                    most = n;
                    best = e;
                }
            }
            cases.push_back({QStringLiteral("%1 apart (%2 rows refer to the target)")
                                 .arg(QString::number(apart), QString::number(most)),
                             best});
        }
        // The most used target that the start does not reach within 10.
        QSet<QString> within;
        for (const auto& l : levels)
            for (const EntityKey& e : l)
                within.insert(QString::number(e.type) + QLatin1Char(';') + e.name);
        const auto used =
            db.SelectAll(QStringLiteral("select Target_Type, Target_Name, count(*) from QuorvaneBaseDB "
                                        "group by 1, 2 order by 3 desc, 1, 2 limit 50"));
        for (const QSqlRecord& r : used) {
            const EntityKey e{r.value(0).toInt(), r.value(1).toString()};
            if (!within.contains(QString::number(e.type) + QLatin1Char(';') + e.name)) {
                cases.push_back({QStringLiteral("no chain within 10 (%1 rows refer to the target)")
                                     .arg(r.value(2).toInt()),
                                 e});
                break;
            }
        }

        out << "case | target | distance (finder / CTE) | first chain ms (first/best) | every chain ms | "
               "chains | "
               "entities reached fwd+bwd | statements (rows read + counted) | CTE ms (first/best) | RSS "
               "MiB\n";
        NullProgressSink progress;
        for (const Case& c : cases) {
            TPathFinder finder(dm, progress);
            TPathResult first;
            const Timing one = timed(
                runs, [&] { first = finder.Find(start.type, start.name, c.target.type, c.target.name); });
            finder.AllChains = true;
            TPathResult all;
            const Timing every =
                timed(runs, [&] { all = finder.Find(start.type, start.name, c.target.type, c.target.name); });
            int cte = -1;
            const Timing sql = timed(std::min(runs, 3), [&] { cte = cteDistance(db, start, c.target, 10); });
            out << c.label << " | " << dm.TypeLongName(c.target.type) << " " << c.target.name << " | "
                << first.Distance << " / " << cte << " | " << ms(one.firstMs) << " / " << ms(one.bestMs)
                << " | " << ms(every.bestMs) << " | " << all.Chains.size() << (all.Cut ? " (cut)" : "")
                << " of " << all.Total << " | " << first.ForwardVisited << "+" << first.BackwardVisited
                << " | " << first.EntitiesRead << " + " << first.Estimates << " | " << ms(sql.firstMs)
                << " / " << ms(sql.bestMs) << " | " << QString::number(memoryMiB("VmRSS:"), 'f', 1) << "\n";
            out.flush();
        }
        out << "\npeak RSS " << QString::number(memoryMiB("VmHWM:"), 'f', 1) << " MiB\n";
    } catch (const EQuorvaneError& e) {
        out << "failed: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
