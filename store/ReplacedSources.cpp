#include "store/ReplacedSources.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QSqlQuery>
#include <vector>

namespace {

// Rows sent in one statement.
constexpr int kSourcesPerStatement = 200;
constexpr int kHeldPerStatement = 1000;

const QString kSources = QStringLiteral("q__replace_sources");
const QString kHeld = QStringLiteral("q__replace_held");
const QString kGone = QStringLiteral("q__replace_gone");

bool IsHexDigest(QByteArrayView hash)
{
    if (hash.size() != 32)
        return false;
    for (const char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

ReplacedSources::ReplacedSources(Engine& db) : m_db(db)
{
    m_db.Exec(QStringLiteral("create temporary table if not exists %1 (Source_Type integer not null, "
                             "Source_Name varchar(%2) not null, FileNo integer not null, "
                             "primary key (Source_Type, Source_Name))")
                  .arg(kSources)
                  .arg(qMax(m_db.CharWidth(QLatin1String(Schema::QuorvaneBaseDB),
                                           QLatin1String(Schema::Col::Source_Name)),
                            1)));
    m_db.Exec(QStringLiteral("create temporary table if not exists %1 (AutoHash varchar(33) primary key)")
                  .arg(kHeld));
    m_db.Exec(QStringLiteral("create temporary table if not exists %1 (FileNo integer not null, "
                             "AutoKey integer not null, primary key (FileNo, AutoKey))")
                  .arg(kGone));
    for (const QString& t : {kSources, kHeld, kGone})
        m_db.Exec(QStringLiteral("delete from %1").arg(t));

    QString values;
    for (int i = 0; i < kSourcesPerStatement; ++i)
        values += QStringLiteral("%1(:t%2, :n%2, :f%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    m_sourcesSql = QStringLiteral("insert into %1 (Source_Type, Source_Name, FileNo) values %2 "
                                  "on conflict do nothing")
                       .arg(kSources, values);
}

ReplacedSources::~ReplacedSources()
{
    for (const QString& t : {kGone, kHeld, kSources}) {
        try {
            if (m_db.IsOpen() && !m_db.ConnectionLost())
                m_db.Exec(QStringLiteral("drop table if exists %1").arg(t));
        } catch (...) {
        }
    }
}

void ReplacedSources::AddSource(int type, const QString& name, int file)
{
    if (m_hasLast && type == m_lastType && name == m_lastName)
        return;
    m_hasLast = true;
    m_lastType = type;
    m_lastName = name;
    const QString i = QString::number(m_sourceCount++);
    m_sources.insert(QStringLiteral("t") + i, type);
    m_sources.insert(QStringLiteral("n") + i, name);
    m_sources.insert(QStringLiteral("f") + i, file);
    if (m_sourceCount >= kSourcesPerStatement)
        flushSources();
}

void ReplacedSources::AddHeld(QByteArrayView hash)
{
    // Digests the import computed; anything else would not be spliced into a statement.
    if (!IsHexDigest(hash))
        throw EQuorvaneError(QStringLiteral("Not an AutoHash: %1").arg(QString::fromLatin1(hash)));
    if (m_heldCount > 0)
        m_held += ',';
    m_held += "('";
    m_held.append(hash.data(), hash.size());
    m_held += "')";
    if (++m_heldCount >= kHeldPerStatement)
        flushHeld();
}

void ReplacedSources::Flush()
{
    flushSources();
    flushHeld();
}

void ReplacedSources::flushSources()
{
    if (m_sourceCount == 0)
        return;
    if (m_sourceCount == kSourcesPerStatement) {
        m_db.Exec(m_sourcesSql, m_sources);
    } else {
        QString values;
        for (int i = 0; i < m_sourceCount; ++i)
            values += QStringLiteral("%1(:t%2, :n%2, :f%2)").arg(i ? QStringLiteral(", ") : QString()).arg(i);
        m_db.Exec(QStringLiteral("insert into %1 (Source_Type, Source_Name, FileNo) values %2 "
                                 "on conflict do nothing")
                      .arg(kSources, values),
                  m_sources);
    }
    m_sources.clear();
    m_sourceCount = 0;
}

void ReplacedSources::flushHeld()
{
    if (m_heldCount == 0)
        return;
    m_db.Exec(QStringLiteral("insert into %1 (AutoHash) values %2 on conflict do nothing")
                  .arg(kHeld, QString::fromLatin1(m_held)));
    m_held.clear();
    m_heldCount = 0;
}

qint64 ReplacedSources::MarkRemoved()
{
    Flush();
    m_db.Exec(QStringLiteral("delete from %1").arg(kGone));
    const QString rows = QLatin1String(Schema::QuorvaneBaseDB);
    QString join;
    if (m_db.IsServer()) {
        // The planner needs the sizes of the temporary tables to choose a hashed join.
        m_db.Exec(QStringLiteral("analyze %1").arg(kSources));
        m_db.Exec(QStringLiteral("analyze %1").arg(kHeld));
        join = QStringLiteral(",");
    } else {
        // While the import has the name index down, one sweep over the relations probing the
        // sources by their key beats an index built for the statement; with the index, the
        // planner may walk it per source.
        join = m_db.IndexExists(QLatin1String(Schema::Source_Name_I)) ? QStringLiteral("join")
                                                                      : QStringLiteral("cross join");
    }
    return m_db.Exec(
        QStringLiteral("insert into %1 (AutoKey, FileNo) select b.AutoKey, s.FileNo from %2 b %3 "
                       "%4 s where s.Source_Type = b.Source_Type and s.Source_Name = b.Source_Name "
                       "and not exists (select 1 from %5 h where h.AutoHash = b.AutoHash)")
            .arg(kGone, rows, join, kSources, kHeld));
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
