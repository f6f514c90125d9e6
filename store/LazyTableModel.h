#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class Engine;

// A grid model over a table or a statement that never copies it: the row count comes from
// the engine, rows are fetched in pages by key ("key > last key of the page before"), in the
// order of the given columns (the last of which must make the order unique, as AutoKey does),
// with a filter of bound values. Only a few pages are held. A jump to the end reads the last
// page backwards from the end, so a grid over a million rows opens and reaches its last row at
// once. The page after a fetched one is read ahead by a queued request; a request made stale
// by a newer filter, order or statement is dropped when it runs.
class LazyTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LazyTableModel(Engine& engine, QObject* parent = nullptr);

    // Source: a table (all its columns, or those given), ordered by orderColumns plus the
    // table's row key ...
    void setTable(const QString& table, const QStringList& columns = {});
    // ... or a select statement with named parameters whose result keyColumns order uniquely.
    void setQuery(const QString& select, const QVariantMap& params, const QStringList& keyColumns);
    // ... or the rows of "selectFrom where condition" (selectFrom a select list and from
    // clause, nothing after) in the order of keyColumns, which order them uniquely and name
    // columns both of the result and of the table read. The model then adds its own
    // conditions and order to that statement, so the engine walks an index on the key in
    // either direction and stops after a page instead of sorting every row.
    void setKeyedQuery(const QString& selectFrom, const QString& condition, const QVariantMap& params,
                       const QStringList& keyColumns);
    bool isKeyed() const { return m_keyed; }
    void setOrder(const QStringList& orderColumns); // table source only
    void setIndexName(const QString& indexName);    // order by the index's column
    // "Source_Type = :t and Target_Name like :n"; empty: every row.
    void setFilter(const QString& condition, const QVariantMap& params = {});
    QString filter() const { return m_filter; }
    // Reads the count again and drops every held page.
    void refresh();

    void setHeaderLabel(const QString& column, const QString& label);
    // A display column computed from a stored one (e.g. a type's long name from its code).
    void addLookupColumn(const QString& name, const QString& label, const QString& sourceColumn,
                         std::function<QString(const QVariant&)> lookup);
    // Table source only: cells may be edited; a change is stored at once by row key. A change
    // the store refuses leaves the row as stored: setData returns false, lastError() holds the
    // store's message and editFailed carries it to the window, which shows it.
    void setEditable(bool editable) { m_editable = editable; }
    QString lastError() const { return m_lastError; }

    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }
    void setMaxPages(int pages);
    int maxPages() const { return m_maxPages; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QStringList columnNames() const;            // stored columns, then lookup columns
    int columnIndex(const QString& name) const; // -1 when none
    QSqlRecord record(int row) const;           // stored values of a row
    QVariant value(int row, const QString& column) const;
    // The row holding the key values (in key order), or -1; counts rows by the engine.
    int rowOfKey(const QVariantList& keyValues) const;
    QStringList keyColumns() const; // the full order, unique key last
    // The key values of a row (in key order), reading its page when it is not held; empty
    // when there is no such row.
    QVariantList keyOfRow(int row) const;

    // rowOfKey counts from the keys of rows found before (marks) in models of more rows than
    // this; for tests.
    void setMarksFrom(int rows);
    int marksHeld() const { return static_cast<int>(m_marks.size()); }
    // The marks held: row numbers and their keys, in the order of rows; for tests.
    QList<QPair<int, QVariantList>> heldMarks() const;

    // A count of the rows between two keys that may pass more than rows rows, and whose sample
    // rows inside say it does, is split at their keys into parts counted at once on several
    // connections of a file repository: on threads of them (0: ParallelRangeCount::Threads()),
    // with samples sample rows of the table (0: as many as put about PartsPerThread of them a
    // thread inside the range at its largest). For tests.
    void setSplitCountFrom(int rows, int threads = 0, int samples = 0);
    // The rows between two keys of the order, each end with its key or without it (an empty
    // key: from the first row, or up to the last), counted as rowOfKey counts them; for tests
    // and the benchmark.
    int rowsBetween(const QVariantList& lower, bool lowerInclusive, const QVariantList& upper,
                    bool upperInclusive) const;
    // Counts that were split and summed, and split counts made again the plain way (the
    // repository changed meanwhile, or a part failed).
    int splitCounts() const { return m_splitCounts; }
    int splitFallbacks() const { return m_splitFallbacks; }
    // For tests: work done after the parts of a split count were counted, before the check
    // that the repository did not change meanwhile.
    void setAfterSplitParts(std::function<void()> work) { m_afterSplitParts = std::move(work); }

    // For tests and the benchmark.
    int pagesHeld() const { return static_cast<int>(m_pages.size()); }
    int pageFetches() const { return m_fetches; }
    int offsetFetches() const { return m_offsetFetches; }
    int staleDropped() const { return m_staleDropped; }

signals:
    void editFailed(const QString& message);

private:
    struct Page
    {
        int number = 0;
        QList<QSqlRecord> rows;
    };
    // The key of a row whose number is known; held in the order of rows (and keys).
    struct Mark
    {
        int row = 0;
        QVariantList key;
    };
    // One end of a range of keys: rows from (or up to) the key, with or without it.
    struct Bound
    {
        const QVariantList* key = nullptr;
        bool inclusive = true;
    };
    struct Lookup
    {
        QString name;
        QString label;
        QString source;
        std::function<QString(const QVariant&)> lookup;
    };

    void reset();
    void ensureLayout() const;
    const Page* pageFor(int row) const;
    const Page* fetchPage(int number) const;
    QList<QSqlRecord> readPage(int number) const;
    QString sourceSql() const; // the rows as one subselect with the filter
    bool sourceHasWhere() const;
    QVariantMap sourceParams() const;
    bool nullsInOrder() const;
    bool nullsMet(bool forward) const; // a keyset read that way may meet rows with nulls
    void schedulePrefetch(int number) const;
    QList<QSqlRecord> select(const QString& sql, const QVariantMap& params) const;
    bool marksFit() const;
    int rowByMarks(const QVariantList& keyValues) const;
    void noteMark(int row, const QVariantList& keyValues) const;
    QVariantList keyAtDistance(const QVariantList& from, int distance) const;
    void scheduleFill() const;
    const Mark* nearestMark(int first, int last) const;
    const Mark* markWithin(int first, int last) const;
    QStringList rangeTerms(Bound lower, Bound upper, QVariantMap& params) const;
    int countRange(Bound lower, Bound upper) const;
    QString rangeCountSql(Bound lower, Bound upper, QVariantMap& params) const;
    // countRange, split into parts when the range may hold more than mostRows rows and its
    // samples say it does; the keys split at, with the rows of the range before each, go to
    // splits.
    int countLongRange(Bound lower, Bound upper, int mostRows, QList<Mark>* splits) const;
    // The first and the last row as marks, when there are none yet, and the others added while
    // the program waits; false without rows.
    bool endMarks() const;
    std::optional<int> countSplit(Bound lower, Bound upper, int mostRows, QList<Mark>* splits) const;
    // The keys of sample rows strictly inside the range, in the order; rowsPerSample: the rows
    // of the table each sample stands for.
    QList<QVariantList> splitKeys(Bound lower, Bound upper, int mostRows, int parts,
                                  double& rowsPerSample) const;

    Engine& m_engine;
    QString m_table;
    QStringList m_columns;
    QString m_select; // keyed: "selectFrom where (condition)"
    bool m_keyed = false;
    bool m_keyedWhere = false; // the keyed statement has a condition
    QVariantMap m_selectParams;
    QStringList m_order; // table: order columns without key; query: key columns
    QString m_filter;
    QVariantMap m_filterParams;
    QHash<QString, QString> m_labels; // lower column -> label
    QList<Lookup> m_lookups;
    bool m_editable = false;
    int m_pageSize = 256;
    int m_maxPages = 6;

    mutable std::optional<int> m_count;
    mutable QString m_countStamp; // the engine's change stamp when the count was read
    mutable std::optional<bool> m_nulls;
    mutable QStringList m_layout; // stored columns as read
    mutable QString m_key;        // table row key
    mutable QList<Page> m_pages;  // most recently used first
    mutable quint64 m_generation = 0;
    mutable int m_fetches = 0;
    mutable int m_offsetFetches = 0;
    mutable int m_staleDropped = 0;
    mutable QList<int> m_prefetchQueued;
    int m_marksFrom = 4096;
    static constexpr qsizetype MaxMarks = 4096;
    static constexpr int FillSpacing = 65536;
    mutable bool m_fillQueued = false;
    mutable QList<Mark> m_marks;
    static constexpr int SplitCountFrom = 250000;
    static constexpr int PartsPerThread = 32;
    static constexpr int MaxSamples = 2000;
    int m_splitFrom = SplitCountFrom;
    int m_splitThreads = 0;
    int m_splitSamples = 0;
    mutable int m_splitCounts = 0;
    mutable int m_splitFallbacks = 0;
    std::function<void()> m_afterSplitParts;
    QString m_lastError;
};
