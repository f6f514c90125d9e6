/*
 * Opens the impact analysis window for one entity, or for several targets of a forward relation
 * group. The single command works from the selected node, while the command for several works from
 * the node under the mouse, reads the group's rows, lets the user limit them and hands the chosen
 * entities to the window. Both end in OpenImpactWindow, which finds the entity and places the
 * window at its node.
 */
#include "app/ImpactCommands.h"

#include "app/QuorvaneMain.h"
#include "base/QuorvaneErrors.h"
#include "impact/core/ImpactCheckLists.h"
#include "impact/ui/ImpactAnalysis.h"
#include "store/BDE_Data.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeNode.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"
#include "tree/ui/TreePrinting.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTreeView>
#include <QTreeWidget>

TImpactCommands::TImpactCommands(TfrmQuorvaneMain& main, TfrmImpactAnalysis& window,
                                 TfrmLimitSelection& limit)
    : QObject(&main), m_main(main), m_window(window), m_limit(limit)
{
    m_window.SetMainMessages(m_main.MyStB);
    // The main window is out of the way during a run and comes back as a normal window, even if it
    // was maximized before.
    m_window.BeforeRun = [this] { m_main.showMinimized(); };
    m_window.AfterRun = [this] { m_main.showNormal(); };
    // The result tree is printed with the tree's walk report.
    m_window.PrintTree = [this](QTreeWidget* tree, bool preview) {
        // The same m_walk object serves each print of the result tree.
        TTreePrinting::PrintTreeWalk(tree, preview, m_walk, *m_main.Progress(), m_main.DM().DatabasePath(),
                                     {}, &m_window);
    };
    auto bind = [this](const char* name, std::function<void()> handler) {
        QAction* a = m_main.Act(QString::fromLatin1(name));
        a->setEnabled(true);
        ActionDispatcher::Connect(a, m_main.MyStB, std::move(handler));
    };
    bind("ActImpactAnal", [this] { OpenImpactWindow(false); });
    bind("ActImpactMany", [this] { PrepareSeveral(); });
}

TTreePanel& TImpactCommands::panel() const
{
    return *m_main.TreePanel();
}

void TImpactCommands::OpenImpactWindow(bool several)
{
    TTreePanel& p = panel();
    m_main.MyStB->ClearMessages();
    TTreeNode* node = p.TreeHasNodes() ? p.SelectedNode() : nullptr;
    if (!node)
        m_main.MyStB->ShowError(QStringLiteral("No node seleceted!"), false);
    // A group has no entity of its own here, so the selection moves to the node above it.
    if (node->IsGroup()) {
        node = node->Parent();
        p.SelectNode(node);
    }
    qint32 type = 0;
    QString name;
    if (!node->EntityOf(type, name))
        return;
    const QRect rect = p.TreeViewMain->visualRect(p.Model()->IndexOf(node));
    m_window.OpenImpactWindow(several, type, name, p.TreeViewMain->viewport()->mapToGlobal(rect.topLeft()));
}

void TImpactCommands::PrepareSeveral()
{
    TTreePanel& p = panel();
    // The group comes from the mouse position, not from the selection, and is then selected.
    // OpenImpactWindow relies on this at the end, when it steps from the selected group to its
    // parent.
    TTreeNode* group = p.NodeAt(p.TreeMousePos);
    if (group)
        p.SelectNode(group);
    m_main.MyStB->ClearMessages();
    // Anything but a forward group with a record ends the command without a message.
    if (!group || !group->IsGroup() || !group->GroupRecord() ||
        group->GroupRecord()->Direction != TRelationTree::Forwards)
        return;
    TTreeNode* parent = group->Parent();
    qint32 type = 0;
    QString name;
    if (!parent || !parent->EntityOf(type, name))
        return;

    TDM_BDE& dm = m_main.DM();
    Query& rows = *dm.QBaseDB_L5;
    {
        // Busy while the group's rows are read; the limit window and the impact window that
        // follow have the normal cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        OpenForwardGroupRows(rows, type, name, group->GroupRecord()->Relation,
                             m_main.View().TargetTypeFilter);
    }
    // With no targets there is nothing to choose, so the parent is marked as a bottom node and
    // neither window opens.
    if (rows.IsEmpty()) {
        p.Tree()->SetStateImage(parent, TreeState::Bottom);
        m_main.MyStB->ShowWarning(TRelationTree::BottomWarning());
        return;
    }
    m_limit.SetLimitPosition(p.TreeViewMain->viewport()->mapToGlobal(p.TreeMousePos));
    const TLimitChooser::Choice choice = m_limit.ChooseRows(rows, QStringLiteral("Target_Name"));
    // Cancel leaves by exception, before the impact window's selected entities are replaced.
    if (choice.result == TLimitChooser::Result::Cancel)
        throw ESilentAbort();
    TDataModuleNames names(dm);
    // All keeps each row without looking at the keys. Otherwise, with chosen keys 3 and 7, the row
    // with key 7 is kept and the row with key 5 is not.
    m_window.SetSelectedEntities(SelectedEntitiesOf(rows, names, [&choice](const QString& autoKey) {
        return choice.result == TLimitChooser::Result::All || choice.autoKeys.contains(autoKey);
    }));
    OpenImpactWindow(true);
}
