#include "import/core/RelationImporter.h"

#include "base/FileWriter.h"
#include "base/MessageSink.h"
#include "base/OwnedTempFiles.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "import/core/HeldAutoHashes.h"
#include "import/core/ParsedLineReader.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationInserter.h"
#include "import/core/SortedLineFile.h"
#include "store/BDE_Data.h"
#include "store/BatchTransaction.h"
#include "store/Engine.h"
#include "store/IndexRebuild.h"
#include "store/IndexesDown.h"
#include "store/ReplacedSources.h"
#include "store/RepositorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace RelationFile;

namespace {

// AutoHashes looked up in the repository at a time.
constexpr size_t kLookUpGroup = 500;
// The page cache while the records go in: the relation table's last pages and its unique
// index stay in it for a file of a few million lines.
constexpr int kRecordsCacheKiB = 192 * 1024;

// A text file written entry by entry, created with its first entry. When its path cannot be
// written and a second path is given, the entries go there instead and onDiverted is told.
class EntryFile
{
public:
    explicit EntryFile(QString path, QString fallback = QString())
        : m_path(std::move(path)), m_fallback(std::move(fallback))
    {
    }
    // A write that fails (a full disk) raises EQuorvaneError naming the file and the reason.
    void Append(const QString& text)
    {
        if (!m_file.isOpen())
            open();
        const QByteArray bytes = text.toUtf8();
        if (m_file.write(bytes) != bytes.size())
            raiseWriteFailure();
    }
    // Writes out what is buffered; raises as Append does.
    void Finish()
    {
        if (m_file.isOpen() && (!m_file.flush() || m_file.error() != QFileDevice::NoError))
            raiseWriteFailure();
    }
    bool Written() const { return m_file.isOpen(); }
    void Close() { m_file.close(); }
    const QString& Path() const { return m_path; }
    // The path given first, the reason it could not be written, the path written instead.
    std::function<void(const QString&, const QString&, const QString&)> onDiverted;

private:
    [[noreturn]] void raiseWriteFailure()
    {
        throw EQuorvaneError(QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString()));
    }
    void open()
    {
        m_file.setFileName(m_path);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString reason = m_file.errorString();
        if (!m_fallback.isEmpty()) {
            m_file.setFileName(m_fallback);
            if (m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                const QString first = std::exchange(m_path, m_fallback);
                if (onDiverted)
                    onDiverted(first, reason, m_path);
                return;
            }
        }
        throw EQuorvaneError(QStringLiteral("Cannot write %1: %2").arg(m_path, reason));
    }

    QString m_path;
    QString m_fallback;
    QFile m_file;
};

// The connection's page cache made larger for a stage and put back after it.
class LargerPageCache
{
public:
    LargerPageCache(Engine& db, int kib) : m_db(db) { m_db.SetPageCacheKiB(kib); }
    ~LargerPageCache()
    {
        try {
            m_db.SetPageCacheKiB(Engine::DefaultPageCacheKiB);
        } catch (const EQuorvaneError&) {
        }
    }
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    Engine& m_db;
};

} // namespace

struct RelationImporter::FileRun
{
    QString path;
    QString fileName;
    QStringList lines;
    // A file larger than the sort budget: its sorted lines in a temporary file.
    std::unique_ptr<SortedLineFile> sorted;
    int count = 0;   // lines after sorting and removing repeated lines
    int next = 0;    // the position of the next line to read
    int headers = 0; // header lines among the lines read
    int skipped = 0;
    int namesCut = 0;
    bool recordsStarted = false;
    bool userStopped = false;
    bool failed = false;
    // Rows stored by the commits that succeeded; all rows stored when a caller's transaction
    // holds them.
    int committed = 0;
    bool ownCommits = true;
    std::optional<EntryFile> errors;
    std::optional<EntryFile> derived;
    QString derivedFailure; // why the derived-relations file could not be written
};

RelationImporter::RelationImporter(TDM_BDE& dm, RelationInserter& inserter, MessageSink& messages,
                                   ProgressSink& progress, ImportHost* host)
    : m_dm(dm), m_db(dm.ParadoxDB()), m_inserter(inserter), m_messages(messages), m_progress(progress),
      m_host(host ? host : &m_noHost)
{
}

RelationImporter::~RelationImporter() = default;

void RelationImporter::RequestStop()
{
    m_stopRequested = true;
}

void RelationImporter::SetIndexesPending(bool pending)
{
    Table* table = m_dm.TableQuorvaneBaseDB;
    if (pending) {
        // A second import while pending keeps the order saved by the first.
        if (!m_indexesPending && table) {
            m_dm.SavedIndexName = table->IndexName();
            table->SetIndexName(QString());
        }
    } else if (m_indexesPending && table) {
        table->SetIndexName(m_dm.SavedIndexName);
    }
    m_indexesPending = pending;
    m_host->IndexesPendingChanged(pending);
}

void RelationImporter::dropSecondaryIndexes()
{
    markIndexesDown();
    IndexRebuild::DropSecondary(m_db);
}

void RelationImporter::markIndexesDown()
{
    if (m_indexesDown && m_indexesDown->Held())
        return;
    const IndexState state = IndexesDownMark::Probe(m_db);
    m_indexesDown = std::make_shared<IndexesDownMark>(m_db);
    m_indexesDown->Hold();
    if (!state.LeftMissing())
        return;
    m_messages.AddWarning(
        QStringLiteral("The indexes an interrupted import left missing are rebuilt first (%1)")
            .arg(state.missing.join(QStringLiteral(", "))));
    IndexRebuild::RebuildMissing(m_db);
}

void RelationImporter::ensureUniqueIndex()
{
    if (!m_db.IndexExists(QLatin1String(Schema::AutoHash_I)))
        IndexRebuild::CreateUnique(m_db);
}

void RelationImporter::RebuildIndices()
{
    m_inserter.FinishWriting();
    IndexRebuild::RebuildSecondary(m_db);
    if (m_indexesDown)
        m_indexesDown->Release();
    SetIndexesPending(false);
}

QString RelationImporter::FinishMessage(int files) const
{
    return QStringLiteral("Finished importing %1 records from %2 files")
        .arg(QString::number(ImportedTotal), QString::number(files));
}

void RelationImporter::ImportQueuedFiles(QStringList& files)
{
    m_messages.ClearMessages();
    m_summaries.clear();
    const QStringList queued = files;
    RemovedTotal = 0;
    const auto replaced = qScopeGuard([this] { m_replace.reset(); });
    try {
        if (ReplaceSources) {
            try {
                m_replace = std::make_unique<ReplacedSources>(m_db);
            } catch (const EQuorvaneError& e) {
                m_messages.AddError(QStringLiteral("Processing stopped - %1").arg(e.message()), false);
                throw ESilentAbort();
            }
        }
        for (int i = 0; i < queued.size(); ++i) {
            m_replaceFile = i;
            ImportRelationFile(queued.at(i));
        }
        // Only a run that read every line of its files knows what they no longer hold.
        if (m_replace && std::none_of(m_summaries.cbegin(), m_summaries.cend(),
                                      [](const ImportFileSummary& s) { return s.stopped; }))
            removeReplaced(queued);
    } catch (...) {
        files.clear();
        throw;
    }
    files.clear();
}

void RelationImporter::removeReplaced(const QStringList& files)
{
    m_inserter.FinishWriting();
    if (m_db.InTransaction())
        m_db.Commit();
    // Each removed row goes to the removed-rows file of the first file naming its source, in
    // the relation file format, so that importing that file restores them.
    std::vector<std::unique_ptr<FileWriter>> writers(size_t(files.size()));
    std::vector<qint64> counts(size_t(files.size()), 0);
    QList<FileWriter*> written;
    qint64 removed = 0;
    try {
        m_db.Begin();
        if (m_replace->MarkRemoved() > 0) {
            m_replace->ReadMarked([&](const ReplacedSources::Row& row) {
                const size_t f = size_t(qBound(0, row.file, int(files.size()) - 1));
                if (!writers[f]) {
                    writers[f] = std::make_unique<FileWriter>(RemovedFileName(files.at(qsizetype(f))));
                    writers[f]->Write(
                        QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;\r\n"));
                    written.append(writers[f].get());
                }
                const QChar sep = QLatin1Char(';');
                writers[f]->Write(m_dm.TypeShortName(row.sourceType) + sep + row.sourceName + sep +
                                  m_dm.RelationShortName(row.relation) + sep +
                                  m_dm.TypeShortName(row.targetType) + sep + row.targetName + sep +
                                  row.description + QStringLiteral(";\r\n"));
                ++counts[f];
            });
            removed = m_replace->DeleteMarked();
        }
        // The list is in place before the rows go: a kill in between leaves rows listed that a
        // re-run removes and lists again, never rows removed unlisted.
        FileWriter::CommitAll(written);
        try {
            m_db.Commit();
        } catch (...) {
            for (FileWriter* w : std::as_const(written))
                QFile::remove(w->Target());
            throw;
        }
    } catch (const EQuorvaneError& e) {
        if (m_db.InTransaction()) {
            try {
                m_db.Rollback();
            } catch (...) {
            }
        }
        m_messages.AddError(QStringLiteral("Processing stopped - %1").arg(e.message()), false);
        throw ESilentAbort();
    }
    RemovedTotal = removed;
    for (size_t f = 0; f < writers.size(); ++f)
        if (writers[f])
            m_messages.AddInfo(QStringLiteral("%1 relations removed, listed in %2")
                                   .arg(QString::number(counts[f]), writers[f]->Target()));
}

void RelationImporter::ImportRelationFile(const QString& path)
{
    FileRun run;
    run.path = path;
    run.fileName = QFileInfo(path).fileName();
    m_last = ImportFileSummary();
    m_last.path = path;
    try {
        importBody(run);
    } catch (...) {
        finishFile(run, false);
        throw;
    }
    finishFile(run, true);
}

void RelationImporter::importBody(FileRun& run)
{
    // The table unfiltered, in its primary order while the secondary indexes are away.
    if (Table* table = m_dm.TableQuorvaneBaseDB)
        table->SetFilter(QString());
    SetIndexesPending(true);

    // Only the unique AutoHash index is kept while rows go in: it refuses duplicates.
    m_inserter.FinishWriting();
    dropSecondaryIndexes();
    try {
        ensureUniqueIndex();
    } catch (const EQuorvaneError& e) {
        // A repository already holding two copies of a relation cannot get the index back;
        // the import goes on and says so.
        m_messages.AddWarning(e.message());
    }

    DuplicateCount = 0;
    // A file larger than the budget is sorted in runs in temporary files and merged, so that
    // memory stays bounded whatever the file's size; the lines come out the same.
    const QFileInfo info(run.path);
    const bool inRuns = info.isFile() && info.size() > SortBudget;
    qsizetype read = 0;
    try {
        if (inRuns) {
            run.sorted = std::make_unique<SortedLineFile>();
            read = run.sorted->WriteRuns(run.path, qMax<qint64>(SortBudget, 1));
        } else {
            run.lines = ReadLines(run.path);
            read = run.lines.size();
        }
    } catch (const EQuorvaneError& e) {
        run.failed = true;
        run.sorted.reset();
        m_messages.AddError(e.message(), false);
        throw ESilentAbort();
    }

    // Read, sort, and drop repeated lines before any database work.
    m_messages.AddWarning(
        QStringLiteral("Start importing %1 records from %2 ").arg(QString::number(read), run.fileName));
    m_host->PlaceProgress();
    m_progress.StartProgress(int(read), QStringLiteral("Loaded %1 records from %2, now sorting... ")
                                            .arg(QString::number(read), run.fileName));
    if (!inRuns)
        SortLines(run.lines);
    m_progress.StartProgress(
        int(read),
        QStringLiteral("Removing duplicates from %1 records %2 ").arg(QString::number(read), run.fileName));
    m_progress.SetEstimateInterval(1000);
    if (inRuns) {
        try {
            run.sorted->MergeRuns(&m_progress);
        } catch (const EQuorvaneError& e) {
            run.failed = true;
            m_messages.AddError(e.message(), false);
            throw ESilentAbort();
        }
        run.count = int(run.sorted->Count());
    } else {
        RemoveRepeatedLines(run.lines, &m_progress);
        run.count = int(run.lines.size());
    }

    importRecords(run);
}

void RelationImporter::importRecords(FileRun& run)
{
    const QString errorsPath = ErrorsFileName(run.path);
    QFile::remove(errorsPath);
    // Beside the input, or where the derived-relations files go when that directory cannot
    // take it: the good records are imported all the same.
    run.errors.emplace(errorsPath, UniqueTempFileName(QLatin1Char('.') + QFileInfo(errorsPath).fileName()));
    run.errors->onDiverted = [this](const QString& path, const QString& reason, const QString& written) {
        m_messages.AddWarning(
            QStringLiteral("Cannot write %1: %2 - the errors are written to %3").arg(path, reason, written));
    };
    const int count = run.count;
    m_progress.StartProgress(
        count,
        QStringLiteral("Start importing %1 records from %2 ").arg(QString::number(count), run.fileName));
    m_progress.SetEstimateInterval(200);
    BreakGuard breakGuard(m_progress, [this] { RequestStop(); });
    MaxNameLength = 0;
    run.recordsStarted = true;
    m_inRecords = true;
    m_stopRequested = false;
    m_host->RecordsStarted();
    run.skipped = 0;
    m_inserter.ResetStoredRows();

    // The repository's columns cut longer names; the user is told of each, since two names
    // alike up to the width become one entity.
    const int sourceWidth =
        m_db.CharWidth(QLatin1String(Schema::QuorvaneBaseDB), QLatin1String(Schema::Col::Source_Name));
    const int targetWidth =
        m_db.CharWidth(QLatin1String(Schema::QuorvaneBaseDB), QLatin1String(Schema::Col::Target_Name));
    const auto listCut = [&run](const QString& name, int width, int position, const QString& line) {
        if (width > 0 && name.size() > width) {
            ++run.namesCut;
            run.errors->Append(CutNameEntry(width, name, position, line));
        }
    };
    // So do the short-name columns of the type and relation words: the word is known by what
    // is stored, and two words alike up to the width are one type or relation.
    const int typeWidth = m_inserter.TypeWordWidth();
    const int relationWidth = m_inserter.RelationWordWidth();
    const auto listCutWord = [&](const QString& word, const QString& stored, int width, int position,
                                 const QString& line) {
        if (stored != word) {
            ++run.namesCut;
            run.errors->Append(CutNameEntry(width, word, position, line));
        }
    };

    // A large import on a file engine refuses AutoHashes from memory (HeldAutoHashes); otherwise
    // the unique index refuses them, a larger page cache keeping its pages.
    const bool inMemory = HashesInMemory && HeldAutoHashes::Suits(m_db, count);
    const LargerPageCache cache(m_db, inMemory ? Engine::DefaultPageCacheKiB : kRecordsCacheKiB);
    run.ownCommits = !m_db.InTransaction();
    BatchTransaction batch(m_db);
    // A failed commit stores nothing of its part: the summary counts what the commits stored.
    batch.SetAfterCommit([&] { run.committed = m_inserter.StoredRows(); });
    std::optional<HeldAutoHashes> held;
    try {
        if (inMemory)
            held.emplace(m_db, count);
    } catch (const EQuorvaneError& e) {
        run.failed = true;
        m_messages.AddError(QStringLiteral("Processing stopped - %1").arg(e.message()), false);
        throw ESilentAbort();
    }
    RelationRecord record;
    RelationInserter::Codes codes;
    // Records are stored a chunk at a time. Which of them the repository holds already, and
    // which repeat the AutoHash of an earlier line, is found in the order of their AutoHash:
    // the look-ups then go through the unique index in one sweep over its pages instead of one
    // random page per row. The new rows are then stored in line order, so that AutoKey follows
    // the sorted lines and the first of two records with the same AutoHash is the one stored.
    // Without the unique index (a repository holding two copies of a relation) every record
    // is stored, as the index would not refuse it.
    const bool refusing = m_db.IndexExists(QLatin1String(Schema::AutoHash_I));
    struct Pending
    {
        AutoHashKey hash; // computed once
        RelationRecord record;
        RelationInserter::Codes codes;
    };
    struct Order
    {
        quint64 high, low;
        quint32 index;
        bool operator<(const Order& o) const
        {
            return high != o.high ? high < o.high : low != o.low ? low < o.low : index < o.index;
        }
    };
    // Other writers may have stored rows before a new transaction, or another import dropped
    // the unique index: it is made again unless this import keeps its AutoHashes in memory.
    const auto newTransaction = [&] {
        if (held)
            held->CatchUp();
        else if (refusing && !m_db.IndexExists(QLatin1String(Schema::AutoHash_I)))
            ensureUniqueIndex();
    };
    std::vector<Pending> pending;
    std::vector<Order> order;
    std::vector<bool> known;    // per pending row: held already, or repeating an earlier line
    std::vector<quint32> group; // pending rows looked up together, in AutoHash order
    QStringList groupHashes;
    // Records parsed before they are looked up in AutoHash order and stored (a few dozen MB at
    // most); with the AutoHashes in memory each is stored at once.
    const size_t chunk = held ? 1 : size_t(qBound(1, ChunkRows, qMax(count, 1)));
    pending.reserve(chunk);
    order.reserve(chunk);
    const auto hexOf = [&pending](size_t i) { return QByteArrayView(pending[i].hash.hex.data(), 32); };
    // The look-ups pay when many records are held already (the same file again, a large
    // repository); when few are, the index's refusal of the few costs less than looking up
    // all. Either way the same rows are stored and the same duplicates counted. A chunk in
    // which an eighth or more of the rows were held has the next one looked up.
    bool sweep = true;
    size_t heldFound = 0;
    // A failure of the repository while records go in stops the import. The rows before a
    // failing row stay, as when each went in by itself; what a failing commit held is lost.
    bool stopping = false;
    const auto stopFor = [&](const EQuorvaneError& e) {
        if (std::exchange(stopping, true))
            throw ESilentAbort(); // while committing what came before: the failure is told below
        run.failed = true;
        pending.clear();
        group.clear();
        try {
            batch.Commit();
        } catch (...) {
        }
        m_messages.AddError(QStringLiteral("Processing stopped - %1").arg(e.message()), false);
        throw ESilentAbort();
    };
    const auto lookUp = [&] {
        groupHashes.clear();
        for (const quint32 i : group)
            groupHashes.append(QString::fromLatin1(hexOf(i)));
        const QSet<QString> held = m_inserter.HeldHashes(groupHashes);
        for (size_t k = 0; k < group.size() && !held.isEmpty(); ++k) {
            if (held.contains(groupHashes.at(qsizetype(k)))) {
                known[group[k]] = true;
                ++heldFound;
            }
        }
        group.clear();
    };
    // On a server the rows are held and go in before each commit and at the end of a chunk, the
    // refused ones duplicates too. No transaction is held while lines are parsed.
    const auto sendHeld = [&](bool pause) {
        try {
            const int refused = m_inserter.SendHeld();
            DuplicateCount += refused;
            heldFound += size_t(refused);
            if (pause)
                batch.Pause();
        } catch (const EQuorvaneError& e) {
            stopFor(e);
        }
    };
    batch.SetBeforeCommit([&] { sendHeld(false); });
    // The last commit fails as a row does: what it held is not stored.
    const auto commit = [&] {
        try {
            batch.Commit();
        } catch (const EQuorvaneError& e) {
            stopFor(e);
        }
    };
    batch.Pause();
    const auto flush = [&] {
        known.assign(pending.size(), false);
        heldFound = 0;
        try {
            if (batch.Resume())
                newTransaction();
            if (refusing && !held) {
                order.clear();
                for (size_t i = 0; i < pending.size(); ++i)
                    order.push_back({pending[i].hash.high, pending[i].hash.low, quint32(i)});
                std::sort(order.begin(), order.end()); // equal digests keep their line order
                for (size_t k = 0; k < order.size(); ++k) {
                    if (k > 0 && order[k].high == order[k - 1].high && order[k].low == order[k - 1].low) {
                        known[order[k].index] = true;
                        continue;
                    }
                    if (!sweep)
                        continue;
                    group.push_back(order[k].index);
                    if (group.size() >= kLookUpGroup)
                        lookUp();
                }
                if (!group.empty())
                    lookUp();
            }
        } catch (const EQuorvaneError& e) {
            stopFor(e);
        }
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& row = pending[i];
            try {
                // A row another writer stored since the look-up is refused by the index.
                if (known[i] || (held && !held->Take(row.hash)))
                    ++DuplicateCount;
                else if (m_inserter.HoldRecord(row.record, row.codes, hexOf(i)) ==
                         RelationInserter::StoreResult::Duplicate) {
                    ++DuplicateCount;
                    ++heldFound;
                }
                if (batch.Step()) // a failed commit stops the import as a failed row does
                    newTransaction();
            } catch (const EQuorvaneError& e) {
                stopFor(e);
            }
        }
        // With the AutoHashes in memory each record is a chunk of its own: the transaction stays.
        sendHeld(!held);
        sweep = heldFound * 8 >= pending.size();
        pending.clear();
    };
    // A run replacing sources notes each record's source (as stored) and AutoHash; the
    // relations derived from TEST records are held, their sources are not replaced.
    const auto holdForReplace = [&](const AutoHashKey& hash, int type, const QString& name) {
        try {
            if (m_derivedDepth == 0)
                m_replace->AddSource(type, Engine::FitText(name, sourceWidth), m_replaceFile);
            m_replace->AddHeld(QByteArrayView(hash.hex.data(), 32));
        } catch (const EQuorvaneError& e) {
            stopFor(e);
        }
    };
    // The lines are read and parsed a batch ahead on a worker thread; everything that touches
    // the repository, the errors file or the counts is done here, line by line in order.
    ParsedLineReader reader(
        [&run, stored = QString()](int p) mutable {
            if (!run.sorted)
                return run.lines.at(p);
            if (!run.sorted->Next(stored))
                stored.clear();
            return stored;
        },
        count, ReadBatch);
    // However the loop ends, the lines read ahead count as read, their headers as headers.
    bool readerStopped = false;
    const auto settle = [&run, &reader, &readerStopped] {
        if (std::exchange(readerStopped, true))
            return;
        int headers = 0;
        run.next = reader.Stop(headers);
        run.headers += headers;
    };
    const auto settled = qScopeGuard([&settle] {
        try {
            settle();
        } catch (...) {
        }
    });
    for (int p = 0; p < count; ++p) {
        const ParsedLine& parsed = reader.Next();
        const QString& line = parsed.line;
        if (held) {
            // The AutoHash of a line further on is looked for in memory while this one goes in.
            constexpr size_t kPrefetchDistance = 16;
            if (const ParsedLine* later = reader.Ahead(kPrefetchDistance))
                held->Prefetch(later->hash);
        }
        // Short lines and comments are skipped, headers ignored.
        if (parsed.kind == ParsedLine::Kind::Short || parsed.kind == ParsedLine::Kind::Comment) {
            ++run.skipped;
            if (parsed.kind == ParsedLine::Kind::Short)
                run.errors->Append(ShortLineEntry(p, line));
        } else if (parsed.kind == ParsedLine::Kind::Header) {
            ++run.headers;
        } else {
            // Codes and names; a record that fails here is rejected and written down.
            bool accepted = true;
            try {
                record.baseType = parsed.baseType;
                if (!parsed.derivedLines.isEmpty() && run.derivedFailure.isEmpty()) {
                    // Not the record's fault: the record goes in, the derived relations are lost
                    // and the import says so at its end.
                    try {
                        if (!run.derived)
                            run.derived.emplace(OwnedTempFileName(QStringLiteral(".txt")));
                        for (const QString& derived : parsed.derivedLines)
                            run.derived->Append(derived);
                    } catch (const EQuorvaneError& e) {
                        run.derivedFailure = e.message();
                    }
                }
                codes.baseType = m_inserter.TypeCodeOf(record.baseType);
                record.baseName = parsed.baseName;
                if (!parsed.baseNameValid)
                    throw EQuorvaneError(SourceNameInvalidMessage(record.baseName));
                record.relation = parsed.relation;
                codes.relation = m_inserter.RelationCodeOf(record.relation, codes.baseType);
                record.targetType = parsed.targetType;
                codes.targetType = m_inserter.TypeCodeOf(record.targetType);
                record.targetName = parsed.targetName;
                if (!parsed.targetNameValid) {
                    run.errors->Append(InvalidTargetEntry(parsed.targetField, p, line));
                    record.targetName = AutomaticTargetName(run.fileName, p);
                }
            } catch (const EQuorvaneError& e) {
                if (m_db.ConnectionLost()) // not the record's fault: the import cannot go on
                    stopFor(e);
                accepted = false;
                ++run.skipped;
                run.errors->Append(RejectedEntry(e.message(), p, line));
            }
            if (accepted) {
                record.description = parsed.description;
                MaxNameLength =
                    qMax(MaxNameLength, int(qMax(record.baseName.size(), record.targetName.size())));
                listCutWord(record.baseType, m_inserter.TypeWord(record.baseType), typeWidth, p, line);
                listCut(record.baseName, sourceWidth, p, line);
                listCutWord(record.relation, m_inserter.RelationWord(record.relation), relationWidth, p,
                            line);
                listCutWord(record.targetType, m_inserter.TypeWord(record.targetType), typeWidth, p, line);
                listCut(record.targetName, targetWidth, p, line);
                pending.push_back({parsed.targetNameValid
                                       ? parsed.hash
                                       : AutoHashKey::Of(RelationInserter::AutoHashDigest(
                                             record.baseType, record.baseName, record.relation,
                                             record.targetType, record.targetName)),
                                   record, codes});
                if (m_replace)
                    holdForReplace(pending.back().hash, codes.baseType, record.baseName);
                if (pending.size() >= chunk)
                    flush();
            }
        }
        m_progress.StepProgress();
        if (m_stopRequested) {
            // The records read so far are stored, as when each went in at once.
            flush();
            commit();
            run.userStopped = true;
            const int readSoFar = p + 1 - run.headers;
            settle();
            countLaterHeaders(run);
            m_messages.AddError(
                QStringLiteral("Processing stopped after reading %1 records from %2 of %3!")
                    .arg(QString::number(readSoFar), QString::number(run.count - run.headers), run.fileName),
                false);
            throw ESilentAbort();
        }
    }
    flush();
    commit();
}

void RelationImporter::countLaterHeaders(FileRun& run)
{
    // Header lines are not records wherever they stand, also among the lines a stop or a
    // failure leaves unread.
    QString stored;
    QString text;
    Fields fields;
    for (; run.next < run.count; ++run.next) {
        if (run.sorted && !run.sorted->Next(stored))
            stored.clear();
        text = run.sorted ? stored : run.lines.at(run.next);
        SplitInPlace(text, fields);
        if (IsHeader(fields))
            ++run.headers;
    }
}

void RelationImporter::finishFile(FileRun& run, bool completed)
{
    // Clean-up must not throw over an exception already on its way; a failure here is
    // reported and the remaining steps still run.
    const auto attempt = [this](auto&& step) {
        try {
            step();
        } catch (const EQuorvaneError& e) {
            try {
                m_messages.AddError(e.message(), true);
            } catch (...) {
            }
        } catch (const ESilentAbort&) {
        }
    };

    // After a lost connection, told of already, the steps that need the repository are left
    // alone; so are they on a repository that cannot be written, whose first write said so.
    const auto attemptStored = [&](auto&& step) {
        m_db.ConnectionLost() || (m_db.IsReadOnly() && run.failed) ? void() : attempt(step);
    };
    // The unique index must be in place after every file. The engine keeps it sound
    // while rows go in, so making it anew would only cost time (seconds per file on a large
    // repository, for every small file too); it is created when it is missing.
    m_inserter.FinishWriting();
    if (m_db.InTransaction())
        attemptStored([this] { m_db.Commit(); });
    attemptStored([this] { ensureUniqueIndex(); });

    if (run.recordsStarted)
        m_host->RecordsEnded();
    if (run.derived && run.derivedFailure.isEmpty()) {
        try {
            run.derived->Finish();
        } catch (const EQuorvaneError& e) {
            run.derivedFailure = e.message();
        }
    }
    // A file whose derived relations were lost was not imported whole.
    const bool derivedLost = completed && !run.userStopped && !run.failed && !run.derivedFailure.isEmpty();
    const bool stopped = run.userStopped || run.failed || !completed || derivedLost;
    // A stopped or failed file keeps the window open so that its message can be read.
    CloseWhenDone = CloseWhenDone && !stopped;
    const int count = run.count;
    if (run.recordsStarted && run.next < run.count)
        attempt([&] { countLaterHeaders(run); });
    // Header lines are not records: a file with its header reads one record fewer than its
    // lines, a file without one as many.
    const int read = count - run.headers;
    if (run.recordsStarted && !run.userStopped) {
        const QString summary =
            DuplicateCount < 1
                ? QStringLiteral("%1 records read from %2 ").arg(QString::number(read), run.fileName)
                : QStringLiteral("Of %1 records read,%2 skipped  from %3 %4 are duplicates")
                      .arg(QString::number(read), QString::number(run.skipped), run.fileName,
                           QString::number(DuplicateCount));
        attempt([&] { m_messages.AddError(summary, true); });
    }
    const int stored = run.ownCommits ? run.committed : m_inserter.StoredRows();
    m_inserter.ResetStoredRows();
    ImportedTotal += stored;
    m_inRecords = false;
    m_stopRequested = false;

    m_last.lines = count;
    m_last.headers = run.headers;
    m_last.skipped = run.skipped;
    m_last.duplicates = DuplicateCount;
    m_last.stored = stored;
    m_last.namesCut = run.namesCut;
    m_last.stopped = stopped;
    if (run.errors) {
        m_last.errorsFile = run.errors->Written() ? run.errors->Path() : QString();
        run.errors->Close();
    }
    if (run.derived) {
        m_last.derivedFile = run.derived->Path();
        run.derived->Close();
    }
    run.lines.clear();
    run.sorted.reset();
    m_summaries.append(m_last);
    attempt([this] { m_host->FileImported(m_last); });

    attemptStored([this] { m_host->RefreshFilterLists(); });
    attemptStored([this] {
        m_db.Exec(QStringLiteral("update DBVersion set maxnamelength = %1 where maxnamelength < %1 ")
                      .arg(MaxNameLength));
    });
    m_progress.HideProgress();
    m_progress.SetEstimateInterval(0);

    if (run.derived)
        importDerived(run.fileName, run.derived->Path(), !stopped);
    if (derivedLost) {
        m_messages.AddError(QStringLiteral("%1\r\nThe relations derived from %2 were not stored")
                                .arg(run.derivedFailure, run.fileName),
                            false);
        throw ESilentAbort();
    }
}

void RelationImporter::importDerived(const QString& from, const QString& derived, bool import)
{
    // The derived file lives only for the import of the file that made it. Its errors file is
    // kept when it has entries, and the user is told where it is.
    const auto done = [&] {
        QFile::remove(derived);
        if (import && !m_last.errorsFile.isEmpty())
            m_messages.AddWarning(QStringLiteral("The relations derived from %1 have errors, listed in %2")
                                      .arg(from, m_last.errorsFile));
    };
    // The derived relations follow a file that was imported to its end; after a stop
    // they would undo the user's request.
    if (!import) {
        done();
        return;
    }
    ++m_derivedDepth;
    try {
        ImportRelationFile(derived);
    } catch (...) {
        --m_derivedDepth;
        done();
        throw;
    }
    --m_derivedDepth;
    done();
}
