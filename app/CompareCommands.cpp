/*
 * Connects two main window actions to the comparison window and to copying the repository. Both
 * handlers run through ActionDispatcher with the main window's status bar. The comparison window
 * reaches back through a callback that adds a relation chain to the tree, and its result is
 * cleared when the repository is switched. SaveCopy picks the copying routine by whether the open
 * repository is a server URL or a directory.
 */
#include "app/CompareCommands.h"

#include "app/QuorvaneMain.h"
#include "base/Dialogs.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/ConnectionUrl.h"
#include "store/RepositoryBackup.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/CompareRepository.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>

TCompareCommands::TCompareCommands(TfrmQuorvaneMain& main, TfrmCompareRepository& window)
    : QObject(&main), m_main(main), m_window(window)
{
    QAction* compare = m_main.Act(QStringLiteral("ActCompareRepository"));
    compare->setEnabled(true);
    ActionDispatcher::Connect(compare, m_main.MyStB, [this] { CompareRepository(); });
    QAction* copy = m_main.Act(QStringLiteral("ActSaveCopy"));
    copy->setEnabled(true);
    ActionDispatcher::Connect(copy, m_main.MyStB, [this] { SaveCopy(); });
    m_window.AddChainToTree = [this](const std::vector<TRelationRow>& chain) {
        // When no root is added, the node details stay as they are.
        if (!m_main.Tree().AddChainRoot(chain))
            return;
        TTreePanel& panel = *m_main.TreePanel();
        panel.ShowNodeDetails(panel.SelectedNode());
    };
    // The differences belong to the repository they were read from.
    connect(&main, &TfrmQuorvaneMain::RepositorySwitching, &window, &TfrmCompareRepository::ClearResult);
}

void TCompareCommands::CompareRepository()
{
    m_window.ShowCompare();
}

void TCompareCommands::SaveCopy()
{
    TDM_BDE& dm = m_main.DM();
    const QString source = dm.DatabasePath();
    const bool server = ConnectionUrl::IsUrl(source);
    // A directory source starts the dialog in its parent, so /data/repo starts in /data; a server
    // URL has no such place and starts it with an empty path.
    const std::optional<QString> chosen =
        Dialogs::Current().ChooseDirectory(QStringLiteral("Save a copy of the repository in a new directory"),
                                           server ? QString() : QFileInfo(source).absolutePath());
    if (!chosen || chosen->isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (server) {
        // The copy is built through a data module of its own, so the open repository stays
        // open and remembered.
        const QString remembered = ReadSetting(QStringLiteral("DBPath"));
        // Declared before scratch, so it runs after scratch is destroyed, and also when the copy
        // throws.
        const auto remember =
            qScopeGuard([&remembered] { WriteSetting(QStringLiteral("DBPath"), remembered); });
        TDM_BDE scratch;
        scratch.ExeDir = dm.ExeDir;
        RepositoryBackup::CopyServer(scratch, m_main.MyStB, source, *chosen);
    } else {
        RepositoryBackup::CopyDirectory(source, *chosen);
    }
    // Both values go in through one arg call, so a path containing %2 is not taken for a
    // placeholder.
    m_main.MyStB->ShowInfo(QStringLiteral("Copied repository %1 to %2")
                               .arg(server ? ConnectionUrl::Parse(source).Text() : source,
                                    QFileInfo(*chosen).absoluteFilePath()));
}
