#include "impact/core/ImpactRepository.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/ReadStatement.h"

TRepositoryRowSource::TRepositoryRowSource(Engine& engine) : m_engine(engine) {}

TRepositoryRowSource::~TRepositoryRowSource() = default;

void TRepositoryRowSource::SetStatement(const QString& sql, const QString& typeParam,
                                        const QString& nameParam, int typeColumn, int nameColumn)
{
    m_query.reset();
    m_sql = sql;
    m_typeParam = typeParam;
    m_nameParam = nameParam;
    m_typeColumn = typeColumn;
    m_nameColumn = nameColumn;
}

void TRepositoryRowSource::Fetch(int type, const QString& name, std::vector<TImpactRow>& rows)
{
    // Prepared once per run, on first use, so that a run whose start has no rows to reach
    // costs no more than one statement; the run's steps share one read transaction.
    if (!m_query) {
        m_query = std::make_unique<ReadStatement>(m_engine, m_sql);
        m_query->BeginSnapshot();
    }
    m_query->Bind(m_typeParam, type);
    m_query->Bind(m_nameParam, name);
    ++m_executions;
    m_query->Select();
    while (m_query->Next()) {
        TImpactRow row;
        row.AutoKey = m_query->Int(0);
        row.EntityType = m_query->Int(m_typeColumn);
        row.EntityName = m_query->Text(m_nameColumn);
        row.Relation = m_query->Int(3);
        rows.push_back(std::move(row));
    }
}

void TRepositoryRowSource::Release()
{
    m_query.reset();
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
