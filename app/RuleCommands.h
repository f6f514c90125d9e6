#pragma once

#include <QObject>

class TfrmCheckRules;
class TfrmQuorvaneMain;

// The main window's "Check rules...": the rules window, whose "Add to tree" adds a violation
// to the tree as a new root, as "Find the way to ..." adds a chain.
class TRuleCommands : public QObject
{
    Q_OBJECT

public:
    TRuleCommands(TfrmQuorvaneMain& main, TfrmCheckRules& window);

    // The handler of ActCheckRules.
    void CheckRules();

private:
    TfrmQuorvaneMain& m_main;
    TfrmCheckRules& m_window;
};
