#pragma once

#include <QObject>

class TfrmMaintainLabels;
class TfrmNewRelation;
class TfrmQuorvaneMain;
class TfrmRootSelect;

// The main window's commands of new relations: "Add new relations" shows the new relation
// window below the root button, "Add new relation at the current node" shows it at the node
// under the mouse, preset to that node, and refreshes the node afterwards (a root is built
// anew with all its relations). The window applies the labels when it is hidden.
class TNewRelationCommands : public QObject
{
    Q_OBJECT

public:
    TNewRelationCommands(TfrmQuorvaneMain& main, TfrmNewRelation& window, TfrmRootSelect& roots,
                         TfrmMaintainLabels& labels);

    // ActAddRelations.
    void ShowNewRelation();
    // ActAddRelationAtPosition: the node whose row lies under TreeMousePos.
    void ShowNewRelationAtNode();

private:
    TfrmQuorvaneMain& m_main;
    TfrmNewRelation& m_window;
    TfrmRootSelect& m_roots;
};
