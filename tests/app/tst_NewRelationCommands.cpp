/*
 * Tests adding relations and renaming a relation's target through the program's windows.
 * NewRelationProgram stores three relations, builds the tree from them and offers helpers that
 * find nodes, place the mouse and read rows back. The tests trigger the actions a user would;
 * because an open dialog holds up the trigger call, the steps to take inside it are queued
 * beforehand and run in the dialog's event loop. Those steps put what they see into locals and
 * close the dialog, and the comparisons follow once the action has returned.
 */
#include "app/MainActions.h"
#include "app/NewRelationCommands.h"
#include "app/TreeCommands.h"
#include "import/core/RelationAdder.h"
#include "store/Engine.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/NewRelation.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTreeView>
#include <QtTest>

// The program's windows as main() makes them, with MAIN calling SUB1 and SUB2 and SUB1 using
// REC, and MAIN with all its relations as a root of the tree.
struct NewRelationProgram : ProgramWindows
{
    // Declaration order matters: members are destroyed in reverse, so commands goes before the
    // window and roots it was given by reference. The windows made here also go before the main
    // window, which the base holds, so Qt detaches them from it and does not delete them a second
    // time.
    std::unique_ptr<TfrmRootSelect> roots;
    std::unique_ptr<TfrmLimitSelection> limit;
    std::unique_ptr<TTreeCommands> treeCommands;
    std::unique_ptr<TfrmNewRelation> window;
    std::unique_ptr<TNewRelationCommands> commands;

    NewRelationProgram()
    {
        roots = std::make_unique<TfrmRootSelect>(*dm, main->View(), main.get());
        limit = std::make_unique<TfrmLimitSelection>(*dm, main.get());
        treeCommands = std::make_unique<TTreeCommands>(*main, *roots, *limit, *content, *labels);
        window = std::make_unique<TfrmNewRelation>(*dm, main->View(), main.get());
        commands = std::make_unique<TNewRelationCommands>(*main, *window, *roots, *labels);
        main->resize(1000, 700);
        main->show();
        // The order decides the keys: MAIN CALL SUB1 is stored first and gets AutoKey 1, the row
        // that applyChanges() reads back.
        for (const QStringList& line : {QStringList{"PROG", "MAIN", "CALL", "PROG", "SUB1"},
                                        QStringList{"PROG", "MAIN", "CALL", "PROG", "SUB2"},
                                        QStringList{"PROG", "SUB1", "USES", "COPY", "REC"}})
            RelationAdder(*dm, nullptr).Add({line[0], line[1], line[2], line[3], line[4], QString()});
        // The relations must be stored before MAIN is selected, and MAIN selected before the root
        // is built from QBaseDB_L2; otherwise the tree would start without them.
        roots->SetRelationListFor(1, -1, -1, "MAIN");
        panel().AddRootFromRelationQuery(*dm->QBaseDB_L2, TRelationTree::RootMode::AllRows);
    }
    // A destructor body runs before the members are destroyed, so the main window leaves the
    // screen while the objects that serve it still exist.
    ~NewRelationProgram() { main->hide(); }

    TTreePanel& panel() const { return *main->TreePanel(); }
    TRelationTree& tree() const { return main->Tree(); }
    // Walks down one caption per level, so {"PROG - MAIN", "CALL", "PROG - SUB1"} goes from root
    // to relation group to entity. It returns null for an empty path or as soon as a caption is
    // missing, which includes children that have not been opened yet. Of equal captions under one
    // parent the last one wins.
    TTreeNode* node(const QStringList& path) const
    {
        const TTreeNode* parent = nullptr;
        TTreeNode* found = nullptr;
        for (const QString& caption : path) {
            found = nullptr;
            // With a null parent these calls work on the top level, so the first caption is sought
            // among the roots.
            for (int i = 0; i < tree().ChildCount(parent); ++i)
                if (tree().Child(parent, i)->Caption() == caption)
                    found = tree().Child(parent, i);
            if (!found)
                return nullptr;
            parent = found;
        }
        return found;
    }
    // The mouse over the node's row, as before a right click.
    void pointAt(TTreeNode* node)
    {
        // Pending layout work has to finish first and the row has to be scrolled into view, or
        // visualRect() would give a place that is stale or outside the viewport.
        QApplication::processEvents();
        const QModelIndex i = panel().Model()->IndexOf(node);
        panel().TreeViewMain->scrollTo(i);
        // No real mouse is moved; the commands read this field instead. visualRect() uses viewport
        // coordinates, so the same point also serves for a mouseClick on the viewport.
        panel().TreeMousePos = panel().TreeViewMain->visualRect(i).center();
    }
    // Handling one event may post others, so a single pass might stop before windows are laid out
    // and shown.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    template <class T> T* find(const char* name) const
    {
        // Looks a child up by object name and gives null when none matches. The callers use the
        // result unchecked, so renaming one of these edits crashes the test instead of failing it.
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Gives "Target_Name;AutoHash", or an empty text if the key does not exist or belongs to
    // another source. At the start row("MAIN", 1) is "SUB1;" followed by its hash.
    QString row(const QString& source, int autoKey)
    {
        const QList<QSqlRecord> rows =
            dm->ParadoxDB().SelectAll("select Source_Name, Target_Name, AutoHash from QuorvaneBaseDB where "
                                      "AutoKey = :k and Source_Name = :s",
                                      {{"k", autoKey}, {"s", source}});
        return rows.isEmpty() ? QString()
                              : rows.first().value(1).toString() + ";" + rows.first().value(2).toString();
    }
};

// Each test function makes its own NewRelationProgram, so every data row starts from the same tree
// and the same keys.
class tst_NewRelationCommands : public QObject
{
    Q_OBJECT

private slots:
    void actionsEnabled();
    void addedAtTheNode_data();
    void addedAtTheNode();
    void backwardGroupShowsNothing();
    void applyChanges_data();
    void applyChanges();
    void applyChangesTheRowShown_data();
    void applyChangesTheRowShown();
    void windowsKeptOnTheScreen_data();
    void windowsKeptOnTheScreen();
    void writesAfterAnotherProgramWrote_data();
    void writesAfterAnotherProgramWrote();
};

void tst_NewRelationCommands::actionsEnabled()
{
    NewRelationProgram p;
    QVERIFY(p.main->Act("ActAddRelations")->isEnabled());
    QVERIFY(p.main->Act("ActAddRelationAtPosition")->isEnabled());
    // One line per node, one tab per level, with CRLF endings. SUB1 USES REC is stored but absent
    // here, because SUB1 has not been opened.
    QCOMPARE(p.tree().TreeText(), "PROG - MAIN\r\n\tCALL\r\n\t\tPROG - SUB1\r\n\t\tPROG - SUB2\r\n");
}

void tst_NewRelationCommands::addedAtTheNode_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("presetSource");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("treeAfter");
    // The group already stands below MAIN, so MAIN is preset as the source and SUB3 must join the
    // open group at once.
    QTest::newRow("relation group") << QStringList{"PROG - MAIN", "CALL"} << "MAIN"
                                    << "SUB3"
                                    << "PROG - MAIN\r\n\tCALL\r\n\t\tPROG - SUB1\r\n\t\tPROG - SUB2\r\n"
                                       "\t\tPROG - SUB3\r\n";
    // On an entity that entity becomes the source. SUB2 is opened afterwards and shows two closed
    // groups: CALL for the new relation to LEAF, and "CALL by" for the existing one from MAIN.
    // LEAF itself stays out of sight.
    QTest::newRow("entity node") << QStringList{"PROG - MAIN", "CALL", "PROG - SUB2"} << "SUB2"
                                 << "LEAF"
                                 << "PROG - MAIN\r\n\tCALL\r\n\t\tPROG - SUB1\r\n\t\tPROG - SUB2\r\n"
                                    "\t\t\tCALL\r\n\t\t\tCALL by\r\n";
    // The root is built anew, with every relation of the entity.
    QTest::newRow("root") << QStringList{"PROG - MAIN"} << "MAIN"
                          << "ALPHA"
                          << "PROG - MAIN\r\n\tCALL\r\n\t\tPROG - ALPHA\r\n\t\tPROG - SUB1\r\n"
                             "\t\tPROG - SUB2\r\n";
}

void tst_NewRelationCommands::addedAtTheNode()
{
    QFETCH(QStringList, path);
    QFETCH(QString, presetSource);
    QFETCH(QString, target);
    QFETCH(QString, treeAfter);
    NewRelationProgram p;
    TTreeNode* node = p.node(path);
    QVERIFY(node);
    p.pointAt(node);
    QString status;
    QString source;
    QString relation;
    // Has to be queued before the action is triggered, since trigger() returns only after the
    // dialog closes. Nothing is verified inside: a failing QVERIFY would return from the lambda
    // before reject(), and the dialog would stay open.
    QMetaObject::invokeMethod(
        p.window.get(),
        [&] {
            p.settle();
            source = p.find<QLineEdit>("EditSourceNewRelation")->text();
            relation = p.find<QLineEdit>("EditRelation")->text();
            auto* edit = p.find<QLineEdit>("EditTargetNewRelation");
            edit->setText(target);
            p.window->ActAddRelation->trigger();
            status = p.window->MyStB->shownText();
            p.window->reject();
        },
        Qt::QueuedConnection);
    p.main->Act("ActAddRelationAtPosition")->trigger();
    QCOMPARE(source, presetSource);
    // The same for all rows, which is why it is not a data column.
    QCOMPARE(relation, "CALL");
    QCOMPARE(status, "Relation inserted successfully!");
    QCOMPARE(p.tree().TreeText(), treeAfter);
    // The preset serves one opening only; left in place, it would fill in the source the next time
    // the window opens.
    QVERIFY(p.window->PresetSourceName.isEmpty());
}

void tst_NewRelationCommands::backwardGroupShowsNothing()
{
    NewRelationProgram p;
    TTreeNode* sub1 = p.node({"PROG - MAIN", "CALL", "PROG - SUB1"});
    // Opening SUB1 creates its groups, among them "CALL by"; before that, node() would not find
    // it.
    p.panel().OpenNode(sub1, true);
    TTreeNode* backward = p.node({"PROG - MAIN", "CALL", "PROG - SUB1", "CALL by"});
    QVERIFY(backward);
    p.pointAt(backward);
    bool shown = false;
    QMetaObject::invokeMethod(
        p.window.get(),
        [&] {
            shown = p.window->isVisible();
            p.window->reject();
        },
        Qt::QueuedConnection);
    p.main->Act("ActAddRelationAtPosition")->trigger();
    // No dialog loop is expected to run the queued lambda, so it gets its turn here. Without this
    // shown would stay false whatever the action did.
    p.settle();
    QVERIFY(!shown);
    // The action opens no window, but the node under the mouse must still become the selected one.
    QCOMPARE(p.panel().SelectedNode(), backward);
}

void tst_NewRelationCommands::applyChanges_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("captionAfter");
    QTest::addColumn<QString>("rowAfter"); // Target_Name;AutoHash of the row with MAIN as source
    QTest::addColumn<QString>("statusPrefix");
    // The untouched first row, expected wherever the change is refused or has no effect.
    const QString sub1 = "SUB1;" + RelationInserter::AutoHash("PROG", "MAIN", "CALL", "PROG", "SUB1");
    // The typed blanks are trimmed, so " SUB9 " is stored as SUB9. The hash takes in the target
    // name, so a rename has to write a new hash along with the new name.
    QTest::newRow("forward entity") << QStringList{"PROG - MAIN", "CALL", "PROG - SUB1"} << " SUB9 "
                                    << "PROG - SUB9"
                                    << "SUB9;" +
                                           RelationInserter::AutoHash("PROG", "MAIN", "CALL", "PROG", "SUB9")
                                    << "";
    QTest::newRow("duplicate refused") << QStringList{"PROG - MAIN", "CALL", "PROG - SUB1"} << "SUB2"
                                       << "PROG - SUB1" << sub1 << "MAIN CALL SUB2 exists already";
    QTest::newRow("semicolon refused")
        << QStringList{"PROG - MAIN", "CALL", "PROG - SUB1"} << "SUB;9"
        << "PROG - SUB1" << sub1
        << "The target name holds a semicolon (;), which a relation file cannot carry";
    QTest::newRow("root unchanged") << QStringList{"PROG - MAIN"} << "OTHER"
                                    << "PROG - MAIN" << sub1 << "";
}

void tst_NewRelationCommands::applyChanges()
{
    QFETCH(QStringList, path);
    QFETCH(QString, typed);
    QFETCH(QString, captionAfter);
    QFETCH(QString, rowAfter);
    QFETCH(QString, statusPrefix);
    NewRelationProgram p;
    TTreePanel& panel = p.panel();
    QVERIFY(!panel.BitBtnModifyNode->isEnabled());
    QCOMPARE(panel.BitBtnModifyNode->text(), "Apply changes");
    TTreeNode* node = p.node(path);
    QVERIFY(node);
    const int autoKey = node->EntityRecord()->AutoKey;
    panel.SelectNode(node);
    panel.ShowNodeDetails(node);
    QVERIFY(panel.EditTarget->isEnabled());
    panel.EditTarget->setFocus();
    // Selecting everything makes the typing replace the old name; otherwise the new text would be
    // mixed into it.
    panel.EditTarget->selectAll();
    QTest::keyClicks(panel.EditTarget, typed);
    QVERIFY(panel.BitBtnModifyNode->isEnabled());
    QTest::mouseClick(panel.BitBtnModifyNode, Qt::LeftButton);
    QCOMPARE(node->Caption(), captionAfter);
    QCOMPARE(p.row("MAIN", 1), rowAfter);
    // Holds for refused changes too: after a click the box is closed and no node is held for
    // editing, so the node must be shown again before another try.
    QVERIFY(!panel.BitBtnModifyNode->isEnabled());
    QVERIFY(!panel.EditTarget->isEnabled());
    QVERIFY(!p.tree().DetailsNode());
    if (!statusPrefix.isEmpty())
        QVERIFY2(p.main->MyStB->shownText().startsWith(statusPrefix), qPrintable(p.main->MyStB->shownText()));
    QVERIFY(autoKey > 0);
}

void tst_NewRelationCommands::applyChangesTheRowShown_data()
{
    // Steps before "Apply changes": "click" or "Ins" (the mouse on the node) at a path of
    // captions joined by "/".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shownRow"); // source>target of the row the box shows; empty: none
    QTest::addColumn<bool>("changed");     // Apply changed that row
    const QString sub1 = "PROG - MAIN/CALL/PROG - SUB1";
    const QString sub2 = "PROG - MAIN/CALL/PROG - SUB2";
    QTest::newRow("entity") << QStringList{"click " + sub1} << "MAIN>SUB1" << true;
    // A click on SUB1 also opens it, which is why its USES group can be found in the second step.
    // Ins on that group moves the box from MAIN>SUB1 to SUB1>REC.
    QTest::newRow("Ins on a group of the entity")
        << QStringList{"click " + sub1, "Ins " + sub1 + "/USES"} << "SUB1>REC" << true;
    // Ins on an entity leaves the box alone: it still shows the clicked SUB2, and that row must
    // change although the mouse is on SUB1.
    QTest::newRow("Ins on another entity")
        << QStringList{"click " + sub2, "Ins " + sub1} << "MAIN>SUB2" << true;
    QTest::newRow("group after an entity")
        << QStringList{"click " + sub1, "click " + sub1 + "/USES"} << "" << false;
    // A root shows the first of its relations, but applying must leave that row as it was.
    QTest::newRow("root") << QStringList{"click PROG - MAIN"} << "MAIN>SUB1" << false;
    QTest::newRow("entity, then Clear all") << QStringList{"click " + sub1, "clear"} << "" << false;
}

void tst_NewRelationCommands::applyChangesTheRowShown()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shownRow);
    QFETCH(bool, changed);
    NewRelationProgram p;
    TTreePanel& panel = p.panel();
    QTreeView* view = panel.TreeViewMain;
    for (const QString& step : steps) {
        // Only the first blank splits, because captions contain blanks themselves: "click PROG -
        // MAIN/CALL" gives "click" and the path "PROG - MAIN/CALL".
        const QString how = step.section(' ', 0, 0);
        if (how == "clear") {
            p.main->Act("ActClearTree")->trigger();
            continue;
        }
        TTreeNode* node = p.node(step.section(' ', 1).split('/'));
        QVERIFY2(node, qPrintable(step));
        p.pointAt(node);
        if (how == "click")
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, panel.TreeMousePos);
        else
            p.main->Act("ActOpenItem")->trigger();
        p.settle();
    }
    // Lists the whole table as texts like "1:MAIN>SUB1", so that a change to a wrong row shows up
    // as well.
    const auto rows = [&] {
        QStringList out;
        for (const QSqlRecord& r : p.dm->ParadoxDB().SelectAll(
                 "select AutoKey, Source_Name, Target_Name from QuorvaneBaseDB order by AutoKey"))
            out << r.value(0).toString() + ":" + r.value(1).toString() + ">" + r.value(2).toString();
        return out;
    };
    const QStringList before = rows();
    QString key;
    // Turns the names into the key the panel should display. For "MAIN>SUB1" that is 1; with no
    // row expected the key stays empty, and so must the label.
    for (const QString& r : before)
        if (!shownRow.isEmpty() && r.section(':', 1) == shownRow)
            key = r.section(':', 0, 0);
    QVERIFY(shownRow.isEmpty() || !key.isEmpty());
    QCOMPARE(panel.LInternalKey->text(), key);
    QCOMPARE(panel.EditTarget->isEnabled(), !shownRow.isEmpty());

    // Done for rows without a shown relation as well: a disabled widget ignores keys and clicks,
    // so the table must then stay unchanged.
    panel.EditTarget->setFocus();
    panel.EditTarget->selectAll();
    QTest::keyClicks(panel.EditTarget, "NEW");
    QTest::mouseClick(panel.BitBtnModifyNode, Qt::LeftButton);
    // Only the part after ">" of the shown row is replaced, for example "1:MAIN>SUB1" by
    // "1:MAIN>NEW".
    QStringList expected = before;
    if (changed)
        for (QString& r : expected)
            if (r.section(':', 0, 0) == key)
                r = r.section('>', 0, 0) + ">NEW";
    QCOMPARE(rows(), expected);
    QVERIFY(!panel.EditTarget->isEnabled());
    QVERIFY(!panel.BitBtnModifyNode->isEnabled());
}

void tst_NewRelationCommands::windowsKeptOnTheScreen_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("atBottomRight"); // the mouse at the tree's bottom-right corner
    // Below the root button: the window is wider than the room right of the button.
    QTest::newRow("Add new relations") << "ActAddRelations" << false;
    QTest::newRow("at the node, near the corner") << "ActAddRelationAtPosition" << true;
}

void tst_NewRelationCommands::windowsKeptOnTheScreen()
{
    QFETCH(QString, action);
    QFETCH(bool, atBottomRight);
    NewRelationProgram p;
    // The main window at its default place and size on the screen.
    p.main->move(p.main->screen()->availableGeometry().topLeft());
    p.main->resize(p.main->minimumWidth(), 600);
    p.settle();
    TTreeNode* node = p.node({"PROG - MAIN", "CALL", "PROG - SUB2"});
    p.pointAt(node);
    if (atBottomRight) {
        const QRect area = p.panel().TreeViewMain->viewport()->rect();
        // Only x moves, to just inside the right edge; y stays on the row, so the point still hits
        // the node. In a viewport 300 wide, right() is 299 and x becomes 297.
        p.panel().TreeMousePos = QPoint(area.right() - 2, p.panel().TreeMousePos.y());
    }
    QRect frame;
    QRect screen;
    QMetaObject::invokeMethod(
        p.window.get(),
        [&] {
            p.settle();
            frame = p.window->frameGeometry();
            screen = p.window->screen()->availableGeometry();
            p.window->reject();
        },
        Qt::QueuedConnection);
    p.main->Act(action)->trigger();
    // A default QRect is invalid, so this fails if the queued lambda never ran and nothing was
    // measured.
    QVERIFY(frame.isValid());
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(screen.width())
                                                    .arg(screen.height())));
}

// The slots defined after this line run too, because the list of tests comes from the class
// declaration.
QTEST_MAIN(tst_NewRelationCommands)
#include "tst_NewRelationCommands.moc"

void tst_NewRelationCommands::writesAfterAnotherProgramWrote_data()
{
    QTest::addColumn<QString>("before"); // what the user did before opening "Add new relations"
    QTest::newRow("nothing") << "";
    QTest::newRow("root selection") << "root selection";
    QTest::newRow("content window") << "content window";
    QTest::newRow("label window") << "label window";
    QTest::newRow("opened entity") << "opened entity";
}

// Another program (quorvane-cli) adds a relation between two user actions of this one; this
// one's next add is stored all the same, and so is the one after the next.
void tst_NewRelationCommands::writesAfterAnotherProgramWrote()
{
    QFETCH(QString, before);
    NewRelationProgram p;
    // The root selection is a dialog as well, so its closing is queued before the action opens it.
    // The content and label windows do not hold up the test; they stay open during the adds and
    // are hidden only afterwards.
    if (before == "root selection") {
        QMetaObject::invokeMethod(
            p.roots.get(),
            [&] {
                p.settle();
                p.roots->reject();
            },
            Qt::QueuedConnection);
        p.main->Act("ActAddRootElement")->trigger();
    } else if (before == "content window") {
        p.content->ShowForViewing();
    } else if (before == "label window") {
        p.labels->show();
    } else if (before == "opened entity") {
        p.panel().OpenNode(p.node({"PROG - MAIN", "CALL", "PROG - SUB1"}), true);
    }
    p.settle();
    QStringList statuses;
    QStringList others;
    QMetaObject::invokeMethod(
        p.window.get(),
        [&] {
            p.settle();
            // The other program writes before each add, so the second round shows that the first
            // left this program able to write again.
            for (int round = 1; round <= 2; ++round) {
                others << p.otherProgramAdds(QStringLiteral("EXT%1").arg(round));
                p.settle();
                // Only the two names are set; the relation and the types keep what the window
                // offers.
                p.find<QLineEdit>("EditSourceNewRelation")->setText("MAIN");
                p.find<QLineEdit>("EditTargetNewRelation")->setText(QStringLiteral("NEW%1").arg(round));
                p.window->ActAddRelation->trigger();
                statuses << p.window->MyStB->shownText();
                p.settle();
            }
            p.window->reject();
        },
        Qt::QueuedConnection);
    p.main->Act("ActAddRelations")->trigger();
    p.content->hide();
    p.labels->hide();
    QCOMPARE(others, QStringList({"0", "0"}));
    QCOMPARE(statuses, QStringList({"Relation inserted successfully!", "Relation inserted successfully!"}));
    QCOMPARE(
        p.dm->ParadoxDB()
            .SelectValue("select count(*) from QuorvaneBaseDB where Target_Name in ('NEW1', 'NEW2', 'EXT9')")
            .toInt(),
        4);
    // After all this reading and writing, the connection must not be left holding a snapshot.
    QVERIFY(!p.dm->ParadoxDB().HoldsSnapshot());
}
