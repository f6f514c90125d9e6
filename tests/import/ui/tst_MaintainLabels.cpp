/*
 * Drives the label window through its grids, buttons, actions and navigator, and compares the
 * label tables with what they should hold. LabelWindow imports a few relations into a repository
 * of its own; showing the window then adds labels for codes that have none. The window is modal,
 * so a test hands its steps to shown(), which runs them inside exec() and closes the window
 * afterwards. Edits go to Type_Code and Relation_Code, and OK or Apply carries them on to
 * Types_LDB and Relations_LDB. Labels put in by SQL before the show keep the window from adding
 * its own.
 */
#include "base/Settings.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

// The label window over a repository holding a few relations, driven through its controls.
struct LabelWindow
{
    // repo and dialogs come before the members that refer to them, and w is destroyed first.
    TestRepository repo;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    TfrmMaintainLabels w{*repo.dm};

    // The default rows give the types CALL and PROG and the relations RUNS and CALL, so CALL is a
    // code of both kinds, with a label in each table.
    explicit LabelWindow(const QStringList& relations = {"CALL;A;RUNS;PROG;B", "PROG;B;CALL;PROG;C"})
    {
        RelationInserter inserter(*repo.dm);
        RecordingMessages messages;
        NullProgressSink progress;
        RelationImporter importer(*repo.dm, inserter, messages, progress);
        // The inserter loads its maps before the file is read, and the indices are rebuilt once
        // the rows are in.
        inserter.LoadMaps();
        importer.ImportRelationFile(repo.writeRelations("rel.csv", relations));
        importer.RebuildIndices();
    }
    ~LabelWindow() { w.hide(); }
    // Runs body while the modal window is shown, then closes it with the button named.
    void shown(const std::function<void()>& body, const char* closeWith = "ButtonCancel")
    {
        // exec() returns only when the window closes, so the steps are queued beforehand and run
        // in its event loop. closeWith is kept as a bare pointer, which holds because this call
        // does not return before exec() does; even a qPrintable temporary lives that long.
        QMetaObject::invokeMethod(
            &w,
            [this, body, closeWith] {
                // A failed check inside the body returns from the body alone, so the window is
                // still closed below and exec() does not hang.
                body();
                // If the body has closed the window itself, no button is clicked.
                if (w.isVisible())
                    w.findChild<QPushButton*>(QString::fromLatin1(closeWith))->click();
            },
            Qt::QueuedConnection);
        w.exec();
    }
    QStringList types()
    {
        // One text per row, with the four flags run together: CALL|CALL|1110 is in the first three
        // views and not in the fourth.
        return repo.column("select type_short || '|' || type_long || '|' || isLayer1 || isLayer2 || isLayer3 "
                           "|| isLayer4 from Type_Code");
    }
    QStringList relations()
    {
        return repo.column("select rel_short || '|' || rel_long || '|' || rev_rel_long from Relation_Code");
    }
};

class TestMaintainLabels : public QObject
{
    Q_OBJECT

private slots:
    void showingAddsMissingLabels();
    void gridsShowTitledColumns();
    void applyButtonsStoreLabels_data();
    void applyButtonsStoreLabels();
    void labelFileRoundTrip_data();
    void labelFileRoundTrip();
    void importTargetsCurrentPage();
    void clearTableAsksNothing();
    void navigatorInsertsAndDeletes();
    void newRowStoredOnlyWhenPosted_data();
    void newRowStoredOnlyWhenPosted();
};

void TestMaintainLabels::showingAddsMissingLabels()
{
    LabelWindow t;
    t.dialogs.expectMessage("New types or relations forund:");
    // Sends the status bar's message to a message box, where the scripted dialogs can catch it.
    t.w.MyStB->SetUseMessageBox(true);
    t.shown([&] {
        QCOMPARE(t.w.DBGridTypes->model()->rowCount(), 2);
        QCOMPARE(t.w.DBGridRelations->model()->rowCount(), 2);
    });
    // A new type gets its code as name and the first three views; a new relation also gets a
    // reverse name made with " by", so RUNS gives RUNS by. The labels stay although the window was
    // closed with ButtonCancel.
    QCOMPARE(t.types(), QStringList({"CALL|CALL|1110", "PROG|PROG|1110"}));
    QCOMPARE(t.relations(), QStringList({"CALL|CALL|CALL by", "RUNS|RUNS|RUNS by"}));
    QVERIFY(t.dialogs.messages().value(0).contains("CALL,PROG"));
    QVERIFY_DIALOGS(t.dialogs);
    // Shown again: nothing is missing, nothing is said.
    t.shown([] {});
    QVERIFY_DIALOGS(t.dialogs);
}

void TestMaintainLabels::gridsShowTitledColumns()
{
    LabelWindow t;
    t.shown([&] {
        // Hidden columns are left out. Type_Code has six columns and five titles are expected, so
        // one of the four flags is not shown to the user.
        auto titles = [](TDBGridWithDrag* g) {
            QStringList out;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (!g->isColumnHidden(c))
                    out << g->model()->headerData(c, Qt::Horizontal).toString();
            return out;
        };
        QCOMPARE(titles(t.w.DBGridTypes),
                 QStringList({"Type code", "Type name", "Analyst", "Developer", "Tester"}));
        QCOMPARE(titles(t.w.DBGridRelations), QStringList({"Rel. code", "Rel. name", "Reverse rel. name"}));
        QCOMPARE(t.w.PageControl1->tabText(0), QStringLiteral("Available object types"));
    });
}

void TestMaintainLabels::applyButtonsStoreLabels_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("applied");
    QTest::newRow("OK") << "ButtonOK" << true;
    QTest::newRow("Apply") << "ButtonApply" << true;
    QTest::newRow("Cancel") << "ButtonCancel" << false;
}

void TestMaintainLabels::applyButtonsStoreLabels()
{
    QFETCH(QString, button);
    QFETCH(bool, applied);
    LabelWindow t;
    // Both types and both relations get a label here, so the show has none to add. PROG is in no
    // view, which the last check of this test needs.
    t.repo.db().Exec("insert into Type_Code values ('PROG', 'Program', 0, 0, 0, 0)");
    t.repo.db().Exec("insert into Type_Code values ('CALL', 'Caller', 0, 1, 0, 0)");
    t.repo.db().Exec("insert into Relation_Code values ('CALL', 'calls', 'is called by')");
    t.repo.db().Exec("insert into Relation_Code values ('RUNS', 'runs', 'is run by')");
    t.shown(
        [&] {
            // An edit in the grid is stored in the label table at once.
            QAbstractItemModel* m = t.w.DBGridTypes->model();
            // Row 0 is CALL although PROG was inserted first, so the grid goes by code and not by
            // order of insertion.
            const QModelIndex name = m->index(0, 1);
            QCOMPARE(m->data(name).toString(), QStringLiteral("Caller"));
            // The apostrophe has to survive the way into Types_LDB, where it would end an SQL text
            // if passed on unescaped.
            QVERIFY(m->setData(name, QStringLiteral("Caller's job")));
            // Apply leaves the window open, so it is closed with Cancel afterwards, which must not
            // take back what was applied.
            if (button == "ButtonApply")
                t.w.ButtonApply->click();
        },
        button == "ButtonApply" ? "ButtonCancel" : qPrintable(button));
    // Without OK or Apply the type names there are still the bare codes and the reverse names are
    // empty, even though the edit is already in Type_Code.
    QCOMPARE(t.repo.column("select Type_LName from Types_LDB"),
             applied ? QStringList({"Caller's job", "Program"}) : QStringList({"CALL", "PROG"}));
    QCOMPARE(t.repo.column("select Relation_LName_Rev from Relations_LDB"),
             applied ? QStringList({"is called by", "is run by"}) : QStringList({"", ""}));
    if (applied) // a type in no view goes into the first three
        QCOMPARE(t.repo.column("select isLayer1 || isLayer2 || isLayer3 || isLayer4 from Types_LDB where "
                               "Type_SName = 'PROG'"),
                 QStringList({"1110"}));
    QVERIFY_DIALOGS(t.dialogs);
}

void TestMaintainLabels::labelFileRoundTrip_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("filterIndex");
    // filterIndex is the file type picked in the dialog, 0 for CSV and 1 for SQL, and matches the
    // extension of the file.
    QTest::newRow("types csv") << 0 << "types.csv" << 0;
    QTest::newRow("types sql") << 0 << "types.sql" << 1;
    QTest::newRow("relations csv") << 1 << "relations.csv" << 0;
    QTest::newRow("relations sql") << 1 << "relations.sql" << 1;
}

void TestMaintainLabels::labelFileRoundTrip()
{
    QFETCH(int, page);
    QFETCH(QString, file);
    QFETCH(int, filterIndex);
    LabelWindow t;
    // The doubled quote is SQL for one apostrophe, which both file forms have to carry. COPY and
    // OWNS occur in no relation, so after the clearing they can come back from the file alone. The
    // flags differ from type to type, so a mixed-up column would show.
    t.repo.db().Exec("insert into Type_Code values ('PROG', 'Prog''s type', 1, 0, 1, 0)");
    t.repo.db().Exec("insert into Type_Code values ('CALL', 'Caller', 1, 1, 1, 0)");
    t.repo.db().Exec("insert into Type_Code values ('COPY', 'Copybook', 0, 0, 0, 1)");
    t.repo.db().Exec("insert into Relation_Code values ('CALL', 'calls', 'is called by')");
    t.repo.db().Exec("insert into Relation_Code values ('RUNS', 'run''s', 'is run by')");
    t.repo.db().Exec("insert into Relation_Code values ('OWNS', 'owns', 'is owned by')");
    // Taken before the show; equality at the end also proves that the window added no label of its
    // own.
    const QStringList types = t.types();
    const QStringList relations = t.relations();
    const int rows = 3;
    const QString path = t.repo.env.path(file);
    // One save for the export, then the same file opened twice for the two imports.
    t.dialogs.expectSaveFile(path, filterIndex);
    t.dialogs.expectOpenFile({path});
    t.dialogs.expectOpenFile({path});
    t.shown([&] {
        t.w.SetCurrentPage(page == 0 ? LabelMaintenance::Page::Types : LabelMaintenance::Page::Relations);
        t.w.ActExportLabelFile->trigger();
        QCOMPARE(ReadSetting(QLatin1String(Setting::LastLabeFile)), path);
        // Emptied, so whatever the import leaves in the table was read from the file.
        t.w.ActClearTable->trigger();
        QCOMPARE(
            t.repo.count(page == 0 ? "select count(*) from Type_Code" : "select count(*) from Relation_Code"),
            0);
        t.w.ActImportLabelFile->trigger();
        // An empty status bar means that no line was refused this time.
        QVERIFY(t.w.MyStB->shownText().isEmpty());
        QCOMPARE(page == 0 ? t.types() : t.relations(), page == 0 ? types : relations);
        t.w.ActImportLabelFile->trigger(); // again: every line is refused
        // The codes are all there by now, so the bar reads "3 of 3 records were duplicates and
        // ignored" and the rows stay as they were.
        QCOMPARE(t.w.MyStB->shownText(),
                 QStringLiteral("%1 of %1 records were duplicates and ignored").arg(rows));
        QCOMPARE((page == 0 ? t.w.DBGridTypes : t.w.DBGridRelations)->model()->rowCount(), rows);
    });
    QCOMPARE(page == 0 ? t.types() : t.relations(), page == 0 ? types : relations);
    QVERIFY_DIALOGS(t.dialogs);
}

void TestMaintainLabels::importTargetsCurrentPage()
{
    LabelWindow t;
    // The header is that of a types file and the row has two values, yet it is to land among the
    // relations: the open page decides, not the header. The missing reverse name becomes empty.
    const QString path = t.repo.env.writeFile(
        "types.csv", "type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;\r\nJCL;Job step;\r\n");
    t.dialogs.expectOpenFile({path});
    t.shown([&] {
        t.w.ActClearTable->trigger(); // the types page: new labels of the show gone
        t.w.SetCurrentPage(LabelMaintenance::Page::Relations);
        t.w.ActImportLabelFile->trigger();
    });
    // The labels CALL and RUNS from the show are still there, so the new one is looked for among
    // them.
    QVERIFY(t.relations().contains("JCL|Job step|"));
    QCOMPARE(t.repo.count("select count(*) from Type_Code"), 0);
    QVERIFY_DIALOGS(t.dialogs);
}

void TestMaintainLabels::clearTableAsksNothing()
{
    LabelWindow t;
    // No dialog is scripted, so a confirmation question would be an unexpected one for
    // QVERIFY_DIALOGS.
    t.shown([&] {
        t.w.SetCurrentPage(LabelMaintenance::Page::Relations);
        t.w.ActClearTable->trigger();
        QCOMPARE(t.w.DBGridRelations->model()->rowCount(), 0);
    });
    QCOMPARE(t.repo.count("select count(*) from Relation_Code"), 0);
    // The two types added by the show remain, as clearing concerns the current page alone.
    QCOMPARE(t.repo.count("select count(*) from Type_Code"), 2);
    QVERIFY_DIALOGS(t.dialogs);
}

void TestMaintainLabels::navigatorInsertsAndDeletes()
{
    LabelWindow t;
    t.shown([&] {
        QAbstractItemModel* m = t.w.DBGridTypes->model();
        t.w.DBNavigatorTypes->Click(TDBNavigator::Insert);
        QCOMPARE(m->rowCount(), 3);
        // The inserted row is at the top, so row 0 is the new one and no longer CALL.
        QVERIFY(m->setData(m->index(0, 0), QStringLiteral("JCL")));
        // CALL has moved down because of the new row, so it is searched for by its code. The size
        // check also guards first() against an empty result.
        const QModelIndexList call =
            m->match(m->index(0, 0), Qt::DisplayRole, QStringLiteral("CALL"), 1, Qt::MatchExactly);
        QCOMPARE(call.size(), 1);
        // Post is never clicked, yet JCL is stored in the end: leaving the new row is enough,
        // unlike closing the window on it.
        t.w.DBGridTypes->setCurrentIndex(call.first());
        t.dialogs.expectMessage("Delete record?", MsgButton::Ok);
        t.w.DBNavigatorTypes->Click(TDBNavigator::Delete);
    });
    QVERIFY_DIALOGS(t.dialogs);
    // JCL has no long name, since none was typed, and gets the first three views like any other
    // new type.
    QCOMPARE(t.types(), QStringList({"JCL||1110", "PROG|PROG|1110"}));
}

void TestMaintainLabels::newRowStoredOnlyWhenPosted_data()
{
    QTest::addColumn<QString>("shortName"); // typed into the new row, with the long name "Job"
    QTest::addColumn<QString>("end");       // "post", "cancel" or "close"
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("message"); // on the status bar after the end
    const QStringList before{"CALL|CALL|1110", "PROG|PROG|1110"};
    QTest::newRow("posted") << "JCL"
                            << "post" << QStringList{"CALL|CALL|1110", "JCL|Job|1110", "PROG|PROG|1110"}
                            << "";
    QTest::newRow("cancelled") << "JCL"
                               << "cancel" << before << "";
    QTest::newRow("window closed") << "JCL"
                                   << "close" << before << "";
    // An empty code is not stored and brings no message; the row just stays in the grid until the
    // window closes.
    QTest::newRow("posted without short name") << ""
                                               << "post" << before << "";
    // PROG is already a code in the table, so the post fails with a message and the typed row
    // stays.
    QTest::newRow("short name taken") << "PROG"
                                      << "post" << before << "Key violation";
}

void TestMaintainLabels::newRowStoredOnlyWhenPosted()
{
    QFETCH(QString, shortName);
    QFETCH(QString, end);
    QFETCH(QStringList, types);
    QFETCH(QString, message);
    LabelWindow t;
    int rowsWhileOpen = 0;
    QString shown;
    t.shown([&] {
        QAbstractItemModel* m = t.w.DBGridTypes->model();
        // Otherwise the message about added labels would still be in the bar, and the cases that
        // expect an empty one would fail.
        t.w.MyStB->ClearMessages(); // the labels the window added on showing
        t.w.DBNavigatorTypes->Click(TDBNavigator::Insert);
        QCOMPARE(t.types(), QStringList({"CALL|CALL|1110", "PROG|PROG|1110"})); // nothing stored yet
        QVERIFY(m->setData(m->index(0, 0), shortName));
        QVERIFY(m->setData(m->index(0, 1), QStringLiteral("Job")));
        // "close" matches neither branch: the row is left pending and shown() closes the window on
        // it.
        if (end == "post")
            t.w.DBNavigatorTypes->Click(TDBNavigator::Post);
        else if (end == "cancel")
            t.w.DBNavigatorTypes->Click(TDBNavigator::Cancel);
        // Both values are read while the window is open, because closing it drops a row that was
        // not posted.
        rowsWhileOpen = m->rowCount();
        shown = t.w.MyStB->shownText();
    });
    QCOMPARE(t.types(), types);
    // Cancel drops the new row; a post stores it among the table's rows or leaves it standing.
    QCOMPARE(rowsWhileOpen, end == "cancel" ? 2 : 3);
    if (message.isEmpty())
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    else
        QVERIFY2(shown.contains(message), qPrintable(shown));
    // After closing, the grid agrees with the table again: 3 rows if the new one was posted,
    // otherwise 2.
    QCOMPARE(t.w.DBGridTypes->model()->rowCount(), types.size());
    QVERIFY_DIALOGS(t.dialogs);
}

QTEST_MAIN(TestMaintainLabels)
#include "tst_MaintainLabels.moc"
