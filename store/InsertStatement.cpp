/*
 * Runs one write statement over and over with values bound by position, either on the raw SQLite
 * handle or, when the engine is a server, through a PreparedStatement. The constructor picks the
 * path once; ParamIndex, the binding methods and Exec follow it by testing m_portable. A caller
 * looks up its positions with ParamIndex, then binds values and calls Exec for each row. SQLite
 * keeps bindings across a reset, so a parameter that is not bound again goes in with its previous
 * value.
 */
#include "store/InsertStatement.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "store/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <cstring>
#include <sqlite3.h>

InsertStatement::InsertStatement(Engine& engine, const QString& sql) : m_engine(engine), m_sql(sql)
{
    if (!m_engine.IsOpen())
        m_engine.Open();
    if (m_engine.IsServer()) {
        m_portable = std::make_unique<PreparedStatement>(m_engine, sql);
        return;
    }
    QString mapped = m_engine.MapStatement(sql);
    QHash<QString, QString> columnOf;
    QString table;
    if (const auto write =
            SqlDialect::ParseWrite(mapped, [&](const QString& t) { return m_engine.ColumnNames(t); })) {
        // m_widths covers parameters only, so a literal in the text would not be cut to its column
        // here.
        if (!write->literals.isEmpty())
            throw EDatabaseError(QStringLiteral("No literal values in \"%1\"").arg(sql.simplified()));
        mapped = write->sql;
        columnOf = write->columnOfParam;
        table = write->table;
    }
    // The driver hands out its connection inside a QVariant. The type name is compared before the
    // cast because constData() is an untyped pointer.
    const QVariant handle = m_engine.Database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw EDatabaseError(QStringLiteral("No SQLite connection for \"%1\"").arg(sql.simplified()));
    m_db = *static_cast<sqlite3* const*>(handle.constData());
    const QByteArray text = mapped.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        raise();
    }
    // A position is an index into m_names and, plus one, SQLite's own parameter number. SQLite
    // gives a repeated named parameter a single number, so a repetition would put the two out of
    // step.
    m_names = SqlDialect::ParameterNames(mapped);
    for (const QString& name : m_names) {
        const QString column = columnOf.value(name.toLower());
        m_widths.append(column.isEmpty() ? 0 : m_engine.CharWidth(table, column));
    }
    m_texts.resize(m_names.size());
    if (sqlite3_bind_parameter_count(m_stmt) != int(m_names.size()))
        throw EDatabaseError(QStringLiteral("Parameters repeated in \"%1\"").arg(sql.simplified()));
}

InsertStatement::~InsertStatement()
{
    // Runs before m_texts is destroyed, so no bound buffer goes away under a live statement.
    // Finalizing null, as on a server, does nothing.
    sqlite3_finalize(m_stmt);
}

// Needed by the text binds, which index m_texts themselves; for the other binds SQLite reports a
// bad index. Positions count from 0, the message from 1.
void InsertStatement::checkIndex(int index) const
{
    if (index < 0 || index >= m_texts.size())
        throw EDatabaseError(
            QStringLiteral("No parameter %1 in \"%2\"").arg(QString::number(index + 1), m_sql.simplified()));
}

QSqlError InsertStatement::lastError() const
{
    return QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(m_db)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(m_db)));
}

void InsertStatement::raise() const
{
    m_engine.RaiseError(lastError(), m_sql);
}

int InsertStatement::ParamIndex(const QString& name) const
{
    if (m_portable)
        return m_portable->ParamIndex(name);
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("No parameter :%1 in \"%2\"").arg(name, m_sql.simplified()));
}

void InsertStatement::BindInt(int index, int value)
{
    if (m_portable)
        return m_portable->SetParam(index, value);
    if (sqlite3_bind_int(m_stmt, index + 1, value) != SQLITE_OK)
        raise();
}

void InsertStatement::BindText(int index, const QString& value)
{
    if (m_portable)
        return m_portable->SetParam(index, value.isNull() ? QVariant(QMetaType(QMetaType::QString)) : value);
    if (value.isNull())
        return BindNull(index);
    checkIndex(index);
    // With width 5, "abcde" is taken as it is, while "abcdef" and "abc " go through FitText. The
    // width is compared with the QString's length, not with the UTF-8 bytes.
    const int width = m_widths.value(index);
    // Cut as the column stores it: to its width, without the blanks that end up last.
    const bool fits =
        (width <= 0 || value.size() <= width) && (value.isEmpty() || value.back() != QLatin1Char(' '));
    // Held until the parameter's next value, so that the handle need not copy it.
    QByteArray& held = m_texts[index];
    held = fits ? value.toUtf8() : SqlDialect::FitText(value, width).toUtf8();
    // constData() of an empty array is not null, so an empty text is bound as an empty string and
    // stays distinct from a null.
    if (sqlite3_bind_text(m_stmt, index + 1, held.constData(), int(held.size()), SQLITE_STATIC) != SQLITE_OK)
        raise();
}

void InsertStatement::BindAscii(int index, QByteArrayView value)
{
    if (m_portable)
        return m_portable->SetParam(index, QString::fromLatin1(value.data(), value.size()));
    checkIndex(index);
    QByteArray& held = m_texts[index];
    held.resize(value.size());
    std::memcpy(held.data(), value.data(), size_t(value.size()));
    if (sqlite3_bind_text(m_stmt, index + 1, held.constData(), int(held.size()), SQLITE_STATIC) != SQLITE_OK)
        raise();
}

void InsertStatement::BindNull(int index)
{
    if (m_portable)
        return m_portable->SetParam(index, QVariant(QMetaType(QMetaType::QString)));
    if (sqlite3_bind_null(m_stmt, index + 1) != SQLITE_OK)
        raise();
}

void InsertStatement::Exec()
{
    if (m_portable) {
        m_portable->Exec();
        return;
    }
    // Both outcomes reset the statement: SQLite refuses new bindings on one that was stepped and
    // not reset.
    if (sqlite3_step(m_stmt) == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return;
    }
    // The message is read before the reset, which would leave only the code.
    const QSqlError error = lastError();
    sqlite3_reset(m_stmt);
    m_engine.RaiseError(error, m_sql);
}
