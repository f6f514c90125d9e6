/*
 * Builds a relation tree from the filled portfolio repository and holds the item model to it:
 * text, parents, rows and state pictures read through the model must agree with the nodes of the
 * tree. Control runs one way: a test changes the tree, and the model is read through indexes and
 * signals. The signal spies are set up before the first root is added, because a spy records only
 * what is emitted after its construction. IndexOf and NodeOf lead from node to index and back.
 */
#include "tests/tree/core/TreeFixture.h"
#include "tree/ui/RelationTreeModel.h"

#include <QAbstractItemModelTester>
#include <QPixmap>
#include <QtTest>

// The item model over a relation tree of the portfolio repository, checked by Qt's model
// tester at every change while the tree is built, opened and pruned.
class tst_RelationTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void followsTheTree();
    void stateImages_data();
    void stateImages();

private:
    // The model's rows as indented text, read through the model alone.
    static QString ModelText(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex(),
                             int level = 0);
};

QString tst_RelationTreeModel::ModelText(const QAbstractItemModel& model, const QModelIndex& parent,
                                         int level)
{
    // Depth first: a row's own line comes before the lines of its children, and a parent without
    // rows gives an empty text, which ends the recursion.
    QString text;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        // The layout has to be that of TreeText, as the two are compared as whole strings: a row
        // at level 2 is two tabs, its display text and CR LF.
        text += QString(level, QLatin1Char('\t')) + i.data().toString() + QStringLiteral("\r\n");
        text += ModelText(model, i, level + 1);
    }
    return text;
}

void tst_RelationTreeModel::followsTheTree()
{
    using namespace Portfolio;
    TreeRepository r;
    FillPortfolio(r);
    RecordingMessages messages;
    TAcceptAllRows all;
    TRelationTree tree(r.dm, messages, all);
    TRelationTreeModel model(tree);
    // Attached while the tree is still empty, so that the insertion of the first root is checked
    // too. Locals go in reverse order, so tester and model are gone before the tree.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy selected(&model, &TRelationTreeModel::SelectIndex);
    QSignalSpy expanded(&model, &TRelationTreeModel::ExpandIndex);

    TTreeNode* root =
        tree.AddRootFromRelationQuery(r.RelationList(PGM, "MAIN"), TRelationTree::RootMode::AllRows);
    QVERIFY(root);
    QCOMPARE(ModelText(model), tree.TreeText());
    // last() needs at least one emission. The index it carries is turned back into a node, which
    // must be the new root.
    QCOMPARE(TRelationTreeModel::NodeOf(selected.last().at(0).value<QModelIndex>()), root);
    QVERIFY(!expanded.isEmpty());

    // A second root, then an entity and a group below the first opened.
    tree.AddRootFromRelationQuery(r.RelationList(CPY, "REC"), TRelationTree::RootMode::PathOnly);
    // Levels alternate: below the root entity is a group, and below the group an entity.
    TTreeNode* sub1 = root->Child(0)->Child(0);
    QCOMPARE(sub1->Caption(), "Program - SUB1");
    QCOMPARE(tree.OpenNode(sub1, false).Result, TOpenResult::Outcome::Opened);
    // Child(0) on the next line needs a child to exist.
    QVERIFY(sub1->ChildCount() > 0);
    tree.OpenNode(sub1->Child(0), false);
    QCOMPARE(ModelText(model), tree.TreeText());
    // Taken after the insertions, since a plain QModelIndex isn't kept up to date. It still serves
    // once sub1 has lost its children, as sub1 itself hasn't moved, but not after its ancestor is
    // removed.
    const QModelIndex sub1Index = model.IndexOf(sub1);
    QCOMPARE(model.parent(sub1Index), model.IndexOf(root->Child(0)));
    QCOMPARE(sub1Index.row(), sub1->Row());

    // Pruned: the children of one node, one node, then everything.
    tree.RemoveChildren(sub1);
    QCOMPARE(model.rowCount(sub1Index), 0);
    tree.RemoveNode(root->Child(0));
    QCOMPARE(ModelText(model), tree.TreeText());
    tree.Clear();
    // Without a parent, rowCount counts the roots, so both must be gone.
    QCOMPARE(model.rowCount(), 0);
}

void tst_RelationTreeModel::stateImages_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<int>("state");
    // F1 refers to nothing; NIGHT is referred to by nothing.
    QTest::newRow("bottom") << "Field - F1 : first field" << int(TreeState::Bottom);
    // The entity is the node the test looks up first, so the descent into its group is skipped.
    QTest::newRow("none") << "Copybook - REC" << int(TreeState::None);
}

void tst_RelationTreeModel::stateImages()
{
    QFETCH(QString, entity);
    QFETCH(int, state);
    using namespace Portfolio;
    TreeRepository r;
    FillPortfolio(r);
    RecordingMessages messages;
    TAcceptAllRows all;
    TRelationTree tree(r.dm, messages, all);
    TRelationTreeModel model(tree);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    TTreeNode* root =
        tree.AddRootFromRelationQuery(r.RelationList(PGM, "MAIN"), TRelationTree::RootMode::AllRows);
    // MAIN uses REC; REC owns F1 and F2.
    TTreeNode* node = nullptr;
    // Walks the whole tree without stopping at a match; should the caption occur twice, the last
    // node is taken.
    for (TTreeNode* n = tree.FirstNode(); n; n = TRelationTree::NextNode(n))
        if (n->Caption() == "Copybook - REC")
            node = n;
    QVERIFY(node);
    tree.OpenNode(node, false);
    // For F1 the way is REC, its "owns" group, then the group's first child. Each level is opened
    // before its children are read.
    if (entity != node->Caption()) {
        TTreeNode* owns = nullptr;
        for (int i = 0; i < node->ChildCount(); ++i)
            if (node->Child(i)->Caption() == "owns")
                owns = node->Child(i);
        QVERIFY(owns);
        tree.OpenNode(owns, false);
        node = owns->Child(0);
        QCOMPARE(node->Caption(), entity);
        tree.OpenNode(node, false);
    }
    QVERIFY(root);
    QCOMPARE(node->StateIndex(), state);
    const QVariant decoration = model.IndexOf(node).data(Qt::DecorationRole);
    if (state == TreeState::None) {
        // An invalid variant means no picture at all. The test ends here, as the checks below need
        // a picture and a recorded change.
        QVERIFY(!decoration.isValid());
        return;
    }
    QVERIFY(!changed.isEmpty());
    // The change reported last must concern the node opened last, otherwise a view would repaint
    // the wrong row.
    QCOMPARE(TRelationTreeModel::NodeOf(changed.last().at(0).value<QModelIndex>()), node);
    const QPixmap image = decoration.value<QPixmap>();
    QCOMPARE(image.size(), QSize(26, 16));
    // Compared as images, because QPixmap has no comparison of its contents.
    QCOMPARE(image.toImage(), TRelationTreeModel::StateImage(state).toImage());
    // Without this, one picture used for both states would pass the comparison above.
    QVERIFY(TRelationTreeModel::StateImage(TreeState::Top).toImage() !=
            TRelationTreeModel::StateImage(TreeState::Bottom).toImage());
}

QTEST_MAIN(tst_RelationTreeModel)
#include "tst_RelationTreeModel.moc"
