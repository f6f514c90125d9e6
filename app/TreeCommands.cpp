/*
 * Connects the main window's tree actions to the tree panel, the relation tree and the windows for
 * root selection, limits and finding a way. The constructor does the wiring; from then on control
 * enters through an action that ActionDispatcher runs with the status bar at hand. New roots come
 * from the shared query QBaseDB_L2 after the root selection, or from chains that TPathFinder
 * computes. A view change clears the tree, recomputes the main window's filters in place and
 * passes them to the tree. The ticked action is remembered, so that a refused change can be undone
 * in the menu.
 */
#include "app/TreeCommands.h"

#include "app/MainActions.h"
#include "app/QuorvaneMain.h"
#include "base/Dialogs.h"
#include "base/ProgressSink.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "tree/core/PathFinder.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeViews.h"
#include "tree/ui/FindWay.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DropTargets.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>

TTreeCommands::TTreeCommands(TfrmQuorvaneMain& main, TfrmRootSelect& roots, TfrmLimitSelection& limit,
                             TfrmDataimporter& content, TfrmMaintainLabels& labels)
    : QObject(&main), m_main(main), m_roots(roots)
{
    TTreePanel& p = panel();
    p.SetLimitWindow(&limit);

    auto bind = [this](const char* name, std::function<void()> handler) {
        QAction* a = m_main.Act(QString::fromLatin1(name));
        a->setEnabled(true);
        ActionDispatcher::Connect(a, m_main.MyStB, std::move(handler));
    };
    bind("ActAddRootElement", [this] { AddRootElement(); });
    // p is a reference, so these handlers hold on to the panel itself and not to a local of the
    // constructor. They stay valid after it returns, for as long as the panel lives.
    bind("ActOpenItem", [&p] { p.OpenItem(); });
    bind("ActOpenItemForce", [&p] { p.OpenItemForce(); });
    bind("ActClearTree", [&p] { p.ClearTree(); });
    bind("ActKillChildren", [&p] { p.KillChildren(); });
    bind("ActKillNode", [&p] { p.KillNode(); });
    bind("ActShowContent", [&p] { p.ShowContent(); });
    bind("ActFindWay", [this] { FindWay(); });

    // The action that is already checked at start becomes the view in force. Without it m_ticked
    // would stay null, and the first choice of that same view would count as a change.
    for (QAction* a : viewActions()) {
        a->setEnabled(true);
        if (a->isChecked())
            m_ticked = a;
        ActionDispatcher::Connect(a, m_main.MyStB, [this, a] { SelectView(a); });
    }

    // "Add selected relation to tree" of the content window: the relation row as a root with
    // all its relations.
    content.AddRootFromRelationQuery = [&p](Query& row) {
        p.AddRootFromRelationQuery(row, TRelationTree::RootMode::AllRows);
    };
    connect(&content, &TfrmDataimporter::ClearRootTypes, &roots, &TfrmRootSelect::ClearRootTypes);
    connect(&labels, &TfrmMaintainLabels::ClearRootTypes, &roots, &TfrmRootSelect::ClearRootTypes);
    // Connect and create have cleared the tree already.
    connect(&main, &TfrmQuorvaneMain::RepositorySwitching, &roots, &TfrmRootSelect::ClearRootTypes);
}

TTreePanel& TTreeCommands::panel() const
{
    return *m_main.TreePanel();
}

QList<QAction*> TTreeCommands::viewActions() const
{
    QList<QAction*> out;
    for (QAction* a : m_main.Actions().all())
        if (TMainActions::Category(a) == QLatin1String("Subset"))
            out << a;
    return out;
}

QString TTreeCommands::ViewChangeQuestion()
{
    return QStringLiteral(
        "If you change the view, the tree content will be cleared!\r\nPress OK if you want to "
        "continue");
}

void TTreeCommands::AddRootElement()
{
    TTreePanel& p = panel();
    // The choice comes back through QBaseDB_L2, so that query must not be moved or reopened before
    // the root is added. A result other than RootOK and RootYes adds nothing.
    const int result = m_roots.ShowRootSelection(p.BitBtnRootSelect);
    if (result == TfrmRootSelect::RootOK)
        p.AddRootFromRelationQuery(*m_main.DM().QBaseDB_L2, TRelationTree::RootMode::PathOnly);
    else if (result == TfrmRootSelect::RootYes)
        p.AddRootFromRelationQuery(*m_main.DM().QBaseDB_L2, TRelationTree::RootMode::AllRows);
}

void TTreeCommands::SelectView(QAction* action)
{
    // The action ticked itself when triggered: the ticks show the view in force until the
    // change is confirmed.
    const bool alreadyTicked = action == m_ticked;
    for (QAction* a : viewActions())
        a->setChecked(a == m_ticked);

    TTreePanel& p = panel();
    // Choosing the view already in force skips the question and the clearing, but its filters are
    // still computed again below. An empty tree is not asked about either, since nothing would be
    // lost.
    if (!alreadyTicked) {
        if (p.TreeHasNodes() &&
            Dialogs::Current().Message(ViewChangeQuestion(), MsgIcon::Warning,
                                       MsgButton::Ok | MsgButton::Cancel) != MsgButton::Ok)
            return;
        p.ClearTree();
        m_ticked = action;
        for (QAction* a : viewActions())
            a->setChecked(a == action);
    }

    // The fragments computed up to a failure stay in force.
    TViewFilters& view = m_main.View();
    // The guard stands after the early return, so a refused change touches neither filters nor
    // type list. It stands before the computation, so it also runs when that throws, and the tree
    // then gets whatever view holds at that moment.
    const auto apply = qScopeGuard([this, &view] {
        m_main.Tree().SetViewFilters(view);
        m_roots.ClearRootTypes();
    });
    ComputeViewFilters(m_main.DM().ParadoxDB(), LayerDigitOfAction(action->objectName()), view);
}

TfrmFindWay& TTreeCommands::FindWayWindow()
{
    // The connections are made together with the window, so later calls can't double them. A
    // repository switch before the first use needs no handling, because no lists have been read
    // yet.
    if (!m_findWay) {
        m_findWay = new TfrmFindWay(m_main.DM(), &m_main);
        // Its lists go stale with the repository they were read from.
        connect(&m_main, &TfrmQuorvaneMain::LookupsReloaded, m_findWay, &TfrmFindWay::ClearTargets);
        connect(&m_main, &TfrmQuorvaneMain::RepositorySwitching, m_findWay, &TfrmFindWay::ClearTargets);
    }
    return *m_findWay;
}

void TTreeCommands::FindWay()
{
    TTreePanel& p = panel();
    TTreeNode* node = p.SelectedNode();
    qint32 fromType = 0;
    QString fromName;
    // Without a selected node that stands for an entity there is no start for the search, and the
    // command ends silently. EntityOf fills fromType and fromName.
    if (!node || node->IsGroup() || !node->EntityOf(fromType, fromName))
        return;
    TfrmFindWay& window = FindWayWindow();
    if (window.ShowFindWay(node->Caption()) != QDialog::Accepted)
        return;

    // The finder takes a sink by reference, so this stand-by must be declared before it and live
    // as long. It is used when the main window has no progress sink.
    NullProgressSink noProgress;
    ProgressSink& progress = m_main.Progress() ? *m_main.Progress() : noProgress;
    TPathFinder finder(m_main.DM(), progress);
    finder.MaxDepth = window.MaxDepth();
    finder.AllChains = window.AllChains();
    const qint32 toType = window.TargetType();
    const QString toName = window.TargetName();
    TPathResult result;
    {
        // Both guards also run when Find throws. They unwind in reverse order: the cursor is
        // restored first, then the progress is hidden, and both happen before the tree or the
        // status bar is touched.
        const auto hide = qScopeGuard([&progress] { progress.HideProgress(); });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        result = finder.Find(fromType, fromName, toType, toName);
    }
    if (!result.Found())
        m_main.MyStB->ShowError(finder.NoChainMessage(fromType, fromName, toType, toName), false);
    for (const TChain& chain : result.Chains)
        m_main.Tree().AddChainRoot(chain);
    // The last chain's target is selected: the details box shows its row.
    p.ShowNodeDetails(p.SelectedNode());
    // A cut search gets its own warning in place of the counts. Otherwise one chain in Chains with
    // Total 3 and Distance 4 reads "1 of 3 shortest chains of 4 relations added to the tree".
    if (result.Cut)
        m_main.MyStB->ShowWarning(TPathFinder::CutMessage(result));
    else
        m_main.MyStB->ShowInfo(QStringLiteral("%1 of %2 shortest chains of %3 relations added to the tree")
                                   .arg(QString::number(result.Chains.size()), QString::number(result.Total),
                                        QString::number(result.Distance)));
}
