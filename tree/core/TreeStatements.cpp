/*
 * Writes the SQL of the relation tree with the view's type fragments built in, and runs it through
 * a cache whose key is the text itself. A caller takes a text from one of the Sql methods and
 * passes it with its values to Select, which prepares it if needed, binds and runs it. Two calls
 * with the same text share one statement object, so finish reading the first result before
 * selecting that text again.
 */
#include "tree/core/TreeStatements.h"

#include "store/Engine.h"
#include "store/PreparedStatement.h"

TTreeStatements::TTreeStatements(Engine& engine) : m_engine(engine) {}

TTreeStatements::~TTreeStatements() = default;

namespace {
// The relation groups of an entity, each once, in the order their first rows were stored (the
// order the file engine's index walk meets them in, and that of every engine).
const QString FirstMetOrder = QStringLiteral(" group by Relation order by min(AutoKey)");
} // namespace

void TTreeStatements::SetViewFilters(const TViewFilters& filters)
{
    m_filters = filters;
    Drop();
}

QString TTreeStatements::RootForwardGroupsSql() const
{
    // The view's fragment tests the root's own type here, while ForwardGroupsSql tests the type at
    // the far end.
    return QStringLiteral("select Relation  from quorvanebasedb where Source_Name = :Source_Name   and "
                          "Source_Type = :Source_Type") +
           m_filters.SourceTypeFilter + QStringLiteral("   and AutoKey <> :AutoKey") +
           QStringLiteral("   and Relation <> :Relation") + FirstMetOrder;
}

QString TTreeStatements::RootBackwardGroupsSql() const
{
    return QStringLiteral("select Relation  from quorvanebasedb where Target_name = :Target_name   and "
                          "Target_Type = :Target_Type") +
           m_filters.TargetTypeFilter + FirstMetOrder;
}

QString TTreeStatements::ForwardGroupsSql(bool withoutOwnRow) const
{
    QString sql = QStringLiteral("select Relation  from quorvanebasedb where Source_Name = :Source_Name") +
                  m_filters.TargetTypeFilter + QStringLiteral("   and Source_Type = :Source_Type");
    // The :AutoKey placeholder stands in this variant alone, so the two variants are two entries
    // in the cache.
    if (withoutOwnRow)
        sql += QStringLiteral("   and AutoKey <> :AutoKey");
    return sql + FirstMetOrder;
}

QString TTreeStatements::BackwardGroupsSql() const
{
    return QStringLiteral("select Relation  from quorvanebasedb where Target_name = :Target_name") +
           m_filters.SourceTypeFilter + QStringLiteral("   and Target_Type = :Target_Type") + FirstMetOrder;
}

QString TTreeStatements::ForwardRowsSql() const
{
    return QStringLiteral(
               "select AutoKey,Source_Type,Source_Name,Relation,Target_type,Target_Name,Target_Descr  "
               "from quorvanebasedb where Source_Name=:Source_Name   and Source_Type = :Source_Type   "
               "and Relation = :Relation") +
           m_filters.TargetTypeFilter + QStringLiteral(" order by Target_type,Target_Name");
}

QString TTreeStatements::BackwardRowsSql() const
{
    return QStringLiteral(
               "select AutoKey,Target_type,Target_Name,Source_Type,Source_Name,Relation,Target_Descr  "
               "from quorvanebasedb where Target_name = :Target_name   and Target_Type = :Target_Type   "
               "and Relation = :Relation") +
           m_filters.SourceTypeFilter + QStringLiteral(" order by Source_Type,Source_Name");
}

QString TTreeStatements::BackwardRowDescriptionsSql() const
{
    // The inner select yields names without types, so entities of another type with the same name
    // come back too. Grouping by type and name keeps them apart, and the reader has to match both.
    return QStringLiteral(
               "select Target_Type, Target_Name, min(Target_Descr), max(Target_Descr), count(Target_Descr), "
               "count(*) from quorvanebasedb where Target_Name in (select Source_Name from quorvanebasedb "
               "where Target_name = :Target_name   and Target_Type = :Target_Type   and Relation = "
               ":Relation") +
           m_filters.SourceTypeFilter + QStringLiteral(") group by Target_Type, Target_Name");
}

// min, max and count(Target_Descr) skip nulls, while count(*) does not. Rows holding "a", "a" and
// null give "a", "a", 2, 3: the least and greatest agree, but 2 against 3 shows a row without a
// text.
QString TTreeStatements::DescriptionSql()
{
    // The distinct values told by aggregates, which need no list of the values seen: exactly
    // one distinct value when all rows hold one and the same text (or all hold none).
    return QStringLiteral("select min(Target_Descr), max(Target_Descr), count(Target_Descr), count(*) from "
                          "quorvanebasedb where Target_Type = :Target_Type and Target_Name = :Target_Name");
}

std::shared_ptr<PreparedStatement> TTreeStatements::Select(const QString& sql, const QVariantMap& params)
{
    // Opened before the counts are compared, so that the count belongs to the connection the
    // statement will run on.
    if (!m_engine.IsOpen())
        m_engine.Open();
    if (m_openCount != m_engine.OpenCount()) {
        Drop();
        m_openCount = m_engine.OpenCount();
    }
    // A new text gets a null entry here, filled just below through the reference. If preparing
    // throws, the entry stays null and the next call tries again.
    std::shared_ptr<PreparedStatement>& statement = m_prepared[sql];
    if (!statement)
        statement = std::make_shared<PreparedStatement>(m_engine, sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        statement->SetParam(it.key(), it.value());
    statement->Select();
    return statement;
}

void TTreeStatements::Drop()
{
    // This releases the cache's share only; a statement a caller still holds lives until the
    // caller lets go.
    m_prepared.clear();
}
