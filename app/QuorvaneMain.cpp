/*
 * Builds the main window, starts it up from the configuration and the command line, and opens a
 * repository in it. The constructor creates the actions, the relation tree and the repository
 * commands, and then the layout that links them, but opens no database. That waits for the first
 * show event, which runs FormShow through RunShowProcessing; the repository commands run the same
 * course again after a switch. HiddenActions carries the no-repository state between
 * HideRepositoryActions and ShowHiddenActions. The rest keeps the panel widths in step with the
 * number of viewer pages, finds help contexts and turns a close request into closing a page while
 * one is open.
 */
#include "app/QuorvaneMain.h"

#include "app/MainActions.h"
#include "app/RepositoryCommands.h"
#include "base/Configuration.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "base/VersionRecord.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/RepositorySchema.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/TreePanel.h"
#include "widgets/AboutBox.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/HelpWindow.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>

namespace {
QString setting(const char* name)
{
    return QString::fromLatin1(name);
}
} // namespace

TfrmQuorvaneMain::TfrmQuorvaneMain(TDM_BDE& dm, const QString& programPath, const QStringList& args,
                                   QWidget* parent)
    : TfrmQuorvaneBaseForm(parent), m_dm(dm), m_programPath(QFileInfo(programPath).absoluteFilePath()),
      m_args(args)
{
    setObjectName(QStringLiteral("frmQuorvaneMain"));
    setWindowTitle(QStringLiteral("Quorvane -  Database :"));
    setMinimumWidth(573);
    resize(1058, 700);
    setSizeGripEnabled(true);

    // These three come before buildLayout, which looks up actions by name, hands the tree to the
    // panel and ends by calling ConnectActions on the commands.
    m_actions = new TMainActions(this);
    m_tree = std::make_unique<TRelationTree>(m_dm, *MyStB, m_acceptAllRows);
    m_commands = std::make_unique<TRepositoryCommands>(*this);
    buildLayout();
    // 700 pixels high by default, but as short as the controls allow on a small screen.
    setMinimumHeight(MainLayout()->totalMinimumSize().height());
    m_dm.SetMessageSink(MyStB);

    // 2, 3. The help is the program's own help window; the controls carry their contexts (the
    // tree panel's its own).
    setProperty("HelpContext", 9999);

    // 4 to 8. Configuration, session directories, default repository directory, status bar.
    readConfiguration();

    // 9. Font for source display.
    readFontSetting();

    // 10. Program version and the job file type.
    const QString version = VersionInfoValue(QStringLiteral("FileVersion"));
    // The options are parsed before the version test because a request to register the file type
    // enters the branch even when the version is unchanged. A new version alone just updates the
    // stored value.
    m_options = StartupOptions::Parse(m_args);
    if (ReadSetting(setting(Setting::ProgramVersion)) != version || m_options.RegisterFileType) {
        if (m_options.RegisterFileType)
            StartupOptions::RegisterJobFileType(m_programPath); // failures are not reported
        WriteSetting(setting(Setting::ProgramVersion), version);
    }

    // 11, 12. Job file or database option.
    m_dm.UseCommandLineDatabase = m_options.UseCommandLineDatabase;
    // Both values are set well before the first show event, where FormShow reads them to choose
    // between the command-line database and the remembered one.
    m_dm.CommandLineDatabaseDir = m_options.CommandLineDbDir;

    // 13.
    m_dm.ExeDir = WithTrailingSeparator(QDir::toNativeSeparators(QFileInfo(m_programPath).absolutePath()));

    // 14. Tree indentation.
    m_treePanel->ReadTreeIndent();

    // 15, 16.
    FitFormToWorkArea(this);
    // No viewer page exists yet, so the pages are hidden and the default width of 1058 gives way
    // to what the tree panel needs. The height stays as fitted to the work area.
    layoutPanels();
    resize(m_treePanel->minimumWidth(), height());

    // The data module announces library captions by signal, and the menu entries show them as
    // their text. FormShow calls GetSourceLib and GetCommentLib long after these connections are
    // made.
    connect(&m_dm, &TDM_BDE::SourceLibCaptionChanged, this,
            [this](const QString& c) { Act("ActGetSourcelib")->setText(c); });
    connect(&m_dm, &TDM_BDE::CommentLibCaptionChanged, this,
            [this](const QString& c) { Act("ActGetCommentlib")->setText(c); });
}

TfrmQuorvaneMain::~TfrmQuorvaneMain()
{
    // The data module is held by reference and outlives this window, while the status bar belongs
    // to the window, so the sink is taken back first. The panel needs its explicit delete because
    // Qt deletes child widgets in the base class destructor, which runs after m_tree and the other
    // members are already gone.
    m_dm.SetMessageSink(nullptr);
    // The panel's model observes the tree: it goes first.
    delete m_treePanel;
    m_treePanel = nullptr;
}

void TfrmQuorvaneMain::buildLayout()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    m_actions->BuildMainMenu(MainMenu);
    MainLayout()->setMenuBar(MainMenu);

    SplitterTree = new QSplitter(Qt::Horizontal, ContentWidget());
    SplitterTree->setObjectName(QStringLiteral("SplitterTree"));
    SplitterTree->setChildrenCollapsible(false);

    // The panel gets everything it needs through this structure, so the actions, the popup and the
    // tree must exist before it is constructed.
    TTreePanel::Links links;
    links.RootSelect = Act("ActAddRootElement");
    links.InspectDB = Act("ActInspectDB");
    links.EditDB = Act("ActEditDB");
    links.ImportToDB = Act("ActLoadDatabase");
    links.TreePopup = m_actions->BuildTreePopup(this);
    // A dropped directory becomes the start directory of the connect dialog and does not connect
    // by itself. It goes through the dispatcher as the menu commands do, and m_commands is looked
    // up at the time of the drop.
    links.DirectoryDropped = [this](const QString& dir) {
        ActionDispatcher::Run(MyStB, [this, dir] { m_commands->ConnectToDb(dir); });
    };
    links.Tree = m_tree.get();
    links.Messages = MyStB;
    m_treePanel = new TTreePanel(links, SplitterTree);
    m_treePanel->WatchKeysOf(this);

    PageControlEditor = new QTabWidget(SplitterTree);
    PageControlEditor->setObjectName(QStringLiteral("PageControlEditor"));
    PageControlEditor->setDocumentMode(true); // button-style tabs
    PageControlEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    // Index 1 is the page control, so extra width goes to the viewer pages and the tree panel
    // keeps its own.
    SplitterTree->setStretchFactor(1, 1);
    // A splitter's handle 1 lies between its first and second widget, so it can be fetched only
    // after both the panel and the page control are in the splitter.
    SplitterEditor = SplitterTree->handle(1);
    SplitterEditor->setObjectName(QStringLiteral("SplitterEditor"));

    PopupMenuViewer = m_actions->BuildViewerPopup(this);
    connect(PageControlEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuViewer->popup(PageControlEditor->mapToGlobal(p)); });

    auto* content = new QHBoxLayout(ContentWidget());
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(SplitterTree);

    AboutBoxDlg = new TAboutBoxDlg(this);
    AboutBoxDlg->setObjectName(QStringLiteral("AboutBoxDlg"));
    AboutBoxDlg->PgmTitle = QStringLiteral("Quorvane II.");
    AboutBoxDlg->Heading = QStringLiteral("Quorvane II.");

    auto* contextHelp = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    contextHelp->setContext(Qt::WindowShortcut);
    connect(contextHelp, &QShortcut::activated, this, &TfrmQuorvaneMain::ShowContextHelp);

    m_commands->ConnectActions();
}

QAction* TfrmQuorvaneMain::Act(const QString& name) const
{
    return m_actions->action(name);
}

// Two kinds of failure are told apart: a bad configuration file still leads through the whole
// method with default values, while a session that cannot be configured leaves it early, with the
// default database directory and the status bar position not set from the configuration.
void TfrmQuorvaneMain::readConfiguration()
{
    Configuration config;
    try {
        config = Configuration::Load(Configuration::FileNameFor(m_programPath));
    } catch (const EQuorvaneError& e) {
        // A bad value in the file: the built-in defaults are used and the analyst told.
        MyStB->ShowError(e.message(), true);
    }
    Configuration::SetCurrent(config);

    // A fatal session message (shown by the data module) ends the configuration here.
    try {
        // The configured location is tried first; if the session has no net file directory after
        // that, the built-in one is used. An exception from either call ends in the handlers
        // below.
        m_dm.ConfigureSession(config.PDOXUSRLocation);
        if (m_dm.NetFileDir.isEmpty())
            m_dm.ConfigureSession(Configuration::DefaultNetFileDirLiteral());
    } catch (const ESilentAbort&) {
        return;
    } catch (const EQuorvaneError& e) {
        MyStB->ShowError(e.message(), true);
        return;
    }

    // Variables are expanded before the blank test, so an entry of only spaces, or one that
    // expands to nothing, also falls back to the built-in directory.
    QString dir = ExpandEnvVars(NativePath(config.DefaultDatabase));
    if (dir.trimmed().isEmpty())
        dir = ExpandEnvVars(Configuration::DefaultDatabaseLiteral());
    // A relative entry is resolved against the current directory, and an absolute one keeps its
    // place. With C:\Work\App current, ..\Db becomes C:\Work\Db.
    m_dm.DefaultDatabaseDir = QDir::toNativeSeparators(
        QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(dir))));

    // The configuration file wins over the stored setting, which is overwritten at each start that
    // gets this far.
    WriteSettingBool(setting(Setting::StatusBarOnPageTop), config.StatusBarOnPageTop);
    PlaceStatusBar(config.StatusBarOnPageTop);
}

void TfrmQuorvaneMain::readFontSetting()
{
    // The font name stands for the whole group: without one the other values are not read and
    // FontDialog1 keeps its defaults.
    const QString name = ReadSetting(setting(Setting::FontName));
    if (name.isEmpty())
        return;
    FontDialog1.name = name;
    FontDialog1.charSet = ReadSettingInt(setting(Setting::FontCharSet), 0);
    FontDialog1.size = ReadSettingInt(setting(Setting::FontSize), 0);
    FontDialog1.height = ReadSettingInt(setting(Setting::FontHeight), 0);
    FontDialog1.bold = ReadSettingBool(setting(Setting::FontBold), false);
    FontDialog1.italic = ReadSettingBool(setting(Setting::FontItalic), false);
    FontDialog1.underline = ReadSettingBool(setting(Setting::FontUnderline), false);
    FontDialog1.strikeOut = ReadSettingBool(setting(Setting::FontStrikeOut), false);
}

void TfrmQuorvaneMain::ShowHiddenActions()
{
    // A QPointer turns null when its action is deleted, hence the test. Emptying the list
    // afterwards makes a second call harmless, so callers need not know whether anything was
    // hidden.
    for (const QPointer<QAction>& a : std::as_const(HiddenActions))
        if (a)
            a->setVisible(true);
    HiddenActions.clear();
}

// ---- Show processing ---------------------------------------------------------------------------

void TfrmQuorvaneMain::FormShow()
{
    // A repository on a server whose password was given nowhere: the password dialog first.
    try {
        // The command-line path is passed by reference and may come back rewritten, which the open
        // below then uses. The remembered path is a local copy, so the stored setting stays as it
        // was. A cancelled password dialog does not stop the start-up here; the open decides.
        if (m_dm.UseCommandLineDatabase) {
            TRepositoryCommands::ProvideServerPassword(m_dm.CommandLineDatabaseDir);
        } else {
            QString remembered =
                ReadSettingDefault(QString::fromLatin1(Setting::DBPath), m_dm.DatabasePath());
            TRepositoryCommands::ProvideServerPassword(remembered);
        }
    } catch (const EQuorvaneError&) {
        // A URL that is not one: the open below reports it.
    }
    // The second call runs only when the plain open fails. It hides the commands that need a
    // repository, and either tries again or builds a first one.
    if (!m_dm.OpenRepository() && !OpenOrInstallRepository())
        MyStB->ShowError(QStringLiteral("Unable to open Database - ") + m_dm.DatabasePath(), false);

    // Everything after the first colon is replaced, so repeated runs do not pile up paths.
    // "Quorvane -  Database : C:\Old\" is cut to "Quorvane -  Database " and then gets ": " and
    // the new path.
    setWindowTitle(TextBeforeFirst(windowTitle(), QStringLiteral(":")) + QStringLiteral(": ") +
                   m_dm.DatabasePath());

    try {
        m_dm.OpenMainTables();
    } catch (const EQuorvaneError& e) {
        // The repair command may be hidden or disabled at this point, so both are undone before
        // the message appears. The silent abort then skips the lookups and the LookupsReloaded
        // signal, as the user has already been told.
        QAction* repair = Act("ActRepairDB");
        repair->setEnabled(true);
        repair->setVisible(true);
        Dialogs::Current().Message(QStringLiteral("Failed to startup \r\nDue to ") + e.message(),
                                   MsgIcon::Error, MsgButton::Ok);
        throw ESilentAbort();
    }

    // The lookups are loaded before LookupsReloaded goes out, because its receivers refill their
    // lists from them. The index check of the repository commands hangs on the same signal.
    m_dm.ReloadLookups();
    m_dm.GetSourceLib();
    m_dm.GetCommentLib();
    emit LookupsReloaded();

    m_treePanel->AcceptDrops();
}

bool TfrmQuorvaneMain::RunShowProcessing()
{
    // Nothing may escape from here: one caller is showEvent, and Qt does not support exceptions
    // passing through its event handlers.
    try {
        FormShow();
        return true;
    } catch (...) {
        ActionDispatcher::ReportCurrentException();
        return false;
    }
}

void TfrmQuorvaneMain::HideRepositoryActions()
{
    for (QAction* a : m_actions->all()) {
        TMainActions::SetHint(a, TMainActions::Hint(a));
        const QString category = TMainActions::Category(a);
        // Only actions visible now are recorded. One hidden for another reason is therefore not
        // revealed later by ShowHiddenActions, and a second call adds no duplicates.
        if (category != QLatin1String("DataBase") && category != QLatin1String("Help") && a->isVisible()) {
            a->setVisible(false);
            HiddenActions << a;
        }
    }
}

bool TfrmQuorvaneMain::OpenOrInstallRepository()
{
    HideRepositoryActions();

    // A repository whose open failed with its message is not tried, and reported, again.
    if (m_dm.OpenFailureShown() || !m_dm.OpenRepository()) {
        // A recorded installation date means a first repository was already set up, so none is
        // built now. The early return leaves the repository actions hidden.
        if (!ReadSetting(setting(Setting::InstallationDate)).isEmpty())
            return false;

        // The directory stored under InstallDatabase comes first, then the default from the
        // configuration. It is created before the build, because the database file goes straight
        // into it.
        QString dir = ReadSetting(setting(Setting::InstallDatabase));
        if (dir.isEmpty())
            dir = m_dm.DefaultDatabaseDir;
        dir = QDir::toNativeSeparators(QDir::cleanPath(dir));
        CreateDB& creation = RepositoryCreation();
        QDir().mkpath(dir);

        const QString file = dir + QDir::separator() + QString::fromLatin1(Schema::DatabaseFileName);
        if (QFileInfo::exists(file)) {
            const MsgButton answer = Dialogs::Current().Message(
                QStringLiteral(
                    "There is already a Quorvane database at location \r\n%1\r\nShould I recreate it ? ")
                    .arg(dir),
                MsgIcon::Warning, MsgButton::Yes | MsgButton::No);
            if (answer == MsgButton::Yes) {
                creation.BuildRepository(file, CreateDB::Existing::Replace);
            } else {
                // Keeping the existing database means adopting it: it becomes the current path and
                // is remembered under DBPath for later starts.
                m_dm.SetDatabasePath(WithTrailingSeparator(dir));
                WriteSetting(setting(Setting::DBPath), m_dm.DatabasePath());
            }
        } else {
            creation.BuildRepository(file);
        }

        WriteSetting(setting(Setting::InstallDatabase), QString());
        // Short date, then long time.
        const QDateTime now = QDateTime::currentDateTime();
        // The date is written only after the build. An exception from the build leaves it unset,
        // so the next start without a repository offers the installation again.
        WriteSetting(setting(Setting::InstallationDate),
                     QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         QLocale().toString(now.time(), QLocale::LongFormat));
        m_dm.OpenRepository();
    }

    ShowHiddenActions();
    return true;
}

CreateDB& TfrmQuorvaneMain::RepositoryCreation()
{
    // Creation happens on first use, and the sink stored by SetProgressSink is handed over then. A
    // sink set later is passed on by SetProgressSink itself, so the two may be called in either
    // order.
    if (!m_createDB) {
        m_createDB = std::make_unique<CreateDB>(m_dm);
        m_createDB->SetMessageSink(MyStB);
        m_createDB->SetProgressSink(m_progress);
        connect(m_createDB.get(), &CreateDB::NetworkWarningShown, this, [this] { NetworkWarned = false; });
    }
    return *m_createDB;
}

void TfrmQuorvaneMain::SetProgressSink(ProgressSink* sink)
{
    m_progress = sink;
    if (m_createDB)
        m_createDB->SetProgressSink(sink);
}

// ---- Tree and viewer pages ---------------------------------------------------------------------

bool TfrmQuorvaneMain::TreeHasNodes() const
{
    return m_treePanel->TreeHasNodes();
}

void TfrmQuorvaneMain::ClearTree()
{
    m_treePanel->ClearTree();
}

void TfrmQuorvaneMain::CloseActiveViewerPage()
{
    const int index = PageControlEditor->currentIndex();
    if (index >= 0) {
        // Removing a tab does not delete its widget, so the page is fetched before the removal and
        // deleted after it. With no pages the current index is -1 and only the layout is checked.
        QWidget* page = PageControlEditor->widget(index);
        PageControlEditor->removeTab(index);
        delete page;
        // The last page gone: the window shrinks back to the tree panel.
        if (PageControlEditor->count() == 0)
            resize(m_treePanel->width(), height());
    }
    layoutPanels();
}

void TfrmQuorvaneMain::layoutPanels()
{
    // While no viewer page exists the tree panel takes the whole client width.
    if (PageControlEditor->count() == 0) {
        // This method only hides. It never shows the pages again when one is added.
        PageControlEditor->hide();
        SplitterEditor->hide();
    }
}

// ---- Help --------------------------------------------------------------------------------------

TfrmHelp& TfrmQuorvaneMain::Help()
{
    // The window is made on the first request and is a child of this one, so Qt deletes it along
    // with the main window.
    if (!m_help)
        m_help = new TfrmHelp(this);
    return *m_help;
}

int TfrmQuorvaneMain::HelpContextOf(const QWidget* w)
{
    // A control without the property yields 0 and passes the search to its parent. A button with
    // none inside a panel set to 120 gives 120; a null widget, as when nothing has the focus,
    // gives 9999.
    for (; w; w = w->parentWidget()) {
        const int context = w->property("HelpContext").toInt();
        if (context > 0)
            return context;
    }
    return 9999;
}

void TfrmQuorvaneMain::ShowContextHelp()
{
    Help().ShowContext(HelpContextOf(focusWidget()));
}

// ---- Window events -----------------------------------------------------------------------------

void TfrmQuorvaneMain::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    if (m_shownOnce)
        return;
    // Show events come again whenever the window is hidden and shown. The flag is set before the
    // processing, since its dialogs run their own event loops and another show event could arrive
    // meanwhile.
    m_shownOnce = true;
    RunShowProcessing();
    m_treePanel->TreeViewMain->setFocus();
}

void TfrmQuorvaneMain::hideEvent(QHideEvent* e)
{
    m_treePanel->StoreTreeIndent();
    TfrmQuorvaneBaseForm::hideEvent(e);
}

void TfrmQuorvaneMain::closeEvent(QCloseEvent* e)
{
    // While pages are visible, each close request takes away just the active one. With three pages
    // open, the fourth request closes the window.
    if (PageControlEditor->isVisible() && PageControlEditor->count() > 0) {
        CloseActiveViewerPage();
        e->ignore();
        return;
    }
    TfrmQuorvaneBaseForm::closeEvent(e);
}

void TfrmQuorvaneMain::resizeEvent(QResizeEvent* e)
{
    TfrmQuorvaneBaseForm::resizeEvent(e);
    // Without pages the tree panel gets the whole splitter width at every resize. With pages open,
    // the splitter shares out the width itself.
    if (PageControlEditor->count() == 0)
        SplitterTree->setSizes({SplitterTree->width(), 0});
}
