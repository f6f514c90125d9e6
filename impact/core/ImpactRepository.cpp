#include "impact/core/ImpactRepository.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/ReadStatement.h"
#include "store/RepositorySchema.h"

#include <algorithm>
#include <cstring>
#include <utility>

TRepositoryRowSource::TRepositoryRowSource(Engine& engine) : m_engine(engine) {}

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
    ReadStatement& query = *m_unordered;
    m_stepRows.clear();
    m_stepNames.resize(0); // keeps its room
    while (query.Next()) {
        if (!query.IsInteger(0) || !query.IsInteger(3) || !query.IsInteger(m_typeColumn) ||
            !query.IsText(m_nameColumn)) {
            query.Finish();
            return false;
        }
        const qint64 autoKey = query.Int64(0);
        const qint64 relation = query.Int64(3);
        const qint64 type = query.Int64(m_typeColumn);
        if (!std::in_range<int>(autoKey) || !std::in_range<int>(relation) || !std::in_range<int>(type)) {
            query.Finish();
            return false;
        }
        const QByteArrayView name = query.Utf8(m_nameColumn);
        m_stepRows.push_back(
            StepRow{int(autoKey), int(type), int(relation), int(m_stepNames.size()), int(name.size())});
        m_stepNames.append(name);
    }
    const char* base = m_stepNames.constData();
    // Integers by value, texts by BINARY: memcmp of their bytes, a text before a longer one
    // that begins with it.
    std::sort(m_stepRows.begin(), m_stepRows.end(), [base](const StepRow& a, const StepRow& b) {
        if (a.relation != b.relation)
            return a.relation < b.relation;
        if (a.type != b.type)
            return a.type < b.type;
        const int c = std::memcmp(base + a.offset, base + b.offset, size_t(std::min(a.length, b.length)));
        if (c != 0)
            return c < 0;
        if (a.length != b.length)
            return a.length < b.length;
        return a.autoKey < b.autoKey;
    });
    rows.reserve(rows.size() + m_stepRows.size());
    for (const StepRow& r : m_stepRows)
        rows.push_back(
            TImpactRow{r.autoKey, r.type, QString::fromUtf8(base + r.offset, r.length), r.relation});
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

void TRepositoryRowSource::Fetch(int type, const QString& name, std::vector<TImpactRow>& rows)
{
    if (!m_begun)
        begin();
    ++m_executions;
    if (!m_unordered)
        return fetchOrdered(type, name, rows);
    m_unordered->Bind(m_typeParam, type);
    m_unordered->Bind(m_nameParam, name);
    m_unordered->Select();
    if (!readInOrder(rows))
        fetchOrdered(type, name, rows);
}

void TRepositoryRowSource::Release()
{
    m_query.reset();
    m_unordered.reset(); // the one that began the read transaction ends it
    m_begun = false;
    m_stepRows = std::vector<StepRow>();
    m_stepNames = QByteArray();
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
