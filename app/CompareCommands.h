#pragma once

#include <QObject>

class TfrmCompareRepository;
class TfrmQuorvaneMain;

// The main window's "Compare with another repository..." (the comparison window, whose "Add to
// tree" adds a relation to the tree as a new root) and "Save a copy of the repository...".
class TCompareCommands : public QObject
{
    Q_OBJECT

public:
    TCompareCommands(TfrmQuorvaneMain& main, TfrmCompareRepository& window);

    // The handlers of ActCompareRepository and ActSaveCopy.
    void CompareRepository();
    void SaveCopy();

private:
    TfrmQuorvaneMain& m_main;
    TfrmCompareRepository& m_window;
};
