// The repository exports on large repositories:
//  - "Export relations" of every row of the generated portfolio, beside the sqlite3 shell
//    writing the same rows in the same order with ".mode list" (one run, side by side), with
//    the peak memory of the export against the memory before it;
//  - the data ownership table of a repository of about 100,000 OWNS rows: structures in
//    chains of five, fields, and module and copy book owners, some structures with more owners
//    than the owner lists hold.
//
//   bench_export [rows] [work directory] [OWNS rows]

#include "base/ProgressSink.h"
#include "bench/BenchPortfolio.h"
#include "bench/BenchSupport.h"
#include "export/core/DataOwnershipTable.h"
#include "export/core/RelationExport.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Lets the peak resident memory start again from the current one.
void ResetPeakMemory()
{
    // On Linux, writing 5 here sets VmHWM back to the present resident size. A failure is not
    // reported here; the caller finds it by reading VmHWM again.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// MD5 in hex of the file's content, or an empty array when it cannot be opened. skipFirstLine
// works as a flag: any value but 0 drops one line.
QByteArray FileDigest(const QString& path, qint64 skipFirstLine)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (skipFirstLine)
        f.readLine();
    // addData reads from the current position to the end, so a line read before it is left out of
    // the digest.
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result().toHex();
}

// Runs the shell and the export in turn three times over the same rows, keeps the best time of
// each and the largest memory growth, and compares the two files left by the last round.
void ExportBeside(TDM_BDE& dm, const QString& work)
{
    Engine& db = dm.ParadoxDB();
    dm.ReloadLookups();
    const int rows = db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
    const QString ours = work + QStringLiteral("/export.csv");
    // The query writing this file must give the export's lines byte for byte. Rows end in CR LF
    // and the description is followed by a semicolon; without the coalesce a null description
    // would make that whole expression null and lose the semicolon.
    const QString shell = work + QStringLiteral("/shell.csv");

    // The shell first, so that both read a warm cache.
    const QString script =
        QStringLiteral(
            ".mode list\n.separator \";\" \"\\r\\n\"\n.headers off\n.output %1\n"
            "select (select Type_SName from Types_LDB where Type_Code = q.Source_Type), q.Source_Name, "
            "(select Relation_SName from Relations_LDB where Relation_Code = q.Relation limit 1), "
            "(select Type_SName from Types_LDB where Type_Code = q.Target_Type), q.Target_Name, "
            "coalesce(q.Target_Descr, '') || ';' from QuorvaneBaseDB q order by q.Source_Name, "
            "q.AutoKey;\n")
            .arg(shell);
    auto runShell = [&] {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("sqlite3"), {db.DatabaseFile()});
        p.write(script.toUtf8());
        // The end of its input is what makes the shell quit; with the channel left open, the wait
        // below, which has no time limit, would not return.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            std::printf("sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return t.elapsed();
    };
    // Returns the milliseconds of one export and sets peakGrowth to its highest resident memory
    // less the memory before it: 80 MiB before and a peak of 83.5 give 3.5.
    auto runOurs = [&](double& peakGrowth) {
        RelationExport exporter(dm);
        const double before = BenchSupport::memoryMiB("VmRSS:");
        ResetPeakMemory();
        // After a working reset the peak is about the present size. More than 1 MiB above it means
        // that the old peak still stands, and the growth would then include earlier work.
        if (BenchSupport::memoryMiB("VmHWM:") > before + 1)
            std::printf("(the peak memory could not be reset: the figure below is the peak of the run)\n");
        QElapsedTimer t;
        t.start();
        exporter.WriteFile(ours, RelationExport::AllRows(dm));
        const qint64 ms = t.elapsed();
        peakGrowth = BenchSupport::memoryMiB("VmHWM:") - before;
        return ms;
    };
    runShell(); // warms the cache
    double growth = 0;
    QStringList rounds;
    qint64 shellMs = 0;
    qint64 oursMs = 0;
    for (int round = 0; round < 3; ++round) {
        const qint64 s = runShell();
        double g = 0;
        const qint64 o = runOurs(g);
        growth = qMax(growth, g);
        rounds << QString::number(g, 'f', 1);
        // The first round sets the value, because the starting 0 would otherwise win every
        // minimum.
        shellMs = round == 0 ? s : qMin(shellMs, s);
        oursMs = round == 0 ? o : qMin(oursMs, o);
    }
    // Only the export's file has a header line to skip; the shell was told to write none.
    const bool same = FileDigest(ours, 1) == FileDigest(shell, 0);
    // The speed is the shell's time over the export's: 2000 ms against 2500 ms is 80%. The qMax
    // keeps an export of under a millisecond from dividing by zero.
    std::printf("export of %d rows (best of 3): Export relations %.2f s, sqlite3 shell .mode list %.2f s; "
                "speed %.0f%% of the shell's; files identical after the header: %s\n",
                rows, oursMs / 1000.0, shellMs / 1000.0, 100.0 * shellMs / qMax<qint64>(1, oursMs),
                same ? "yes" : "NO");
    // The engine's page cache (cache_size, 64 MiB) fills during the first walk and stays.
    std::printf("export memory: %.1f MiB resident after; peak above the memory before each export: %s MiB "
                "(at most %.1f)\n",
                BenchSupport::memoryMiB("VmRSS:"), qPrintable(rounds.join(QStringLiteral(", "))), growth);
}

// About owns OWNS rows: chains of five structures, three fields each, a module above each chain,
// a copy book owning the third structure, and every hundredth chain owned by 25 modules.
void FillOwnership(Engine& db, int owns)
{
    // The position in the list gives the code: MODU 1, COPY 2, STRU 3, DATA 4. The add calls below
    // pass these numbers directly, so the order must stay.
    const QStringList types{"MODU", "COPY", "STRU", "DATA"};
    for (int i = 0; i < types.size(); ++i)
        db.Exec(
            QStringLiteral("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (%1,'%2','%2')")
                .arg(QString::number(i + 1), types[i]));
    // One row for each type that owns something here, all with relation code 1, the code written
    // into the insert below. DATA is left out because fields are only ever targets.
    for (int t = 1; t <= 3; ++t)
        db.Exec(QStringLiteral("insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,"
                               "Relation_LName,Relation_LName_Rev) values (1,%1,'OWNS','owns','owned by')")
                    .arg(t));
    BenchPortfolio::DropSecondaryIndexes(db);
    db.Begin();
    QSqlQuery q(db.Database());
    q.prepare(
        QStringLiteral("insert into QuorvaneBaseDB (Source_Type,Source_Name,Relation,Target_Type,Target_Name,"
                       "Target_Descr,AutoHash) values (?,?,1,?,?,?,?)"));
    // Counts the rows and also serves as their AutoHash: the unique index on it stays during the
    // load, and a running number cannot repeat.
    int n = 0;
    auto add = [&](int st, const QString& sn, int tt, const QString& tn) {
        q.addBindValue(st);
        q.addBindValue(sn);
        q.addBindValue(tt);
        q.addBindValue(tn);
        q.addBindValue(QStringLiteral("description"));
        q.addBindValue(QString::number(++n));
        if (!q.exec())
            db.RaiseError(q.lastError());
    };
    // The count is tested only between structures, so the last one is finished and the total can
    // pass owns by a few rows. Five structures make a chain: the first belongs to modules, each
    // later one to the structure before it.
    for (int s = 0; n < owns; ++s) {
        const QString stru = QStringLiteral("S%1").arg(s, 6, 10, QLatin1Char('0'));
        if (s % 5 == 0) {
            // Chain heads are the multiples of 5, so multiples of 500 are every hundredth chain;
            // S000500 gets the owners M500_0 to M500_24.
            const int owners = s % 500 == 0 ? 25 : 1;
            for (int m = 0; m < owners; ++m)
                add(1, QStringLiteral("M%1_%2").arg(QString::number(s), QString::number(m)), 3, stru);
        } else {
            // Structure 7, for example, is owned by S000006.
            add(3, QStringLiteral("S%1").arg(s - 1, 6, 10, QLatin1Char('0')), 3, stru);
        }
        // The remainder 2 picks the third structure of a chain: 2, 7, 12 and so on.
        if (s % 5 == 2)
            add(2, QStringLiteral("K%1").arg(s), 3, stru);
        for (int f = 0; f < 3; ++f)
            add(3, stru, 4, QStringLiteral("F%1_%2").arg(QString::number(s), QString::number(f)));
        // Puts the same field name under many structures, unlike the F names, which carry the
        // number of their structure.
        if (s % 7 == 0)
            add(3, stru, 4, QStringLiteral("FILLER"));
    }
    db.Commit();
    BenchPortfolio::CreateSecondaryIndexes(db);
    // Comes after the indexes are made, so that they exist when the statistics are taken.
    db.UpdateStatistics(QStringLiteral("QuorvaneBaseDB"));
}

void OwnershipTable(const QString& work, int owns)
{
    TDM_BDE dm;
    // The row count is part of the name, so a repository built for one size is not reused for
    // another.
    const QString dir = work + QStringLiteral("/ownership_%1").arg(owns);
    // The creation script is looked for beside the benchmark and, failing that, its parent
    // directory is taken.
    QString exeDir = QCoreApplication::applicationDirPath();
    if (!QFile::exists(exeDir + QStringLiteral("/Quorvane.scr")))
        exeDir += QStringLiteral("/..");
    dm.ExeDir = exeDir + QLatin1Char('/');
    if (!Engine::IsRepository(dir)) {
        QDir().mkpath(dir);
        CreateDB(dm).BuildRepository(Engine::DatabaseFileIn(dir));
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
        FillOwnership(dm.ParadoxDB(), owns);
    } else {
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
    }
    // Must follow the filling, which writes the type and relation rows directly into the lookup
    // tables.
    dm.ReloadLookups();
    const int rows =
        dm.ParadoxDB().SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
    NullProgressSink progress;
    DataOwnershipTable table(dm, progress);
    QElapsedTimer t;
    // The time covers finding the codes as well as building the table; opening the repository and
    // counting its rows are outside it.
    t.start();
    const QStringList lines = table.Build(*table.FindCodes(), 20);
    std::fflush(stdout);
    std::printf("ownership table of %d OWNS rows: %lld lines in %.2f s\n", rows,
                static_cast<long long>(lines.size()), t.elapsed() / 1000.0);
    dm.CloseAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const int owns = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 100000;
    {
        // The block ends the life of this data module, with its repository closed, before
        // OwnershipTable makes one of its own.
        TDM_BDE dm;
        BenchPortfolio::Open(dm, work, rows, true);
        ExportBeside(dm, work);
        dm.CloseAll();
    }
    OwnershipTable(work, owns);
    return 0;
}
