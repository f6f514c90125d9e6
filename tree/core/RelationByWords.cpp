/*
 * Finds the stored row for a relation given in words: a query on the source and target names
 * narrows the rows, then their type and relation codes are turned into short names and compared
 * with the words.
 */
#include "tree/core/RelationByWords.h"

#include "store/BDE_Data.h"
#include "store/Engine.h"

#include <QSqlRecord>

std::optional<TRelationRow> FindRelationByWords(TDM_BDE& dm, const DiffRelation& words)
{
    // The names pick the few rows; their codes are compared by the words they stand for here.
    const QList<QSqlRecord> rows = dm.ParadoxDB().SelectAll(
        QStringLiteral(
            "select AutoKey, Source_Type, Source_Name, Relation, Target_Type, Target_Name, Target_Descr "
            "from QuorvaneBaseDB where Source_Name = :s and Target_Name = :t"),
        {{QStringLiteral("s"), QString::fromUtf8(words.sourceName)},
         {QStringLiteral("t"), QString::fromUtf8(words.targetName)}});
    // Only the stored name is trimmed, so a word with blanks around it matches nothing.
    const auto same = [](const QString& stored, const QByteArray& word) {
        return stored.trimmed().toUtf8() == word;
    };
    // The first row whose three words agree wins. The value indexes follow the order of the select
    // list.
    for (const QSqlRecord& r : rows) {
        if (!same(dm.TypeShortName(r.value(1).toInt()), words.sourceType) ||
            !same(dm.RelationShortName(r.value(3).toInt()), words.relation) ||
            !same(dm.TypeShortName(r.value(4).toInt()), words.targetType))
            continue;
        TRelationRow row;
        row.AutoKey = r.value(0).toInt();
        row.SourceType = r.value(1).toInt();
        row.SourceName = r.value(2).toString();
        row.Relation = r.value(3).toInt();
        row.TargetType = r.value(4).toInt();
        row.TargetName = r.value(5).toString();
        row.TargetDescr = r.value(6).toString();
        return row;
    }
    return std::nullopt;
}
