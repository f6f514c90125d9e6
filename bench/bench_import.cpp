// Relation file import against a plain SQLite load of the same rows, side by side in one run.
//
//   bench_import [--lines N] [--held H] [--seed S] [--dir D] [--keep] [--import-only]
//
// Generates a portfolio relation file of N lines (10% repeated lines; 5% of the distinct
// records already stored before the timed run, and H further records of the same portfolio
// when --held is given, so that the import goes into a large repository), imports it with the program's
// importer (the run ends with the secondary indexes rebuilt) and loads the same file into a fresh database
// the plain way: one transaction, one prepared insert, MD5 per row, the unique index in
// place, secondary indexes built after. Prints rows per second of both, their ratio and the
// peak memory of the process after each stage.

#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

namespace {

// ru_maxrss is in KiB on Linux. It is the highest value since the process began and does not fall,
// so the figure for a later stage includes the peaks of those before it.
long PeakMemoryMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// ---- A deterministic portfolio ------------------------------------------------------------

// Record i of a legacy portfolio: programs calling programs and including copybooks,
// copybooks owning structures owning fields (FILLER among them), source files defining
// programs, comment files of programs and a few test records.
std::string Record(int i, std::mt19937& rng)
{
    const int programs = 20000;
    // Names run from PGM100000 to PGM119999; a number above the range wraps, so 20005 gives
    // PGM100005 again.
    auto pgm = [&](int n) { return "PGM" + std::to_string(100000 + n % programs); };
    // One draw from 0 to 999 picks the kind, so the limits below are shares in thousandths: 30%
    // calls, 15% includes, 15% structures, 20% fields, 10% DEFS, 9.9% ISAT and 0.1% tests.
    const int r = int(rng() % 1000);
    // The record number goes into every line, so records with different numbers are different
    // lines.
    const std::string n = std::to_string(i);
    if (r < 300)
        return "PROG;" + pgm(i) + ";CALL;PROG;" + pgm(int(rng() % programs)) + "_" + n + ";";
    if (r < 450)
        return "PROG;" + pgm(i) + ";INCL;COPY;CPY" + n + ";copybook member";
    if (r < 600)
        return "COPY;CPY" + std::to_string(i % 5000) + ";OWNS;STRU;WS-REC-" + n;
    // Below 640 the field is FILLER and the number stands only in the description. Records 5 and
    // 9005 can thus both say that WS-REC-5 owns FILLER: two lines, but the same first five fields.
    // The others get a length from 1 to 80; a draw of 725 gives PIC X(6).
    if (r < 800)
        return "STRU;WS-REC-" + std::to_string(i % 9000) + ";OWNS;DATA;" +
               (r < 640 ? "FILLER" + std::string(";") + n
                        : "WS-FIELD-" + n + ";PIC X(" + std::to_string(r % 80 + 1) + ")");
    if (r < 900)
        return "SRC;src/cobol/" + pgm(i) + "_" + n + ".cbl;DEFS;PROG;" + pgm(i);
    if (r < 999)
        return "PROG;" + pgm(i) + ";ISAT;CMNT;" + pgm(i) + "_" + n + ".txt";
    return "TEST;TC" + n + ";RUNS;FUNC;batch.Job" + std::to_string(i % 50) + ".run" + n;
}

struct Portfolio
{
    QString file;    // the file to import
    QString preload; // the records stored before the timed run
    QString held;    // more records stored before it, none of them in the file
    int lines = 0;
    // How many records were generated; the remaining lines are copies of some of them.
    int distinct = 0;
};

// Makes the files in dir from one random generator, so the order of the draws is part of the
// result. The held records are drawn last, which leaves the other two files the same for a given
// seed and line count whatever held is.
Portfolio Generate(const QString& dir, int lines, unsigned seed, int held)
{
    std::mt19937 rng(seed);
    // 1,000,000 lines give 900,000 records and 100,000 repeats.
    const int distinct = int(lines * 0.9);
    std::vector<std::string> records;
    records.reserve(size_t(lines));
    for (int i = 0; i < distinct; ++i)
        records.push_back(Record(i, rng));
    // 10% of the lines repeat another line.
    for (int i = distinct; i < lines; ++i)
        records.push_back(records[rng() % size_t(distinct)]);
    // Spreads the repeats through the file. It also makes every twentieth line, taken below as
    // already stored, a random sample instead of a pattern in the record numbers.
    std::shuffle(records.begin(), records.end(), rng);

    Portfolio p;
    p.lines = lines;
    p.distinct = distinct;
    p.file = QDir(dir).filePath(QStringLiteral("portfolio.csv"));
    p.preload = QDir(dir).filePath(QStringLiteral("stored.csv"));
    QFile out(p.file), pre(p.preload);
    if (!out.open(QIODevice::WriteOnly) || !pre.open(QIODevice::WriteOnly))
        throw EQuorvaneError(QStringLiteral("cannot write into %1").arg(dir));
    // Lines are gathered in memory and written about 1 MiB at a time. The stored records are only
    // a twentieth of the lines and are written in one go at the end.
    std::string chunk, preChunk;
    for (size_t i = 0; i < records.size(); ++i) {
        chunk += records[i];
        chunk += "\r\n";
        // 5% of the lines are records the repository holds already.
        if (i % 20 == 0) {
            preChunk += records[i];
            preChunk += "\r\n";
        }
        if (chunk.size() > (1 << 20)) {
            out.write(chunk.data(), qint64(chunk.size()));
            chunk.clear();
        }
    }
    // Writes what is left since the last full chunk; without it the end of the file would be
    // missing.
    out.write(chunk.data(), qint64(chunk.size()));
    pre.write(preChunk.data(), qint64(preChunk.size()));
    if (held > 0) {
        // Records numbered after the file's: other names, the same kinds of relation.
        p.held = QDir(dir).filePath(QStringLiteral("held.csv"));
        QFile more(p.held);
        if (!more.open(QIODevice::WriteOnly))
            throw EQuorvaneError(QStringLiteral("cannot write into %1").arg(dir));
        chunk.clear();
        for (int i = 0; i < held; ++i) {
            // The file's own records are numbered below 0.9 times lines, so numbers from lines
            // upwards are not used twice: with 1,000,000 lines the file ends at 899,999 and these
            // begin at 1,000,000.
            chunk += Record(lines + i, rng);
            chunk += "\r\n";
            if (chunk.size() > (1 << 20)) {
                more.write(chunk.data(), qint64(chunk.size()));
                chunk.clear();
            }
        }
        more.write(chunk.data(), qint64(chunk.size()));
    }
    return p;
}

// ---- The program's import -----------------------------------------------------------------

class QuietMessages : public MessageSink
{
public:
    // Leaves last alone, so the latest error text is still there when RunImport reads it after the
    // import.
    void ClearMessages() override {}
    void AddInfo(const QString&) override {}
    void AddWarning(const QString&) override {}
    void AddError(const QString& text, bool keepGoing) override
    {
        last = text;
        if (!keepGoing)
            throw ESilentAbort();
    }
    void ShowError(const QString& text, bool keepGoing) override { AddError(text, keepGoing); }
    void ShowInfo(const QString&) override {}
    // Throws the error that carries its text, which main prints. An error that may not go on
    // throws ESilentAbort instead, for which main has only a fixed line.
    [[noreturn]] void ShowFatal(const QString& text) override { throw EQuorvaneError(text); }
    void ShowWarning(const QString&) override {}
    QString last;
};

struct ImportFigures
{
    // The timed run alone, from loading the maps to the rebuilt indexes.
    double seconds = 0;
    int stored = 0;
    int duplicates = 0;
    QString summary;
};

// Builds a repository in repoDir, fills it with the held and stored records outside the clock,
// then times the import of the portfolio file. An error leaves by exception, so figures come back
// only from a run that reached its end.
ImportFigures RunImport(const QString& repoDir, const Portfolio& p, const QString& exeDir)
{
    TDM_BDE dm;
    dm.ExeDir = exeDir;
    QDir().mkpath(repoDir);
    CreateDB(dm).BuildRepository(Engine::DatabaseFileIn(repoDir));
    dm.SetDatabasePath(repoDir);
    if (!dm.ParadoxDB().IsOpen())
        dm.ParadoxDB().Open();
    RelationInserter inserter(dm);
    QuietMessages messages;
    NullProgressSink progress;
    RelationImporter importer(dm, inserter, messages, progress);
    // The maps are loaded before the first import and again at the start of the timed run, after
    // the untimed imports have added their records.
    inserter.LoadMaps();
    if (!p.held.isEmpty())
        importer.ImportRelationFile(p.held);
    importer.ImportRelationFile(p.preload);
    // Finishes the untimed part, so that the clock starts on a repository with its indexes in
    // place, as an earlier import would leave it.
    importer.RebuildIndices();

    ImportFigures f;
    QElapsedTimer clock;
    clock.start();
    inserter.LoadMaps();
    importer.ImportRelationFile(p.file);
    // Inside the clock, because the plain load is also timed with the making of its secondary
    // indexes.
    importer.RebuildIndices();
    f.seconds = clock.nsecsElapsed() / 1e9;
    for (const ImportFileSummary& s : importer.Summaries()) {
        // The importer also ran the untimed files, so the path picks out the entry whose counts
        // belong to the timed run.
        if (s.path == p.file) {
            f.stored = s.stored;
            f.duplicates = s.duplicates;
        }
        // The derived-relations files stay in the temporary directory; the benchmark's go.
        if (!s.derivedFile.isEmpty()) {
            QFile::remove(s.derivedFile);
            QFile::remove(RelationFile::ErrorsFileName(s.derivedFile));
        }
    }
    f.summary = messages.last;
    dm.CloseAll();
    return f;
}

// ---- The plain load -----------------------------------------------------------------------

void Check(int rc, sqlite3* db, const char* what)
{
    // Three results count as success: SQLITE_OK from opening, preparing and executing, SQLITE_DONE
    // from a finished step and SQLITE_ROW from a step with a row. For others the message is read
    // from db, so this must come before another call on that connection.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw EQuorvaneError(
            QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

// Runs all statements in the text, separated by semicolons; the text itself names the failing step
// in the error.
void Exec(sqlite3* db, const char* sql)
{
    Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// Cuts bytes up to 32 from both ends, which takes the CR LF off the last field too. The cast
// matters: as signed chars, the bytes of UTF-8 letters would be negative and cut as well. The
// result points into the caller's buffer.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

// Owns one connection and one prepared insert. Load may be called several times, as the word codes
// and the row count carry on from file to file; BuildIndexes comes once, after the last Load.
struct PlainLoader
{
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::unordered_map<std::string, int> types, relations;
    // Rows really inserted over all Load calls, without the ignored duplicates.
    long long rows = 0;

    explicit PlainLoader(const QString& file)
    {
        // A file from an earlier run would already hold the table, and creating it would fail.
        QFile::remove(file);
        Check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
        Exec(db, "pragma journal_mode = wal; pragma synchronous = normal;");
        Exec(
            db,
            "create table QuorvaneBaseDB (AutoKey integer primary key autoincrement, AutoHash text, "
            "Source_Type integer, Source_Name text, Relation integer, Target_Type integer, Target_Name text, "
            "Target_Descr text)");
        // Made before the rows because insert or ignore needs it: a repeated AutoHash is dropped
        // only through this index.
        Exec(db, "create unique index AutoHash_I on QuorvaneBaseDB(AutoHash)");
        Check(sqlite3_prepare_v2(
                  db,
                  "insert or ignore into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                  "Target_Type, Target_Name, Target_Descr) values (?,?,?,?,?,?,?)",
                  -1, &insert, nullptr),
              db, "prepare");
    }
    ~PlainLoader()
    {
        // The statement goes first; sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    // Gives a word its number, the same in upper or lower case, counting from 1 in order of first
    // appearance: PROG gets 1, a following SRC 2, and a later prog 1 again. The word comes as a
    // copy because it is changed here and then moved into the map.
    static int Code(std::unordered_map<std::string, int>& map, std::string word)
    {
        for (char& c : word)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const auto it = map.find(word);
        if (it != map.end())
            return it->second;
        const int code = int(map.size()) + 1;
        map.emplace(std::move(word), code);
        return code;
    }

    // Inserts a whole file in one transaction. An error throws before the commit, so none of that
    // file's rows are committed.
    void Load(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw EQuorvaneError(QStringLiteral("cannot read %1").arg(path));
        Exec(db, "begin");
        std::string hashInput;
        while (!in.atEnd()) {
            // The fields below are views into these bytes, so raw must live until the row has been
            // stepped.
            const QByteArray raw = in.readLine();
            std::string_view line(raw.constData(), size_t(raw.size()));
            std::string_view f[6];
            int n = 0;
            // Takes up to six fields; text after a sixth semicolon is ignored. A line with no
            // description, such as COPY;CPY1;OWNS;STRU;WS-REC-7, stops at five, while a call
            // record ending in a semicolon gives a sixth, empty field.
            while (n < 6) {
                const size_t semi = line.find(';');
                f[n++] = Trim(line.substr(0, semi));
                if (semi == std::string_view::npos)
                    break;
                line.remove_prefix(semi + 1);
            }
            // Four names and a relation are the least a row needs; blank and broken lines are
            // passed over without a message.
            if (n < 5)
                continue;
            std::string baseType(f[0]), relation(f[2]), targetType(f[3]);
            const int bt = Code(types, baseType), rel = Code(relations, relation),
                      tt = Code(types, targetType);
            // Hashes the first five fields, trimmed but in their own case. The description is left
            // out, so two lines differing only there count as one relation and the first one read
            // is kept.
            hashInput.assign(f[0]).append(f[1]).append(f[2]).append(f[3]).append(f[4]);
            const QByteArray hash =
                QCryptographicHash::hash(QByteArrayView(hashInput.data(), qsizetype(hashInput.size())),
                                         QCryptographicHash::Md5)
                    .toHex();
            sqlite3_bind_text(insert, 1, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, bt);
            // SQLITE_STATIC saves a copy and holds because the bytes stay put until the step.
            // Names are cut to 60 bytes, but the hash was taken from the whole name, so long names
            // with the same beginning remain separate rows.
            sqlite3_bind_text(insert, 3, f[1].data(), int(std::min<size_t>(f[1].size(), 60)), SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, rel);
            sqlite3_bind_int(insert, 5, tt);
            sqlite3_bind_text(insert, 6, f[4].data(), int(std::min<size_t>(f[4].size(), 60)), SQLITE_STATIC);
            // The null has to be bound explicitly: sqlite3_reset keeps the bound values, and a row
            // without a description would otherwise be stored with that of an earlier one.
            if (n > 5 && !f[5].empty())
                sqlite3_bind_text(insert, 7, f[5].data(), int(std::min<size_t>(f[5].size(), 60)),
                                  SQLITE_STATIC);
            else
                sqlite3_bind_null(insert, 7);
            Check(sqlite3_step(insert), db, "insert");
            // Adds 1 for a new row and 0 for one ignored as a duplicate.
            rows += sqlite3_changes(db);
            // Needed before the next row, since SQLite does not accept new values on a statement
            // that has been stepped and not reset.
            sqlite3_reset(insert);
        }
        Exec(db, "commit");
    }

    // Building each index once over the full table is cheaper than updating it at every insert.
    void BuildIndexes()
    {
        Exec(db, "create index Source_Name_I on QuorvaneBaseDB(Source_Name);"
                 "create index Target_Name_I on QuorvaneBaseDB(Target_Name);"
                 "create index Relation_I on QuorvaneBaseDB(Relation);"
                 "create index Source_Type_I on QuorvaneBaseDB(Source_Type);"
                 "create index Target_Type_I on QuorvaneBaseDB(Target_Type);");
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int lines = 1000000;
    unsigned seed = 20261231;
    QString dir;
    bool keep = false;
    bool importOnly = false;
    int held = 0;
    const QStringList args = app.arguments();
    // An option that takes a value counts only with another argument after it; an unknown word, or
    // such an option at the very end, is passed over silently.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines") && i + 1 < args.size())
            lines = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
        else if (args[i] == QLatin1String("--held") && i + 1 < args.size())
            held = args[++i].toInt();
        else if (args[i] == QLatin1String("--import-only"))
            importOnly = true;
    }
    QTemporaryDir temp;
    // Concerns the temporary directory only; a directory given with --dir is not removed in either
    // case.
    temp.setAutoRemove(!keep);
    if (dir.isEmpty())
        dir = temp.path();
    // The benchmark sits in bench/ below the programs and their creation script.
    const QString exeDir =
        WithTrailingSeparator(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/.."));
    // Set before the importer is made, so that the run keeps its settings in the work directory.
    SetSettingsFile(QDir(dir).filePath(QStringLiteral("settings.ini")));

    try {
        QElapsedTimer clock;
        clock.start();
        const Portfolio p = Generate(dir, lines, seed, held);
        std::printf("generated %d lines (%d distinct records) in %.1f s\n", p.lines, p.distinct,
                    clock.nsecsElapsed() / 1e9);

        {
            // Where the time of the in-memory steps goes.
            QElapsedTimer phase;
            phase.start();
            // These steps run on a list of their own and do not count in the import's time. The
            // list is freed at the end of the block, but its memory remains part of the peak
            // printed after the import.
            QStringList all = RelationImporter::ReadLines(p.file);
            const double read = phase.nsecsElapsed() / 1e9;
            phase.restart();
            RelationFile::SortLines(all);
            const double sort = phase.nsecsElapsed() / 1e9;
            phase.restart();
            // Works on the sorted list, and the split below sees only the lines left after it;
            // each figure therefore belongs to this order of steps.
            RelationFile::RemoveRepeatedLines(all);
            const double dedupe = phase.nsecsElapsed() / 1e9;
            phase.restart();
            // Added up and printed so that the result of the splitting is used.
            qsizetype fields = 0;
            for (const QString& line : all)
                fields += RelationFile::SplitLine(line).size();
            const double split = phase.nsecsElapsed() / 1e9;
            std::printf(
                "in memory: read %.2f s, sort %.2f s, repeated lines %.2f s, split %.2f s (%lld fields)\n",
                read, sort, dedupe, split, static_cast<long long>(fields));
        }
        const ImportFigures imp = RunImport(QDir(dir).filePath(QStringLiteral("repo")), p, exeDir);
        const long importPeak = PeakMemoryMiB();
        // The speed counts every line of the file, repeats and stored records included: 1,000,000
        // lines in 4 s are 250,000 lines/s.
        std::printf("import:   %8.2f s  %9.0f lines/s  stored %d, duplicates %d  peak %ld MiB\n", imp.seconds,
                    p.lines / imp.seconds, imp.stored, imp.duplicates, importPeak);
        std::printf("          summary: %s\n", qPrintable(imp.summary));
        if (importOnly)
            return 0;

        PlainLoader plain(QDir(dir).filePath(QStringLiteral("plain.db")));
        // Stored outside the clock, as in the import. The held records are not loaded here, so
        // with --held the plain load works on a smaller table than the import does.
        plain.Load(p.preload);
        // The count so far, taken off below so that only rows from the timed file are reported.
        const long long preloaded = plain.rows;
        clock.restart();
        plain.Load(p.file);
        plain.BuildIndexes();
        const double plainSeconds = clock.nsecsElapsed() / 1e9;
        std::printf("plain:    %8.2f s  %9.0f lines/s  stored %lld  peak %ld MiB\n", plainSeconds,
                    p.lines / plainSeconds, plain.rows - preloaded, PeakMemoryMiB());
        // Both sides handle the same number of lines, so the ratio of the speeds is that of the
        // times turned round: 3 s plain and 4 s for the import give 0.75, and above 1 the import
        // is the faster one.
        std::printf("ratio import/plain (lines per second): %.2f\n", plainSeconds / imp.seconds);
    } catch (const EQuorvaneError& e) {
        std::fprintf(stderr, "bench_import: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const ESilentAbort&) {
        // The error text was kept in the message object of RunImport, which is gone by the time
        // the exception arrives here.
        std::fprintf(stderr, "bench_import: the import stopped\n");
        return 1;
    }
    return 0;
}
