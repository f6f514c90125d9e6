#pragma once

#include "store/SqlDialect.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

// The engine adapter. A repository is a directory holding one database file; an Engine is
// one connection to such a directory. Every statement of the program goes through it: it
// speaks the program's SQL (tables named "X.DB", "drop index T.I", char(n) columns cut to
// their width, "Key violation" on a unique index) and hides the database engine underneath.
// Everything specific to that engine stays inside the store: its connection, pragmas,
// catalogue, page size, journal mode and locking in Engine.cpp, the text of its SQL in its
// SqlDialect (SqliteDialect), so that another engine is one more dialect and one more
// implementation of these.
//
// Failures raise EDatabaseError with the engine's message; a failure that concerns the
// repository as a whole (cannot open, not a database, read-only, locked) names its file.

class LazyTableModel;
class ConnectionUrl;

// Options of RecreateTable, by their names, with decimal text values ("BLOCK SIZE" = "4096").
using TableOptions = QMap<QString, QString>;
namespace TableOption {
inline constexpr const char* Level = "LEVEL";
inline constexpr const char* BlockSize = "BLOCK SIZE";
inline constexpr const char* FillFactor = "FILL FACTOR";
} // namespace TableOption

class Engine
{
public:
    // The connection name is made unique when another Engine already uses it, so several
    // repositories (and tests) can be open side by side.
    explicit Engine(const QString& connectionName);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    QString ConnectionName() const { return m_connectionName; }

    // The directory (PATH), or the connection URL of a repository on a PostgreSQL server
    // (ConnectionUrl), kept without its password. Changing it closes the connection.
    QString Path() const { return m_path; }
    void SetPath(const QString& directory);
    // Path + separator + FileName().
    QString DatabaseFile() const;
    // The database file's name in the directory: "QuorvaneBaseDB.DB", unless a builder works on
    // a file that becomes the repository only once it is complete. Changing it closes the
    // connection.
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name);
    static QString DatabaseFileIn(const QString& directory);
    static bool IsRepository(const QString& directory);
    // How the server of a connection URL takes the login: accepted, refused for want of a
    // password (none in the URL, none given before, none in PGPASSWORD or ~/.pgpass), refused
    // for a wrong password, or not reached at all (the opening then says why).
    enum class ServerLogin
    {
        Accepted,
        NoPassword,
        WrongPassword,
        Failed
    };
    static ServerLogin TryServerLogin(const QString& url);
    // Deletes the database file of a repository with the engine's companion files (journal,
    // write-ahead log). No connection may be open on it. False when a file stays.
    static bool RemoveRepositoryFiles(const QString& directory);
    // The same for any database file.
    static bool RemoveDatabaseFiles(const QString& file);
    // The engine's companion files of a database file that exist now.
    static QStringList CompanionFiles(const QString& file);

    // Opens the database file of an existing repository. A missing file, a file that is not
    // a database, a database that is not a repository (HoldsRepository), or a file that
    // cannot be read raise EDatabaseError naming the file, and nothing is written. A
    // repository that cannot be written opens read-only.
    void Open();
    // Opens the database file, creating it (not its directory) when missing.
    void OpenOrCreate();
    void Close();
    // Closes the connection leaving the database file whole by itself, its write-ahead log
    // played into it and gone, so that the file can be renamed or moved.
    void CloseSelfContained();
    bool IsOpen() const;
    // Whether the open database is a repository, by reading its catalogue only: it holds the
    // relation table and a version table with its version row, or, as before the version
    // table existed, the relation table and the four code tables.
    bool HoldsRepository();
    // What a repository lacks of its tables and columns ("table Relation_Code is missing"),
    // empty when nothing. A repository at an older version lacks only the columns of the
    // version steps above it; one from before the version table, all of them.
    QString MissingRepositoryPart();
    bool IsReadOnly() const { return m_readOnly; }
    // How often the connection was opened: closing it ends every statement prepared on it, so
    // a holder of prepared statements prepares them anew when the count moved on.
    quint64 OpenCount() const { return m_openCount; }

    // Where the engine puts its temporary files (sorts, large results) from the next open of
    // any connection on: the session's private directory. Empty: the system's default.
    static void SetTemporaryDirectory(const QString& directory);
    static QString TemporaryDirectory();

    // How long a statement waits for another user's lock before it fails (milliseconds).
    // Applies at the next open; default 5000.
    void SetBusyTimeout(int ms) { m_busyTimeout = ms; }
    int BusyTimeout() const { return m_busyTimeout; }
    // How long a writer on a server waits for the turn another writer holds (milliseconds;
    // never less than the busy timeout); default a minute.
    void SetWriterWait(int ms) { m_writerWait = ms; }
    // "wal" on local drives, "delete" on other drives (only meaningful while open).
    QString JournalMode();
    // Puts back the journal mode the file had before this connection opened it, for a command
    // that failed: it leaves the file as it found it (nothing happens while another user
    // holds the file).
    void RestoreJournalMode();

    // ---- Statements ------------------------------------------------------------------------
    // Runs a statement without a result (after the dialect mapping). Returns rows affected.
    int Exec(const QString& sql, const QVariantMap& params = {});
    // Runs a statement and returns all rows (small results only: lookups, counts).
    QList<QSqlRecord> SelectAll(const QString& sql, const QVariantMap& params = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant SelectValue(const QString& sql, const QVariantMap& params = {});
    // A prepared, executed statement positioned before its first row (forward only). For
    // classes of the store that iterate large results; others use Query.
    QSqlQuery Execute(const QString& sql, const QVariantMap& params = {});
    // The same for a result read while other statements run on the connection (the rows of a
    // Query): on a server its rows are fetched at once.
    QSqlQuery ExecuteBuffered(const QString& sql, const QVariantMap& params = {});

    // Named parameters (":name", without the colon) in the order they first occur, outside
    // literals and quoted names.
    static QStringList ParameterNames(const QString& sql) { return SqlDialect::ParameterNames(sql); }

    // The program's SQL as the engine runs it: "X.DB" table names, "drop index T.I",
    // "autoinc" columns. Literals are left alone.
    QString MapStatement(const QString& sql) const;

    // ---- Transactions ----------------------------------------------------------------------
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }
    // A number that changes whenever another connection (another program, or another
    // Engine in this one) has committed to the database since it was last asked; this
    // connection's own commits leave it alone. Read inside a write transaction, it tells
    // whether what this connection read before still stands.
    qint64 DataVersion();
    // Changes whenever any connection, this one included, has changed a row or the schema
    // since it was last read; empty where the engine tells no such thing (a server).
    QString ChangeStamp();
    // Whether this connection reads a state of the database of its own, one that a new
    // connection would not see: inside a transaction, or (on the file engine) while one of its
    // statements has begun reading and has not reached its end.
    bool HoldsSnapshot() const;

    // ---- Catalogue -------------------------------------------------------------------------
    bool TableExists(const QString& table);
    bool IndexExists(const QString& index);
    QStringList TableNames();
    // Column names in table order (empty when the table does not exist).
    QStringList ColumnNames(const QString& table);
    // Width of a char(n) column as the table declares it; 0 for any other column.
    int CharWidth(const QString& table, const QString& column);
    // The indexed column(s) of an index, empty when there is no such index.
    QStringList IndexColumns(const QString& index);
    // The plain table name of "X.DB" / "x" ("X").
    static QString TableNameOf(const QString& name) { return SqlDialect::TableNameOf(name); }
    // The unique row key of a table: AutoKey where the table has one, else the engine's own.
    QString RowKeyColumn(const QString& table);

    // A value as it is bound: on a server a truth value is stored as 1 or 0 in its integer
    // column, as the file engine stores it.
    QVariant ServerValue(const QVariant& value) const
    {
        return m_server && value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value;
    }
    // Cuts a text to the width of its char(n) column and removes trailing blanks; other
    // values pass unchanged.
    QVariant FitValue(const QString& table, const QString& column, const QVariant& value);
    static QString FitText(const QString& text, int width) { return SqlDialect::FitText(text, width); }

    // Makes the table anew and empty with the same columns (its indexes go with it). The
    // options "LEVEL", "BLOCK SIZE" and "FILL FACTOR" map onto the engine's storage settings.
    void RecreateTable(const QString& table, const TableOptions& options);
    // Makes char(n) columns of a table wider (column -> new width), keeping its rows, their
    // keys and the indexes on it, in one transaction (or in the one that runs).
    void WidenCharColumns(const QString& table, const QHash<QString, int>& widths);
    // Result of the engine's own consistency check ("ok" when sound).
    QString IntegrityCheck();
    // Lets the engine measure a table and its indexes, so that a statement on two columns
    // uses the selective index (a name) rather than the first one (a type code). Run after
    // indexes were made.
    void UpdateStatistics(const QString& table);
    // The page size the database file uses, in bytes.
    int PageSize();
    // The connection's page cache, in KiB: larger for a run that writes a large table and
    // its unique index (the file engine; a server keeps its own buffers), and back to
    // DefaultPageCacheKiB after it.
    static constexpr int DefaultPageCacheKiB = 65536;
    // The most of a repository on a local drive that is read through a mapping of its file.
    static constexpr qint64 MappedBytes = qint64(16) << 30;
    void SetPageCacheKiB(int kib);

    // Keyset paging, as SqlDialect::KeysetCondition and SqlDialect::OrderByText say.
    QString KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                            bool inclusive, QVariantMap& params, const QString& prefix = QStringLiteral("k"),
                            bool nullsPossible = true) const;
    static QString OrderByText(const QStringList& columns, bool descending)
    {
        return SqlDialect::OrderByText(columns, descending);
    }
    // Whether NULL orders before every value, as SqlDialect::NullsOrderFirst says.
    bool NullsOrderFirst() const { return m_dialect->NullsOrderFirst(); }
    // The rows of a select statement from the offset-th on, as SqlDialect::RowsFrom says.
    QString RowsFrom(const QString& select, int offset) const;
    // The range of a text column a caseless prefix search may be bounded by, as
    // SqlDialect::CaselessPrefixRange says for this connection; none when it would not be exact.
    std::optional<std::pair<QString, QString>> CaselessPrefixRange(const QString& prefix);

    // The underlying Qt connection, for the models of the store.
    QSqlDatabase Database() const;
    // Whether the repository is on a PostgreSQL server (Path is a connection URL).
    bool IsServer() const { return m_server != nullptr; }
    // Whether the server's connection was lost (a statement or a commit failed for it) since
    // it was last opened: its transaction is gone, and a caller finishing a run leaves the
    // rest alone rather than connect again for it.
    bool ConnectionLost() const { return m_lost; }
    // Runs a prepared statement of the store. On a server a failing statement inside a
    // transaction leaves the transaction usable, as the file engine does: the failure
    // undoes that statement only.
    bool ExecPrepared(QSqlQuery& query);
    // Before a statement goes to the connection: raises the lost connection when the driver
    // closed a server's connection by itself (its transaction went with it).
    void CheckConnection(const QString& sql) const;

    // Raises EDatabaseError for a failed Qt SQL call, mapping a unique-index violation to a
    // message beginning with "Key violation".
    [[noreturn]] void RaiseError(const QSqlError& error, const QString& context = QString()) const;

private:
    static void configureLibrary();
    void openFile(bool create);
    void connectFile(const QString& file, bool create, bool fullDisk);
    void applySessionSettings();
    void bindAll(QSqlQuery& q, const QString& sql, const QVariantMap& params);
    QSqlQuery execute(const QString& sql, const QVariantMap& params, bool forwardOnly);
    void reopen();       // Open, unless a server's connection was lost inside a transaction
    void beginWriting(); // the write lock of the file engine, waiting for another writer's turn
    void invalidateCatalogue();
    // The PostgreSQL forms (EngineServer.cpp).
    void setServer(const QString& url);
    void openServer(bool create);
    static bool serverIsRepository(const QString& url);
    [[noreturn]] void raiseServerError(const QSqlError& error, const QString& context) const;
    bool serverRun(const QString& sql);
    bool serverGuarded(const QString& mappedSql) const;
    bool serverDirect(const QString& mappedSql) const;
    bool serverRowWrite(const QString& mappedSql) const;
    void serverCountWrite(const QString& mappedSql);
    void serverBegin();
    void serverCommit();
    qint64 serverDataVersion();
    bool serverOrdersByCodePoint();
    QStringList serverNames(const QString& kind, const QString& name);
    QHash<QString, int> serverCharWidths(const QString& table);
    void serverRecreateTable(const QString& table);
    // Lets go of a connection that is gone, so that the statements prepared on it end without
    // asking the server to free them.
    void dropLostConnection() const;

    std::unique_ptr<const SqlDialect> m_dialect;
    std::unique_ptr<ConnectionUrl> m_server;
    qint64 m_ownCommits = 0;           // commits of this connection counted in the server's data version
    mutable bool m_lost = false;       // ConnectionLost
    mutable bool m_serverOpen = false; // connected to the server and not closed since
    QString m_connectionName;
    QString m_path;
    QString m_fileName = QStringLiteral("QuorvaneBaseDB.DB");
    bool m_readOnly = false;
    QString m_journalAtOpen; // the file's journal mode before this connection chose one
    bool m_inTransaction = false;
    int m_busyTimeout = 5000;
    int m_writerWait = 60000;
    quint64 m_openCount = 0;
    quint64 m_lowerCheckedAt = 0; // m_openCount when m_lowerAsciiOnly was read
    bool m_lowerAsciiOnly = false;
    QHash<QString, QHash<QString, int>> m_widths; // lower table -> lower column -> width
};

// A statement with named parameters (":name"), read row by row: the program's query
// component. A linked query takes its parameters from the same-named columns of its master's
// current row and runs again whenever that row changes.
class Query : public QObject
{
    Q_OBJECT

public:
    explicit Query(Engine& engine, QObject* parent = nullptr);
    ~Query() override;

    Engine& Database() const { return m_engine; }

    // Setting the statement closes the query; its parameter values are kept while the names
    // stay in the statement.
    void SetSQL(const QString& sql);
    QString SQL() const { return m_sql; }
    // The statement "selectFrom where condition" ordered by keyColumns, which order its rows
    // uniquely and name columns of the result and of the table read (see
    // LazyTableModel::setKeyedQuery). Known in these parts, the statement is paged, counted,
    // searched and entered at a row without reading the rows before it.
    void SetKeyedSQL(const QString& selectFrom, const QString& condition, const QStringList& keyColumns);
    struct KeyedSelect
    {
        QString selectFrom;
        QString condition;
        QStringList keyColumns; // empty: the statement was set by SetSQL
    };
    const KeyedSelect& Keyed() const { return m_keyed; }
    void Clear(); // closes and empties the statement and its parameters
    void SetParam(const QString& name, const QVariant& value); // name without ':'
    QVariant Param(const QString& name) const;
    QStringList ParamNames() const; // in the order they occur in the statement

    // Runs a statement with a result and positions on its first row; a parameter without a
    // value reads as null. Raises EDatabaseError.
    void Open();
    // Runs a statement without a result; insert and update values are cut to their columns.
    int ExecSQL();
    void Close();
    bool Active() const { return m_active; }

    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_active && m_recNo < 0; }
    void First();
    void Next();
    // Moves to a row (0-based); false when there is none (the query then stands on its last
    // row). A row before the current one, or far after it, runs the statement anew from that
    // row; a grid model over the query keeps its place.
    bool MoveTo(int row);
    int RecNo() const { return m_recNo; } // 0-based current row, -1 when none
    // Rows of the result, counted by the engine (cached until the query runs again).
    int RecordCount();

    QVariant Value(const QString& column) const;   // current row; calculated fields too
    QString AsString(const QString& column) const; // null reads as empty text
    int AsInteger(const QString& column) const;    // null reads as 0
    bool HasField(const QString& column) const;
    QStringList FieldNames() const;
    QSqlRecord Record() const { return m_record; }

    // A column computed for every row from the row's stored values.
    void AddCalcField(const QString& name, std::function<QVariant(const QSqlRecord&)> compute);

    // Links this query to master (nullptr unlinks). While both are open, every move of the
    // master re-runs this query with the master's current values.
    void SetMaster(Query* master);
    Query* Master() const { return m_master; }

    // A grid model of the same statement and parameter values, paged by keyColumns (which
    // must order the result uniquely). Owned by the query; follows SetSQL/SetParam on Open.
    LazyTableModel* Model(const QStringList& keyColumns);

signals:
    void BeforeScroll();
    void AfterScroll();
    void Opened();
    void Closed();

private:
    // keepModel: the statement runs again only to reach a row, the model's rows stay valid.
    // skip: the rows before that row are passed by the engine; without a row there, the
    // query is empty (RecNo -1).
    void run(bool emitScroll, bool keepModel = false, int skip = 0);
    // The statement of run from a row on: by the key the grid model shows there when the
    // statement is keyed and the model's rows are still valid, else by the engine's offset.
    QString statementFrom(int skip, bool keepModel, QVariantMap& params) const;
    void setModelQuery(const QVariantMap& params, const QStringList& keyColumns);
    // Reads the next chunk of rows of q, the first of them row first, and ends q.
    void readChunk(QSqlQuery& q, int first);
    // The chunk after the one read.
    void readOn();
    void fetchCurrent();
    void masterMoved();

    Engine& m_engine;
    QString m_sql;
    KeyedSelect m_keyed;
    QVariantMap m_params;
    QVariantMap m_runParams; // the values of the run, unset ones null
    static constexpr qsizetype FirstChunk = 256;
    static constexpr qsizetype LargestChunk = 16384;
    qsizetype m_chunk = FirstChunk;
    QList<QSqlRecord> m_rows; // the chunk read, from row m_rowsFrom on
    int m_rowsFrom = 0;
    bool m_rowsEnd = true; // the chunk reached the last row
    QSqlRecord m_record;
    bool m_active = false;
    bool m_eof = true;
    int m_recNo = -1;
    int m_count = -1;
    QList<QPair<QString, std::function<QVariant(const QSqlRecord&)>>> m_calc;
    Query* m_master = nullptr;
    QMetaObject::Connection m_masterLink;
    LazyTableModel* m_model = nullptr;
};

// A table by name, read in the order of a named index (or of named columns), with a filter,
// locate, insert, edit, post, cancel and delete: the program's table component. Rows are
// fetched in pages by key, so a table of any size opens at once.
class Table : public QObject
{
    Q_OBJECT

public:
    Table(Engine& engine, const QString& tableName, QObject* parent = nullptr);
    ~Table() override;

    Engine& Database() const { return m_engine; }

    void SetTableName(const QString& name); // "QuorvaneBaseDB.DB" or "QuorvaneBaseDB"; closes
    QString TableName() const { return m_table; }
    // Order by an index's column (then the row key); empty: by the row key.
    void SetIndexName(const QString& index);
    QString IndexName() const { return m_indexName; }
    // Order by columns, separated by ';'.
    void SetIndexFieldNames(const QString& columns);
    QStringList OrderColumns() const; // the columns rows are ordered by, the row key last
    // Only rows for which the condition holds; values bound by name.
    void SetFilter(const QString& condition, const QVariantMap& params = {});
    QString Filter() const { return m_filter; }
    QVariantMap FilterParams() const { return m_filterParams; }

    bool Exists();
    void Open(); // positions on the first row
    void Close();
    bool Active() const { return m_active; }

    void First();
    void Next();
    bool Eof() const;
    bool IsEmpty();
    int RecordCount();

    QVariant Value(const QString& column) const;
    QString AsString(const QString& column) const;
    int AsInteger(const QString& column) const;
    QSqlRecord Record() const { return m_record; }
    QVariant Key() const; // the current row's key, invalid when none

    // Insert starts a new row, Edit changes the current one; SetValue sets a column; Post
    // stores it (texts cut to their width), Cancel drops the change.
    void Insert();
    void Edit();
    void SetValue(const QString& column, const QVariant& value);
    void Post();
    void Cancel();
    bool Editing() const { return m_state != State::Browse; }
    void Delete();

    // Moves to the first row (in table order) whose columns equal the values; with
    // ignoreCase, letters compare without case. False, and no move, when there is none.
    bool Locate(const QStringList& columns, const QVariantList& values, bool ignoreCase = false);
    // Reads the current row (and the rows after it) again.
    void Refresh();

    // A grid model over the table in its order and filter. Owned by the table.
    LazyTableModel* Model();

signals:
    void AfterScroll();
    void AfterPost();

private:
    enum class State
    {
        Browse,
        Insert,
        Edit
    };
    void fetchFrom(const QVariantList& keyValues, bool inclusive);
    QString whereClause(QVariantMap& params) const;
    void loadPage(const QString& extraCondition, const QVariantMap& extraParams);
    void resolveOrder(bool raise) const;

    Engine& m_engine;
    QString m_table;
    QString m_indexName;
    mutable QStringList m_orderColumns; // without the row key
    QString m_filter;
    QVariantMap m_filterParams;
    bool m_active = false;
    QList<QSqlRecord> m_page;
    int m_pos = 0;
    bool m_pageEnd = true; // the page reached the table's end
    QSqlRecord m_record;
    State m_state = State::Browse;
    QVariantMap m_pending;
    LazyTableModel* m_model = nullptr;
};
