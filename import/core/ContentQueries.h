#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Query;
class TDM_BDE;

// The statements of the repository content window on the relation table: the labels of its
// filter lists, its filter, the search of a row by the beginning of a name, a row by its
// AutoKey, the deletion of rows and the row added to the tree (the exports of the window are
// export_core's). The filter is the one of the data module's TableQuorvaneBaseDB, whose model
// the window's grid shows; rows are searched and read in the order of the key columns the
// caller passes (the grid's order, its unique key last), within that filter.
class ContentQueries
{
public:
    explicit ContentQueries(TDM_BDE& dm);

    // ---- Filter lists --------------------------------------------------------------------------
    struct CodeLabel
    {
        QString code;
        QString label;
    };
    // Every type of Types_LDB / relation of Relations_LDB once, with its long name, by long name.
    QList<CodeLabel> TypeLabels();
    QList<CodeLabel> RelationLabels();

    // ---- Filter ----------------------------------------------------------------------------
    // The codes chosen in the three lists and the names of the current row to filter by; an
    // unset one does not filter.
    struct FilterChoice
    {
        std::optional<int> sourceType = std::nullopt;
        std::optional<int> relation = std::nullopt;
        std::optional<int> targetType = std::nullopt;
        std::optional<QString> sourceName = std::nullopt;
        std::optional<QString> targetName = std::nullopt;
    };
    // Sets the filter of TableQuorvaneBaseDB (nothing chosen: every row). The values are bound,
    // so a name holding any character, the apostrophe too, filters as it is.
    void ApplyFilter(const FilterChoice& choice);

    // ---- Rows ------------------------------------------------------------------------------
    // The key values (in the order of keyColumns) of the first row, in that order and within
    // the filter, whose base name (target name when byTarget) begins with prefix, letters
    // compared without case. Empty when there is none.
    QVariantList LocateKey(const QString& prefix, bool byTarget, const QStringList& keyColumns);
    // The key values of the row holding autoKey; empty when there is none.
    QVariantList KeyOfAutoKey(const QVariant& autoKey, const QStringList& keyColumns);
    // Deletes the rows by AutoKey in transactions committed about once a second: rows deleted
    // before a failure stay deleted.
    void DeleteRows(const QVariantList& autoKeys);

    // "Add selected relation to tree": QBaseDB_L2 opened on the row holding autoKey.
    Query& OpenRelationRow(const QVariant& autoKey);

    // The index a click on the title of a column orders by: the one on the field's column,
    // the lookup columns ("l_Source_Type") by their stored one. Empty when there is none.
    static QString IndexForField(const QString& field);

private:
    TDM_BDE& m_dm;
};
