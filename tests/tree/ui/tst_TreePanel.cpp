/*
 * Drives the tree panel by mouse, keyboard and direct calls, then compares its widgets, its item
 * model and the tree behind it. The tests fall into two groups. Those of the buttons, widths,
 * indentation and pop-up menu get a panel from makePanel(), linked to the fixture's actions and
 * menu but to no tree. The others link a panel to a real tree over the portfolio repository,
 * mostly through TreeRig, and reach nodes by caption. QtTest calls init() and cleanup() around
 * each test function and each data row, so no action, menu or environment carries over.
 */
#include "base/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/tree/core/TreeFixture.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <array>
#include <memory>

// The tree panel on its own, linked to actions and a pop-up menu of the test's.
class tst_TreePanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonFollowsItsAction_data();
    void buttonFollowsItsAction();
    void captionsWidenThePanel_data();
    void captionsWidenThePanel();
    void spinBoxDrivesIndentation();
    void contextMenuRequestShowsTreePopup();

    // The panel over a tree of the portfolio repository.
    void clickOpensAndShowsDetails();
    void detailsOfLongNamesWholeInTooltips();
    void doubleClickOpensGroupOnce();
    void detailsLetGoOfRemovedNodes();
    void enterOpensSelectedNode();
    void removalCommands();
    void limitWindowAtTreeMousePos();

private:
    // The panel over a tree with the root MAIN built with all its rows.
    struct TreeRig;

    // The panel linked to the actions m_actions[0..3] and m_popup.
    std::unique_ptr<TTreePanel> makePanel();

    std::unique_ptr<TestEnv> m_env;
    // Panels get raw pointers to these actions and to the menu. Each test therefore holds its
    // panel in a local variable, which is gone before cleanup() deletes what it points to.
    std::array<std::unique_ptr<QAction>, 4> m_actions;
    std::unique_ptr<QMenu> m_popup;
};

void tst_TreePanel::init()
{
    // The environment comes first here and goes last in cleanup(), so the menu and the actions
    // live entirely within it.
    m_env = std::make_unique<TestEnv>();
    m_popup = std::make_unique<QMenu>();
    // The order matters: makePanel() and the "action" column of buttonFollowsItsAction_data()
    // address the actions by index, so 0 is the root selection and 3 the import.
    const char* captions[] = {"Root", "View", "Edit", "Import"};
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i] = std::make_unique<QAction>(captions[i]);
}

void tst_TreePanel::cleanup()
{
    for (auto& a : m_actions)
        a.reset();
    m_popup.reset();
    m_env.reset();
}

std::unique_ptr<TTreePanel> tst_TreePanel::makePanel()
{
    // Tree and Messages keep their default values here. A test that needs nodes has to link a tree
    // itself, as TreeRig does.
    TTreePanel::Links links;
    links.RootSelect = m_actions[0].get();
    links.InspectDB = m_actions[1].get();
    links.EditDB = m_actions[2].get();
    links.ImportToDB = m_actions[3].get();
    links.TreePopup = m_popup.get();
    return std::make_unique<TTreePanel>(links);
}

void tst_TreePanel::buttonFollowsItsAction_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    // Each row pairs the object name of a button with the index in m_actions of the action it must
    // mirror. The names are looked up at run time with findChild(), so renaming a button in the
    // panel fails here and not when compiling.
    QTest::newRow("root selection") << "BitBtnRootSelect" << 0;
    QTest::newRow("view") << "BitBtn2" << 1;
    QTest::newRow("edit") << "BitBtn3" << 2;
    QTest::newRow("import") << "BitBtnWM_Drop_ImportToDB" << 3;
}

void tst_TreePanel::buttonFollowsItsAction()
{
    QFETCH(QString, button);
    QFETCH(int, action);
    auto panel = makePanel();
    // The panel must be shown, since isVisible() further down is true for a child only while its
    // ancestors are visible too.
    panel->show();
    auto* b = panel->findChild<QPushButton*>(button);
    QVERIFY(b);
    QAction& a = *m_actions[action];

    // The caption shows the action's "&" as it is, not as a mnemonic.
    a.setText("Save && &Load");
    // Every "&" is doubled for the button: "&&" becomes "&&&&" and "&Load" becomes "&&Load". A
    // button paints "&&" as one "&", so the user reads "Save && &Load", exactly the text of the
    // action.
    QCOMPARE(b->text(), "Save &&&& &&Load");
    a.setToolTip("The hint");
    QCOMPARE(b->toolTip(), "The hint");

    // The spy counts over its whole life. The count of 1 after the second click therefore means
    // that the disabled button added nothing.
    QSignalSpy fired(&a, &QAction::triggered);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(fired.count(), 1);

    a.setEnabled(false);
    QVERIFY(!b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(fired.count(), 1);
    a.setEnabled(true);
    QVERIFY(b->isEnabled());

    a.setVisible(false);
    // isHidden() tells that the button itself was hidden, which isVisible() alone could not, as it
    // is also false under a hidden parent.
    QVERIFY(b->isHidden());
    a.setVisible(true);
    QVERIFY(b->isVisible());
}

void tst_TreePanel::captionsWidenThePanel_data()
{
    QTest::addColumn<int>("captionLength");
    QTest::addColumn<bool>("wider");
    QTest::newRow("short captions") << 4 << false;
    QTest::newRow("long captions") << 60 << true;
}

void tst_TreePanel::captionsWidenThePanel()
{
    QFETCH(int, captionLength);
    QFETCH(bool, wider);
    // The captions are set before makePanel(), so the panel already finds them when it is built
    // and sets its minimum width.
    for (auto& a : m_actions)
        a->setText(QString(captionLength, QLatin1Char('W')));
    auto panel = makePanel();
    const int topRow = panel->PanelTop->sizeHint().width();
    QCOMPARE(topRow > TTreePanel::DesignWidth, wider);
    // The minimum width is the larger of the design width and the width the top row asks for. Four
    // letters per caption must leave the design width in force; sixty must push the row beyond it,
    // and the panel may then not become narrower than its buttons.
    QCOMPARE(panel->minimumWidth(), wider ? topRow : TTreePanel::DesignWidth);
}

void tst_TreePanel::spinBoxDrivesIndentation()
{
    auto panel = makePanel();
    // No setting stored: the tree keeps its own indentation and the spin box shows it.
    panel->ReadTreeIndent();
    QCOMPARE(panel->TreeViewMain->indentation(), TTreePanel::DefaultTreeIndent);
    QCOMPARE(panel->UpDownIndent->value(), TTreePanel::DefaultTreeIndent);

    // The value goes from the spin box to the view at once, but reaches the settings through
    // StoreTreeIndent(). The fallback 0 in the last check differs from 40, so a value that was
    // never stored cannot pass.
    panel->UpDownIndent->setValue(40);
    QCOMPARE(panel->TreeViewMain->indentation(), 40);
    panel->StoreTreeIndent();
    QCOMPARE(ReadSettingInt(Setting::TreeIndent, 0), 40);
}

void tst_TreePanel::contextMenuRequestShowsTreePopup()
{
    m_popup->addAction("Show node content");
    auto panel = makePanel();
    panel->show();
    QCOMPARE(panel->PopupMenuTree, m_popup.get());
    QVERIFY(!m_popup->isVisible());
    // The signal is emitted directly, without a right click. The menu is checked on the very next
    // line, so the panel has to open it without blocking: a handler that used exec() would not
    // return until somebody closed the menu.
    emit panel->TreeViewMain->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(m_popup->isVisible());
    m_popup->close();
}

struct tst_TreePanel::TreeRig
{
    TreeRig()
    {
        // The rows must be in the repository before the root is added below, because that call
        // builds the nodes from them.
        FillPortfolio(repo);
        TTreePanel::Links links;
        links.Tree = &tree;
        links.Messages = &messages;
        panel = std::make_unique<TTreePanel>(links);
        panel->resize(600, 500);
        panel->show();
        panel->AddRootFromRelationQuery(repo.RelationList(Portfolio::PGM, "MAIN"),
                                        TRelationTree::RootMode::AllRows);
    }
    // Returns the first node in tree order whose whole caption matches, or nullptr. A description
    // is part of the caption, so SUB2 is found as "Program - SUB2 : second" and not as "Program -
    // SUB2". Where a caption occurs more than once, a test has to search below the right parent
    // itself, as doubleClickOpensGroupOnce() does for "uses".
    TTreeNode* node(const QString& caption) const
    {
        for (TTreeNode* n = tree.FirstNode(); n; n = TRelationTree::NextNode(n))
            if (n->Caption() == caption)
                return n;
        return nullptr;
    }
    // Gives a point on the node's row in viewport coordinates, centred vertically but 4 pixels
    // from the left edge of the item. That lands on the item itself, clear of the branch arrow,
    // however short the caption is. The scrolling comes first because it moves the rows and would
    // make a rectangle taken earlier stale.
    QPoint centre(TTreeNode* n) const
    {
        panel->TreeViewMain->scrollTo(panel->Model()->IndexOf(n));
        const QRect r = panel->TreeViewMain->visualRect(panel->Model()->IndexOf(n));
        return QPoint(r.left() + 4, r.center().y());
    }
    // The order of the members counts: the tree is built from the three above it, and the panel is
    // linked to the tree and the messages. Destruction runs backwards, so the panel goes first,
    // while everything it points to still exists.
    TreeRepository repo;
    RecordingMessages messages;
    TAcceptAllRows all;
    TRelationTree tree{repo.dm, messages, all};
    std::unique_ptr<TTreePanel> panel;
};

void tst_TreePanel::clickOpensAndShowsDetails()
{
    TreeRig t;
    // The box holds its design captions until it is first filled; building the root showed
    // the record built last, without its description.
    TTreeNode* sub2 = t.node("Program - SUB2 : second");
    QVERIFY(sub2);
    QCOMPARE(t.panel->LSourceType->text(), "Program");
    QCOMPARE(t.panel->EditTarget->text(), "REC");
    QVERIFY(t.panel->EditDescr->text().isEmpty());

    QTest::mouseClick(t.panel->TreeViewMain->viewport(), Qt::LeftButton, {}, t.centre(sub2));
    QCOMPARE(t.panel->SelectedNode(), sub2);
    QVERIFY(sub2->HasChildren());
    // The node's own flag and the expansion state of the view are kept separately, so both are
    // checked; one could change without the other.
    QVERIFY(sub2->Expanded());
    QVERIFY(t.panel->TreeViewMain->isExpanded(t.panel->Model()->IndexOf(sub2)));
    QCOMPARE(t.panel->LSourceType->text(), "Program");
    QCOMPARE(t.panel->LTargetType->text(), "Program");
    QCOMPARE(t.panel->LInternalKey->text(), "2");
    QCOMPARE(t.panel->EditSource->text(), "MAIN");
    QCOMPARE(t.panel->EditRelation->text(), "calls");
    QCOMPARE(t.panel->EditTarget->text(), "SUB2");
    QCOMPARE(t.panel->EditDescr->text(), "second");
    // Of the four edits the target alone can be changed; the others just display the relation.
    QVERIFY(t.panel->EditTarget->isEnabled());
    for (QLineEdit* e : {t.panel->EditSource, t.panel->EditRelation, t.panel->EditDescr})
        QVERIFY(!e->isEnabled());

    // A group shows no details: the box is emptied, and nothing can be applied.
    TTreeNode* calls = t.node("calls");
    QTest::mouseClick(t.panel->TreeViewMain->viewport(), Qt::LeftButton, {}, t.centre(calls));
    QVERIFY(t.panel->LSourceType->text().isEmpty());
    QVERIFY(t.panel->EditTarget->text().isEmpty());
    QVERIFY(!t.panel->EditTarget->isEnabled());
    QVERIFY(!t.tree.DetailsNode());
}

void tst_TreePanel::doubleClickOpensGroupOnce()
{
    TreeRig t;
    TTreeNode* sub1 = t.node("Program - SUB1");
    // Opening SUB1 creates its groups, but a group gets its own children when it is opened itself.
    // So "uses" starts empty, and the clicks below have something to load.
    t.panel->OpenNode(sub1, false);
    TTreeNode* uses = nullptr;
    // The search stays below SUB1, because MAIN has a group called "uses" as well.
    for (int i = 0; i < sub1->ChildCount(); ++i)
        if (sub1->Child(i)->Caption() == "uses")
            uses = sub1->Child(i);
    QVERIFY(uses);
    QVERIFY(!uses->HasChildren());
    // Lets the view handle pending events, so that the new rows are laid out before their
    // rectangles are asked for.
    QCoreApplication::processEvents();
    QVERIFY(t.panel->TreeViewMain->visualRect(t.panel->Model()->IndexOf(uses)).isValid());
    // A double click is a click followed by the double-click event.
    QTest::mouseClick(t.panel->TreeViewMain->viewport(), Qt::LeftButton, {}, t.centre(uses));
    QTest::mouseDClick(t.panel->TreeViewMain->viewport(), Qt::LeftButton, {}, t.centre(uses));
    QCoreApplication::processEvents();
    // The click and the double click must count as one opening. If the second were taken as
    // another opening, the group would be closed again, as the last part of this test shows, and
    // the checks of Expanded() would fail.
    QCOMPARE(uses->ChildCount(), 1);
    QVERIFY(uses->Expanded());
    QVERIFY(sub1->Expanded());
    QVERIFY(t.panel->TreeViewMain->isExpanded(t.panel->Model()->IndexOf(uses)));
    QVERIFY(t.panel->TreeViewMain->isExpanded(t.panel->Model()->IndexOf(sub1)));
    // A single click later opens it again as the rule says: nothing new, both closed.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(t.panel->TreeViewMain->viewport(), Qt::LeftButton, {}, t.centre(uses));
    QVERIFY(!uses->Expanded());
}

void tst_TreePanel::detailsLetGoOfRemovedNodes()
{
    TreeRig t;
    TTreeNode* sub2 = t.node("Program - SUB2 : second");
    QTest::mouseClick(t.panel->TreeViewMain->viewport(), Qt::LeftButton, {}, t.centre(sub2));
    QCOMPARE(t.panel->EditTarget->text(), "SUB2");
    // Removing another node leaves the box as it is.
    t.tree.RemoveNode(t.node("nothing"));
    QCOMPARE(t.panel->EditTarget->text(), "SUB2");
    QVERIFY(t.panel->EditTarget->isEnabled());
    // This time the node on display goes as well, so the box must drop its texts and disable both
    // the target edit and the modify button, leaving nothing to apply to a node that no longer
    // exists.
    t.panel->ClearTree();
    for (QLabel* l : {t.panel->LSourceType, t.panel->LTargetType, t.panel->LInternalKey})
        QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
    for (QLineEdit* e : {t.panel->EditSource, t.panel->EditRelation, t.panel->EditTarget, t.panel->EditDescr})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QVERIFY(!t.panel->EditTarget->isEnabled());
    QVERIFY(!t.panel->BitBtnModifyNode->isEnabled());
}

void tst_TreePanel::detailsOfLongNamesWholeInTooltips()
{
    // The edits of the details box show a long name in part; their tooltips hold it whole.
    TreeRepository repo;
    // TreeRig does not fit here: its constructor builds the root at once, and the long row below
    // has to be in the repository before that.
    FillPortfolio(repo);
    // 995 letters and the five of "TAIL!" make 1000. The distinct ending shows up any cut at the
    // end of the name.
    const QString name = QString(995, QLatin1Char('n')) + QStringLiteral("TAIL!");
    const QString descr = QString(250, QLatin1Char('d'));
    repo.Row(Portfolio::PGM, "MAIN", Portfolio::CALL, Portfolio::PGM, name, descr);
    RecordingMessages messages;
    TAcceptAllRows all;
    TRelationTree tree{repo.dm, messages, all};
    TTreePanel::Links links;
    links.Tree = &tree;
    links.Messages = &messages;
    TTreePanel panel(links);
    panel.resize(600, 500);
    panel.show();
    panel.AddRootFromRelationQuery(repo.RelationList(Portfolio::PGM, "MAIN"),
                                   TRelationTree::RootMode::AllRows);
    TTreeNode* node = nullptr;
    for (TTreeNode* n = tree.FirstNode(); n; n = TRelationTree::NextNode(n))
        if (n->Caption().startsWith(QLatin1String("Program - nnn")))
            node = n;
    QVERIFY(node);
    QCOMPARE(node->Caption(), "Program - " + name + " : " + descr);
    const QRect r = panel.TreeViewMain->visualRect(panel.Model()->IndexOf(node));
    QTest::mouseClick(panel.TreeViewMain->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() + 4, r.center().y()));
    QCOMPARE(panel.EditTarget->text(), name);
    QCOMPARE(panel.EditDescr->text(), descr);
    QCOMPARE(panel.EditTarget->toolTip().remove(QLatin1Char('\n')), name);
    // Nine line breaks divide the 1000 characters into ten lines. The check above removes the
    // breaks and must get the exact name back, so wrapping may insert breaks but neither drop nor
    // replace a character.
    QCOMPARE(panel.EditTarget->toolTip().count(QLatin1Char('\n')), 9);
    QCOMPARE(panel.EditDescr->toolTip().remove(QLatin1Char('\n')), descr);
    QCOMPARE(panel.EditSource->toolTip(), QStringLiteral("MAIN"));
}

void tst_TreePanel::enterOpensSelectedNode()
{
    TreeRig t;
    t.panel->WatchKeysOf(t.panel.get());
    // Keyboard focus needs an active window, so the test waits for that before it sets the focus
    // and sends keys.
    QVERIFY(QTest::qWaitForWindowActive(t.panel.get()));
    t.panel->TreeViewMain->setFocus();
    TTreeNode* sub1 = t.node("Program - SUB1");
    t.panel->SelectNode(sub1);
    // An arbitrary position other than (-1, -1), so that the reset by the key can be seen. Return
    // must still open the selected node, SUB1.
    t.panel->TreeMousePos = QPoint(3, 3);
    QTest::keyClick(t.panel->TreeViewMain, Qt::Key_Return);
    QVERIFY(sub1->HasChildren());
    // A character key resets the mouse position.
    QCOMPARE(t.panel->TreeMousePos, QPoint(-1, -1));
    t.panel->TreeMousePos = QPoint(3, 3);
    QTest::keyClick(t.panel->TreeViewMain, Qt::Key_X);
    QCOMPARE(t.panel->TreeMousePos, QPoint(-1, -1));
}

void tst_TreePanel::removalCommands()
{
    TreeRig t;
    TTreeNode* sub1 = t.node("Program - SUB1");
    t.panel->OpenNode(sub1, false);
    QVERIFY(sub1->HasChildren());
    // Off every item: the selected node is taken.
    t.panel->TreeMousePos = QPoint(-1, -1);
    t.panel->SelectNode(sub1);
    t.panel->KillChildren();
    QVERIFY(!sub1->HasChildren());
    // The model is asked too, since the view would go on showing rows that were removed from the
    // tree alone.
    QCOMPARE(t.panel->Model()->rowCount(t.panel->Model()->IndexOf(sub1)), 0);

    // On a node's caption: that node, selected, whatever was selected before.
    TTreeNode* uses = t.node("uses");
    const QString before = t.tree.TreeText();
    t.panel->TreeMousePos = t.centre(uses);
    t.panel->KillNode();
    QVERIFY(!t.node("uses"));
    // TreeText() writes one line per node, with a tab for each level and "\r\n" at the end. The
    // group and its one child are thus two lines, and the text afterwards must equal the earlier
    // text without them, which proves that no other node was touched.
    const QString usesGroup = QStringLiteral("\tuses\r\n\t\tCopybook - REC\r\n");
    QVERIFY(before.contains(usesGroup));
    QCOMPARE(t.tree.TreeText(), QString(before).remove(usesGroup));

    // Nothing selected and nothing under the mouse: abandoned.
    t.panel->SelectNode(nullptr);
    t.panel->TreeMousePos = QPoint(-1, -1);
    const QString kept = t.tree.TreeText();
    t.panel->KillNode();
    QCOMPARE(t.tree.TreeText(), kept);

    t.panel->ClearTree();
    QVERIFY(!t.panel->TreeHasNodes());
    QCOMPARE(t.panel->Model()->rowCount(), 0);
}

void tst_TreePanel::limitWindowAtTreeMousePos()
{
    TreeRig t;
    TfrmLimitSelection limit(t.repo.dm);
    t.panel->SetLimitWindow(&limit);
    // With a threshold of 1, opening "calls" brings up the limit window. Its children are removed
    // next, so that opening the group has to read the relations again.
    t.tree.SetTooManyRelations(1);
    TTreeNode* calls = t.node("calls");
    t.tree.RemoveChildren(calls);
    t.panel->TreeMousePos = t.centre(calls);
    QPoint at;
    // OpenItem() does not return while the limit window is open, so the answer is queued
    // beforehand. The timer fires in the event loop of the window, notes the position and cancels;
    // without reject() the test would hang.
    QTimer::singleShot(0, &limit, [&] {
        at = limit.pos();
        limit.reject();
    });
    t.panel->OpenItem();
    // TreeMousePos is in viewport coordinates while a window position is global, hence the
    // mapping.
    QCOMPARE(at, t.panel->TreeViewMain->viewport()->mapToGlobal(t.centre(calls)));
    // Cancelled: nothing added, the group stays selected.
    QVERIFY(!calls->HasChildren());
    QCOMPARE(t.panel->SelectedNode(), calls);
}

// Supplies main() for the test. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(tst_TreePanel)
#include "tst_TreePanel.moc"
