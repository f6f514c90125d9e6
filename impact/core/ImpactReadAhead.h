#pragma once

#include "impact/core/ImpactEngine.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Engine;
class LevelReadStatement;
class ReadStatement;
class SnapshotReaders;

// The rows of a walk's steps read before the walk: the entities it can reach from its start
// within its depth, level by level, each entity once. A level that is large enough is shared
// out to several threads, each reading through a connection of its own to the same repository
// file; those connections are checked to read the very state of the file that the walk's
// connection reads, and are not used otherwise. Bounded: past a number of entities or rows it
// reads no further, and the walk reads the rest itself.
class TImpactReadAhead
{
public:
    // One row of a step; its name lies in storage that stays where it is while the rows are kept.
    struct Row
    {
        int autoKey;
        int type;
        int relation;
        int length;
        const char* name;
        uint32_t hash;   // of type and name
        int entity = -1; // the entity it leads to, when that is known here
    };

    // Bytes kept in blocks that never move, so that the rows can point into them.
    class Names
    {
    public:
        const char* Add(QByteArrayView bytes);
        void Clear(); // keeps the first block

    private:
        std::vector<std::unique_ptr<char[]>> m_blocks;
        size_t m_used = 0; // in the last block
        size_t m_size = 0; // of the last block
    };

    // The step statement without its order, with the names and columns of the row source.
    struct Statement
    {
        QString sql;
        QString typeParam;
        QString nameParam;
        int typeColumn = 1;
        int nameColumn = 2;
    };

    // Appends the rows of the run query has begun, in the order of "order by Relation, type,
    // name" with AutoKey after them, as SQLite gives the rows of the ordered statement (its
    // sorter keeps rows equal in the order columns in the order it read them, which is AutoKey's).
    // False, and no rows appended, when a row holds a relation or type that is not an integer
    // in range or a name that is not a text: only the engine orders those.
    static bool ReadStep(ReadStatement& query, int typeColumn, int nameColumn, std::vector<Row>& rows,
                         Names& names);
    enum class Rows
    {
        Done, // every row of the run appended
        More, // limit rows appended, the run not at its end
        Odd   // a value only the engine orders: none appended
    };
    // ReadStep's reading, at most limit rows (-1: all), unordered.
    static Rows ReadRows(ReadStatement& query, int typeColumn, int nameColumn, std::vector<Row>& rows,
                         Names& names, qint64 limit);
    static void SortStep(std::vector<Row>::iterator begin, std::vector<Row>::iterator end);
    static uint32_t Hash(int type, QByteArrayView name);

    TImpactReadAhead();
    ~TImpactReadAhead();
    TImpactReadAhead(const TImpactReadAhead&) = delete;
    TImpactReadAhead& operator=(const TImpactReadAhead&) = delete;

    // Limits of the read: entities and rows held.
    static constexpr int ParallelLevel = 512; // entities of a level worth other threads
    static constexpr int MaxThreads = 16;
    static constexpr int SplitRows = 4096; // rows of the start worth reading in AutoKey ranges at once
    void SetLimits(qint64 maxEntities, qint64 maxRows);
    // The threads a level of at least parallelLevel entities, or a start of more than
    // splitRows rows, is shared out to (1: the walk's connection only).
    void SetThreads(int threads, int parallelLevel = ParallelLevel, int splitRows = SplitRows);

    // Reads ahead from the start entity for a walk of depth levels: the start's rows, the rows
    // of the entities they lead to, and so on, the last level read being depth - 1. main is the
    // walk's statement on engine's connection, with its read transaction begun (the rows of
    // small levels are read through it, and it is begun again in step with the other threads'
    // connections when they join). Raises what main raises; a failure on another thread only
    // ends the read there.
    void Read(Engine& engine, ReadStatement& main, const Statement& statement, int startType,
              const QString& startName, int depth);

    // The same through a statement that reads many entities at once (on a server: one statement
    // per batch, on several connections), batch entities at a time; its rows come in the order
    // of the walk's statement and are kept in it. Raises what the statement raises.
    void ReadBatches(LevelReadStatement& level, int typeColumn, int nameColumn, int startType,
                     const QString& startName, int depth, int batch);

    // Appends the rows of an entity read ahead, in their order, the names of the entities
    // they lead to shared by all rows and results that hold them; false when its rows were
    // not read.
    bool Append(int type, const QString& name, std::vector<TImpactRow>& rows);
    // Appends rows that ReadStep read, each name made anew.
    static void AppendDecoded(const Row* step, int count, std::vector<TImpactRow>& rows);

    // What the last Read did.
    qint64 EntitiesRead() const { return m_read; }
    int Levels() const { return m_levels; }
    int ThreadsUsed() const { return m_threadsUsed; }
    int StartPieces() const { return m_startPieces; } // the ranges the start was read in, 0: one
    // Whether a commit came while the walk's connection began its transaction again with the
    // other threads' ones, so that the rows read ahead were dropped: the walk reads the new
    // state, every step itself.
    bool Discarded() const { return m_discarded; }

    void Clear();

    // Called after the other threads have opened their connections and before they begin
    // reading: what commits there is what the check of their state is for.
    void SetBeforeBegin(std::function<void()> call) { m_beforeBegin = std::move(call); }

private:
    // Forgets what an earlier read kept, leaving one level for the start's rows.
    void beginRead();
    struct Entity
    {
        const char* name;
        int length;
        int type;
        uint32_t hash;
        int source = -1; // whose rows' vector: 0 the walk's connection, then the other threads
        int first = 0;
        int count = 0;
        QString text; // the name, once a row that leads here was handed out
    };
    // A range of AutoKeys of the start's rows, and where its rows were put.
    struct Piece
    {
        int low;
        int high;
        int source = -1;
        int first = 0;
        int count = 0;
    };

    // Binds the entity's type and name to the statement's parameters and runs it.
    static void select(ReadStatement& query, const Statement& statement, const Entity& e);
    int findEntity(int type, QByteArrayView name, uint32_t hash) const;
    // The entity whose text is name itself (the same characters in memory), or -1.
    int entityOfText(const QString& name) const;
    void addText(int entity);
    int addEntity(int type, const char* name, int length, uint32_t hash);
    void grow();
    void readOnMain(ReadStatement& main, const Statement& statement, const std::vector<int>& level);
    // The entities the rows of level lead to that are not known yet.
    std::vector<int> nextLevel(const std::vector<int>& level);
    enum class Start
    {
        Parallel, // the other threads read the walk's state
        MainOnly, // they could not open or read another state: the walk's connection reads on
        Stale     // the walk's connection now reads another state than before
    };
    Start startWorkers(Engine& engine, ReadStatement& main, const Statement& statement);
    // Runs read on every thread, with statement (0: the step's, 1: the ranged one), and here
    // with main; false when a thread failed.
    bool share(const std::function<void(int source, ReadStatement& query)>& read, ReadStatement& main,
               int statement);
    // The entities of level, and the pieces of the start, a thread reads: those it takes next.
    void readShare(ReadStatement& query, int source, const Statement& statement,
                   const std::vector<int>& level);
    void readPieceShare(ReadStatement& ranged, int source, const Statement& statement, int start,
                        std::vector<Piece>& pieces);
    // Reads the start's rows: at once in AutoKey ranges on the other threads when there are
    // many. Stale when the walk's connection began reading another state.
    Start readStart(Engine& engine, ReadStatement& main, const Statement& statement, int start);
    bool readInPieces(Engine& engine, const Statement& statement, int start);
    // Orders the rows of source from first on, the entity's rows.
    void settle(int entity, int source, size_t first);

    std::vector<Entity> m_entities;
    std::vector<int32_t> m_slots;         // entity + 1, 0 free; a power of two long
    std::vector<std::vector<Row>> m_rows; // per worker, and the walk's connection's last
    std::vector<Names> m_names;           // alike
    std::unique_ptr<SnapshotReaders> m_readers;
    std::atomic<int> m_next{0};       // the next entity or piece to read, of all threads
    QByteArray m_key;                 // the name of an Append, in UTF-8
    std::vector<int32_t> m_textSlots; // entity + 1 by the address of its text, 0 free
    size_t m_texts = 0;
    qint64 m_maxEntities = 2000000;
    qint64 m_maxRows = 8000000;
    qint64 m_rowCount = 0;
    int m_threads = 1;
    int m_parallelLevel = ParallelLevel;
    int m_splitRows = SplitRows;
    int m_startPieces = 0;
    int m_levels = 0;
    qint64 m_read = 0;
    int m_threadsUsed = 1;
    bool m_discarded = false;
    std::function<void()> m_beforeBegin;
};
