#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class EDatabaseError;
class Engine;
class InsertStatement;
class QSqlError;
struct pg_conn;
struct pg_result;

// Rows of one table written by the hundred thousand (the import's rows). On the file engine
// each row goes in at once through the insert prepared on the handle. On a database server
// the rows are held and sent together: copied into a staging table of the session and from
// there into the table in the order they were added. Either way a row whose value of the
// unique column the table holds already, or an earlier row of the writer had, is refused when
// the table has a unique index on that column, so that the first of two equal values is the
// one stored; and the row keys follow the order of the rows stored, without a key for a
// refused one.
class BulkRowWriter
{
public:
    enum class Result
    {
        Stored,  // in the table
        Refused, // its unique value is stored already (or held)
        Held     // kept for Send
    };

    // Raises EDatabaseError when the table or a column does not exist.
    BulkRowWriter(Engine& engine, const QString& table, const QStringList& columns,
                  const QString& uniqueColumn);
    ~BulkRowWriter();
    BulkRowWriter(const BulkRowWriter&) = delete;
    BulkRowWriter& operator=(const BulkRowWriter&) = delete;

    // The values of the next row, by the column's position in the list given. A text is cut
    // to its column's width as Engine::Exec cuts it; a null text is no value.
    void BindInt(int column, int value);
    void BindText(int column, const QString& value);
    // A text of ASCII characters, given as it is stored (not cut to its column).
    void BindAscii(int column, QByteArrayView value);
    void BindNull(int column);
    // Adds the row of the values bound. On the file engine it is stored or refused at once;
    // a failure other than a refusal raises EDatabaseError.
    Result Add();
    // Stores the rows held, in the order they were added, in the caller's transaction (or in
    // one of its own); how many of them were refused. Raises EDatabaseError, a lost
    // connection naming the server; the rows held are then dropped, none of them stored,
    // except when the table refused one row for another reason than its unique value: the
    // rows before that one are stored then, as on the file engine.
    int Send();
    // Rows held for Send.
    int HeldRows() const { return m_heldRows; }
    // Forgets the rows held.
    void Drop();

private:
    void checkColumn(int column) const;
    void prepareServer();
    void readHandle();
    // Runs a statement on the server's connection; raises EDatabaseError when it fails.
    void run(const QByteArray& sql, bool returnsCount = false, int* count = nullptr);
    void copyHeld();
    QSqlError errorOf(pg_result* result) const;
    [[noreturn]] void raise(pg_result* result, const QString& context);
    void sendHeld(int& refused, std::optional<EDatabaseError>& rowFailure);

    Engine& m_engine;
    QString m_table;
    QStringList m_columns;
    int m_unique = -1;                         // position of the unique column
    std::unique_ptr<InsertStatement> m_insert; // the file engine
    QList<int> m_insertIndex;                  // the statement's parameter per column
    // The server.
    pg_conn* m_conn = nullptr;
    quint64 m_openCount = 0; // the engine's OpenCount when m_conn was read
    bool m_refusing = false; // the table has a unique index on the unique column
    QList<int> m_widths;     // char width per column, 0: none
    QList<QByteArray> m_values;
    QList<bool> m_nulls;
    QByteArray m_held; // the rows held, as the server's copy text
    int m_heldRows = 0;
    QSet<QByteArray> m_heldKeys; // unique values of the rows held
    QByteArray m_stage;          // the staging table's name
    QByteArray m_createStage, m_copy, m_moveRows, m_moveRow;
};
