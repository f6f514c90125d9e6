/*
 * Triggers the tree actions of the main window and checks what they do to the tree, to the view
 * filter and in the window that searches for a chain between two entities. Each test run builds
 * its own TreeProgram and inserts the types, relations and rows it needs. Where an action opens a
 * window, the steps to take inside it are queued on a zero timer beforehand, since trigger()
 * returns only after that window has closed. Those steps note what they saw in local variables,
 * and the test judges them after the trigger.
 */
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
#include "tree/ui/FindWay.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"

#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// The program's windows as main() makes them, on an empty repository made beforehand.
struct TreeProgram : ProgramWindows
{
    std::unique_ptr<TfrmRootSelect> roots;
    std::unique_ptr<TfrmLimitSelection> limit;
    std::unique_ptr<TTreeCommands> commands;

    // The commands take references to both selection windows, so these are made first and, as
    // earlier members, are destroyed later.
    TreeProgram()
    {
        roots = std::make_unique<TfrmRootSelect>(*dm, main->View(), main.get());
        limit = std::make_unique<TfrmLimitSelection>(*dm, main.get());
        commands = std::make_unique<TTreeCommands>(*main, *roots, *limit, *content, *labels);
        main->show();
    }
    ~TreeProgram() { main->hide(); }

    // Gathers all the ticked views, not just the first. Comparing the result with a list of one
    // name therefore also proves that no second view is ticked.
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
    void findWay_data();
    void findWay();
    void findWayWithoutTarget();
};

void tst_TreeCommands::treeActionsEnabled()
{
    TreeProgram p;
    for (const char* name :
         {"ActAddRootElement", "ActOpenItem", "ActOpenItemForce", "ActClearTree", "ActKillChildren",
          "ActKillNode", "ActShowContent", "ActFindWay", "ActSubset1", "ActSubsetAll"})
        QVERIFY2(p.main->Act(name)->isEnabled(), name);
    // Only tests that the callback is set. It is not called here.
    QVERIFY(p.content->AddRootFromRelationQuery);
}

void tst_TreeCommands::viewChange_data()
{
    // The columns are the state before, the action, the answer to the question, and the ticks and
    // nodes expected afterwards.
    QTest::addColumn<bool>("withNodes");
    QTest::addColumn<QString>("action");
    QTest::addColumn<MsgButton>("answer"); // NoButton: nothing asked
    QTest::addColumn<QString>("tickedAfter");
    QTest::addColumn<bool>("nodesAfter");
    QTest::newRow("empty tree asks nothing")
        << false << "ActSubset1" << MsgButton::NoButton << "ActSubset1" << false;
    QTest::newRow("nodes, OK clears") << true << "ActSubset2" << MsgButton::Ok << "ActSubset2" << false;
    // ActSubsetAll is ticked at the start, so after Cancel the tick has to be back there and not
    // on the view that was refused.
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
    // With NoButton no message is scripted, so those rows also state that the action asks nothing.
    if (answer != MsgButton::NoButton)
        p.dialogs.expectMessage(TTreeCommands::ViewChangeQuestion(), answer);
    p.main->Act(action)->trigger();
    QVERIFY_DIALOGS(p.dialogs);
    QCOMPARE(p.ticked(), QStringList{tickedAfter});
    QCOMPARE(p.main->TreeHasNodes(), nodesAfter);
    // The layer's fragment reaches the tree (the combined view has none).
    const bool computed = answer != MsgButton::Cancel;
    // The last character of the action's name is the layer's digit: ActSubset2 answered with OK
    // gives " and isLayer2=1 ". After Cancel, and for ActSubsetAll, the fragment is empty.
    const QString layer = computed && action != "ActSubsetAll"
                              ? QStringLiteral(" and isLayer%1=1 ").arg(action.right(1))
                              : QString();
    // The tree and the main window's view each give out the filters, and both have to carry the
    // same fragment.
    QCOMPARE(p.main->Tree().ViewFilters().LayerFilter, layer);
    QCOMPARE(p.main->View().LayerFilter, layer);
}

void tst_TreeCommands::findWay_data()
{
    QTest::addColumn<int>("maxDepth");
    QTest::addColumn<bool>("every");
    QTest::addColumn<QStringList>("newRoots"); // the entity captions along each new root's chain
    QTest::addColumn<QString>("status");
    // A reaches R over B and over C, each in two relations. The way over D and then B takes three,
    // so it is not among the shortest and the count stays at 2.
    QTest::newRow("first chain") << 10 << false << QStringList{"Program - A|Program - B|Copybook - R"}
                                 << "1 of 2 shortest chains of 2 relations added to the tree";
    // The chain over B comes before the one over C, although the row for C is inserted first.
    QTest::newRow("every chain") << 10 << true
                                 << QStringList{"Program - A|Program - B|Copybook - R",
                                                "Program - A|Program - C|Copybook - R"}
                                 << "2 of 2 shortest chains of 2 relations added to the tree";
    // With one relation allowed, the chains of two are out of reach. No root is added and the
    // status names both ends and the limit.
    QTest::newRow("too far") << 1 << true << QStringList{}
                             << "No chain from Program A to Copybook R within 1 relations";
}

void tst_TreeCommands::findWay()
{
    QFETCH(int, maxDepth);
    QFETCH(bool, every);
    QFETCH(QStringList, newRoots);
    QFETCH(QString, status);
    TreeProgram p;
    Engine& db = p.dm->ParadoxDB();
    // Copybook is no source type, only a target type, while Program is both.
    db.Exec(
        "insert into Types_LDB (Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, isLayer3, isLayer4, "
        "isSource_type, isTarget_type) values (1, 'PGM', 'Program', 1, 1, 1, 0, 1, 1), "
        "(2, 'CPY', 'Copybook', 1, 1, 1, 0, 0, 1)");
    db.Exec("insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (10, 1, 'CALL', 'calls', 'called by'), (11, 1, 'USES', 'uses', 'used "
            "by')");
    // Gives each row a hash of its own, "1" to "6".
    int key = 0;
    for (const char* row :
         {"1;A;10;1;C", "1;A;10;1;B", "1;B;11;2;R", "1;C;11;2;R", "1;A;10;1;D", "1;D;10;1;B"}) {
        // The fields are source type, source name, relation, target type and target name, so
        // "1;B;11;2;R" reads as program B uses copybook R.
        const QStringList f = QString(row).split(';');
        db.Exec("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                "Target_Name) "
                "values (:h, :st, :sn, :r, :tt, :tn)",
                {{"h", QString::number(++key)},
                 {"st", f[0]},
                 {"sn", f[1]},
                 {"r", f[2]},
                 {"tt", f[3]},
                 {"tn", f[4]}});
    }
    p.dm->ReloadLookups();

    // A root for A, selected.
    Query& q = *p.dm->QBaseDB_L2;
    // The query belongs to the data module and is shared, so it is closed before its text is
    // replaced.
    q.Close();
    q.SetSQL("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr from "
             "quorvanebasedb where Source_Name = 'A' order by AutoKey");
    q.Open();
    TTreePanel& panel = *p.main->TreePanel();
    panel.AddRootFromRelationQuery(q, TRelationTree::RootMode::PathOnly);
    // The search starts from the selected node, which makes A its start.
    panel.SelectNode(p.main->Tree().Root(0));

    TfrmFindWay& w = p.commands->FindWayWindow();
    bool shown = false;
    // Runs in the event loop of the opened window, while the trigger below is still waiting. The
    // locals caught by reference are therefore still alive.
    QTimer::singleShot(0, &w, [&] {
        shown = w.isVisible();
        QCOMPARE(w.findChild<QLabel*>("LabelStart")->text(), QStringLiteral("From: Program - A"));
        auto* types = w.findChild<TIncCombo*>("IncCTargetType");
        // Only types that are the target of a row, by long name.
        QCOMPARE(types->ItemCount(), 2);
        QCOMPARE(types->ItemAt(0), QStringLiteral("Copybook"));
        // The type is chosen by its code, 2 for Copybook.
        types->SetSecondInd("2");
        // The names follow the chosen type with a delay, so the test waits for them. R is the only
        // copybook in the rows.
        QTRY_COMPARE(w.findChild<TIncCombo*>("IncCTargetName")->ItemCount(), 1);
        w.findChild<TIncCombo*>("IncCTargetName")->SetSecondInd("R");
        w.findChild<QSpinBox*>("UpDownMaxDepth")->setValue(maxDepth);
        w.findChild<QCheckBox*>("CheckBoxAllChains")->setChecked(every);
        w.findChild<QPushButton*>("BitBtnFind")->click();
    });
    p.main->Act("ActFindWay")->trigger();
    QVERIFY(shown);
    // The window object stays after closing, so its target can still be asked for.
    QCOMPARE(w.TargetName(), QStringLiteral("R"));
    QCOMPARE(p.main->MyStB->shownText(), status);

    TRelationTree& tree = p.main->Tree();
    // The root made for A stays at index 0 and the new ones follow it, so the search adds to the
    // tree and does not replace it.
    QCOMPARE(tree.RootCount(), 1 + newRoots.size());
    for (int i = 0; i < newRoots.size(); ++i) {
        // The entities along the chain: the root, then every second level down the first
        // expanded group's one child.
        QStringList along;
        for (TTreeNode* n = tree.Root(i + 1); n;) {
            along << n->Caption();
            TTreeNode* next = nullptr;
            for (int c = 0; c < n->ChildCount() && !next; ++c)
                if (n->Child(c)->Expanded() && n->Child(c)->ChildCount() == 1)
                    next = n->Child(c)->Child(0);
            n = next;
        }
        QCOMPARE(along.join('|'), newRoots[i]);
    }
    // The last new root's target is selected and its row shown in the details box.
    if (!newRoots.isEmpty()) {
        QCOMPARE(panel.SelectedNode()->Caption(), newRoots.last().section('|', -1));
        QCOMPARE(panel.findChild<QLineEdit*>("EditTarget")->text(), QStringLiteral("R"));
        // Takes the last entity but one and drops its type: "Program - A|Program - C|Copybook - R"
        // gives "Program - C" and then "C", the source of the last relation.
        QCOMPARE(panel.findChild<QLineEdit*>("EditSource")->text(),
                 newRoots.last().section('|', -2, -2).section(" - ", 1));
    }
}

void tst_TreeCommands::findWayWithoutTarget()
{
    TreeProgram p;
    Engine& db = p.dm->ParadoxDB();
    db.Exec(
        "insert into Types_LDB (Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, isLayer3, isLayer4, "
        "isSource_type, isTarget_type) values (1, 'PGM', 'Program', 1, 1, 1, 0, 1, 1)");
    db.Exec(
        "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name) "
        "values ('h', 1, 'A', 10, 1, 'B')");
    p.dm->ReloadLookups();
    // Without a selected node nothing is asked.
    TfrmFindWay& w = p.commands->FindWayWindow();
    // No steps are queued for the window here, so the trigger has to return by itself.
    p.main->Act("ActFindWay")->trigger();
    QVERIFY(!w.isVisible());

    TRelationTree& tree = p.main->Tree();
    Query& q = *p.dm->QBaseDB_L2;
    q.Close();
    // There is a single row, so the query needs no condition and the root is A, with one group and
    // B beneath it.
    q.SetSQL("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr from "
             "quorvanebasedb");
    q.Open();
    p.main->TreePanel()->AddRootFromRelationQuery(q, TRelationTree::RootMode::PathOnly);
    // A group node is no entity.
    p.main->TreePanel()->SelectNode(tree.Root(0)->Child(0));
    p.main->Act("ActFindWay")->trigger();
    QVERIFY(!w.isVisible());

    // Root, group, entity: the second Child(0) is B.
    p.main->TreePanel()->SelectNode(tree.Root(0)->Child(0)->Child(0));
    QString refused;
    bool stillOpen = false;
    // An emptied name has to be refused with the window left open. The state is read before
    // Cancel, because Cancel closes the window and lets the trigger return.
    QTimer::singleShot(0, &w, [&] {
        w.findChild<TIncCombo*>("IncCTargetName")->ClearAll();
        w.findChild<QPushButton*>("BitBtnFind")->click();
        stillOpen = w.isVisible();
        refused = w.MyStB->shownText();
        w.findChild<QPushButton*>("BitBtnCancel")->click();
    });
    p.main->Act("ActFindWay")->trigger();
    QVERIFY(stillOpen);
    QCOMPARE(refused, TfrmFindWay::NoTargetMessage());
    // The start is the selected node B, not the root A above it.
    QCOMPARE(w.findChild<QLabel*>("LabelStart")->text(), QStringLiteral("From: Program - B"));
    // Neither the refused search nor the cancelled window has added a root.
    QCOMPARE(tree.RootCount(), 1);
}

QTEST_MAIN(tst_TreeCommands)
#include "tst_TreeCommands.moc"
