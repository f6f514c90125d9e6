/*
 * Checks which entity the node export window is opened for, depending on the node selected in the
 * tree. The fixture fills a repository with one relation, and openedCaption() triggers the command
 * and reports the title of the window it opened. The tests compare that title for no node, for an
 * entity and for a relation group, which stands for its parent.
 */
#include "app/ExportCommands.h"
#include "app/QuorvaneMain.h"
#include "export/ui/ExportNode.h"
#include "store/BDE_Data.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeWalk.h"
#include "tree/ui/TreePanel.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QtTest>

// The program's windows as main() makes them, with the node export window and its command.
struct ExportProgram : ProgramWindows
{
    // The commands object refers to this window, so it is declared after it and destroyed before
    // it.
    std::unique_ptr<TfrmExportNode> exportNode;
    std::unique_ptr<TExportCommands> commands;

    ExportProgram()
    {
        exportNode = std::make_unique<TfrmExportNode>(*dm, progress, main.get());
        commands = std::make_unique<TExportCommands>(*main, *exportNode);
        main->show();
        Engine& db = dm->ParadoxDB();
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, 'MODU', 'Module')");
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (2, 'STRU', 'Structure')");
        db.Exec(
            "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (1, 1, 'OWNS', 'owns', 'owned by')");
        // Module M owns structure A, which gives the tree three levels: M, the relation group, and
        // A.
        db.Exec("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                "Target_Name, Target_Descr) values ('h1', 1, 'M', 1, 2, 'A', '')");
        dm->ReloadLookups();
    }
    ~ExportProgram() { main->hide(); }

    // The caption of the export window opened by the command, or empty when none opened.
    QString openedCaption()
    {
        QString caption;
        QMetaObject::invokeMethod(
            exportNode.get(),
            [this, &caption] {
                if (exportNode->isVisible())
                    caption = exportNode->windowTitle();
                exportNode->reject();
            },
            Qt::QueuedConnection);
        main->Act("ActExportNodeOwnership")->trigger();
        QCoreApplication::processEvents(); // the queued call when no window ran
        return caption;
    }
};

class tst_ExportCommands : public QObject
{
    Q_OBJECT

private slots:
    void withoutNode();
    void entityOfTheSelectedNode_data();
    void entityOfTheSelectedNode();
};

void tst_ExportCommands::withoutNode()
{
    ExportProgram p;
    // The action is enabled even with an empty tree; the refusal comes as a status message when it
    // is triggered.
    QVERIFY(p.main->Act("ActExportNodeOwnership")->isEnabled());
    QCOMPARE(p.openedCaption(), QString());
    QVERIFY(p.main->MyStB->shownText().contains(QStringLiteral("No node seleceted!")));
}

void tst_ExportCommands::entityOfTheSelectedNode_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("caption");
    // The level is the number of first-child steps down from the root: 0 is M, 1 the group, 2 is
    // A.
    QTest::newRow("root") << 0 << "Export of node Module M";
    QTest::newRow("relation group: its parent") << 1 << "Export of node Module M";
    QTest::newRow("entity") << 2 << "Export of node Structure A";
}

void tst_ExportCommands::entityOfTheSelectedNode()
{
    QFETCH(int, level);
    QFETCH(QString, caption);
    ExportProgram p;
    TTreeNode* node = AddAllRelatedRoot(p.main->Tree(), *p.dm, 1, "M");
    QVERIFY(node);
    for (int i = 0; i < level; ++i) {
        // Checked at each step because Child(0) is taken right after it.
        QVERIFY(node->HasChildren());
        node = node->Child(0);
    }
    p.main->TreePanel()->SelectNode(node);
    QCOMPARE(p.openedCaption(), caption);
    // For the group, the command also moves the selection up to M, the entity it exports.
    if (level == 1)
        QCOMPARE(p.main->TreePanel()->SelectedNode(), node->Parent());
}

QTEST_MAIN(tst_ExportCommands)
#include "tst_ExportCommands.moc"
