#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class Engine;
class PreparedStatement;
struct sqlite3;
struct sqlite3_stmt;

// A read statement prepared once on the connection's own handle and run again and again with
// new values (the impact walk's step): the rows are read straight from the handle, a column at
// a time, without a value object per field and without preparing the text again. On a
// database server the statement runs through the driver's own prepared statement instead.
class ReadStatement
{
public:
    // Raises EDatabaseError when the statement does not prepare.
    ReadStatement(Engine& engine, const QString& sql);
    ~ReadStatement();
    ReadStatement(const ReadStatement&) = delete;
    ReadStatement& operator=(const ReadStatement&) = delete;

    // The values of the next run, by parameter name without ':'; raises EDatabaseError for a
    // name the statement does not have.
    void Bind(const QString& name, int value);
    void Bind(const QString& name, const QString& value);
    // A text given in UTF-8, the database's own encoding; its bytes must stay where they are
    // until the run has ended.
    void BindUtf8(const QString& name, QByteArrayView value);

    // Runs the statement again with the bound values; Next() moves to each row in turn and
    // ends the run (freeing its read lock) after the last one.
    void Select();
    bool Next();
    void Finish();

    // Columns of the current row, 0-based.
    int Int(int column) const;
    qint64 Int64(int column) const;
    // Whether the stored value is an integer / a text (not a number, blob or null); always
    // true on a server, whose columns hold their declared types.
    bool IsInteger(int column) const;
    bool IsText(int column) const;
    // The text as stored (UTF-8), valid until the next call of Next() or Finish().
    QByteArrayView Utf8(int column) const;
    QString Text(int column) const;

    // A read transaction over several runs: one lock and one check of the page cache for
    // all of them instead of one per run. It is begun only when the connection has no
    // transaction of its own and ended by EndSnapshot() or the destructor.
    void BeginSnapshot();
    void EndSnapshot();
    // Whether the connection's texts are UTF-8 and the column of the table compares them by
    // BINARY (memcmp of their bytes), so that rows can be ordered by their stored bytes
    // outside the engine as the engine orders them; false on a server.
    bool ComparesBytes(const char* table, const char* column) const;

private:
    int parameter(const QString& name) const;
    [[noreturn]] void raise() const;

    Engine& m_engine;
    QString m_sql;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::unique_ptr<PreparedStatement> m_portable;             // on a server
    mutable QByteArray m_utf8;                                 // the text Utf8() gave last, on a server
    mutable std::vector<std::pair<QString, int>> m_parameters; // names looked up, with their index
    bool m_running = false;
    bool m_snapshot = false;
};
