/*
 * Builds an empty repository from the schema and fills it with relation rows given as words. Add
 * turns the words into numeric codes, writing a code table row for a new one, and then runs the
 * shared prepared insert; LoadFile does the same for the lines of a text file. The code maps start
 * empty in each object and are not read back from the tables, so numbering starts afresh with each
 * instance.
 */
#include "tests/impact/RepositoryMaker.h"

#include "base/Digest.h"
#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "store/RepositorySchema.h"

#include <QFile>
#include <QVariant>

void RepositoryMaker::Make(Engine& engine)
{
    engine.OpenOrCreate();
    for (const Schema::TableDef& t : Schema::Tables()) {
        QStringList columns;
        for (const Schema::ColumnDef& c : t.columns) {
            if (c.type == Schema::ColumnType::AutoIncrement)
                columns << c.name + QStringLiteral(" autoinc");
            else if (c.type == Schema::ColumnType::Char)
                columns << QStringLiteral("%1 char(%2)").arg(c.name, QString::number(c.width));
            else
                columns << c.name + QStringLiteral(" integer");
        }
        engine.Exec(QStringLiteral("create table %1 (%2)").arg(t.name, columns.join(QStringLiteral(", "))));
    }
    // Runs only the first half of the index statements, counted from the front of the list.
    for (const QString& s : Schema::ParadoxIndices().mid(0, Schema::IndexStatementCount / 2))
        engine.Exec(s);
    engine.Exec(
        QStringLiteral("insert into DBVersion (DataBaseVersion, SourceLib, CommentLib, maxnamelength) "
                       "values ('0.4', '', '', 0)"));
}

RepositoryMaker::RepositoryMaker(Engine& engine) : m_engine(engine)
{
    m_engine.Begin();
    m_insert = std::make_unique<PreparedStatement>(
        m_engine,
        QStringLiteral(
            "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
            "Target_Name, Target_Descr) values (:h, :st, :sn, :r, :tt, :tn, :d)"));
}

RepositoryMaker::~RepositoryMaker()
{
    // Rows added since the last Commit are kept, not rolled back, even when an exception destroys
    // the object.
    if (m_engine.InTransaction())
        m_engine.Commit();
}

int RepositoryMaker::TypeCode(const QString& word)
{
    const auto it = m_types.constFind(word);
    if (it != m_types.constEnd())
        return *it;
    // The first word gets 1, the second 2; the size must be taken before the insert.
    const int code = static_cast<int>(m_types.size()) + 1;
    m_types.insert(word, code);
    m_engine.Exec(
        QStringLiteral(
            "insert into Types_LDB (Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, isLayer3, "
            "isLayer4, isSource_type, isTarget_type) values (:c, :s, :l, 1, 1, 1, 0, 1, 1)"),
        {{QStringLiteral("c"), code}, {QStringLiteral("s"), word}, {QStringLiteral("l"), word.toLower()}});
    return code;
}

int RepositoryMaker::RelationCode(const QString& word, int baseType)
{
    int code = m_relations.value(word, 0);
    // Relation codes start at 100, so 0 is free to mean "not known yet".
    if (code == 0) {
        code = 100 + static_cast<int>(m_relations.size());
        m_relations.insert(word, code);
    }
    // A word keeps one code but gets a row for each source type: code 100 used from types 1 and 2
    // gives the keys "100;1" and "100;2".
    const QString row = QStringLiteral("%1;%2").arg(QString::number(code), QString::number(baseType));
    if (!m_relationRows.contains(row)) {
        m_relationRows.insert(row, true);
        m_engine.Exec(
            QStringLiteral("insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                           "Relation_LName, Relation_LName_Rev) values (:c, :t, :s, :l, :r)"),
            {{QStringLiteral("c"), code},
             {QStringLiteral("t"), baseType},
             {QStringLiteral("s"), word},
             {QStringLiteral("l"), word.toLower()},
             {QStringLiteral("r"), word.toLower() + QStringLiteral(" by")}});
    }
    return code;
}

void RepositoryMaker::Add(const QString& sourceType, const QString& sourceName, const QString& relation,
                          const QString& targetType, const QString& targetName, const QString& description)
{
    // The source type comes first because its code goes into the relation's row.
    const int st = TypeCode(sourceType);
    const int rel = RelationCode(relation, st);
    const int tt = TypeCode(targetType);
    // The description is not hashed, so rows that differ only there share an AutoHash.
    m_insert->SetParam(
        QStringLiteral("h"),
        Md5Hex(QStringList{sourceType, sourceName, relation, targetType, targetName}.join(QString())));
    m_insert->SetParam(QStringLiteral("st"), st);
    m_insert->SetParam(QStringLiteral("sn"), sourceName);
    m_insert->SetParam(QStringLiteral("r"), rel);
    m_insert->SetParam(QStringLiteral("tt"), tt);
    m_insert->SetParam(QStringLiteral("tn"), targetName);
    // An empty description is stored as null.
    m_insert->SetParam(QStringLiteral("d"), description.isEmpty() ? QVariant() : QVariant(description));
    m_insert->Exec();
    ++m_rows;
}

int RepositoryMaker::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot open %1").arg(path));
    int stored = 0;
    while (!file.atEnd()) {
        // Trimming drops the line end that readLine keeps. Lines with fewer than five fields are
        // skipped and not counted; a missing sixth gives an empty description.
        const QStringList f = QString::fromLatin1(file.readLine()).trimmed().split(QLatin1Char(';'));
        if (f.size() < 5)
            continue;
        Add(f[0], f[1], f[2], f[3], f[4], f.value(5));
        ++stored;
    }
    return stored;
}

void RepositoryMaker::Commit()
{
    m_engine.Commit();
    // Opens the next transaction at once, so later rows are grouped too.
    m_engine.Begin();
}
