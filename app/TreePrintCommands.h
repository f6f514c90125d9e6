#pragma once

#include "tree/core/PrintTreeWalk.h"

#include <QObject>

class ProgressSink;
class QWidget;
class TfrmQuorvaneMain;

// The main window's commands that keep and print the relation tree: the saved tree file
// ("lotusz.txt" in the current directory), the snapshot of the tree control on the printer,
// the preview or the clipboard, and the walk report of all nodes through the progress window.
class TTreePrintCommands : public QObject
{
    Q_OBJECT

public:
    // progressWindow: the window behind the sink, placed below the root selection button.
    TTreePrintCommands(TfrmQuorvaneMain& main, ProgressSink& progress, QWidget* progressWindow = nullptr);

    void SaveTree();
    void LoadTree();
    // ActPrintWalkPrev (preview) and ActPrintWalk: the progress window below the root
    // selection button, then the walk.
    void PrintWalk(bool preview);

    // The walk of the last print (its matrix lives until the next one).
    const TPrintTreeWalk& LastWalk() const { return m_walk; }

private:
    TfrmQuorvaneMain& m_main;
    ProgressSink& m_progress;
    QWidget* m_progressWindow;
    TPrintTreeWalk m_walk;
};
