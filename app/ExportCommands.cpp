/*
 * Opens the node export window for the entity of the tree's selected node, after clearing the
 * messages in both windows. A node without an entity ends the command silently.
 */
#include "app/ExportCommands.h"

#include "app/QuorvaneMain.h"
#include "export/ui/ExportNode.h"
#include "tree/core/TreeNode.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QTreeView>

TExportCommands::TExportCommands(TfrmQuorvaneMain& main, TfrmExportNode& exportNode)
    : QObject(&main), m_main(main), m_exportNode(exportNode)
{
    QAction* a = m_main.Act(QStringLiteral("ActExportNodeOwnership"));
    a->setEnabled(true);
    ActionDispatcher::Connect(a, m_main.MyStB, [this] { ExportNodeOwnership(); });
}

void TExportCommands::ExportNodeOwnership()
{
    m_exportNode.MyStB->ClearMessages();
    m_main.MyStB->ClearMessages();
    TTreePanel& panel = *m_main.TreePanel();
    TTreeNode* node = panel.SelectedNode();
    if (!node)
        m_main.MyStB->ShowError(QStringLiteral("No node seleceted!"), false);
    // A relation group stands for the entity above it.
    if (node->IsGroup()) {
        node = node->Parent();
        panel.SelectNode(node);
    }
    qint32 type = 0;
    QString name;
    if (!node || !node->EntityOf(type, name))
        return;
    QTreeView* tree = panel.TreeViewMain;
    // visualRect is relative to the viewport, so the screen position is mapped through viewport();
    // mapping through the tree itself would be off by its header and frame. The window gets the
    // corner in both coordinate systems.
    const QPoint corner = tree->visualRect(panel.Model()->IndexOf(node)).topLeft();
    m_exportNode.OpenExportWindow(type, name, corner, tree->viewport()->mapToGlobal(corner));
}
