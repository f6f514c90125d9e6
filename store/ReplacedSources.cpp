#include "store/ReplacedSources.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/InsertStatement.h"
#include "store/RepositorySchema.h"

#include <QSqlQuery>
#include <utility>
#include <vector>

namespace {

// Rows sent to a server in one statement.
constexpr int kServerRowsPerStatement = 200;
// Rows buffered before they are written on the file engine.
constexpr int kFileRowsBuffered = 20000;
constexpr int kTempCacheKiB = 256 * 1024;

const QString kSources = QStringLiteral("q__replace_sources");
const QString kHeld = QStringLiteral("q__replace_held");
const QString kGone = QStringLiteral("q__replace_gone");

} // namespace

ReplacedSources::ReplacedSources(Engine& db) : m_db(db)
{
    // The file engine keeps each table in its key's tree alone, and the temporary trees in a
    // cache of their own large enough for a few million AutoHashes, so that the probes of the
    // removal find their pages in memory.
    const QString keyed = m_db.IsServer() ? QString() : QStringLiteral(" without rowid");
    if (!m_db.IsServer())
        m_db.Exec(QStringLiteral("pragma temp.cache_size = -%1").arg(kTempCacheKiB));
    m_db.Exec(QStringLiteral("create temporary table if not exists %1 (Source_Type integer not null, "
                             "Source_Name varchar(%2) not null, FileNo integer not null, "
                             "primary key (Source_Type, Source_Name))%3")
                  .arg(kSources)
                  .arg(qMax(m_db.CharWidth(QLatin1String(Schema::QuorvaneBaseDB),
                                           QLatin1String(Schema::Col::Source_Name)),
                            1))
                  .arg(keyed));
    m_db.Exec(QStringLiteral("create temporary table if not exists %1 (AutoHash varchar(33) primary key)%2")
                  .arg(kHeld, keyed));
    m_db.Exec(QStringLiteral("create temporary table if not exists %1 (FileNo integer not null, "
                             "AutoKey integer not null, primary key (FileNo, AutoKey))%2")
                  .arg(kGone, keyed));
    for (const QString& t : {kSources, kHeld, kGone})
        m_db.Exec(QStringLiteral("delete from %1").arg(t));

    m_rowsPerStatement = m_db.IsServer() ? kServerRowsPerStatement : 1;
    m_buffered = m_db.IsServer() ? kServerRowsPerStatement : kFileRowsBuffered;
}

void ReplacedSources::inOneWrite(const std::function<void()>& write)
{
    if (m_db.IsServer()) {
        write();
        return;
    }
    // Outside a transaction each insert would be a write of its own; a savepoint makes them one
    // without taking the repository's write lock, as only temporary tables change.
    m_db.Exec(QStringLiteral("savepoint q__replace"));
    try {
        write();
    } catch (...) {
        try {
            m_db.Exec(QStringLiteral("rollback to q__replace"));
            m_db.Exec(QStringLiteral("release q__replace"));
        } catch (...) {
        }
        throw;
    }
    m_db.Exec(QStringLiteral("release q__replace"));
}

std::unique_ptr<InsertStatement> ReplacedSources::insertOf(const QString& table, const QStringList& columns,
                                                           int rows)
{
    QString values;
    int p = 0;
    for (int r = 0; r < rows; ++r) {
        values += r ? QStringLiteral(", (") : QStringLiteral("(");
        for (int c = 0; c < columns.size(); ++c)
            values += (c ? QStringLiteral(", :p") : QStringLiteral(":p")) + QString::number(p++);
        values += QLatin1Char(')');
    }
    return std::make_unique<InsertStatement>(
        m_db, QStringLiteral("insert into %1 (%2) values %3 on conflict do nothing")
                  .arg(table, columns.join(QStringLiteral(", ")), values));
}

ReplacedSources::~ReplacedSources()
{
    // A prepared statement would keep its table from being dropped.
    m_insertHeld.reset();
    m_insertSources.reset();
    for (const QString& t : {kGone, kHeld, kSources}) {
        try {
            if (m_db.IsOpen() && !m_db.ConnectionLost())
                m_db.Exec(QStringLiteral("drop table if exists %1").arg(t));
        } catch (...) {
        }
    }
    try {
        if (m_db.IsOpen() && !m_db.IsServer() && !m_db.ConnectionLost())
            m_db.Exec(QStringLiteral("pragma temp.cache_size = -2000")); // the engine's own
    } catch (...) {
    }
}

void ReplacedSources::AddSource(int type, const QString& name, int file)
{
    if (m_hasLast && type == m_lastType && name == m_lastName)
        return;
    m_hasLast = true;
    m_lastType = type;
    m_lastName = name;
    m_sources.append({type, name, file});
    if (m_sources.size() >= m_buffered)
        flushSources();
}

void ReplacedSources::AddHeld(QByteArrayView hash)
{
    m_held.append(hash.toByteArray());
    if (m_held.size() >= m_buffered)
        flushHeld();
}

void ReplacedSources::Flush()
{
    flushSources();
    flushHeld();
}

namespace {

// Writes the rows in statements of perStatement rows (full kept prepared) and one for the rest.
template <typename Row, typename Bind>
void WriteRows(const QList<Row>& rows, int perStatement, std::unique_ptr<InsertStatement>& full,
               const std::function<std::unique_ptr<InsertStatement>(int)>& make, Bind&& bind)
{
    qsizetype at = 0;
    while (at < rows.size()) {
        const int n = int(qMin<qsizetype>(perStatement, rows.size() - at));
        std::unique_ptr<InsertStatement> last;
        InsertStatement* insert = nullptr;
        if (n == perStatement) {
            if (!full)
                full = make(n);
            insert = full.get();
        } else {
            last = make(n);
            insert = last.get();
        }
        int p = 0;
        for (int i = 0; i < n; ++i)
            bind(*insert, p, rows.at(at + i));
        insert->Exec();
        at += n;
    }
}

} // namespace

void ReplacedSources::flushSources()
{
    if (m_sources.isEmpty())
        return;
    const QStringList columns{QStringLiteral("Source_Type"), QStringLiteral("Source_Name"),
                              QStringLiteral("FileNo")};
    const QList<Source> rows = std::exchange(m_sources, {});
    inOneWrite([&] {
        WriteRows(
            rows, m_rowsPerStatement, m_insertSources, [&](int n) { return insertOf(kSources, columns, n); },
            [](InsertStatement& insert, int& p, const Source& source) {
                insert.BindInt(p++, source.type);
                insert.BindText(p++, source.name);
                insert.BindInt(p++, source.file);
            });
    });
}

void ReplacedSources::flushHeld()
{
    if (m_held.isEmpty())
        return;
    const QStringList columns{QStringLiteral("AutoHash")};
    const QList<QByteArray> rows = std::exchange(m_held, {});
    inOneWrite([&] {
        WriteRows(
            rows, m_rowsPerStatement, m_insertHeld, [&](int n) { return insertOf(kHeld, columns, n); },
            [](InsertStatement& insert, int& p, const QByteArray& hash) { insert.BindAscii(p++, hash); });
    });
}

qint64 ReplacedSources::MarkRemoved()
{
    Flush();
    m_db.Exec(QStringLiteral("delete from %1").arg(kGone));
    // While the import has the name index down, one sweep over the relations probing the
    // sources and then the AutoHashes by their keys beats an index built for the statement
    // (the file engine is held to that order); with the index the planner may walk it per
    // source. The AutoHashes are probed as an outer join, which the file engine runs as a
    // plain key search where a correlated "not exists" costs it three times as much.
    if (m_db.IsServer()) {
        // The planner needs the sizes of the temporary tables to choose a hashed join.
        m_db.Exec(QStringLiteral("analyze %1").arg(kSources));
        m_db.Exec(QStringLiteral("analyze %1").arg(kHeld));
    }
    const bool sweep = !m_db.IsServer() && !m_db.IndexExists(QLatin1String(Schema::Source_Name_I));
    return m_db.Exec(
        QStringLiteral("insert into %1 (AutoKey, FileNo) select b.AutoKey, s.FileNo from %2 b %3 %4 s "
                       "on s.Source_Type = b.Source_Type and s.Source_Name = b.Source_Name "
                       "left join %5 h on h.AutoHash = b.AutoHash where h.AutoHash is null")
            .arg(kGone, QLatin1String(Schema::QuorvaneBaseDB),
                 sweep ? QStringLiteral("cross join") : QStringLiteral("join"), kSources, kHeld));
}

void ReplacedSources::ReadMarked(const std::function<void(const Row&)>& row)
{
    // A page at a time, in the order of the marks' key: the caller may run statements of its
    // own on the connection between rows.
    constexpr int kPage = 1000;
    std::vector<Row> page;
    page.reserve(kPage);
    QVariantMap params{{QStringLiteral("f"), -1}, {QStringLiteral("k"), 0}};
    for (;;) {
        page.clear();
        qint64 lastKey = 0;
        QSqlQuery q = m_db.Execute(
            QStringLiteral(
                "select g.FileNo, g.AutoKey, b.Source_Type, b.Source_Name, b.Relation, b.Target_Type, "
                "b.Target_Name, b.Target_Descr from %1 g join %2 b on b.AutoKey = g.AutoKey "
                "where g.FileNo > :f or (g.FileNo = :f and g.AutoKey > :k) "
                "order by g.FileNo, g.AutoKey limit %3")
                .arg(kGone, QLatin1String(Schema::QuorvaneBaseDB))
                .arg(kPage),
            params);
        while (q.next()) {
            Row r;
            r.file = q.value(0).toInt();
            lastKey = q.value(1).toLongLong();
            r.sourceType = q.value(2).toInt();
            r.sourceName = q.value(3).toString();
            r.relation = q.value(4).toInt();
            r.targetType = q.value(5).toInt();
            r.targetName = q.value(6).toString();
            r.description = q.value(7).toString();
            page.push_back(std::move(r));
        }
        q.finish();
        for (const Row& r : page)
            row(r);
        if (int(page.size()) < kPage)
            return;
        params[QStringLiteral("f")] = page.back().file;
        params[QStringLiteral("k")] = lastKey;
    }
}

qint64 ReplacedSources::DeleteMarked()
{
    return m_db.Exec(QStringLiteral("delete from %1 where AutoKey in (select AutoKey from %2)")
                         .arg(QLatin1String(Schema::QuorvaneBaseDB), kGone));
}
