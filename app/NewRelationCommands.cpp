/*
 * Opens the window for new relations, either empty below the root selection button or preset from
 * the node under the mouse. Presets live in the window itself, so both commands clear them before
 * use. After the window opened at a node, that part of the tree is built again: a root is replaced
 * as a whole, another node has its children removed and is opened again.
 */
#include "app/NewRelationCommands.h"

#include "app/QuorvaneMain.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "tree/core/NodeEditing.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/NewRelation.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DropTargets.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QScopeGuard>
#include <QTreeView>

TNewRelationCommands::TNewRelationCommands(TfrmQuorvaneMain& main, TfrmNewRelation& window,
                                           TfrmRootSelect& roots, TfrmMaintainLabels& labels)
    : QObject(&main), m_main(main), m_window(window), m_roots(roots)
{
    auto bind = [this](const char* name, std::function<void()> handler) {
        QAction* a = m_main.Act(QString::fromLatin1(name));
        a->setEnabled(true);
        ActionDispatcher::Connect(a, m_main.MyStB, std::move(handler));
    };
    bind("ActAddRelations", [this] { ShowNewRelation(); });
    bind("ActAddRelationAtPosition", [this] { ShowNewRelationAtNode(); });

    // The labels of new types and relations go to the code tables; the windows listing types
    // read them again.
    m_window.ApplyLabels = [&labels] {
        // The labels are applied before the signal, so that its receivers read the new ones. The
        // reference is kept by the callback, so labels must exist as long as the window can call
        // it.
        labels.ActApplyExecute();
        emit labels.ClearRootTypes();
    };
    connect(&main, &TfrmQuorvaneMain::RepositorySwitching, &window, &TfrmNewRelation::ClearLists);
}

void TNewRelationCommands::ShowNewRelation()
{
    TTreePanel& panel = *m_main.TreePanel();
    QWidget* button = panel.BitBtnRootSelect;
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    QWidget* row = button->parentWidget();
    // The right edge of the button's row on screen: a row starting at x 100 with width 400 gives
    // 500.
    const int panelRight = row->mapToGlobal(QPoint(row->width(), 0)).x();
    m_window.ClearPresets();
    m_window.ShowAt(TfrmNewRelation::PlaceBelow(onScreen, panelRight, m_window.frameGeometry().width()));
}

void TNewRelationCommands::ShowNewRelationAtNode()
{
    TTreePanel& panel = *m_main.TreePanel();
    TTreeNode* node = panel.NodeAt(panel.TreeMousePos);
    if (!node)
        return;
    panel.SelectNode(node);
    TRelationTree& tree = m_main.Tree();
    const TNewRelationPresets presets = TNodeEditing(tree).PresetsAt(node);
    // Old presets go even when the node allows none and the window stays closed.
    m_window.ClearPresets();
    if (!presets.Applies)
        return;
    // Clears the presets on each way out from here, including an exception, so they cannot reach a
    // later opening.
    const auto clear = qScopeGuard([this] { m_window.ClearPresets(); });
    m_window.PresetSourceType = presets.SourceType;
    m_window.PresetSourceName = presets.SourceName;
    m_window.PresetRelation = presets.Relation;
    m_window.ShowAt(panel.TreeViewMain->viewport()->mapToGlobal(panel.TreeMousePos));

    // No result of the window is checked, so the rebuild happens whether or not a relation was
    // added.
    if (!presets.AtRoot) {
        tree.RemoveChildren(node);
        panel.OpenNode(node, false);
        return;
    }
    // A root is built anew from all its rows, after the other roots.
    const TMyRec root = *node->EntityRecord();
    tree.RemoveChildren(node);
    m_roots.SetRelationListFor(root.NearType, -1, -1, root.NearName);
    // The old root goes before the new one is added, so the entity does not stand in the tree
    // twice.
    tree.RemoveNode(node);
    panel.AddRootFromRelationQuery(*m_main.DM().QBaseDB_L2, TRelationTree::RootMode::AllRows);
}
