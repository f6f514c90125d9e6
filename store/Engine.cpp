#include "store/Engine.h"

#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "store/ConnectionUrl.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "store/SqliteDialect.h"
#include "store/WriterTurn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QUrl>
#include <sqlite3.h>

#include <algorithm>

// The engine underneath is SQLite through Qt SQL. Everything SQLite-specific of the program
// lives in this file, in EngineCatalogue.cpp and in its dialect (SqliteDialect): here the
// driver name, pragmas, the journal, the error codes; there the catalogue, the page size and
// the row key of tables without AutoKey.

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

// SQLite's primary result codes that concern the database file as a whole.
enum SqliteCode
{
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    Constraint = 19,
    NotADb = 26,
};

int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

QString& temporaryDirectory()
{
    static QString dir;
    return dir;
}

QSet<QString>& usedConnectionNames()
{
    static QSet<QString> names;
    return names;
}

// Engines are made on several threads (the parts of a long count): their names and the
// process-wide setting of the temporary directory are guarded.
QMutex& processLock()
{
    static QMutex lock;
    return lock;
}

// The temporary directory last given to the engine, once given.
std::optional<QString>& appliedTemporaryDirectory()
{
    static std::optional<QString> dir;
    return dir;
}

} // namespace

// ---- Engine ------------------------------------------------------------------------------------

Engine::Engine(const QString& connectionName) : m_dialect(std::make_unique<SqliteDialect>())
{
    const QMutexLocker locker(&processLock());
    QString name = connectionName;
    for (int n = 2; usedConnectionNames().contains(name) || QSqlDatabase::contains(name); ++n)
        name = connectionName + QLatin1Char('_') + QString::number(n);
    usedConnectionNames().insert(name);
    m_connectionName = name;
}

Engine::~Engine()
{
    Close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    const QMutexLocker locker(&processLock());
    usedConnectionNames().remove(m_connectionName);
}

void Engine::SetPath(const QString& directory)
{
    if (ConnectionUrl::IsUrl(directory)) {
        setServer(directory);
        return;
    }
    if (m_server) {
        Close();
        m_server.reset();
        m_dialect = std::make_unique<SqliteDialect>();
        m_path.clear();
    }
    const QString cleaned = directory.isEmpty() ? QString() : QDir::cleanPath(QDir(directory).absolutePath());
    if (cleaned == m_path)
        return;
    Close();
    m_path = cleaned;
}

QString Engine::DatabaseFileIn(const QString& directory)
{
    return QDir(directory).filePath(QString::fromLatin1("QuorvaneBaseDB.DB"));
}

QString Engine::DatabaseFile() const
{
    if (m_server)
        return m_path;
    return QDir(m_path).filePath(m_fileName);
}

void Engine::SetFileName(const QString& name)
{
    if (name == m_fileName)
        return;
    Close();
    m_fileName = name;
}

bool Engine::IsRepository(const QString& directory)
{
    if (ConnectionUrl::IsUrl(directory))
        return serverIsRepository(directory);
    return !directory.isEmpty() && QFileInfo(DatabaseFileIn(directory)).isFile();
}

bool Engine::RemoveRepositoryFiles(const QString& directory)
{
    return RemoveDatabaseFiles(DatabaseFileIn(directory));
}

QStringList Engine::CompanionFiles(const QString& file)
{
    QStringList files;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString f = file + QLatin1String(suffix);
        if (QFileInfo::exists(f))
            files << f;
    }
    return files;
}

bool Engine::RemoveDatabaseFiles(const QString& file)
{
    // The companions first: a journal or log left beside a database it does not belong to
    // would be played into that database at its next open.
    bool removed = true;
    const QStringList files = CompanionFiles(file) << file;
    for (const QString& f : files)
        if (QFileInfo::exists(f) && !QFile::remove(f))
            removed = false;
    return removed;
}

QSqlDatabase Engine::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Engine::IsOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && Database().isOpen();
}

void Engine::Open()
{
    openFile(false);
}

void Engine::OpenOrCreate()
{
    openFile(true);
}

void Engine::configureLibrary()
{
    // Before the library's first connection: no count of the memory it holds, whose lock
    // every allocation of every connection takes, which made reading on several threads at
    // once wait on each other. Nothing here asks the library for that count.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(configured);
}

void Engine::openFile(bool create)
{
    if (IsOpen())
        return;
    if (m_server) {
        openServer(create);
        return;
    }
    const QString file = DatabaseFile();
    if (m_path.isEmpty())
        throw EDatabaseError(QStringLiteral("No repository directory is set"));
    const QFileInfo info(file);
    if (!info.exists() && !create)
        throw EDatabaseError(
            QStringLiteral("The repository file %1 does not exist").arg(QDir::toNativeSeparators(file)));
    if (info.exists() && !info.isFile())
        throw EDatabaseError(QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(file)));
    if (!info.exists() && !QFileInfo(m_path).isDir())
        throw EDatabaseError(
            QStringLiteral("The directory %1 does not exist").arg(QDir::toNativeSeparators(m_path)));

    // Journals and WAL files live beside the database: without a writable directory the
    // repository can only be read.
    m_readOnly = info.exists() && (!info.isWritable() || !QFileInfo(m_path).isWritable());

    // On a full disk the engine cannot make the shared-memory file of the write-ahead log that
    // even a reader needs: the repository is then opened by this connection alone, with the
    // log's index in its own memory. It reads; a write fails saying the disk is full.
    try {
        connectFile(file, create, false);
    } catch (const EDatabaseError&) {
        if (create || m_readOnly || !IsDiskFull(m_path))
            throw;
        connectFile(file, create, true);
    }
}

void Engine::connectFile(const QString& file, bool create, bool fullDisk)
{
    // A connection that was on a server before is made anew for the file.
    if (QSqlDatabase::contains(m_connectionName) &&
        QSqlDatabase::database(m_connectionName, false).driverName() != kDriver)
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(kDriver, m_connectionName);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout);
    if (m_readOnly)
        options += QLatin1String(";QSQLITE_OPEN_READONLY");
    if (m_readOnly && !QFileInfo(m_path).isWritable()) {
        // Without a writable directory the engine cannot make its lock files: read the file
        // as it stands, which is all anyone without write access can do with it anyway.
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
        options += QLatin1String(";QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(file);
    }
    db.setConnectOptions(options);
    configureLibrary();
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db.close();
        RaiseError(e, QStringLiteral("open"));
    }
    ++m_openCount;
    m_inTransaction = false;
    invalidateCatalogue();
    try {
        // Before the first read, so that the engine never asks for the shared memory.
        if (fullDisk)
            SelectValue(QStringLiteral("pragma locking_mode = exclusive"));
        // The first read tells a database from any other file, the catalogue a repository
        // from any other database; nothing is written before both said yes.
        SelectValue(QStringLiteral("select count(*) from sqlite_master"));
        if (!create && !HoldsRepository())
            throw EDatabaseError(
                QStringLiteral("%1 is not a Quorvane repository").arg(QDir::toNativeSeparators(file)));
        // A damaged repository is refused before anything, the journal mode included, is written.
        if (!create)
            if (const QString missing = MissingRepositoryPart(); !missing.isEmpty())
                throw EDatabaseError(
                    QStringLiteral("%1 is damaged: %2").arg(QDir::toNativeSeparators(file), missing));
        applySessionSettings();
    } catch (...) {
        db.close();
        throw;
    }
}

bool Engine::HoldsRepository()
{
    if (!TableExists(QString::fromLatin1(Schema::QuorvaneBaseDB)))
        return false;
    const QString version = QString::fromLatin1(Schema::DBVersion);
    if (TableExists(version))
        return ColumnNames(version).contains(QString::fromLatin1(Schema::Col::DataBaseVersion),
                                             Qt::CaseInsensitive) &&
               SelectValue(QStringLiteral("select count(*) from %1").arg(version)).toInt() > 0;
    // Before the version table existed a repository was its relation table and its four code
    // tables; the first open adds the table at version "0.0".
    for (const char* table :
         {Schema::Types_LDB, Schema::Relations_LDB, Schema::Type_Code, Schema::Relation_Code})
        if (!TableExists(QString::fromLatin1(table)))
            return false;
    return true;
}

void Engine::SetTemporaryDirectory(const QString& directory)
{
    temporaryDirectory() = directory;
}

QString Engine::TemporaryDirectory()
{
    return temporaryDirectory();
}

void Engine::applySessionSettings()
{
    // One setting for the whole process, as the session's private directory is. Without it
    // (or once it is gone) the engine uses the system's temporary directory.
    const QString temp = temporaryDirectory();
    QString dir = QFileInfo(temp).isDir() && QFileInfo(temp).isWritable() ? QDir::cleanPath(temp) : QString();
    dir.replace(QLatin1Char('\''), QLatin1String("''"));
    {
        // The engine keeps it in one variable for every connection, which it is not safe to
        // set while another thread uses the engine: it is set only when it changes.
        const QMutexLocker locker(&processLock());
        if (appliedTemporaryDirectory() != dir) {
            try {
                Exec(QStringLiteral("pragma temp_store_directory = '%1'").arg(dir));
                appliedTemporaryDirectory() = dir;
            } catch (const EDatabaseError&) {
            }
        }
    }
    Exec(QStringLiteral("pragma busy_timeout = %1").arg(m_busyTimeout));
    // A page cache large enough for the hot pages of the relation table's six indexes; the
    // default of 2 MB makes every insert of a large import read index pages again.
    SetPageCacheKiB(DefaultPageCacheKiB);
    if (m_readOnly)
        return;
    // WAL lets readers go on while a writer commits; it needs shared memory, which network
    // file systems do not give reliably, so there the classic rollback journal is used.
    const bool local = IsLocalDrive(m_path);
    const QString wanted = local ? QStringLiteral("wal") : QStringLiteral("delete");
    // While another user holds the file the mode cannot change; the one in force then stays,
    // which serves as well as long as all users agree on it.
    try {
        m_journalAtOpen = JournalMode();
        SelectValue(QStringLiteral("pragma journal_mode = %1").arg(wanted));
    } catch (const EDatabaseError&) {
    }
    // In WAL mode NORMAL keeps every commit across a crash of the program; FULL elsewhere.
    Exec(local ? QStringLiteral("pragma synchronous = normal") : QStringLiteral("pragma synchronous = full"));
    // On a local drive pages are read where the operating system caches them, not copied
    // into the page cache first: a count of a large table reads every page of an index, and
    // copying them cost three quarters of its time. The engine bounds the size it maps.
    if (local)
        SelectValue(QStringLiteral("pragma mmap_size = %1").arg(MappedBytes));
}

void Engine::Close()
{
    m_serverOpen = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = Database();
    if (db.isOpen()) {
        // Writes are committed by their owners, whose commit can fail where they are told: a
        // transaction still open here was left by an error, and what it holds is dropped.
        if (m_inTransaction) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    m_inTransaction = false;
    m_readOnly = false;
    m_journalAtOpen.clear();
    invalidateCatalogue();
}

void Engine::CloseSelfContained()
{
    if (IsOpen() && !m_readOnly && !m_server) {
        if (m_inTransaction)
            Commit();
        // Leaving WAL checkpoints the log and deletes it; the next open chooses the mode again.
        try {
            SelectValue(QStringLiteral("pragma journal_mode = delete"));
        } catch (const EDatabaseError&) {
        }
    }
    Close();
}

void Engine::RestoreJournalMode()
{
    if (m_server || m_readOnly || m_inTransaction || m_journalAtOpen.isEmpty() || !IsOpen())
        return;
    try {
        if (JournalMode() != m_journalAtOpen)
            SelectValue(QStringLiteral("pragma journal_mode = %1").arg(m_journalAtOpen));
    } catch (const EDatabaseError&) {
    }
}

QString Engine::JournalMode()
{
    if (m_server)
        return QString(); // the server keeps its own log
    return SelectValue(QStringLiteral("pragma journal_mode")).toString().toLower();
}

void Engine::invalidateCatalogue()
{
    m_widths.clear();
}

[[noreturn]] void Engine::RaiseError(const QSqlError& error, const QString& context) const
{
    if (m_server)
        raiseServerError(error, context);
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = context.isEmpty() ? QStringLiteral("Unknown database error")
                                 : context + QStringLiteral(" failed");
    const int code = primaryCode(error);
    if (code == Constraint && (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) ||
                               text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)))
        throw EDatabaseError(QStringLiteral("Key violation: ") + text);
    switch (code) {
    case Busy:
    case Locked:
        text += QStringLiteral(" - ") + QDir::toNativeSeparators(DatabaseFile());
        if (const QString holder = WriterTurn::Holder(DatabaseFile()); !holder.isEmpty())
            text += QStringLiteral("; ") + holder + QStringLiteral(" is writing to it");
        break;
    case ReadOnly:
    case IoErr:
    case Corrupt:
    case Full:
    case CantOpen:
    case NotADb:
        text += QStringLiteral(" - ") + QDir::toNativeSeparators(DatabaseFile());
        // The engine's "disk I/O error" of a file it cannot extend says nothing of the cause.
        if ((code == IoErr || code == Full || code == CantOpen || code == ReadOnly) && IsDiskFull(m_path))
            text += QStringLiteral(": the disk is full");
        break;
    default:
        if (context == QLatin1String("open"))
            text += QStringLiteral(" - ") + QDir::toNativeSeparators(DatabaseFile());
        break;
    }
    throw EDatabaseError(text);
}

// ---- Dialect -----------------------------------------------------------------------------------

QString Engine::MapStatement(const QString& sql) const
{
    return m_dialect->MapStatement(sql);
}

QVariant Engine::FitValue(const QString& table, const QString& column, const QVariant& value)
{
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    return FitText(value.toString(), CharWidth(table, column));
}

QString Engine::KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                bool inclusive, QVariantMap& params, const QString& prefix,
                                bool nullsPossible) const
{
    return m_dialect->KeysetCondition(columns, values, after, inclusive, params, prefix, nullsPossible);
}

QString Engine::RowsFrom(const QString& select, int offset) const
{
    return m_dialect->RowsFrom(select, offset);
}

std::optional<std::pair<QString, QString>> Engine::CaselessPrefixRange(const QString& prefix)
{
    if (!IsOpen())
        Open();
    if (m_lowerCheckedAt != m_openCount) {
        // Once per connection: whether lower() leaves other letters than A to Z alone (an engine
        // built with ICU folds A-umlaut and the Kelvin sign too) and texts are stored as UTF-8.
        const QString probe = QStringLiteral("\u00C4\u212AQ");
        const QString lowered =
            SelectValue(QStringLiteral("select lower(:probe)"), {{QStringLiteral("probe"), probe}})
                .toString();
        const bool codePointOrder = m_server
                                        ? serverOrdersByCodePoint()
                                        : SelectValue(QStringLiteral("pragma encoding"))
                                                  .toString()
                                                  .compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
        m_lowerAsciiOnly = lowered == QStringLiteral("\u00C4\u212Aq") && codePointOrder;
        m_lowerCheckedAt = m_openCount;
    }
    return m_dialect->CaselessPrefixRange(prefix, m_lowerAsciiOnly);
}

// ---- Statements --------------------------------------------------------------------------------

void Engine::bindAll(QSqlQuery& q, const QString& sql, const QVariantMap& params)
{
    for (const QString& name : ParameterNames(sql)) {
        bool found = false;
        const QVariant v = SqlDialect::ParameterValue(params, name, &found);
        if (!found)
            throw EDatabaseError(
                QStringLiteral("No value for the parameter :%1 of \"%2\"").arg(name, sql.simplified()));
        q.bindValue(QLatin1Char(':') + name, ServerValue(v));
    }
}

QSqlQuery Engine::Execute(const QString& sql, const QVariantMap& params)
{
    return execute(sql, params, true);
}

QSqlQuery Engine::ExecuteBuffered(const QString& sql, const QVariantMap& params)
{
    // The server's driver reads a forward-only result row by row from the connection and
    // drops the rest of it when the next statement starts there.
    return execute(sql, params, !m_server);
}

QSqlQuery Engine::execute(const QString& sql, const QVariantMap& params, bool forwardOnly)
{
    if (!IsOpen()) {
        CheckConnection(sql);
        reopen();
    }
    QString mapped = MapStatement(sql);
    QVariantMap values = params;
    if (const auto write =
            SqlDialect::ParseWrite(mapped, [this](const QString& t) { return ColumnNames(t); })) {
        mapped = write->sql;
        for (auto it = write->literals.constBegin(); it != write->literals.constEnd(); ++it)
            values.insert(it.key(), it.value());
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QString column = write->columnOfParam.value(it.key().toLower());
            if (!column.isEmpty())
                it.value() = FitValue(write->table, column, it.value());
        }
    }
    QSqlQuery q(Database());
    // A server's write is read whole, so that its commit can be counted right after it.
    q.setForwardOnly(forwardOnly && !serverRowWrite(mapped));
    // On a server a failure inside a transaction would end the whole transaction: a savepoint
    // keeps it to the one statement.
    const bool guarded = serverGuarded(mapped);
    if (guarded)
        serverRun(QStringLiteral("savepoint q__statement"));
    // A server prepares only statements that read or change rows; the others run as text.
    const bool prepared = !serverDirect(mapped);
    if (prepared && !q.prepare(mapped)) {
        const QSqlError e = q.lastError();
        if (guarded)
            serverRun(QStringLiteral("rollback to savepoint q__statement"));
        RaiseError(e, mapped);
    }
    if (prepared)
        bindAll(q, mapped, values);
    if (prepared ? !q.exec() : !q.exec(mapped)) {
        const QSqlError e = q.lastError();
        if (guarded)
            serverRun(QStringLiteral("rollback to savepoint q__statement"));
        RaiseError(e, mapped);
    }
    if (guarded)
        serverRun(QStringLiteral("release savepoint q__statement"));
    if (m_server)
        serverCountWrite(mapped);
    if (SqlDialect::IsDefinition(mapped))
        invalidateCatalogue();
    return q;
}

int Engine::Exec(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = Execute(sql, params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

QList<QSqlRecord> Engine::SelectAll(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = Execute(sql, params);
    QList<QSqlRecord> rows;
    while (q.next())
        rows.append(q.record());
    if (q.lastError().isValid())
        RaiseError(q.lastError(), sql);
    return rows;
}

QVariant Engine::SelectValue(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = Execute(sql, params);
    if (!q.next()) {
        if (q.lastError().isValid())
            RaiseError(q.lastError(), sql);
        return {};
    }
    const QVariant v = q.value(0);
    q.finish();
    return v;
}

// ---- Transactions ------------------------------------------------------------------------------

void Engine::Begin()
{
    if (m_inTransaction)
        return;
    if (m_server) {
        serverBegin();
        return;
    }
    // IMMEDIATE takes the write lock at once, so a second writer waits here instead of failing
    // half-way through its batch.
    beginWriting();
    m_inTransaction = true;
}

void Engine::beginWriting()
{
    if (!IsOpen())
        reopen();
    const QVariant handle = Database().driver()->handle();
    sqlite3* db = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                      ? *static_cast<sqlite3* const*>(handle.constData())
                      : nullptr;
    if (!db) {
        Exec(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    const QString file = DatabaseFile();
    // A writer that waits gets its turn before this one begins again.
    WriterTurn::LetWaitingIn(file, 1000);
    sqlite3_busy_timeout(db, 0);
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if ((rc & 0xFF) == SQLITE_BUSY) {
        // Waits as long as the holder's commits keep coming, in short tries, so that the turn
        // shown stays shown; gives up once it committed nothing for the busy timeout.
        const auto dataVersion = [db]() -> qint64 {
            sqlite3_stmt* s = nullptr;
            qint64 v = -1;
            if (sqlite3_prepare_v2(db, "pragma data_version", -1, &s, nullptr) == SQLITE_OK &&
                sqlite3_step(s) == SQLITE_ROW)
                v = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
            return v;
        };
        WriterTurn::Waiting turn(file);
        sqlite3_busy_timeout(db, std::clamp(m_busyTimeout, 1, 250));
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        qint64 seen = dataVersion();
        while ((rc & 0xFF) == SQLITE_BUSY && sinceCommit.elapsed() < m_busyTimeout &&
               sqlite3_extended_errcode(db) != SQLITE_BUSY_SNAPSHOT) {
            rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if ((rc & 0xFF) != SQLITE_BUSY)
                break;
            turn.Renew();
            if (const qint64 now = dataVersion(); now != seen) {
                seen = now;
                sinceCommit.restart();
            }
        }
    }
    sqlite3_busy_timeout(db, m_busyTimeout);
    if (rc == SQLITE_OK)
        return;
    if ((rc & 0xFF) == SQLITE_BUSY) {
        const QString holder = WriterTurn::Holder(file);
        throw ERepositoryBusy(
            QStringLiteral("The repository is busy: %1 is writing to it and committed nothing for %2 s - %3")
                .arg(holder.isEmpty() ? QStringLiteral("another program") : holder,
                     QString::number(qMax(1, m_busyTimeout / 1000)), QDir::toNativeSeparators(file)));
    }
    // Any other failure with the engine's words.
    Exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Engine::Commit()
{
    if (!m_inTransaction)
        return;
    if (m_server) {
        serverCommit();
        return;
    }
    Exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

qint64 Engine::DataVersion()
{
    if (m_server)
        return serverDataVersion();
    return SelectValue(QStringLiteral("pragma data_version")).toLongLong();
}

bool Engine::HoldsSnapshot() const
{
    if (m_inTransaction)
        return true;
    if (m_server || !IsOpen())
        return false;
    const QVariant handle = Database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return true;
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db || !sqlite3_get_autocommit(db))
        return true;
    // A statement stepped but not yet at its end keeps the state it began reading.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s))
            return true;
    return false;
}

QString Engine::ChangeStamp()
{
    if (m_server)
        return {};
    // Rows this connection changed, commits of others, and schema changes (which change no
    // row: a table dropped and made again).
    return SelectValue(
               QStringLiteral("select total_changes() || ':' || d.data_version || ':' || s.schema_version "
                              "from pragma_data_version as d, pragma_schema_version as s"))
        .toString();
}

void Engine::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    // A server's connection that is gone took its transaction with it: nothing to connect for.
    if (m_server && !IsOpen())
        return;
    Exec(QStringLiteral("ROLLBACK"));
}
