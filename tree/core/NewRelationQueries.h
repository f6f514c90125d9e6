#pragma once

#include "tree/core/ViewFilters.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <utility>

class LazyTableModel;
class RelationInserter;
class TDM_BDE;

// The statements of the new relation window: the type and relation lists (restricted by the
// view's layer), the label names no type or relation uses yet, the highest codes in use, the
// two entity lists (the data module's QBaseDB_AllEntitiesBase and QBaseDB_AllEntitiesTarget)
// with their searches, the description of a target, and the insert itself, which goes through
// InsertRelation of the import so that codes, AutoHash and code table rows come out as an
// import makes them.
class TNewRelationQueries
{
public:
    // (display text, code) in the order read, as the search combos are filled.
    using Entries = QList<std::pair<QString, QString>>;
    // The code of a label name that no type or relation of the repository uses yet.
    static constexpr int NewCode = -1;

    TNewRelationQueries(TDM_BDE& dm, const TViewFilters& view);
    ~TNewRelationQueries();
    TNewRelationQueries(const TNewRelationQueries&) = delete;
    TNewRelationQueries& operator=(const TNewRelationQueries&) = delete;

    // " where " and the layer fragment after its first " and "; empty in the combined view.
    static QString LayerCondition(const TViewFilters& view);

    // ---- Lists -----------------------------------------------------------------------------
    // The types of the layer by long name, in code order.
    Entries Types();
    // The type labels (type_long) of the layer, in name order.
    QStringList TypeLabels();
    // Every relation kind by long name, ordered by short name.
    Entries Relations();
    // Every relation label (rel_long), in name order.
    QStringList RelationLabels();
    // The highest type and relation codes in use (0 without rows); they seed the counters of
    // InsertRelation.
    int MaxSourceType();
    int MaxRelationType();

    // ---- Entity lists ----------------------------------------------------------------------
    // The names of a type as a source or a target of any row, in name order; a type that does
    // not exist yet (NewCode) gives an empty list.
    void OpenSourceEntities(int typeCode);
    void OpenTargetEntities(int typeCode);
    LazyTableModel* SourceEntitiesModel();
    LazyTableModel* TargetEntitiesModel();
    static QStringList EntityKeyColumns();
    // The key of the first name of the list that begins with prefix, letters compared
    // without case; empty when there is none or the list is closed.
    QVariantList LocateSource(const QString& prefix);
    QVariantList LocateTarget(const QString& prefix);
    // The first description stored for the entity as a target; empty when there is none.
    QString TargetDescription(int typeCode, const QString& name);

    // ---- Insert ----------------------------------------------------------------------------
    // Why the names cannot be stored (a line break, ";" or NUL in one of them, which an export
    // would write as other relations); empty when they can.
    static QString RefusedNames(const QString& sourceName, const QString& targetName,
                                const QString& description);
    // InsertRelation with the counters below: a code of NewCode makes a new type or relation.
    // True when the row was stored, false when the relation exists already. Raises
    // EQuorvaneError with RefusedNames when the names cannot be stored.
    bool Insert(int sourceType, const QString& sourceTypeLong, const QString& sourceName, int relation,
                const QString& relationLong, int targetType, const QString& targetTypeLong,
                const QString& targetName, const QString& description);
    // The counters of the new codes (MaxSourceType + 1 is the next type code).
    int& MaxSourceTypeCounter();
    int& MaxRelationTypeCounter();
    RelationInserter& Inserter() { return *m_inserter; }

private:
    TDM_BDE& m_dm;
    const TViewFilters& m_view;
    std::unique_ptr<RelationInserter> m_inserter;
};
