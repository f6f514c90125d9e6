#include "tests/tree/core/TreeFixture.h"
#include "tree/core/TreeWalk.h"

#include <QtTest>

using namespace Portfolio;

// Trees built as quorvane-cli builds them, on the repository of FillPortfolio.
class TestTreeWalk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void levels_data();
    void levels();
    void rootWithinTheView();

private:
    std::unique_ptr<TreeRepository> m_repo;
    RecordingMessages m_messages;
    TAcceptAllRows m_all;
};

void TestTreeWalk::init()
{
    m_repo = std::make_unique<TreeRepository>();
    FillPortfolio(*m_repo);
    m_repo->dm.ReloadLookups();
}

void TestTreeWalk::cleanup()
{
    m_repo.reset();
}

void TestTreeWalk::levels_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("lines");

    const QStringList root{"Program - MAIN",
                           "\tcalls",
                           "\t\tProgram - SUB1",
                           "\t\tProgram - SUB2 : second",
                           "\t\tProgram - SUB3 : third",
                           "\tuses",
                           "\t\tCopybook - REC",
                           "\tnothing"};
    // The root's own groups are filled already; opening them again adds nothing.
    QTest::newRow("forwards, one level") << int(PGM) << "MAIN" << 0 << 1 << root;
    // The copybook below SUB1 is opened before the one at level 2: it is no duplicate of a
    // node that is still closed.
    QTest::newRow("forwards, two levels") << int(PGM) << "MAIN" << 0 << 2
                                          << QStringList{"Program - MAIN",
                                                         "\tcalls",
                                                         "\t\tProgram - SUB1",
                                                         "\t\t\tuses",
                                                         "\t\t\t\tCopybook - REC",
                                                         "\t\t\tcalls",
                                                         "\t\t\t\tProgram - SUB2",
                                                         "\t\t\tcalled by",
                                                         "\t\tProgram - SUB2 : second",
                                                         "\t\t\tuses",
                                                         "\t\t\t\tCopybook - REC",
                                                         "\t\t\tcalled by",
                                                         "\t\tProgram - SUB3 : third",
                                                         "\t\t\tuses",
                                                         "\t\t\t\tCopybook - REC",
                                                         "\t\t\tcalled by",
                                                         "\tuses",
                                                         "\t\tCopybook - REC",
                                                         "\t\t\towns",
                                                         "\t\t\t\tField - F1 : first field",
                                                         "\t\t\t\tField - F2",
                                                         "\t\t\tused by",
                                                         "\tnothing"};
    // Backwards the root's forward rows stay as "Add all related" loaded them; only what
    // stands under backward groups is followed.
    const QStringList backwards{"Copybook - REC",
                                "\towns",
                                "\t\tField - F1 : first field",
                                "\t\tField - F2",
                                "\tused by",
                                "\t\tProgram - MAIN",
                                "\t\t\tcalls",
                                "\t\t\tuses",
                                "\t\tProgram - SUB1",
                                "\t\t\tuses",
                                "\t\t\tcalls",
                                "\t\t\tcalled by",
                                "\t\t\t\tProgram - MAIN",
                                "\t\tProgram - SUB2",
                                "\t\t\tuses",
                                "\t\t\tcalled by",
                                "\t\t\t\tProgram - MAIN",
                                "\t\t\t\tProgram - SUB1",
                                "\t\tProgram - SUB3 : third",
                                "\t\t\tuses",
                                "\t\t\tcalled by",
                                "\t\t\t\tProgram - MAIN"};
    QTest::newRow("backwards, two levels") << int(CPY) << "REC" << 1 << 2 << backwards;
    // Every entity of the third level is a duplicate of an opened one: nothing more opens.
    QTest::newRow("backwards, three levels") << int(CPY) << "REC" << 1 << 3 << backwards;
}

void TestTreeWalk::levels()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, direction);
    QFETCH(int, depth);
    QFETCH(QStringList, lines);
    TRelationTree tree(m_repo->dm, m_messages, m_all);
    TTreeNode* root = AddAllRelatedRoot(tree, m_repo->dm, type, name);
    QVERIFY(root);
    OpenLevels(tree, root, quint8(direction), depth);
    QCOMPARE(tree.TreeText(), TreeLines(lines));
    QVERIFY(!m_repo->dm.QBaseDB_L2->Active());
}

void TestTreeWalk::rootWithinTheView()
{
    TRelationTree tree(m_repo->dm, m_messages, m_all);
    TViewFilters view;
    view.TargetTypeFilter = QStringLiteral(" and Target_type in (2) ");
    tree.SetViewFilters(view);
    // Only the copybook is a target of the view; the root is no target of the view, so it
    // has no backward groups.
    QVERIFY(AddAllRelatedRoot(tree, m_repo->dm, PGM, "MAIN"));
    QCOMPARE(tree.TreeText(), TreeLines({"Program - MAIN", "\tuses", "\t\tCopybook - REC"}));
    // An entity that is the source of no row within the view makes no root.
    view.TargetTypeFilter = QStringLiteral(" and Target_type in (3) ");
    tree.SetViewFilters(view);
    QVERIFY(!AddAllRelatedRoot(tree, m_repo->dm, PGM, "MAIN"));
    QVERIFY(!AddAllRelatedRoot(tree, m_repo->dm, PGM, "NOBODY"));
    QCOMPARE(tree.RootCount(), 1);
}

QTEST_GUILESS_MAIN(TestTreeWalk)
#include "tst_TreeWalk.moc"
