/*
 * Runs one SQL statement for a whole list of entities, each given by one or two key values, and
 * hands the rows back tagged with the index of their entity. On a server the entities are split
 * into contiguous shares, their keys travel as arrays, and the shares run at once on the engine's
 * connection and on pooled ones. Elsewhere, or when the server path finds no usable connection,
 * the statement runs once per entity. Callers set parameters and add entities, then call Select,
 * then Next until it returns false, reading Entity and the column values after each true. Rows
 * come in entity order on both paths, and an entity without rows is simply absent.
 */
#include "store/LevelReadStatement.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "store/SqlDialect.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <libpq-fe.h>
#include <mutex>
#include <thread>

// Common state and row interface of the two ways to run. LevelReadStatement fills the parameters
// and entities here directly, and the runners read them during Select and, for the per-entity one,
// also during Next, so they must stay unchanged until the rows are read.
class LevelReadStatement::Runner
{
public:
    explicit Runner(Engine& engine, const QString& sql, const QStringList& keys)
        : m_engine(engine), m_sql(sql), m_keys(keys)
    {
    }
    virtual ~Runner() = default;
    virtual void Select() = 0;
    virtual bool Next() = 0;
    virtual int Entity() const = 0;
    virtual QVariant Value(int column) const = 0;
    virtual int Int(int column) const { return Value(column).toInt(); }
    virtual QString Text(int column) const { return Value(column).toString(); }
    // The view points into m_utf8, so the next call of Utf8 on this runner invalidates it.
    virtual QByteArrayView Utf8(int column) const
    {
        m_utf8 = Value(column).toString().toUtf8();
        return m_utf8;
    }

    Engine& m_engine;
    const QString m_sql;
    const QStringList m_keys;
    QVariantMap m_params;
    // Key k of entity e sits at e * keys + k. With two keys, the second key of entity 3 is element
    // 3 * 2 + 1 = 7.
    std::vector<QVariant> m_entities; // keys per entity, flat
    // Counts up over the life of the runner; Select does not reset it.
    int m_statements = 0;
    int m_connectionsUsed = 0;
    int m_connections = 1;
    // Entities needed per share before another connection is worth using.
    int m_minEntities = 128;

protected:
    mutable QByteArray m_utf8;
};

namespace {

// The statement run once per entity on the engine's connection.
class PerEntityRunner : public LevelReadStatement::Runner
{
public:
    PerEntityRunner(Engine& engine, const QString& sql, const QStringList& keys)
        : Runner(engine, sql, keys), m_statement(engine, sql)
    {
        for (const QString& key : keys)
            m_statement.ParamIndex(key); // raises for a key the statement lacks
    }
    void Select() override
    {
        // The previous run is finished before parameters are bound anew; a caller may have stopped
        // reading in the middle of its rows.
        m_statement.Finish();
        m_entity = -1;
        m_running = false;
        for (auto it = m_params.constBegin(); it != m_params.constEnd(); ++it)
            m_statement.SetParam(it.key(), it.value());
    }
    // Loops past entities without rows, so a true result means there is a row. With three entities
    // of which the second has none, Entity goes 0, 2 and then Next returns false. At the end
    // m_entity stays on the last index, so further calls return false again.
    bool Next() override
    {
        const int count = m_keys.isEmpty() ? 0 : int(m_entities.size()) / int(m_keys.size());
        for (;;) {
            if (m_running && m_statement.Next())
                return true;
            m_running = false;
            if (m_entity + 1 >= count)
                return false;
            ++m_entity;
            // The keys are bound after the plain parameters from Select, so an entity's value wins
            // over a plain parameter of the same name.
            for (int k = 0; k < m_keys.size(); ++k)
                m_statement.SetParam(m_keys[k],
                                     m_entities[size_t(m_entity) * size_t(m_keys.size()) + size_t(k)]);
            m_statement.Select();
            ++m_statements;
            m_connectionsUsed = 1;
            m_running = true;
        }
    }
    int Entity() const override { return m_entity; }
    QVariant Value(int column) const override { return m_statement.Value(column); }

private:
    PreparedStatement m_statement;
    int m_entity = -1;
    bool m_running = false;
};

// Digs the libpq connection out of the Qt driver's handle. Gives null when the database is
// invalid, has no driver, or its handle is of another type, so callers must test the result. The
// connection still belongs to Qt and must not be finished here.
PGconn* connectionOf(const Engine& engine)
{
    const QSqlDatabase db = engine.Database();
    const QVariant handle = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    // The handle's type name is checked before the cast below, because constData is an untyped
    // pointer. Both spellings of the same pointer type are accepted.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// Shared by all runners in the process, since a prepared name must be unique within a session and
// several runners can prepare on the same connection.
std::atomic<int> statementNumber{0};

// An array of the server's text form: every element quoted, '"' and '\' escaped.
void appendArrayElement(QByteArray& out, const QVariant& value, bool integer)
{
    if (value.isNull()) {
        out.append("NULL");
        return;
    }
    if (integer) {
        out.append(QByteArray::number(value.toLongLong()));
        return;
    }
    const QByteArray text = value.toString().toUtf8();
    out.append('"');
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    out.append('"');
}

// Decides between a bigint and a text array for a key. Bool counts as an integer and is sent as 0
// or 1.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Types of the server's catalogue a result column may have.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// A connection of the same login beside the engine's, with the statements prepared on it by
// their text. Kept open between batches and runs: a login costs more than many batches.
struct PooledConnection
{
    PGconn* conn = nullptr;
    QByteArray key;                      // the login and the schema
    // Lets a later runner with the same text reuse what an earlier one prepared here.
    QHash<QByteArray, QByteArray> names; // statement text -> prepared name
    PooledConnection() = default;
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    ~PooledConnection()
    {
        if (conn)
            PQfinish(conn);
    }
};

// Holds connections nobody is using. Take hands over ownership, so a connection serves one runner
// at a time, and Give takes it back. The mutex covers the list only; a connection in use is not
// guarded by it.
class ConnectionPool
{
public:
    // Idle connections of this many per login at most; more are closed when given back.
    static constexpr int MaxIdle = 16;
    // Returns null when no idle connection has this key; opening a new one is left to the caller.
    std::unique_ptr<PooledConnection> Take(const QByteArray& key)
    {
        const std::lock_guard lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
            if ((*it)->key != key)
                continue;
            std::unique_ptr<PooledConnection> c = std::move(*it);
            m_idle.erase(it);
            return c;
        }
        return nullptr;
    }
    void Give(std::unique_ptr<PooledConnection> c)
    {
        // Returning without storing closes the connection, as c still owns it. A broken one, or
        // one in a transaction or with a result pending, would disturb its next user.
        if (PQstatus(c->conn) != CONNECTION_OK || PQtransactionStatus(c->conn) != PQTRANS_IDLE)
            return;
        const std::lock_guard lock(m_mutex);
        // Counted per key: with 15 idle ones of this login the sixteenth is kept, with 16 idle
        // ones the next is closed.
        if (std::count_if(m_idle.begin(), m_idle.end(), [&](const auto& i) { return i->key == c->key; }) <
            MaxIdle)
            m_idle.push_back(std::move(c));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PooledConnection>> m_idle;
};

ConnectionPool& pool()
{
    static ConnectionPool* p = new ConnectionPool; // lives to the end of the process, as its logins
    return *p;
}

// Runs of a statement on the engine's connection before it is prepared there.
constexpr int MainRunsUnprepared = 4;

// Statements prepared on a pooled connection are kept for the next runs up to this many.
constexpr int MaxPooledStatements = 64;

// The batch on a server: one statement per share of the entities, the shares run at once on
// as many connections.
class ServerRunner : public LevelReadStatement::Runner
{
public:
    ServerRunner(Engine& engine, const QString& sql, const QStringList& keys) : Runner(engine, sql, keys)
    {
        m_name = QByteArray("q__level_") + QByteArray::number(++statementNumber);
        // The named parameters become positions: the keys' arrays first, the others after.
        const QString mapped = engine.MapStatement(sql);
        const QStringList names = SqlDialect::ParameterNames(mapped);
        // Names are compared without case, here and in replaceParameters, so a key is recognized
        // however the statement spells it.
        for (const QString& key : keys)
            if (!names.contains(key, Qt::CaseInsensitive))
                throw EDatabaseError(QStringLiteral("No parameter %1 in %2").arg(key, sql));
        for (const QString& name : names)
            if (!keys.contains(name, Qt::CaseInsensitive))
                m_others.append(name);
        // Must come after m_others is filled, because the position of a plain parameter is derived
        // from its place in that list.
        m_inner = replaceParameters(mapped);
    }
    ~ServerRunner() override
    {
        clearResults();
        for (std::unique_ptr<PooledConnection>& c : m_extra)
            pool().Give(std::move(c));
        PGconn* main = connectionOf(m_engine);
        // The prepared name exists only in the session it was made in, so it is dropped only if
        // the engine still has that same connection open. It must also be idle, as a deallocate
        // would fail in an aborted transaction and cannot run beside an active statement.
        if (m_mainPrepared && main == m_main && m_engine.IsOpen() && m_engine.OpenCount() == m_openCount &&
            PQtransactionStatus(main) == PQTRANS_IDLE)
            PQclear(PQexec(main, (QByteArray("deallocate ") + m_name).constData()));
    }

    void Select() override
    {
        try {
            selectOnce();
        } catch (const EDatabaseError&) {
            // A connection of the pool that the server closed meanwhile: once more without it.
            if (!dropLostConnections())
                throw;
            selectOnce();
        }
    }

    void selectOnce()
    {
        // Old results go first, so that an early return or an error leaves nothing for Next to
        // read.
        clearResults();
        const int keys = int(m_keys.size());
        const int count = keys ? int(m_entities.size()) / keys : 0;
        m_result = 0;
        m_row = -1;
        if (count == 0)
            return;
        m_engine.CheckConnection(m_sql);
        PGconn* main = connectionOf(m_engine);
        if (!main)
            m_engine.RaiseError(
                QSqlError(QString(), QStringLiteral("the connection was closed"), QSqlError::ConnectionError),
                m_sql);
        // The open count is compared as well as the pointer, since a reopened connection may be
        // allocated at the old address. On a new session the prepared statement no longer exists
        // and the count of runs starts again.
        if (main != m_main || m_engine.OpenCount() != m_openCount) {
            m_main = main;
            m_openCount = m_engine.OpenCount();
            m_mainPrepared = false;
            m_mainRuns = 0;
        }
        // The types of the keys' arrays, from the first entity's values.
        QByteArray types;
        // The first entity decides for the whole array, so the values at one key position should
        // be of one kind: a text in a bigint array would be converted by toLongLong.
        for (int k = 0; k < keys; ++k)
            types.append(isInteger(m_entities[size_t(k)]) ? 'i' : 't');
        // The array casts are part of the statement text, so a change from integer to text keys
        // needs a new text. While the types stay the same, the text and what was prepared from it
        // are reused.
        if (types != m_types) {
            if (!m_types.isEmpty()) {
                // Another statement under a new name on every connection.
                m_name = QByteArray("q__level_") + QByteArray::number(++statementNumber);
                m_mainPrepared = false;
            }
            m_types = types;
            m_text = batchStatement().toUtf8();
        }

        // Which connections: the engine's, unless it is busy with a result of its own; others
        // beside it only where no transaction of its own holds writes they would not see.
        const bool mainFree = PQtransactionStatus(main) != PQTRANS_ACTIVE;
        const bool ownState = m_engine.InTransaction();
        if (!mainFree && ownState) {
            fallBack().Select();
            m_fallBack = true;
            return;
        }
        m_fallBack = false;
        // With 128 entities per share and 4 connections allowed, 100 entities give 1 share, 300
        // give 2, and 1000 give 7, cut to 4. The inner max calls keep the divisor above zero and
        // the clamp's upper bound at 1 or more.
        int shares = std::clamp(count / std::max(m_minEntities, 1), 1, std::max(m_connections, 1));
        // The engine's connection is known to be free here, because a busy one inside a
        // transaction has already gone to the per-entity path.
        if (ownState)
            shares = 1;
        std::vector<PGconn*> conns;
        std::vector<int> places; // -1 the engine's, else the extra connection's index
        if (mainFree) {
            conns.push_back(main);
            places.push_back(-1);
        }
        // When the engine's connection is busy it is not in the list, so even a single share asks
        // for one extra connection.
        const int extraWanted = shares - int(conns.size());
        if (extraWanted > 0)
            openExtra(extraWanted);
        // An earlier, larger batch may have left more extra connections than this one needs; the
        // surplus stays unused.
        for (int i = 0; i < int(m_extra.size()) && int(conns.size()) < shares; ++i) {
            conns.push_back(m_extra[size_t(i)]->conn);
            places.push_back(i);
        }
        if (conns.empty()) {
            fallBack().Select();
            m_fallBack = true;
            return;
        }
        // Fewer connections than wanted may have been opened. The entities are then spread over
        // those at hand.
        shares = int(conns.size());

        // Every share's arrays, then the statements sent on every connection before any result
        // is awaited, so that the server runs them side by side.
        const int per = (count + shares - 1) / shares;
        std::vector<std::vector<QByteArray>> values(static_cast<size_t>(shares));
        m_firsts.clear();
        int used = 0;
        for (int s = 0; s < shares; ++s) {
            const int first = s * per;
            const int end = std::min(count, first + per);
            if (first >= end)
                break;
            m_firsts.push_back(first);
            std::vector<QByteArray>& v = values[size_t(s)];
            for (int k = 0; k < keys; ++k) {
                QByteArray array("{");
                for (int e = first; e < end; ++e) {
                    if (e > first)
                        array.append(',');
                    appendArrayElement(array, m_entities[size_t(e) * size_t(keys) + size_t(k)],
                                       m_types[k] == 'i');
                }
                array.append('}');
                v.push_back(std::move(array));
            }
            // The plain parameters follow the key arrays in the order of m_others, matching the
            // positions replaceParameters gave them. A missing value raises here, before anything
            // has been sent.
            for (const QString& name : std::as_const(m_others))
                v.push_back(valueText(name));
            ++used;
        }
        std::vector<std::vector<const char*>> pointers(static_cast<size_t>(used));
        // Every statement prepared before any is sent: a failure leaves no connection with a
        // result nobody takes. On the engine's connection the first runs go without a prepared
        // statement, which would cost a round trip of its own: a short walk runs it a few times.
        std::vector<QByteArray> names(static_cast<size_t>(used));
        for (int s = 0; s < used; ++s) {
            // The run counter is advanced only for the engine's connection while nothing is
            // prepared on it: runs 1 to 4 go unprepared and the fifth prepares. An empty name
            // marks the unprepared case for the sending loop.
            const bool once = places[size_t(s)] < 0 && !m_mainPrepared && ++m_mainRuns <= MainRunsUnprepared;
            if (!once)
                names[size_t(s)] = prepare(conns[size_t(s)], places[size_t(s)]);
        }
        for (int s = 0; s < used; ++s) {
            PGconn* conn = conns[size_t(s)];
            std::vector<const char*>& p = pointers[size_t(s)];
            // The pointers refer to the buffers in values, which must stay untouched until the
            // statements are sent. A null array becomes a null pointer, which libpq sends as SQL
            // null; an empty text stays an empty text.
            for (const QByteArray& v : values[size_t(s)])
                p.push_back(v.isNull() ? nullptr : v.constData());
            const bool sent = names[size_t(s)].isEmpty()
                                  ? PQsendQueryParams(conn, m_text.constData(), int(p.size()), nullptr,
                                                      p.data(), nullptr, nullptr, 0)
                                  : PQsendQueryPrepared(conn, names[size_t(s)].constData(), int(p.size()),
                                                        p.data(), nullptr, nullptr, 0);
            if (!sent) {
                // The statements already sent must be read to their end, or those connections
                // would refuse the next one.
                for (int t = 0; t < s; ++t)
                    drain(conns[size_t(t)]);
                raise(conn, nullptr);
            }
            ++m_statements;
        }
        m_connectionsUsed = std::max(m_connectionsUsed, used);
        // Each connection's rows are taken in by a thread of its own: the client library
        // builds every row of a result as it comes.
        std::vector<PGresult*> kept(static_cast<size_t>(used), nullptr);
        std::vector<PGresult*> failures(static_cast<size_t>(used), nullptr);
        // Reads until libpq returns null, which is what makes the connection ready for another
        // statement. Each call touches only its own connection and its own slot of the two
        // vectors, which are sized beforehand, so the threads need no lock.
        const auto receive = [&](int s) {
            while (PGresult* r = PQgetResult(conns[size_t(s)])) {
                if (PQresultStatus(r) == PGRES_TUPLES_OK && !kept[size_t(s)])
                    kept[size_t(s)] = r;
                else if (PQresultStatus(r) != PGRES_TUPLES_OK && !failures[size_t(s)])
                    failures[size_t(s)] = r;
                else
                    PQclear(r);
            }
        };
        std::vector<std::thread> receivers;
        // Share 0 is read on the calling thread, so a batch with one share starts no thread.
        for (int s = 1; s < used; ++s)
            receivers.emplace_back(receive, s);
        receive(0);
        for (std::thread& t : receivers)
            t.join();
        m_results = std::move(kept);
        PGconn* failed = nullptr;
        PGresult* failure = nullptr;
        // The failure of the lowest share is reported and the others are freed; PQclear accepts
        // null for shares without one.
        for (int s = 0; s < used; ++s) {
            if (failures[size_t(s)] && !failure) {
                failure = failures[size_t(s)];
                failed = conns[size_t(s)];
            } else {
                PQclear(failures[size_t(s)]);
            }
        }
        // A share that brought neither rows nor an error result also counts as failed, and the
        // message is then taken from the connection. A partial answer is never left for Next.
        if (failure || std::find(m_results.begin(), m_results.end(), nullptr) != m_results.end()) {
            clearResults();
            raise(failed ? failed : conns.front(), failure);
        }
    }

    bool Next() override
    {
        if (m_fallBack)
            return m_perEntity->Next();
        // Shares are contiguous ranges in rising order and each is sorted by entity, so reading
        // them one after another gives the overall order without a merge. A share without rows is
        // passed over.
        while (m_result < int(m_results.size())) {
            if (++m_row < PQntuples(m_results[size_t(m_result)]))
                return true;
            ++m_result;
            m_row = -1;
        }
        return false;
    }
    // Field 0 is the 1-based position within the share's array. In a share that starts at entity
    // 3, position 2 means entity 3 + 2 - 1 = 4.
    int Entity() const override
    {
        if (m_fallBack)
            return m_perEntity->Entity();
        return m_firsts[size_t(m_result)] + std::atoi(PQgetvalue(current(), m_row, 0)) - 1;
    }
    QVariant Value(int column) const override
    {
        if (m_fallBack)
            return m_perEntity->Value(column);
        PGresult* r = current();
        // Columns are shifted by one because the position of the entity comes first in each row.
        const int field = column + 1;
        if (PQgetisnull(r, m_row, field))
            return QVariant();
        const char* text = PQgetvalue(r, m_row, field);
        switch (PQftype(r, field)) {
        case Int2Oid:
        case Int4Oid:
            return QVariant(int(std::strtol(text, nullptr, 10)));
        case Int8Oid:
            return QVariant(qint64(std::strtoll(text, nullptr, 10)));
        case BoolOid:
            return QVariant(text[0] == 't');
        case Float4Oid:
        case Float8Oid:
        // A numeric is turned into a double here; Text and Utf8 give its digits as the server sent
        // them.
        case NumericOid:
            return QVariant(std::strtod(text, nullptr));
        default:
            return QVariant(QString::fromUtf8(text, PQgetlength(r, m_row, field)));
        }
    }
    int Int(int column) const override
    {
        if (m_fallBack)
            return m_perEntity->Int(column);
        // For a null, libpq returns an empty string, which strtol turns into 0.
        return int(std::strtol(PQgetvalue(current(), m_row, column + 1), nullptr, 10));
    }
    QString Text(int column) const override
    {
        if (m_fallBack)
            return m_perEntity->Text(column);
        PGresult* r = current();
        if (PQgetisnull(r, m_row, column + 1))
            return QString();
        return QString::fromUtf8(PQgetvalue(r, m_row, column + 1), PQgetlength(r, m_row, column + 1));
    }
    QByteArrayView Utf8(int column) const override
    {
        if (m_fallBack)
            return m_perEntity->Utf8(column);
        PGresult* r = current();
        // The view points into the result itself without copying, so it holds until the next
        // Select or the end of the runner. A null gives an empty view.
        return QByteArrayView(PQgetvalue(r, m_row, column + 1), PQgetlength(r, m_row, column + 1));
    }

private:
    PGresult* current() const { return m_results[size_t(m_result)]; }

    // The inner runner is built once and kept, but parameters and entities are copied again at
    // each use, since they may have changed between Selects.
    PerEntityRunner& fallBack()
    {
        if (!m_perEntity)
            m_perEntity = std::make_unique<PerEntityRunner>(m_engine, m_sql, m_keys);
        m_perEntity->m_params = m_params;
        m_perEntity->m_entities = m_entities;
        return *m_perEntity;
    }

    // A key becomes a column of the unnested arrays, another parameter a position after them. With
    // one key and the others a and b, the key turns into e__.k1, a into $2 and b into $3, while $1
    // is the key's array.
    QString replaceParameters(const QString& sql) const
    {
        return SqlDialect::ReplaceParameters(sql, [this](const QString& name) {
            for (int k = m_keys.size() - 1; k >= 0; --k)
                if (m_keys[k].compare(name, Qt::CaseInsensitive) == 0)
                    return QStringLiteral("e__.k%1").arg(k + 1);
            int other = 0;
            while (other < m_others.size() && m_others[other].compare(name, Qt::CaseInsensitive) != 0)
                ++other;
            return QStringLiteral("$%1").arg(m_keys.size() + other + 1);
        });
    }

    QString batchStatement() const
    {
        // Each entity's rows keep the statement's own order (numbered as they come from it);
        // the entities keep theirs.
        QStringList arrays;
        QStringList columns;
        for (int k = 0; k < m_keys.size(); ++k) {
            arrays.append(QStringLiteral("$%1::%2[]")
                              .arg(k + 1)
                              .arg(m_types[k] == 'i' ? QStringLiteral("bigint") : QStringLiteral("text")));
            columns.append(QStringLiteral("k%1").arg(k + 1));
        }
        // For one integer key the source is unnest($1::bigint[]) with ordinality as e__(k1, o__).
        // The lateral join lets the inner statement refer to e__.k1 for each entity. All three
        // texts go into a single arg call, so a percent sign with a digit inside the statement is
        // not taken for a placeholder.
        return QStringLiteral(
                   "select e__.o__, q__.* from unnest(%1) with ordinality as e__(%2, o__) "
                   "cross join lateral (select q__0.*, row_number() over () as r__ from (%3) as q__0) "
                   "as q__ order by e__.o__, q__.r__")
            .arg(arrays.join(QLatin1Char(',')), columns.join(QLatin1Char(',')), m_inner);
    }

    // A null byte array stands for SQL null and is told apart from an empty text by isNull when
    // the pointers are built.
    QByteArray valueText(const QString& name) const
    {
        bool found = false;
        const QVariant v = m_engine.ServerValue(SqlDialect::ParameterValue(m_params, name, &found));
        if (!found)
            throw EDatabaseError(QStringLiteral("No value for the parameter %1 of %2").arg(name, m_sql));
        if (v.isNull())
            return QByteArray();
        if (isInteger(v))
            return QByteArray::number(v.toLongLong());
        return v.toString().toUtf8();
    }

    // The name of the statement prepared on a connection, preparing it when needed.
    QByteArray prepare(PGconn* conn, int place)
    {
        if (place < 0 && m_mainPrepared)
            return m_name;
        QByteArray name = m_name;
        if (place >= 0) {
            PooledConnection& c = *m_extra[size_t(place)];
            const auto it = c.names.constFind(m_text);
            if (it != c.names.constEnd())
                return it.value();
            if (c.names.size() >= MaxPooledStatements) {
                // The session and the map are emptied together; a name left in the map would refer
                // to a statement the server has dropped.
                PQclear(PQexec(conn, "deallocate all"));
                c.names.clear();
            }
            name = QByteArray("q__level_") + QByteArray::number(++statementNumber);
        }
        PGresult* r = PQprepare(conn, name.constData(), m_text.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            raise(conn, r);
        PQclear(r);
        if (place < 0)
            m_mainPrepared = true;
        else
            m_extra[size_t(place)]->names.insert(m_text, name);
        return name;
    }

    bool dropLostConnections()
    {
        // Erasing a lost connection destroys its owner, which closes it and forgets its prepared
        // names. The next selectOnce can then ask for replacements.
        const auto lost = std::remove_if(m_extra.begin(), m_extra.end(),
                                         [](const auto& c) { return PQstatus(c->conn) != CONNECTION_OK; });
        if (lost == m_extra.end())
            return false;
        m_extra.erase(lost, m_extra.end());
        return true;
    }

    // Brings m_extra up to the wanted number, from the pool first and then by new logins. It may
    // end with fewer, which the caller handles. After one failed login m_extraFailed stops further
    // attempts for the life of this runner.
    void openExtra(int wanted)
    {
        if (int(m_extra.size()) >= wanted || m_extraFailed)
            return;
        // The same login and schema as the engine's connection.
        if (m_searchPath.isNull())
            m_searchPath = m_engine.SelectValue(QStringLiteral("select current_setting('search_path')"))
                               .toString()
                               .toUtf8();
        std::vector<QByteArray> keywords;
        std::vector<QByteArray> values;
        if (PQconninfoOption* options = PQconninfo(m_main)) {
            for (PQconninfoOption* o = options; o->keyword; ++o) {
                if (o->val && *o->val) {
                    keywords.emplace_back(o->keyword);
                    values.emplace_back(o->val);
                }
            }
            PQconninfoFree(options);
        }
        // Connections are interchangeable only if the schema path and all connection options
        // agree, since the path decides which tables unqualified names reach.
        QByteArray key = m_searchPath;
        for (size_t i = 0; i < keywords.size(); ++i)
            key.append('\n').append(keywords[i]).append('=').append(values[i]);
        while (int(m_extra.size()) < wanted) {
            std::unique_ptr<PooledConnection> c = pool().Take(key);
            if (!c)
                break;
            m_extra.push_back(std::move(c));
        }
        const int add = wanted - int(m_extra.size());
        if (add <= 0)
            return;
        std::vector<const char*> k;
        std::vector<const char*> v;
        for (size_t i = 0; i < keywords.size(); ++i) {
            k.push_back(keywords[i].constData());
            v.push_back(values[i].constData());
        }
        // PQconnectdbParams reads both lists up to a null keyword.
        k.push_back(nullptr);
        v.push_back(nullptr);
        // The logins at once, each on a thread of its own.
        std::vector<PGconn*> opened(size_t(add), nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < add; ++i)
            threads.emplace_back([&, i] {
                PGconn* c = PQconnectdbParams(k.data(), v.data(), 0);
                // Value, Text and Utf8 decode results as UTF-8, so the encoding is set before the
                // connection is accepted.
                if (PQstatus(c) == CONNECTION_OK && PQsetClientEncoding(c, "UTF8") == 0) {
                    const char* p[] = {m_searchPath.constData()};
                    // The last argument false makes the setting last for the session instead of
                    // one transaction.
                    PGresult* r = PQexecParams(c, "select set_config('search_path', $1, false)", 1, nullptr,
                                               p, nullptr, nullptr, 0);
                    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
                        opened[size_t(i)] = c;
                        // Ownership has passed to the slot in opened; clearing c keeps the lines
                        // below from closing it.
                        c = nullptr;
                    }
                    PQclear(r);
                }
                if (c)
                    PQfinish(c);
            });
        // The threads use local variables by reference, so they must all end before this method
        // goes on.
        for (std::thread& t : threads)
            t.join();
        for (PGconn* c : opened) {
            if (c) {
                auto pooled = std::make_unique<PooledConnection>();
                pooled->conn = c;
                pooled->key = key;
                m_extra.push_back(std::move(pooled));
            } else {
                m_extraFailed = true; // the engine's connection reads on alone
            }
        }
    }

    void drain(PGconn* conn)
    {
        while (PGresult* r = PQgetResult(conn))
            PQclear(r);
    }

    void clearResults()
    {
        for (PGresult* r : m_results)
            PQclear(r);
        m_results.clear();
        m_result = 0;
        m_row = -1;
    }

    // Takes ownership of result, which may be null. It prefers the result's message and falls back
    // to the connection's. RaiseError has to throw, as this method must not return.
    [[noreturn]] void raise(PGconn* conn, PGresult* result)
    {
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        QString text = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
        if (text.isEmpty())
            text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const bool gone = PQstatus(conn) != CONNECTION_OK;
        const QSqlError error(text, text, gone ? QSqlError::ConnectionError : QSqlError::StatementError,
                              QString::fromLatin1(state ? state : ""));
        // Freed only now, because state points into the result and has to be copied into the error
        // first.
        PQclear(result);
        m_engine.RaiseError(error, m_sql);
    }

    QStringList m_others; // parameters that are not keys, in their order
    QString m_inner;
    QByteArray m_name;
    QByteArray m_types;
    QByteArray m_text;
    QByteArray m_searchPath;
    PGconn* m_main = nullptr;
    quint64 m_openCount = 0;
    char m_mainPrepared = 0;
    int m_mainRuns = 0;
    std::vector<std::unique_ptr<PooledConnection>> m_extra;
    bool m_extraFailed = false;
    std::vector<PGresult*> m_results;
    std::vector<int> m_firsts; // the first entity of every share
    int m_result = 0;
    int m_row = -1;
    bool m_fallBack = false;
    std::unique_ptr<PerEntityRunner> m_perEntity;
};

} // namespace

// The engine is opened if needed, and the kind of runner is then fixed for the life of the
// statement.
LevelReadStatement::LevelReadStatement(Engine& engine, const QString& sql, const QStringList& keyParams)
{
    if (keyParams.isEmpty() || keyParams.size() > 2)
        throw EDatabaseError(QStringLiteral("One or two key parameters for %1").arg(sql));
    if (!engine.IsOpen())
        engine.Open();
    if (engine.IsServer())
        m_runner = std::make_unique<ServerRunner>(engine, sql, keyParams);
    else
        m_runner = std::make_unique<PerEntityRunner>(engine, sql, keyParams);
}

LevelReadStatement::~LevelReadStatement() = default;

// Values below 1 are raised to 1. The per-entity runner does not use these settings.
void LevelReadStatement::SetConnections(int connections, int minEntities)
{
    m_runner->m_connections = std::max(connections, 1);
    m_runner->m_minEntities = std::max(minEntities, 1);
}

void LevelReadStatement::SetParam(const QString& name, const QVariant& value)
{
    m_runner->m_params.insert(name, value);
}

// Parameters set with SetParam stay, so the next batch needs only its entities.
void LevelReadStatement::ClearEntities()
{
    m_runner->m_entities.clear();
}

// Entities are numbered from 0 in the order added, and Entity returns that number. With a single
// key parameter key2 is ignored. Equal keys added twice remain two entities, each with its own
// rows.
void LevelReadStatement::AddEntity(const QVariant& key1, const QVariant& key2)
{
    const qsizetype keys = m_runner->m_keys.size();
    if (keys >= 1)
        m_runner->m_entities.push_back(key1);
    if (keys >= 2)
        m_runner->m_entities.push_back(key2);
}

int LevelReadStatement::EntityCount() const
{
    const qsizetype keys = m_runner->m_keys.size();
    return keys ? int(m_runner->m_entities.size() / size_t(keys)) : 0;
}

void LevelReadStatement::Select()
{
    m_runner->Select();
}

// Must return true before Entity or a column value is read; they rely on the cursor standing on a
// row.
bool LevelReadStatement::Next()
{
    return m_runner->Next();
}

int LevelReadStatement::Entity() const
{
    return m_runner->Entity();
}

QVariant LevelReadStatement::Value(int column) const
{
    return m_runner->Value(column);
}

int LevelReadStatement::Int(int column) const
{
    return m_runner->Int(column);
}

QString LevelReadStatement::Text(int column) const
{
    return m_runner->Text(column);
}

// The bytes are not owned by the caller. Copy them if they are needed after the next call of Utf8,
// Next or Select.
QByteArrayView LevelReadStatement::Utf8(int column) const
{
    return m_runner->Utf8(column);
}

int LevelReadStatement::Statements() const
{
    return m_runner->m_statements;
}

// On a server this is the largest number of connections one batch has used so far, not that of the
// latest batch.
int LevelReadStatement::ConnectionsUsed() const
{
    return m_runner->m_connectionsUsed;
}
