/*
 * Drives the repository comparison through the program's own windows and actions: a small
 * repository is copied, the open one is changed, and the differences between the two are listed,
 * filtered, exported and added to the tree. The fixture fills the database and reads the controls
 * back as text. Each test makes its own fixture, takes the copy's path from copyThenChange() and
 * opens the comparison on it. The answer to a dialog is queued before the action that asks for it,
 * because trigger() and click() run their handlers before they return.
 */
#include "app/CompareCommands.h"
#include "app/QuorvaneMain.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeNode.h"
#include "tree/ui/CompareRepository.h"
#include "tree/ui/TreePanel.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The program's windows as main() makes them, with the comparison window and its commands, on a
// repository where program A calls B, B and C read the table T.
struct CompareProgram : ProgramWindows
{
    // The commands object is built on references to the main window and this one. Being declared
    // last it is destroyed first, so keep this order.
    std::unique_ptr<TfrmCompareRepository> window;
    std::unique_ptr<TCompareCommands> commands;

    CompareProgram()
    {
        window = std::make_unique<TfrmCompareRepository>(*dm, main.get());
        commands = std::make_unique<TCompareCommands>(*main, *window);
        // Showing the main window opens the repository, so it has to come before the first insert.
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
        // Values follow the column list in insert(): h1 is A calls B, h2 is B reads T, and h3 is C
        // reads T with the description "direct".
        for (const char* row : {"('h1', 1, 'A', 1, 1, 'B', '')", "('h2', 1, 'B', 2, 2, 'T', '')",
                                "('h3', 1, 'C', 2, 2, 'T', 'direct')"})
            insert(row);
        // Types and relations went in by plain SQL after the repository was opened, so the lookups
        // are read again.
        dm->ReloadLookups();
    }
    ~CompareProgram()
    {
        // The windows are hidden here while the commands are still alive; members are destroyed
        // only after this body ends.
        window->hide();
        main->hide();
    }

    // The row is pasted into the statement unquoted and unchecked, so it must be a complete
    // parenthesised list of seven SQL values in this column order.
    void insert(const char* row)
    {
        dm->ParadoxDB().Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, "
                                            "Relation, Target_Type, Target_Name, Target_Descr) values ") +
                             QLatin1String(row));
    }
    // Looks a child up by object name and type. The result is null when either does not match, and
    // callers use it unchecked.
    template <typename T> T* control(const char* name) { return window->findChild<T*>(name); }
    // Reads the view's current model, so a filter set in the window shows in the result. Empty
    // cells keep their separators: a row without descriptions ends in two semicolons, as in
    // kAdded.
    QStringList grid()
    {
        const QAbstractItemModel* m = control<QTableView>("GridDifferences")->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(';');
        }
        return rows;
    }
    // A dated copy made with "Save a copy of the repository...", then the open repository
    // changed: A reads T now, B no longer does, C's description changed.
    QString copyThenChange()
    {
        const QString copy = env.path("dated/copy");
        dialogs.expectDirectory(copy);
        main->Act("ActSaveCopy")->trigger();
        // Each change gives one kind of difference: h4 exists only in the open repository (added),
        // h2 only in the copy (removed), and h3 in both with different descriptions (changed). The
        // untouched h1 must not be listed.
        insert("('h4', 1, 'A', 2, 2, 'T', '')");
        dm->ParadoxDB().Exec("delete from QuorvaneBaseDB where AutoHash = 'h2'");
        dm->ParadoxDB().Exec("update QuorvaneBaseDB set Target_Descr = 'now' where AutoHash = 'h3'");
        return copy;
    }
};

class tst_CompareCommands : public QObject
{
    Q_OBJECT

private slots:
    void copySavedThenCompared();
    void addToTree();
};

namespace {

const QString kAdded = "added;PROG;A;READ;TABL;T;;";
const QString kRemoved = "removed;PROG;B;READ;TABL;T;;";
// The copy is the old side and the open repository the new one, so "direct" comes before "now".
const QString kChanged = "changed;PROG;C;READ;TABL;T;direct;now";

} // namespace

void tst_CompareCommands::copySavedThenCompared()
{
    CompareProgram p;
    const QString copy = p.copyThenChange();
    QCOMPARE(p.main->MyStB->shownText(),
             "Copied repository " + p.dm->DatabasePath() + " to " + QFileInfo(copy).absoluteFilePath());
    QVERIFY(Engine::IsRepository(copy));

    QAction* a = p.main->Act("ActCompareRepository");
    QVERIFY(a->isEnabled());
    p.dialogs.expectDirectory(copy);
    a->trigger();
    QVERIFY(p.window->isVisible());
    QCOMPARE(p.control<QLineEdit>("EditOtherRepository")->text(), copy);
    // The lists are compared in order, so this also fixes the sequence added, removed, changed.
    QCOMPARE(p.grid(), (QStringList{kAdded, kRemoved, kChanged}));
    QCOMPARE(p.window->MyStB->shownText(), "1 added, 1 removed, 1 changed");

    auto* filter = p.control<QComboBox>("ComboChangeFilter");
    QCOMPARE(filter->count(), 4);
    // Entries are chosen by position: 2 leaves the removed rows and 3 the changed ones. A new
    // entry put before them would shift these numbers.
    filter->setCurrentIndex(2);
    QCOMPARE(p.grid(), QStringList{kRemoved});
    filter->setCurrentIndex(3);
    QCOMPARE(p.grid(), QStringList{kChanged});

    // The export writes the rows shown.
    p.dialogs.expectSaveFile(p.env.path("out.csv"));
    // The filter still stands at 3, so one row follows the header although three differences were
    // found.
    p.control<QPushButton>("BitBtnExportCsv")->click();
    QFile out(p.env.path("out.csv"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()),
             "Change;SourceType;SourceName;Relation;TargetType;TargetName;OldDescr;NewDescr\r\n" + kChanged +
                 "\r\n");
    QCOMPARE(p.window->MyStB->shownText(), "1 differences written to " + p.env.path("out.csv"));

    // A copy is never made over a repository.
    p.dialogs.expectDirectory(copy).expectMessage("holds a repository already");
    // The folder still holds the copy made at the start, so the command has to answer with the
    // message.
    p.main->Act("ActSaveCopy")->trigger();
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_CompareCommands::addToTree()
{
    CompareProgram p;
    const QString copy = p.copyThenChange();
    p.dialogs.expectDirectory(copy);
    p.main->Act("ActCompareRepository")->trigger();
    // A removed relation is not in the open repository.
    p.control<QComboBox>("ComboChangeFilter")->setCurrentIndex(2);
    // With this filter the grid holds only "B reads T", whose row h2 was deleted from the open
    // repository, so the tree must stay empty.
    p.control<QPushButton>("BitBtnAddToTree")->click();
    QCOMPARE(p.window->MyStB->shownText(), TfrmCompareRepository::NotInRepositoryMessage());
    QCOMPARE(p.main->Tree().RootCount(), 0);

    p.control<QComboBox>("ComboChangeFilter")->setCurrentIndex(3);
    p.control<QPushButton>("BitBtnAddToTree")->click();
    QCOMPARE(p.main->Tree().RootCount(), 1);
    // The caption carries "now", the description in the open repository, and not "direct" from the
    // copy.
    QCOMPARE(p.main->TreePanel()->SelectedNode()->Caption(), "Table - T : now");
    QVERIFY_DIALOGS(p.dialogs);
}

QTEST_MAIN(tst_CompareCommands)
#include "tst_CompareCommands.moc"
