#include "app/QuorvaneMain.h"
#include "app/TreeCommands.h"
#include "base/ProgressSink.h"
#include "base/Settings.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "tests/app/ProgramWindows.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QtTest>

// The program's windows as main() makes them, on an empty repository made beforehand.
struct TreeProgram : ProgramWindows
{
    std::unique_ptr<TfrmRootSelect> roots;
    std::unique_ptr<TfrmLimitSelection> limit;
    std::unique_ptr<TTreeCommands> commands;

    TreeProgram()
    {
        roots = std::make_unique<TfrmRootSelect>(*dm, main->View(), main.get());
        limit = std::make_unique<TfrmLimitSelection>(*dm, main.get());
        commands = std::make_unique<TTreeCommands>(*main, *roots, *limit, *content, *labels);
        main->show();
    }
    ~TreeProgram() { main->hide(); }

    QStringList ticked() const
    {
        QStringList out;
        for (const char* name : {"ActSubset1", "ActSubset2", "ActSubset3", "ActSubset4", "ActSubsetAll"})
            if (main->Act(name)->isChecked())
                out << name;
        return out;
    }
};

class tst_TreeCommands : public QObject
{
    Q_OBJECT

private slots:
    void treeActionsEnabled();
    void viewChange_data();
    void viewChange();
};

void tst_TreeCommands::treeActionsEnabled()
{
    TreeProgram p;
    for (const char* name :
         {"ActAddRootElement", "ActOpenItem", "ActOpenItemForce", "ActClearTree", "ActKillChildren",
          "ActKillNode", "ActShowContent", "ActSubset1", "ActSubsetAll"})
        QVERIFY2(p.main->Act(name)->isEnabled(), name);
    QVERIFY(p.content->AddRootFromRelationQuery);
}

void tst_TreeCommands::viewChange_data()
{
    QTest::addColumn<bool>("withNodes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<MsgButton>("answer"); // NoButton: nothing asked
    QTest::addColumn<QString>("tickedAfter");
    QTest::addColumn<bool>("nodesAfter");
    QTest::newRow("empty tree asks nothing")
        << false << "ActSubset1" << MsgButton::NoButton << "ActSubset1" << false;
    QTest::newRow("nodes, OK clears") << true << "ActSubset2" << MsgButton::Ok << "ActSubset2" << false;
    QTest::newRow("nodes, Cancel keeps all")
        << true << "ActSubset2" << MsgButton::Cancel << "ActSubsetAll" << true;
    QTest::newRow("ticked view asks nothing, keeps the tree")
        << true << "ActSubsetAll" << MsgButton::NoButton << "ActSubsetAll" << true;
}

void tst_TreeCommands::viewChange()
{
    QFETCH(bool, withNodes);
    QFETCH(QString, action);
    QFETCH(MsgButton, answer);
    QFETCH(QString, tickedAfter);
    QFETCH(bool, nodesAfter);
    TreeProgram p;
    if (withNodes)
        p.main->Tree().AddCaptionNode(nullptr, "Program - MAIN");
    if (answer != MsgButton::NoButton)
        p.dialogs.expectMessage(TTreeCommands::ViewChangeQuestion(), answer);
    p.main->Act(action)->trigger();
    QVERIFY_DIALOGS(p.dialogs);
    QCOMPARE(p.ticked(), QStringList{tickedAfter});
    QCOMPARE(p.main->TreeHasNodes(), nodesAfter);
    // The layer's fragment reaches the tree (the combined view has none).
    const bool computed = answer != MsgButton::Cancel;
    const QString layer = computed && action != "ActSubsetAll"
                              ? QStringLiteral(" and isLayer%1=1 ").arg(action.right(1))
                              : QString();
    QCOMPARE(p.main->Tree().ViewFilters().LayerFilter, layer);
    QCOMPARE(p.main->View().LayerFilter, layer);
}

QTEST_MAIN(tst_TreeCommands)
#include "tst_TreeCommands.moc"
