/*
 * Tests creating a repository through the save dialog, and connects, creates and starts of the
 * whole main window that fail. The first four tests call CreateNewRepository directly on a
 * Creation; the others build repositories on disk with MainFixture, write the settings, start the
 * window and trigger its actions. Dialog answers are scripted before the step that raises the
 * dialogs, and QVERIFY_DIALOGS checks them afterwards. The failure tests compare state from before
 * and after the failure: title, visible actions, open database and the "DBPath" setting. The
 * window reads that setting while it starts, so it has to be written before start().
 */
#include "app/MainActions.h"
#include "app/QuorvaneMain.h"
#include "app/RepositoryCommands.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using StoreTest::Creation;

// The main window started as a user starts it: a program directory with the creation
// script and a configuration file, empty per-user settings, the dialogs scripted.
struct MainFixture
{
    // Declared first, so that it exists before the constructor body writes files and outlives the
    // other two members.
    TestEnv env;
    ScriptedDialogs dialogs;
    // Holds the address of dialogs and so is declared after it: members are destroyed in reverse
    // order, and the scope ends while dialogs still exists.
    DialogsScope scope{&dialogs};

    MainFixture()
    {
        // QFile::copy does not create missing directories, so "bin" has to exist first.
        QDir().mkpath(env.path("bin"));
        QFile::copy(TestEnv::buildDir() + "/Quorvane.scr", env.path("bin/Quorvane.scr"));
        env.writeFile("bin/Quorvane.INI", "PDOXUSRLocation=*\r\nDefaultDatabase=" +
                                              QDir::toNativeSeparators(env.path("DefaultRepo")) + "\r\n");
    }
    // A repository with a marker table to recognise it by; the settings are left as they were.
    QString buildRepository(const QString& relative)
    {
        // Read before the build and written back after it, so a test can build A and then B and
        // still find the setting it had.
        const QString dbPath = ReadSetting(Setting::DBPath);
        const QString dir = QDir::toNativeSeparators(env.path(relative));
        {
            // The block destroys creation and dm before the setting is restored, so the restore
            // has the last word.
            TDM_BDE dm;
            dm.ExeDir = env.path("bin") + "/";
            ::CreateDB creation(dm);
            creation.BuildRepository(dir + "/QuorvaneBaseDB.DB");
            dm.ParadoxDB().Open();
            // Left without rows: hasMarker asks only whether the table exists.
            dm.ParadoxDB().Exec("create table Marker (x integer)");
            dm.CloseAll();
        }
        WriteSetting(Setting::DBPath, dbPath);
        return dir;
    }
    // The window keeps working on the caller's dm, so dm has to outlive it; the tests declare dm
    // before the window, which is then destroyed first. Dialogs that the start itself raises must
    // be scripted before this call.
    std::unique_ptr<TfrmQuorvaneMain> start(TDM_BDE& dm, const QStringList& args = {})
    {
        auto w = std::make_unique<TfrmQuorvaneMain>(dm, env.path("bin/quorvane"), args);
        w->show(); // the show processing runs here
        return w;
    }
    QStringList visibleActions(const TfrmQuorvaneMain& w) const
    {
        // Names are in the order of Actions().all(), so two lists can be compared directly: they
        // differ as soon as one action is shown or hidden.
        QStringList names;
        for (QAction* a : w.Actions().all())
            if (a->isVisible())
                names << a->objectName();
        return names;
    }
    // Tells a repository made by buildRepository from one newly built by the command, which has no
    // such table.
    static bool hasMarker(TDM_BDE& dm) { return dm.ParadoxDB().TableExists("Marker"); }
};

// The creation of a new repository as the command asks for it (the save dialog, then the
// build at the chosen place), and connect and create that do not reach a new repository.
class TestRepositoryCommands : public QObject
{
    Q_OBJECT

private slots:
    void createNewRepositoryAsksAndRemembers();
    void createNewRepositoryCancelled();
    void createNewRepositoryWithoutScript();
    void existingRepositoryReplacedThroughSaveDialog();
    void failedConnectKeepsRepository_data();
    void failedConnectKeepsRepository();
    void failedConnectWithoutRepositoryHidesAgain();
    void failedCreateKeepsRepository();
    void unopenableCommandLineKeepsRemembered_data();
    void unopenableCommandLineKeepsRemembered();
};

void TestRepositoryCommands::createNewRepositoryAsksAndRemembers()
{
    Creation s(true);
    s.dm.DefaultDatabaseDir = s.env.path(QStringLiteral("default/first"));
    const QString target = s.env.path(QStringLiteral("chosen/QuorvaneBaseDB.DB"));
    // Only the chosen directory is made here. The default one is left out on purpose of the check
    // below that CreateNewRepository makes it.
    QDir().mkpath(s.env.path(QStringLiteral("chosen")));
    s.dialogs.expectSaveFile(target);
    QVERIFY(TRepositoryCommands::CreateNewRepository(s.creator));
    QVERIFY_DIALOGS(s.dialogs);
    const FileDialogOptions& asked = s.dialogs.lastFileOptions();
    QCOMPARE(asked.title, QStringLiteral("Define location for a new Quorvane Database!"));
    QCOMPARE(asked.fileName, QStringLiteral("QuorvaneBaseDB.DB"));
    QCOMPARE(asked.defaultSuffix, QStringLiteral("DB"));
    QVERIFY(asked.overwritePrompt);
    // Nothing remembered yet: the dialog starts in the default directory, which it made.
    QCOMPARE(QDir::cleanPath(asked.directory), s.env.path(QStringLiteral("default/first")));
    QVERIFY(QFileInfo(s.env.path(QStringLiteral("default/first"))).isDir());
    QVERIFY(Engine::IsRepository(s.env.path(QStringLiteral("chosen"))));
    // The setting holds the directory, not the file: choosing chosen/QuorvaneBaseDB.DB stores
    // ".../chosen".
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), s.env.path(QStringLiteral("chosen")));
}

void TestRepositoryCommands::createNewRepositoryCancelled()
{
    Creation s(true);
    const QString remembered = s.env.path(QStringLiteral("old/repo"));
    WriteSetting(QString::fromLatin1(Setting::DBPath), remembered);
    // An empty file name stands for a cancelled save dialog.
    s.dialogs.expectSaveFile(QString());
    QVERIFY(!TRepositoryCommands::CreateNewRepository(s.creator));
    QVERIFY_DIALOGS(s.dialogs);
    // With a remembered path the dialog starts in its parent: "old/repo" gives "old", so that a
    // new repository goes beside the remembered one.
    QCOMPARE(QDir::cleanPath(s.dialogs.lastFileOptions().directory), s.env.path(QStringLiteral("old")));
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), remembered);
}

void TestRepositoryCommands::createNewRepositoryWithoutScript()
{
    Creation s(false);
    const QString remembered = s.env.path(QStringLiteral("old/repo"));
    WriteSetting(QString::fromLatin1(Setting::DBPath), remembered);
    const QString target = s.env.path(QStringLiteral("chosen/QuorvaneBaseDB.DB"));
    s.dialogs.expectSaveFile(target).expectMessage(
        QStringLiteral("Quorvane.scr is missing, cannot continue"));
    // A cancelled dialog returns false, but a missing script ends in ESilentAbort after its
    // message. The place is asked for first, so the save dialog is scripted here too.
    QVERIFY_EXCEPTION_THROWN(TRepositoryCommands::CreateNewRepository(s.creator), ESilentAbort);
    QVERIFY_DIALOGS(s.dialogs);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), remembered);
}

void TestRepositoryCommands::existingRepositoryReplacedThroughSaveDialog()
{
    Creation s(true);
    // The one row makes the replacement visible: a count of 0 below can only come from a rebuilt
    // table, not from the old one kept.
    const QString dir = s.OpenRepositoryWithOneRow();
    s.dialogs.expectSaveFile(Engine::DatabaseFileIn(dir));
    QVERIFY(TRepositoryCommands::CreateNewRepository(s.creator));
    QVERIFY_DIALOGS(s.dialogs);
    // A separate engine reads the result from the directory, independent of the state of s.dm.
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 0);
    QCOMPARE(e.IntegrityCheck(), QStringLiteral("ok"));
    QVERIFY(e.IndexExists(QStringLiteral("AutoHash_I")));
}

// The chosen file as it lies in the directory "Stray".
enum class Stray
{
    Missing,
    Text,
    Empty,
    // A database that can be opened but has only the table t, so the refusal has to come from
    // looking at its contents.
    OtherDatabase
};
// Lets Stray travel in a QVariant, which the test data columns and QFETCH need.
Q_DECLARE_METATYPE(Stray)

static QString makeStray(const TestEnv& env, Stray kind)
{
    // Each kind begins as an empty file. Missing deletes it again, Text and OtherDatabase fill it,
    // and Empty needs no branch because it is already done.
    const QString file = env.writeFile("Stray/QuorvaneBaseDB.DB", "");
    if (kind == Stray::Missing)
        QFile::remove(file);
    else if (kind == Stray::Text)
        env.writeFile("Stray/QuorvaneBaseDB.DB", "QuorvaneBaseDB;DBVersion");
    else if (kind == Stray::OtherDatabase) {
        Engine other("other");
        other.SetPath(env.path("Stray"));
        other.OpenOrCreate();
        other.Exec("create table t (x integer)");
        other.Close();
    }
    return QDir::toNativeSeparators(file);
}

void TestRepositoryCommands::failedConnectKeepsRepository_data()
{
    QTest::addColumn<Stray>("kind");
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("file gone") << Stray::Missing << false;
    QTest::newRow("text file") << Stray::Text << false;
    QTest::newRow("empty file") << Stray::Empty << false;
    QTest::newRow("another database") << Stray::OtherDatabase << false;
    // Here A is open through "-DB=" while the setting names B, so the open and the remembered
    // repository differ.
    QTest::newRow("text file, repository from the command line") << Stray::Text << true;
}

void TestRepositoryCommands::failedConnectKeepsRepository()
{
    MainFixture f;
    QFETCH(Stray, kind);
    QFETCH(bool, fromCommandLine);
    const QString a = f.buildRepository("A");
    const QString b = f.buildRepository("B");
    WriteSetting(Setting::DBPath, fromCommandLine ? b : a);
    TDM_BDE dm;
    auto w = f.start(dm, fromCommandLine ? QStringList{"-DB=" + a} : QStringList{});
    // Taken after the start and before the failing command, as the state to return to.
    const QStringList visible = f.visibleActions(*w);
    const QString stray = makeStray(f.env, kind);

    // One box, naming the file; the repository open before stays open and remembered.
    f.dialogs.expectOpenFile({stray}).expectMessage(stray);
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(f.dialogs);
    QCOMPARE(f.dialogs.shown().last().icon, MsgIcon::Error);
    QVERIFY(f.dialogs.shown().last().text.startsWith("Error: "));
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + a);
    QVERIFY(dm.ParadoxDB().IsOpen());
    QCOMPARE(dm.DatabasePath(), a);
    // Both A and B carry the marker; the path above tells them apart, and this shows that the open
    // connection really reaches a built repository and not the stray file.
    QVERIFY(MainFixture::hasMarker(dm));
    QCOMPARE(f.visibleActions(*w), visible);
    QCOMPARE(ReadSetting(Setting::DBPath), fromCommandLine ? b : a);
    // The failed connect must not change where the open repository came from.
    QCOMPARE(dm.UseCommandLineDatabase, fromCommandLine);

    // The next start opens the remembered repository as before, asking nothing.
    w.reset();
    // A second data module started without arguments, so the path comes from the settings alone:
    // the command line row now opens B, the other rows A.
    TDM_BDE next;
    auto again = f.start(next);
    QVERIFY_DIALOGS(f.dialogs);
    QCOMPARE(again->windowTitle(), "Quorvane -  Database : " + (fromCommandLine ? b : a));
}

void TestRepositoryCommands::failedConnectWithoutRepositoryHidesAgain()
{
    MainFixture f;
    // Named in the settings but never created, so the start finds no repository to open.
    const QString gone = QDir::toNativeSeparators(f.env.path("Gone"));
    WriteSetting(Setting::DBPath, gone);
    WriteSetting(Setting::InstallationDate, "earlier");
    TDM_BDE dm;
    auto w = f.start(dm);
    QVERIFY(!dm.ParadoxDB().IsOpen());
    const QStringList visible = f.visibleActions(*w);
    const QString stray = makeStray(f.env, Stray::Text);
    f.dialogs.expectOpenFile({stray}).expectMessage(stray);
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(f.dialogs);
    // Still no repository: the same commands only, the directory and "DBPath" as before.
    QCOMPARE(f.visibleActions(*w), visible);
    QVERIFY(!dm.ParadoxDB().IsOpen());
    // The path stays at "Gone" and does not move to the directory of the refused file.
    QCOMPARE(dm.DatabasePath(), gone);
    QCOMPARE(ReadSetting(Setting::DBPath), gone);
    // Cancelling the dialog leaves that state too.
    f.dialogs.expectOpenFile({});
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(f.dialogs);
    QCOMPARE(f.visibleActions(*w), visible);
}

void TestRepositoryCommands::failedCreateKeepsRepository()
{
    MainFixture f;
    const QString a = f.buildRepository("A");
    WriteSetting(Setting::DBPath, a);
    TDM_BDE dm;
    auto w = f.start(dm);
    const QStringList visible = f.visibleActions(*w);
    // Removed only after the window is up, so just the creation misses the script. The check also
    // proves that the fixture's copy had worked, as removing an absent file fails.
    QVERIFY(QFile::remove(f.env.path("bin/Quorvane.scr")));
    const QString target = QDir::toNativeSeparators(f.env.path("Fresh/QuorvaneBaseDB.DB"));
    QVERIFY(QDir().mkpath(f.env.path("Fresh")));
    f.dialogs.expectSaveFile(target).expectMessage("Quorvane.scr is missing, cannot continue");
    w->Act("ActCreateDB")->trigger();
    QVERIFY_DIALOGS(f.dialogs);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + a);
    QVERIFY(dm.ParadoxDB().IsOpen());
    QVERIFY(MainFixture::hasMarker(dm));
    // An open connection is not enough: the table the window works on has to be active again as
    // well.
    QVERIFY(dm.TableQuorvaneBaseDB->Active());
    QCOMPARE(f.visibleActions(*w), visible);
    QCOMPARE(ReadSetting(Setting::DBPath), a);
}

void TestRepositoryCommands::unopenableCommandLineKeepsRemembered_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::newRow("remembered repository") << true;
    QTest::newRow("nothing remembered") << false;
}

void TestRepositoryCommands::unopenableCommandLineKeepsRemembered()
{
    MainFixture f;
    QFETCH(bool, remembered);
    const QString a = f.buildRepository("A");
    if (remembered)
        WriteSetting(Setting::DBPath, a);
    WriteSetting(Setting::InstallationDate, "earlier");
    const QString stray = makeStray(f.env, Stray::Text);
    const QString strayDir = QDir::toNativeSeparators(f.env.path("Stray"));

    // Scripted before the start, because the refused file is reported while the window is being
    // shown.
    f.dialogs.expectMessage(stray);
    TDM_BDE dm;
    auto w = f.start(dm, {"-DB=" + stray});
    QVERIFY_DIALOGS(f.dialogs);
    // The flag is dropped when the given file cannot be opened, and the start falls back to the
    // remembered repository if there is one.
    QVERIFY(!dm.UseCommandLineDatabase);
    if (remembered) {
        QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + a);
        QVERIFY(MainFixture::hasMarker(dm));
        QCOMPARE(ReadSetting(Setting::DBPath), a);
    } else {
        QVERIFY(!dm.ParadoxDB().IsOpen());
        QVERIFY(w->MyStB->shownText().startsWith("Unable to open Database - "));
        // Compared with the directory, since that is the form in which the setting keeps a path.
        QVERIFY(ReadSetting(Setting::DBPath) != strayDir);
    }
}

QTEST_MAIN(TestRepositoryCommands)
#include "tst_RepositoryCommands.moc"
