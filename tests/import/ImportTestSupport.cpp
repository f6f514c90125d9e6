/*
 * Builds a throwaway repository for an import test and gives the test sorted text views of what
 * was stored. Both constructors redirect TMPDIR, create the schema and then connect the data
 * module, in that order; the destructor closes the connections and puts TMPDIR back. TMPDIR
 * belongs to the whole process, so of two repositories alive at once the newer must be destroyed
 * first, or the wrong value is restored.
 */
#include "tests/import/ImportTestSupport.h"

#include "base/Paths.h"
#include "store/CreateDB.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>

TestRepository::TestRepository()
    : dm(std::make_unique<TDM_BDE>()), m_dir(TestServer::RepositoryAt(env.path(QStringLiteral("repo"))))
{
    // The creation script's working file and the derived-relations files go to the
    // temporary directory; one per repository keeps parallel test processes apart.
    m_savedTmp = qgetenv("TMPDIR");
    QDir().mkpath(env.path(QStringLiteral("tmp")));
    qputenv("TMPDIR", env.path(QStringLiteral("tmp")).toLocal8Bit());
    dm->ExeDir = WithTrailingSeparator(TestEnv::buildDir());
    CreateDB creator(*dm);
    if (TestServer::RepositoriesOnServer()) {
        creator.BuildServerRepository(dir());
    } else {
        QDir().mkpath(dir());
        creator.BuildRepository(Engine::DatabaseFileIn(dir()));
    }
    dm->SetDatabasePath(dir());
    if (!db().IsOpen())
        db().Open();
}

TestRepository::TestRepository(const QString& serverUrl) : dm(std::make_unique<TDM_BDE>())
{
    m_savedTmp = qgetenv("TMPDIR");
    QDir().mkpath(env.path(QStringLiteral("tmp")));
    qputenv("TMPDIR", env.path(QStringLiteral("tmp")).toLocal8Bit());
    dm->ExeDir = WithTrailingSeparator(TestEnv::buildDir());
    CreateDB creator(*dm);
    creator.BuildServerRepository(serverUrl);
    dm->SetDatabasePath(serverUrl);
    if (!db().IsOpen())
        db().Open();
}

TestRepository::~TestRepository()
{
    // Done while env still exists: members are destroyed after this body, so the connections are
    // closed before the temporary directory goes away.
    dm->CloseAll();
    if (m_savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmp);
}

QString TestRepository::writeRelations(const QString& name, const QStringList& lines) const
{
    QByteArray bytes;
    // The last line gets its CR LF too, and an empty list gives an empty file.
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    return env.writeBytes(name, bytes);
}

QStringList TestRepository::relationRows()
{
    QStringList rows;
    // A relation code can have a row for each of several base types, so max() keeps that subquery
    // to one value; PostgreSQL rejects a scalar subquery that returns more than one row.
    for (const QSqlRecord& r : db().SelectAll(QStringLiteral(
             "select (select Type_SName from Types_LDB where Type_Code = Source_Type), Source_Name, "
             "(select max(Relation_SName) from Relations_LDB where Relation_Code = Relation), "
             "(select Type_SName from Types_LDB where Type_Code = Target_Type), Target_Name, Target_Descr "
             "from QuorvaneBaseDB"))) {
        QStringList f;
        for (int i = 0; i < 6; ++i)
            f.append(r.value(i).toString());
        rows.append(f.join(QLatin1Char(';')));
    }
    // The query has no "order by"; sorting the joined text here gives the same order whatever the
    // engine's collation.
    rows.sort();
    return rows;
}

QStringList TestRepository::column(const QString& sql)
{
    QStringList out;
    for (const QSqlRecord& r : db().SelectAll(sql))
        out.append(r.value(0).toString());
    out.sort();
    return out;
}

int TestRepository::count(const QString& sql)
{
    return db().SelectValue(sql).toInt();
}

void TestRepository::refuseInserts(const QString& message, const QString& sourceName)
{
    // Texts of the tests only: no quote in them.
    if (!db().IsServer()) {
        // SQLite takes the condition as a "when" clause of the trigger; with no source name the
        // clause is left out and the trigger fires for any row. The trigger's name is fixed, so a
        // repository can take this call once.
        db().Exec(QStringLiteral("create trigger refuse before insert on QuorvaneBaseDB %1begin select "
                                 "raise(abort, '%2'); end")
                      .arg(sourceName.isEmpty()
                               ? QString()
                               : QStringLiteral("when new.Source_Name = '%1' ").arg(sourceName),
                           message));
        return;
    }
    // The function body is itself a quoted SQL string, hence the doubled quotes inside it. With a
    // source name the raise sits in an "if", and "return new" must follow for the other rows, as a
    // PostgreSQL "before" trigger has to return the row to be stored. Without a name the raise is
    // unconditional and no return is reached.
    db().Exec(QStringLiteral("create function refuse() returns trigger language plpgsql as 'begin %1raise "
                             "exception ''%2''; %3end'")
                  .arg(sourceName.isEmpty()
                           ? QString()
                           : QStringLiteral("if new.Source_Name = ''%1'' then ").arg(sourceName),
                       message, sourceName.isEmpty() ? QString() : QStringLiteral("end if; return new; ")));
    db().Exec(QStringLiteral(
        "create trigger refuse before insert on QuorvaneBaseDB for each row execute function refuse()"));
}
