#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>

class Engine;
class PreparedStatement;
class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

// A write statement prepared once on the connection's own handle and run a million times
// with new values (the import's insert): the values are bound straight to the handle by
// position, without a value object per field and without the driver's named binding. Texts
// are cut to their columns as with Engine::Exec. On a database server the statement runs
// through the driver's own prepared statement instead.
class InsertStatement
{
public:
    // Raises EDatabaseError when the statement does not prepare.
    InsertStatement(Engine& engine, const QString& sql);
    ~InsertStatement();
    InsertStatement(const InsertStatement&) = delete;
    InsertStatement& operator=(const InsertStatement&) = delete;

    // The position of a parameter (name without ':'); raises EDatabaseError when there is none.
    int ParamIndex(const QString& name) const;
    // The values of the next run, by position.
    void BindInt(int index, int value);
    // A null text binds as no value.
    void BindText(int index, const QString& value);
    // A text of ASCII characters, given as it is stored (not cut to its column).
    void BindAscii(int index, QByteArrayView value);
    void BindNull(int index);
    // Runs the statement with the bound values; raises EDatabaseError ("Key violation" ...).
    void Exec();

private:
    void checkIndex(int index) const;
    QSqlError lastError() const;
    [[noreturn]] void raise() const;

    Engine& m_engine;
    QString m_sql;
    QList<QString> m_names; // parameters in the statement, in order
    QList<int> m_widths;    // char width per parameter, 0: none
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<PreparedStatement> m_portable; // on a server
    QList<QByteArray> m_texts;                     // the bound texts, per parameter
};
