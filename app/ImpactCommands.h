#pragma once

#include "tree/core/PrintTreeWalk.h"

#include <QObject>

class TfrmImpactAnalysis;
class TfrmLimitSelection;
class TfrmQuorvaneMain;
class TTreePanel;

// The main window's impact commands: "Impact analysis" for the entity of the selected node,
// and "FWD impact analysis for several selected subnodes" for the targets of one forward
// relation group, chosen in the limit window.
class TImpactCommands : public QObject
{
    Q_OBJECT

public:
    TImpactCommands(TfrmQuorvaneMain& main, TfrmImpactAnalysis& window, TfrmLimitSelection& limit);

    // ActImpactAnal (several false) and the end of PrepareSeveral (true).
    void OpenImpactWindow(bool several);
    // ActImpactMany.
    void PrepareSeveral();

private:
    TTreePanel& panel() const;

    TfrmQuorvaneMain& m_main;
    TfrmImpactAnalysis& m_window;
    TfrmLimitSelection& m_limit;
    TPrintTreeWalk m_walk; // the result tree's walk report
};
