#include "impact/core/ImpactRepository.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LevelReadStatement.h"
#include "store/ReadStatement.h"
#include "store/RepositorySchema.h"

#include <QThread>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Bounds of what a walk reads ahead: about 200 MB of rows at most.
constexpr qint64 MaxReadAheadEntities = 4000000;
constexpr qint64 MaxReadAheadRows = 4000000;
// Entities per connection in one batch of a read ahead through batches.
constexpr int ReadAheadShare = 2048;

} // namespace

TRepositoryRowSource::TRepositoryRowSource(Engine& engine) : m_engine(engine)
{
    m_connections = std::clamp(QThread::idealThreadCount(), 1, TImpactReadAhead::MaxThreads);
    m_readAhead.SetThreads(m_connections);
}

TRepositoryRowSource::~TRepositoryRowSource() = default;

void TRepositoryRowSource::SetStatement(const QString& sql, const QString& typeParam,
                                        const QString& nameParam, int typeColumn, int nameColumn)
{
    Release();
    m_sql = sql;
    m_unorderedSql.clear();
    m_typeParam = typeParam;
    m_nameParam = nameParam;
    m_typeColumn = typeColumn;
    m_nameColumn = nameColumn;
}

void TRepositoryRowSource::SetUnorderedStatement(const QString& sql)
{
    Release();
    m_unorderedSql = sql;
}

void TRepositoryRowSource::begin()
{
    // Prepared once per run, on first use, so that a run whose start has no rows to reach
    // costs no more than one statement; the run's steps share one read transaction.
    m_begun = true;
    if (!m_unorderedSql.isEmpty()) {
        auto unordered = std::make_unique<ReadStatement>(m_engine, m_unorderedSql);
        // The names of the result are the sources' going backwards, the targets' forwards.
        const char* names = m_typeParam.startsWith(QLatin1String("Target"), Qt::CaseInsensitive)
                                ? Schema::Col::Source_Name
                                : Schema::Col::Target_Name;
        if (unordered->ComparesBytes(Schema::QuorvaneBaseDB, names)) {
            m_unordered = std::move(unordered);
            m_unordered->BeginSnapshot();
            return;
        }
    }
    m_query = std::make_unique<ReadStatement>(m_engine, m_sql);
    m_query->BeginSnapshot();
}

bool TRepositoryRowSource::readInOrder(std::vector<TImpactRow>& rows)
{
    m_stepRows.clear();
    m_stepNames.Clear();
    if (!TImpactReadAhead::ReadStep(*m_unordered, m_typeColumn, m_nameColumn, m_stepRows, m_stepNames))
        return false;
    TImpactReadAhead::AppendDecoded(m_stepRows.data(), int(m_stepRows.size()), rows);
    return true;
}

void TRepositoryRowSource::fetchOrdered(int type, const QString& name, std::vector<TImpactRow>& rows)
{
    if (!m_query)
        m_query = std::make_unique<ReadStatement>(m_engine, m_sql);
    m_query->Bind(m_typeParam, type);
    m_query->Bind(m_nameParam, name);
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

void TRepositoryRowSource::SetReach(int depth, qint64 maxResults)
{
    m_depth = depth;
    m_maxResults = maxResults;
}

void TRepositoryRowSource::SetReadAhead(bool on, int threads, int parallelLevel, int splitRows)
{
    m_readAheadOn = on;
    m_connections = on ? std::clamp(threads, 1, TImpactReadAhead::MaxThreads) : 1;
    m_readAhead.SetThreads(threads, parallelLevel, splitRows);
}

void TRepositoryRowSource::start(int type, const QString& name)
{
    // Read ahead only where this source's own transaction is the state read, one that
    // other connections can read too.
    const bool own = !m_engine.HoldsSnapshot();
    begin();
    if (!m_readAheadOn || m_depth <= 0 || name.isNull())
        return;
    // Every step's entity is the start or a result, so no more entities than that.
    m_readAhead.SetLimits(std::min<qint64>(m_maxResults, MaxReadAheadEntities) + 1, MaxReadAheadRows);
    if (m_unordered && own) {
        m_readAhead.Read(
            m_engine, *m_unordered,
            TImpactReadAhead::Statement{m_unorderedSql, m_typeParam, m_nameParam, m_typeColumn, m_nameColumn},
            type, name, m_depth);
    } else if (!m_unordered) {
        // Where the engine orders the rows, they are read ahead in batches of entities, each a
        // statement of its own on a server.
        m_readAhead.ReadBatches(level(), m_typeColumn, m_nameColumn, type, name, m_depth,
                                m_connections * ReadAheadShare);
    }
}

LevelReadStatement& TRepositoryRowSource::level()
{
    if (!m_level) {
        m_level =
            std::make_unique<LevelReadStatement>(m_engine, m_sql, QStringList{m_typeParam, m_nameParam});
        m_level->SetConnections(m_connections);
    }
    return *m_level;
}

void TRepositoryRowSource::Fetch(int type, const QString& name, std::vector<TImpactRow>& rows)
{
    if (!m_begun)
        start(type, name);
    ++m_executions;
    if (m_readAhead.Append(type, name, rows))
        return;
    if (!m_unordered)
        return fetchOrdered(type, name, rows);
    m_unordered->Bind(m_typeParam, type);
    m_unordered->Bind(m_nameParam, name);
    m_unordered->Select();
    if (!readInOrder(rows))
        fetchOrdered(type, name, rows);
}

void TRepositoryRowSource::FetchLevel(const std::vector<TImpactStepEntity>& entities,
                                      std::vector<TImpactRow>& rows, std::vector<size_t>& ends)
{
    if (entities.empty())
        return;
    if (!m_begun)
        start(entities.front().Type, *entities.front().Name);
    if (m_unordered)
        return TImpactRowSource::FetchLevel(entities, rows, ends);
    // The entities read ahead from there, the rest from the first one that was not.
    size_t first = 0;
    for (; first < entities.size(); ++first) {
        if (!m_readAhead.Append(entities[first].Type, *entities[first].Name, rows))
            break;
        ends.push_back(rows.size());
    }
    m_executions += int(first);
    if (first == entities.size())
        return;
    LevelReadStatement& read = level();
    read.ClearEntities();
    for (size_t i = first; i < entities.size(); ++i)
        read.AddEntity(entities[i].Type, *entities[i].Name);
    read.Select();
    m_executions += int(entities.size() - first);
    size_t entity = first;
    while (read.Next()) {
        const size_t of = first + size_t(read.Entity());
        for (; entity < of; ++entity)
            ends.push_back(rows.size());
        rows.push_back(TImpactRow{read.Int(0), read.Int(m_typeColumn), read.Text(m_nameColumn), read.Int(3)});
    }
    for (; entity < entities.size(); ++entity)
        ends.push_back(rows.size());
}

void TRepositoryRowSource::Release()
{
    m_query.reset();
    m_level.reset();
    m_unordered.reset(); // the one that began the read transaction ends it
    m_begun = false;
    m_stepRows = std::vector<TImpactReadAhead::Row>();
    m_stepNames = TImpactReadAhead::Names();
    m_readAhead.Clear();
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
