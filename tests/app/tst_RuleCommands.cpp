/*
 * Drives the rules window from its menu action through to the exported file and the tree, on a
 * small repository built anew for each test run. A test first scripts the answers to the file
 * dialogs, then triggers ActCheckRules or clicks a button, and last reads the grid, the filter and
 * the status bar as a user would see them. The answers are queued before the trigger, because the
 * dialogs ask for them while the trigger runs. RulesProgram holds the windows and the data, and
 * its helpers turn the grid and a tree path into strings that can be compared whole.
 */
#include "app/QuorvaneMain.h"
#include "app/RuleCommands.h"
#include "store/BDE_Data.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeNode.h"
#include "tree/ui/CheckRules.h"
#include "tree/ui/TreePanel.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The program's windows as main() makes them, with the rules window and its command, on a
// repository where program A calls B, B and C read the table T.
struct RulesProgram : ProgramWindows
{
    std::unique_ptr<TfrmCheckRules> window;
    std::unique_ptr<TRuleCommands> commands;

    // The commands keep to a window made before them. As members are destroyed in reverse order of
    // declaration, the window also outlives the commands.
    RulesProgram()
    {
        window = std::make_unique<TfrmCheckRules>(*dm, progress, main.get());
        commands = std::make_unique<TRuleCommands>(*main, *window);
        main->show();
        Engine& db = dm->ParadoxDB();
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, 'PROG', 'Program')");
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (2, 'TABL', 'Table')");
        db.Exec(
            "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (1, 1, 'CALL', 'calls', 'called by')");
        db.Exec(
            "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (2, 1, 'READ', 'reads', 'read by')");
        // The three rows are A -CALL-> B, B -READ-> T and C -READ-> T. Only the last has a
        // description, which addToTree() expects to find again in the caption of T.
        for (const char* row : {"('h1', 1, 'A', 1, 1, 'B', '')", "('h2', 1, 'B', 2, 2, 'T', '')",
                                "('h3', 1, 'C', 2, 2, 'T', 'direct')"})
            db.Exec(
                QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                               "Target_Type, Target_Name, Target_Descr) values ") +
                QLatin1String(row));
        // The types, relations and rows were inserted by plain SQL, so the lookups are read again
        // before a test uses the windows.
        dm->ReloadLookups();
    }
    // The windows are hidden while all the members and the base still exist, since this body runs
    // before any of them is destroyed.
    ~RulesProgram()
    {
        window->hide();
        main->hide();
    }

    // The name is the same on each call, so a second call replaces the text of the file whose path
    // the window already shows.
    QString rules(const QString& text)
    {
        env.writeFile("rules.txt", text.toUtf8());
        return env.path("rules.txt");
    }
    template <typename T> T* control(const char* name) { return window->findChild<T*>(name); }
    // Reads the model behind the view, so a filter set in the window changes the result. An empty
    // last cell leaves a trailing semicolon: a row of eight cells without a chain ends in "T;".
    QStringList grid()
    {
        const QAbstractItemModel* m = control<QTableView>("GridViolations")->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(';');
        }
        return rows;
    }
    // The entities along a root: the root, then down each expanded group's one child.
    QString along(int root)
    {
        QStringList out;
        for (TTreeNode* n = main->Tree().Root(root); n;) {
            out << n->Caption();
            TTreeNode* next = nullptr;
            // Groups lie between the entities. A collapsed group, or one with several children, is
            // passed over, and the walk ends at an entity with no group left to follow. For A the
            // path is A, its group, B, its group, T, which gives three captions.
            for (int c = 0; c < n->ChildCount() && !next; ++c)
                if (n->Child(c)->Expanded() && n->Child(c)->ChildCount() == 1)
                    next = n->Child(c)->Child(0);
            n = next;
        }
        return out.join('|');
    }
};

class tst_RuleCommands : public QObject
{
    Q_OBJECT

private slots:
    void violationsFilteredAndExported();
    void addToTree_data();
    void addToTree();
    void badRulesFile();
};

namespace {

const QString kRules = "forbid PROG:C READ TABL\n"
                       "# the access path\n"
                       "forbid-reach PROG:A TABL:T\n"
                       "forbid PROG:NONE * *\n";
// The violated rule, its line and the offending row. The chain cell is empty, hence the semicolon
// at the end.
const QString kDirect = "forbid PROG:C READ TABL;1;PROG;C;READ;TABL;T;";
// A chain has no single relation, so that cell is empty and the whole path from A over B to T
// stands in the last one.
const QString kReach = "forbid-reach PROG:A TABL:T;3;PROG;A;;TABL;T;PROG A -CALL-> PROG B -READ-> TABL T";

} // namespace

void tst_RuleCommands::violationsFilteredAndExported()
{
    RulesProgram p;
    QAction* a = p.main->Act("ActCheckRules");
    QVERIFY(a->isEnabled());
    p.dialogs.expectOpenFile({p.rules(kRules)});
    a->trigger();
    QVERIFY(p.window->isVisible());
    QCOMPARE(p.control<QLineEdit>("EditRulesFile")->text(), p.env.path("rules.txt"));
    QCOMPARE(p.grid(), (QStringList{kDirect, kReach}));
    QCOMPARE(p.window->MyStB->shownText(), "3 rules, 2 violated, 2 violations");

    auto* filter = p.control<QComboBox>("ComboRuleFilter");
    QCOMPARE(filter->count(), 4);
    QCOMPARE(filter->itemText(2), "Line 3: forbid-reach PROG:A TABL:T (1)");
    filter->setCurrentIndex(2);
    QCOMPARE(p.grid(), QStringList{kReach});
    // A rule without violations has its entry too, and choosing it empties the grid.
    filter->setCurrentIndex(3);
    QCOMPARE(p.grid(), QStringList());

    // The export writes the rows shown.
    filter->setCurrentIndex(1);
    p.dialogs.expectSaveFile(p.env.path("out.csv"));
    p.control<QPushButton>("BitBtnExportCsv")->click();
    QFile out(p.env.path("out.csv"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The file uses the grid's column order and separator, so kDirect serves for both. The
    // violation of the second rule is absent because the filter hid it.
    QCOMPARE(QString::fromUtf8(out.readAll()),
             "Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain\r\n" + kDirect + "\r\n");
    QCOMPARE(p.window->MyStB->shownText(), "1 violations written to " + p.env.path("out.csv"));

    // Checked again after a change of the file: the new rules.
    p.rules("forbid * CALL *\n");
    // The button checks the file named in the window, so no open dialog is scripted here. Only A
    // -CALL-> B matches the new rule, which makes one row.
    p.control<QPushButton>("BitBtnCheck")->click();
    QCOMPARE(p.grid(), QStringList{"forbid * CALL *;1;PROG;A;CALL;PROG;B;"});
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_RuleCommands::addToTree_data()
{
    // The filter is an index in ComboRuleFilter, and the path is written as RulesProgram::along()
    // returns it.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("along");
    QTest::newRow("a relation, its description shown") << 1 << "Program - C|Table - T : direct";
    QTest::newRow("a chain") << 2 << "Program - A|Program - B|Table - T";
}

void tst_RuleCommands::addToTree()
{
    QFETCH(int, filter);
    QFETCH(QString, along);
    RulesProgram p;
    p.dialogs.expectOpenFile({p.rules(kRules)});
    p.main->Act("ActCheckRules")->trigger();
    p.control<QComboBox>("ComboRuleFilter")->setCurrentIndex(filter);
    // The filter leaves one violation, so row 0 is the one to be added.
    p.control<QTableView>("GridViolations")->selectRow(0);
    p.control<QPushButton>("BitBtnAddToTree")->click();
    QCOMPARE(p.main->Tree().RootCount(), 1);
    QCOMPARE(p.along(0), along);
    // The last caption of the path is the target, "Table - T" for the chain, and it has to be the
    // selected node.
    QCOMPARE(p.main->TreePanel()->SelectedNode()->Caption(), along.section('|', -1));
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_RuleCommands::badRulesFile()
{
    RulesProgram p;
    // The first line is valid, the second names a type that the repository lacks. One bad line is
    // enough to leave no rule in the filter and no row in the grid.
    p.dialogs.expectOpenFile({p.rules("forbid PROG CALL PROG\nforbid PROG CALL COPY\n")});
    p.main->Act("ActCheckRules")->trigger();
    QCOMPARE(p.window->MyStB->shownText(), "rules.txt, line 2: unknown type 'COPY'");
    QCOMPARE(p.grid(), QStringList());
    QCOMPARE(p.control<QComboBox>("ComboRuleFilter")->count(), 1);
    // Nothing to add: said so, and the tree stays empty.
    p.control<QPushButton>("BitBtnAddToTree")->click();
    QCOMPARE(p.window->MyStB->shownText(), TfrmCheckRules::NoViolationSelectedMessage());
    QCOMPARE(p.main->Tree().RootCount(), 0);
    QVERIFY_DIALOGS(p.dialogs);
}

QTEST_MAIN(tst_RuleCommands)
#include "tst_RuleCommands.moc"
