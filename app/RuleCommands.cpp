#include "app/RuleCommands.h"

#include "app/QuorvaneMain.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/CheckRules.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"

#include <QAction>

TRuleCommands::TRuleCommands(TfrmQuorvaneMain& main, TfrmCheckRules& window)
    : QObject(&main), m_main(main), m_window(window)
{
    QAction* a = m_main.Act(QStringLiteral("ActCheckRules"));
    a->setEnabled(true);
    ActionDispatcher::Connect(a, m_main.MyStB, [this] { CheckRules(); });
    m_window.AddChainToTree = [this](const std::vector<TRelationRow>& chain) {
        if (!m_main.Tree().AddChainRoot(chain))
            return;
        // The chain's last entity is selected: the details box shows its row.
        TTreePanel& panel = *m_main.TreePanel();
        panel.ShowNodeDetails(panel.SelectedNode());
    };
    // The violations belong to the repository they were read from.
    connect(&main, &TfrmQuorvaneMain::RepositorySwitching, &window, &TfrmCheckRules::ClearResult);
}

void TRuleCommands::CheckRules()
{
    m_window.ShowCheckRules();
}
