#pragma once

#include <QObject>

class QAction;
class TfrmDataimporter;
class TfrmFindWay;
class TfrmLimitSelection;
class TfrmMaintainLabels;
class TfrmQuorvaneMain;
class TfrmRootSelect;
class TTreePanel;

// The main window's commands of the relation tree: the root selection, opening, details and
// removal of nodes, and the views of the "Select view" menu. It links the root selection and
// limit windows to the tree panel and the content window's "Add selected relation to tree" to
// the tree, and empties the root selection's type list wherever the lists go stale.
class TTreeCommands : public QObject
{
    Q_OBJECT

public:
    TTreeCommands(TfrmQuorvaneMain& main, TfrmRootSelect& roots, TfrmLimitSelection& limit,
                  TfrmDataimporter& content, TfrmMaintainLabels& labels);

    // "Select a root element ": the root selection window below BitBtnRootSelect; OK builds
    // the chosen row's path, Yes all its relations.
    void AddRootElement();
    // The handler of the five view actions (category "Subset").
    void SelectView(QAction* action);
    // "Find the way to ...": the target chosen in the find-way window for the selected root
    // or entity node; each shortest chain found becomes a new root (the first one, or every
    // one when asked). No chain is an error on the status bar.
    void FindWay();
    // The find-way window, made at its first use.
    TfrmFindWay& FindWayWindow();

    static QString ViewChangeQuestion();

private:
    TTreePanel& panel() const;
    QList<QAction*> viewActions() const;

    TfrmQuorvaneMain& m_main;
    TfrmRootSelect& m_roots;
    QAction* m_ticked = nullptr; // the view action ticked last
    TfrmFindWay* m_findWay = nullptr;
};
