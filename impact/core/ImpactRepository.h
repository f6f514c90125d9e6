#pragma once

#include "impact/core/ImpactEngine.h"

#include <memory>

class Engine;
class ReadStatement;
class TDM_BDE;

// The walk's rows from an open repository: the run's statement is prepared once on the
// repository's connection and executed again for every step with the entity bound. On a
// repository file whose names compare by their bytes, the statement runs without its order
// and the rows of each step are put in that order here, so that SQLite builds no sorter for
// every step.
class TRepositoryRowSource : public TImpactRowSource
{
public:
    explicit TRepositoryRowSource(Engine& engine);
    ~TRepositoryRowSource() override;

    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override;
    void SetUnorderedStatement(const QString& sql) override;
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override;
    void Release() override;

    int Executions() const { return m_executions; }

private:
    void begin();
    void fetchOrdered(int type, const QString& name, std::vector<TImpactRow>& rows);
    // Reads the rows of the unordered statement's run in the order of "order by Relation,
    // type, name" with AutoKey after them, as SQLite gives the rows of the ordered statement
    // (its sorter keeps rows equal in the order columns in the order it read them, which is
    // AutoKey's). False, and no rows, when a row holds a relation or type that is not an
    // integer or a name that is not a text: only the engine orders those.
    bool readInOrder(std::vector<TImpactRow>& rows);

    struct StepRow
    {
        int autoKey;
        int type;
        int relation;
        int offset; // of the name's bytes in m_stepNames
        int length;
    };
    std::vector<StepRow> m_stepRows; // kept from step to step, with their room
    QByteArray m_stepNames;

    Engine& m_engine;
    std::unique_ptr<ReadStatement> m_query;     // the statement as given, prepared when needed
    std::unique_ptr<ReadStatement> m_unordered; // without its order, when the rows are ordered here
    bool m_begun = false;
    QString m_sql;
    QString m_unorderedSql;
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
