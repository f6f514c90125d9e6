/*
 * Checks renaming the target of a relation through its tree node, and the values proposed for a
 * new relation at a node. ApplyNodeChange has three outcomes here: true when the row and the node
 * are changed, false when the node cannot be edited, and ENodeChangeRefused when the new name is
 * not acceptable. The tests compare the node and a text dump of the table before and after, so
 * that a change to any other row is noticed. Each data row gets a fresh EditedTree, since a rename
 * alters both the repository and the tree.
 */
#include "import/core/RelationInserter.h"
#include "tests/tree/core/TreeFixture.h"
#include "tree/core/NodeEditing.h"

#include <QSqlRecord>
#include <QtTest>

namespace {

// The portfolio with the AutoHash of every row as the import makes it, the tree holding MAIN
// with all its relations as a root.
struct EditedTree
{
    // The order of the members matters: the tree is built from the data module, the messages and
    // the chooser, so they have to be constructed before it and destroyed after it.
    TreeRepository r;
    RecordingMessages messages;
    RecordingChooser chooser;
    TRelationTree tree{r.dm, messages, chooser};

    EditedTree()
    {
        FillPortfolio(r);
        // The columns are selected in the order in which AutoHash takes them: source type, source
        // name, relation, target type, target name. It works on the short names and not on the
        // codes, hence the subselects; min() gives one definite name should a relation code have
        // several rows.
        for (const QSqlRecord& row : r.db().SelectAll(
                 "select AutoKey, (select Type_SName from Types_LDB where Type_Code = Source_Type), "
                 "Source_Name, "
                 "(select min(Relation_SName) from Relations_LDB where Relation_Code = Relation), "
                 "(select Type_SName from Types_LDB where Type_Code = Target_Type), Target_Name "
                 "from QuorvaneBaseDB"))
            r.db().Exec("update QuorvaneBaseDB set AutoHash = :h where AutoKey = :k",
                        {{"h", RelationInserter::AutoHash(row.value(1).toString(), row.value(2).toString(),
                                                          row.value(3).toString(), row.value(4).toString(),
                                                          row.value(5).toString())},
                         {"k", row.value(0)}});
        tree.AddRootFromRelationQuery(r.RelationList(Portfolio::PGM, "MAIN"),
                                      TRelationTree::RootMode::AllRows);
    }

    // The node at the end of a path of captions from a root.
    TTreeNode* node(const QStringList& path) const
    {
        // A null parent stands for the level of the roots, so the first caption is looked up among
        // them.
        const TTreeNode* parent = nullptr;
        TTreeNode* found = nullptr;
        for (const QString& caption : path) {
            found = nullptr;
            // The loop does not stop at a hit, so among siblings with the same caption the last
            // one is returned.
            for (int i = 0; i < tree.ChildCount(parent); ++i)
                if (tree.Child(parent, i)->Caption() == caption)
                    found = tree.Child(parent, i);
            // A caption that is not there ends the walk with null, and an empty path gives null
            // too. Entities have to be opened before a path can lead through them, as presetsAt()
            // does.
            if (!found)
                return nullptr;
            parent = found;
        }
        return found;
    }

    // Target name and AutoHash of a row.
    QString row(int autoKey)
    {
        // The key must belong to an existing row, because first() may not be called on an empty
        // list.
        const QSqlRecord rec =
            r.db()
                .SelectAll("select Target_Name, AutoHash from QuorvaneBaseDB where AutoKey = :k",
                           {{"k", autoKey}})
                .first();
        return rec.value(0).toString() + ";" + rec.value(1).toString();
    }
    // One line for each row in the order of AutoKey, so that two dumps can be compared as plain
    // text and a single row can be cut out by the key at the start of its line.
    QString rows()
    {
        QStringList out;
        for (const QSqlRecord& rec : r.db().SelectAll(
                 "select AutoKey, Source_Name, Target_Name, AutoHash from QuorvaneBaseDB order by 1"))
            out << QStringLiteral("%1;%2;%3;%4")
                       .arg(rec.value(0).toString(), rec.value(1).toString(), rec.value(2).toString(),
                            rec.value(3).toString());
        return out.join('\n');
    }
};

QStringList ChildCaptions(const TTreeNode* node)
{
    QStringList out;
    for (int i = 0; i < node->ChildCount(); ++i)
        out << node->Child(i)->Caption();
    return out;
}

// The caption of the root and not the bare name, since node() compares captions.
const QString Main = QStringLiteral("Program - MAIN");
} // namespace

// Lets the struct travel in a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TNewRelationPresets)

namespace {

} // namespace

class TestNodeEditing : public QObject
{
    Q_OBJECT

private slots:
    void applyNodeChange_data();
    void applyNodeChange();
    void refusedNameChangesNothing_data();
    void refusedNameChangesNothing();
    void presetsAt_data();
    void presetsAt();
};

// All rows end in a relation from MAIN to SUBX or to the long name. Nothing but that relation
// touches the new name, so the reopened node has the single group "called by".
void TestNodeEditing::applyNodeChange_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("captionAfter");
    QTest::addColumn<int>("autoKey");
    QTest::addColumn<QString>("rowAfter"); // Target_Name;AutoHash of the node's row
    QTest::addColumn<QStringList>("childrenAfter");
    // The hash covers the target name, so a rename has to store a new one. It is computed here
    // from the expected names, independently of the code that does the renaming.
    const QString hash = RelationInserter::AutoHash("PGM", "MAIN", "CALL", "PGM", "SUBX");
    QTest::newRow("forward entity, blanks trimmed")
        << QStringList{Main, "calls", "Program - SUB1"} << " \tSUBX  "
        << "Program - SUBX" << 1 << "SUBX;" + hash << QStringList{"called by"};
    QTest::newRow("description suffix dropped")
        << QStringList{Main, "calls", "Program - SUB2 : second"} << "SUBX"
        << "Program - SUBX" << 2 << "SUBX;" + hash << QStringList{"called by"};
    // 996 letters and the four of SUBX make 1000 characters; caption, stored name and hash must
    // all carry the name uncut.
    const QString longName = QString(996, QLatin1Char('l')) + QStringLiteral("SUBX");
    QTest::newRow("name of 1000 characters")
        << QStringList{Main, "calls", "Program - SUB1"} << longName << "Program - " + longName << 1
        << longName + ";" + RelationInserter::AutoHash("PGM", "MAIN", "CALL", "PGM", longName)
        << QStringList{"called by"};
}

void TestNodeEditing::applyNodeChange()
{
    QFETCH(QStringList, path);
    QFETCH(QString, text);
    QFETCH(QString, captionAfter);
    QFETCH(int, autoKey);
    QFETCH(QString, rowAfter);
    QFETCH(QStringList, childrenAfter);
    EditedTree t;
    TTreeNode* node = t.node(path);
    QVERIFY(node);
    // The node is opened under its old name first, so that it has children which the rename must
    // replace.
    t.tree.OpenNode(node, true);
    QVERIFY(node->HasChildren());
    // Cuts the row under test out of the dump. With the multiline option ^ matches at each line
    // start, and the semicolon keeps key 1 from matching key 10. The pattern includes the line
    // end, so the row must not be the last of the dump.
    const QString others = t.rows().remove(
        QRegularExpression(QStringLiteral("^%1;.*\\n").arg(autoKey), QRegularExpression::MultilineOption));

    QVERIFY(TNodeEditing(t.tree).ApplyNodeChange(node, text));
    QCOMPARE(node->Caption(), captionAfter);
    // The far name is what follows the first " - " of the caption: "Program - SUBX" gives SUBX.
    // For the second row this also shows that the record has lost " : second".
    QCOMPARE(node->EntityRecord()->FarName, captionAfter.section(" - ", 1));
    QCOMPARE(t.row(autoKey), rowAfter);
    // The row alone changed: SUB1 and SUB2 stay as sources and targets of the other rows.
    QCOMPARE(t.rows().remove(QRegularExpression(QStringLiteral("^%1;.*\\n").arg(autoKey),
                                                QRegularExpression::MultilineOption)),
             others);
    // Opened again under its new name.
    QCOMPARE(ChildCaptions(node), childrenAfter);
}

void TestNodeEditing::refusedNameChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // MAIN calls SUB2 is in the repository already.
    QTest::newRow("relation present") << "SUB2"
                                      << "MAIN calls SUB2 exists already";
    QTest::newRow("semicolon") << "SUB;X"
                               << "The target name holds a semicolon (;), which a relation file cannot carry";
    QTest::newRow("line break") << "SUB\nX"
                                << "The target name holds a line break, which a relation file cannot carry";
    QTest::newRow("carriage return")
        << "SUB\rX"
        << "The target name holds a line break, which a relation file cannot carry";
    // The NUL is added as a QChar because a string literal converted to QString would end at it,
    // leaving just SUB.
    QTest::newRow("NUL") << QString("SUB") + QChar(0) + "X"
                         << "The target name holds a NUL character, which a relation file cannot carry";
}

// A refusal must come before anything is stored: the table, the caption, the record and the opened
// children are all compared with their state before the call.
void TestNodeEditing::refusedNameChangesNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    EditedTree t;
    TTreeNode* node = t.node({Main, "calls", "Program - SUB1"});
    QVERIFY(node);
    t.tree.OpenNode(node, true);
    const QStringList children = ChildCaptions(node);
    QVERIFY(!children.isEmpty());
    const QString before = t.rows();
    try {
        TNodeEditing(t.tree).ApplyNodeChange(node, text);
        // Reached when no exception came. QFAIL records the failure and returns, so the checks
        // below are skipped.
        QFAIL("the name was stored");
    } catch (const ENodeChangeRefused& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(t.rows(), before);
    QCOMPARE(node->Caption(), "Program - SUB1");
    QCOMPARE(node->EntityRecord()->FarName, "SUB1");
    QCOMPARE(ChildCaptions(node), children);
}

// Forward nodes offer themselves as the source of a new relation, and a group adds its relation.
// Backward groups offer nothing, as the entity above them is the target there. A backward entity
// such as NIGHT can be a source but is not editable, because the target of its row is MAIN.
void TestNodeEditing::presetsAt_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("open"); // opened first
    QTest::addColumn<TNewRelationPresets>("presets");
    QTest::addColumn<bool>("editable");
    QTest::newRow("root") << QStringList{Main} << QStringList{}
                          << TNewRelationPresets{true, true, "Program", "MAIN", ""} << false;
    QTest::newRow("forward group of the root")
        << QStringList{Main, "uses"} << QStringList{}
        << TNewRelationPresets{true, false, "Program", "MAIN", "uses"} << false;
    QTest::newRow("backward group of the root")
        << QStringList{Main, "nothing"} << QStringList{} << TNewRelationPresets{} << false;
    // The source name is SUB2, without the description shown in the caption. Of the nodes listed,
    // the forward entity alone has a target that can be edited.
    QTest::newRow("forward entity") << QStringList{Main, "calls", "Program - SUB2 : second"} << QStringList{}
                                    << TNewRelationPresets{true, false, "Program", "SUB2", ""} << true;
    // The group's own relation, not the one by which SUB1 was reached.
    QTest::newRow("forward group below an entity")
        << QStringList{Main, "calls", "Program - SUB1", "uses"}
        << QStringList{Main, "calls", "Program - SUB1"}
        << TNewRelationPresets{true, false, "Program", "SUB1", "uses"} << false;
    QTest::newRow("backward entity") << QStringList{Main, "nothing", "Job - NIGHT"}
                                     << QStringList{Main, "nothing"}
                                     << TNewRelationPresets{true, false, "Job", "NIGHT", ""} << false;
    QTest::newRow("backward group below an entity")
        << QStringList{Main, "calls", "Program - SUB1", "called by"}
        << QStringList{Main, "calls", "Program - SUB1"} << TNewRelationPresets{} << false;
}

void TestNodeEditing::presetsAt()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, open);
    QFETCH(TNewRelationPresets, presets);
    QFETCH(bool, editable);
    EditedTree t;
    // An empty path makes node() return null, so OpenNode is called just for rows that name a node
    // to open.
    if (!open.isEmpty())
        t.tree.OpenNode(t.node(open), true);
    TTreeNode* node = t.node(path);
    QVERIFY2(node, qPrintable(path.join(" / ")));
    const TNewRelationPresets got = TNodeEditing(t.tree).PresetsAt(node);
    // The fields are compared one by one, so a failure names the field that differs.
    QCOMPARE(got.Applies, presets.Applies);
    QCOMPARE(got.AtRoot, presets.AtRoot);
    QCOMPARE(got.SourceType, presets.SourceType);
    QCOMPARE(got.SourceName, presets.SourceName);
    QCOMPARE(got.Relation, presets.Relation);
    QCOMPARE(TNodeEditing::TargetEditable(node), editable);
    // A node that cannot be changed stays as it is.
    if (!editable) {
        const QString caption = node->Caption();
        const QString rows = t.rows();
        // A node that is not editable makes the call return false without an exception, unlike a
        // refused name.
        QVERIFY(!TNodeEditing(t.tree).ApplyNodeChange(node, "OTHER"));
        QCOMPARE(node->Caption(), caption);
        QCOMPARE(t.rows(), rows);
    }
}

QTEST_GUILESS_MAIN(TestNodeEditing)
#include "tst_NodeEditing.moc"
