#include "store/RepositorySchema.h"

namespace Schema {

namespace {
ColumnDef integer(const char* name, const char* label = "")
{
    return {QString::fromLatin1(name), ColumnType::Integer, 0, QString::fromLatin1(label)};
}
ColumnDef text(const char* name, int width, const char* label = "")
{
    return {QString::fromLatin1(name), ColumnType::Char, width, QString::fromLatin1(label)};
}
QString plain(const QString& name)
{
    return name.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive) ? name.left(name.size() - 3) : name;
}
} // namespace

const QList<TableDef>& Tables()
{
    static const QList<TableDef> tables = {
        {QString::fromLatin1(QuorvaneBaseDB),
         {
             {QString::fromLatin1(Col::AutoKey), ColumnType::AutoIncrement, 0, {}},
             text(Col::AutoHash, 33),
             integer(Col::Source_Type, "Base type"),
             text(Col::Source_Name, NameWidth, "Base name"),
             integer(Col::Relation),
             integer(Col::Target_Type, "Target type"),
             text(Col::Target_Name, NameWidth, "Target name"),
             text(Col::Target_Descr, DescriptionWidth),
         },
         QString::fromLatin1(Col::Source_Name)},
        {QString::fromLatin1(Types_LDB),
         {
             integer(Col::Type_Code),
             text(Col::Type_SName, 4),
             text(Col::Type_LName, 35),
             integer(Col::isLayer1),
             integer(Col::isLayer2),
             integer(Col::isLayer3),
             integer(Col::isLayer4),
             integer(Col::isSource_type),
             integer(Col::isTarget_type),
         },
         QString::fromLatin1(Col::Type_Code)},
        {QString::fromLatin1(Relations_LDB),
         {
             integer(Col::Relation_Code),
             integer(Col::Relation_Type_Code),
             text(Col::Relation_SName, 4),
             text(Col::Relation_LName, 35),
             text(Col::Relation_LName_Rev, 35),
         },
         QString::fromLatin1(Col::Relation_Code)},
        {QString::fromLatin1(Type_Code),
         {
             text(Col::type_short, 4, "Type code"),
             text(Col::type_long, 35, "Type name"),
             integer(Col::isLayer1),
             integer(Col::isLayer2),
             integer(Col::isLayer3),
             integer(Col::isLayer4),
         },
         QString::fromLatin1(Col::type_short)},
        {QString::fromLatin1(Relation_Code),
         {
             text(Col::rel_short, 4, "Rel. code"),
             text(Col::rel_long, 35, "Rel. name"),
             text(Col::rev_rel_long, 35, "Reverse rel. name"),
         },
         QString::fromLatin1(Col::rel_short)},
        {QString::fromLatin1(DBVersion),
         {
             text(Col::DataBaseVersion, 3),
             text(Col::SourceLib, 250),
             text(Col::CommentLib, 250),
             integer(Col::maxnamelength),
         },
         QString()},
    };
    return tables;
}

const TableDef* FindTable(const QString& name)
{
    const QString n = plain(name.trimmed());
    for (const TableDef& t : Tables())
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

namespace {
const ColumnDef* findColumn(const QString& table, const QString& column)
{
    const TableDef* t = FindTable(table);
    if (!t)
        return nullptr;
    for (const ColumnDef& c : t->columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}
} // namespace

int CharWidth(const QString& table, const QString& column)
{
    const ColumnDef* c = findColumn(table, column);
    return c && c->type == ColumnType::Char ? c->width : 0;
}

QString ColumnLabel(const QString& table, const QString& column)
{
    const ColumnDef* c = findColumn(table, column);
    return c ? c->label : QString();
}

int RelationRecordSize()
{
    int size = 0;
    for (const ColumnDef& c : FindTable(QString::fromLatin1(QuorvaneBaseDB))->columns)
        size += c.type == ColumnType::Char ? c.width : 4;
    return size;
}

QStringList IndexNames()
{
    return {QString::fromLatin1(AutoHash_I),    QString::fromLatin1(Source_Name_I),
            QString::fromLatin1(Target_Name_I), QString::fromLatin1(Relation_I),
            QString::fromLatin1(Source_Type_I), QString::fromLatin1(Target_Type_I)};
}

QString IndexColumn(const QString& indexName)
{
    const QString n = indexName.trimmed();
    for (const QString& index : IndexNames())
        if (index.compare(n, Qt::CaseInsensitive) == 0)
            return index.left(index.size() - 2); // "Source_Name_I" is on Source_Name
    return {};
}

QStringList ParadoxIndices()
{
    // Kept exactly as the program has always written them, blanks included.
    return {
        QStringLiteral("create unique index AutoHash_I  on QuorvaneBaseDB(AutoHash)"),
        QStringLiteral("create index Source_Name_I  on QuorvaneBaseDB(Source_Name)"),
        QStringLiteral("create index Target_Name_I  on QuorvaneBaseDB(Target_Name)"),
        QStringLiteral("create index Relation_I     on QuorvaneBaseDB(Relation)"),
        QStringLiteral("create index Source_Type_I  on QuorvaneBaseDB(Source_Type)"),
        QStringLiteral("create index Target_Type_I  on QuorvaneBaseDB(Target_Type)"),
        QStringLiteral("drop index QuorvaneBaseDB.AutoHash_I     "),
        QStringLiteral("drop index QuorvaneBaseDB.Source_Name_I  "),
        QStringLiteral("drop index QuorvaneBaseDB.Target_Name_I  "),
        QStringLiteral("drop index QuorvaneBaseDB.Relation_I     "),
        QStringLiteral("drop index QuorvaneBaseDB.Source_Type_I  "),
        QStringLiteral("drop index QuorvaneBaseDB.Target_Type_I"),
    };
}

QString UpdateVersionStatement(const QString& version)
{
    return QString::fromLatin1(UpdateVersionSql).replace(QLatin1String("%s"), version);
}

const QList<UpgradeStep>& UpgradeSteps()
{
    static const QList<UpgradeStep> steps = {
        {QString::fromLatin1(Version02),
         {QStringLiteral("alter table Types_LDB add column isSource_type integer "),
          QStringLiteral("alter table Types_LDB add column isTarget_type integer ")}},
        {QString::fromLatin1(Version03),
         {QStringLiteral("alter table DBVersion add column SourceLib char(250)")}},
        {QString::fromLatin1(Version04),
         {QStringLiteral("alter table DBVersion add column CommentLib char(250)")}},
    };
    return steps;
}

} // namespace Schema
