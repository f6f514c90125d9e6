#pragma once

#include "import/core/AutoHashSet.h"
#include "import/core/ParsedLineReader.h"

#include <QtGlobal>

class Engine;

// The AutoHashes the relation table holds, kept in memory while a large import's rows go in
// on a file engine, in place of the unique index: with the index in place every row updates it
// at a page of its own, one the page cache soon no longer holds and every commit writes
// again. The index is dropped instead and made anew after the file (by ensuring it is there),
// from the sorted AutoHashes, as the other indexes are. The set is what refuses a record
// already held or repeating an earlier line, in the line order, as the index would: the first
// of two equal AutoHashes is stored. Rows that other writers commit in between are read at
// the start of each of the import's transactions.
class HeldAutoHashes
{
public:
    // AutoHashes kept at most (a table of 256 MB); a larger import keeps the index.
    static constexpr qint64 MaxHashes = 12 * 1000 * 1000;

    // Whether an import of this many lines goes this way: a file engine, the unique index in
    // place, the table's rows and the lines together no more than MaxHashes, and the table
    // holding no more than twice as many rows as the file has lines (reading the rows and
    // making the index over them anew would cost more than updating it for a few).
    static bool Suits(Engine& db, qint64 lines);

    // Inside the import's write transaction: reads the AutoHashes held, then drops the unique
    // index. Raises EDatabaseError.
    HeldAutoHashes(Engine& db, qint64 lines);
    HeldAutoHashes(const HeldAutoHashes&) = delete;
    HeldAutoHashes& operator=(const HeldAutoHashes&) = delete;

    // True when the AutoHash is not held yet: the record is to be stored, and it is held from
    // now on. False for a duplicate.
    bool Take(const AutoHashKey& key) { return m_hashes.Insert(key.high, key.low); }
    void Prefetch(const AutoHashKey& key) const { m_hashes.Prefetch(key.high, key.low); }
    // At the start of each new transaction of the import: reads the AutoHashes of the rows
    // other writers committed since the last one.
    void CatchUp();

    size_t Size() const { return m_hashes.Size(); }

private:
    void read(qint64 afterKey);
    qint64 lastKey();

    Engine& m_db;
    AutoHashSet m_hashes;
    qint64 m_version = 0; // the engine's DataVersion when the rows were last read
    qint64 m_seen = 0;    // every row up to this AutoKey is held in the set
};
