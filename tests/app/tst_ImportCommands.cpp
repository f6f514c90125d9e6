/*
 * Runs the import, view, edit, connect, create and label commands through the main window's
 * actions and checks both the windows and the stored rows. Each test builds its own program on a
 * temporary environment and writes its input files there. Dialog answers are queued before the
 * action that needs them. Where a command opens a modal window, the test also queues a call
 * beforehand, which the window's event loop runs and which closes it again.
 */
#include "app/ImportCommands.h"
#include "app/QuorvaneMain.h"
#include "base/ProgressSink.h"
#include "base/Settings.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/app/ProgramWindows.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "tree/ui/TreePanel.h"
#include "widgets/DropTargets.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

// The program's windows as main() makes them, on a repository made beforehand.
struct Program : ProgramWindows
{
    // Built on the main, content and label windows of the base struct. As a member of the derived
    // struct it is destroyed before they are.
    std::unique_ptr<TImportCommands> commands;

    Program()
    {
        commands = std::make_unique<TImportCommands>(*main, *content, *labels);
        main->show();
    }
    ~Program()
    {
        // Hidden before the main window and while the commands still exist, since members go only
        // after this body.
        content->hide();
        main->hide();
    }
    // Writes the lines with CRLF endings, the last line included, and returns the path for use in
    // a dialog answer or a drop.
    QString file(const QString& name, const QStringList& lines) const
    {
        return env.writeFile(name, lines.join("\r\n") + "\r\n");
    }
    int rows() { return dm->ParadoxDB().SelectValue("select count(*) from QuorvaneBaseDB").toInt(); }
    // Runs body once a modal window runs its event loop.
    void modalThen(const std::function<void()>& body)
    {
        // The call is only posted here, so modalThen() must come before the statement that opens
        // the window. Locals the body captures by reference have to live until that window has
        // closed.
        QMetaObject::invokeMethod(main.get(), body, Qt::QueuedConnection);
    }
};

class TestImportCommands : public QObject
{
    Q_OBJECT

private slots:
    void cancelledDialogImportsNothing();
    void chosenFilesImportThenLabelsApply();
    void dropOnImportButtonTakesCsvFiles();
    void viewAndEditOpenTheContentWindow();
    void connectAndCreateCloseTheContentWindow_data();
    void connectAndCreateCloseTheContentWindow();
    void contentAndLabelWindowsKeepTheirBounds();
};

void TestImportCommands::cancelledDialogImportsNothing()
{
    Program p;
    // An empty list stands for a cancelled dialog.
    p.dialogs.expectOpenFile({});
    p.main->Act("ActLoadDatabase")->trigger();
    QCOMPARE(p.main->MyStB->shownText(), QStringLiteral("No files have been selected for import!"));
    QVERIFY(!p.content->isVisible());
    QVERIFY_DIALOGS(p.dialogs);
}

void TestImportCommands::chosenFilesImportThenLabelsApply()
{
    Program p;
    const QString a = p.file("a.csv", {"PROG;MAIN;CALL;PROG;SUB", "PROG;MAIN;CALL;PROG;UTIL"});
    const QString b = p.file("b.csv", {"JOB;NIGHT;RUNS;PROG;MAIN"});
    p.dialogs.expectOpenFile({a, b});
    // Two records from a.csv and one from b.csv make the three; the table is counted below as
    // well.
    p.dialogs.expectMessage("Finished importing 3 records from 2 files");
    QVERIFY(p.main->Act("ActLoadDatabase")->isEnabled());
    p.main->Act("ActLoadDatabase")->trigger();
    QVERIFY(!p.content->isVisible());
    QCOMPARE(p.rows(), 3);
    // With several files chosen, the last one in the list is remembered.
    QCOMPARE(ReadSetting(Setting::LastImportedFile), b);
    QVERIFY(p.dm->PendingImportFiles.isEmpty());
    // The run's labels were applied: each type is marked as base or target type.
    QCOMPARE(
        p.dm->ParadoxDB().SelectValue("select isSource_type from Types_LDB where Type_SName = 'JOB'").toInt(),
        1);
    // PROG is a source in a.csv but only a target in b.csv, and must still end up marked as a
    // source type.
    QCOMPARE(p.dm->ParadoxDB()
                 .SelectValue("select isSource_type from Types_LDB where Type_SName = 'PROG'")
                 .toInt(),
             1);
    // The indexes were rebuilt when the window closed, and the repository is open again.
    QVERIFY(p.dm->ParadoxDB().IndexExists("Target_Name_I"));
    QVERIFY(p.dm->ParadoxDB().IsOpen());
    QVERIFY(p.main->Act("ActLoadDatabase")->isVisible() && p.main->Act("ActLoadDatabase")->isEnabled());
    QVERIFY_DIALOGS(p.dialogs);
}

void TestImportCommands::dropOnImportButtonTakesCsvFiles()
{
    Program p;
    // The upper-case extension is deliberate: the file type must be recognised whatever its case.
    const QString csv = p.file("drop.CSV", {"PROG;A;CALL;PROG;B"});
    const QString txt = p.file("notes.txt", {"PROG;C;CALL;PROG;D"});
    p.dialogs.expectMessage("Finished importing 1 records from 1 files");
    TBitBtnWM_Drop* button = p.main->TreePanel()->BitBtnWM_Drop_ImportToDB;
    QVERIFY(button->acceptDrops());
    QMimeData mime;
    // Three items are dropped, a text file, a folder and the CSV file, and only the last may be
    // imported, hence "1 records from 1 files".
    mime.setUrls({QUrl::fromLocalFile(txt), QUrl::fromLocalFile(p.env.path()), QUrl::fromLocalFile(csv)});
    const QPoint at = button->rect().center();
    // Both events point to the same local mime object, which outlives them. sendEvent() delivers
    // directly, so the import is finished when the second call returns.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &drop);
    // "A" comes from drop.CSV; "C" here would mean that the text file had been read.
    QCOMPARE(p.dm->ParadoxDB().SelectValue("select Source_Name from QuorvaneBaseDB").toString(),
             QStringLiteral("A"));
    QCOMPARE(p.rows(), 1);
    QVERIFY_DIALOGS(p.dialogs);
}

void TestImportCommands::viewAndEditOpenTheContentWindow()
{
    Program p;
    p.main->Act("ActInspectDB")->trigger();
    QVERIFY(p.content->isVisible());
    QCOMPARE(p.content->CurrentMode(), TfrmDataimporter::Mode::View);
    QVERIFY(!p.main->Act("ActLoadDatabase")->isEnabled()); // no import beside viewing
    // Hiding the window is enough to enable the import again.
    p.content->hide();
    QVERIFY(p.main->Act("ActLoadDatabase")->isEnabled());
    bool modal = false;
    // Queued first because the edit action returns only after its window has closed. The flag
    // stays false if the window is not modal or not in edit mode.
    QMetaObject::invokeMethod(
        p.content.get(),
        [&] {
            modal = p.content->isModal() && p.content->CurrentMode() == TfrmDataimporter::Mode::Edit;
            p.content->close();
        },
        Qt::QueuedConnection);
    p.main->Act("ActEditDB")->trigger();
    QVERIFY(modal);
    QVERIFY_DIALOGS(p.dialogs);
}

void TestImportCommands::connectAndCreateCloseTheContentWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("connect") << "ActConnectToDb";
    QTest::newRow("create") << "ActCreateDB";
}

void TestImportCommands::connectAndCreateCloseTheContentWindow()
{
    QFETCH(QString, action);
    Program p;
    // The title and DatabasePath() are compared with this text below, so it needs the platform's
    // own separators.
    const QString other = QDir::toNativeSeparators(p.env.path("other"));
    if (action == "ActConnectToDb") {
        // Connecting needs a repository that exists already, so a second data module builds one
        // and closes it before the program opens it. Creating starts from a path with nothing
        // there.
        TDM_BDE maker;
        maker.ExeDir = p.env.path("bin") + "/";
        CreateDB(maker).BuildRepository(other + "/QuorvaneBaseDB.DB");
        maker.CloseAll();
        p.dialogs.expectOpenFile({other + "/QuorvaneBaseDB.DB"});
    } else {
        p.dialogs.expectSaveFile(other + "/QuorvaneBaseDB.DB");
    }
    // The window has to be open first, or the check that the command closed it would prove
    // nothing.
    p.main->Act("ActInspectDB")->trigger();
    QVERIFY(p.content->isVisible());
    p.main->Act(action)->trigger();
    QVERIFY_DIALOGS(p.dialogs);
    QVERIFY(!p.content->isVisible());
    QCOMPARE(p.main->windowTitle(), "Quorvane -  Database : " + other);
    QCOMPARE(p.dm->DatabasePath(), other);
}

void TestImportCommands::contentAndLabelWindowsKeepTheirBounds()
{
    Program p;
    p.main->setGeometry(30, 40, 700, 600);
    const QRect mainBounds = p.main->geometry();
    // Until the user moves it, the content window opens small beside the main window's left third.
    p.main->Act("ActInspectDB")->trigger();
    // A third of the width is taken in whole numbers: with the main window at left 30 and 700
    // wide, the left edge is 30 + 233 = 263.
    QCOMPARE(p.content->geometry(),
             QRect(mainBounds.left() + mainBounds.width() / 3, mainBounds.top(), 615, 375));
    const QRect moved(60, 70, 640, 420);
    // From here on these bounds stand for the user's own placement, and each later opening for
    // viewing must return to them.
    p.content->setGeometry(moved);
    p.content->close();
    p.main->Act("ActInspectDB")->trigger();
    QCOMPARE(p.content->geometry(), moved);
    p.content->close();

    // Import mode borrows the main window's bounds and keeps nothing of them.
    QRect during;
    // Runs inside ShowForImport(), the only time the borrowed bounds can be seen.
    p.modalThen([&] {
        during = p.content->geometry();
        p.content->close();
    });
    p.content->ShowForImport();
    p.main->showNormal();
    // Only the sizes are compared, not the positions.
    QCOMPARE(during.size(), mainBounds.size());
    p.main->Act("ActInspectDB")->trigger();
    QCOMPARE(p.content->geometry(), moved);
    p.content->close();

    const QRect labels(90, 100, 600, 450);
    // The first opening sets the bounds and closes; the second only reads them, so equal values
    // mean they were kept in between.
    p.modalThen([&] {
        p.labels->setGeometry(labels);
        p.labels->close();
    });
    p.main->Act("ActMaintainLabels")->trigger();
    QRect reopened;
    p.modalThen([&] {
        reopened = p.labels->geometry();
        p.labels->close();
    });
    p.main->Act("ActMaintainLabels")->trigger();
    QCOMPARE(reopened, labels);
    QVERIFY_DIALOGS(p.dialogs);
}

QTEST_MAIN(TestImportCommands)
#include "tst_ImportCommands.moc"
