#pragma once

class Engine;

// The indexes of the relation table made anew from the statements of Schema::ParadoxIndices():
// the drops (the second half of the list) first, in list order, then the creates (the first
// half), then the engine's statistics. The repair does it for all six indexes; the import
// leaves the unique AutoHash_I to itself and does it for the five secondary ones. A create
// that fails (an index present already, a unique index over duplicate rows) does not keep the
// others away.
class IndexRebuild
{
public:
    enum class Indexes
    {
        All,      // the six, the unique AutoHash_I first
        Secondary // the five beside AutoHash_I
    };
    // What a failing drop means: that index is absent and the others are still dropped
    // (TryTheRest), or the rest are absent too, as the import drops them together
    // (StopDropping).
    enum class DropFailure
    {
        TryTheRest,
        StopDropping
    };
    enum class StatisticsFailure
    {
        Raise,
        Ignore
    };

    IndexRebuild(Engine& db, Indexes which);

    void DropIndexes(DropFailure onFailure) const;
    // Each index on its own: one that cannot be made is skipped.
    void CreateIndexes() const;
    void UpdateStatistics(StatisticsFailure onFailure) const;
    // DropIndexes, CreateIndexes, UpdateStatistics.
    void Rebuild(DropFailure onDropFailure, StatisticsFailure onStatisticsFailure) const;

    // "Repair a broken DB": opens the connection when it is closed, then rebuilds all six
    // indexes, every statement on its own; statistics when the engine can make them.
    static void Repair(Engine& db);
    // "Rebuild indices" after an import: the five secondary indexes, drops ending at the first
    // absent one; a failure of the statistics is raised.
    static void RebuildSecondary(Engine& db);
    // The indexes that are missing made (those present stay), then the statistics; a failure
    // of the statistics is ignored.
    static void RebuildMissing(Engine& db);
    // Before an import: what is left of the five secondary indexes is dropped.
    static void DropSecondary(Engine& db);
    // The unique AutoHash_I alone, sorted with the same helper threads; a failure is raised.
    static void CreateUnique(Engine& db);

private:
    void setSortThreads(int threads) const;
    // The page cache while indexes are made (small), or back to the engine's default.
    void setSortCache(bool small) const;
    static constexpr int SortCacheKiB = 2048;
    mutable int m_cacheKiB = 0; // the cache before

    Engine& m_db;
    int m_first; // the first create statement of the indexes rebuilt
};
