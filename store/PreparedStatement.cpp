/*
 * Keeps a prepared query together with the values of its parameters, held in lists that run
 * parallel to the names, so that a new run only binds and executes. The constructor maps the text
 * and takes column widths and literals from ParseWrite when it is a write. SetParam stores a
 * value, Exec binds the whole list, and Select runs through Exec before Next and Value read the
 * rows. Values stay set from one run to the next.
 */
#include "store/PreparedStatement.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/SqlDialect.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

PreparedStatement::PreparedStatement(Engine& engine, const QString& sql) : m_engine(engine), m_sql(sql)
{
    if (!m_engine.IsOpen()) {
        m_engine.CheckConnection(sql);
        m_engine.Open();
    }
    QString mapped = m_engine.MapStatement(sql);
    QHash<QString, QString> columnOf;
    QString table;
    QVariantMap literals;
    if (const auto write =
            SqlDialect::ParseWrite(mapped, [&](const QString& t) { return m_engine.ColumnNames(t); })) {
        mapped = write->sql;
        columnOf = write->columnOfParam;
        table = write->table;
        literals = write->literals;
        // The server's driver knows no key of an inserted row: the insert hands it back.
        static const QRegularExpression insert(QStringLiteral("^\\s*insert\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (m_engine.IsServer() && insert.match(mapped).hasMatch()) {
            // The returning clause must still belong to the insert: a text ending in "); " loses
            // the blank and the semicolon first.
            while (mapped.endsWith(QLatin1Char(';')) || mapped.endsWith(QLatin1Char(' ')))
                mapped.chop(1);
            mapped += QStringLiteral(" returning ") + m_engine.RowKeyColumn(table);
            m_returnsKey = true;
        }
    }
    m_query = std::make_unique<QSqlQuery>(m_engine.Database());
    if (!m_query->prepare(mapped))
        m_engine.RaiseError(m_query->lastError(), mapped);
    // Names are taken from the text as prepared, not as passed in, because ParseWrite may have
    // rewritten it. A name found in literals starts with that value, the others with an invalid
    // QVariant.
    m_names = SqlDialect::ParameterNames(mapped);
    for (const QString& name : m_names) {
        const QString column = columnOf.value(name.toLower());
        m_widths.append(column.isEmpty() ? 0 : m_engine.CharWidth(table, column));
        m_values.append(literals.value(name));
    }
}

PreparedStatement::~PreparedStatement() = default;

void PreparedStatement::SetParam(const QString& name, const QVariant& value)
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) {
            // Only a QString meant for a column with a width goes through FitText; a number, or a
            // parameter with width 0, is stored as given.
            m_values[i] = m_widths[i] > 0 && value.typeId() == QMetaType::QString
                              ? QVariant(SqlDialect::FitText(value.toString(), m_widths[i]))
                              : value;
            return;
        }
    throw EDatabaseError(QStringLiteral("No parameter :%1 in \"%2\"").arg(name, m_sql.simplified()));
}

int PreparedStatement::ParamIndex(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("No parameter :%1 in \"%2\"").arg(name, m_sql.simplified()));
}

void PreparedStatement::SetParam(int index, const QVariant& value)
{
    // The message counts from 1: index 5 in a statement of five parameters is reported as
    // parameter 6.
    if (index < 0 || index >= m_names.size())
        throw EDatabaseError(
            QStringLiteral("No parameter %1 in \"%2\"").arg(QString::number(index + 1), m_sql.simplified()));
    m_values[index] = m_widths[index] > 0 && value.typeId() == QMetaType::QString
                          ? QVariant(SqlDialect::FitText(value.toString(), m_widths[index]))
                          : value;
}

int PreparedStatement::Exec()
{
    for (int i = 0; i < m_names.size(); ++i)
        m_query->bindValue(QLatin1Char(':') + m_names[i], m_engine.ServerValue(m_values[i]));
    if (!m_engine.ExecPrepared(*m_query))
        m_engine.RaiseError(m_query->lastError(), m_sql);
    const int affected = m_query->numRowsAffected();
    // The returned key is a result row and has to be fetched. When the insert gave no row the key
    // becomes invalid, so that one from an earlier run is not taken for this one's.
    if (m_returnsKey)
        m_lastKey = m_query->next() ? m_query->value(0) : QVariant();
    return affected;
}

void PreparedStatement::Select()
{
    m_query->finish();
    // The server's driver reads a forward-only result row by row from the connection and drops
    // the rest of it when another statement starts there, as a walk's statements do between
    // its rows: on a server the rows are fetched at once.
    m_query->setForwardOnly(!m_engine.IsServer());
    Exec();
}

bool PreparedStatement::Next()
{
    if (m_query->next())
        return true;
    m_query->finish(); // frees the statement's read lock
    return false;
}

void PreparedStatement::Finish()
{
    // The query stays prepared, so Select can run it again.
    m_query->finish();
}

QVariant PreparedStatement::Value(int column) const
{
    return m_query->value(column);
}

QVariant PreparedStatement::LastInsertId() const
{
    return m_returnsKey ? m_lastKey : m_query->lastInsertId();
}
