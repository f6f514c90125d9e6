#pragma once

#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactReadAhead.h"

#include <memory>

class Engine;
class LevelReadStatement;
class ReadStatement;
class TDM_BDE;

// The walk's rows from an open repository: the run's statement is prepared once on the
// repository's connection and executed again for every step with the entity bound. On a
// repository file whose names compare by their bytes, the statement runs without its order
// and the rows of each step are put in that order here, so that SQLite builds no sorter for
// every step, and the rows of the steps the walk can take are read ahead, on several threads
// when there are many (TImpactReadAhead).
class TRepositoryRowSource : public TImpactRowSource
{
public:
    explicit TRepositoryRowSource(Engine& engine);
    ~TRepositoryRowSource() override;

    void SetStatement(const QString& sql, const QString& typeParam, const QString& nameParam, int typeColumn,
                      int nameColumn) override;
    void SetUnorderedStatement(const QString& sql) override;
    void SetReach(int depth, qint64 maxResults) override;
    void Fetch(int type, const QString& name, std::vector<TImpactRow>& rows) override;
    // Where the rows are not read ahead and ordered here, a batch of entities is one read of
    // the store's (one statement on a server, on as many connections as read-ahead threads).
    void FetchLevel(const std::vector<TImpactStepEntity>& entities, std::vector<TImpactRow>& rows,
                    std::vector<size_t>& ends) override;
    void Release() override;

    int Executions() const { return m_executions; }
    // Whether the rows are read ahead (on by default), and on how many threads.
    void SetReadAhead(bool on, int threads, int parallelLevel = TImpactReadAhead::ParallelLevel,
                      int splitRows = TImpactReadAhead::SplitRows);
    TImpactReadAhead& ReadAhead() { return m_readAhead; }

private:
    void begin();
    void start(int type, const QString& name);
    LevelReadStatement& level();
    void fetchOrdered(int type, const QString& name, std::vector<TImpactRow>& rows);
    // The rows of the unordered statement's run in the ordered statement's order; false, and
    // no rows, when only the engine can order them (TImpactReadAhead::ReadStep).
    bool readInOrder(std::vector<TImpactRow>& rows);

    std::vector<TImpactReadAhead::Row> m_stepRows; // kept from step to step, with their room
    TImpactReadAhead::Names m_stepNames;
    TImpactReadAhead m_readAhead;
    bool m_readAheadOn = true;
    int m_depth = 0;
    qint64 m_maxResults = 0;

    Engine& m_engine;
    std::unique_ptr<ReadStatement> m_query;      // the statement as given, prepared when needed
    std::unique_ptr<ReadStatement> m_unordered;  // without its order, when the rows are ordered here
    std::unique_ptr<LevelReadStatement> m_level; // the statement as given, for a batch of entities
    int m_connections = 1;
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
