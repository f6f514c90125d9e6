#pragma once

#include <QSet>
#include <QString>

class Query;

// What the relation tree asks when opening a relation group would load more than
// TooManyRelations rows: the limit window in the program, a fixed answer in scripts and tests.
class TLimitChooser
{
public:
    enum class Result
    {
        All,      // every row
        Selected, // only the rows whose AutoKey (as text) is in the choice's set
        Cancel    // nothing: the opening is abandoned silently
    };
    struct Choice
    {
        Result result = Result::Cancel;
        QSet<QString> autoKeys; // with Selected
    };

    virtual ~TLimitChooser() = default;
    // rows: an open query over the group's rows (AutoKey, Source_Type, Source_Name, Relation,
    // Target_Type, Target_Name, Target_Descr, with the looked-up l_Source_Type and
    // l_Target_Type), which the chooser may show and move; nameField: its name column,
    // "Target_Name" for a forward group, "Source_Name" for a backward one.
    virtual Choice ChooseRows(Query& rows, const QString& nameField) = 0;
};

// Accepts every row without asking (quorvane-cli, tests).
class TAcceptAllRows : public TLimitChooser
{
public:
    Choice ChooseRows(Query&, const QString&) override { return {Result::All, {}}; }
};
