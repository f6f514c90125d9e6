/*
 * Runs one read statement repeatedly in one of two ways, settled by the constructor: through a
 * PreparedStatement on a server, otherwise through a sqlite3_stmt on the connection's own handle.
 * A run goes Bind, Select, then Next until it gives false, and the column readers need a row that
 * Next has just reached. Binding or selecting ends a run still open. Several runs can be put
 * between BeginSnapshot and EndSnapshot to share a transaction.
 */
#include "store/ReadStatement.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <sqlite3.h>

ReadStatement::ReadStatement(Engine& engine, const QString& sql) : m_engine(engine), m_sql(sql)
{
    if (!m_engine.IsOpen())
        m_engine.Open();
    if (m_engine.IsServer()) {
        m_portable = std::make_unique<PreparedStatement>(m_engine, sql);
        return;
    }
    const QVariant handle = m_engine.Database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("No SQLite connection for \"%1\"").arg(sql.simplified()));
    // The variant holds the pointer itself, so constData() points to a sqlite3*; the type name
    // checked before is what makes this cast valid.
    m_db = *static_cast<sqlite3* const*>(handle.constData());
    const QByteArray text = m_engine.MapStatement(sql).toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so m_stmt must own nothing
        // once raise() is called.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        raise();
    }
}

ReadStatement::~ReadStatement()
{
    // Ending the snapshot still resets m_stmt, so finalizing comes after it. On a server m_stmt is
    // null, which sqlite3_finalize accepts.
    EndSnapshot();
    sqlite3_finalize(m_stmt);
}

void ReadStatement::raise() const
{
    m_engine.RaiseError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(m_db)),
                                  QSqlError::StatementError, QString::number(sqlite3_extended_errcode(m_db))),
                        m_sql);
}

int ReadStatement::parameter(const QString& name) const
{
    // The same few names come with every run.
    for (const auto& [known, index] : m_parameters)
        if (known == name)
            return index;
    // SQLite's names include the colon and are case-sensitive; its indexes start at 1, so 0 means
    // not found.
    const int i = sqlite3_bind_parameter_index(m_stmt, (QLatin1Char(':') + name).toUtf8().constData());
    if (i == 0)
        throw EDatabaseError(QStringLiteral("No parameter :%1 in \"%2\"").arg(name, m_sql.simplified()));
    m_parameters.emplace_back(name, i);
    return i;
}

void ReadStatement::Bind(const QString& name, int value)
{
    // SQLite refuses to bind to a statement that is in the middle of its rows, so the run is reset
    // first. The reset keeps the other bound values.
    Finish();
    if (m_portable)
        return m_portable->SetParam(name, value);
    if (sqlite3_bind_int(m_stmt, parameter(name), value) != SQLITE_OK)
        raise();
}

void ReadStatement::Bind(const QString& name, const QString& value)
{
    Finish();
    if (m_portable)
        return m_portable->SetParam(name, value);
    const int i = parameter(name);
    // Bound in the database's own encoding, so that no comparison converts it again.
    const QByteArray text = value.toUtf8();
    // A null QString becomes NULL, an empty one an empty text. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, as text ends with this method.
    const int rc = value.isNull()
                       ? sqlite3_bind_null(m_stmt, i)
                       : sqlite3_bind_text(m_stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        raise();
}

void ReadStatement::BindUtf8(const QString& name, QByteArrayView value)
{
    Finish();
    if (m_portable)
        return m_portable->SetParam(name, QString::fromUtf8(value));
    const int i = parameter(name);
    // A null pointer would bind NULL, so an empty view without data passes "" instead.
    // SQLITE_STATIC means no copy is made.
    if (sqlite3_bind_text(m_stmt, i, value.data() ? value.data() : "", int(value.size()), SQLITE_STATIC) !=
        SQLITE_OK)
        raise();
}

void ReadStatement::Select()
{
    Finish();
    if (m_portable)
        m_portable->Select();
    // On the file engine nothing has been read yet: the first sqlite3_step happens in Next(), and
    // errors of the run appear there.
    m_running = true;
}

bool ReadStatement::Next()
{
    // Stepping a finished statement again would start it over and repeat its rows.
    if (!m_running)
        return false;
    if (m_portable) {
        m_running = m_portable->Next();
        return m_running;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Reset before raising, so that a failed run gives up its lock too; sqlite3_reset reports the
    // step's error again, and raise() still finds it.
    Finish();
    if (rc != SQLITE_DONE)
        raise();
    return false;
}

void ReadStatement::Finish()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    if (m_portable && m_running)
        m_portable->Finish();
    m_running = false;
}

int ReadStatement::Int(int column) const
{
    if (m_portable)
        return m_portable->Value(column).toInt();
    return sqlite3_column_int(m_stmt, column);
}

qint64 ReadStatement::Int64(int column) const
{
    if (m_portable)
        return m_portable->Value(column).toLongLong();
    // Int() keeps the low 32 bits on the file engine: a stored 4294967301 reads there as 5, here
    // in full.
    return sqlite3_column_int64(m_stmt, column);
}

bool ReadStatement::IsInteger(int column) const
{
    return m_portable || sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

bool ReadStatement::IsText(int column) const
{
    return m_portable || sqlite3_column_type(m_stmt, column) == SQLITE_TEXT;
}

QByteArrayView ReadStatement::Utf8(int column) const
{
    if (m_portable) {
        // The view points into m_utf8, so on a server reading another column with Utf8() ends it
        // as well.
        m_utf8 = m_portable->Value(column).toString().toUtf8();
        return m_utf8;
    }
    // The text is fetched before its length, because fetching may convert the value and change the
    // number of bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, text ? sqlite3_column_bytes(m_stmt, column) : 0);
}

QString ReadStatement::Text(int column) const
{
    if (m_portable)
        return m_portable->Value(column).toString();
    if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QString();
    const QByteArrayView text = Utf8(column);
    return QString::fromUtf8(text.data(), text.size());
}

void ReadStatement::BeginSnapshot()
{
    // On a server every run reads what is committed when it starts.
    if (m_portable || m_snapshot || !sqlite3_get_autocommit(m_db))
        return;
    // A plain begin is deferred: the first read after it takes the lock and fixes what the runs
    // see.
    if (sqlite3_exec(m_db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
        raise();
    m_snapshot = true;
}

bool ReadStatement::ComparesBytes(const char* table, const char* column) const
{
    if (!m_db)
        return false;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(m_db, "main", table, column, nullptr, &collation, nullptr, nullptr,
                                      nullptr) != SQLITE_OK ||
        !collation || sqlite3_stricmp(collation, "BINARY") != 0)
        return false;
    sqlite3_stmt* encoding = nullptr;
    bool utf8 = false;
    if (sqlite3_prepare_v2(m_db, "pragma encoding", -1, &encoding, nullptr) == SQLITE_OK &&
        sqlite3_step(encoding) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(encoding, 0));
        utf8 = text && sqlite3_stricmp(text, "UTF-8") == 0;
    }
    sqlite3_finalize(encoding);
    return utf8;
}

void ReadStatement::EndSnapshot()
{
    if (!m_snapshot)
        return;
    m_snapshot = false;
    // An open run would hold its read lock beyond the commit.
    Finish();
    // SQLite may have rolled the transaction back after an error, leaving nothing to commit. The
    // result is not raised, as the destructor comes through here.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
}
