/*
 * Carries out the commands that connect to, create and repair a repository, write a desktop
 * launcher for it and open the help. Connecting and creating follow one course: confirm the loss
 * of the tree, leave the current repository, ask for a target, open or build it, and let the main
 * window run its show processing again. When that course breaks off, returnToPrevious restores a
 * usable state. Refusals after a message travel as ESilentAbort. The main window holds the shared
 * state, and its LookupsReloaded signal triggers the index check after each successful opening.
 */
#include "app/RepositoryCommands.h"

#include "app/MainActions.h"
#include "app/QuorvaneMain.h"
#include "base/DesktopLauncher.h"
#include "base/Dialogs.h"
#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/ColumnWidening.h"
#include "store/ConnectionUrl.h"
#include "store/CreateDB.h"
#include "store/IndexRebuild.h"
#include "store/IndexesDown.h"
#include "store/RepositorySchema.h"
#include "widgets/AboutBox.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/HelpWindow.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>

void TRepositoryCommands::ConnectActions()
{
    // The helper takes pointers to methods without parameters. ConnectToDb has an optional start
    // directory, and a default argument is not part of a method's type, so it is bound separately
    // below.
    auto bind = [this](const char* name, void (TRepositoryCommands::*command)()) {
        ActionDispatcher::Connect(m_main.Act(QString::fromLatin1(name)), m_main.MyStB,
                                  [this, command] { (this->*command)(); });
    };
    ActionDispatcher::Connect(m_main.Act(QStringLiteral("ActConnectToDb")), m_main.MyStB,
                              [this] { ConnectToDb(); });
    bind("ActCreateDB", &TRepositoryCommands::CreateDB);
    bind("ActRepairDB", &TRepositoryCommands::RepairDB);
    bind("ActCreateShortcut", &TRepositoryCommands::CreateShortcut);
    bind("ActHelp", &TRepositoryCommands::Help);
    bind("HelpContents1", &TRepositoryCommands::HelpContents);
    bind("HelpTopicSearch1", &TRepositoryCommands::HelpTopicSearch);
    bind("HelpAbout", &TRepositoryCommands::About);
    // Every repository opened is looked at for the indexes an import has down or left missing.
    QObject::connect(&m_main, &TfrmQuorvaneMain::LookupsReloaded, &m_main, [this] { ReportIndexState(); });
}

void TRepositoryCommands::ReportIndexState()
{
    IndexState state;
    try {
        state = IndexesDownMark::Probe(m_main.DM().ParadoxDB());
    } catch (const EQuorvaneError&) {
        return; // the catalogue unreadable: the open reported what is wrong
    }
    // A running import is tested first because indexes are expected to be down during it, and
    // offering the repair then would be misleading.
    if (state.importRunning) {
        m_main.MyStB->AddWarning(IndexesDownMark::ImportRunningMessage());
    } else if (state.LeftMissing()) {
        // RepairDB disables its action when it ends, so the action has to be enabled again here
        // for a repository that needs it.
        QAction* repair = m_main.Act(QStringLiteral("ActRepairDB"));
        repair->setEnabled(true);
        repair->setVisible(true);
        m_main.MyStB->AddWarning(IndexesDownMark::MissingMessage(
            state, QStringLiteral("choose \"Repair a broken DB (Recreate index set)\"")));
    }
}

QString TRepositoryCommands::NetworkWarningText()
{
    return QStringLiteral("You are going to connect to a database on a non-local drive. This \r\n"
                          "can cause decreased performance, especially when loading \r\n"
                          "large amount of data. In this case consider importing into a \r\n"
                          "temporary loacal database, and later move it to any final network \r\n"
                          "location.\r\n\r\n"
                          "When using network databases with the intent of changing their \r\n"
                          "content, you should also read carefully the description of the \r\n"
                          "PDOXUSRLocation parameter in the Quorvane.ini file. This can \r\n"
                          "be found in the same directory as Quorvane.exe");
}

void TRepositoryCommands::confirmTreeClear(const QString& question)
{
    // An empty tree asks nothing. Otherwise any answer but OK throws, which stops the calling
    // command before leaveRepository has changed anything.
    if (!m_main.TreeHasNodes())
        return;
    if (Dialogs::Current().Message(question, MsgIcon::Warning, MsgButton::Ok | MsgButton::Cancel) !=
        MsgButton::Ok)
        throw ESilentAbort();
}

void TRepositoryCommands::leaveRepository()
{
    // This drops what the windows show, but does not close the database. That is why a command
    // cancelled later can go on with the same repository. Hidden actions are shown again here, and
    // returnToPrevious hides them if no repository is open in the end.
    m_main.ClearTree();
    emit m_main.RepositorySwitching();
    m_main.ShowHiddenActions();
}

void TRepositoryCommands::ConnectToDb(const QString& startDir)
{
    confirmTreeClear(QStringLiteral("If you connect to a different repository, the tree content will be "
                                    "cleared!\r\nPress OK if you want to continue"));
    leaveRepository();

    TDM_BDE& dm = m_main.DM();
    FileDialogOptions options;
    options.title = QStringLiteral("Search for a Quorvane Database");
    options.filter = QStringLiteral("Quorvane Databases (QuorvaneBaseDB.DB)");
    options.fileName = QString::fromLatin1(Schema::DatabaseFileName);
    // A dropped directory is used as the start unless it is a server URL. The current path takes
    // its place, and if that is a URL too the start directory is cleared, as a file dialog cannot
    // start on a server.
    options.directory = startDir.isEmpty() || ConnectionUrl::IsUrl(startDir) ? dm.DatabasePath() : startDir;
    if (ConnectionUrl::IsUrl(options.directory))
        options.directory.clear();
    options.offerServerUrl = true;
    const FileDialogResult chosen = Dialogs::Current().OpenFile(options);
    if (!chosen.accepted || chosen.file().isEmpty()) {
        // Nothing has been opened or closed yet, so false is passed: a repository still open stays
        // as it is, without new show processing, and its tree remains cleared.
        returnToPrevious(false);
        return;
    }
    const QString file = chosen.file();
    // The dialog may return a server URL instead of a file. The drive check and the conversion
    // from file to directory apply to files alone.
    const bool server = ConnectionUrl::IsUrl(file);

    if (!server && !IsLocalDrive(file)) {
        m_main.NetworkWarned = false;
        if (Dialogs::Current().Message(NetworkWarningText(), MsgIcon::Warning,
                                       MsgButton::Abort | MsgButton::Ignore) == MsgButton::Abort)
            m_main.MyStB->ShowError(
                QStringLiteral("Connect to a database cancelled due to \"Network file\" warning "), false);
    }

    // The chosen repository is remembered only once it has opened; one that cannot be opened
    // (its box names the file) leaves the one before open and remembered.
    // A server's repository is remembered by its URL without the password.
    QString dir = server ? file.trimmed() : QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    // Both values are taken before the attempt to open, because that attempt can change them and
    // the way back depends on them.
    const bool wasOpen = dm.ParadoxDB().IsOpen();
    const QString previous = dm.DatabasePath();
    // The call may rewrite dir, for instance dropping a password the URL held, so the open below
    // must use dir and not the file name from the dialog.
    if (server && !ProvideServerPassword(dir)) {
        returnToPrevious(wasOpen);
        return;
    }
    if (!dm.OpenRepositoryIn(dir)) {
        // The path goes back first, since returnToPrevious may run the show processing, which
        // opens a repository again and puts the path in the title.
        dm.SetDatabasePath(previous);
        returnToPrevious(wasOpen);
        return;
    }
    WriteSetting(QString::fromLatin1(Setting::DBPath), server ? dm.DatabasePath() : dir);
    // Cleared before the show processing, which would otherwise take the command-line database
    // again. On the failure paths above it stays set, so that choice remains in force.
    dm.UseCommandLineDatabase = false;

    m_main.RunShowProcessing();
}

// With wasOpen true the earlier repository is opened again and its lookups reloaded. With false, a
// repository that is still open is left alone, and with none open the window returns to its
// no-repository state.
void TRepositoryCommands::returnToPrevious(bool wasOpen)
{
    TDM_BDE& dm = m_main.DM();
    // "DBPath" and the command-line choice still name the repository open before. Without
    // one (a cancelled dialog, or no repository open) the actions hidden before hide again.
    if (wasOpen)
        m_main.RunShowProcessing();
    else if (!dm.ParadoxDB().IsOpen())
        m_main.HideRepositoryActions();
}

void TRepositoryCommands::CreateDB()
{
    confirmTreeClear(QStringLiteral("the tree content will be cleared!\r\nPress OK if you want to continue"));
    // Read before the build, which closes the open repository; afterwards the answer would be
    // lost.
    const bool wasOpen = m_main.DM().ParadoxDB().IsOpen();
    leaveRepository();
    bool created = false;
    try {
        // There are three outcomes: true after a build, false when the user cancelled a dialog,
        // and an exception for a failure or a declined network warning. The handler restores the
        // earlier repository and rethrows, so the caller still learns of the failure.
        created = CreateNewRepository(m_main.RepositoryCreation());
    } catch (...) {
        // A build that failed (after its message) closed the repository open before.
        returnToPrevious(wasOpen);
        throw;
    }
    if (!created) {
        // A cancelled dialog built nothing and closed nothing, so no new show processing is
        // needed.
        returnToPrevious(false);
        return;
    }
    // As after connecting, the command-line choice must be dropped before the show processing, or
    // the new repository would be passed over.
    m_main.DM().UseCommandLineDatabase = false;
    m_main.RunShowProcessing();
}

// The parameter type needs its leading colons because the method CreateDB of this class hides the
// class of the same name.
bool TRepositoryCommands::CreateNewRepository(::CreateDB& creator)
{
    FileDialogOptions options;
    options.title = QStringLiteral("Define location for a new Quorvane Database!");
    options.fileName = QString::fromLatin1(Schema::DatabaseFileName);
    options.filter = QStringLiteral("Quorvane Databases (QuorvaneBaseDB.DB)");
    options.defaultSuffix = QStringLiteral("DB");
    options.directory = creator.NewRepositoryStartDirectory();
    options.overwritePrompt = true;
    options.offerServerUrl = true;
    const FileDialogResult chosen = Dialogs::Current().SaveFile(options);
    if (!chosen.accepted || chosen.file().isEmpty())
        return false;
    QString target = chosen.file();
    // A server target branches off here, before the drive check, and is built by its own routine
    // once the password is settled.
    if (ConnectionUrl::IsUrl(target)) {
        if (!ProvideServerPassword(target))
            return false;
        creator.BuildServerRepository(target.trimmed());
        return true;
    }

    if (!IsLocalDrive(target)) {
        emit creator.NetworkWarningShown();
        const MsgButton answer = Dialogs::Current().Message(
            QStringLiteral(
                "You are going to create a database on a non-local drive. This \r\ncan cause decreased "
                "performance, "
                "especially when loading \r\nlarge amount of data. In this case consider importing into a "
                "\r\n"
                "temporary loacal database, and later move it to any final network \r\nlocation.\r\n\r\nWhen "
                "using network databases with the intent of changing their \r\ncontent, you should also read "
                "carefully the description of the \r\nPDOXUSRLocation parameter in the Quorvane.ini file. "
                "This can \r\nbe found in the same directory as Quorvane.exe"),
            MsgIcon::Warning, MsgButton::Abort | MsgButton::Ignore);
        // Any answer other than Ignore counts as a refusal, so closing the box does not start a
        // build.
        if (answer != MsgButton::Ignore) {
            const QString text =
                QStringLiteral("Creation of a database cancelled due to \"Network file\" warning ");
            // The creator may have no message sink. The throw below ends the command in that case
            // too.
            if (MessageSink* messages = creator.Messages())
                messages->ShowError(text, false);
            throw ESilentAbort();
        }
    }
    creator.CreateRepositoryAt(target);
    return true;
}

// Returns true when the opening may go ahead and false only when the user cancels the password
// dialog. The argument is both input and output: a local path passes through unchanged, while a
// URL may be replaced by its parsed text. A malformed URL can raise an error in the parsing, which
// FormShow catches.
bool TRepositoryCommands::ProvideServerPassword(QString& repository)
{
    if (!ConnectionUrl::IsUrl(repository))
        return true;
    const ConnectionUrl url = ConnectionUrl::Parse(repository);
    const QString question = QStringLiteral("Password of %1 for the database %2 on the PostgreSQL server %3:")
                                 .arg(url.User().isEmpty() ? QStringLiteral("your user") : url.User(),
                                      url.DatabaseName(), url.ServerName());
    // Asked again after a refused password until the server takes one or the user cancels; a
    // server that cannot be reached is left to the opening, whose message says why.
    for (;;) {
        // Failed also returns true, as another password would not help. After WrongPassword the
        // question is repeated with the refusal in front; a server that merely wants a password
        // gets the plain question.
        const Engine::ServerLogin login = Engine::TryServerLogin(repository);
        if (login == Engine::ServerLogin::Accepted || login == Engine::ServerLogin::Failed)
            return true;
        const std::optional<QString> password = Dialogs::Current().AskPassword(
            login == Engine::ServerLogin::WrongPassword
                ? QStringLiteral("The server did not accept the password.\r\n") + question
                : question);
        if (!password)
            return false;
        // The typed password replaces one the URL held.
        repository = url.Text();
        // The password is stored under the rewritten URL, so the next turn of the loop, which logs
        // in with that same text, can find it.
        ConnectionUrl::RememberPassword(repository, *password);
    }
}

void TRepositoryCommands::RepairDB()
{
    Engine& db = m_main.DM().ParadoxDB();
    // Rebuilt under an import, they would only slow it down; it rebuilds them when it ends.
    if (db.IsOpen() && IndexesDownMark::Probe(db).importRunning) {
        m_main.MyStB->AddWarning(IndexesDownMark::ImportRunningMessage());
        return;
    }
    // Override cursors are stacked in Qt, so each exit after this line must restore exactly once.
    // The return for a running import comes earlier and needs no restoring.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // An older repository gets the name columns of a new one first: the widening builds
        // the table anew, and the rebuild that follows checks its indexes.
        for (const ColumnWidening& w : WidenRepositoryColumns(m_main.DM()))
            m_main.MyStB->AddInfo(w.Message());
        IndexRebuild::Repair(m_main.DM().ParadoxDB());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        // The action is switched off after a failed repair as well. The next show processing
        // enables it again if the tables will not open or indexes are missing.
        m_main.Act(QStringLiteral("ActRepairDB"))->setEnabled(false);
        throw;
    }
    QApplication::restoreOverrideCursor();
    m_main.Act(QStringLiteral("ActRepairDB"))->setEnabled(false);
}

void TRepositoryCommands::CreateShortcut()
{
    // The launcher is written for the repository current at this moment. Connecting to another one
    // later does not alter it.
    const QString dir = m_main.DM().DatabasePath();
    // A launcher for no repository would start the program on nothing.
    if (dir.isEmpty() || !Engine::IsRepository(dir))
        m_main.MyStB->ShowError(QStringLiteral("No repository is open, so no icon can be created for it"),
                                false);
    DesktopLauncher::Write(DesktopLauncher::DesktopDirectory(), m_main.ProgramPath(), dir);
    Dialogs::Current().Message(QStringLiteral("The icon is created on your desktop, it's name is:\r\n\r\n") +
                                   DesktopLauncher::LauncherTitle(dir),
                               MsgIcon::Information, MsgButton::Ok);
}

void TRepositoryCommands::Help()
{
    // The same context the main window carries and HelpContextOf falls back to, so this opens the
    // general help whatever control has the focus.
    m_main.Help().ShowContext(9999);
}

void TRepositoryCommands::HelpContents()
{
    m_main.Help().ShowContents();
}

void TRepositoryCommands::HelpTopicSearch()
{
    m_main.Help().ShowTopicSearch();
}

QString TRepositoryCommands::AboutText() const
{
    return QStringLiteral("Database : ") + m_main.DM().DatabasePath() + QStringLiteral("\r\n") +
           QStringLiteral("Database Version : ") + m_main.DM().GetDatabaseVersion();
}

void TRepositoryCommands::About()
{
    // The text is built at each opening, so the box names the repository connected now, with its
    // version, and not the one from start-up.
    m_main.AboutBoxDlg->MemoContent = AboutText();
    m_main.AboutBoxDlg->Execute(&m_main);
}
