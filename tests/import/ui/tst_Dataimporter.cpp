/*
 * Exercises the content window in its viewing, editing and importing modes and checks both what it
 * shows and what ends up in the repository. A test builds a Window, usually loads relation lines
 * through it, opens it with view() or modal(), acts on its controls and reads back rows, texts or
 * tables. Expected dialogs are scripted before the action that raises them and settled by
 * QVERIFY_DIALOGS at the end. Sorting, searching and name filters need the indexes, which an
 * import leaves pending until they are built, so load() does both steps.
 */
#include "base/Configuration.h"
#include "import/core/RelationFile.h"
#include "import/ui/Dataimporter.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/RowWindowModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

// The content window over a fresh repository, driven through its controls.
struct Window
{
    // The order of these members matters: the window is built last, from the repository and the
    // progress, and destroyed first, while both still exist.
    TestRepository repo;
    ScriptedProgress progress;
    ScriptedDialogs dialogs;
    // Puts the scripted dialogs in place before the window is built.
    DialogsScope scope{&dialogs};
    TfrmDataimporter w{*repo.dm, progress};

    // The configuration is global, so it is reset here; otherwise a test that changed it, such as
    // the one for the wheel, would influence the next.
    Window() { Configuration::SetCurrent(Configuration()); }
    // Hides the window while all members are still alive, so that whatever it does on hiding finds
    // its repository and dialogs.
    ~Window() { w.hide(); }

    // Imports lines through the window and rebuilds the indexes, as closing the window does.
    void load(const QStringList& lines, const QString& name = QStringLiteral("rel.csv"))
    {
        // Without the second call the indexes would stay pending, and the search field and name
        // filters would be disabled.
        w.ImportRelationFile(repo.writeRelations(name, lines));
        w.BuildIndices();
    }
    void view()
    {
        w.ShowForViewing();
        // A failure here leaves only this helper; the calling test goes on with its next line.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // Runs body once the modal window runs its event loop (after what was posted before),
    // then closes the window if body left it open.
    void modal(void (TfrmDataimporter::*open)(), const std::function<void()>& body)
    {
        // Queued before the window opens because the open call returns only after the window is
        // closed. A failed check inside body leaves just body, so the window is still closed and
        // the test does not hang; the calling test then continues.
        QMetaObject::invokeMethod(
            &w,
            [this, body] {
                body();
                if (w.isVisible())
                    w.close();
            },
            Qt::QueuedConnection);
        (w.*open)();
    }
    void pick(TIncCombo* combo, const QString& text)
    {
        const int i = combo->findText(text);
        // findText gives -1 for a missing text, and setting that index would clear the combo
        // instead of choosing an entry.
        QVERIFY2(i >= 0, qPrintable(text));
        combo->setCurrentIndex(i);
    }
    // The grid's rows as "base;target" in grid order.
    QStringList rows(int limit = 50) const
    {
        QStringList out;
        LazyTableModel* m = w.Model();
        // Reads the model, not the grid, so the result is the same when the grid holds only a
        // window of the rows. The limit keeps this cheap for tests with many rows.
        for (int r = 0; r < qMin(limit, m->rowCount()); ++r)
            out << m->value(r, QStringLiteral("Source_Name")).toString() + ";" +
                       m->value(r, QStringLiteral("Target_Name")).toString();
        return out;
    }
    // Counts in rows of the model, which differ from the grid's own rows once the grid shows a
    // window of them.
    int currentRow() const { return w.DBGridBaseDB->CurrentSourceRow(); }
    // Types into the search field and lets its locate run.
    void search(const QString& text)
    {
        w.EditLocate->setText(text);
        // Changing the text only posts the locate; it runs when the events are processed.
        QApplication::processEvents();
    }
};

// The class has no fields: each test keeps its state in a local Window, so a test that fails early
// leaves no repository or open window behind for the next.
class TestDataimporter : public QObject
{
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void filters_data();
    void filters();
    void nameFilterFollowsCurrentRow();
    void copyAllowedUpToMaxRows_data();
    void copyAllowedUpToMaxRows();
    void copyPutsFilteredRowsOnClipboard();
    void locate_data();
    void locate();
    void titleClickSortsUnlessIndexesPending_data();
    void titleClickSortsUnlessIndexesPending();
    void unhide_data();
    void unhide();
    void hideColumnUnderCursor();
    void deleteSelectedRows_data();
    void deleteSelectedRows();
    void insertOpensNewRelationWindowOnly();
    void stopDuringThreeQueuedFiles();
    void sameFileTwiceThenFinishAndClose();
    void dropsImportOnlyCsvFilesInImportMode();
    void closingRebuildsIndexes();
    void exportHintIsPosted();
    void wheelMovesByConfiguredRows_data();
    void wheelMovesByConfiguredRows();
    void importInWindowShowsNewCodes();
    void importDialogReplacesSources_data();
    void importDialogReplacesSources();
    void refusedEditShowsOnStatusBar();
    void newerKeystrokeDropsPendingLocate();
    void sortIndicatorFollowsTheOrder();
    void resizingSharesWidthWithTargetName();
};

void TestDataimporter::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("selection");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("importVisible");
    // The button names stand in the order of the navigator's enumeration, because the test
    // collects the visible ones in that order and compares the lists as they are.
    const QStringList moves{"nbFirst", "nbPrior", "nbNext", "nbLast"};
    QTest::newRow("view") << 0 << "View repository data" << int(QAbstractItemView::SingleSelection) << false
                          << moves << false;
    // Editing here means inserting and deleting rows; the cells themselves stay read-only, and
    // only the import mode lets them be typed into.
    QTest::newRow("edit") << 1 << "Edit repository data" << int(QAbstractItemView::ExtendedSelection) << false
                          << moves + QStringList{"nbInsert", "nbDelete"} << false;
    QTest::newRow("import") << 2 << "Import repository data" << int(QAbstractItemView::ExtendedSelection)
                            << true << moves + QStringList{"nbInsert", "nbDelete", "nbEdit",
                                                           "nbPost",   "nbCancel", "nbRefresh"}
                            << true;
}

void TestDataimporter::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, caption);
    QFETCH(int, selection);
    QFETCH(bool, editable);
    QFETCH(QStringList, buttons);
    QFETCH(bool, importVisible);
    Window t;
    t.load({"PROG;A;CALL;PROG;B"});
    QVERIFY(!t.w.DBGridBaseDB->SourceModel()); // a hidden window's grid reads no rows
    // Plays the part of the main window's import action, which this window switches along with its
    // own.
    QAction mainImport;
    t.w.SetMainImportAction(&mainImport);
    // Has to run while the window is shown: directly after view(), but inside the modal loop for
    // the other two modes, since hiding undoes part of what is checked here.
    auto check = [&] {
        QCOMPARE(t.w.DBGridBaseDB->SourceModel(), t.w.Model());
        QCOMPARE(t.w.DBGridBaseDB->CurrentSourceRow(), 0);
        QCOMPARE(t.w.windowTitle(), caption);
        QCOMPARE(int(t.w.DBGridBaseDB->selectionMode()), selection);
        const QModelIndex cell = t.w.Model()->index(0, t.w.Model()->columnIndex("Source_Name"));
        // The model's flag and the grid's edit triggers are set apart from each other, so both
        // must agree with the mode.
        QCOMPARE(bool(t.w.Model()->flags(cell) & Qt::ItemIsEditable), editable);
        QCOMPARE(t.w.DBGridBaseDB->editTriggers() != QAbstractItemView::NoEditTriggers, editable);
        QStringList shown;
        for (int b = 0; b < TDBNavigator::ButtonCount; ++b)
            if (t.w.DBNavigatorBaseDB->ButtonVisible(TDBNavigator::Button(b)))
                shown << TDBNavigator::ButtonName(TDBNavigator::Button(b));
        QCOMPARE(shown, buttons);
        QCOMPARE(t.w.ActImportFile->isVisible(), importVisible);
        QCOMPARE(mainImport.isEnabled(), importVisible);
        QCOMPARE(t.w.DBGridBaseDB->acceptDrops(), importVisible);
        QCOMPARE(t.w.VisibleFields(), QStringList({"l_Source_Type", "Source_Name", "l_Relation",
                                                   "l_Target_Type", "Target_Name", "Target_Descr"}));
        // A field without a display label is titled by its name.
        QCOMPARE(t.w.Model()->headerData(t.w.Model()->columnIndex("Target_Descr"), Qt::Horizontal).toString(),
                 QStringLiteral("Target_Descr"));
    };
    if (mode == 0) {
        t.view();
        check();
        QVERIFY(!t.w.isModal());
    } else {
        // The two modal modes differ only in the method that opens them, so a pointer to it is
        // chosen: 1 edits, 2 imports.
        t.modal(mode == 1 ? &TfrmDataimporter::ShowForEditing : &TfrmDataimporter::ShowForImport, [&] {
            check();
            QVERIFY(t.w.isModal());
        });
    }
    t.w.hide();
    // Hiding gives the main action back whatever the mode was; after viewing or editing it would
    // otherwise stay disabled.
    QVERIFY(mainImport.isEnabled() && mainImport.isVisible());
    QVERIFY(t.w.ActImportFile->isEnabled());
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::filters_data()
{
    // A "." in the first three columns is the list entry that stands for no restriction.
    QTest::addColumn<QString>("baseType");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("targetType");
    QTest::addColumn<bool>("baseName"); // "Filter base name" on the first row left
    QTest::addColumn<QStringList>("rows");
    // Listed in the order of QStringList::sort, which goes by character code: "MAIN'O" comes
    // before "Main" because 'A' is less than 'a'.
    const QStringList all{"MAIN'O;X", "MAIN'O;Y", "MAIN'O;Z", "Main;X", "P;X"};
    QTest::newRow("no filter") << "."
                               << "."
                               << "." << false << all;
    QTest::newRow("base type") << "PROG"
                               << "."
                               << "." << false << QStringList{"MAIN'O;X", "MAIN'O;Y", "Main;X"};
    QTest::newRow("relation") << "."
                              << "USES"
                              << "." << false << QStringList{"MAIN'O;Z"};
    QTest::newRow("target type") << "."
                                 << "."
                                 << "COPY" << false << QStringList{"MAIN'O;Y"};
    QTest::newRow("base type and apostrophe name") << "PROG"
                                                   << "."
                                                   << "." << true << QStringList{"MAIN'O;X", "MAIN'O;Y"};
    // The name filter alone crosses the base types: X and Y belong to PROG, Z to JOB. "Main" is
    // another name and stays out.
    QTest::newRow("apostrophe name") << "."
                                     << "."
                                     << "." << true << QStringList{"MAIN'O;X", "MAIN'O;Y", "MAIN'O;Z"};
}

void TestDataimporter::filters()
{
    QFETCH(QString, baseType);
    QFETCH(QString, relation);
    QFETCH(QString, targetType);
    QFETCH(bool, baseName);
    QFETCH(QStringList, rows);
    Window t;
    t.load({"PROG;MAIN-O;CALL;PROG;X", "PROG;MAIN-O;CALL;COPY;Y", "JOB;MAIN-O;USES;PROG;Z",
            "PROG;Main;CALL;PROG;X", "JOB;P;CALL;PROG;X"});
    // An import stores an apostrophe as a space; a name with one comes from an edit.
    t.repo.db().Exec("update QuorvaneBaseDB set Source_Name = 'MAIN''O' where Source_Name = 'MAIN-O'");
    // Opened only after the rename, so that the grid reads the changed names.
    t.view();
    t.pick(t.w.IncCBaseType, baseType);
    t.pick(t.w.IncCRelationsL, relation);
    t.pick(t.w.IncCTargetType, targetType);
    if (baseName) {
        // The name filter takes its value from the current row. Names are ordered by character
        // code, so a MAIN'O row comes before Main and is current without a search.
        QCOMPARE(t.w.CurrentValue("Source_Name"), QStringLiteral("MAIN'O"));
        t.w.ActFilterBase->trigger();
        QVERIFY(!t.w.Model()->filter().contains("MAIN")); // a bound value, not text of the filter
    }
    QStringList got = t.rows();
    // Rows with the same base name have no fixed order among themselves, so both sides are
    // compared sorted.
    got.sort();
    QCOMPARE(got, rows);
    // With no restriction chosen the filter text must be empty, not a condition that happens to
    // match each row.
    QCOMPARE(t.w.Model()->filter().isEmpty(),
             baseType == "." && relation == "." && targetType == "." && !baseName);
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::nameFilterFollowsCurrentRow()
{
    Window t;
    t.load({"PROG;A;CALL;PROG;T1", "PROG;B;CALL;PROG;T1", "PROG;B;CALL;PROG;T2"});
    t.view();
    // Moves the current row from A to B, because the filter takes the name of whichever row is
    // current when it is triggered.
    t.search("b");
    QCOMPARE(t.w.CurrentValue("Source_Name"), QStringLiteral("B"));
    t.w.ActFilterBase->trigger();
    QCOMPARE(t.rows(), QStringList({"B;T1", "B;T2"}));
    // The second filter is added to the first: B;T1 is current, so of the rows B;T1 and B;T2 only
    // the first is left.
    t.w.ActFilterTarget->trigger(); // on the first row left: target T1
    QCOMPARE(t.rows(), QStringList({"B;T1"}));
    // A second trigger switches a filter off again; with both off, all three rows are back and the
    // filter text is empty.
    t.w.ActFilterTarget->trigger();
    t.w.ActFilterBase->trigger();
    QCOMPARE(t.rows().size(), 3);
    QVERIFY(t.w.Model()->filter().isEmpty());
}

void TestDataimporter::copyAllowedUpToMaxRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("10") << 10 << true;
    // The limit itself is still allowed; one row more is not.
    QTest::newRow("1000") << 1000 << true;
    QTest::newRow("1001") << 1001 << false;
}

void TestDataimporter::copyAllowedUpToMaxRows()
{
    QFETCH(int, rows);
    QFETCH(bool, allowed);
    Window t;
    QStringList lines;
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("PROG;P%1;CALL;PROG;Q").arg(i, 5, 10, QLatin1Char('0'));
    // One row of another base type, so the table holds rows + 1. In the case of 1000 that is 1001
    // in all, and copying is still allowed because the filtered rows count.
    lines << "JOB;J;RUNS;PROG;P00001";
    t.load(lines);
    t.view();
    QVERIFY(!t.w.ActCopy->isEnabled()); // until a filter step ran
    // Choosing the type is the filter step that decides anew whether copying is enabled.
    t.pick(t.w.IncCBaseType, "PROG");
    QCOMPARE(t.w.Model()->rowCount(), rows);
    QCOMPARE(t.w.ActCopy->isEnabled(), allowed);
}

void TestDataimporter::copyPutsFilteredRowsOnClipboard()
{
    Window t;
    t.load({"PROG;A;CALL;COPY;B;text", "JOB;J;RUNS;PROG;A"});
    t.view();
    t.pick(t.w.IncCBaseType, "PROG");
    QVERIFY(t.w.ActCopy->isEnabled());
    t.w.ActCopy->trigger();
    // A title line of display labels comes first, then the one PROG row; lines are separated by CR
    // LF with none after the last. The JOB row is absent since only filtered rows are copied.
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Base Type;Base Name;Relation;Target Type;Target Name;Target "
                            "Description\r\nPROG;A;CALL;COPY;B;text"));
}

void TestDataimporter::locate_data()
{
    QTest::addColumn<bool>("targetField");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found"); // "base;target", empty: not found
    // "ab" must match from the start of the name: Abc is found, while xAB, which only contains it,
    // is not.
    QTest::newRow("prefix any case") << false << "ab"
                                     << "Abc;x1";
    QTest::newRow("capitals") << false << "AB"
                              << "Abc;x1";
    QTest::newRow("blanks trimmed") << false << "  aB "
                                    << "Abc;x1";
    // The typed capitals find the name stored in small letters, which in code order stands behind
    // all the others.
    QTest::newRow("later name") << false << "ZZ"
                                << "zz;X3";
    QTest::newRow("target field") << true << "X3"
                                  << "zz;X3";
    QTest::newRow("not found") << false << "q"
                               << "";
}

void TestDataimporter::locate()
{
    QFETCH(bool, targetField);
    QFETCH(QString, text);
    QFETCH(QString, found);
    Window t;
    t.load(
        {"PROG;aaa;CALL;PROG;x2", "PROG;Abc;CALL;PROG;x1", "PROG;xAB;CALL;PROG;x0", "PROG;zz;CALL;PROG;X3"});
    t.view();
    if (targetField) {
        // The button switches the search to the other name field, and the grid's order changes
        // with it.
        t.w.SpeedButtonLocate->click();
        QCOMPARE(t.w.LabelLocate->text(), QStringLiteral("Search target name:"));
        // The order goes by character code, so X3 with its capital stands before x0.
        QCOMPARE(t.rows(), QStringList({"zz;X3", "xAB;x0", "Abc;x1", "aaa;x2"})); // sorted by target name
    }
    t.search(text);
    if (found.isEmpty()) {
        QCOMPARE(t.w.MyStB->shownText(), QStringLiteral("Searched item not found"));
    } else {
        QCOMPARE(t.rows().value(t.currentRow()), found);
        // A hit must leave no message behind.
        QVERIFY(t.w.MyStB->shownText().isEmpty());
    }
}

void TestDataimporter::titleClickSortsUnlessIndexesPending_data()
{
    QTest::addColumn<int>("windowRows"); // the grid's window of rows; 0: as the program has it
    // Both cases run the same steps; only the number of rows the grid holds at a time differs.
    // With 2 of 3 rows in the grid, a sort can move the current row out of the part shown.
    QTest::newRow("all rows in the grid") << 0;
    QTest::newRow("through a window of 2 rows") << 2;
}

void TestDataimporter::titleClickSortsUnlessIndexesPending()
{
    QFETCH(int, windowRows);
    Window t;
    t.load({"PROG;b;CALL;PROG;y", "PROG;a;CALL;PROG;z", "PROG;c;CALL;PROG;x"});
    t.view();
    if (windowRows)
        t.w.DBGridBaseDB->SetWindowRows(windowRows);
    QCOMPARE(t.rows(), QStringList({"a;z", "b;y", "c;x"}));
    // Makes a row current that is not the first, so the check after sorting can tell a kept row
    // from a jump to the top.
    t.search("b");
    QHeaderView* header = t.w.DBGridBaseDB->horizontalHeader();
    // Emits the header's signal directly, which reaches the sorting without a mouse event and
    // without the header flipping its own indicator.
    emit header->sectionClicked(t.w.Model()->columnIndex("Target_Name"));
    QCOMPARE(t.rows(), QStringList({"c;x", "b;y", "a;z"}));
    QCOMPARE(t.rows().value(t.currentRow()), QStringLiteral("b;y"));       // the current row stays current
    emit header->sectionClicked(t.w.Model()->columnIndex("Target_Descr")); // no index: unchanged
    QCOMPARE(t.rows(), QStringList({"c;x", "b;y", "a;z"}));

    // Unlike load(), this imports without building the indexes, so the window stays in the pending
    // state that the next checks look at.
    t.w.ImportRelationFile(t.repo.writeRelations("more.csv", {"PROG;d;CALL;PROG;w"}));
    QVERIFY(t.w.IndexesPending());
    QVERIFY(t.w.ActBuildIndices->isEnabled());
    QVERIFY(!t.w.EditLocate->isEnabled() && !t.w.ActFilterBase->isEnabled() &&
            !t.w.SpeedButtonLocate->isEnabled());
    // The order is not defined while the indexes are pending, so it is remembered and compared
    // instead of written out.
    const QStringList pendingOrder = t.rows();
    emit header->sectionClicked(t.w.Model()->columnIndex("Source_Name"));
    QCOMPARE(t.rows(), pendingOrder);
    t.w.ActBuildIndices->trigger();
    QVERIFY(!t.w.IndexesPending() && !t.w.ActBuildIndices->isEnabled() && t.w.EditLocate->isEnabled());
    QCOMPARE(t.rows(), QStringList({"d;w", "c;x", "b;y", "a;z"})); // the order before the import is back
    // Goes through another indexed column first, so the last click really changes the order. The
    // result after this one is not checked because all rows share the type PROG and tie.
    emit header->sectionClicked(t.w.Model()->columnIndex("l_Source_Type"));
    emit header->sectionClicked(t.w.Model()->columnIndex("Source_Name"));
    QCOMPARE(t.rows(), QStringList({"a;z", "b;y", "c;x", "d;w"}));
}

void TestDataimporter::unhide_data()
{
    QTest::addColumn<QStringList>("hide"); // hidden first, in this order
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("visible");
    const QStringList all{"l_Source_Type", "Source_Name", "l_Relation",
                          "l_Target_Type", "Target_Name", "Target_Descr"};
    // The first column shown is the left-most: nothing to do.
    QTest::newRow("first column") << QStringList() << "l_Source_Type" << all;
    // The hidden Source_Type stands left of Source_Name: it comes back.
    QTest::newRow("hidden left neighbour")
        << QStringList() << "Source_Name"
        << QStringList{"l_Source_Type", "Source_Type", "Source_Name", "l_Relation",
                       "l_Target_Type", "Target_Name", "Target_Descr"};
    // l_Relation's left neighbour, Source_Name, is visible: the right neighbour, the hidden
    // Relation, comes back.
    QTest::newRow("visible left neighbour")
        << QStringList() << "l_Relation"
        << QStringList{"l_Source_Type", "Source_Name", "l_Relation",  "Relation",
                       "l_Target_Type", "Target_Name", "Target_Descr"};
    // The last visible column has hidden columns to its right: the next one comes back.
    QTest::newRow("last visible column")
        << QStringList() << "Target_Descr"
        << QStringList{"l_Source_Type", "Source_Name",  "l_Relation", "l_Target_Type",
                       "Target_Name",   "Target_Descr", "AutoKey"};
    // Target_Name is hidden first and then stands hidden to the left of the selected Target_Descr,
    // so it is the one that comes back and the list is complete again.
    QTest::newRow("hidden by the user") << QStringList{"Target_Name"} << "Target_Descr" << all;
}

void TestDataimporter::unhide()
{
    QFETCH(QStringList, hide);
    QFETCH(QString, selected);
    QFETCH(QStringList, visible);
    Window t;
    t.load({"PROG;A;CALL;PROG;B"});
    t.view();
    for (const QString& f : hide) {
        // Hiding acts on the selected column, so each field has to be selected just before its
        // trigger.
        t.w.SelectColumn(f);
        t.w.ActHideColumn->trigger();
    }
    t.w.SelectColumn(selected);
    t.w.ActUnHideColumn->trigger();
    QCOMPARE(t.w.VisibleFields(), visible);
}

void TestDataimporter::hideColumnUnderCursor()
{
    Window t;
    t.load({"PROG;A;CALL;PROG;B"});
    t.view();
    t.w.SelectColumn("l_Relation");
    t.w.ActHideColumn->trigger();
    QVERIFY(!t.w.VisibleFields().contains("l_Relation"));
    // Six columns are visible at the start, so one fewer shows that nothing else was hidden along
    // with it.
    QCOMPARE(t.w.VisibleFields().size(), 5);
}

void TestDataimporter::deleteSelectedRows_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("single"); // the answer to the ordinary delete's question; 0: not asked
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("windowRows"); // the grid's window of rows; 0: as the program has it
    // Each answer is tried with all rows in the grid and with a window of 2, so the deletion has
    // to work on the rows of the model. The suffix keeps the names of the data rows apart.
    for (int window : {0, 2}) {
        const QByteArray through = window ? QByteArray(", through a window of 2 rows") : QByteArray();
        // The test selects b and c with c current, so agreeing removes both and asks nothing more.
        QTest::newRow("ok deletes the selected rows" + through)
            << int(MsgButton::Ok) << 0 << QStringList{"a;x", "d;x"} << window;
        // Cancel: the navigator's ordinary delete of the current row, after its own question.
        QTest::newRow("cancel deletes the current row" + through)
            << int(MsgButton::Cancel) << int(MsgButton::Ok) << QStringList{"a;x", "b;x", "d;x"} << window;
        QTest::newRow("cancel twice deletes nothing" + through)
            << int(MsgButton::Cancel) << int(MsgButton::Cancel) << QStringList{"a;x", "b;x", "c;x", "d;x"}
            << window;
    }
}

void TestDataimporter::deleteSelectedRows()
{
    QFETCH(int, answer);
    QFETCH(int, single);
    QFETCH(QStringList, left);
    QFETCH(int, windowRows);
    Window t;
    t.load({"PROG;a;CALL;PROG;x", "PROG;b;CALL;PROG;x", "PROG;c;CALL;PROG;x", "PROG;d;CALL;PROG;x"});
    // The questions are scripted in the order in which they come up: first the one for the
    // selection, then, after Cancel, the one for the single record.
    t.dialogs.expectMessage("Do you really want to delete 2 records", MsgButton(answer));
    // Zero means that no second question follows; an expectation that is never met would fail the
    // check of the dialogs at the end.
    if (single)
        t.dialogs.expectMessage("Delete record?", MsgButton(single));
    t.modal(&TfrmDataimporter::ShowForEditing, [&] {
        // Set inside the modal loop, once the window is open, and before any row is selected.
        if (windowRows)
            t.w.DBGridBaseDB->SetWindowRows(windowRows);
        QCOMPARE(t.w.DBGridBaseDB->RowWindow()->Windowed(), windowRows > 0);
        QItemSelectionModel* s = t.w.DBGridBaseDB->selectionModel();
        s->clearSelection();
        // The current row is set before the selection, since moving it later may replace what is
        // selected.
        t.w.DBGridBaseDB->SetCurrentSourceIndex(
            t.w.Model()->index(2, t.w.Model()->columnIndex("Source_Name")));
        // FromSource turns the index of the model into the grid's own; the two differ when the
        // grid holds only some of the rows.
        s->select(t.w.DBGridBaseDB->FromSource(t.w.Model()->index(1, 0)),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        s->select(t.w.DBGridBaseDB->FromSource(t.w.Model()->index(2, 0)),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        t.w.DBNavigatorBaseDB->ButtonOf(TDBNavigator::Delete)->click();
        // Checked while the window is still open, so it is the running model that has to have
        // dropped the rows.
        QCOMPARE(t.rows(), left);
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::insertOpensNewRelationWindowOnly()
{
    Window t;
    t.load({"PROG;a;CALL;PROG;x"});
    int opened = 0;
    // Replaces the window for a new relation with a counter, so the test sees the request without
    // opening anything.
    t.w.ShowNewRelation = [&] { ++opened; };
    t.modal(&TfrmDataimporter::ShowForEditing,
            [&] { t.w.DBNavigatorBaseDB->ButtonOf(TDBNavigator::Insert)->click(); });
    QCOMPARE(opened, 1);
    // The button must not add a blank row itself: the table still holds only the loaded one.
    QCOMPARE(t.repo.count("select count(*) from QuorvaneBaseDB"), 1);
}

void TestDataimporter::stopDuringThreeQueuedFiles()
{
    Window t;
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("PROG;A%1;CALL;PROG;B").arg(i);
    const QString f1 = t.repo.writeRelations("one.csv", lines);
    const QString f2 = t.repo.writeRelations("two.csv", {"PROG;C;CALL;PROG;D"});
    const QString f3 = t.repo.writeRelations("three.csv", {"PROG;E;CALL;PROG;F"});
    t.repo.dm->PendingImportFiles = {f1, f2, f3};
    // The scripted progress asks to stop at the fourth step, so A0 to A3 of the ten lines are
    // stored and the rest is not.
    t.progress.breakAtStep = 4;
    // Posted before modal() queues its body, so the import has run and stopped by the time the
    // body looks.
    t.w.PostImportPendingFiles();
    // Starts as false so that a body that never ran would also fail the check after the window
    // closes.
    bool stillOpen = false;
    t.modal(&TfrmDataimporter::ShowForImport, [&] {
        stillOpen = t.w.isVisible();
        QVERIFY(t.w.MyStB->messageList().contains(
            "Processing stopped after reading 4 records from 10 of one.csv!"));
        QVERIFY(!t.w.ActStopImport->isVisible());
        // A stopped run keeps the window open to show its message; only a run that finishes may
        // close it.
        QVERIFY(!t.w.CloseWhenDone());
    });
    QVERIFY(stillOpen);
    // Nothing of two.csv or three.csv was stored: the stop ends the whole queue, not just the
    // current file.
    QCOMPARE(t.repo.column("select Source_Name from QuorvaneBaseDB"), QStringList({"A0", "A1", "A2", "A3"}));
    // The files not reached are dropped from the queue, so the next opening does not take them up
    // again.
    QVERIFY(t.repo.dm->PendingImportFiles.isEmpty());
    QVERIFY(!t.w.IndexesPending()); // closing rebuilt them
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::sameFileTwiceThenFinishAndClose()
{
    Window t;
    const QString f =
        t.repo.writeRelations("same.csv", {"PROG;A;CALL;PROG;B", "PROG;C;CALL;PROG;D", "PROG;E;CALL;PROG;F"});
    // The same path twice is two runs over the same three lines: the first stores them, the second
    // finds three duplicates.
    t.repo.dm->PendingImportFiles = {f, f};
    // Counts both files but only the records stored, 3 + 0.
    t.dialogs.expectMessage("Finished importing 3 records from 2 files");
    t.w.PostImportPendingFiles();
    bool closedByRun = false;
    // The body is queued behind the import, so a finished run has already closed the window when
    // it looks; modal() then finds nothing left to close.
    t.modal(&TfrmDataimporter::ShowForImport, [&] { closedByRun = !t.w.isVisible(); });
    QVERIFY(closedByRun);
    QCOMPARE(t.repo.count("select count(*) from QuorvaneBaseDB"), 3);
    QCOMPARE(t.w.Importer().Summaries().size(), 2);
    QCOMPARE(t.w.Importer().Summaries().last().duplicates, 3);
    QVERIFY(!t.w.IndexesPending());
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::dropsImportOnlyCsvFilesInImportMode()
{
    Window t;
    // The extension in capitals shows that it is compared without regard to case.
    const QString csv = t.repo.writeRelations("UPPER.CSV", {"PROG;A;CALL;PROG;B"});
    const QString txt = t.repo.writeRelations("other.txt", {"PROG;X;CALL;PROG;Y"});
    // A folder whose name ends in .csv must be passed over like the .txt file, since the name
    // alone does not make it a file.
    QDir().mkpath(t.repo.env.path("folder.csv"));
    // Sends the enter event before the drop, as a real drag does, and sends both to the viewport,
    // which is the widget that receives them in a scrolling view.
    auto drop = [&] {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(t.repo.env.path("folder.csv")), QUrl::fromLocalFile(txt),
                      QUrl::fromLocalFile(csv)});
        const QPoint p = t.w.DBGridBaseDB->viewport()->rect().center();
        QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.w.DBGridBaseDB->viewport(), &enter);
        QDropEvent dropEvent(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.w.DBGridBaseDB->viewport(), &dropEvent);
    };
    t.view();
    drop();
    // Viewing takes no drops, so nothing at all has been stored so far.
    QCOMPARE(t.repo.count("select count(*) from QuorvaneBaseDB"), 0);
    t.w.hide();
    // Keeps the run started by the drop from closing the window, which is left to modal().
    t.w.Importer().CloseWhenDone = false;
    t.modal(&TfrmDataimporter::ShowForImport, drop);
    // One row out of three dropped items. The last semicolon ends in an empty description, as the
    // line gave none.
    QCOMPARE(t.repo.relationRows(), QStringList({"PROG;A;CALL;PROG;B;"}));
}

void TestDataimporter::closingRebuildsIndexes()
{
    Window t;
    t.modal(&TfrmDataimporter::ShowForImport, [&] {
        t.w.ImportRelationFile(t.repo.writeRelations("a.csv", {"PROG;A;CALL;PROG;B"}));
        // An import works without the indexes, so one that is missing here shows that the ones
        // found later were built on closing.
        QVERIFY(!t.repo.db().IndexExists("Source_Name_I"));
    });
    for (const char* index :
         {"Source_Name_I", "Target_Name_I", "Relation_I", "Source_Type_I", "Target_Type_I", "AutoHash_I"})
        QVERIFY2(t.repo.db().IndexExists(QString::fromLatin1(index)), index);
    // Nothing is pending any more, so there is nothing left to build by hand.
    QVERIFY(!t.w.ActBuildIndices->isEnabled());
}

void TestDataimporter::exportHintIsPosted()
{
    Window t;
    t.dialogs.expectMessage(
        "Select part of the repository using the list boxes in the \"Filtering\" groupbox");
    t.w.PostExportHint();
    QCOMPARE(t.dialogs.shown().size(), 0); // not before the window runs
    t.view();
    // The hint arrives through the event loop some time after the window is shown, so the check is
    // repeated until it does.
    QTRY_COMPARE(t.dialogs.shown().size(), 1);
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::wheelMovesByConfiguredRows_data()
{
    QTest::addColumn<int>("windowRows"); // the grid's window of rows; 0: as the program has it
    QTest::newRow("all rows in the grid") << 0;
    QTest::newRow("through a window of 3 rows") << 3;
}

void TestDataimporter::wheelMovesByConfiguredRows()
{
    QFETCH(int, windowRows);
    Window t;
    // Must come after the Window above, whose constructor puts the default configuration back.
    Configuration c;
    c.MouseWheelMult = 2;
    Configuration::SetCurrent(c);
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("PROG;N%1;CALL;PROG;T").arg(i);
    t.load(lines);
    t.view();
    if (windowRows) {
        t.w.DBGridBaseDB->SetWindowRows(windowRows);
        // Goes back to the first row after the window size has changed, so both cases start
        // counting from row 0.
        t.w.DBNavigatorBaseDB->Click(TDBNavigator::First);
    }
    QCOMPARE(t.currentRow(), 0);
    QWidget* vp = t.w.DBGridBaseDB->viewport();
    const QPointF p = vp->rect().center();
    // An angle of 120 is one notch of an ordinary wheel, and negative values turn it down.
    QWheelEvent down(p, vp->mapToGlobal(p), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &down);
    QApplication::sendEvent(vp, &down);
    // Two notches of 2 rows each lead from row 0 to 4. In a window of 3 rows that is outside the
    // first rows held, so the window has to move along.
    QCOMPARE(t.currentRow(), 4);
    QWheelEvent up(p, vp->mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &up);
    // One notch up takes back 2 rows, 4 - 2.
    QCOMPARE(t.currentRow(), 2);
}

void TestDataimporter::importInWindowShowsNewCodes()
{
    Window t;
    t.repo.dm->ReloadLookups(); // as the main window's show processing does
    const QString file = t.repo.writeRelations("first.csv", {"PROG;A;CALL;COPY;B", "JOB;J;RUNS;PROG;A"});
    t.dialogs.expectOpenFile({file});
    // Filled inside the modal loop and compared after it, when the window is closed, so that a
    // failed comparison ends the test itself and not just the body.
    QStringList baseTypes, relations, targetTypes, looked;
    auto items = [](TIncCombo* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    t.modal(&TfrmDataimporter::ShowForImport, [&] {
        // An empty repository has no types yet, only the entry for no restriction.
        QCOMPARE(items(t.w.IncCBaseType), QStringList({"."}));
        t.w.ActImportFile->trigger();
        baseTypes = items(t.w.IncCBaseType);
        relations = items(t.w.IncCRelationsL);
        targetTypes = items(t.w.IncCTargetType);
        // The columns with the prefix l_ show the looked-up text of a code, so codes created by
        // this import must already be known to the lookups.
        for (int r = 0; r < t.w.Model()->rowCount(); ++r)
            looked << QStringList{t.w.Model()->value(r, "l_Source_Type").toString(),
                                  t.w.Model()->value(r, "l_Relation").toString(),
                                  t.w.Model()->value(r, "l_Target_Type").toString()}
                          .join(';');
    });
    // Base and target types share one list: COPY occurs only as a target, yet is offered for the
    // base too.
    QCOMPARE(baseTypes, QStringList({".", "COPY", "JOB", "PROG"}));
    QCOMPARE(targetTypes, baseTypes);
    QCOMPARE(relations, QStringList({".", "CALL", "RUNS"}));
    looked.sort();
    QCOMPARE(looked, QStringList({"JOB;RUNS;PROG", "PROG;CALL;COPY"}));
    QVERIFY_DIALOGS(t.dialogs);
}

void TestDataimporter::importDialogReplacesSources_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("rows");
    // Without replacing, the new relation A to D is added to the three that are there, and A to B
    // is already known.
    QTest::newRow("box left clear") << false
                                    << QStringList{"PROG;A;CALL;PROG;B;", "PROG;A;CALL;PROG;C;",
                                                   "PROG;A;CALL;PROG;D;", "PROG;Z;CALL;PROG;C;"};
    // A is a source in the chosen files, which no longer hold A to C, so that relation goes. Z is
    // not a source in them and keeps its relation to C.
    QTest::newRow("box checked") << true
                                 << QStringList{"PROG;A;CALL;PROG;B;", "PROG;A;CALL;PROG;D;",
                                                "PROG;Z;CALL;PROG;C;"};
}

void TestDataimporter::importDialogReplacesSources()
{
    QFETCH(bool, checked);
    QFETCH(QStringList, rows);
    Window t;
    t.repo.dm->ReloadLookups();
    t.load({"PROG;A;CALL;PROG;B", "PROG;A;CALL;PROG;C", "PROG;Z;CALL;PROG;C"}, "old.csv");
    // The two files chosen together are one run: A keeps what either holds.
    const QString one = t.repo.writeRelations("one.csv", {"PROG;A;CALL;PROG;B"});
    const QString two = t.repo.writeRelations("two.csv", {"PROG;A;CALL;PROG;D"});
    t.dialogs.expectOpenFileChecking({one, two}, checked);
    QString shown;
    int gridRows = 0;
    t.modal(&TfrmDataimporter::ShowForImport, [&] {
        t.w.ActImportFile->trigger();
        // Read while the window is still open, as closing it may add to the messages or clear
        // them.
        shown = t.w.MyStB->messageList();
        gridRows = t.w.Model()->rowCount();
    });
    QVERIFY_DIALOGS(t.dialogs);
    QCOMPARE(t.dialogs.lastFileOptions().checkBoxText,
             QStringLiteral("Replace the relations of the sources in these files"));
    // These are the options the window asked with, before the scripted answer: the box is offered
    // clear, and replacing has to be chosen each time.
    QVERIFY(!t.dialogs.lastFileOptions().checkBoxChecked);
    QCOMPARE(t.repo.relationRows(), rows);
    QCOMPARE(gridRows, int(rows.size())); // the grid shows the rows that are left
    // The list of removed relations is named after the first file of the run, although the run has
    // two.
    const QString removed = RelationFile::RemovedFileName(one);
    QCOMPARE(QFileInfo::exists(removed), checked);
    // The only relation removed is A to C, so the message counts 1; with the box clear there is
    // neither a file nor a message.
    QCOMPARE(shown.contains(QStringLiteral("1 relations removed, listed in ") + removed), checked);
}

void TestDataimporter::refusedEditShowsOnStatusBar()
{
    Window t;
    t.load({"PROG;A;CALL;PROG;B"});
    // A repository that refuses every change of its rows, as a locked one does.
    t.repo.db().Exec("create trigger refuse before update on QuorvaneBaseDB begin "
                     "select raise(abort, 'database is locked'); end");
    QString shown;
    QString value;
    t.modal(&TfrmDataimporter::ShowForImport, [&] {
        const QModelIndex cell = t.w.Model()->index(0, t.w.Model()->columnIndex("Target_Name"));
        t.w.DBGridBaseDB->SetCurrentSourceIndex(cell);
        // Opens the cell's editor, which works only in the import mode because the other modes
        // have no edit triggers.
        t.w.DBGridBaseDB->edit(t.w.DBGridBaseDB->FromSource(cell));
        // The view makes its editor a child of the viewport, so it can be found there by type.
        auto* editor = t.w.DBGridBaseDB->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText("C");
        // An exception that left commitData would run on through the view's own code, so catching
        // one here is turned into a failure of the test.
        try {
            // As the view does when the editor is left.
            QMetaObject::invokeMethod(t.w.DBGridBaseDB, "commitData", Q_ARG(QWidget*, editor));
        } catch (...) {
            QFAIL("the refusal escaped the view");
        }
        shown = t.w.MyStB->shownText();
        value = t.w.CurrentValue("Target_Name");
    });
    QVERIFY2(shown.contains("database is locked"), qPrintable(shown));
    // The refused value must not stay in the grid: C was typed, but the window and the table both
    // still say B.
    QCOMPARE(value, QStringLiteral("B"));
    QCOMPARE(t.repo.relationRows(), QStringList({"PROG;A;CALL;PROG;B;"}));
}

void TestDataimporter::newerKeystrokeDropsPendingLocate()
{
    Window t;
    t.load({"PROG;aaa;CALL;PROG;x2", "PROG;Abc;CALL;PROG;x1", "PROG;zz;CALL;PROG;X3"});
    t.view();
    t.w.EditLocate->setFocus();
    // Two keys change the text twice and so post two locates, for "z" and for "zZ", before either
    // can run.
    QTest::keyClicks(t.w.EditLocate, "zZ"); // faster than the window runs its locates
    QCOMPARE(t.w.LocatesDropped(), 0);      // none has run yet
    QApplication::processEvents();
    // The first locate finds that newer text has come and gives up; only the one for "zZ"
    // searches.
    QCOMPARE(t.w.LocatesDropped(), 1);
    QCOMPARE(t.rows().value(t.currentRow()), QStringLiteral("zz;X3"));
    QVERIFY(t.w.MyStB->shownText().isEmpty());
    QTest::keyClick(t.w.EditLocate, 'q'); // "zZq": one locate, not found
    QApplication::processEvents();
    // A single key leaves nothing outdated, so the count stays at 1.
    QCOMPARE(t.w.LocatesDropped(), 1);
    QCOMPARE(t.w.MyStB->shownText(), QStringLiteral("Searched item not found"));
}

// A click on a column title, as the mouse gives it (the title row also flips its indicator).
static void clickTitle(TfrmDataimporter& w, const char* field)
{
    QHeaderView* header = w.DBGridBaseDB->horizontalHeader();
    const int logical = w.Model()->columnIndex(QString::fromLatin1(field));
    // Aims at the middle of the title, away from the edges where a press would resize the column.
    // The position is asked for by logical index, so moved or scrolled columns are still hit.
    const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestDataimporter::sortIndicatorFollowsTheOrder()
{
    Window t;
    t.load({"PROG;b;CALL;PROG;y", "PROG;a;CALL;PROG;z"});
    t.view();
    QHeaderView* header = t.w.DBGridBaseDB->horizontalHeader();
    // Gives the field name of the marked column, or "none" when no indicator is shown, so one
    // comparison covers both.
    auto indicator = [&] {
        return header->isSortIndicatorShown()
                   ? t.w.Model()->columnNames().value(header->sortIndicatorSection())
                   : QString("none");
    };
    // A freshly opened window is ordered by the base name.
    QCOMPARE(indicator(), "Source_Name");
    clickTitle(t.w, "Target_Name");
    QCOMPARE(t.rows(), QStringList({"b;y", "a;z"}));
    QCOMPARE(indicator(), "Target_Name");
    clickTitle(t.w, "Target_Name"); // the order has one direction
    // The header turns its arrow round on a second click of the same title, so the window has to
    // set it back to ascending.
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle(t.w, "Target_Descr"); // no index: the order and its indicator stay
    QCOMPARE(indicator(), "Target_Name");
    clickTitle(t.w, "l_Source_Type"); // the shown column of the type, not its hidden code
    QCOMPARE(indicator(), "l_Source_Type");

    t.w.ImportRelationFile(t.repo.writeRelations("more.csv", {"PROG;d;CALL;PROG;w"}));
    // While the indexes are pending no order holds, so no column may be marked.
    QCOMPARE(indicator(), "none");
    t.w.BuildIndices();
    // Building the indexes brings back the order from before the import and its mark.
    QCOMPARE(indicator(), "l_Source_Type");
}

void TestDataimporter::resizingSharesWidthWithTargetName()
{
    Window t;
    t.load({"PROG;a;CALL;PROG;b;text"});
    // Sized before it is shown, so that the widths taken next belong to this size and can be
    // compared with the return to it.
    t.w.resize(615, 375);
    t.view();
    const int nameColumn = t.w.Model()->columnIndex("Target_Name");
    const int descrColumn = t.w.Model()->columnIndex("Target_Descr");
    const int name = t.w.DBGridBaseDB->columnWidth(nameColumn);
    const int descr = t.w.DBGridBaseDB->columnWidth(descrColumn);
    t.w.resize(615 + 300, 375);
    // A window system may apply a resize later than the call, so the test waits for the width
    // before it measures.
    QTRY_COMPARE(t.w.width(), 915);
    const int nameGain = t.w.DBGridBaseDB->columnWidth(nameColumn) - name;
    const int descrGain = t.w.DBGridBaseDB->columnWidth(descrColumn) - descr;
    // An even split of the 300 extra pixels is 150 for each column; 140 leaves room for rounding
    // and frame widths, and the two gains may differ by 2 at most.
    QVERIFY2(nameGain >= 140 && qAbs(nameGain - descrGain) <= 2,
             qPrintable(QString("%1 %2").arg(QString::number(nameGain), QString::number(descrGain))));
    // Back to the first size, the name column is as it was.
    t.w.resize(615, 375);
    QTRY_COMPARE(t.w.width(), 615);
    // Must match exactly: a rounding error kept at each resize would add up and make the column
    // drift.
    QCOMPARE(t.w.DBGridBaseDB->columnWidth(nameColumn), name);
}

QTEST_MAIN(TestDataimporter)
#include "tst_Dataimporter.moc"
