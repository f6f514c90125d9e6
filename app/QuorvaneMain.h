#pragma once

#include "base/Dialogs.h"
#include "base/StartupOptions.h"
#include "tree/core/LimitChooser.h"
#include "tree/core/ViewFilters.h"
#include "widgets/QuorvaneBaseForm.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class CreateDB;
class ProgressSink;
class QAction;
class QMenu;
class QMenuBar;
class QSplitter;
class QSplitterHandle;
class QTabWidget;
class TAboutBoxDlg;
class TDM_BDE;
class TfrmHelp;
class TMainActions;
class TRelationTree;
class TRepositoryCommands;
class TTreePanel;

// The main window: the tree panel (TTreePanel), the viewer pages beside it, the message
// status bar, the action list with the menus, the start-up from the configuration and the
// command line, the opening of the repository (building a first one on the very first
// start) and the closing. The repository and help commands live in TRepositoryCommands; the
// other commands belong to their subsystems, which connect and enable their actions.
class TfrmQuorvaneMain : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    // programPath: the program file (its directory holds Quorvane.INI and Quorvane.scr);
    // args: the command line without the program name.
    TfrmQuorvaneMain(TDM_BDE& dm, const QString& programPath, const QStringList& args,
                     QWidget* parent = nullptr);
    ~TfrmQuorvaneMain() override;

    TDM_BDE& DM() const { return m_dm; }
    QString ProgramPath() const { return m_programPath; }
    const TStartupOptions& StartupOptions() const { return m_options; }
    bool JobGiven() const { return m_options.JobGiven; }

    // ---- Controls --------------------------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    QSplitter* SplitterTree = nullptr; // holds the tree panel and the viewer pages
    QSplitterHandle* SplitterEditor = nullptr;
    QTabWidget* PageControlEditor = nullptr;
    QMenu* PopupMenuViewer = nullptr;
    TAboutBoxDlg* AboutBoxDlg = nullptr;
    FontChoice FontDialog1; // the font for source display

    TMainActions& Actions() const { return *m_actions; }
    QAction* Act(const QString& name) const;
    TRepositoryCommands& Commands() const { return *m_commands; }

    // ---- State -----------------------------------------------------------------------------
    bool NetworkWarned = false;
    QList<QPointer<QAction>> HiddenActions;
    // Shows the actions of HiddenActions again and empties it.
    void ShowHiddenActions();
    // The no-repository state: hides every visible action outside the categories "DataBase"
    // and "Help" and adds it to HiddenActions.
    void HideRepositoryActions();

    // ---- Show processing -------------------------------------------------------------------
    // Opens the repository (building a first one when there never was one), the main tables
    // and the lookups. Raises ESilentAbort after its message when it cannot.
    void FormShow();
    // FormShow, its failures reported and swallowed. True when the repository is open.
    bool RunShowProcessing();
    // The first-run creation; true when a repository is open afterwards.
    bool OpenOrInstallRepository();
    // The repository creation, made when first needed; it reports to the progress sink.
    CreateDB& RepositoryCreation();
    void SetProgressSink(ProgressSink* sink);
    ProgressSink* Progress() const { return m_progress; }

    // ---- Tree and viewer pages -------------------------------------------------------------
    // The tree panel ("PanelTree"): the buttons, the node details and the relation tree.
    TTreePanel* TreePanel() const { return m_treePanel; }
    // The relation tree the panel shows; it reports to MyStB.
    TRelationTree& Tree() const { return *m_tree; }
    // The current view's fragments, read by the tree and the root selection window; empty
    // (the combined view) at every start.
    TViewFilters& View() { return m_view; }
    bool TreeHasNodes() const;
    void ClearTree();
    // Closes the active viewer page; hides the pages when none is left.
    void CloseActiveViewerPage();

    // ---- Help ------------------------------------------------------------------------------
    TfrmHelp& Help();
    // The help context of a control: its own, else its parents', else the window's.
    static int HelpContextOf(const QWidget* w);
    void ShowContextHelp();

signals:
    // The repository is about to change (connect, create): windows holding its content
    // drop it (the root selection's type list, the content window).
    void RepositorySwitching();
    // The show processing reloaded the lookups: windows caching lists of names refill them.
    void LookupsReloaded();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildLayout();
    void readConfiguration();
    void readFontSetting();
    void layoutPanels();

    TDM_BDE& m_dm;
    QString m_programPath;
    QStringList m_args;
    TStartupOptions m_options;
    TMainActions* m_actions = nullptr;
    TViewFilters m_view;
    // Asked by the tree until the limit window is linked to the panel.
    TAcceptAllRows m_acceptAllRows;
    std::unique_ptr<TRelationTree> m_tree;
    TTreePanel* m_treePanel = nullptr;
    std::unique_ptr<TRepositoryCommands> m_commands;
    std::unique_ptr<CreateDB> m_createDB;
    TfrmHelp* m_help = nullptr;
    ProgressSink* m_progress = nullptr;
    bool m_shownOnce = false;
};
