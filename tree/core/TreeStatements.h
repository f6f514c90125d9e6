#pragma once

#include "tree/core/ViewFilters.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <memory>

class Engine;
class PreparedStatement;

// The statements of the relation tree, their texts under the current view and their prepared
// form: each text is prepared at its first use and then bound anew for every opening. A new
// view makes new texts (the view's type fragments stand in them), so the prepared ones are
// dropped; so are all of them once the connection was closed and opened again.
class TTreeStatements
{
public:
    explicit TTreeStatements(Engine& engine);
    ~TTreeStatements();
    TTreeStatements(const TTreeStatements&) = delete;
    TTreeStatements& operator=(const TTreeStatements&) = delete;

    void SetViewFilters(const TViewFilters& filters);
    const TViewFilters& ViewFilters() const { return m_filters; }

    // The distinct relations of a root built from one row, other than that row's relation
    // (:Source_Name, :Source_Type, :AutoKey, :Relation).
    QString RootForwardGroupsSql() const;
    // The distinct relations by which rows refer to an entity at the root (:Target_name,
    // :Target_Type); also the root's backward groups.
    QString RootBackwardGroupsSql() const;
    // The distinct relations of an entity below the root as a source (:Source_Name,
    // :Source_Type, and :AutoKey when the row the node was read from is left out).
    QString ForwardGroupsSql(bool withoutOwnRow) const;
    // The distinct relations by which rows refer to an entity below the root (:Target_name,
    // :Target_Type).
    QString BackwardGroupsSql() const;
    // The rows of a forward group: AutoKey, Source_Type, Source_Name, Relation, Target_type,
    // Target_Name, Target_Descr (:Source_Name, :Source_Type, :Relation).
    QString ForwardRowsSql() const;
    // The rows of a backward group: AutoKey, Target_type, Target_Name, Source_Type,
    // Source_Name, Relation, Target_Descr (:Target_name, :Target_Type, :Relation).
    QString BackwardRowsSql() const;
    // The descriptions of an entity as a target (:Target_Type, :Target_Name): their least and
    // greatest value, how many rows have one, how many rows there are.
    static QString DescriptionSql();
    // The same for every source of a backward group at once (the parameters of
    // BackwardRowsSql): Target_Type and Target_Name first, by which the rows are grouped.
    QString BackwardRowDescriptionsSql() const;

    // Binds the values to the statement of the text and runs it, positioned before its first
    // row (PreparedStatement::Next); the caller holds it while reading. Raises EDatabaseError.
    std::shared_ptr<PreparedStatement> Select(const QString& sql, const QVariantMap& params);
    // Forgets every prepared statement.
    void Drop();

private:
    Engine& m_engine;
    TViewFilters m_filters;
    QHash<QString, std::shared_ptr<PreparedStatement>> m_prepared;
    quint64 m_openCount = 0; // of the connection the statements were prepared on
};
