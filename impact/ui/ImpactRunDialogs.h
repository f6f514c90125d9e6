#pragma once

#include "impact/core/ImpactEngine.h"

// The questions of an impact run, asked through the dialog seam: the view of a window that
// runs analyses, which derives its own reactions from it.
class TImpactRunDialogs : public TImpactRunView
{
public:
    // "Do you really want to break the current processing?" (warning, Yes and No).
    bool ConfirmStop(TImpactEngine& engine) override;
    // The save dialog "Specify a file to save the impact results", in the folder of the file
    // saved last, proposing the start entity's forward result name. Returns the chosen file's
    // folder and remembers the file in LastSavedImpactFile; empty when cancelled.
    QString AskManyOutputFolder(TImpactEngine& engine) override;
};
