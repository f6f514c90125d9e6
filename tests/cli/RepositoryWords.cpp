/*
 * Makes relation files from a seed and holds the SQL with which two repositories are compared by
 * words and searched for code conflicts. The functions keep no state: the first writes a file for
 * an import to read, the other two return statement lists that a caller runs itself.
 */
#include "tests/cli/RepositoryWords.h"

#include <QFile>
#include <random>

namespace RepositoryWords {

bool WriteGeneratedRelations(const QString& path, unsigned seed, int lines)
{
    std::mt19937 rng(seed);
    // Words are the given letter and one of 26 others, TA to TZ or RA to RZ.
    const auto word = [&](char first) { return QString(QLatin1Char(first)) + QChar('A' + int(rng() % 26)); };
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        // Each draw has its own statement, which fixes their order. As arguments of one call they
        // could be evaluated in any order, and one seed could give different files.
        const QString baseType = word('T');
        const QString relation = word('R');
        const QString targetType = word('T');
        const auto baseName = rng() % 400;
        const auto targetName = rng() % 400;
        text +=
            QStringLiteral("%1;N%2;%3;%4;N%5;\r\n")
                .arg(baseType, QString::number(baseName), relation, targetType, QString::number(targetName))
                .toLatin1();
    }
    // Opened without the Text flag, so the CRLF line ends are written as they are.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

QStringList ByWordsStatements()
{
    // The first letter of a row tells which table it came from once all rows are sorted together.
    // The coalesce is needed because a null description would make the whole joined text null, and
    // the distinct because a relation has one row per base type, which would otherwise multiply
    // the Q rows.
    return {
        QStringLiteral("select 'T ' || Type_SName from Types_LDB"),
        QStringLiteral("select 'R ' || r.Relation_SName || ' ' || t.Type_SName from Relations_LDB r "
                       "left join Types_LDB t on t.Type_Code = r.Relation_Type_Code"),
        QStringLiteral(
            "select 'Q ' || s.Type_SName || ';' || q.Source_Name || ';' || r.Relation_SName || ';' || "
            "t.Type_SName || ';' || q.Target_Name || ';' || coalesce(q.Target_Descr, '') || ';' || "
            "q.AutoHash "
            "from QuorvaneBaseDB q left join Types_LDB s on s.Type_Code = q.Source_Type "
            "left join (select distinct Relation_Code, Relation_SName from Relations_LDB) r "
            "on r.Relation_Code = q.Relation left join Types_LDB t on t.Type_Code = q.Target_Type"),
        QStringLiteral("select 'L ' || type_short from Type_Code"),
        QStringLiteral("select 'M ' || rel_short from Relation_Code"),
    };
}

QStringList CodeConflictStatements()
{
    // Relations are counted with distinct because several rows are normal: OWNS for two base types
    // is two rows but one code and one word. Words are grouped in upper case, so two spellings of
    // one word count as a conflict as well.
    return {
        QStringLiteral("select 'type code ' || Type_Code || ' twice' from Types_LDB group by Type_Code "
                       "having count(*) > 1"),
        QStringLiteral("select 'type ' || upper(Type_SName) || ' twice' from Types_LDB group by "
                       "upper(Type_SName) having count(*) > 1"),
        QStringLiteral("select 'relation code ' || Relation_Code || ' of two words' from Relations_LDB "
                       "group by Relation_Code having count(distinct Relation_SName) > 1"),
        QStringLiteral("select 'relation ' || min(Relation_SName) || ' of two codes' from Relations_LDB "
                       "group by upper(Relation_SName) having count(distinct Relation_Code) > 1"),
        QStringLiteral("select 'relation ' || Relation_Code || '+' || Relation_Type_Code || ' twice' from "
                       "Relations_LDB group by Relation_Code, Relation_Type_Code having count(*) > 1"),
    };
}

} // namespace RepositoryWords
