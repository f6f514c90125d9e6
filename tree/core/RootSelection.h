#pragma once

#include "tree/core/ViewFilters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <utility>

class LazyTableModel;
class Query;
class TDM_BDE;

// The statements of the root selection window: the base types of the view, the relation kinds
// of a type, the target types in use, and the two lists the analyst picks the root from, the
// source list (the data module's QBaseDB_L1, base names) and the relation list (QBaseDB_L2,
// the rows of the current base name, linked to the source list by Source_Name). The tree
// builds its root from the relation list as the window leaves it.
//
// Codes go into the statements as numbers; names are bound. The view fragments are read at
// every statement, so a view chosen later applies from the next statement on.
class TRootSelection
{
public:
    // (display text, code) in the order read, as the search combos are filled.
    using Entries = QList<std::pair<QString, QString>>;

    TRootSelection(TDM_BDE& dm, const TViewFilters& view);

    // ---- Combo contents --------------------------------------------------------------------
    // The source types of the view that own at least one relation kind, by long name.
    Entries SourceTypes();
    // The relation kinds of a type within the view, by long name.
    Entries RelationsOfType(int typeCode);
    // " and Relation = <code> " for one code, " and Relation in (<codes>) " for several.
    // No codes give an empty fragment (see TargetTypeFragment).
    static QString RelationFragment(const QList<int>& relationCodes);
    // " and Type_Code in (<codes>) " of the target types the type's rows use with those
    // relation kinds; empty when no row uses them. Without relation codes (the type has no
    // relation kind within the view) nothing is read and the fragment is empty: the target
    // list then offers every target type of the view, as for a relation kind no row uses.
    QString TargetTypeFragment(int typeCode, const QList<int>& relationCodes);
    // The target types of the view, restricted by a fragment of TargetTypeFragment, by long name.
    Entries TargetTypes(const QString& typeFragment);

    // ---- The two lists ---------------------------------------------------------------------
    // Opens the source list and the relation list for a base type, optionally one relation
    // kind and one target type (absent: "All relations" / "All targets"), both within the
    // view's target types. Both lists stand on their first row afterwards, and the data module
    // has announced the relation count of that row (BaseRelationCountChanged).
    void OpenLists(int sourceType, std::optional<int> relation, std::optional<int> targetType);
    // Reopens the relation list for one base entity: relation and targetType below 0 do not
    // restrict. The source list is left as it is and drives the relation list again from its
    // next move on.
    void SetRelationListFor(int sourceType, int targetType, int relation, const QString& sourceName);

    // Grid models of the two lists, paged by SourceKeyColumns / RelationKeyColumns. The
    // relation list's model carries the looked-up l_Relation ("Relation") and l_Target_Type
    // ("Target Type").
    LazyTableModel* SourceListModel();
    LazyTableModel* RelationListModel();
    static QStringList SourceKeyColumns();
    static QStringList RelationKeyColumns();

    // Moves the source list to a row of its model (the relation list follows). again: also
    // when the list stands on that row already, its move handlers run once more (a search
    // that finds the current row). False when there is no such row.
    bool MoveSourceListTo(int row, bool again = false);
    // Moves the relation list to the row of its model that holds autoKey (row is where the
    // model shows it, tried first). False when the list holds no such row.
    bool MoveRelationListTo(int row, const QVariant& autoKey);

    // The key of the first row of the source list whose base name / of the relation list
    // whose target name begins with prefix, without regard to letter case; empty when none.
    QVariantList LocateSource(const QString& prefix);
    QVariantList LocateTarget(const QString& prefix);

    // Rows of the relation list (the number "Add all related" is checked against).
    int RelationCount();

private:
    Entries readEntries(const QString& sql, const QVariantMap& params = {});
    void openRelationList(const QString& fragments, const QVariantMap& params);

    TDM_BDE& m_dm;
    const TViewFilters& m_view;
};
