/*
 * Connects the actions that save, load, copy and print the relation tree to TTreeFile and
 * TTreePrinting. The handlers look up the tree and its panel when they run, and the walk report
 * also uses the progress sink given at construction.
 */
#include "app/TreePrintCommands.h"

#include "app/QuorvaneMain.h"
#include "store/BDE_Data.h"
#include "tree/core/TreeFile.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"
#include "tree/ui/TreePrinting.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DropTargets.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QTreeView>

TTreePrintCommands::TTreePrintCommands(TfrmQuorvaneMain& main, ProgressSink& progress,
                                       QWidget* progressWindow)
    : QObject(&main), m_main(main), m_progress(progress), m_progressWindow(progressWindow)
{
    auto bind = [this](const char* name, std::function<void()> handler) {
        QAction* a = m_main.Act(QString::fromLatin1(name));
        a->setEnabled(true);
        ActionDispatcher::Connect(a, m_main.MyStB, std::move(handler));
    };
    using Target = TTreePrinting::Target;
    // The handlers below get copies of this lambda, which holds only the this pointer. The tree
    // view is therefore looked up at the moment of printing.
    auto snapshot = [this](Target target) {
        TTreePrinting::PrintSnapshot(m_main.TreePanel()->TreeViewMain, target, &m_main);
    };
    bind("ActSaveTreeToFile", [this] { SaveTree(); });
    bind("ActLoadTreeFromFile", [this] { LoadTree(); });
    bind("ActTreeToClipboard", [snapshot] { snapshot(Target::Clipboard); });
    bind("ActTreePrint", [snapshot] { snapshot(Target::Printer); });
    bind("ActTreePreview", [snapshot] { snapshot(Target::Preview); });
    bind("ActPrintWalkPrev", [this] { PrintWalk(true); });
    bind("ActPrintWalk", [this] { PrintWalk(false); });
}

void TTreePrintCommands::SaveTree()
{
    TTreeFile::Save(m_main.Tree(), TTreeFile::DefaultPath());
}

void TTreePrintCommands::LoadTree()
{
    TTreeFile::Load(m_main.Tree(), TTreeFile::DefaultPath());
}

void TTreePrintCommands::PrintWalk(bool preview)
{
    TTreePanel& panel = *m_main.TreePanel();
    // The window is optional; without one the walk still reports to the sink. The point is the
    // button's lower left corner in screen coordinates: a button 25 high at (100, 50) gives (100,
    // 75).
    if (m_progressWindow) {
        QWidget* button = panel.BitBtnRootSelect;
        m_progressWindow->move(button->mapToGlobal(QPoint(0, button->height())));
    }
    // Lets the print code ask for a node's state image through the model index alone. An index
    // without a node counts as state 0.
    const auto state = [](const QModelIndex& index) {
        const TTreeNode* node = TRelationTreeModel::NodeOf(index);
        return node ? node->StateIndex() : 0;
    };
    TTreePrinting::PrintTreeWalk(panel.TreeViewMain, preview, m_walk, m_progress, m_main.DM().DatabasePath(),
                                 state, &m_main);
}
