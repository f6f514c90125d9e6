/*
 * Builds repositories table by table from the schema definitions and sets up the environments the
 * store's tests run in. Both makers work over a connection of their own and close it before
 * returning, so a fixture connects to a finished repository: TempRepository with its own engine,
 * Creation through its data module. The remaining helpers read a database back, either through the
 * engine or through the sqlite3 shell.
 */
#include "tests/store/StoreTestUtil.h"

#include "base/Paths.h"
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>

namespace StoreTest {

namespace {
// Columns named in skip are left out whichever table they belong to, so one list serves a whole
// loop over the tables. A Char column Source_Name of width 60 becomes "Source_Name char(60)".
QString createStatement(const Schema::TableDef& t, const QStringList& skip = {})
{
    QStringList columns;
    for (const Schema::ColumnDef& c : t.columns) {
        if (skip.contains(c.name))
            continue;
        switch (c.type) {
        case Schema::ColumnType::AutoIncrement:
            columns << c.name + QStringLiteral(" autoinc");
            break;
        case Schema::ColumnType::Char:
            columns << QStringLiteral("%1 char(%2)").arg(c.name, QString::number(c.width));
            break;
        case Schema::ColumnType::Integer:
            columns << c.name + QStringLiteral(" integer");
            break;
        }
    }
    return QStringLiteral("create table %1 (%2)").arg(t.name, columns.join(QStringLiteral(", ")));
}
} // namespace

void MakeRepository(const QString& directory)
{
    if (!ConnectionUrl::IsUrl(directory))
        QDir().mkpath(directory);
    Engine e(QStringLiteral("maker"));
    e.SetPath(directory);
    e.OpenOrCreate();
    for (const Schema::TableDef& t : Schema::Tables())
        e.Exec(createStatement(t));
    // An index needs its table, so these run after the loop.
    for (const QString& s : Schema::ParadoxIndices().mid(0, 6))
        e.Exec(s);
    e.Exec(QStringLiteral("insert into DBVersion (DataBaseVersion, SourceLib, CommentLib, maxnamelength) "
                          "values ('0.4', '', '', 0)"));
    e.Close();
}

void MakeVersion00Repository(const QString& directory)
{
    if (!ConnectionUrl::IsUrl(directory))
        QDir().mkpath(directory);
    Engine e(QStringLiteral("maker00"));
    e.SetPath(directory);
    e.OpenOrCreate();
    for (const Schema::TableDef& t : Schema::Tables()) {
        // The version table is left to the two schema statements below, which give it its "0.0"
        // form and row.
        if (t.name == QLatin1String(Schema::DBVersion))
            continue;
        e.Exec(createStatement(t, {QStringLiteral("isSource_type"), QStringLiteral("isTarget_type")}));
    }
    e.Exec(QString::fromLatin1(Schema::CreateVersionTableSql));
    e.Exec(QString::fromLatin1(Schema::InsertVersionZeroSql));
    e.Close();
}

// dir is computed from env, so env must stay declared before it: members are initialised in
// declaration order, not in the order of this list.
TempRepository::TempRepository()
    : dir(TestServer::RepositoryAt(env.path(QStringLiteral("repo")))), db(QStringLiteral("_PDB"))
{
    MakeRepository(dir);
    db.SetPath(dir);
    db.Open();
}

Creation::Creation(bool withScript)
{
    QDir().mkpath(env.path(QStringLiteral("tmp")));
    // Set for the whole process until the destructor unsets it, so only one Creation should exist
    // at a time.
    qputenv("TMPDIR", QFile::encodeName(env.path(QStringLiteral("tmp"))));
    const QString dir = env.path(QStringLiteral("program"));
    QDir().mkpath(dir);
    if (withScript)
        QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("Quorvane.scr")),
                    QDir(dir).filePath(QStringLiteral("Quorvane.scr")));
    dm.ExeDir = WithTrailingSeparator(dir);
}

Creation::~Creation()
{
    qunsetenv("TMPDIR");
}

QStringList ColumnsOf(Engine& engine, const QString& table)
{
    QStringList lines;
    for (const QString& c : engine.ColumnNames(table)) {
        // A column without a positive width is listed by its bare name.
        const int w = engine.CharWidth(table, c);
        lines << (w > 0 ? QStringLiteral("%1 char(%2)").arg(c, QString::number(w)) : c);
    }
    return lines;
}

QString Sqlite3(const QString& databaseFile, const QString& command, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), databaseFile, command});
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString Creation::OpenRepositoryWithOneRow()
{
    const QString dir = env.path(QStringLiteral("repo"));
    MakeRepository(dir);
    {
        // This connection ends with the block, before the data module opens the same repository.
        Engine e(QStringLiteral("fill"));
        e.SetPath(dir);
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash) values ('old row')"));
    }
    dm.SetDatabasePath(dir);
    dm.ParadoxDB().Open();
    return dir;
}

} // namespace StoreTest
