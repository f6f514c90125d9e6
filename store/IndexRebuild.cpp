#include "store/IndexRebuild.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QScopeGuard>
#include <QThread>

namespace {
// Statement k of the first half creates the index that statement k + Half drops.
constexpr int Half = Schema::IndexStatementCount / 2;
} // namespace

IndexRebuild::IndexRebuild(Engine& db, Indexes which) : m_db(db), m_first(which == Indexes::All ? 0 : 1) {}

void IndexRebuild::DropIndexes(DropFailure onFailure) const
{
    const QStringList statements = Schema::ParadoxIndices();
    for (int k = Half + m_first; k < Schema::IndexStatementCount; ++k) {
        try {
            m_db.Exec(statements.at(k));
        } catch (const EQuorvaneError&) {
            if (onFailure == DropFailure::StopDropping)
                return;
        }
    }
}

void IndexRebuild::CreateIndexes() const
{
    // The file engine sorts each index's keys with helper threads of its own (a server plans
    // its builds itself); the setting is the connection's and is put back after.
    const bool helpers = !m_db.IsServer();
    if (helpers) {
        setSortThreads(qBound(1, QThread::idealThreadCount(), 8) - 1);
        setSortCache(true);
    }
    const QStringList statements = Schema::ParadoxIndices();
    for (int k = m_first; k < Half; ++k) {
        try {
            m_db.Exec(statements.at(k));
        } catch (const EQuorvaneError&) {
            // each index on its own: one that cannot be made does not keep the others away
        }
    }
    if (helpers) {
        setSortThreads(0);
        setSortCache(false);
    }
}

void IndexRebuild::setSortCache(bool small) const
{
    // The engine sorts an index's keys in pieces of the page cache's size, each piece on a
    // helper thread when it has them; with a small cache the pieces are many, sorted at once,
    // and each fits the processor's caches: a million rows' indexes are made in about half the
    // time, on two cores too.
    try {
        if (small) {
            // put back after: an import's rows may be going in with a larger one
            const int pages = m_db.SelectValue(QStringLiteral("pragma cache_size")).toInt();
            m_cacheKiB = pages < 0 ? -pages : int(qint64(pages) * m_db.PageSize() / 1024);
        }
        m_db.SetPageCacheKiB(small ? SortCacheKiB : m_cacheKiB);
    } catch (const EQuorvaneError&) {
        // the indexes are made with the cache as it is
    }
}

void IndexRebuild::setSortThreads(int threads) const
{
    try {
        m_db.SelectValue(QStringLiteral("pragma threads = %1").arg(threads));
    } catch (const EQuorvaneError&) {
        // without helpers the indexes are built all the same
    }
}

void IndexRebuild::UpdateStatistics(StatisticsFailure onFailure) const
{
    try {
        m_db.UpdateStatistics(QString::fromLatin1(Schema::QuorvaneBaseDB));
    } catch (const EQuorvaneError&) {
        // the indexes are what a rebuild is for; without statistics they still work
        if (onFailure == StatisticsFailure::Raise)
            throw;
    }
}

void IndexRebuild::Rebuild(DropFailure onDropFailure, StatisticsFailure onStatisticsFailure) const
{
    DropIndexes(onDropFailure);
    CreateIndexes();
    UpdateStatistics(onStatisticsFailure);
}

void IndexRebuild::Repair(Engine& db)
{
    if (!db.IsOpen())
        db.Open();
    IndexRebuild(db, Indexes::All).Rebuild(DropFailure::TryTheRest, StatisticsFailure::Ignore);
}

void IndexRebuild::RebuildSecondary(Engine& db)
{
    IndexRebuild(db, Indexes::Secondary).Rebuild(DropFailure::StopDropping, StatisticsFailure::Raise);
}

void IndexRebuild::RebuildMissing(Engine& db)
{
    const IndexRebuild all(db, Indexes::All);
    const QStringList statements = Schema::ParadoxIndices();
    const QStringList names = Schema::IndexNames();
    for (int k = 0; k < Half; ++k) {
        try {
            if (!db.IndexExists(names.at(k)))
                db.Exec(statements.at(k));
        } catch (const EQuorvaneError&) {
            // each index on its own, as the repair makes them
        }
    }
    all.UpdateStatistics(StatisticsFailure::Ignore);
}

void IndexRebuild::DropSecondary(Engine& db)
{
    IndexRebuild(db, Indexes::Secondary).DropIndexes(DropFailure::StopDropping);
}

void IndexRebuild::CreateUnique(Engine& db)
{
    const IndexRebuild unique(db, Indexes::All);
    const bool helpers = !db.IsServer();
    if (helpers) {
        unique.setSortThreads(qBound(1, QThread::idealThreadCount(), 8) - 1);
        unique.setSortCache(true);
    }
    const auto restore = qScopeGuard([&] {
        if (helpers) {
            unique.setSortThreads(0);
            unique.setSortCache(false);
        }
    });
    db.Exec(Schema::ParadoxIndices().at(0));
}
