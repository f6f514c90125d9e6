#pragma once

#include <QString>

class CreateDB;
class TfrmQuorvaneMain;

// The main window's commands on the repository as a whole and on the program: connect to an
// existing repository, create a new empty one, repair the index set of the relation table,
// put a launcher for the current repository on the desktop, the help and the about box.
class TRepositoryCommands
{
public:
    explicit TRepositoryCommands(TfrmQuorvaneMain& main) : m_main(main) {}

    // Connects the actions of the categories "DataBase" and "Help" to the commands.
    void ConnectActions();

    // startDir: the open dialog's start directory (a directory dropped on the root selection
    // button); empty: the current repository's directory.
    void ConnectToDb(const QString& startDir = QString());
    void CreateDB();
    void RepairDB();
    // After a repository opened: on the status bar, an import that has the indexes down, or
    // the indexes an interrupted import left missing, with "Repair" offered for them.
    void ReportIndexState();
    void CreateShortcut();
    void Help();
    void HelpContents();
    void HelpTopicSearch();
    void About();

    // The about box's memo: the repository directory and version.
    QString AboutText() const;

    static QString NetworkWarningText();

    // A new repository where the analyst chooses: the save dialog ("Define location for a new
    // Quorvane Database!") starting at the creator's proposal, for a place on a non-local
    // drive the network question, then the creator builds there and remembers it. False when
    // the dialog was cancelled; refusing the question ends with ESilentAbort after the
    // creator's message sink showed why.
    static bool CreateNewRepository(::CreateDB& creator);

    // Before a repository on a server (a connection URL) opens: when its server asks for a
    // password that neither the URL, nor one typed before, nor PGPASSWORD or ~/.pgpass gives,
    // the password dialog asks for it, again after a refused one; it is kept for the session
    // only, and a typed password leaves `repository` without the URL's own. False when the
    // dialog was cancelled; true for a directory.
    static bool ProvideServerPassword(QString& repository);

private:
    void confirmTreeClear(const QString& question);
    void leaveRepository();
    // After a connect or create that did not reach a new repository: the repository open
    // before is open again (wasOpen), or the no-repository state comes back.
    void returnToPrevious(bool wasOpen);

    TfrmQuorvaneMain& m_main;
};
