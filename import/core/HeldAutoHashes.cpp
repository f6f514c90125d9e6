#include "import/core/HeldAutoHashes.h"

#include "import/core/ParsedLineReader.h"
#include "store/Engine.h"
#include "store/ReadStatement.h"
#include "store/RepositorySchema.h"

#include <QStringList>

bool HeldAutoHashes::Suits(Engine& db, qint64 lines)
{
    if (db.IsServer() || !db.IndexExists(QLatin1String(Schema::AutoHash_I)))
        return false;
    // The highest key: no fewer than the rows, and found at once.
    const qint64 rows =
        db.SelectValue(QStringLiteral("select coalesce(max(AutoKey), 0) from QuorvaneBaseDB")).toLongLong();
    return rows + lines <= MaxHashes && rows <= 2 * lines;
}

HeldAutoHashes::HeldAutoHashes(Engine& db, qint64 lines) : m_db(db)
{
    m_version = m_db.DataVersion();
    m_seen = lastKey();
    m_hashes = AutoHashSet(size_t(qMax<qint64>(lines, 0) + m_seen));
    read(-1);
    // The drop statement of the unique index, as the index rebuild writes it. Another import
    // keeping its AutoHashes in memory may have dropped it since it was asked for.
    if (m_db.IndexExists(QLatin1String(Schema::AutoHash_I)))
        m_db.Exec(Schema::ParadoxIndices().at(Schema::IndexStatementCount / 2));
}

qint64 HeldAutoHashes::lastKey()
{
    return m_db.SelectValue(QStringLiteral("select coalesce(max(AutoKey), 0) from QuorvaneBaseDB"))
        .toLongLong();
}

void HeldAutoHashes::read(qint64 afterKey)
{
    ReadStatement rows(
        m_db, afterKey < 0
                  ? QStringLiteral("select AutoHash from QuorvaneBaseDB")
                  : QStringLiteral("select AutoHash from QuorvaneBaseDB where AutoKey > %1").arg(afterKey));
    rows.Select();
    quint64 high = 0, low = 0;
    while (rows.Next()) {
        // A stored AutoHash of another form cannot equal one of the import's.
        if (AutoHashSet::FromHex(rows.Utf8(0), high, low))
            m_hashes.Insert(high, low);
    }
}

void HeldAutoHashes::CatchUp()
{
    // Under the write lock: no row can be committed by another writer until the next commit.
    const qint64 version = m_db.DataVersion();
    if (version != m_version) {
        read(m_seen);
        m_version = version;
    }
    m_seen = lastKey();
}
