/*
 * Drives the relation tree against a small repository and checks its text, records, state marks,
 * messages and the events sent to its observer. Each test builds a root with rootOf, walks down by
 * captions with reach, opens the node in question and compares the outcome. MirrorObserver follows
 * the tree from its events alone, and cleanup compares the two texts after each test, so a change
 * that was not announced fails there even if the test itself looks at something else. Tests that
 * look at events first take the ones left over from the preparation.
 */
#include "tests/tree/core/TreeFixture.h"

#include "base/Configuration.h"

#include <QtTest>

using namespace Portfolio;

namespace {

// Caption of the root most tests start from: the type's long name, " - ", then the entity's name.
// A description would follow after " : ".
const QString kMain = QStringLiteral("Program - MAIN");

} // namespace

// The keys, counts and captions expected here depend on the rows and their order in FillPortfolio.
// A row inserted there before others shifts the keys that tests name directly, such as 3 for MAIN
// uses REC or 11 for MAIN calls SUB3.
class TestRelationTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rootWithAllRows();
    void rootWithPathOnly();
    void rootDetailsAndNoOpening();
    void duplicateSelectedInstead_data();
    void duplicateSelectedInstead();
    void forceOpensInPlaceWithoutNothingGroups();
    void forwardGroupOpenedTwice();
    void limit_data();
    void limit();
    void backwardDescriptions();
    void stateImages_data();
    void stateImages();
    void removal();
    void savedTreeNodes();
    void largeGroupInBatches();
    void largeBackwardGroupDescriptions();
    void statementsAfterReconnect();

private:
    // The node reached by captions from a root, opening each node on the way that has no
    // children yet.
    TTreeNode* reach(const QStringList& path);
    // An autoKey of 0 takes all rows of the source; another value takes the one row with that key,
    // as the root selection does when a single row is chosen.
    TTreeNode* rootOf(const QString& source, TRelationTree::RootMode mode = TRelationTree::RootMode::AllRows,
                      int autoKey = 0);

    std::unique_ptr<TreeRepository> m_repo;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<RecordingChooser> m_chooser;
    std::unique_ptr<TRelationTree> m_tree;
    std::unique_ptr<MirrorObserver> m_mirror;
};

void TestRelationTree::init()
{
    // A default configuration replaces whatever an earlier test may have set.
    Configuration::SetCurrent(Configuration());
    m_repo = std::make_unique<TreeRepository>();
    FillPortfolio(*m_repo);
    // The types and relations were only just stored, so the lookups are read again before a
    // caption needs their long names.
    m_repo->dm.ReloadLookups();
    m_messages = std::make_unique<RecordingMessages>();
    m_chooser = std::make_unique<RecordingChooser>();
    m_tree = std::make_unique<TRelationTree>(m_repo->dm, *m_messages, *m_chooser);
    m_mirror = std::make_unique<MirrorObserver>(*m_tree);
    // The observer is set before the first root exists. If it missed an insertion, its text could
    // no longer match the tree's in cleanup.
    m_tree->SetObserver(m_mirror.get());
}

void TestRelationTree::cleanup()
{
    // What the view was told adds up to the tree.
    if (m_mirror) {
        QVERIFY2(m_mirror->failures.isEmpty(), qPrintable(m_mirror->failures.join('\n')));
        QCOMPARE(m_mirror->Text(), m_tree->TreeText());
    }
    // The tree was handed the observer, the chooser, the messages and the repository's data
    // module, so it goes before them. The members' own order would destroy the mirror first.
    m_tree.reset();
    m_mirror.reset();
    m_chooser.reset();
    m_messages.reset();
    m_repo.reset();
}

TTreeNode* TestRelationTree::rootOf(const QString& source, TRelationTree::RootMode mode, int autoKey)
{
    Query& q = m_repo->RelationList(PGM, source, autoKey);
    return m_tree->AddRootFromRelationQuery(q, mode);
}

TTreeNode* TestRelationTree::reach(const QStringList& path)
{
    TTreeNode* node = nullptr;
    // The first root with the caption wins, so two roots with equal captions can't be told apart
    // here.
    for (int i = 0; i < m_tree->RootCount() && !node; ++i)
        if (m_tree->Root(i)->Caption() == path.first())
            node = m_tree->Root(i);
    for (const QString& caption : path.mid(1)) {
        if (!node)
            return nullptr;
        // A node that already has children is left alone, because opening a filled group again
        // would collapse it. The last node of the path is returned unopened. This is a normal
        // opening, so a node with an open duplicate elsewhere stays empty, and the path below it
        // gives null.
        if (!node->HasChildren())
            m_tree->OpenNode(node, false);
        TTreeNode* child = nullptr;
        for (int row = 0; row < node->ChildCount() && !child; ++row)
            if (node->Child(row)->Caption() == caption)
                child = node->Child(row);
        // With no matching caption this becomes null, which the next round or the caller sees.
        node = child;
    }
    return node;
}

void TestRelationTree::rootWithAllRows()
{
    TTreeNode* root = rootOf("MAIN");
    QVERIFY(root);
    QCOMPARE(m_tree->TreeText(),
             TreeLines({"Program - MAIN", "\tcalls", "\t\tProgram - SUB1", "\t\tProgram - SUB2 : second",
                        "\t\tProgram - SUB3 : third", "\tuses", "\t\tCopybook - REC",
                        // A reverse name "nothing" stands among a root's groups.
                        "\tnothing"}));
    // The whole root is one insertion; every group with rows is expanded.
    QCOMPARE(m_mirror->insertions, 1);
    QCOMPARE(m_mirror->TakeEvents(), (QStringList{"expand: Program - MAIN", "select: Program - MAIN",
                                                  "expand: calls", "expand: uses"}));
    // The root carries the first row of the query, here MAIN calls SUB1 with key 1. The leading 0
    // marks a row read forwards, and MAIN is the near end, SUB1 the far end.
    QCOMPARE(*root->EntityRecord(), (TMyRec{0, 1, PGM, "MAIN", CALL, PGM, "SUB1", ""}));
    QCOMPARE(*root->Child(0)->GroupRecord(), (TRelationGroupRec{0, CALL}));
    // Direction 1: the group stands for rows in which MAIN is the target, here the job NIGHT that
    // runs it.
    QCOMPARE(*root->Child(2)->GroupRecord(), (TRelationGroupRec{1, RUNS}));
    QCOMPARE(*root->Child(0)->Child(1)->EntityRecord(),
             (TMyRec{0, 2, PGM, "MAIN", CALL, PGM, "SUB2", "second"}));
    // The details box shows the record built last, and stands for its node.
    QCOMPARE(m_tree->LastBuiltRecord()->FarName, QStringLiteral("REC"));
    QCOMPARE(m_tree->LastBuiltNode(), root->Child(1)->Child(0));
    QCOMPARE(m_tree->ShowLastBuilt().InternalKey, QString::number(m_tree->LastBuiltRecord()->AutoKey));
    QCOMPARE(m_tree->DetailsNode(), root->Child(1)->Child(0));
    QVERIFY(m_messages->log.isEmpty());
}

void TestRelationTree::rootWithPathOnly()
{
    TTreeNode* root = rootOf("MAIN", TRelationTree::RootMode::PathOnly, 3);
    QVERIFY(root);
    // The chosen row's group first; the other relations of the root follow closed.
    QCOMPARE(m_tree->TreeText(),
             TreeLines({"Program - MAIN", "\tuses", "\t\tCopybook - REC", "\tcalls", "\tnothing"}));
    QCOMPARE(m_mirror->TakeEvents(),
             (QStringList{"expand: Program - MAIN", "select: Program - MAIN", "expand: uses"}));
    QCOMPARE(*root->Child(0)->Child(0)->EntityRecord(), (TMyRec{0, 3, PGM, "MAIN", USES, CPY, "REC", ""}));
    // Only the group holding the chosen row is filled; "calls" is there as a closed group and gets
    // its rows when it is opened.
    QVERIFY(!root->Child(1)->Expanded());
    // A query on no row builds nothing.
    Query& empty = m_repo->RelationList(PGM, "NOBODY");
    // With no row there is no record for a root, so null comes back and the tree keeps its one
    // root.
    QVERIFY(!m_tree->AddRootFromRelationQuery(empty, TRelationTree::RootMode::PathOnly));
    QCOMPARE(m_tree->RootCount(), 1);
}

void TestRelationTree::rootDetailsAndNoOpening()
{
    TTreeNode* root = rootOf("MAIN", TRelationTree::RootMode::PathOnly, 3);
    const QString before = m_tree->TreeText();
    m_mirror->TakeEvents();
    const TOpenResult opened = m_tree->OpenNode(root, false);
    // A root got its groups when it was built, so opening it does nothing but clear the message:
    // no new nodes and no events.
    QCOMPARE(opened.Result, TOpenResult::Outcome::NotOpened);
    QCOMPARE(m_tree->TreeText(), before);
    QCOMPARE(m_messages->log, QStringList{"clear"});
    QVERIFY(m_mirror->TakeEvents().isEmpty());
    // The root's details show the chosen row: its source and its target.
    QCOMPARE(m_tree->ShowNodeDetails(root),
             (TNodeDetails{true, "Program", "Copybook", "3", "MAIN", "uses", "REC", ""}));
    QCOMPARE(m_tree->DetailsNode(), root);
    // A group shows nothing: the box has no node, and no row to change.
    QCOMPARE(m_tree->ShowNodeDetails(root->Child(0)), TNodeDetails());
    QCOMPARE(m_tree->DetailsNode(), nullptr);
    // An entity read backwards shows "?" as its description.
    TTreeNode* night = reach({kMain, "nothing", "Job - NIGHT"});
    QVERIFY(night);
    // The details give the relation's forward name "runs", although the group above the node is
    // captioned with the reverse name "nothing". MAIN stays the near end, since the node was
    // reached from it.
    QCOMPARE(m_tree->ShowNodeDetails(night),
             (TNodeDetails{true, "Program", "Job", "8", "MAIN", "runs", "NIGHT", "?"}));
}

void TestRelationTree::duplicateSelectedInstead_data()
{
    QTest::addColumn<QStringList>("first");  // opened first
    QTest::addColumn<QStringList>("second"); // then opened normally
    QTest::addColumn<QString>("selected");   // empty: the second is opened
    QTest::addColumn<int>("selectedLevel");
    QTest::addColumn<bool>("secondRoot"); // SUB1 as a second root

    const QStringList recTop{kMain, "uses", "Copybook - REC"};
    const QStringList recDeep{kMain, "calls", "Program - SUB1", "uses", "Copybook - REC"};
    // REC stands at level 2 below MAIN and at level 4 below SUB1. The one at level 2 is open, so
    // opening the deeper one selects it instead.
    QTest::newRow("shallower") << recTop << recDeep << "Copybook - REC" << 2 << false;
    QTest::newRow("same level") << recTop << QStringList{"Program - SUB1", "uses", "Copybook - REC"}
                                << "Copybook - REC" << 2 << true;
    // The same two nodes the other way round: an open node at level 4 does not keep the one at
    // level 2 from opening.
    QTest::newRow("deeper is none") << recDeep << recTop << "" << 0 << false;
    QTest::newRow("root") << QStringList{}
                          << QStringList{kMain, "calls", "Program - SUB1", "called by", kMain} << kMain << 0
                          << false;
    QTest::newRow("a root is one too")
        << QStringList{} << QStringList{kMain, "calls", "Program - SUB1"} << "Program - SUB1" << 0 << true;
    // Duplicates are found by the whole caption. SUB2 has the description "second" in MAIN's row
    // and none in SUB1's, so the two captions differ and the node opens.
    QTest::newRow("other suffix") << QStringList{kMain, "calls", "Program - SUB2 : second"}
                                  << QStringList{kMain, "calls", "Program - SUB1", "calls", "Program - SUB2"}
                                  << "" << 0 << false;
}

void TestRelationTree::duplicateSelectedInstead()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, selected);
    QFETCH(int, selectedLevel);
    QFETCH(bool, secondRoot);
    rootOf("MAIN");
    if (secondRoot)
        rootOf("SUB1");
    // An empty first path means that a root is the duplicate; it is open from the start.
    if (!first.isEmpty())
        QCOMPARE(m_tree->OpenNode(reach(first), false).Result, TOpenResult::Outcome::Opened);
    TTreeNode* node = reach(second);
    QVERIFY(node);
    // The openings on the way here sent events too; they are taken out so that the check below
    // sees those of the last opening alone.
    m_mirror->TakeEvents();
    const TOpenResult result = m_tree->OpenNode(node, false);
    if (selected.isEmpty()) {
        QCOMPARE(result.Result, TOpenResult::Outcome::Opened);
        QCOMPARE(result.Duplicate, nullptr);
        QVERIFY(node->HasChildren());
        return;
    }
    QCOMPARE(result.Result, TOpenResult::Outcome::DuplicateSelected);
    QVERIFY(!node->HasChildren());
    QCOMPARE(result.Duplicate->Caption(), selected);
    QCOMPARE(result.Duplicate->Level(), selectedLevel);
    // A duplicate counts only if it is already open, so the node selected must have children and
    // can't be the one asked for.
    QVERIFY(result.Duplicate != node && result.Duplicate->HasChildren());
    QCOMPARE(m_mirror->TakeEvents(), QStringList{"select: " + selected});
}

void TestRelationTree::forceOpensInPlaceWithoutNothingGroups()
{
    rootOf("MAIN");
    TTreeNode* again = reach({kMain, "calls", "Program - SUB1", "called by", kMain});
    // The normal opening is tried first to show that a duplicate exists; without it the forced
    // opening would prove nothing.
    QCOMPARE(m_tree->OpenNode(again, false).Result, TOpenResult::Outcome::DuplicateSelected);
    const TOpenResult forced = m_tree->OpenNode(again, true);
    QCOMPARE(forced.Result, TOpenResult::Outcome::Opened);
    // The two groups are "calls" and "uses".
    QCOMPARE(forced.Added, 2);
    // Read backwards, the node keeps all its forward relations; the job's relation has the
    // reverse name "nothing" and is no group below the root.
    QCOMPARE(m_tree->TreeText(),
             TreeLines({"Program - MAIN", "\tcalls", "\t\tProgram - SUB1", "\t\t\tuses", "\t\t\tcalls",
                        "\t\t\tcalled by", "\t\t\t\tProgram - MAIN", "\t\t\t\t\tcalls", "\t\t\t\t\tuses",
                        "\t\tProgram - SUB2 : second", "\t\tProgram - SUB3 : third", "\tuses",
                        "\t\tCopybook - REC", "\tnothing"}));
    // No mark is set although no backward group is shown: MAIN is still the target of NIGHT's row.
    QCOMPARE(again->StateIndex(), TreeState::None);
    QVERIFY(again->Expanded());
}

void TestRelationTree::forwardGroupOpenedTwice()
{
    rootOf("MAIN");
    TTreeNode* sub1 = reach({kMain, "calls", "Program - SUB1"});
    m_tree->OpenNode(sub1, false);
    TTreeNode* uses = reach({kMain, "calls", "Program - SUB1", "uses"});
    m_mirror->TakeEvents();
    // The first opening adds REC and expands the group together with its parent.
    QCOMPARE(m_tree->OpenNode(uses, false).Added, 1);
    QVERIFY(uses->Expanded() && sub1->Expanded());
    const QString once = m_tree->TreeText();
    m_mirror->TakeEvents();
    const TOpenResult twice = m_tree->OpenNode(uses, false);
    QCOMPARE(twice.Result, TOpenResult::Outcome::Opened);
    // The second opening finds its row already present, adds nothing and closes both again. That
    // is not the same as a group without rows, which would also mark the parent and give a
    // warning.
    QCOMPARE(twice.Added, 0);
    QCOMPARE(m_tree->TreeText(), once);
    QVERIFY(!uses->Expanded() && !sub1->Expanded());
    QCOMPARE(m_mirror->TakeEvents(), (QStringList{"collapse: uses", "collapse: Program - SUB1"}));
    QVERIFY(m_messages->of(QStringLiteral("warning")).isEmpty());
}

void TestRelationTree::limit_data()
{
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<int>("tooMany");
    QTest::addColumn<int>("answer"); // TLimitChooser::Result
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("children");

    const QStringList calls{kMain, "calls"};
    const QStringList all{"Program - SUB1", "Program - SUB2 : second", "Program - SUB3 : third"};
    // What the chooser noted: the column to choose from, the number of rows, then type and name of
    // each. Read forwards it is the target's name, read backwards the source's.
    const QString shown = "Target_Name 3: Program/SUB1, Program/SUB2, Program/SUB3";
    const int All = int(TLimitChooser::Result::All);
    const int Selected = int(TLimitChooser::Result::Selected);
    const int Cancel = int(TLimitChooser::Result::Cancel);
    // The answer is Cancel on purpose. Three rows at a limit of 3 must not raise the question; if
    // they did, the cancelled group would stay empty and the test would fail.
    QTest::newRow("exactly the limit") << calls << 3 << Cancel << QStringList{} << "" << all;
    QTest::newRow("one more, all") << calls << 2 << All << QStringList{} << shown << all;
    // The choice is given by row keys, not by names: 2 is the row of SUB2 and 11 the row of SUB3.
    QTest::newRow("one more, selected") << calls << 2 << Selected << QStringList{"2", "11"} << shown
                                        << QStringList{"Program - SUB2 : second", "Program - SUB3 : third"};
    QTest::newRow("one more, cancelled") << calls << 2 << Cancel << QStringList{} << shown << QStringList{};
    const QStringList usedBy{kMain, "uses", "Copybook - REC", "used by"};
    QTest::newRow("backwards, exactly")
        << usedBy << 4 << Cancel << QStringList{} << ""
        << QStringList{"Program - MAIN", "Program - SUB1", "Program - SUB2", "Program - SUB3 : third"};
    QTest::newRow("backwards, one more")
        << usedBy << 3 << Selected << QStringList{"4"}
        << "Source_Name 4: Program/MAIN, Program/SUB1, Program/SUB2, Program/SUB3"
        << QStringList{"Program - SUB1"};
}

void TestRelationTree::limit()
{
    QFETCH(QStringList, group);
    QFETCH(int, tooMany);
    QFETCH(int, answer);
    QFETCH(QStringList, chosen);
    QFETCH(QString, asked);
    QFETCH(QStringList, children);
    // A root with all rows would have "calls" filled already. Taking only row 3 leaves it closed
    // and still puts REC in the tree, which the backward cases go through.
    rootOf("MAIN", TRelationTree::RootMode::PathOnly, 3);
    TTreeNode* node = reach(group);
    QVERIFY(node);
    QVERIFY(!node->HasChildren());
    // Set only after the way to the group is open, so the openings in reach don't run under the
    // small limit.
    m_tree->SetTooManyRelations(tooMany);
    m_chooser->answer = {TLimitChooser::Result(answer), QSet<QString>(chosen.begin(), chosen.end())};
    const QString before = m_tree->TreeText();
    m_mirror->TakeEvents();
    const TOpenResult result = m_tree->OpenNode(node, false);
    // One entry in the list also shows that the question was put once, not again for the same
    // opening.
    QCOMPARE(m_chooser->asked, asked.isEmpty() ? QStringList{} : QStringList{asked});
    QVERIFY(!m_chooser->readHeld);
    QStringList got;
    for (int row = 0; row < node->ChildCount(); ++row)
        got.append(node->Child(row)->Caption());
    QCOMPARE(got, children);
    if (children.isEmpty()) {
        // Cancelled: nothing added, nothing said, nothing collapsed.
        QCOMPARE(result.Result, TOpenResult::Outcome::Cancelled);
        QCOMPARE(m_tree->TreeText(), before);
        QCOMPARE(m_messages->log, QStringList{"clear"});
        QVERIFY(m_mirror->TakeEvents().isEmpty());
    }
    // The query shown to the chooser is closed again, and no read of the group is left open:
    // another user's write can be checkpointed completely.
    QVERIFY(!m_repo->dm.QBaseDB_L5->Active() && !m_repo->dm.QBaseDB_L5_Rev->Active());
    m_repo->dm.QBaseDB_L2->Close(); // the root selection window's relation list
    Engine other(QStringLiteral("other user"));
    // A short wait, so a lock still held shows up as a failure after 50 ms.
    other.SetBusyTimeout(50);
    other.SetPath(m_repo->dir);
    other.Open();
    // The write puts something into the log, so the checkpoint below has work to do.
    other.Exec(QStringLiteral("update DBVersion set SourceLib = 'x'"));
    if (!other.IsServer()) // a checkpoint of the log is the file engine's
        QCOMPARE(other.SelectValue(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")).toInt(), 0);
}

void TestRelationTree::backwardDescriptions()
{
    rootOf("MAIN");
    TTreeNode* usedBy = reach({kMain, "uses", "Copybook - REC", "used by"});
    QVERIFY(usedBy);
    QCOMPARE(m_tree->OpenNode(usedBy, false).Added, 4);
    QStringList got;
    for (int row = 0; row < usedBy->ChildCount(); ++row)
        got.append(usedBy->Child(row)->Caption());
    // SUB2 is a target with two descriptions ("second" and none): no suffix; SUB3 with one.
    QCOMPARE(got,
             (QStringList{"Program - MAIN", "Program - SUB1", "Program - SUB2", "Program - SUB3 : third"}));
    // Several different descriptions give an empty text, since none of them can stand for the
    // entity; a single one is returned as it is.
    QCOMPARE(m_tree->LookupDescription(PGM, "SUB2"), QString());
    QCOMPARE(m_tree->LookupDescription(PGM, "SUB3"), QStringLiteral("third"));
    QCOMPARE(m_tree->LookupDescription(FLD, "F2"), QStringLiteral("?"));
    // The caption's "third" comes from the lookup, while the record of a row read backwards keeps
    // "?". Leading 1 means backwards, with REC as the near end and SUB3 as the far end.
    QCOMPARE(*usedBy->Child(3)->EntityRecord(), (TMyRec{1, 10, CPY, "REC", USES, PGM, "SUB3", "?"}));
    // "?" as a description makes no suffix either.
    TTreeNode* owns = reach({kMain, "uses", "Copybook - REC", "owns"});
    m_tree->OpenNode(owns, false);
    QCOMPARE(owns->Child(0)->Caption(), QStringLiteral("Field - F1 : first field"));
    QCOMPARE(owns->Child(1)->Caption(), QStringLiteral("Field - F2"));
}

void TestRelationTree::stateImages_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("sourceTypes"); // SourceTypeFilter set before the opening
    QTest::addColumn<QString>("targetTypes"); // TargetTypeFilter
    QTest::addColumn<int>("state");           // of the node (or the group's parent) opened
    QTest::addColumn<QStringList>("warnings");

    const QString bottom = TRelationTree::BottomWarning();
    const QString top = TRelationTree::TopWarning();
    const QStringList f1{kMain, "uses", "Copybook - REC", "owns", "Field - F1 : first field"};
    QTest::newRow("source of nothing") << f1 << ""
                                       << "" << TreeState::Bottom << QStringList{bottom};
    QTest::newRow("target of nothing") << QStringList{kMain, "nothing", "Job - NIGHT"} << ""
                                       << "" << TreeState::Top << QStringList{top};
    // F1 is the source of nothing, and its one source REC is a copybook, which the filter leaves
    // out. Both warnings come, the bottom one first, and the mark that stays is the top one.
    QTest::newRow("neither within the view") << f1 << " and Source_type in (1) "
                                             << "" << TreeState::Top << QStringList{bottom, top};
    // None of the programs MAIN calls passes the target filter, so the group stays empty and the
    // mark goes to its parent MAIN.
    QTest::newRow("empty forward group")
        << QStringList{kMain, "calls"} << ""
        << " and Target_type in (3) " << TreeState::Bottom << QStringList{bottom};
    QTest::newRow("empty backward group") << QStringList{kMain, "nothing"} << " and Source_type in (2) "
                                          << "" << TreeState::Top << QStringList{top};
}

void TestRelationTree::stateImages()
{
    QFETCH(QStringList, path);
    QFETCH(QString, sourceTypes);
    QFETCH(QString, targetTypes);
    QFETCH(int, state);
    QFETCH(QStringList, warnings);
    rootOf("MAIN");
    TTreeNode* node = reach(path);
    QVERIFY(node);
    if (node->IsGroup())
        m_tree->RemoveChildren(node); // an opened group queries again; the root's were filled
    // The filters are set after reach, since they could hide nodes on the way to the one under
    // test.
    TViewFilters view;
    view.SourceTypeFilter = sourceTypes;
    view.TargetTypeFilter = targetTypes;
    m_tree->SetViewFilters(view);
    m_messages->log.clear();
    m_mirror->TakeEvents();
    const TOpenResult opened = m_tree->OpenNode(node, false);
    QCOMPARE(opened.Result, TOpenResult::Outcome::Opened);
    QCOMPARE(opened.Added, node->ChildCount());
    // A group has no mark of its own; the entity above it gets the mark.
    TTreeNode* marked = node->IsGroup() ? node->Parent() : node;
    QCOMPARE(marked->StateIndex(), state);
    QCOMPARE(m_messages->of(QStringLiteral("warning")), warnings);
    QCOMPARE(m_messages->log.first(), QStringLiteral("clear"));
    QVERIFY(m_mirror->TakeEvents().contains(
        QStringLiteral("state %1: %2").arg(QString::number(state), marked->Caption())));
    if (node->IsGroup())
        QVERIFY(!node->Expanded() && !marked->Expanded());
}

void TestRelationTree::removal()
{
    rootOf("MAIN");
    TTreeNode* sub1 = reach({kMain, "calls", "Program - SUB1"});
    m_tree->OpenNode(sub1, false);
    // Showing the details makes sub1 the details node, which the two removals below treat
    // differently: losing its subnodes leaves it in place, losing the branch it stands in does
    // not.
    QVERIFY(m_tree->ShowNodeDetails(sub1).Filled);
    // Removing the subnodes keeps the node and lets it open again.
    m_tree->RemoveChildren(sub1);
    QVERIFY(!sub1->HasChildren());
    QCOMPARE(m_tree->DetailsNode(), sub1);
    QCOMPARE(m_tree->OpenNode(sub1, false).Added, 3);
    // A group lacking a removed entry adds only that one again.
    TTreeNode* calls = m_tree->Root(0)->Child(0);
    m_tree->RemoveNode(calls->Child(1));
    QCOMPARE(calls->Child(1)->Caption(), QStringLiteral("Program - SUB3 : third"));
    QCOMPARE(calls->Child(1)->Row(), 1);
    // The group reads its rows again and skips those whose node is there. The missing SUB2 goes to
    // the end, at row 2, and not back to its old place at row 1.
    QCOMPARE(m_tree->OpenNode(calls, false).Added, 1);
    QCOMPARE(calls->Child(2)->Caption(), QStringLiteral("Program - SUB2 : second"));
    // Removing a node with the details node below it empties the details node.
    m_tree->RemoveNode(calls);
    QCOMPARE(m_tree->DetailsNode(), nullptr);
    QCOMPARE(m_tree->TreeText(), TreeLines({"Program - MAIN", "\tuses", "\t\tCopybook - REC", "\tnothing"}));
    rootOf("SUB1");
    QCOMPARE(m_tree->RootCount(), 2);
    m_tree->Clear();
    QVERIFY(!m_tree->HasNodes());
    QCOMPARE(m_tree->TreeText(), QString());
    QCOMPARE(m_tree->NodeCount(), 0);
}

void TestRelationTree::savedTreeNodes()
{
    // A null parent makes a root. Nodes made this way have a caption but no record, so there is
    // nothing to query with: they don't open, and their details stay empty.
    TTreeNode* root = m_tree->AddCaptionNode(nullptr, kMain);
    TTreeNode* group = m_tree->AddCaptionNode(root, "calls");
    TTreeNode* entity = m_tree->AddCaptionNode(group, "Program - SUB1");
    QCOMPARE(m_tree->TreeText(), TreeLines({kMain, "\tcalls", "\t\tProgram - SUB1"}));
    QVERIFY(!entity->HasRecord());
    QCOMPARE(m_tree->OpenNode(entity, false).Result, TOpenResult::Outcome::NotOpened);
    QCOMPARE(m_tree->OpenNode(group, false).Result, TOpenResult::Outcome::NotOpened);
    QCOMPARE(m_tree->ShowNodeDetails(entity), TNodeDetails());
    QCOMPARE(m_tree->DetailsNode(), nullptr);
    QVERIFY(group->HasChildCaption("Program - SUB1"));
    QCOMPARE(m_tree->NodeCount(), 3);
}

void TestRelationTree::largeGroupInBatches()
{
    m_repo->db().Begin();
    // Names padded to four digits sort in the order of their numbers, so T2499 is expected at row
    // 2499.
    for (int i = 0; i < 2500; ++i)
        m_repo->Row(PGM, "WIDE", CALL, FLD, QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')));
    m_repo->db().Commit();
    const int autoKey = m_repo->Row(PGM, "WIDE", USES, CPY, "REC");
    // The root is built from the one "uses" row, which leaves "calls" closed with all 2500 rows
    // still to be read.
    rootOf("WIDE", TRelationTree::RootMode::PathOnly, autoKey);
    // Far above 2500, so the chooser is not asked.
    m_tree->SetTooManyRelations(100000);
    TTreeNode* calls = reach({"Program - WIDE", "calls"});
    const int before = m_mirror->insertions;
    m_mirror->TakeEvents();
    QCOMPARE(m_tree->OpenNode(calls, false).Added, 2500);
    // The first rows are announced (and the group shown open) before the rest is read.
    QCOMPARE(m_mirror->insertions - before, 2);
    QCOMPARE(m_mirror->TakeEvents(), (QStringList{"expand: calls", "expand: Program - WIDE"}));
    QCOMPARE(calls->Child(2499)->Caption(), QStringLiteral("Field - T2499"));
}

void TestRelationTree::largeBackwardGroupDescriptions()
{
    // More entries than the first batch: the later ones take their descriptions from one
    // statement for the whole group, the first ones from one statement each.
    m_repo->db().Begin();
    // P0000 to P1199. The cases below come in pairs, one name near the start and one past 1100, so
    // that each way of finding the description meets them.
    for (int i = 0; i < 1200; ++i)
        m_repo->Row(PGM, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), USES, CPY, "BIG");
    for (const char* name : {"P0001", "P1100"})
        m_repo->Row(JOB, "NIGHT", RUNS, PGM, name, QStringLiteral("one of ") + name);
    // Two rows with different descriptions, "a" and none, so neither program may get a suffix.
    for (const char* name : {"P0002", "P1101"}) {
        m_repo->Row(JOB, "NIGHT", RUNS, PGM, name, "a");
        m_repo->Row(JOB, "DAY", RUNS, PGM, name);
    }
    m_repo->Row(JOB, "DAY", RUNS, PGM, "P1102", "?");
    // A copybook with a program's name: its description must not turn up at the program P1103, so
    // types have to be compared along with names.
    m_repo->Row(JOB, "DAY", RUNS, CPY, "P1103", "of another type");
    m_repo->db().Commit();
    rootOf("P0000");
    // 1200 rows are well over this limit, and all of them are still expected in the group.
    m_tree->SetTooManyRelations(20);
    TTreeNode* usedBy = reach({"Program - P0000", "uses", "Copybook - BIG", "used by"});
    QVERIFY(usedBy);
    QCOMPARE(m_tree->OpenNode(usedBy, false).Added, 1200);
    QStringList got;
    for (int row : {1, 2, 1100, 1101, 1102, 1103})
        got.append(usedBy->Child(row)->Caption());
    QCOMPARE(got, (QStringList{"Program - P0001 : one of P0001", "Program - P0002",
                               "Program - P1100 : one of P1100", "Program - P1101", "Program - P1102",
                               "Program - P1103"}));
    // Checks all 1200 captions against the lookup for a single entity, so the statement for the
    // whole group and the one for each entry must agree on every row.
    for (int row = 0; row < usedBy->ChildCount(); ++row) {
        const TMyRec* rec = usedBy->Child(row)->EntityRecord();
        QCOMPARE(usedBy->Child(row)->Caption(),
                 TRelationTree::EntityCaption("Program", rec->FarName,
                                              m_tree->LookupDescription(rec->FarType, rec->FarName)));
    }
}

void TestRelationTree::statementsAfterReconnect()
{
    rootOf("MAIN");
    TTreeNode* sub1 = reach({kMain, "calls", "Program - SUB1"});
    QCOMPARE(m_tree->OpenNode(sub1, false).Added, 3);
    // Closing and opening the database again ends the statements used so far, while the nodes
    // stay. The next opening has to work with new ones.
    m_repo->dm.CloseAll();
    m_repo->db().Open();
    // MAIN and "calls" have their children already, so reach asks the database nothing and the
    // opening of SUB2 is the first query after the reconnect. It adds "uses" and "called by".
    TTreeNode* sub2 = reach({kMain, "calls", "Program - SUB2 : second"});
    QCOMPARE(m_tree->OpenNode(sub2, false).Added, 2);
}

QTEST_GUILESS_MAIN(TestRelationTree)
#include "tst_RelationTree.moc"
