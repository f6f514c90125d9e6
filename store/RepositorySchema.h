#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The repository: six tables in one directory, their columns, the indexes of the relation
// table, the reserved short names and the version steps. Every other class uses these names.
namespace Schema {

// A directory is a repository exactly when it holds this file.
inline constexpr const char* DatabaseFileName = "QuorvaneBaseDB.DB";

// ---- Tables ----------------------------------------------------------------------------------
inline constexpr const char* QuorvaneBaseDB = "QuorvaneBaseDB";
inline constexpr const char* Types_LDB = "Types_LDB";
inline constexpr const char* Relations_LDB = "Relations_LDB";
inline constexpr const char* Type_Code = "Type_Code";
inline constexpr const char* Relation_Code = "Relation_Code";
inline constexpr const char* DBVersion = "DBVersion";

// ---- Columns ---------------------------------------------------------------------------------
namespace Col {
// QuorvaneBaseDB
inline constexpr const char* AutoKey = "AutoKey";
inline constexpr const char* AutoHash = "AutoHash";
inline constexpr const char* Source_Type = "Source_Type";
inline constexpr const char* Source_Name = "Source_Name";
inline constexpr const char* Relation = "Relation";
inline constexpr const char* Target_Type = "Target_Type";
inline constexpr const char* Target_Name = "Target_Name";
inline constexpr const char* Target_Descr = "Target_Descr";
// display lookups of the relation grid (not stored)
inline constexpr const char* l_Source_Type = "l_Source_Type";
inline constexpr const char* l_Target_Type = "l_Target_Type";
inline constexpr const char* l_Relation = "l_Relation";
// Types_LDB
inline constexpr const char* Type_Code = "Type_Code";
inline constexpr const char* Type_SName = "Type_SName";
inline constexpr const char* Type_LName = "Type_LName";
inline constexpr const char* isLayer1 = "isLayer1";
inline constexpr const char* isLayer2 = "isLayer2";
inline constexpr const char* isLayer3 = "isLayer3";
inline constexpr const char* isLayer4 = "isLayer4";
inline constexpr const char* isSource_type = "isSource_type";
inline constexpr const char* isTarget_type = "isTarget_type";
// Relations_LDB
inline constexpr const char* Relation_Code = "Relation_Code";
inline constexpr const char* Relation_Type_Code = "Relation_Type_Code";
inline constexpr const char* Relation_SName = "Relation_SName";
inline constexpr const char* Relation_LName = "Relation_LName";
inline constexpr const char* Relation_LName_Rev = "Relation_LName_Rev";
// Type_Code (labels)
inline constexpr const char* type_short = "type_short";
inline constexpr const char* type_long = "type_long";
// Relation_Code (labels)
inline constexpr const char* rel_short = "rel_short";
inline constexpr const char* rel_long = "rel_long";
inline constexpr const char* rev_rel_long = "rev_rel_long";
// DBVersion
inline constexpr const char* DataBaseVersion = "DataBaseVersion";
inline constexpr const char* SourceLib = "SourceLib";
inline constexpr const char* CommentLib = "CommentLib";
inline constexpr const char* maxnamelength = "maxnamelength";
} // namespace Col

enum class ColumnType
{
    Integer,
    AutoIncrement,
    Char
};

struct ColumnDef
{
    QString name;
    ColumnType type = ColumnType::Integer;
    int width = 0; // characters of a Char column, else 0
    QString label; // display label, empty when none
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns; // in table order
    QString order;            // the column the shared table component is ordered by, empty: none
};

// Widths of the name and description columns of a new repository. A repository made before
// keeps the widths its tables were created with (Engine::CharWidth reads them) until it is
// widened (ColumnWidening).
inline constexpr int NameWidth = 1000;
inline constexpr int DescriptionWidth = 250;

// The six tables with their columns as a new repository at the current version has them.
const QList<TableDef>& Tables();
// nullptr when the name (case-insensitive, ".DB" allowed) is not one of the six.
const TableDef* FindTable(const QString& name);
// Width of a char(n) column; 0 for an unknown column or one that is not text.
int CharWidth(const QString& table, const QString& column);
// Display label of a column ("Base name"), empty when none.
QString ColumnLabel(const QString& table, const QString& column);
// The record of the relation table with every text column at its full width.
int RelationRecordSize();

// ---- Indexes of QuorvaneBaseDB ---------------------------------------------------------------
inline constexpr const char* AutoHash_I = "AutoHash_I";
inline constexpr const char* Source_Name_I = "Source_Name_I";
inline constexpr const char* Target_Name_I = "Target_Name_I";
inline constexpr const char* Relation_I = "Relation_I";
inline constexpr const char* Source_Type_I = "Source_Type_I";
inline constexpr const char* Target_Type_I = "Target_Type_I";

// The six index names in list order (the unique AutoHash_I first).
QStringList IndexNames();
// The column an index of the relation table is on, empty for an unknown index.
QString IndexColumn(const QString& indexName);
// The twelve statements: the first six create the indexes, statement k of the second six
// drops the index that statement k of the first six creates.
QStringList ParadoxIndices();
inline constexpr int IndexStatementCount = 12;

// ---- Reserved values -------------------------------------------------------------------------
namespace Reserved {
inline constexpr const char* SRC = "SRC";       // Types_LDB.Type_SName: names are source file names
inline constexpr const char* ISAT = "ISAT";     // Relations_LDB.Relation_SName: targets are comment files
inline constexpr const char* OWNS = "OWNS";     // the ownership relation
inline constexpr const char* FILLER = "FILLER"; // placeholder Target_Name
inline constexpr const char* DATA = "DATA";     // type of data items
inline constexpr const char* STRU = "STRU";     // type of data structures
inline constexpr const char* TEST = "TEST";
inline constexpr const char* EXEC = "EXEC";
inline constexpr const char* CLAS = "CLAS";
inline constexpr const char* FUNC = "FUNC";
} // namespace Reserved

// ---- Versions --------------------------------------------------------------------------------
inline constexpr const char* Version00 = "0.0";
inline constexpr const char* Version02 = "0.2";
inline constexpr const char* Version03 = "0.3";
inline constexpr const char* Version04 = "0.4";
inline constexpr const char* CurrentVersion = Version04;
inline constexpr const char* VersionUnavailable = "Unavailable";

// Versions compare as text, character by character.
inline bool VersionLess(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

inline constexpr const char* CreateVersionTableSql = "create table DBVersion (DataBaseVersion char(3))";
inline constexpr const char* InsertVersionZeroSql = "insert into DBVersion (DataBaseVersion) values('0.0')";
inline constexpr const char* SelectVersionSql = "select DataBaseVersion from DBVersion ";
// Format with the new version text (always one of the constants above).
inline constexpr const char* UpdateVersionSql = "update DBVersion set DataBaseVersion = '%s'";
QString UpdateVersionStatement(const QString& version);

struct UpgradeStep
{
    QString version;        // runs while the stored version is lower; then the version is raised to it
    QStringList statements; // in order
};
// "0.2", "0.3", "0.4" in that order.
const QList<UpgradeStep>& UpgradeSteps();

} // namespace Schema
