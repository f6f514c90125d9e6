#include "base/QuorvaneErrors.h"
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "store/PostgresDialect.h"
#include "store/RepositorySchema.h"
#include "store/WriterTurn.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <libpq-fe.h>
#include <mutex>

// The engine on a PostgreSQL server through Qt's QPSQL driver: the connection, the catalogue
// of the repository's schema, the error texts and the transactions. A repository is one
// database, or one schema of it; unquoted names fold to small letters there, so the
// catalogue is asked in small letters.

namespace {

// Once a connection is lost the driver complains of every statement it can no longer free or
// run on it; the engine's own message names the server and says what was lost, so those
// complaints are not passed on. The driver may learn of the loss while it readies the very
// statement that then fails ("database not open"), before the engine can know: as the engine
// raises its own error for every statement that fails, that complaint is dropped for all of a
// process's connections once it has been on a server.
std::atomic<bool> g_connectionLost{false};
std::atomic<bool> g_onServer{false};
std::atomic<QtMessageHandler> g_nextHandler{nullptr};

bool DriverNoiseOfALoss(const QString& message)
{
    if (message.startsWith(QLatin1String("Unable to free statement")))
        return g_connectionLost.load() || message.contains(QLatin1String("server closed the connection")) ||
               message.contains(QLatin1String("no connection to the server"));
    return g_onServer.load() && (message.startsWith(QLatin1String("QSqlQuery::exec: database not open")) ||
                                 message.startsWith(QLatin1String("QSqlQuery::prepare: database not open")));
}

void QuietAfterLoss(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && DriverNoiseOfALoss(message))
        return;
    if (const QtMessageHandler next = g_nextHandler.load())
        next(type, context, message);
    else // (only while the handler is being installed)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Before the first connection to a server.
void QuietDriverAfterLoss()
{
    static std::once_flag installed;
    std::call_once(installed, [] { g_nextHandler.store(qInstallMessageHandler(QuietAfterLoss)); });
    g_onServer.store(true);
}

const QString kServerDriver = QStringLiteral("QPSQL");
// The commits of all writers, counted so that a connection sees when another one committed.
const QString kCommitCounter = QStringLiteral("q__commits");
// The first key of the advisory lock that lets one writer at a time into a repository.
constexpr int kWriterLockKey = 0x51766e65;

// The first line of a message of the server or of its client library, without the
// "connection to server at ... failed:" and "FATAL:" that only repeat what the message says.
QString serverReason(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    static const QRegularExpression connectionPrefix(QStringLiteral("^connection to server .*? failed:\\s*"));
    static const QRegularExpression severity(QStringLiteral("^(FATAL|ERROR):\\s*"));
    text.remove(connectionPrefix);
    text.remove(severity);
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (end >= 0)
        text.truncate(end);
    return text.trimmed();
}

// Whether a statement may fail without ending the transaction it runs in.
// The server's notices (a warning that it shuts down, that no transaction is open) are not
// shown: what matters of them comes as the error of the statement.
void dropNotice(void*, const char*) {}

// The client library's connection under the driver, when there is one.
PGconn* connectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

bool changesData(const QString& sql)
{
    static const QRegularExpression readOrControl(
        QStringLiteral("^\\s*(select|savepoint|release|rollback|commit|begin)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return !readOrControl.match(sql).hasMatch();
}

// The server folds unquoted names to small letters. The names of the repository's own tables,
// of their columns and of the relation table's indexes come back as the schema spells them,
// as the file engine gives them back; other names stay as the catalogue has them.
QString spelledAs(const QString& name, const QStringList& spellings)
{
    for (const QString& s : spellings)
        if (s.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return name;
}

QStringList columnSpellings(const QString& table)
{
    QStringList names;
    if (const Schema::TableDef* t = Schema::FindTable(table))
        for (const Schema::ColumnDef& c : t->columns)
            names.append(c.name);
    return names;
}

QStringList tableSpellings()
{
    QStringList names;
    for (const Schema::TableDef& t : Schema::Tables())
        names.append(t.name);
    return names;
}

} // namespace

void Engine::setServer(const QString& url)
{
    auto parsed = std::make_unique<ConnectionUrl>(ConnectionUrl::Parse(url));
    if (m_server && parsed->Text() == m_server->Text())
        return;
    Close();
    m_server = std::move(parsed);
    m_path = m_server->Text();
    m_dialect = std::make_unique<PostgresDialect>();
}

bool Engine::serverIsRepository(const QString& url)
{
    try {
        Engine probe(QStringLiteral("probe"));
        probe.SetPath(url);
        probe.Open();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

Engine::ServerLogin Engine::TryServerLogin(const QString& url)
{
    try {
        Engine probe(QStringLiteral("password probe"));
        probe.SetPath(url);
        probe.Open();
        return ServerLogin::Accepted;
    } catch (const EDatabaseError& e) {
        // The client library's and the server's own words.
        if (e.message().contains(QLatin1String("no password supplied")))
            return ServerLogin::NoPassword;
        if (e.message().contains(QLatin1String("password authentication failed")))
            return ServerLogin::WrongPassword;
        return ServerLogin::Failed;
    }
}

void Engine::openServer(bool create)
{
    QuietDriverAfterLoss();
    if (!QSqlDatabase::isDriverAvailable(kServerDriver))
        throw EDatabaseError(QStringLiteral("The PostgreSQL driver of Qt (%1) is not installed - %2")
                                 .arg(kServerDriver, m_path));
    // A connection that was on a repository directory before is made anew for the server.
    if (QSqlDatabase::contains(m_connectionName) &&
        QSqlDatabase::database(m_connectionName, false).driverName() != kServerDriver)
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(kServerDriver, m_connectionName);
    db.setHostName(m_server->Host());
    db.setPort(m_server->Port());
    db.setDatabaseName(m_server->DatabaseName());
    db.setUserName(m_server->User());
    // Without a password here the client library reads PGPASSWORD or ~/.pgpass.
    db.setPassword(m_server->Password());
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=quorvane"));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db.close();
        throw EDatabaseError(QStringLiteral("Cannot connect to the PostgreSQL server %1: %2")
                                 .arg(m_server->ServerName(), serverReason(e)));
    }
    if (PGconn* conn = connectionOf(db))
        PQsetNoticeProcessor(conn, dropNotice, nullptr);
    m_readOnly = false;
    m_lost = false;
    m_serverOpen = true;
    ++m_openCount;
    m_inTransaction = false;
    m_ownCommits = 0;
    invalidateCatalogue();
    try {
        Exec(QStringLiteral("set client_min_messages = warning"));
        const QString schema = m_server->Schema();
        if (!schema.isEmpty()) {
            if (create)
                Exec(QStringLiteral("create schema if not exists %1").arg(schema));
            Exec(QStringLiteral("set search_path to %1").arg(schema));
        }
        Exec(QStringLiteral("set lock_timeout = %1").arg(m_busyTimeout));
        // Another writer that waits for this one's turn names it by its program.
        if (const QString program = WriterTurn::ProgramOf(QCoreApplication::applicationPid());
            !program.isEmpty())
            SelectValue(QStringLiteral("select set_config('application_name', :name, false)"),
                        {{QStringLiteral("name"),
                          QStringLiteral("%1 (process %2)")
                              .arg(program.left(40), QString::number(QCoreApplication::applicationPid()))}});
        if (!create && !HoldsRepository())
            throw EDatabaseError(QStringLiteral("%1 is not a Quorvane repository").arg(m_path));
        if (!create)
            if (const QString missing = MissingRepositoryPart(); !missing.isEmpty())
                throw EDatabaseError(QStringLiteral("%1 is damaged: %2").arg(m_path, missing));
        m_readOnly =
            !SelectValue(QStringLiteral("select has_schema_privilege(current_schema(), 'CREATE')")).toBool();
        if (!m_readOnly)
            Exec(QStringLiteral("create sequence if not exists %1").arg(kCommitCounter));
    } catch (...) {
        m_serverOpen = false;
        db.close();
        throw;
    }
}

[[noreturn]] void Engine::raiseServerError(const QSqlError& error, const QString& context) const
{
    const QString state = error.nativeErrorCode();
    QString text = serverReason(error);
    if (text.isEmpty())
        text = context.isEmpty() ? QStringLiteral("Unknown database error")
                                 : context + QStringLiteral(" failed");
    if (state == QLatin1String("23505")) { // unique_violation, naming the index as the schema does
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        const QRegularExpressionMatch m = quoted.match(text);
        if (m.hasMatch())
            text.replace(m.capturedStart(1), m.capturedLength(1),
                         spelledAs(m.captured(1), Schema::IndexNames()));
        throw EDatabaseError(QStringLiteral("Key violation: ") + text);
    }
    // A connection that is gone (the server stopped, the network broke): the transaction
    // it held is rolled back by the server.
    // The client library knows it even when the message comes without a state (the socket
    // closed under it).
    PGconn* conn = connectionOf(Database());
    if (!Database().isOpen() || error.type() == QSqlError::ConnectionError ||
        state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
        (conn && PQstatus(conn) != CONNECTION_OK)) {
        dropLostConnection();
        throw EDatabaseError(QStringLiteral("Lost the connection to the PostgreSQL server %1: %2")
                                 .arg(m_server->ServerName(), text));
    }
    throw EDatabaseError(text + QStringLiteral(" - ") + m_path);
}

void Engine::dropLostConnection() const
{
    m_lost = true;
    m_serverOpen = false;
    g_connectionLost.store(true);
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    // Without its driver a statement prepared on the connection ends by itself; the next use of
    // the engine connects anew.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool Engine::serverRun(const QString& sql)
{
    if (!Database().isOpen()) // the connection is gone, and its transaction with it
        return false;
    QSqlQuery q(Database());
    return q.exec(sql);
}

bool Engine::serverGuarded(const QString& mappedSql) const
{
    return m_server && m_inTransaction && changesData(mappedSql);
}

bool Engine::serverDirect(const QString& mappedSql) const
{
    static const QRegularExpression rowStatement(
        QStringLiteral("^\\s*\\(?\\s*(select|insert|update|delete|with|values)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return m_server && !rowStatement.match(mappedSql).hasMatch();
}

bool Engine::serverRowWrite(const QString& mappedSql) const
{
    static const QRegularExpression rowWrite(QStringLiteral("^\\s*(insert|update|delete)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    return m_server && rowWrite.match(mappedSql).hasMatch();
}

void Engine::serverCountWrite(const QString& mappedSql)
{
    // A write outside a transaction commits by itself: the others see it in DataVersion as
    // they see a commit. (Its result is read whole already: no rows of it wait on the
    // connection.)
    if (m_inTransaction || m_readOnly || !serverRowWrite(mappedSql))
        return;
    if (serverRun(QStringLiteral("select nextval('%1')").arg(kCommitCounter)))
        ++m_ownCommits;
}

void Engine::CheckConnection(const QString& sql) const
{
    if (m_server && m_serverOpen && !IsOpen())
        raiseServerError(
            QSqlError(QString(), QStringLiteral("the connection was closed"), QSqlError::ConnectionError),
            sql);
}

bool Engine::ExecPrepared(QSqlQuery& query)
{
    CheckConnection(query.lastQuery());
    if (!serverGuarded(query.lastQuery())) {
        const bool ok = query.exec();
        if (ok && m_server)
            serverCountWrite(query.lastQuery());
        return ok;
    }
    serverRun(QStringLiteral("savepoint q__statement"));
    const bool ok = query.exec();
    serverRun(ok ? QStringLiteral("release savepoint q__statement")
                 : QStringLiteral("rollback to savepoint q__statement"));
    return ok;
}

void Engine::serverBegin()
{
    Exec(QStringLiteral("begin"));
    m_inTransaction = true;
    try {
        // One writer at a time, as with the file engine: what a transaction reads before it
        // writes still stands when it commits. Readers are not held up. A writer waits for the
        // turns of the others before it, longer than for a lock of one statement: each of them
        // commits about once a second, so that a queue of imports passes in seconds.
        Exec(QStringLiteral("set local lock_timeout = %1").arg(qMax(m_busyTimeout, m_writerWait)));
        SelectValue(
            QStringLiteral("select pg_advisory_xact_lock(%1, hashtext(coalesce(current_schema(), '')))")
                .arg(kWriterLockKey));
        Exec(QStringLiteral("set local lock_timeout = %1").arg(m_busyTimeout));
    } catch (const EDatabaseError& e) {
        Rollback();
        if (!e.message().contains(QLatin1String("lock timeout")) || !IsOpen())
            throw;
        // The turn did not come: say who holds it, as the server knows it.
        QString holder;
        try {
            holder =
                SelectValue(
                    QStringLiteral(
                        "select coalesce(nullif(a.application_name, ''), 'a program (server process ' || "
                        "a.pid || ')') || coalesce(' on ' || host(a.client_addr), '') from pg_locks l "
                        "join pg_stat_activity a on a.pid = l.pid where l.locktype = 'advisory' and "
                        "l.granted and l.objsubid = 2 and l.classid = %1 and l.objid = "
                        "((hashtext(coalesce(current_schema(), ''))::bigint + 4294967296) % 4294967296)::oid "
                        "limit 1")
                        .arg(kWriterLockKey))
                    .toString();
        } catch (const EDatabaseError&) {
        }
        throw ERepositoryBusy(
            QStringLiteral("The repository is busy: %1 is writing to it and committed nothing for %2 s - %3")
                .arg(holder.isEmpty() ? QStringLiteral("another program") : holder,
                     QString::number(qMax(m_busyTimeout, m_writerWait) / 1000), m_path));
    } catch (...) {
        Rollback();
        throw;
    }
}

void Engine::reopen()
{
    // A server's connection that went in the middle of a transaction took the transaction
    // with it: connecting anew would run the rest of it as if nothing had been lost. It stays
    // begun, so that its commit fails as well.
    if (m_server && m_inTransaction)
        throw EDatabaseError(
            QStringLiteral("Lost the connection to the PostgreSQL server %1: %2")
                .arg(m_server->ServerName(), QStringLiteral("the transaction was rolled back")));
    Open();
}

void Engine::serverCommit()
{
    // A connection that is gone took its transaction with it: connecting anew to commit would
    // report the lost writes as stored.
    if (!IsOpen()) {
        m_inTransaction = false;
        dropLostConnection();
        throw EDatabaseError(
            QStringLiteral("Lost the connection to the PostgreSQL server %1: %2")
                .arg(m_server->ServerName(), QStringLiteral("the transaction was rolled back")));
    }
    try {
        if (!m_readOnly) {
            SelectValue(QStringLiteral("select nextval('%1')").arg(kCommitCounter));
            ++m_ownCommits;
        }
        Exec(QStringLiteral("commit"));
    } catch (...) {
        m_inTransaction = false;
        serverRun(QStringLiteral("rollback"));
        throw;
    }
    m_inTransaction = false;
}

qint64 Engine::serverDataVersion()
{
    if (serverNames(QStringLiteral("sequence"), kCommitCounter).isEmpty())
        return 0;
    return SelectValue(QStringLiteral("select last_value + case when is_called then 1 else 0 end from %1")
                           .arg(kCommitCounter))
               .toLongLong() -
           m_ownCommits;
}

bool Engine::serverOrdersByCodePoint()
{
    return SelectValue(QStringLiteral("select current_setting('server_encoding') = 'UTF8' and datcollate in "
                                      "('C', 'POSIX') from pg_database where datname = current_database()"))
        .toBool();
}

QStringList Engine::serverNames(const QString& kind, const QString& name)
{
    // Catalogue rows of the repository's schema (the first of the search path).
    QString sql;
    if (kind == QLatin1String("table"))
        sql =
            QStringLiteral("select tablename from pg_catalog.pg_tables where schemaname = current_schema()");
    else if (kind == QLatin1String("index"))
        sql =
            QStringLiteral("select indexname from pg_catalog.pg_indexes where schemaname = current_schema()");
    else if (kind == QLatin1String("sequence"))
        sql = QStringLiteral(
            "select sequencename from pg_catalog.pg_sequences where schemaname = current_schema()");
    if (!sql.isEmpty()) {
        if (!name.isEmpty())
            sql += QString::fromLatin1(kind == QLatin1String("table")   ? " and tablename = lower(:n)"
                                       : kind == QLatin1String("index") ? " and indexname = lower(:n)"
                                                                        : " and sequencename = lower(:n)");
        sql += QStringLiteral(" order by 1");
    } else if (kind == QLatin1String("column")) {
        sql = QStringLiteral("select column_name from information_schema.columns where table_schema = "
                             "current_schema() and table_name = lower(:n) order by ordinal_position");
    } else {
        sql = QStringLiteral(
            "select a.attname from pg_catalog.pg_index x join pg_catalog.pg_class i on i.oid = "
            "x.indexrelid join pg_catalog.pg_attribute a on a.attrelid = x.indrelid and "
            "a.attnum = any(x.indkey) where i.relnamespace = current_schema()::regnamespace "
            "and i.relname = lower(:n) order by array_position(x.indkey::int2[], a.attnum)");
    }
    QVariantMap params;
    if (sql.contains(QLatin1String(":n")))
        params.insert(QStringLiteral("n"), name);
    QStringList spellings;
    if (kind == QLatin1String("table"))
        spellings = tableSpellings();
    else if (kind == QLatin1String("index"))
        spellings = Schema::IndexNames();
    else if (kind == QLatin1String("column"))
        spellings = columnSpellings(name);
    else if (kind == QLatin1String("index column") &&
             Schema::IndexNames().contains(name, Qt::CaseInsensitive))
        spellings = columnSpellings(QString::fromLatin1(Schema::QuorvaneBaseDB));
    QStringList names;
    for (const QSqlRecord& r : SelectAll(sql, params))
        names.append(spelledAs(r.value(0).toString(), spellings));
    // In the order of the file engine's catalogue, by the names' characters.
    if (kind == QLatin1String("table") || kind == QLatin1String("index"))
        std::sort(names.begin(), names.end());
    return names;
}

QHash<QString, int> Engine::serverCharWidths(const QString& table)
{
    QHash<QString, int> widths;
    for (const QSqlRecord& r : SelectAll(
             QStringLiteral("select column_name, character_maximum_length from information_schema.columns "
                            "where table_schema = current_schema() and table_name = lower(:n) and "
                            "character_maximum_length is not null"),
             {{QStringLiteral("n"), table}}))
        widths.insert(r.value(0).toString().toLower(), r.value(1).toInt());
    return widths;
}

void Engine::serverRecreateTable(const QString& table)
{
    if (!TableExists(table))
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(table));
    // Empty, with its columns and keys, without the indexes made on it; the storage options
    // have no counterpart on the server (its block size is fixed when it is built).
    const QList<QSqlRecord> indexes = SelectAll(
        QStringLiteral(
            "select i.relname from pg_catalog.pg_index x join pg_catalog.pg_class i on i.oid = "
            "x.indexrelid join pg_catalog.pg_class t on t.oid = x.indrelid where t.relnamespace = "
            "current_schema()::regnamespace and t.relname = lower(:n) and not exists (select 1 from "
            "pg_catalog.pg_constraint c where c.conindid = x.indexrelid)"),
        {{QStringLiteral("n"), table}});
    for (const QSqlRecord& r : indexes)
        Exec(QStringLiteral("drop index %1").arg(r.value(0).toString()));
    Exec(QStringLiteral("truncate table %1 restart identity").arg(table));
}
