/*
 * Runs the main window in the test process against repositories built in a temporary directory,
 * with dialog answers queued beforehand. init() lays out the program directory, the settings
 * location and the dialog script; buildRepository() makes marked repositories, and start()
 * constructs and shows a window on a data module. Constructing the window reads the configuration
 * and handles the registration switch, while showing it opens or builds a repository, so tests of
 * the first part alone skip start(). Settings persist within a test, which lets a second window
 * stand for a restart. Outcomes are read from the window title, action visibility, stored settings
 * and the Marker table.
 */
#include "app/MainActions.h"
#include "app/QuorvaneMain.h"
#include "app/RepositoryCommands.h"
#include "base/DesktopLauncher.h"
#include "base/FileTypeRegistration.h"
#include "base/Settings.h"
#include "base/VersionRecord.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/IndexesDown.h"
#include "store/RepositorySchema.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "tree/ui/TreePanel.h"
#include "widgets/AboutBox.h"
#include "widgets/DropTargets.h"
#include "widgets/HelpWindow.h"
#include "widgets/HintDuration.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

// Each test runs the program's start-up as a user's start would: a program directory with the
// creation script and a configuration file, empty per-user settings, the dialogs scripted.
class tst_QuorvaneMain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void firstStartBuildsThenReopens();
    void defaultDirectoryHoldsRepository_data();
    void defaultDirectoryHoldsRepository();
    void firstBuildFailsLeavesInstallationOpen();
    void fatalSessionMessageEndsConfiguration_data();
    void fatalSessionMessageEndsConfiguration();
    void commandLine_data();
    void commandLine();
    void registerSwitch_data();
    void registerSwitch();
    void deletedRepositoryGivesNoRepositoryState();
    void damagedRepositoryIsNamedAtStart();
    void missingIndexesAreToldAndRepaired_data();
    void missingIndexesAreToldAndRepaired();
    void treeIndentSurvivesRestart();
    void closeRequestsCloseViewerPagesFirst();
    void desktopLauncher();
    void desktopLauncherWithoutRepository();
    void connectAsksOnlyWithNodes_data();
    void connectAsksOnlyWithNodes();
    void connectToOtherRepository();
    void droppedDirectoryStartsConnect();
    void createClearsCommandLineRepository();
    void aboutAndLibraryCaptions();
    void helpCommands();
    void hintDuration();

private:
    QString buildRepository(const QString& relative);
    std::unique_ptr<TfrmQuorvaneMain> start(TDM_BDE& dm, const QStringList& args = {});
    QString programPath() const { return m_env->path("bin/quorvane"); }
    QString defaultDir() const { return QDir::toNativeSeparators(m_env->path("DefaultRepo")); }
    static QStringList visibleActions(const TfrmQuorvaneMain& w);

    // The scope is made from a raw pointer to m_dialogs, so it has to go before the dialogs do.
    // cleanup() resets the three in that order, and the declaration order gives the same result if
    // the object is destroyed first.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<DialogsScope> m_scope;
};

// Runs before each test function and again before each data row, so no row sees the settings or
// repositories of another.
void tst_QuorvaneMain::init()
{
    m_env = std::make_unique<TestEnv>();
    // Set before the test touches any setting, so that the per-user data lands below the temporary
    // directory.
    qputenv("APPDATA", m_env->path("appdata").toLocal8Bit());
    QVERIFY(QDir().mkpath(m_env->path("bin")));
    QVERIFY(QFile::copy(TestEnv::buildDir() + "/Quorvane.scr", m_env->path("bin/Quorvane.scr")));
    // DefaultDatabase names a directory that is not created here; a first start has to build it.
    // StatusBarOnPageTop=N gives the tests a value that differs from the window's own default,
    // which shows whether the file was applied.
    m_env->writeFile("bin/Quorvane.INI",
                     "PDOXUSRLocation=*\r\nDefaultDatabase=" + defaultDir() + "\r\nStatusBarOnPageTop=N\r\n");
    DesktopLauncher::SetDesktopDirectory(m_env->path("Desktop"));
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_scope = std::make_unique<DialogsScope>(m_dialogs.get());
}

// Undoes init() in reverse: the dialog scope first, then the process-wide desktop directory and
// APPDATA, and last the directory they pointed into.
void tst_QuorvaneMain::cleanup()
{
    m_scope.reset();
    m_dialogs.reset();
    DesktopLauncher::SetDesktopDirectory(QString());
    qunsetenv("APPDATA");
    m_env.reset();
}

// A repository made as the program makes one, with a marker table to recognise it by; the
// settings are left as they were.
QString tst_QuorvaneMain::buildRepository(const QString& relative)
{
    // Building a repository may change the remembered path, so the old value is kept and written
    // back below. Tests can then build several repositories and choose for themselves which one is
    // remembered.
    const QString dbPath = ReadSetting(Setting::DBPath);
    const QString dir = QDir::toNativeSeparators(m_env->path(relative));
    {
        TDM_BDE dm;
        // No main window exists here to set ExeDir, so it is given by hand, with its trailing
        // slash. It leads to the creation script that init() copied into bin.
        dm.ExeDir = m_env->path("bin") + "/";
        CreateDB creation(dm);
        creation.BuildRepository(dir + "/QuorvaneBaseDB.DB");
        dm.ParadoxDB().Open();
        dm.ParadoxDB().Exec("create table Marker (x integer)");
        // Closed before returning, because callers go on to open, change or delete these files.
        dm.CloseAll();
    }
    WriteSetting(Setting::DBPath, dbPath);
    return dir;
}

// The window works on the caller's dm by reference, so dm has to outlive it. The tests declare dm
// first and the window second, which destroys them in the right order.
std::unique_ptr<TfrmQuorvaneMain> tst_QuorvaneMain::start(TDM_BDE& dm, const QStringList& args)
{
    auto w = std::make_unique<TfrmQuorvaneMain>(dm, programPath(), args);
    w->show(); // the show processing runs here
    return w;
}

QStringList tst_QuorvaneMain::visibleActions(const TfrmQuorvaneMain& w)
{
    QStringList names;
    for (QAction* a : w.Actions().all())
        if (a->isVisible())
            names << a->objectName();
    return names;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
static QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True for a repository from buildRepository() or one marked by the test itself. A repository the
// program has just built has no such table, which is how the tests tell opening from rebuilding.
static bool hasMarker(TDM_BDE& dm)
{
    return dm.ParadoxDB().TableExists("Marker");
}

// The window is constructed but never shown, so the show processing does not run and no repository
// is opened. That is why the title ends after "Database :".
void tst_QuorvaneMain::layout()
{
    TDM_BDE dm;
    TfrmQuorvaneMain w(dm, programPath(), {});
    TTreePanel* panel = w.TreePanel();
    QCOMPARE(w.windowTitle(), "Quorvane -  Database :");
    QCOMPARE(w.minimumWidth(), 573);
    // 700 high at first, but a small screen may have it shorter.
    QVERIFY2(w.minimumHeight() <= 450, qPrintable(QString::number(w.minimumHeight())));
    // Resizing is the real proof: if the layout needed more than 450, the height would stay larger
    // than asked.
    w.resize(w.width(), 450);
    QCOMPARE(w.height(), 450);
    QVERIFY(panel->minimumWidth() >= 565);
    // Looked up by object name, so renaming a widget in the code without its object name passes
    // here, and the reverse fails.
    for (const char* name :
         {"PanelTree", "PanelTop", "UpDownIndent", "BitBtnRootSelect", "BitBtn2", "BitBtn3",
          "BitBtnWM_Drop_ImportToDB", "TreeViewMain", "SplitterEditor", "PageControlEditor", "MyStB"})
        QVERIFY2(w.findChild<QWidget*>(name), name);
    QVERIFY(qobject_cast<TBitBtnWM_Drop*>(panel->BitBtnRootSelect));
    QVERIFY(panel->isAncestorOf(panel->PanelTop));
    QVERIFY(panel->PanelTop->isAncestorOf(panel->BitBtnWM_Drop_ImportToDB));
    QVERIFY(panel->isAncestorOf(panel->TreeViewMain));
    QCOMPARE(panel->GroupBoxNodeDetails->title(), "Node details");
    QCOMPARE(panel->UpDownIndent->toolTip(), "Increase/Decrease tree indentation");
    QCOMPARE(panel->BitBtnRootSelect->text(), "Select a root element ");
    QCOMPARE(panel->BitBtnWM_Drop_ImportToDB->text(), "Import data file(s) to the repository");
    // isHidden() is used because isVisible() is false for all children of a window not yet shown.
    // It tells an explicit hide from a parent that is merely not on screen.
    QVERIFY(w.PageControlEditor->isHidden());
    QVERIFY(w.SplitterEditor->isHidden());
    QVERIFY(!w.StatusBarOnTop()); // StatusBarOnPageTop=N
    // The N of the configuration file is stored as "0".
    QCOMPARE(ReadSetting(Setting::StatusBarOnPageTop), "0");
    QCOMPARE(w.MainMenu->actions().size(), 6);
    QCOMPARE(TfrmQuorvaneMain::HelpContextOf(panel->BitBtn2), 64);
    // The tree's viewport is asked rather than the tree itself, so the lookup must also work for
    // an inner widget. The group box gives 9999, the context whose page the general help command
    // shows in helpCommands().
    QCOMPARE(TfrmQuorvaneMain::HelpContextOf(panel->TreeViewMain->viewport()), 72);
    QCOMPARE(TfrmQuorvaneMain::HelpContextOf(panel->GroupBoxNodeDetails), 9999);
    QCOMPARE(dm.ExeDir, QDir::toNativeSeparators(m_env->path("bin")) + QDir::separator());
    QCOMPARE(dm.DefaultDatabaseDir, defaultDir());

    // The buttons run their actions and follow their state.
    QAction* root = w.Act("ActAddRootElement");
    // The button has no enabled state of its own: it has to follow the action both before and
    // after the change.
    QVERIFY(!panel->BitBtnRootSelect->isEnabled());
    root->setEnabled(true);
    QVERIFY(panel->BitBtnRootSelect->isEnabled());
    int fired = 0;
    // The counter catches a button wired twice as well as one not wired at all, since exactly one
    // trigger is expected.
    connect(root, &QAction::triggered, this, [&] { ++fired; });
    QTest::mouseClick(panel->BitBtnRootSelect, Qt::LeftButton);
    QCOMPARE(fired, 1);
    QVERIFY_DIALOGS(*m_dialogs);
}

// The first start finds no InstallationDate and builds the default repository without asking
// anything. The second finds the date and has to open that same repository.
void tst_QuorvaneMain::firstStartBuildsThenReopens()
{
    {
        TDM_BDE dm;
        auto w = start(dm);
        QVERIFY_DIALOGS(*m_dialogs);
        QVERIFY(QFileInfo::exists(defaultDir() + "/QuorvaneBaseDB.DB"));
        QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + defaultDir());
        QVERIFY(!ReadSetting(Setting::InstallationDate).isEmpty());
        QVERIFY(ReadSetting(Setting::InstallDatabase).isEmpty());
        QVERIFY(w->HiddenActions.isEmpty());
        QVERIFY(visibleActions(*w).contains("ActLoadDatabase"));
        QVERIFY(!w->Act("ActRepairDB")->isVisible());
        QVERIFY(w->TreePanel()->BitBtnRootSelect->acceptDrops());
        // Added after the build, so it survives only if the next start opens the repository
        // instead of making it anew. The window and dm of the first start are destroyed at the end
        // of this block, before the second start.
        dm.ParadoxDB().Exec("create table Marker (x integer)");
    }
    const QString installed = ReadSetting(Setting::InstallationDate);
    TDM_BDE dm;
    auto w = start(dm);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + defaultDir());
    QVERIFY(hasMarker(dm));
    // An unchanged date shows that the second start did not run the installation again.
    QCOMPARE(ReadSetting(Setting::InstallationDate), installed);
}

void tst_QuorvaneMain::defaultDirectoryHoldsRepository_data()
{
    QTest::addColumn<bool>("recreate");
    QTest::newRow("No opens it") << false;
    QTest::newRow("Yes builds anew") << true;
}

void tst_QuorvaneMain::defaultDirectoryHoldsRepository()
{
    QFETCH(bool, recreate);
    // The same directory as defaultDir(). No InstallationDate has been written, so the start takes
    // the first-start path and meets a repository where it wants to build one.
    buildRepository("DefaultRepo");
    m_dialogs->expectMessage("There is already a Quorvane database at location \r\n" + defaultDir() +
                                 "\r\nShould I recreate it ? ",
                             recreate ? MsgButton::Yes : MsgButton::No);
    TDM_BDE dm;
    auto w = start(dm);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().value(0).icon, MsgIcon::Warning);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + QDir::cleanPath(defaultDir()));
    QVERIFY(dm.ParadoxDB().IsOpen());
    // Answer No keeps the marked repository, so the marker is there; answer Yes replaces it and
    // the marker is gone. The base table checked next must exist in both cases, so a bare deletion
    // would not pass as a rebuild.
    QCOMPARE(hasMarker(dm), !recreate);
    QVERIFY(dm.ParadoxDB().TableExists("QuorvaneBaseDB"));
    QVERIFY(!ReadSetting(Setting::InstallationDate).isEmpty());
    QVERIFY(w->HiddenActions.isEmpty());
}

// Without the creation script nothing can be built. The date stays empty, so the installation is
// not recorded as done, and the window comes up in the state without a repository, where
// connecting to another one is still offered.
void tst_QuorvaneMain::firstBuildFailsLeavesInstallationOpen()
{
    QFile::remove(m_env->path("bin/Quorvane.scr"));
    m_dialogs->expectMessage("Quorvane.scr is missing, cannot continue");
    TDM_BDE dm;
    auto w = start(dm);
    QVERIFY_DIALOGS(*m_dialogs);
    QVERIFY(ReadSetting(Setting::InstallationDate).isEmpty());
    QVERIFY(!w->HiddenActions.isEmpty());
    QVERIFY(!w->Act("ActLoadDatabase")->isVisible());
    QVERIFY(w->Act("ActConnectToDb")->isVisible());
}

void tst_QuorvaneMain::fatalSessionMessageEndsConfiguration_data()
{
    QTest::addColumn<bool>("sessionActive");
    QTest::addColumn<QString>("message");
    QTest::newRow("net-file directory cannot be made") << false << "Could not create Paradox Netfiledir at ";
    QTest::newRow("session already active") << true << "Session already active, cannot change NetFiledir";
}

// Both rows stop while the session is being configured, one because the directory cannot be made
// and one because the session is already in use. The only answer offered is Abort, and the
// configuration lines after that point must have no effect.
void tst_QuorvaneMain::fatalSessionMessageEndsConfiguration()
{
    QFETCH(bool, sessionActive);
    QFETCH(QString, message);
    // A directory below a file can never be made.
    const QString netFiles = m_env->path("bin/Quorvane.scr/NetFiles");
    m_env->writeFile("bin/Quorvane.INI", "PDOXUSRLocation=" + netFiles + "\r\nDefaultDatabase=" +
                                             defaultDir() + "\r\nStatusBarOnPageTop=N\r\n");
    TDM_BDE dm;
    // Makes the session active before the window exists, so the window's own attempt is the second
    // one.
    if (sessionActive)
        dm.ConfigureSession("*");
    m_dialogs->expectMessage(message, MsgButton::Abort);
    // The constructor alone reads the configuration; the window does not have to be shown for the
    // message to appear.
    TfrmQuorvaneMain w(dm, programPath(), {});
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().first().buttons, MsgButtons(MsgButton::Abort));
    // Neither the built-in net-file directory nor the rest of the configuration followed.
    QCOMPARE(dm.NetFileDir, sessionActive ? QString("*") : QDir::cleanPath(netFiles));
    QVERIFY(dm.DefaultDatabaseDir.isEmpty());
    // An applied StatusBarOnPageTop=N would have stored "0" and moved the bar from the top, as
    // layout() shows. The missing settings directory checked below means that nothing was stored
    // at all.
    QVERIFY(ReadSetting(Setting::StatusBarOnPageTop) != "0");
    QVERIFY(w.StatusBarOnTop());
    QVERIFY(!QFileInfo::exists(m_env->path("appdata/Ombrix")));
}

void tst_QuorvaneMain::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("opensR"); // else the remembered repository A

    // The rows hold placeholders because the data function runs before init(), when neither the
    // temporary directory nor the repositories exist. commandLine() fills them in.
    QTest::newRow("-DB=file") << QStringList{"-DB=<R>/QuorvaneBaseDB.DB"} << true;
    QTest::newRow("single directory") << QStringList{"<R>"} << true;
    QTest::newRow("-PrJob X.Quorvane") << QStringList{"-PrJob", "<job>"} << true;
    QTest::newRow("-PrJob X.QUORVANE ignored") << QStringList{"-PrJob", "<JOB>"} << false;
    QTest::newRow("missing directory ignored") << QStringList{"-DB=<R>/../nowhere"} << false;
}

// Repository A is remembered and R is named by the arguments. An argument the program accepts
// opens R; one it ignores must fall back to A, not to the default directory.
void tst_QuorvaneMain::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, opensR);

    const QString a = buildRepository("A");
    const QString r = buildRepository("R");
    WriteSetting(Setting::DBPath, a);
    // Any value that is not empty makes this a later start, so the program does not try to install
    // the default repository.
    WriteSetting(Setting::InstallationDate, "earlier");
    const QString job = m_env->writeFile("X.Quorvane", "CommandLineDbDir=" + r + "\r\n");
    const QString upper = m_env->writeFile("Y.QUORVANE", "CommandLineDbDir=" + r + "\r\n");
    // replace() distinguishes case, so <job> and <JOB> lead to different files. Both files name R,
    // which leaves the extension's spelling as the only difference between the two -PrJob rows.
    for (QString& arg : args)
        arg.replace("<R>", r).replace("<job>", job).replace("<JOB>", upper);

    TDM_BDE dm;
    auto w = start(dm, args);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + (opensR ? r : a));
    QCOMPARE(w->JobGiven(), QTest::currentDataTag() == QByteArray("-PrJob X.Quorvane"));
    // The flag marks a repository taken from the command line. It stays false in the rows whose
    // argument is ignored.
    QCOMPARE(dm.UseCommandLineDatabase, opensR);
    // The command line does not change the remembered repository.
    QCOMPARE(ReadSetting(Setting::DBPath), a);
}

void tst_QuorvaneMain::registerSwitch_data()
{
    // An empty argument stands for a start with no switch at all; registerSwitch() then passes an
    // empty list.
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("registers");
    QTest::newRow("-Register-") << "-Register-" << false;
    QTest::newRow("-shell+") << "-shell+" << true;
    QTest::newRow("none") << "" << false;
}

void tst_QuorvaneMain::registerSwitch()
{
    QFETCH(QString, arg);
    QFETCH(bool, registers);
    // An old version, so that the check at the end can see it replaced. The replacement is
    // expected in all three rows, whatever the switch did.
    WriteSetting(Setting::ProgramVersion, "0.0.0.1");
    TDM_BDE dm;
    TfrmQuorvaneMain w(dm, programPath(), arg.isEmpty() ? QStringList{} : QStringList{arg});
    QDir apps(RegistrationDataDir() + "/applications");
    const QStringList entries = apps.entryList({"*.desktop"});
    // A mismatch returns from the test here, so entries.first() below is reached only when there
    // is one entry.
    QCOMPARE(entries.size(), registers ? 1 : 0);
    if (registers) {
        QFile f(apps.filePath(entries.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The program path is quoted so that a path with spaces stays one argument. %f is the
        // desktop-entry code for the file being opened, which arrives after -PrJob.
        QVERIFY(QString::fromUtf8(f.readAll()).contains("Exec=\"" + programPath() + "\" -PrJob %f"));
    }
    QCOMPARE(ReadSetting(Setting::ProgramVersion), VersionInfoValue("FileVersion"));
}

// The remembered repository has disappeared since the last start. The program must say so and
// offer only the commands that make sense without one; it must not build a new repository at the
// old or the default place.
void tst_QuorvaneMain::deletedRepositoryGivesNoRepositoryState()
{
    const QString r = buildRepository("R");
    WriteSetting(Setting::DBPath, r);
    WriteSetting(Setting::InstallationDate, "earlier");
    QVERIFY(QDir(r).removeRecursively());

    TDM_BDE dm;
    auto w = start(dm);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(w->MyStB->shownText(), "Unable to open Database - " + r);
    QCOMPARE(w->MyStB->severity(), int(TMyStatusBar::SevError));
    QVERIFY(!QFileInfo::exists(r)); // nothing was built in its place
    QVERIFY(!QFileInfo::exists(defaultDir()));
    // Visible means in the DataBase or Help category, with ActRepairDB as the exception, because
    // there is nothing to repair. A new action in another category has to be hidden in this state
    // too.
    for (QAction* a : w->Actions().all()) {
        const QString category = TMainActions::Category(a);
        const bool shouldShow =
            (category == "DataBase" || category == "Help") && a->objectName() != "ActRepairDB";
        QVERIFY2(a->isVisible() == shouldShow, qPrintable(a->objectName()));
    }
    QVERIFY(w->HiddenActions.size() > 30);
    QStringList menus;
    // Four of the six menus disappear, which leaves no menu without a usable command.
    for (QAction* m : w->MainMenu->actions())
        if (m->isVisible())
            menus << m->text();
    QCOMPARE(menus, (QStringList{"Database operations", "Help"}));
    QVERIFY(!w->TreePanel()->BitBtnRootSelect->isVisible());

    // Connecting to a repository brings the commands back.
    const QString other = buildRepository("Other");
    m_dialogs->expectOpenFile({other + "/QuorvaneBaseDB.DB"});
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    // The list is empty again once the actions are back. Even so, not every action shows:
    // ActSubset4 and ActTreePreview stay hidden with a repository open, so restoring must not
    // simply show everything.
    QVERIFY(w->HiddenActions.isEmpty());
    QVERIFY(w->Act("ActLoadDatabase")->isVisible());
    QVERIFY(!w->Act("ActSubset4")->isVisible());
    QVERIFY(!w->Act("ActTreePreview")->isVisible());
    for (QAction* m : w->MainMenu->actions())
        QVERIFY2(m->isVisible(), qPrintable(m->text()));
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + other);
}

void tst_QuorvaneMain::missingIndexesAreToldAndRepaired_data()
{
    QTest::addColumn<bool>("importRunning");
    QTest::newRow("left by an interrupted import") << false;
    QTest::newRow("down while an import runs") << true;
}

// Missing indexes have two causes that need opposite advice. With the import mark held they will
// come back by themselves and a repair must not interfere; without it they stay missing until the
// user repairs them.
void tst_QuorvaneMain::missingIndexesAreToldAndRepaired()
{
    QFETCH(bool, importRunning);
    const QString r = buildRepository("R");
    WriteSetting(Setting::DBPath, r);
    WriteSetting(Setting::InstallationDate, "earlier");
    // A second connection to the same repository plays the importing program. It stays open in
    // both rows, and only the held mark tells them apart.
    Engine importer("importer");
    importer.SetPath(r);
    importer.Open();
    IndexesDownMark mark(importer);
    if (importRunning)
        mark.Hold();
    for (const char* index : {"Source_Name_I", "Relation_I", "AutoHash_I"})
        importer.Exec(QStringLiteral("drop index QuorvaneBaseDB.%1").arg(QLatin1String(index)));

    TDM_BDE dm;
    auto w = start(dm);
    QVERIFY_DIALOGS(*m_dialogs);
    QVERIFY(hasMarker(dm));
    QAction* repair = w->Act("ActRepairDB");
    if (importRunning) {
        QCOMPARE(w->MyStB->shownText(),
                 "Indexes are being rebuilt by an import; browsing is slow until it ends");
        QVERIFY(!repair->isVisible());
        // The import rebuilds them when it ends; a repair now is refused.
        repair->setEnabled(true);
        // trigger() does nothing on a disabled action, so the action is enabled first to reach the
        // command's own refusal. The index that is still missing and the unchanged status text
        // show that nothing was rebuilt.
        repair->trigger();
        QVERIFY(!dm.ParadoxDB().IndexExists("Source_Name_I"));
        QCOMPARE(w->MyStB->shownText(),
                 "Indexes are being rebuilt by an import; browsing is slow until it ends");
        // The rest applies only to indexes that no running import will restore.
        return;
    }
    // The whole message in the bar's list (the bar itself cuts it to its width).
    const QString told = w->MyStB->messageList().trimmed();
    // The names come in the program's order, not in the order of the drops above, so the text does
    // not depend on how the indexes were lost.
    QVERIFY2(told ==
                 "- Indexes missing, left by an interrupted import: choose \"Repair a broken DB (Recreate "
                 "index set)\" (AutoHash_I, Source_Name_I, Relation_I); browsing is slow until then",
             qPrintable(told));
    QCOMPARE(w->MyStB->severity(), int(TMyStatusBar::SevWarning));
    QVERIFY(repair->isVisible());
    QVERIFY(repair->isEnabled());
    repair->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    // A finished repair disables its own action, as no index is missing any more.
    QVERIFY(!repair->isEnabled());
    // The whole schema is checked and not just the three dropped indexes, so a repair that lost
    // another one would fail. The marker then shows that the data tables were kept.
    for (const QString& index : Schema::IndexNames())
        QVERIFY2(dm.ParadoxDB().IndexExists(index), qPrintable(index));
    QVERIFY(hasMarker(dm));
}

void tst_QuorvaneMain::damagedRepositoryIsNamedAtStart()
{
    const QString r = buildRepository("R");
    WriteSetting(Setting::DBPath, r);
    WriteSetting(Setting::InstallationDate, "earlier");
    {
        // The damage is done and closed in a block of its own, so the file is at rest before its
        // bytes are read for the comparison.
        TDM_BDE dm;
        dm.SetDatabasePath(r);
        dm.ParadoxDB().Open();
        dm.ParadoxDB().Exec("drop table Types_LDB");
        // An index is dropped as well as the table. Missing indexes alone would lead to the repair
        // offer, so this checks that the missing table takes precedence.
        dm.ParadoxDB().Exec("drop index QuorvaneBaseDB.Source_Name_I");
        QVERIFY(!dm.ParadoxDB().IndexExists("Source_Name_I"));
        dm.CloseAll();
    }
    const QString file = QDir::toNativeSeparators(r + "/QuorvaneBaseDB.DB");
    const QByteArray before = readFile(file);
    // The open names what is missing; rebuilding the indexes cannot bring a table back, so
    // the repository is left as it is and no repair is offered.
    m_dialogs->expectMessage("Error: " + file + " is damaged: table Types_LDB is missing");
    TDM_BDE dm;
    auto w = start(dm);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().value(0).icon, MsgIcon::Error);
    QVERIFY(!dm.ParadoxDB().IsOpen());
    QVERIFY(!w->Act("ActRepairDB")->isVisible());
    // The failed open must also take back any wait cursor it has set.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Compared byte by byte, so even a harmless write during the failed open would show.
    QCOMPARE(readFile(file), before);
}

// The spin box drives the tree's indentation, and the value has to come back through the stored
// settings, since the second window shares nothing else with the first.
void tst_QuorvaneMain::treeIndentSurvivesRestart()
{
    {
        TDM_BDE dm;
        auto w = start(dm);
        QCOMPARE(w->TreePanel()->TreeViewMain->indentation(), 19);
        w->TreePanel()->UpDownIndent->setValue(33);
        QCOMPARE(w->TreePanel()->TreeViewMain->indentation(), 33);
        // Closed as a user closes it. No viewer pages are open, so one request is enough.
        w->close();
    }
    TDM_BDE dm;
    auto w = start(dm);
    QCOMPARE(w->TreePanel()->UpDownIndent->value(), 33);
    QCOMPARE(w->TreePanel()->TreeViewMain->indentation(), 33);
}

// A close request removes the active viewer page and is refused as long as there was a page to
// remove. With three pages it therefore takes four requests to close the window.
void tst_QuorvaneMain::closeRequestsCloseViewerPagesFirst()
{
    TDM_BDE dm;
    auto w = start(dm);
    for (const char* title : {"a.c", "b.c", "c.c"})
        w->PageControlEditor->addTab(new QWidget, title);
    // The page control starts hidden, so it is shown by hand after the tabs are added directly.
    w->PageControlEditor->show();
    // The middle tab is made active. After the first request a.c and c.c remain, so index 1 is
    // c.c; closing the first or last page instead would leave b.c in the list.
    w->PageControlEditor->setCurrentIndex(1);
    QVERIFY(!w->close());
    QCOMPARE(w->PageControlEditor->count(), 2);
    QCOMPARE(w->PageControlEditor->tabText(1), "c.c"); // the active page went
    QVERIFY(!w->close());
    QVERIFY(!w->close());
    QCOMPARE(w->PageControlEditor->count(), 0);
    QVERIFY(w->PageControlEditor->isHidden());
    QVERIFY(w->isVisible());
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
}

// The launcher takes its name from the last part of the repository path: "Repos/One" gives
// "Quorvane Repository One".
void tst_QuorvaneMain::desktopLauncher()
{
    const QString r = buildRepository("Repos/One");
    TDM_BDE dm;
    auto w = start(dm, {r});
    m_dialogs->expectMessage(
        "The icon is created on your desktop, it's name is:\r\n\r\nQuorvane Repository One");
    w->Act("ActCreateShortcut")->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().value(0).icon, MsgIcon::Information);
    const QString launcher = m_env->path("Desktop/Quorvane Repository One.desktop");
    QVERIFY(QFileInfo::exists(launcher));
    // The Exec line is split back into arguments, so the test does not depend on how it is quoted.
    // The result has to be the program and a -DB= option that opens this repository again.
    QCOMPARE(DesktopLauncher::SplitExecLine(DesktopLauncher::ReadKey(launcher, "Exec")),
             (QStringList{programPath(), "-DB=" + r}));
    QCOMPARE(DesktopLauncher::ReadKey(launcher, "Path"), m_env->path("bin"));
    QCOMPARE(DesktopLauncher::ReadKey(launcher, "Comment"), "Quorvane job One");
}

void tst_QuorvaneMain::desktopLauncherWithoutRepository()
{
    // A date without a remembered path: the start neither builds the default repository nor finds
    // one to open.
    WriteSetting(Setting::InstallationDate, "earlier");
    TDM_BDE dm;
    auto w = start(dm);
    w->Act("ActCreateShortcut")->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    QVERIFY(w->MyStB->shownText().startsWith("No repository is open"));
    QVERIFY(QDir(m_env->path("Desktop")).isEmpty());
}

void tst_QuorvaneMain::connectAsksOnlyWithNodes_data()
{
    QTest::addColumn<bool>("withNodes");
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<bool>("connects");
    // No question is expected in this row, so its answer is never used.
    QTest::newRow("empty tree asks nothing") << false << MsgButton::NoButton << true;
    QTest::newRow("nodes, OK") << true << MsgButton::Ok << true;
    QTest::newRow("nodes, Cancel") << true << MsgButton::Cancel << false;
}

// Switching repositories clears the tree, so the program asks first, but only if there is
// something to lose. Cancel must leave the tree, the repository and the title as they were.
void tst_QuorvaneMain::connectAsksOnlyWithNodes()
{
    QFETCH(bool, withNodes);
    QFETCH(MsgButton, answer);
    QFETCH(bool, connects);
    const QString a = buildRepository("A");
    const QString b = buildRepository("B");
    TDM_BDE dm;
    auto w = start(dm, {a});
    if (withNodes) {
        // A root of the repository's one relation row, as the root selection builds it.
        dm.ParadoxDB().Exec("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                            "Target_Type, Target_Name) values ('1;MAIN;1;1;SUB', 1, 'MAIN', 1, 1, 'SUB')");
        Query& row = *dm.QBaseDB_L2;
        // The query object belongs to dm and may hold an earlier statement, so it is closed before
        // it gets new SQL.
        row.Close();
        row.SetSQL("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr "
                   "from quorvanebasedb");
        row.Open();
        w->TreePanel()->AddRootFromRelationQuery(row, TRelationTree::RootMode::AllRows);
        QVERIFY(w->TreePanel()->TreeViewMain->model()->rowCount() == 1);
        m_dialogs->expectMessage(
            "If you connect to a different repository, the tree content will be cleared!\r\n"
            "Press OK if you want to continue",
            answer);
    }
    // The file dialog comes after the question, so it is queued only for the rows that get past
    // it.
    if (connects)
        m_dialogs->expectOpenFile({b + "/QuorvaneBaseDB.DB"});
    int switching = 0;
    connect(w.get(), &TfrmQuorvaneMain::RepositorySwitching, this, [&] { ++switching; });
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    // After a switch the tree is empty in both connecting rows: it was empty from the start, or it
    // was cleared. Only Cancel leaves the node.
    QCOMPARE(w->TreeHasNodes(), !connects);
    // RepositorySwitching is sent once for a switch and not at all for a refused one, so listeners
    // do not drop their state for nothing.
    QCOMPARE(switching, connects ? 1 : 0);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + (connects ? b : a));
    if (connects) {
        QCOMPARE(m_dialogs->lastFileOptions().title, "Search for a Quorvane Database");
        QCOMPARE(m_dialogs->lastFileOptions().fileName, "QuorvaneBaseDB.DB");
        // The dialog opens in the current repository's directory, and the choice then becomes the
        // remembered one. Choosing by hand also ends the command line's hold on the repository.
        QCOMPARE(m_dialogs->lastFileOptions().directory, a);
        QCOMPARE(ReadSetting(Setting::DBPath), b);
        QVERIFY(!dm.UseCommandLineDatabase);
    }
}

void tst_QuorvaneMain::connectToOtherRepository()
{
    const QString a = buildRepository("A");
    TDM_BDE dm;
    auto w = start(dm, {a});
    // Cancelling the dialog changes nothing.
    m_dialogs->expectOpenFile({});
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + a);
    QVERIFY(dm.ParadoxDB().IsOpen());
}

void tst_QuorvaneMain::droppedDirectoryStartsConnect()
{
    const QString a = buildRepository("A");
    const QString b = buildRepository("B");
    TDM_BDE dm;
    auto w = start(dm, {a});
    TBitBtnWM_Drop* root = w->TreePanel()->BitBtnRootSelect;
    m_dialogs->expectOpenFile({b + "/QuorvaneBaseDB.DB"});
    // The drop handler is called directly with a list of paths, so no real drag is needed. A
    // single directory opens the connect dialog in that directory, here b, and not in the current
    // repository's as the menu command does.
    root->OnWMDropFileMessage(root, {b});
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->lastFileOptions().directory, b);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + b);

    // Files, or more than one item, are not a connect request.
    root->OnWMDropFileMessage(root, {b + "/QuorvaneBaseDB.DB"});
    root->OnWMDropFileMessage(root, {a, b});
    QVERIFY_DIALOGS(*m_dialogs);
}

// Creating a repository replaces the one named on the command line. The flag has to be cleared as
// well, or a later run of the show processing could go back to A.
void tst_QuorvaneMain::createClearsCommandLineRepository()
{
    const QString a = buildRepository("A");
    TDM_BDE dm;
    auto w = start(dm, {"-DB=" + a});
    QVERIFY(dm.UseCommandLineDatabase);
    const QString fresh = QDir::toNativeSeparators(m_env->path("Fresh"));
    m_dialogs->expectSaveFile(fresh + "/QuorvaneBaseDB.DB");
    w->Act("ActCreateDB")->trigger();
    QVERIFY_DIALOGS(*m_dialogs);
    QVERIFY(!dm.UseCommandLineDatabase);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + fresh);
    // The new repository comes from the program and not from buildRepository(), so a marker here
    // would mean that A is still open.
    QVERIFY(!hasMarker(dm));
    // The show processing run again later (for example after an import) stays there.
    QVERIFY(w->RunShowProcessing());
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + fresh);
}

void tst_QuorvaneMain::aboutAndLibraryCaptions()
{
    const QString a = buildRepository("A");
    TDM_BDE dm;
    auto w = start(dm, {a});
    QCOMPARE(w->Commands().AboutText(), "Database : " + a + "\r\nDatabase Version : 0.4");
    // The about box shows the same text.
    QString memo;
    // Triggering the action blocks inside the modal box, so the check is queued first and runs in
    // the box's own event loop, where it reads the text and closes the box. If no about box is
    // active the text stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        if (auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget())) {
            memo = about->MemoContent->toPlainText();
            about->close();
        }
    });
    w->Act("HelpAbout")->trigger();
    // The text edit gives line ends back as a single \n, so the \r\n of AboutText() is not
    // expected here.
    QCOMPARE(memo, "Database : " + a + "\nDatabase Version : 0.4");
    QVERIFY_DIALOGS(*m_dialogs);

    // Only dm is changed; the captions of the menu commands have to follow without a refresh from
    // the test.
    dm.SetSourceLib(m_env->path("src"));
    QCOMPARE(w->Act("ActGetSourcelib")->text(), SourceLibCaption(m_env->path("src")));
    dm.SetCommentLib(m_env->path("doc"));
    QCOMPARE(w->Act("ActGetCommentlib")->text(), CommentLibCaption(m_env->path("doc")));
}

void tst_QuorvaneMain::helpCommands()
{
    TDM_BDE dm;
    auto w = start(dm);
    w->Act("ActHelp")->trigger();
    QVERIFY(w->Help().isVisible());
    QCOMPARE(w->Help().CurrentPage(), TfrmHelp::TopicOfContext(9999).file);
    w->Act("HelpTopicSearch1")->trigger();
    // Tab 1 is the search and tab 0 the contents. The search is opened first so that the change
    // back to 0 is a real one.
    QCOMPARE(w->Help().TabsHelp->currentIndex(), 1);
    w->Act("HelpContents1")->trigger();
    QCOMPARE(w->Help().TabsHelp->currentIndex(), 0);
    // The context help of the control that has the focus.
    w->TreePanel()->TreeViewMain->setFocus();
    w->ShowContextHelp();
    // Focus, not the mouse position, decides the page: the tree view has it, so its own topic
    // replaces the general one shown before.
    QCOMPARE(w->Help().CurrentPage(), QString("tree-panel.html"));
}

// The filter gives a widget the common hint time of 10000 ms when its tooltip is requested, unless
// the widget has set its own. The plain button still has Qt's default of -1 and gets 10000; the
// other keeps its 500.
void tst_QuorvaneMain::hintDuration()
{
    THintDuration hints(10000);
    QPushButton own("own");
    own.setToolTip("x");
    own.setToolTipDuration(500);
    QPushButton plain("plain");
    plain.setToolTip("y");
    own.installEventFilter(&hints);
    plain.installEventFilter(&hints);
    for (QWidget* w : {static_cast<QWidget*>(&own), static_cast<QWidget*>(&plain)}) {
        // sendEvent() delivers the event at once and through the installed filter, so the
        // durations can be compared straight after the loop.
        QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(w, &e);
    }
    QCOMPARE(plain.toolTipDuration(), 10000);
    QCOMPARE(own.toolTipDuration(), 500);
}

// These tests create widgets in their own process, so they need the full QApplication that this
// macro sets up.
QTEST_MAIN(tst_QuorvaneMain)
#include "tst_QuorvaneMain.moc"
