/*
 * Supplies the impact walk with rows from the database and passes its name lookups on to the data
 * module. SetStatement only stores the text, the parameter names and the column positions. The
 * first Fetch after it opens the engine if needed and prepares the query, and later ones just bind
 * new values and execute. SetStatement therefore has to come before Fetch.
 */
#include "ImpactRepository.h"

#include "BDE_Data.h"
#include "Engine.h"
#include "QuorvaneErrors.h"

#include <QSqlError>

TRepositoryRowSource::TRepositoryRowSource(Engine& engine) : m_engine(engine) {}

TRepositoryRowSource::~TRepositoryRowSource() = default;

void TRepositoryRowSource::SetStatement(const QString& sql, const QString& typeParam,
                                        const QString& nameParam, int typeColumn, int nameColumn)
{
    // Dropping the prepared query makes the next Fetch prepare the new text.
    m_query.reset();
    m_sql = sql;
    m_typeParam = QLatin1Char(':') + typeParam;
    m_nameParam = QLatin1Char(':') + nameParam;
    m_typeColumn = typeColumn;
    m_nameColumn = nameColumn;
}

void TRepositoryRowSource::Fetch(int type, const QString& name, std::vector<TImpactRow>& rows)
{
    if (!m_query) {
        if (!m_engine.IsOpen())
            m_engine.Open();
        // Prepared once per run, on first use, so that a run whose start has no rows to
        // reach costs no more than one statement.
        m_query = std::make_unique<QSqlQuery>(m_engine.Database());
        m_query->setForwardOnly(true);
        if (!m_query->prepare(m_engine.MapStatement(m_sql))) {
            const QSqlError error = m_query->lastError();
            // The error was copied first because it is read from the query that is destroyed here.
            // With no query left, a later Fetch prepares again instead of executing a failed one.
            m_query.reset();
            m_engine.RaiseError(error, m_sql);
        }
    }
    m_query->bindValue(m_typeParam, type);
    m_query->bindValue(m_nameParam, name);
    ++m_executions;
    if (!m_query->exec())
        m_engine.RaiseError(m_query->lastError(), m_sql);
    while (m_query->next()) {
        TImpactRow row;
        row.AutoKey = m_query->value(0).toInt();
        row.EntityType = m_query->value(m_typeColumn).toInt();
        row.EntityName = m_query->value(m_nameColumn).toString();
        row.Relation = m_query->value(3).toInt();
        // Rows are appended, so what the caller already holds in the vector stays.
        rows.push_back(std::move(row));
    }
    // Ends the result set but keeps the statement prepared for the next entity.
    m_query->finish();
}

QString TDataModuleNames::TypeLongName(int code)
{
    return m_dm.TypeLongName(code);
}

QString TDataModuleNames::RelationLongName(int code)
{
    return m_dm.RelationLongName(code);
}

QString TDataModuleNames::RelationReverseName(int code)
{
    return m_dm.RelationReverseName(code);
}
