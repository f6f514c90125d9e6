#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

// The program's SQL as text, without a connection: literals and named parameters, the
// mapping of its statements onto the engine's SQL, the columns an insert or update writes,
// and the conditions and orders of keyset paging. What is the same for every engine is
// static here; what differs between engines (how "autoinc" is spelled, where NULL orders)
// is virtual, and each engine's dialect is one subclass (SqliteDialect).

class SqlDialect
{
public:
    virtual ~SqlDialect() = default;

    // ---- Literals and parameters ---------------------------------------------------------
    // Named parameters (":name", without the colon) in the order they first occur, outside
    // literals and quoted names.
    static QStringList ParameterNames(const QString& sql);
    // The statement with each named parameter (":name", outside literals and quoted names)
    // replaced by what replacement gives for its name.
    static QString ReplaceParameters(const QString& sql,
                                     const std::function<QString(const QString&)>& replacement);
    // The value of a parameter in params, looked up first as spelled, then without case;
    // found tells whether there is one.
    static QVariant ParameterValue(const QVariantMap& params, const QString& name, bool* found);

    // ---- Names ---------------------------------------------------------------------------
    // The plain table name of "X.DB" / "x" ("X").
    static QString TableNameOf(const QString& name);
    // A plain name (letters, digits, '_', not beginning with a digit) that may stand in a
    // statement as it is.
    static bool IsIdentifier(const QString& name);
    // A statement that changes the tables or indexes (create, alter, drop).
    static bool IsDefinition(const QString& sql);

    // ---- Writes --------------------------------------------------------------------------
    // Cuts a text to a width (0: no cut) and removes trailing blanks.
    static QString FitText(const QString& text, int width);

    // Which column each value of an insert or update goes to, so that texts can be cut to
    // their width. Literal values become bound parameters for the same reason.
    struct WriteTarget
    {
        QString table;
        QString sql;                           // the statement with literal values replaced by parameters
        QHash<QString, QString> columnOfParam; // lower parameter name -> column
        QVariantMap literals;                  // parameter name -> literal text
    };
    // The write target of "insert into T [(columns)] values (...) [returning C]" or "update T set ...";
    // none for any other statement, or when the values do not match the columns. columnsOf
    // gives the columns of a table for an insert without a column list.
    static std::optional<WriteTarget> ParseWrite(const QString& sql,
                                                 const std::function<QStringList(const QString&)>& columnsOf);

    // ---- Statements ----------------------------------------------------------------------
    // The program's SQL as the engine runs it: "X.DB" table names, "drop index T.I",
    // "autoinc" columns, "collate binary". Literals are left alone.
    QString MapStatement(const QString& sql) const;

    // ---- Keyset paging -------------------------------------------------------------------
    // A condition selecting the rows after (or before) a position in the lexicographic order
    // of columns (the last one unique and never null), binding the position's values under
    // names made from prefix. Null values order as the engine orders them; nullsPossible false
    // promises that no row has a null in the order columns, which allows a faster form.
    virtual QString KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                    bool inclusive, QVariantMap& params,
                                    const QString& prefix = QStringLiteral("k"),
                                    bool nullsPossible = true) const = 0;
    // "order by" text for columns, ascending or descending.
    static QString OrderByText(const QStringList& columns, bool descending);
    // The rows of a select statement from the offset-th on (0-based), in its order.
    virtual QString RowsFrom(const QString& select, int offset) const = 0;
    // Whether the engine orders NULL before every value (else after every value).
    virtual bool NullsOrderFirst() const { return true; }

    // ---- Searches ------------------------------------------------------------------------
    // Texts lo and hi such that every value v of a text column for which
    // lower(substr(v, 1, length of prefix)) = lower(prefix) holds lies in lo <= v < hi, in
    // the column's order, so a search can walk an index from lo and stop at hi. None when the
    // engine's order and lower() do not allow an exact range for this prefix. lowerAsciiOnly:
    // the engine's lower() folds only the letters A to Z, and texts compare by code point.
    virtual std::optional<std::pair<QString, QString>> CaselessPrefixRange(const QString& prefix,
                                                                           bool lowerAsciiOnly) const;

protected:
    // KeysetCondition for an engine that orders NULL before every value (nullsFirst) or after.
    static QString KeysetConditionWithNulls(const QStringList& columns, const QVariantList& values,
                                            bool after, bool inclusive, QVariantMap& params,
                                            const QString& prefix, bool nullsPossible, bool nullsFirst);
    // The column definition that "autoinc" stands for in a create table statement.
    virtual QString AutoIncrementColumn() const = 0;
    // A piece of a create or alter statement outside its literals, with the column types the
    // engine needs in place of the program's ("char(n)"); unchanged by default.
    virtual QString MapColumnTypes(const QString& code) const { return code; }
    // A piece of a statement outside its literals with "collate binary" (texts compared by
    // their bytes, as the repository's columns compare them) as the engine spells it.
    virtual QString MapCollations(const QString& code) const { return code; }
};
