#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class Engine;
class QSqlQuery;

// A statement prepared once and run many times with new values (the import's insert): texts
// are cut to their columns as with Engine::Exec, without parsing the statement again.
class PreparedStatement
{
public:
    PreparedStatement(Engine& engine, const QString& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    void SetParam(const QString& name, const QVariant& value); // name without ':'
    // The same by the parameter's position in the statement (0-based), for statements with many.
    void SetParam(int index, const QVariant& value);
    int ParamCount() const { return int(m_names.size()); }
    // The position of a parameter (name without ':'); raises EDatabaseError when there is none.
    int ParamIndex(const QString& name) const;
    int Exec(); // rows affected; raises EDatabaseError ("Key violation" ...)
    QVariant LastInsertId() const;
    // A statement with a result, run again with the current values and read forward only:
    // Next() moves to each row in turn, Value() reads a column (0-based) of the current one.
    void Select();
    bool Next();
    QVariant Value(int column) const;
    // Ends a read before its last row, freeing the statement's read lock (Next does so at the
    // end of the rows).
    void Finish();

private:
    Engine& m_engine;
    QString m_sql;
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_names; // parameters in the statement
    QList<QVariant> m_values;
    QList<int> m_widths;       // char width per parameter, 0: none
    bool m_returnsKey = false; // the insert reads back the row key it stored (a server)
    QVariant m_lastKey;
};
