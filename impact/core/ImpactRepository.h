#pragma once

#include "impact/core/ImpactEngine.h"

#include <memory>

class Engine;
class ReadStatement;
class TDM_BDE;

// The walk's rows from an open repository: the run's statement is prepared once on the
// repository's connection and executed again for every step with the entity bound.
class TRepositoryRowSource : public TImpactRowSource
{
public:
    explicit TRepositoryRowSource(Engine& engine);
    ~TRepositoryRowSource() override;

    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override;
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override;
    void Release() override;

    int Executions() const { return m_executions; }

private:
    Engine& m_engine;
    std::unique_ptr<ReadStatement> m_query;
    QString m_sql;
    QString m_typeParam;
    QString m_nameParam;
    int m_typeColumn = 1;
    int m_nameColumn = 2;
    int m_executions = 0;
};

// The code -> name lookups of the data module.
class TDataModuleNames : public TImpactNames
{
public:
    explicit TDataModuleNames(TDM_BDE& dm) : m_dm(dm) {}
    QString TypeLongName(int code) override;
    QString RelationLongName(int code) override;
    QString RelationReverseName(int code) override;

private:
    TDM_BDE& m_dm;
};
