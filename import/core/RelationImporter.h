#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Engine;
class IndexesDownMark;
class MessageSink;
class ProgressSink;
class RelationInserter;
class TDM_BDE;
struct ImportFileSummary;

// What the window hosting an import does around it. The defaults do nothing, so the command
// line tool and the tests need not implement any of it.
class ImportHost
{
public:
    virtual ~ImportHost() = default;
    // The secondary indexes were dropped (true) or rebuilt (false): "Rebuild indices" on,
    // name filters, locate and title sorting off, or the reverse.
    virtual void IndexesPendingChanged(bool /*pending*/) {}
    // Before the progress starts: put it where the user looks.
    virtual void PlaceProgress() {}
    // The record loop starts (show "Stop importing", suspend the grid) and ends.
    virtual void RecordsStarted() {}
    virtual void RecordsEnded() {}
    // After each file: the filter lists may have new types and relations.
    virtual void RefreshFilterLists() {}
    // A file's import has ended, its summary message given (before its derived relations).
    virtual void FileImported(const ImportFileSummary& /*summary*/) {}
};

// What one file's import came to.
struct ImportFileSummary
{
    QString path;
    int lines = 0;      // lines left after sorting and removing repeated lines
    int headers = 0;    // header lines among them: the records read are the others
    int skipped = 0;    // short lines, comments and rejected records
    int duplicates = 0; // records the repository already held
    int stored = 0;     // rows stored
    int namesCut = 0;   // names and words longer than their column, stored cut and listed in the errors file
    bool stopped = false; // by the user or by a storage failure
    QString errorsFile;   // written when it has entries
    QString derivedFile;  // the derived-relations file, when one was written (removed when done)
};

// The import of relation files into the repository: reads a file, sorts it and removes
// repeated lines, parses each line, resolves and stores the records through the inserter,
// writes the errors file, collects the derived relations of TEST records and imports them
// afterwards, and reports through the message and progress sinks. Writes go in transactions
// committed about once a second, so a killed import leaves every committed batch.
class RelationImporter
{
public:
    RelationImporter(TDM_BDE& dm, RelationInserter& inserter, MessageSink& messages, ProgressSink& progress,
                     ImportHost* host = nullptr);

    // Imports one file. A stop, a storage failure or an unreadable file is reported through
    // the message sink and ends the import with ESilentAbort.
    void ImportRelationFile(const QString& path);
    // Imports the files in order and empties the list, also when one of them ends the run.
    void ImportQueuedFiles(QStringList& files);

    // The stop request (hiding "Stop importing"): the current record is completed, then the
    // import ends.
    void RequestStop();
    // True while a file's records are being imported and no stop was requested: the
    // visibility of "Stop importing".
    bool StopActionVisible() const { return m_inRecords && !m_stopRequested; }

    // The indexes-pending state: secondary indexes absent, the table in its primary order.
    void SetIndexesPending(bool pending);
    bool IndexesPending() const { return m_indexesPending; }
    // "Rebuild indices": drops what is left of the secondary indexes, creates all five (a
    // failing one does not stop the others) and leaves the indexes-pending state.
    void RebuildIndices();

    // "Finished importing %d records from %d files".
    QString FinishMessage(int files) const;

    // Files larger than this many bytes are sorted in runs of about that size, written to
    // temporary files and merged, instead of in memory.
    static constexpr qint64 DefaultSortBudget = 32 * 1024 * 1024;
    qint64 SortBudget = DefaultSortBudget;

    // Records are looked up and stored a chunk at a time, and lines read and parsed a batch
    // ahead on a worker thread; any sizes give the same rows, counts, messages and errors.
    static constexpr int DefaultChunkRows = 200000;
    int ChunkRows = DefaultChunkRows;
    static constexpr int DefaultReadBatch = 8192;
    int ReadBatch = DefaultReadBatch;

    // A large import into a file engine's repository keeps the AutoHashes held in memory
    // instead of updating the unique index row by row (HeldAutoHashes); false keeps the index
    // in every import. Either way the same rows, counts, messages and errors.
    bool HashesInMemory = true;

    bool CloseWhenDone = false;
    int ImportedTotal = 0;
    int DuplicateCount = 0;
    int MaxNameLength = 0;

    const ImportFileSummary& LastSummary() const { return m_last; }
    // Summaries of every file imported since the last call of ImportQueuedFiles (or of
    // ClearSummaries), derived files included.
    const QList<ImportFileSummary>& Summaries() const { return m_summaries; }
    void ClearSummaries() { m_summaries.clear(); }

    // Reads a relation file as lines (CR LF, LF or CR ends; UTF-8, else Latin-1). A missing,
    // unreadable or binary file raises EQuorvaneError naming it.
    static QStringList ReadLines(const QString& path);

private:
    struct FileRun;
    void importBody(FileRun& run);
    void importRecords(FileRun& run);
    // Counts the header lines from the next line to read to the end.
    void countLaterHeaders(FileRun& run);
    void finishFile(FileRun& run, bool completed);
    // Imports the derived-relations file made from the file named from (unless import is
    // false) and removes it.
    void importDerived(const QString& from, const QString& derived, bool import);
    void dropSecondaryIndexes();
    void ensureUniqueIndex();
    // Before the indexes go down: the mark other programs see while they are, and the indexes
    // an interrupted import left missing made first.
    void markIndexesDown();

    TDM_BDE& m_dm;
    Engine& m_db;
    RelationInserter& m_inserter;
    MessageSink& m_messages;
    ProgressSink& m_progress;
    ImportHost* m_host;
    ImportHost m_noHost;
    bool m_inRecords = false;
    bool m_stopRequested = false;
    bool m_indexesPending = false;
    std::shared_ptr<IndexesDownMark> m_indexesDown; // held from the first drop to the rebuild
    ImportFileSummary m_last;
    QList<ImportFileSummary> m_summaries;
};

// Writes each file in turn to "LastImportedFile": once the files are accepted for import.
void RememberImportedFiles(const QStringList& files);
// Of dropped paths: the files (not folders) whose extension, lower-cased, is ".csv", in order.
QStringList DroppedRelationFiles(const QStringList& paths);
// True when the repository directory is on a non-local drive: importing there is slow, and
// the user is warned before it.
bool IsNonLocalImportTarget(const QString& databaseDir);
