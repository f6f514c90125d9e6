#include "store/RepositoryBackup.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/ConnectionUrl.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "store/RepositorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QThread>
#include <sqlite3.h>
#include <unistd.h>

namespace {

sqlite3* handleOf(Engine& engine)
{
    const QVariant handle = engine.Database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Closes the copy's own connection on every way out.
struct CopyConnection
{
    sqlite3* db = nullptr;
    ~CopyConnection() { sqlite3_close(db); }
};

} // namespace

void RepositoryBackup::CopyDirectory(const QString& sourceDirectory, const QString& destination)
{
    const QString source = QFileInfo(sourceDirectory).absoluteFilePath();
    const QString target = QFileInfo(destination).absoluteFilePath();
    if (!Engine::IsRepository(source))
        throw EQuorvaneError(QStringLiteral("%1 is not a repository: it holds no %2")
                                 .arg(source, QLatin1String(Schema::DatabaseFileName)));
    if (QFileInfo(target).exists() && !QFileInfo(target).isDir())
        throw EQuorvaneError(QStringLiteral("%1 is not a directory").arg(target));
    if (Engine::IsRepository(target) || QFileInfo::exists(Engine::DatabaseFileIn(target)))
        throw EQuorvaneError(QStringLiteral("%1 holds a repository already").arg(target));
    if (!QDir().mkpath(target))
        throw EQuorvaneError(QStringLiteral("Cannot create directory %1").arg(target));

    Engine from(QStringLiteral("backup"));
    from.SetPath(source);
    from.Open();
    sqlite3* src = handleOf(from);
    if (!src)
        throw EQuorvaneError(QStringLiteral("%1 cannot be copied page by page").arg(source));

    const QString building =
        QDir(target).filePath(QStringLiteral("~") + QLatin1String(Schema::DatabaseFileName));
    Engine::RemoveDatabaseFiles(building); // left by a copy that was killed
    const QString finalFile = Engine::DatabaseFileIn(target);
    const auto fail = [&](const QString& reason) {
        Engine::RemoveDatabaseFiles(building);
        throw EQuorvaneError(QStringLiteral("Cannot copy %1 to %2: %3")
                                 .arg(QDir::toNativeSeparators(from.DatabaseFile()),
                                      QDir::toNativeSeparators(finalFile), reason));
    };
    {
        CopyConnection to;
        if (sqlite3_open_v2(QFile::encodeName(building).constData(), &to.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(to.db ? sqlite3_errmsg(to.db) : "out of memory"));
        // The copy is a file of its own until it is whole: no journal for it, and one sync at
        // the end instead of one per spill of its cache.
        sqlite3_exec(to.db, "pragma journal_mode = off; pragma synchronous = off", nullptr, nullptr, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", src, "main");
        if (!backup)
            fail(QString::fromUtf8(sqlite3_errmsg(to.db)));
        // All pages in one step: one read transaction on the source, so the copy is the state
        // of one commit however the writers go on meanwhile. A writer holding the file in a
        // rollback journal makes the step wait and try again.
        int rc = SQLITE_OK;
        for (int tries = 0;; ++tries) {
            rc = sqlite3_backup_step(backup, -1);
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries * 50 >= from.BusyTimeout())
                break;
            QThread::msleep(50);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errstr(rc)));
        // The copy stands by itself: no write-ahead log beside it.
        if (sqlite3_exec(to.db, "pragma journal_mode = delete", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(to.db)));
    }
    from.Close();
    {
        QFile copy(building);
        if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
            fail(QStringLiteral("the copy cannot be written to its disk"));
    }
    if (!QFile::rename(building, finalFile))
        fail(QStringLiteral("the copy cannot take its name"));
    if (!Engine::IsRepository(target))
        throw EQuorvaneError(QStringLiteral("No repository was copied to %1").arg(target));
}

void RepositoryBackup::CopyServerRows(const QString& url, Engine& to)
{
    Engine from(QStringLiteral("backup"));
    from.SetPath(url);
    from.Open();
    // One state of the server's repository for every table, however others write meanwhile.
    BeginReadSnapshot(from);
    to.Begin();
    try {
        for (const char* t : {Schema::DBVersion, Schema::Types_LDB, Schema::Relations_LDB, Schema::Type_Code,
                              Schema::Relation_Code, Schema::QuorvaneBaseDB}) {
            const QString table = QLatin1String(t);
            if (!from.TableExists(table))
                continue;
            QStringList columns;
            const QStringList kept = to.ColumnNames(table);
            for (const QString& c : from.ColumnNames(table))
                if (kept.contains(c, Qt::CaseInsensitive))
                    columns.append(c);
            to.Exec(QStringLiteral("delete from %1").arg(table));
            if (columns.isEmpty())
                continue;
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks.append(QStringLiteral(":p%1").arg(i));
            PreparedStatement insert(
                to, QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            QSqlQuery rows =
                from.Execute(QStringLiteral("select %1 from %2").arg(columns.join(QLatin1Char(',')), table));
            while (rows.next()) {
                for (int i = 0; i < columns.size(); ++i)
                    insert.SetParam(i, rows.value(i));
                insert.Exec();
            }
        }
        to.Commit();
    } catch (...) {
        to.Rollback();
        throw;
    }
    from.Exec(QStringLiteral("commit"));
}

void RepositoryBackup::BeginReadSnapshot(Engine& engine)
{
    if (engine.IsServer() && !engine.InTransaction())
        engine.Exec(QStringLiteral("begin transaction isolation level repeatable read read only"));
}

void RepositoryBackup::CopyServer(TDM_BDE& dm, MessageSink* messages, const QString& url,
                                  const QString& destination)
{
    const QString dir = QFileInfo(destination).absoluteFilePath();
    const QString shown = ConnectionUrl::Parse(url).Text();
    if (QFileInfo(dir).exists() && !QFileInfo(dir).isDir())
        throw EQuorvaneError(QStringLiteral("%1 is not a directory").arg(dir));
    if (Engine::IsRepository(dir) || QFileInfo::exists(Engine::DatabaseFileIn(dir)))
        throw EQuorvaneError(QStringLiteral("%1 holds a repository already").arg(dir));
    if (!QDir().mkpath(dir))
        throw EQuorvaneError(QStringLiteral("Cannot create directory %1").arg(dir));
    CreateDB creator(dm);
    creator.SetMessageSink(messages);
    creator.BuildRepository(Engine::DatabaseFileIn(dir));
    dm.ParadoxDB().CloseSelfContained();
    const QString building =
        QDir(dir).filePath(QStringLiteral("~") + QLatin1String(Schema::DatabaseFileName));
    Engine::RemoveDatabaseFiles(building);
    if (!QFile::rename(Engine::DatabaseFileIn(dir), building))
        throw EQuorvaneError(
            QStringLiteral("Cannot copy %1 to %2: the copy cannot be built there").arg(shown, dir));
    try {
        Engine to(QStringLiteral("backupcopy"));
        to.SetPath(dir);
        to.SetFileName(QFileInfo(building).fileName());
        to.Open();
        CopyServerRows(url, to);
        to.CloseSelfContained();
    } catch (...) {
        Engine::RemoveDatabaseFiles(building);
        throw;
    }
    if (!QFile::rename(building, Engine::DatabaseFileIn(dir)))
        throw EQuorvaneError(
            QStringLiteral("Cannot copy %1 to %2: the copy cannot take its name").arg(shown, dir));
}
