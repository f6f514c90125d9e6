/*
 * Compares two sets of relations, each from a repository or a relation file, and reports what was
 * added, removed or changed. Both kinds of side give their relations in the order of
 * CompareRelationKeys and without repeats, so that CompareRows can walk the two in step and hold
 * just one relation of each. A repository gets that order from pages sorted in memory, a file from
 * sorted runs that are merged. When asked to, CompareRows keeps the source entities of the
 * reported relations; AffectedEntities starts from these and follows the relations backwards, so
 * it has to run after such a comparison.
 */
#include "import/core/RelationDiff.h"

#include "base/QuorvaneErrors.h"
#include "import/core/ParsedLineReader.h"
#include "import/core/RelationFile.h"
#include "import/core/SortedLineFile.h"
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "store/ReadStatement.h"
#include "store/RepositoryBackup.h"
#include "store/RepositorySchema.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstring>

namespace {

// Just the sign of the result has a meaning. A text that begins another one comes first: for "ab"
// and "abc" the two common bytes are equal and the sizes 2 and 3 decide, giving -1.
int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0)
        if (const int c = std::memcmp(a.constData(), b.constData(), size_t(n)); c != 0)
            return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---- A repository ---------------------------------------------------------------------------

// Reads the relation table in pages ordered by the source name: a page ends before the rows of
// its last name, which are read whole by themselves, so that each page holds whole names and
// is put in word order in memory.
class RepositorySide : public RelationSide
{
public:
    // Types and relations are stored as codes, so their words are loaded once here and put in
    // while rows are read. Two repositories may give one word different codes, which is why the
    // comparison works on words.
    explicit RepositorySide(const QString& given) : m_db(QStringLiteral("diff"))
    {
        if (!ConnectionUrl::IsUrl(given)) {
            const QString dir = QFileInfo(given).absoluteFilePath();
            if (!Engine::IsRepository(dir))
                throw EQuorvaneError(QStringLiteral("%1 is not a repository: it holds no %2")
                                         .arg(dir, QLatin1String(Schema::DatabaseFileName)));
            m_db.SetPath(dir);
        } else {
            m_db.SetPath(given);
        }
        m_db.Open();
        for (const QSqlRecord& r :
             m_db.SelectAll(QStringLiteral("select Type_Code, Type_SName from Types_LDB")))
            m_types.insert(r.value(0).toInt(), r.value(1).toString().trimmed().toUtf8());
        for (const QSqlRecord& r : m_db.SelectAll(
                 QStringLiteral("select distinct Relation_Code, Relation_SName from Relations_LDB")))
            m_relations.insert(r.value(0).toInt(), r.value(1).toString().trimmed().toUtf8());
        // One word may stand under several codes, so a word leads to a list.
        for (auto it = m_types.cbegin(); it != m_types.cend(); ++it)
            m_typeCodes[it.value()].append(it.key());
        m_descrWidth =
            m_db.CharWidth(QLatin1String(Schema::QuorvaneBaseDB), QLatin1String(Schema::Col::Target_Descr));
        const QString columns = QStringLiteral("select Source_Name, Source_Type, Relation, Target_Type, "
                                               "Target_Name, Target_Descr from QuorvaneBaseDB ");
        // The three statements share one column list because take reads the columns by position.
        m_first = std::make_unique<ReadStatement>(
            m_db, columns + QStringLiteral("order by Source_Name limit %1").arg(PageRows));
        m_after = std::make_unique<ReadStatement>(
            m_db,
            columns +
                QStringLiteral("where Source_Name > :after order by Source_Name limit %1").arg(PageRows));
        m_group =
            std::make_unique<ReadStatement>(m_db, columns + QStringLiteral("where Source_Name = :name"));
        // One state of the repository for the whole walk.
        m_first->BeginSnapshot();
        RepositoryBackup::BeginReadSnapshot(m_db);
    }

    bool Next(DiffRelation& r) override
    {
        for (;;) {
            // A page may turn out empty. With exactly 20000 rows of different names the first page
            // is full, so a second is read; it finds nothing, sets m_done, and the next turn of
            // the loop returns false.
            if (m_at >= m_rows.size()) {
                if (m_done)
                    return false;
                readPage();
                continue;
            }
            DiffRelation& row = m_rows[m_at++];
            // The comparison with m_last works across page borders as well, since m_last outlives
            // the rows of its page.
            const int order = m_hasLast ? CompareRelationKeys(row, m_last) : 1;
            if (order == 0)
                continue; // two codes of one word: the relation once
            // The merge needs the engine to order names by their bytes; a repository whose
            // names it orders otherwise is refused rather than compared wrongly.
            if (order < 0)
                throw EQuorvaneError(
                    QStringLiteral("%1 does not order its names by their bytes and cannot be "
                                   "compared")
                        .arg(m_db.Path()));
            r = std::move(row);
            m_last = r;
            m_hasLast = true;
            return true;
        }
    }

    // Going back to m_started = false makes readPage use m_first again. The snapshot begun by the
    // constructor is not renewed, and m_afterName may keep its old value because a full page sets
    // it before it is bound.
    void Restart() override
    {
        m_rows.clear();
        m_at = 0;
        m_done = false;
        m_started = false;
        m_hasLast = false;
    }

    // Uses a query of its own and leaves the paging alone, so the position of Next does not
    // change. One source may be passed to found several times, once per matching row;
    // AffectedEntities drops the repeats.
    void ReachBack(const QSet<DiffEntity>& targets,
                   const std::function<void(const DiffEntity&)>& found) override
    {
        // A batch of names per statement, the types checked on the rows read.
        constexpr int Batch = 100;
        QList<QByteArray> names;
        QSet<QByteArray> seen;
        // A type word this repository does not know cannot match a row, so its entities are left
        // out. A name wanted under two types is asked for once.
        for (const DiffEntity& e : targets)
            if (m_typeCodes.contains(e.type) && !seen.contains(e.name)) {
                seen.insert(e.name);
                names.append(e.name);
            }
        // 250 names make three statements of 100, 100 and 50 names, with the parameters numbered
        // from n0 in each.
        for (qsizetype from = 0; from < names.size(); from += Batch) {
            QStringList marks;
            QVariantMap params;
            for (qsizetype i = from; i < std::min(names.size(), from + Batch); ++i) {
                const QString p = QStringLiteral("n%1").arg(i - from);
                marks.append(QLatin1Char(':') + p);
                params.insert(p, QString::fromUtf8(names.at(i)));
            }
            QSqlQuery q =
                m_db.Execute(QStringLiteral("select Source_Type, Source_Name, Target_Type, Target_Name "
                                            "from QuorvaneBaseDB where Target_Name in (%1)")
                                 .arg(marks.join(QLatin1Char(','))),
                             params);
            while (q.next()) {
                const DiffEntity target{m_types.value(q.value(2).toInt()), q.value(3).toString().toUtf8()};
                // The query selects by name alone, so it also returns rows whose target has a
                // wanted name under another type.
                if (!targets.contains(target))
                    continue;
                found(DiffEntity{m_types.value(q.value(0).toInt()), q.value(1).toString().toUtf8()});
            }
        }
    }

    int DescriptionWidth() const override { return m_descrWidth; }

private:
    // Serves as the limit in the statements and as the test for a full page in readPage; the two
    // must stay the same number, or the walk would end early or run on.
    static constexpr int PageRows = 20000;

    // Appends to what is there already: readPage calls it a second time to add the rows of the
    // last name to those of the page. A code without a word gives an empty one.
    void take(ReadStatement& s, std::vector<DiffRelation>& into)
    {
        while (s.Next()) {
            DiffRelation r;
            r.sourceName = s.Utf8(0).toByteArray();
            r.sourceType = m_types.value(s.Int(1));
            r.relation = m_relations.value(s.Int(2));
            r.targetType = m_types.value(s.Int(3));
            r.targetName = s.Utf8(4).toByteArray();
            r.description = s.Utf8(5).toByteArray();
            into.push_back(std::move(r));
        }
    }

    // Example: a full page of 20000 rows ends with 3 rows of a name that has 7 in the table. The 3
    // are dropped, 19997 stay, and the 7 are read by name, which makes 20004. The next page starts
    // strictly after that name, so no row is lost or read twice.
    void readPage()
    {
        m_rows.clear();
        m_at = 0;
        ReadStatement& page = m_started ? *m_after : *m_first;
        if (m_started)
            page.BindUtf8(QStringLiteral("after"), m_afterName);
        m_started = true;
        page.Select();
        take(page, m_rows);
        if (m_rows.size() < size_t(PageRows)) {
            m_done = true;
        } else {
            // The rows of the last name may go on past the page: they are read by themselves.
            m_afterName = m_rows.back().sourceName;
            // If the whole page has one name, this empties it and m_group brings back all rows of
            // the name, however many there are. Memory is therefore bounded by a page plus the
            // rows of one name.
            while (!m_rows.empty() && m_rows.back().sourceName == m_afterName)
                m_rows.pop_back();
            m_group->BindUtf8(QStringLiteral("name"), m_afterName);
            m_group->Select();
            take(*m_group, m_rows);
        }
        // The statements order by source name and leave the rows within one name in no set order;
        // the order by words has to be made here.
        std::sort(m_rows.begin(), m_rows.end(),
                  [](const DiffRelation& a, const DiffRelation& b) { return CompareRelationKeys(a, b) < 0; });
    }

    Engine m_db;
    QHash<int, QByteArray> m_types;
    QHash<int, QByteArray> m_relations;
    QHash<QByteArray, QList<int>> m_typeCodes;
    int m_descrWidth = 0;
    std::unique_ptr<ReadStatement> m_first, m_after, m_group;
    std::vector<DiffRelation> m_rows;
    size_t m_at = 0;
    bool m_started = false;
    bool m_done = false;
    QByteArray m_afterName;
    // The relation given last, kept to find repeats and names out of order; it counts only while
    // m_hasLast is set.
    DiffRelation m_last;
    bool m_hasLast = false;
};

// ---- A relation file --------------------------------------------------------------------------

// Records as bytes "source name \0 source type \0 relation \0 target type \0 target name \0
// sequence \0 description", sorted in runs of a bounded size kept in temporary files and read
// back merged. The bytes sort as the keys, then by the sequence, so of two records with one key
// the first read comes first.
class RecordRuns
{
public:
    void Add(const QByteArray& record)
    {
        // The span is noted before the bytes are appended, while the size of the buffer is still
        // the start of the record. Offsets are kept instead of pointers because the buffer may
        // move as it grows.
        m_spans.emplace_back(m_buffer.size(), record.size());
        m_buffer += record;
        if (m_buffer.size() >= Budget)
            writeRun();
    }

    // Has to follow the last Add and come before the first Next. Once a run has been written, the
    // rest in memory must become a run too, because Next reads either the memory or the runs.
    // Without runs the sorted buffer is used as it is.
    void Finish()
    {
        sortBuffer();
        if (!m_runs.empty() && !m_spans.empty())
            writeRun();
        Restart();
    }

    // Puts the first record of each run back into its head, or the position in memory back to the
    // start. The sorted data stays, so the records can be walked any number of times.
    void Restart()
    {
        m_memoryAt = 0;
        m_heads.clear();
        for (auto& run : m_runs) {
            run->seek(0);
            m_heads.push_back(QByteArray());
            readHead(m_heads.size() - 1);
        }
    }

    bool Next(QByteArray& record)
    {
        if (m_runs.empty()) {
            if (m_memoryAt >= m_spans.size())
                return false;
            const auto [at, n] = m_spans[m_memoryAt++];
            record = m_buffer.mid(at, n);
            return true;
        }
        // Takes the smallest of the heads and refills it from its own run. As each run is sorted,
        // no smaller record can be waiting behind a head.
        int best = -1;
        for (int i = 0; i < int(m_heads.size()); ++i)
            if (!m_heads[i].isNull() && (best < 0 || compareBytes(m_heads[i], m_heads[best]) < 0))
                best = i;
        if (best < 0)
            return false;
        record = m_heads[best];
        readHead(best);
        return true;
    }

private:
    // 32 MiB. It is checked after a record is added, so the buffer may go over it by part of one
    // record.
    static constexpr qsizetype Budget = qsizetype(32) << 20;

    // Moves the spans and leaves the bytes in place. The order must be that of compareBytes, or
    // the merge in Next would go wrong. The zero byte after a field is lower than any other byte,
    // so a source name "ab" comes before "abc", as it does in CompareRelationKeys.
    void sortBuffer()
    {
        const char* base = m_buffer.constData();
        std::sort(m_spans.begin(), m_spans.end(), [base](const auto& a, const auto& b) {
            const int c = std::memcmp(base + a.first, base + b.first, size_t(std::min(a.second, b.second)));
            return c != 0 ? c < 0 : a.second < b.second;
        });
    }

    // A record ends with a line feed in the file and must hold none itself, or readHead would
    // break it in two. The temporary file is removed when its object in m_runs is destroyed.
    void writeRun()
    {
        sortBuffer();
        auto file =
            std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("~diffrun")));
        if (!file->open())
            throw EQuorvaneError(
                QStringLiteral("Cannot write file %1: %2").arg(file->fileTemplate(), file->errorString()));
        QByteArray out;
        for (const auto& [at, n] : m_spans) {
            out.append(m_buffer.constData() + at, n);
            out.append('\n');
            if (out.size() >= (1 << 20)) {
                writeOut(*file, out);
                out.clear();
            }
        }
        writeOut(*file, out);
        file->flush();
        m_runs.push_back(std::move(file));
        m_buffer.clear();
        m_spans.clear();
    }

    static void writeOut(QFile& f, const QByteArray& bytes)
    {
        if (f.write(bytes) != bytes.size())
            throw EQuorvaneError(
                QStringLiteral("Cannot write file %1: %2").arg(f.fileName(), f.errorString()));
    }

    void readHead(size_t i)
    {
        QByteArray line = m_runs[i]->readLine();
        // Even an empty record has its line feed in the file, so an empty line means that the run
        // has ended.
        if (line.isEmpty()) {
            m_heads[i] = QByteArray();
            return;
        }
        line.chop(1);
        // A null head marks an ended run, so an empty record has to be kept as empty but not null.
        m_heads[i] = line.isNull() ? QByteArray("") : line;
    }

    QByteArray m_buffer;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
    size_t m_memoryAt = 0;
    std::vector<std::unique_ptr<QTemporaryFile>> m_runs;
    std::vector<QByteArray> m_heads; // null: the run has ended
};

// The relations a file gives as its import would store them: its lines sorted and freed of
// repeats, comments, headers and short lines left out, a record with an invalid base name
// refused, one with an invalid target under the automatic name, the first of two records of
// one relation kept, and the relations derived from TEST records after those of the file.
class FileSide : public RelationSide
{
public:
    // The whole file is read and sorted here, so its errors are raised on opening. The sequence
    // runs on from the file into the derived lines, which places a derived record after one of the
    // file with the same key. The second pass gets no file to write to, so derived lines give no
    // further ones.
    explicit FileSide(const QString& path)
    {
        QTemporaryFile derived(QDir(QDir::tempPath()).filePath(QStringLiteral("~diffderived")));
        qint64 sequence = 0;
        const int produced = readFile(path, sequence, &derived);
        if (produced > 0) {
            // Closing writes out what is still buffered before the lines are read by name. The
            // file itself stays until the object goes at the end of the constructor.
            derived.close();
            readFile(derived.fileName(), sequence, nullptr);
        }
        m_runs.Finish();
    }

    bool Next(DiffRelation& r) override
    {
        QByteArray record;
        while (m_runs.Next(record)) {
            const QList<QByteArray> f = record.split('\0');
            // A full record splits into at least seven parts: the five key fields, the sequence at
            // 5 and the description at 6.
            if (f.size() < 7)
                continue;
            r.sourceName = f[0];
            r.sourceType = f[1];
            r.relation = f[2];
            r.targetType = f[3];
            r.targetName = f[4];
            // Records with one key stand next to each other in the order of their sequence, so the
            // first one read is kept and the later ones are passed over.
            if (m_hasLast && CompareRelationKeys(r, m_last) == 0)
                continue;
            r.description = f[6];
            m_last = r;
            m_hasLast = true;
            return true;
        }
        return false;
    }

    void Restart() override
    {
        m_runs.Restart();
        // Without this, a file with a single relation would give nothing on the second walk: its
        // only record would equal m_last and be taken for a repeat.
        m_hasLast = false;
    }

    // Shares its position with Next and leaves the side at its start, so it must not be called in
    // the middle of a comparison.
    void ReachBack(const QSet<DiffEntity>& targets,
                   const std::function<void(const DiffEntity&)>& found) override
    {
        // A file has no index to search: one pass over its relations per level.
        Restart();
        DiffRelation r;
        while (Next(r))
            if (targets.contains(DiffEntity{r.targetType, r.targetName}))
                found(DiffEntity{r.sourceType, r.sourceName});
        Restart();
    }

private:
    // Returns the number of derived lines written to derived.
    int readFile(const QString& path, qint64& sequence, QTemporaryFile* derived)
    {
        // The runs are written in pieces of 16 MiB and have to be merged before the first Next.
        SortedLineFile lines;
        lines.WriteRuns(path, qint64(16) << 20);
        lines.MergeRuns();
        const QString fileName = QFileInfo(path).fileName();
        QString line;
        ParsedLine parsed;
        int position = 0;
        int derivedLines = 0;
        while (lines.Next(line)) {
            // Counts the lines that are skipped below as well, because the automatic target name
            // is made from the position in the sorted file and not from the number of the record.
            const int p = position++;
            ParsedLineReader::Parse(line, parsed);
            if (parsed.kind != ParsedLine::Kind::Record || !parsed.baseNameValid)
                continue;
            if (derived && !parsed.derivedLines.isEmpty()) {
                if (!derived->isOpen() && !derived->open())
                    throw EQuorvaneError(QStringLiteral("Cannot write file %1: %2")
                                             .arg(derived->fileTemplate(), derived->errorString()));
                for (const QString& d : parsed.derivedLines) {
                    const QByteArray bytes = d.toUtf8();
                    if (derived->write(bytes) != bytes.size())
                        throw EQuorvaneError(QStringLiteral("Cannot write file %1: %2")
                                                 .arg(derived->fileName(), derived->errorString()));
                    ++derivedLines;
                }
            }
            const QString target =
                parsed.targetNameValid ? parsed.targetName : RelationFile::AutomaticTargetName(fileName, p);
            QByteArray record;
            record += parsed.baseName.toUtf8();
            record += '\0';
            record += parsed.baseType.toUtf8();
            record += '\0';
            record += parsed.relation.toUtf8();
            record += '\0';
            record += parsed.targetType.toUtf8();
            record += '\0';
            record += target.toUtf8();
            record += '\0';
            // Padded to 12 digits because the records are compared as bytes: without the zeros 10
            // would come before 9, while 000000000009 comes before 000000000010.
            record += QByteArray::number(sequence++).rightJustified(12, '0');
            record += '\0';
            record += parsed.description.toUtf8();
            m_runs.Add(record);
        }
        return derivedLines;
    }

    RecordRuns m_runs;
    DiffRelation m_last;
    bool m_hasLast = false;
};

// A width of zero or less means no limit. The length is counted in UTF-16 units and not in bytes,
// so an "é", two bytes in UTF-8, counts as one.
QByteArray cut(const QByteArray& utf8, int width)
{
    if (width <= 0)
        return utf8;
    const QString s = QString::fromUtf8(utf8);
    return s.size() <= width ? utf8 : Engine::FitText(s, width).toUtf8();
}

} // namespace

// The order of the fields is part of the contract of both sides: the source name must come first
// because the repository is paged by it, and the rest must follow the field order of the records a
// file is turned into. The description is no part of the key, so a different one makes a relation
// changed, not removed and added.
int CompareRelationKeys(const DiffRelation& a, const DiffRelation& b)
{
    if (int c = compareBytes(a.sourceName, b.sourceName))
        return c;
    if (int c = compareBytes(a.sourceType, b.sourceType))
        return c;
    if (int c = compareBytes(a.relation, b.relation))
        return c;
    if (int c = compareBytes(a.targetType, b.targetType))
        return c;
    return compareBytes(a.targetName, b.targetName);
}

// Takes in the type as well, since one name may belong to entities of several types.
size_t qHash(const DiffEntity& e, size_t seed)
{
    return qHashMulti(seed, e.type, e.name);
}

RelationSide::~RelationSide() = default;

// A URL is looked for first because it names no path on the disk. Of the paths, a directory is
// opened as a repository, which raises if it holds no database, and everything else that exists is
// read as a relation file.
std::unique_ptr<RelationSide> RelationSide::Open(const QString& given)
{
    if (ConnectionUrl::IsUrl(given))
        return std::make_unique<RepositorySide>(given);
    const QFileInfo fi(given);
    if (!fi.exists())
        throw EQuorvaneError(QStringLiteral("%1 does not exist").arg(given));
    if (fi.isDir())
        return std::make_unique<RepositorySide>(given);
    return std::make_unique<FileSide>(fi.absoluteFilePath());
}

const char* RelationDiff::ChangeWord(Change c)
{
    switch (c) {
    case Change::Added:
        return "added";
    case Change::Removed:
        return "removed";
    case Change::Changed:
        break;
    }
    return "changed";
}

QByteArray RelationDiff::Header()
{
    return "Change;SourceType;SourceName;Relation;TargetType;TargetName;OldDescr;NewDescr";
}

QByteArray RelationDiff::AffectedHeader()
{
    return "Affected;EntityType;EntityName;Distance;Change";
}

// A description that one side does not have leaves its column empty: an added relation gives
// "added;CLASS;A;USES;CLASS;B;;text". The descriptions are written in full, although CompareRows
// may have compared them cut.
QByteArray RelationDiff::Line(Change c, const DiffRelation& oldRow, const DiffRelation& newRow)
{
    const DiffRelation& r = c == Change::Removed ? oldRow : newRow;
    QByteArray line = ChangeWord(c);
    for (const QByteArray* f : {&r.sourceType, &r.sourceName, &r.relation, &r.targetType, &r.targetName}) {
        line += ';';
        line += *f;
    }
    line += ';';
    if (c != Change::Added)
        line += oldRow.description;
    line += ';';
    if (c != Change::Removed)
        line += newRow.description;
    return line;
}

RelationDiff::Counts RelationDiff::Compare(RelationSide& oldSide, RelationSide& newSide, const Filter& filter,
                                           const std::function<void(const QByteArray&)>& line,
                                           bool keepSources)
{
    return CompareRows(
        oldSide, newSide, filter,
        [&line](Change c, const DiffRelation& o, const DiffRelation& n) { line(Line(c, o, n)); },
        keepSources);
}

// Starts where the two sides stand and does not restart them, so a side that was walked before
// needs a Restart first. The sources of an earlier comparison are dropped even when keepSources is
// false.
RelationDiff::Counts RelationDiff::CompareRows(RelationSide& oldSide, RelationSide& newSide,
                                               const Filter& filter, const RowFn& row, bool keepSources)
{
    for (auto& s : m_sources)
        s.clear();
    // Both filters must let a relation through, and an empty one lets all through. For the types
    // it is enough that one end of the relation matches.
    const auto wanted = [&filter](const DiffRelation& r) {
        if (!filter.relations.isEmpty() && !filter.relations.contains(r.relation))
            return false;
        return filter.types.isEmpty() || filter.types.contains(r.sourceType) ||
               filter.types.contains(r.targetType);
    };
    // A file's description is compared as the repository on the other side would store it.
    const int oldWidth = newSide.DescriptionWidth();
    // Between two repositories each side is cut to the width of the other. With widths of 80 and
    // 200, the new description is cut to 80 and a longer text there is no change if its cut form
    // equals the old one.
    const int newWidth = oldSide.DescriptionWidth();
    Counts counts;
    // The filter is applied here and not while the sides are read, so the walk stays in step
    // whatever is filtered out; counts and kept sources cover just the relations let through.
    const auto report = [&](Change c, const DiffRelation& o, const DiffRelation& n) {
        const DiffRelation& r = c == Change::Removed ? o : n;
        if (!wanted(r))
            return;
        (c == Change::Added ? counts.added : c == Change::Removed ? counts.removed : counts.changed)++;
        if (keepSources)
            m_sources[int(c)].insert(DiffEntity{r.sourceType, r.sourceName});
        row(c, o, n);
    };
    DiffRelation o, n;
    bool hasOld = oldSide.Next(o);
    bool hasNew = newSide.Next(n);
    while (hasOld || hasNew) {
        // A side that has ended counts as greater, so the rest of the other is reported. Example:
        // old A, C and new B, C. A is before B and is removed, C is after B so B is added, then C
        // meets C and the descriptions decide.
        const int c = !hasOld ? 1 : !hasNew ? -1 : CompareRelationKeys(o, n);
        if (c < 0) {
            // Here n is merely the next relation waiting on the new side, or a leftover once that
            // side has ended. A receiver of the row must not read it for a removed relation, nor o
            // for an added one.
            report(Change::Removed, o, n);
            hasOld = oldSide.Next(o);
        } else if (c > 0) {
            report(Change::Added, o, n);
            hasNew = newSide.Next(n);
        } else {
            if (cut(o.description, oldWidth) != cut(n.description, newWidth))
                report(Change::Changed, o, n);
            hasOld = oldSide.Next(o);
            hasNew = newSide.Next(n);
        }
    }
    return counts;
}

// Goes outwards level by level from the sources kept by CompareRows; without keepSources there are
// none and the result is empty. If A uses B and B uses C, and a relation of C changed, C has
// distance 0, B 1 and A 2. A depth of 0 gives the sources alone. The filter of the comparison
// plays no part in these steps.
std::vector<RelationDiff::Affected> RelationDiff::AffectedEntities(RelationSide& oldSide,
                                                                   RelationSide& newSide, int depth)
{
    std::vector<Affected> result;
    for (const Change c : {Change::Added, Change::Removed, Change::Changed}) {
        // What led to the source of a removed relation is looked up in the old state, since the
        // new one may no longer hold it.
        RelationSide& side = c == Change::Removed ? oldSide : newSide;
        QHash<DiffEntity, int> distance;
        QSet<DiffEntity> level = m_sources[int(c)];
        for (const DiffEntity& e : level)
            distance.insert(e, 0);
        for (int d = 1; d <= depth && !level.isEmpty(); ++d) {
            QSet<DiffEntity> next;
            side.ReachBack(level, [&](const DiffEntity& source) {
                // The first distance found is the shortest, as the levels are gone through in
                // order. Passing over known entities also ends the walk when relations form a
                // circle.
                if (!distance.contains(source)) {
                    distance.insert(source, d);
                    next.insert(source);
                }
            });
            level = std::move(next);
        }
        // An entity reached from several kinds of change is listed once for each, with the
        // distance that belongs to that kind.
        for (auto it = distance.cbegin(); it != distance.cend(); ++it)
            result.push_back(Affected{it.key(), it.value(), c});
    }
    // A QHash has no fixed order, so the result is sorted to come out the same on every run. Name,
    // type and change together occur once, which leaves no ties.
    std::sort(result.begin(), result.end(), [](const Affected& a, const Affected& b) {
        if (int x = compareBytes(a.entity.name, b.entity.name))
            return x < 0;
        if (int x = compareBytes(a.entity.type, b.entity.type))
            return x < 0;
        return int(a.change) < int(b.change);
    });
    return result;
}

// Follows the columns of AffectedHeader, for example "affected;CLASS;A;2;changed".
QByteArray RelationDiff::AffectedLine(const Affected& a)
{
    return QByteArray("affected;") + a.entity.type + ';' + a.entity.name + ';' +
           QByteArray::number(a.distance) + ';' + ChangeWord(a.change);
}
