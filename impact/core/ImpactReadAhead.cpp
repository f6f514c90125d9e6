/*
 * Reads the rows a breadth-first walk will ask for ahead of it, level by level, and then hands
 * them out entity by entity. Read takes the levels on the calling thread or shares them with
 * snapshot readers, ReadBatches takes them in batches through one level statement, and nextLevel
 * turns the rows of a level into the entities of the next. Each thread appends to the rows and
 * names of its own source number, and an entity finds its rows by source, first and count. Append
 * answers from this store and returns false for an entity whose rows are not in it.
 */
#include "impact/core/ImpactReadAhead.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/LevelReadStatement.h"
#include "store/ReadStatement.h"
#include "store/RepositorySchema.h"
#include "store/SnapshotReaders.h"

#include <QHashFunctions>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace {

constexpr size_t NameBlock = 256 * 1024;
constexpr int Chunk = 16; // entities a thread takes at a time
// More pieces than threads, so that a thread whose ranges hold few rows can take further ones
// while another is still busy.
constexpr int PiecesPerThread = 4;

const QString LowKey = QStringLiteral("Low_AutoKey");
const QString HighKey = QStringLiteral("High_AutoKey");

// The step statement for the rows of one range of AutoKeys.
QString RangedStatement(const QString& sql)
{
    // The condition is put at the very end, so the statement has to end within its where clause,
    // with nothing such as an order by after it.
    return sql + QStringLiteral(" and AutoKey between :%1 and :%2").arg(LowKey, HighKey);
}

} // namespace

// ---- Names ---------------------------------------------------------------------------------

const char* TImpactReadAhead::Names::Add(QByteArrayView bytes)
{
    const size_t n = size_t(bytes.size());
    // Blocks are not enlarged or moved once they are in use, so the pointers returned earlier stay
    // valid while names are added. A name that does not fit leaves the rest of the block unused:
    // with 10 bytes free, one of 12 starts a new block. No terminating zero is stored, so the
    // caller keeps the length.
    if (m_blocks.empty() || m_used + n > m_size) {
        const size_t size = std::max(NameBlock, n);
        m_blocks.push_back(std::make_unique<char[]>(size));
        m_used = 0;
        m_size = size;
    }
    char* at = m_blocks.back().get() + m_used;
    if (n)
        std::memcpy(at, bytes.data(), n);
    m_used += n;
    return at;
}

void TImpactReadAhead::Names::Clear()
{
    // A single block of the usual size is kept for reuse. Pointers handed out before are void
    // either way, since new names overwrite that block.
    if (m_blocks.size() > 1 || (!m_blocks.empty() && m_size != NameBlock))
        m_blocks.clear();
    m_used = 0;
    m_size = m_blocks.empty() ? 0 : NameBlock;
}

// ---- One step's rows -----------------------------------------------------------------------

uint32_t TImpactReadAhead::Hash(int type, QByteArrayView name)
{
    // The type is the seed of the hash. Each lookup has to hash the same way as the entity was
    // added, or findEntity starts at the wrong slot.
    return uint32_t(qHashBits(name.data(), size_t(name.size()), size_t(uint32_t(type)) * 0x9E3779B9u));
}

// Appends rows until the query ends (Done), limit rows are read (More) or a value has another type
// or does not fit an int (Odd); a negative limit means none. Odd cuts the vector back to its old
// length, while name bytes already copied stay in names. More leaves the query open for the caller
// to finish, and a step of exactly limit rows gives More too.
TImpactReadAhead::Rows TImpactReadAhead::ReadRows(ReadStatement& query, int typeColumn, int nameColumn,
                                                  std::vector<Row>& rows, Names& names, qint64 limit)
{
    const size_t first = rows.size();
    while (query.Next()) {
        if (!query.IsInteger(0) || !query.IsInteger(3) || !query.IsInteger(typeColumn) ||
            !query.IsText(nameColumn)) {
            query.Finish();
            rows.resize(first);
            return Rows::Odd;
        }
        const qint64 autoKey = query.Int64(0);
        const qint64 relation = query.Int64(3);
        const qint64 type = query.Int64(typeColumn);
        if (!std::in_range<int>(autoKey) || !std::in_range<int>(relation) || !std::in_range<int>(type)) {
            query.Finish();
            rows.resize(first);
            return Rows::Odd;
        }
        const QByteArrayView name = query.Utf8(nameColumn);
        rows.push_back(Row{int(autoKey), int(type), int(relation), int(name.size()), names.Add(name),
                           Hash(int(type), name)});
        if (limit >= 0 && qint64(rows.size() - first) >= limit)
            return Rows::More;
    }
    return Rows::Done;
}

void TImpactReadAhead::SortStep(std::vector<Row>::iterator begin, std::vector<Row>::iterator end)
{
    // Integers by value, texts by BINARY: memcmp of their bytes, a text before a longer one
    // that begins with it.
    std::sort(begin, end, [](const Row& a, const Row& b) {
        if (a.relation != b.relation)
            return a.relation < b.relation;
        if (a.type != b.type)
            return a.type < b.type;
        // memcmp compares bytes as unsigned, so in UTF-8 a "z" (7A) comes before an "é" (C3 A9).
        const int c = std::memcmp(a.name, b.name, size_t(std::min(a.length, b.length)));
        if (c != 0)
            return c < 0;
        if (a.length != b.length)
            return a.length < b.length;
        // Decides between rows alike in all else, so that the order does not depend on which
        // thread read a row first.
        return a.autoKey < b.autoKey;
    });
}

bool TImpactReadAhead::ReadStep(ReadStatement& query, int typeColumn, int nameColumn, std::vector<Row>& rows,
                                Names& names)
{
    const size_t first = rows.size();
    if (ReadRows(query, typeColumn, nameColumn, rows, names, -1) == Rows::Odd)
        return false;
    // Sorts just the rows added here; those before first belong to other entities, which refer to
    // them by position.
    SortStep(rows.begin() + std::ptrdiff_t(first), rows.end());
    return true;
}

// ---- The read-ahead ------------------------------------------------------------------------

TImpactReadAhead::TImpactReadAhead() = default;

TImpactReadAhead::~TImpactReadAhead() = default;

void TImpactReadAhead::SetLimits(qint64 maxEntities, qint64 maxRows)
{
    m_maxEntities = std::max<qint64>(maxEntities, 1);
    m_maxRows = std::max<qint64>(maxRows, 1);
}

void TImpactReadAhead::SetThreads(int threads, int parallelLevel, int splitRows)
{
    // The number includes the calling thread, so 1 means that no readers are started.
    m_threads = std::clamp(threads, 1, MaxThreads);
    m_parallelLevel = std::max(parallelLevel, 1);
    m_splitRows = std::max(splitRows, 1);
}

void TImpactReadAhead::Clear()
{
    // The readers go first, because their threads write to the rows and names released below. The
    // vectors are replaced rather than cleared where their memory is to be given back, as clear()
    // would keep the capacity.
    m_readers.reset();
    m_entities = std::vector<Entity>();
    m_slots = std::vector<int32_t>();
    m_rows.clear();
    m_names.clear();
    m_rowCount = 0;
    m_textSlots = std::vector<int32_t>();
    m_texts = 0;
}

void TImpactReadAhead::select(ReadStatement& query, const Statement& statement, const Entity& e)
{
    query.Bind(statement.typeParam, e.type);
    query.BindUtf8(statement.nameParam, QByteArrayView(e.name, e.length));
    query.Select();
}

int TImpactReadAhead::findEntity(int type, QByteArrayView name, uint32_t hash) const
{
    if (m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const int32_t slot = m_slots[i];
        if (slot == 0)
            return -1;
        const Entity& e = m_entities[size_t(slot - 1)];
        // The cheap comparisons come first, and the equal length is needed before memcmp may read
        // that many bytes of both names.
        if (e.hash == hash && e.type == type && e.length == name.size() &&
            std::memcmp(e.name, name.data(), size_t(e.length)) == 0)
            return slot - 1;
    }
}

void TImpactReadAhead::grow()
{
    // Sizes are powers of two from 1024 on, which the masks rely on. A slot holds the entity's
    // index + 1, since 0 marks a free one.
    std::vector<int32_t> table(std::max<size_t>(1024, m_slots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    for (size_t e = 0; e < m_entities.size(); ++e) {
        size_t i = m_entities[e].hash & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = int32_t(e + 1);
    }
    m_slots = std::move(table);
}

// Does not look for a duplicate, so the caller has to know that the entity is new. The name is
// kept as a pointer into a Names block, and the source of -1 means that no rows have been read for
// it. Adding may move m_entities, which voids references to its elements.
int TImpactReadAhead::addEntity(int type, const char* name, int length, uint32_t hash)
{
    // Keeps at least half of the slots free, so that each search meets a free one: 512 entities
    // fit in 1024 slots, and the 513th (1026 > 1024) doubles the table.
    if ((m_entities.size() + 1) * 2 > m_slots.size())
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_entities.push_back(Entity{name, length, type, hash, -1, 0, 0, QString()});
    m_slots[i] = int32_t(m_entities.size());
    return int(m_entities.size() - 1);
}

void TImpactReadAhead::readOnMain(ReadStatement& main, const Statement& statement,
                                  const std::vector<int>& level)
{
    // With the counter back at 0 and no other thread taking chunks, readShare reads the whole
    // level here as source 0.
    m_next = 0;
    readShare(main, 0, statement, level);
}

// Collects the entities met for the first time, in the order of the level and its sorted rows, and
// notes in each row it looks at which entity the row leads to. An entity known from any earlier
// level is not listed again, so a cycle ends by itself.
std::vector<int> TImpactReadAhead::nextLevel(const std::vector<int>& level)
{
    std::vector<int> next;
    for (const int index : level) {
        const Entity e = m_entities[size_t(index)]; // a copy: entities are added below
        if (e.source < 0)
            continue;
        m_rowCount += e.count;
        // This pointer stays valid in the loop: addEntity changes m_entities and the slots, not
        // the rows.
        Row* rows = m_rows[size_t(e.source)].data() + e.first;
        for (int k = 0; k < e.count; ++k) {
            Row& r = rows[k];
            r.entity = findEntity(r.type, QByteArrayView(r.name, r.length), r.hash);
            if (r.entity >= 0)
                continue;
            // The row is left at -1, and Append decodes its name on the spot. The entities found
            // so far are still returned, while Append returns false for those left out.
            if (qint64(m_entities.size()) >= m_maxEntities)
                return next;
            r.entity = addEntity(r.type, r.name, r.length, r.hash);
            next.push_back(r.entity);
        }
    }
    return next;
}

TImpactReadAhead::Start TImpactReadAhead::startWorkers(Engine& engine, ReadStatement& main,
                                                       const Statement& statement)
{
    const int count = m_threads - 1;
    // Done before the readers begin, since each works on an element of its own and a later resize
    // would move them all.
    m_rows.resize(size_t(count) + 1);
    m_names.resize(size_t(count) + 1);
    // The order of the two statements matters: share picks them by index, 0 for a whole step and 1
    // for a range of AutoKeys.
    m_readers = std::make_unique<SnapshotReaders>(
        engine.Path(), engine.FileName(), QStringList{statement.sql, RangedStatement(statement.sql)}, count);
    switch (m_readers->Begin(engine, main, m_beforeBegin)) {
    case SnapshotReaders::Begun::Stale:
        m_readers.reset();
        return Start::Stale;
    case SnapshotReaders::Begun::None:
        m_readers.reset();
        m_threads = 1; // not tried again in this read
        return Start::MainOnly;
    case SnapshotReaders::Begun::Same:
        break;
    }
    m_threadsUsed = m_readers->Threads() + 1;
    return Start::Parallel;
}

// Runs the same work on the readers and on this thread, which takes part as source 0 with its own
// statement. The readers' numbers serve as their sources and must differ from 0, or two threads
// would append to one vector.
bool TImpactReadAhead::share(const std::function<void(int source, ReadStatement& query)>& read,
                             ReadStatement& main, int statement)
{
    m_next = 0;
    return m_readers->Run(
        [&](int reader, const std::vector<ReadStatement*>& statements) {
            read(reader, *statements[size_t(statement)]);
        },
        [&] {
            try {
                read(0, main);
            } catch (...) {
                // Far above the size of a level, yet with room below the largest int for the
                // additions that the other threads still make.
                m_next = 1 << 30; // the others take no more
                throw;
            }
        });
}

void TImpactReadAhead::readShare(ReadStatement& query, int source, const Statement& statement,
                                 const std::vector<int>& level)
{
    const int n = int(level.size());
    std::vector<Row>& rows = m_rows[size_t(source)];
    Names& names = m_names[size_t(source)];
    // Threads take chunks from a shared counter: in a level of 40 entities they start at 0, 16 and
    // 32, and the next value, 48, ends the loop. Each entity thus belongs to one thread, which can
    // write to it without a lock as long as the level holds no duplicates and no entity is added
    // meanwhile.
    for (int i = m_next.fetch_add(Chunk); i < n; i = m_next.fetch_add(Chunk)) {
        for (int j = i; j < std::min(n, i + Chunk); ++j) {
            Entity& e = m_entities[size_t(level[size_t(j)])];
            select(query, statement, e);
            const int first = int(rows.size());
            // After an odd row the entity keeps its source of -1, so Append refuses it instead of
            // giving an incomplete step. The start is kept as an index because the vector may move
            // as it grows.
            if (ReadStep(query, statement.typeColumn, statement.nameColumn, rows, names)) {
                e.source = source;
                e.first = first;
                e.count = int(rows.size()) - first;
            }
        }
    }
}

void TImpactReadAhead::readPieceShare(ReadStatement& ranged, int source, const Statement& statement,
                                      int start, std::vector<Piece>& pieces)
{
    const Entity& e = m_entities[size_t(start)];
    std::vector<Row>& rows = m_rows[size_t(source)];
    Names& names = m_names[size_t(source)];
    // Pieces are taken one at a time, as each may hold many rows. Their rows stay unsorted here,
    // since settle sorts the whole step once the pieces are joined.
    for (int i = m_next++; i < int(pieces.size()); i = m_next++) {
        Piece& piece = pieces[size_t(i)];
        ranged.Bind(LowKey, piece.low);
        ranged.Bind(HighKey, piece.high);
        select(ranged, statement, e);
        const int first = int(rows.size());
        // A piece with an odd row gets no source, and readInPieces then gives up the division.
        if (ReadRows(ranged, statement.typeColumn, statement.nameColumn, rows, names, -1) == Rows::Done) {
            piece.source = source;
            piece.first = first;
            piece.count = int(rows.size()) - first;
        }
    }
}

TImpactReadAhead::Start TImpactReadAhead::readStart(Engine& engine, ReadStatement& main,
                                                    const Statement& statement, int start)
{
    const Entity& e = m_entities[size_t(start)];
    select(main, statement, e);
    std::vector<Row>& rows = m_rows[0];
    const size_t first = rows.size();
    // Alone, all of them as they come; else a few first, to see whether there are many.
    const Rows read = ReadRows(main, statement.typeColumn, statement.nameColumn, rows, m_names[0],
                               m_threads > 1 ? m_splitRows : -1);
    if (read == Rows::Done)
        settle(start, 0, first);
    // An odd row leaves the start without a source, so nextLevel finds nothing and the reading
    // ends after this level.
    if (read != Rows::More)
        return Start::MainOnly;
    // The step is read again from its beginning, so the query is closed and the first rows are
    // dropped; otherwise they would be there twice.
    main.Finish();
    rows.resize(first);
    const Start started = startWorkers(engine, main, statement);
    if (started == Start::Stale)
        return started;
    // Without readers, or when the pieces fail, this thread reads the whole step. Readers that did
    // begin are still reported as Parallel, so that later levels can be shared.
    if (started != Start::Parallel || !readInPieces(engine, statement, start))
        readOnMain(main, statement, {start});
    return started;
}

bool TImpactReadAhead::readInPieces(Engine& engine, const Statement& statement, int start)
{
    // Ranges of the table's AutoKeys of equal width: each piece is a search of the step's own
    // index within a range, and the pieces together hold every row of the step.
    // Each bound a search of its own: one statement with both would read the whole table.
    ReadStatement bounds(engine,
                         QStringLiteral("select (select min(AutoKey) from %1), (select max(AutoKey) from %1)")
                             .arg(QLatin1String(Schema::QuorvaneBaseDB)));
    bounds.Select();
    // An empty table gives null for both bounds, which is no integer, and the caller reads the
    // step whole.
    if (!bounds.Next() || !bounds.IsInteger(0) || !bounds.IsInteger(1))
        return false;
    const qint64 low = bounds.Int64(0);
    const qint64 high = bounds.Int64(1);
    bounds.Finish();
    if (!std::in_range<int>(low) || !std::in_range<int>(high))
        return false;
    const qint64 count = qint64(m_threadsUsed) * PiecesPerThread;
    // The + 1 keeps the width above 0 and the pieces within count. With AutoKeys 1 to 1000 and 3
    // threads, count is 12 and the width 999 / 12 + 1 = 84; the pieces start at 1, 85 and so on up
    // to 925, and the last is cut at 1000.
    const qint64 width = (high - low) / count + 1;
    std::vector<Piece> pieces;
    for (qint64 from = low; from <= high; from += width)
        pieces.push_back(Piece{int(from), int(std::min(high, from + width - 1))});
    ReadStatement ranged(engine, RangedStatement(statement.sql));
    if (!share([&](int source,
                   ReadStatement& query) { readPieceShare(query, source, statement, start, pieces); },
               ranged, 1))
        return false;
    // Joined in a vector apart, because appending to m_rows[0] while copying from it could move
    // the rows being read.
    std::vector<Row> merged; // this thread's pieces are in m_rows[0] too
    for (const Piece& piece : pieces) {
        if (piece.source < 0)
            return false;
        const std::vector<Row>& from = m_rows[size_t(piece.source)];
        merged.insert(merged.end(), from.begin() + piece.first, from.begin() + piece.first + piece.count);
    }
    std::vector<Row>& rows = m_rows[0];
    const size_t first = rows.size();
    // The entity refers to this joined copy; the pieces' own rows stay behind unused. The copied
    // name pointers stay valid, as the bytes lie in the blocks of the source that read them.
    rows.insert(rows.end(), merged.begin(), merged.end());
    settle(start, 0, first);
    m_startPieces = int(pieces.size());
    return true;
}

// Gives the entity all rows of the source from first to the end, so nothing of another entity may
// have been appended after first.
void TImpactReadAhead::settle(int entity, int source, size_t first)
{
    std::vector<Row>& rows = m_rows[size_t(source)];
    SortStep(rows.begin() + std::ptrdiff_t(first), rows.end());
    Entity& e = m_entities[size_t(entity)];
    e.source = source;
    e.first = int(first);
    e.count = int(rows.size() - first);
}

void TImpactReadAhead::beginRead()
{
    Clear();
    m_discarded = false;
    m_levels = 0;
    m_threadsUsed = 1;
    m_startPieces = 0;
    m_read = 0;
    // Source 0, the calling thread, is needed at once for the start's name; startWorkers adds the
    // others.
    m_rows.resize(1);
    m_names.resize(1);
}

void TImpactReadAhead::Read(Engine& engine, ReadStatement& main, const Statement& statement, int startType,
                            const QString& startName, int depth)
{
    beginRead();
    const QByteArray start = startName.toUtf8();
    std::vector<int> level{
        addEntity(startType, m_names[0].Add(start), int(start.size()), Hash(startType, start))};
    bool parallel = false;
    for (int d = 0; d < depth && !level.empty(); ++d) {
        Start started = parallel ? Start::Parallel : Start::MainOnly;
        if (d == 0) {
            started = readStart(engine, main, statement, level.front());
        } else {
            // Readers are started at the first level wide enough to repay them. From then on every
            // level is shared, even a narrow one.
            if (!parallel && m_threads > 1 && int(level.size()) >= m_parallelLevel)
                started = startWorkers(engine, main, statement);
            if (started == Start::Parallel) {
                // When sharing fails the reading ends here without counting the level; Append
                // refuses the entities that got no rows.
                if (!share(
                        [&](int source, ReadStatement& query) { readShare(query, source, statement, level); },
                        main, 0))
                    break;
            } else if (started == Start::MainOnly) {
                readOnMain(main, statement, level);
            }
        }
        if (started == Start::Stale) {
            // What was read so far may not be what the walk's connection reads now.
            Clear();
            m_discarded = true;
            return;
        }
        parallel = started == Start::Parallel;
        ++m_levels;
        m_read += qint64(level.size());
        // Rows of the last level are not turned into entities, since those would not be read.
        if (d + 1 == depth)
            break;
        level = nextLevel(level);
        // nextLevel has just counted the rows of this level, so the limit can be passed by one
        // level's rows; the entities they led to stay unread.
        if (m_rowCount >= m_maxRows)
            break;
    }
    if (m_readers)
        m_readers->Finish(); // waited for by Clear()
}

void TImpactReadAhead::ReadBatches(LevelReadStatement& level, int typeColumn, int nameColumn, int startType,
                                   const QString& startName, int depth, int batch)
{
    beginRead();
    std::vector<Row>& rows = m_rows[0];
    Names& names = m_names[0];
    const QByteArray start = startName.toUtf8();
    std::vector<int> entities{
        addEntity(startType, names.Add(start), int(start.size()), Hash(startType, start))};
    for (int d = 0; d < depth && !entities.empty(); ++d) {
        // A batch below 1 counts as 1, as a step of 0 would repeat the same batch without end.
        for (size_t from = 0; from < entities.size(); from += size_t(std::max(batch, 1))) {
            const size_t to = std::min(entities.size(), from + size_t(std::max(batch, 1)));
            level.ClearEntities();
            for (size_t i = from; i < to; ++i) {
                Entity& e = m_entities[size_t(entities[i])];
                level.AddEntity(e.type, QString::fromUtf8(e.name, e.length));
                e.source = 0; // read, with no rows until some come
                e.first = int(rows.size());
                e.count = 0;
            }
            level.Select();
            int current = -1;
            while (level.Next()) {
                const int of = level.Entity();
                // The rows of one entity have to come together, because first is set at each
                // change of entity and count goes up by row. If rows come for entities 0, 0 and 2
                // of an empty store, entity 0 gets first 0 and count 2, entity 2 gets first 2 and
                // count 1, and entity 1 keeps a count of 0.
                if (of != current) {
                    current = of;
                    m_entities[size_t(entities[from + size_t(of)])].first = int(rows.size());
                }
                const int type = level.Int(typeColumn);
                const QByteArrayView name = level.Utf8(nameColumn);
                rows.push_back(Row{level.Int(0), type, level.Int(3), int(name.size()), names.Add(name),
                                   Hash(type, name)});
                // The statement numbers entities within the batch, so from is added to get the
                // place in the level.
                ++m_entities[size_t(entities[from + size_t(of)])].count;
            }
            m_threadsUsed = std::max(m_threadsUsed, level.ConnectionsUsed());
        }
        ++m_levels;
        m_read += qint64(entities.size());
        if (d + 1 == depth)
            break;
        entities = nextLevel(entities);
        if (m_rowCount >= m_maxRows)
            break;
    }
}

namespace {

// Room for count more rows that still grows by doubling, since a level's rows are appended
// entity after entity to one vector.
void makeRoom(std::vector<TImpactRow>& rows, size_t count)
{
    // With 95 rows in a capacity of 100, room for 10 more reserves 200, not 105.
    if (rows.size() + count > rows.capacity())
        rows.reserve(std::max(rows.size() + count, 2 * rows.capacity()));
}

} // namespace

// Makes a text of its own for every row, without the store's entities and their shared texts.
void TImpactReadAhead::AppendDecoded(const Row* step, int count, std::vector<TImpactRow>& rows)
{
    makeRoom(rows, size_t(count));
    for (int k = 0; k < count; ++k) {
        const Row& r = step[k];
        rows.push_back(TImpactRow{r.autoKey, r.type, QString::fromUtf8(r.name, r.length), r.relation});
    }
}

namespace {

size_t addressSlot(const void* address, size_t mask)
{
    // The lowest bits of an address vary little because of alignment, so they are dropped; the
    // product spreads the rest, and the shift takes bits from its better mixed part.
    return size_t((quintptr(address) >> 3) * 0x9E3779B97F4A7C15ull >> 20) & mask;
}

} // namespace

// Recognises a text by the address and size of its characters, without reading them. This works
// because copies of a QString share one buffer, and the entity's own copy keeps that buffer alive,
// so no other text can take its address meanwhile.
int TImpactReadAhead::entityOfText(const QString& name) const
{
    if (m_textSlots.empty() || name.isEmpty())
        return -1;
    const size_t mask = m_textSlots.size() - 1;
    for (size_t i = addressSlot(name.constData(), mask);; i = (i + 1) & mask) {
        const int32_t slot = m_textSlots[i];
        if (slot == 0)
            return -1;
        const QString& text = m_entities[size_t(slot - 1)].text;
        if (text.constData() == name.constData() && text.size() == name.size())
            return slot - 1;
    }
}

void TImpactReadAhead::addText(int entity)
{
    Entity& e = m_entities[size_t(entity)];
    e.text = QString::fromUtf8(e.name, e.length);
    // An empty text is not entered, and entityOfText does not look for one; it is found by its
    // bytes.
    if (e.text.isEmpty())
        return;
    if ((m_texts + 1) * 2 > m_textSlots.size()) {
        std::vector<int32_t> table(std::max<size_t>(1024, m_textSlots.size() * 2), 0);
        const size_t mask = table.size() - 1;
        for (const int32_t slot : m_textSlots) {
            if (slot == 0)
                continue;
            // The slot is worked out again from the text's address, as no hash is stored for it.
            size_t i = addressSlot(m_entities[size_t(slot - 1)].text.constData(), mask);
            while (table[i] != 0)
                i = (i + 1) & mask;
            table[i] = slot;
        }
        m_textSlots = std::move(table);
    }
    const size_t mask = m_textSlots.size() - 1;
    size_t i = addressSlot(e.text.constData(), mask);
    while (m_textSlots[i] != 0)
        i = (i + 1) & mask;
    m_textSlots[i] = int32_t(entity + 1);
    ++m_texts;
}

// Appends the rows read for an entity and returns true, also when it has none. On false nothing
// was appended, and the rows have to come from elsewhere.
bool TImpactReadAhead::Append(int type, const QString& name, std::vector<TImpactRow>& rows)
{
    if (m_entities.empty())
        return false;
    // A name handed out here comes back as the same text; any other is looked up by its bytes.
    int index = entityOfText(name);
    // The same text can be asked for with another type, which is another entity, so the type is
    // checked before the quick find counts.
    if (index < 0 || m_entities[size_t(index)].type != type) {
        m_key = name.toUtf8();
        index = findEntity(type, m_key, Hash(type, m_key));
    }
    if (index < 0)
        return false;
    const Entity& e = m_entities[size_t(index)];
    // Known as the target of a row but without rows of its own, for instance because it lies
    // beyond the depth or a limit.
    if (e.source < 0)
        return false;
    const Row* step = m_rows[size_t(e.source)].data() + e.first;
    makeRoom(rows, size_t(e.count));
    for (int k = 0; k < e.count; ++k) {
        const Row& r = step[k];
        if (r.entity < 0) {
            rows.push_back(TImpactRow{r.autoKey, r.type, QString::fromUtf8(r.name, r.length), r.relation});
            continue;
        }
        // The text is made when a row first leads to the entity and shared by later ones, which
        // saves decoding and lets entityOfText find it when the name comes back.
        if (m_entities[size_t(r.entity)].text.isNull())
            addText(r.entity);
        rows.push_back(TImpactRow{r.autoKey, r.type, m_entities[size_t(r.entity)].text, r.relation});
    }
    return true;
}
