// Relation tree benchmark: a forward and a backward relation group of 100,000 rows each opened
// with every row accepted (as after "Select all entities"), the time until the first rows are
// announced to the view and until the group is full, then one further entity node opened in
// the tree of some 200,000 nodes this leaves (the duplicate test walks all of them).
//
//   tree_bench [--repo DIR] [--rows 100000] [--total 1000000]
//
// The repository in DIR is built when DIR holds none yet; rows of other entities fill it up to
// --total relations, so that the groups are read from a repository of that size.

#include "base/QuorvaneErrors.h"
#include "bench/BenchSupport.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/impact/RepositoryMaker.h"
#include "tree/core/LimitChooser.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeObserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
using BenchSupport::memoryMiB;
using BenchSupport::option;
using BenchSupport::QuietMessages;

// The view's side: when the first rows of an opening arrive, and how many batches.
class TimingObserver : public TTreeObserver
{
public:
    void Start()
    {
        clock.start();
        firstRowsMs = -1;
        batches = 0;
    }
    void RowsAboutToBeInserted(TTreeNode*, int, int) override {}
    void RowsInserted(TTreeNode*, int, int) override
    {
        if (firstRowsMs < 0)
            firstRowsMs = clock.nsecsElapsed() / 1e6;
        ++batches;
    }
    void RowsAboutToBeRemoved(TTreeNode*, int, int) override {}
    void RowsRemoved(TTreeNode*, int, int) override {}
    void NodeChanged(TTreeNode*) override {}
    void ExpansionRequested(TTreeNode*) override {}
    void SelectionRequested(TTreeNode*) override {}

    QElapsedTimer clock;
    double firstRowsMs = -1;
    int batches = 0;
};

void build(const QString& dir, int rows, int total)
{
    QDir().mkpath(dir);
    Engine engine(QStringLiteral("tree-bench-maker"));
    engine.SetPath(dir);
    RepositoryMaker::Make(engine);
    RepositoryMaker maker(engine);
    for (int i = 0; i < rows; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        maker.Add(QStringLiteral("PGM"), QStringLiteral("WIDE"), QStringLiteral("CALL"),
                  QStringLiteral("PGM"), QStringLiteral("T") + n, QStringLiteral("target ") + n);
        maker.Add(QStringLiteral("PGM"), QStringLiteral("S") + n, QStringLiteral("USES"),
                  QStringLiteral("CPY"), QStringLiteral("SHARED"));
        if (i % 50000 == 49999)
            maker.Commit();
    }
    // Something for the further node to find.
    maker.Add(QStringLiteral("PGM"), QStringLiteral("T000007"), QStringLiteral("USES"), QStringLiteral("CPY"),
              QStringLiteral("SHARED"));
    // The rest of the portfolio: programs calling programs and using copybooks.
    for (int i = 2 * rows + 1; i < total; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString m = QStringLiteral("%1").arg(i / 4, 7, 10, QLatin1Char('0'));
        if (i % 2)
            maker.Add(QStringLiteral("PGM"), QStringLiteral("P") + m, QStringLiteral("CALL"),
                      QStringLiteral("PGM"), QStringLiteral("Q") + n);
        else
            maker.Add(QStringLiteral("PGM"), QStringLiteral("P") + m, QStringLiteral("USES"),
                      QStringLiteral("CPY"), QStringLiteral("C") + n);
        if (i % 50000 == 49999)
            maker.Commit();
    }
    maker.Commit();
    engine.Exec(QStringLiteral("analyze"));
}

TTreeNode* childCalled(TTreeNode* node, const QString& caption)
{
    for (int i = 0; node && i < node->ChildCount(); ++i)
        if (node->Child(i)->Caption() == caption)
            return node->Child(i);
    return nullptr;
}

void report(const char* what, const TimingObserver& o, double totalMs, int added)
{
    std::printf("%-44s first rows %8.1f ms   full %8.1f ms   %d rows in %d batches\n", what, o.firstRowsMs,
                totalMs, added, o.batches);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = option(args, QStringLiteral("--rows"), QStringLiteral("100000")).toInt();
    const int total =
        std::max(option(args, QStringLiteral("--total"), QStringLiteral("1000000")).toInt(), 2 * rows + 1);
    const QString dir = option(
        args, QStringLiteral("--repo"),
        QDir::temp().filePath(
            QStringLiteral("quorvane-bench-tree-%1-%2").arg(QString::number(rows), QString::number(total))));
    if (!Engine::IsRepository(dir)) {
        std::printf("building %s with 2 x %d rows among %d ...\n", qPrintable(dir), rows, total);
        build(dir, rows, total);
    }

    TDM_BDE dm;
    dm.SetDatabasePath(dir);
    dm.ParadoxDB().Open();
    dm.ReloadLookups();
    QuietMessages messages;
    TAcceptAllRows all;
    TRelationTree tree(dm, messages, all);
    TimingObserver observer;
    tree.SetObserver(&observer);
    tree.SetTooManyRelations(20);
    const double rssStart = memoryMiB("VmRSS:");

    // Roots on the one relation row each that is not in the large groups: the large groups
    // stay closed until opened.
    Query& q = *dm.QBaseDB_L2;
    auto root = [&](const QString& name, const QString& relationWord) -> TTreeNode* {
        q.Close();
        q.SetSQL(QStringLiteral("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,"
                                "Target_Descr  from quorvanebasedb  where Source_Name=:Source_Name "
                                "order by Relation,Target_Type,Target_Name "));
        q.SetParam(QStringLiteral("Source_Name"), name);
        q.Open();
        TTreeNode* r = tree.AddRootFromRelationQuery(q, TRelationTree::RootMode::PathOnly);
        q.Close();
        return childCalled(r, relationWord) ? r : nullptr;
    };

    TTreeNode* wide = root(QStringLiteral("WIDE"), QStringLiteral("call"));
    TTreeNode* user = root(QStringLiteral("T000007"), QStringLiteral("uses"));
    if (!wide || !user) {
        std::printf("unexpected repository in %s\n", qPrintable(dir));
        return 1;
    }

    QElapsedTimer clock;
    observer.Start();
    clock.start();
    TOpenResult opened = tree.OpenNode(childCalled(wide, QStringLiteral("call")), false);
    report("forward group (Select all entities)", observer, clock.nsecsElapsed() / 1e6, opened.Added);

    TTreeNode* shared = childCalled(user, QStringLiteral("uses"))->Child(0);
    tree.OpenNode(shared, false);
    observer.Start();
    clock.restart();
    opened = tree.OpenNode(childCalled(shared, QStringLiteral("uses by")), false);
    report("backward group (descriptions borrowed)", observer, clock.nsecsElapsed() / 1e6, opened.Added);

    const int nodes = tree.NodeCount();
    TTreeNode* further = childCalled(wide, QStringLiteral("call"))->Child(rows / 2);
    clock.restart();
    opened = tree.OpenNode(further, false);
    const double furtherMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    const TTreeNode* none =
        tree.FindDuplicate(childCalled(wide, QStringLiteral("call"))->Child(rows / 2 + 1));
    const double walkMs = clock.nsecsElapsed() / 1e6;
    std::printf("%-44s %8.2f ms   (duplicate walk alone %.2f ms%s) in a tree of %d nodes\n",
                "a further entity node", furtherMs, walkMs, none ? ", found" : "", nodes);
    clock.restart();
    const qsizetype textSize = tree.TreeText().size();
    std::printf("%-44s %8.1f ms   %lld characters\n", "tree text", clock.nsecsElapsed() / 1e6,
                static_cast<long long>(textSize));
    std::printf("%-44s %8.1f MiB  (+%.1f MiB for the nodes)\n", "resident memory", memoryMiB("VmRSS:"),
                memoryMiB("VmRSS:") - rssStart);
    clock.restart();
    tree.Clear();
    std::printf("%-44s %8.1f ms\n", "clear", clock.nsecsElapsed() / 1e6);
    return 0;
}
