#pragma once

#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QString>

// Repositories made before names were kept whole: their relation table as the creation script
// of that time made it, names and description of 60 characters.
namespace OlderRepository {

inline constexpr int NameWidth = 60;

inline QString RelationTableSql()
{
    return QStringLiteral(
        "create table QuorvaneBaseDB (AutoKey autoinc, AutoHash char(33), Source_Type integer, "
        "Source_Name char(60), Relation integer, Target_Type integer, Target_Name char(60), "
        "Target_Descr char(60))");
}

// Makes the empty relation table of an open repository anew as an older repository has it,
// with its six indexes.
inline void NarrowRelationTable(Engine& e)
{
    e.Exec(QStringLiteral("drop table QuorvaneBaseDB"));
    e.Exec(RelationTableSql());
    for (const QString& s : Schema::ParadoxIndices().mid(0, Schema::IndexStatementCount / 2))
        e.Exec(s);
}

} // namespace OlderRepository
