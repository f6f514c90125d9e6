#pragma once

#include "app/ImportCommands.h"
#include "app/QuorvaneMain.h"
#include "app/TreeCommands.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "widgets/Progress.h"

// The main window with its progress window, the content and label windows, the root and limit
// windows and their commands, as main() makes them, for the showcases of the main window.
struct ShowcaseWindows
{
    ShowcaseWindows(TDM_BDE& dm, const QString& programPath, const QStringList& arguments)
        : main(dm, programPath, arguments), progress(&main), content(dm, withProgress(progress), &main),
          labels(dm, &main), importCommands(main, content, labels), rootSelect(dm, main.View(), &main),
          limitSelection(dm, &main), treeCommands(main, rootSelect, limitSelection, content, labels)
    {
    }

    TfrmQuorvaneMain main;
    TfrmProgress progress;
    TfrmDataimporter content;
    TfrmMaintainLabels labels;
    TImportCommands importCommands;
    TfrmRootSelect rootSelect;
    TfrmLimitSelection limitSelection;
    TTreeCommands treeCommands;

private:
    // The main window reports through the progress window before the other windows are made.
    TfrmProgress& withProgress(TfrmProgress& p)
    {
        main.SetProgressSink(&p);
        return p;
    }
};
