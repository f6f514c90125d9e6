// The row of a key in another order of the relation grid's lazy model, counted on one
// connection and split into parts counted on several at once, side by side on the same
// repository (that of bench_screens, built by it when missing).
// Usage: bench_parcount [ROWS] [DIRECTORY]
//        (DIRECTORY holds "repo"; the defaults are 10000000 and /tmp/quorvane-bench/screens)
#include "base/QuorvaneErrors.h"
#include "bench/BenchPortfolio.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/ParallelRangeCount.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {
double ms(QElapsedTimer& t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

struct Lookup
{
    double ms = 0;
    int row = -1;
    int marks = 0;
};

// A model of the table in the order, as the content window keeps it, asked for the row of the
// key: right after the order changed, so with no marks yet.
Lookup Find(Engine& db, const QString& order, const QVariantList& key, bool split, int count)
{
    LazyTableModel m(db);
    m.setTable(QStringLiteral("QuorvaneBaseDB"));
    m.setOrder({order});
    if (!split)
        m.setSplitCountFrom(std::numeric_limits<int>::max());
    if (m.rowCount() != count)
        throw EDatabaseError(QStringLiteral("the count changed"));
    QElapsedTimer t;
    t.start();
    Lookup l;
    l.row = m.rowOfKey(key);
    l.ms = ms(t);
    l.marks = m.marksHeld();
    if (split && m.splitCounts() == 0 && m.splitFallbacks() > 0)
        std::printf("  (split count fell back)\n");
    return l;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int rows = args.value(0, QStringLiteral("10000000")).toInt();
    const QString work = args.value(1, QStringLiteral("/tmp/quorvane-bench/screens"));
    try {
        QString repo;
        {
            TDM_BDE maker;
            repo = BenchPortfolio::Open(maker, work, rows, true);
            maker.CloseAll();
        }
        Engine db(QStringLiteral("_PDB"));
        db.SetPath(repo);
        db.Open();
        LazyTableModel all(db);
        all.setTable(QStringLiteral("QuorvaneBaseDB"));
        const int count = all.rowCount();
        std::printf("rows %d (%s), %d threads of %d cores\n", count, qPrintable(repo),
                    ParallelRangeCount::Threads(), QThread::idealThreadCount());
        // The kept rows: those at a tenth, a quarter, half and nine tenths of the AutoHash order,
        // and the first rows of that order, as the content window keeps them after a sort.
        LazyTableModel byHash(db);
        byHash.setTable(QStringLiteral("QuorvaneBaseDB"));
        byHash.setOrder({QStringLiteral("AutoHash")});
        std::printf("order | kept row (AutoHash order) | plain ms | split ms | ratio | row found | marks "
                    "plain / split\n");
        double plainTotal = 0;
        double splitTotal = 0;
        bool same = true;
        for (const QString& order :
             {QStringLiteral("Target_Name"), QStringLiteral("Source_Name"), QStringLiteral("Relation")}) {
            for (const double at : {0.0, 0.1, 0.25, 0.5, 0.9}) {
                const int hashRow = std::min(count - 1, int(at * count));
                QVariantList key = byHash.keyOfRow(hashRow);
                // The key of that row in the other order: its value there, then AutoKey.
                const QVariant autoKey = key.last();
                const QVariant value = db.SelectValue(
                    QStringLiteral("select %1 from QuorvaneBaseDB where AutoKey = :k").arg(order),
                    {{QStringLiteral("k"), autoKey}});
                key = {value, autoKey};
                // Each twice, the second of each figure kept: the pages are then in the cache.
                Lookup plain = Find(db, order, key, false, count);
                Lookup split = Find(db, order, key, true, count);
                plain = Find(db, order, key, false, count);
                split = Find(db, order, key, true, count);
                same = same && plain.row == split.row;
                plainTotal += plain.ms;
                splitTotal += split.ms;
                std::printf(
                    "%s | %d | %.1f | %.1f | %.2f | %d%s | %d / %d\n", qPrintable(order), hashRow, plain.ms,
                    split.ms, plain.ms / std::max(0.01, split.ms), split.row,
                    plain.row == split.row ? "" : qPrintable(QStringLiteral(" (plain: %1)").arg(plain.row)),
                    plain.marks, split.marks);
            }
        }
        std::printf("total plain %.0f ms, split %.0f ms (%.2fx); rows %s\n", plainTotal, splitTotal,
                    plainTotal / std::max(0.01, splitTotal), same ? "the same" : "DIFFER");
        return same ? 0 : 1;
    } catch (const EQuorvaneError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
