#include "bench/BenchPortfolio.h"

#include "base/Paths.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <sys/resource.h>

namespace BenchPortfolio {

long PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Rows of a small portfolio repeated: programs calling programs, copybooks, fields.
void DropSecondaryIndexes(Engine& db)
{
    const QStringList statements = Schema::ParadoxIndices();
    for (int i = Schema::IndexStatementCount / 2 + 1; i < Schema::IndexStatementCount; ++i)
        db.Exec(statements[i]);
}

void CreateSecondaryIndexes(Engine& db)
{
    const QStringList statements = Schema::ParadoxIndices();
    for (int i = 1; i < Schema::IndexStatementCount / 2; ++i)
        db.Exec(statements[i]);
}

void Fill(Engine& db, int rows)
{
    const QStringList types{"PROG", "COPY", "STRU", "DATA", "FILE"};
    for (int i = 0; i < types.size(); ++i)
        db.Exec(
            QStringLiteral(
                "insert into Types_LDB (Type_Code,Type_SName,Type_LName,isLayer1,isLayer2,isLayer3,isLayer4,"
                "isSource_type,isTarget_type) values (%1,'%2','%2',1,1,1,0,1,1)")
                .arg(QString::number(i + 1), types[i]));
    const QStringList relations{"CALL", "COPY", "OWNS", "READ"};
    for (int i = 0; i < relations.size(); ++i)
        db.Exec(
            QStringLiteral(
                "insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName,"
                "Relation_LName_Rev) values (%1,1,'%2','%2','%2 by')")
                .arg(QString::number(i + 1), relations[i]));
    // Every index, the unique one as well, is made after the rows: a hundred million random
    // AutoHashes inserted one by one into an index larger than memory would read a page each.
    // The rows go in in batches of their own transaction, without a journal to keep (the
    // pages they write are new), so that neither the log nor a single commit grows with them.
    const QStringList statements = Schema::ParadoxIndices();
    db.Exec(statements[Schema::IndexStatementCount / 2]);
    DropSecondaryIndexes(db);
    const QString journal = db.JournalMode();
    db.SelectValue(QStringLiteral("pragma journal_mode = off"));
    db.Exec(QStringLiteral("pragma synchronous = off"));
    db.SetPageCacheKiB(1 << 20);
    constexpr int batch = 2000000;
    QElapsedTimer clock;
    clock.start();
    QSqlQuery q(db.Database());
    q.prepare(
        QStringLiteral("insert into QuorvaneBaseDB (Source_Type,Source_Name,Relation,Target_Type,Target_Name,"
                       "Target_Descr,AutoHash) values (?,?,?,?,?,?,?)"));
    for (int from = 0; from < rows; from += batch) {
        db.Begin();
        for (int i = from; i < rows && i < from + batch; ++i) {
            const int kind = i % 4;
            const QString base = QStringLiteral("PGM%1").arg(i / 4, 7, 10, QLatin1Char('0'));
            // The product wraps at 32 bits, as it always has for large row numbers.
            const int spread = int(quint32(i) * 7919u);
            const QString target = QLatin1String(kind == 0   ? "PGM"
                                                 : kind == 1 ? "CPY"
                                                 : kind == 2 ? "REC"
                                                             : "DS") +
                                   QStringLiteral("%1").arg(spread % 1000003, 7, 10, QLatin1Char('0'));
            q.addBindValue(1);
            q.addBindValue(base);
            q.addBindValue(kind + 1);
            q.addBindValue(kind + 1);
            q.addBindValue(target);
            q.addBindValue(QString());
            q.addBindValue(
                QString::fromLatin1(QCryptographicHash::hash((base + target + QString::number(i)).toUtf8(),
                                                             QCryptographicHash::Md5)
                                        .toHex()));
            if (!q.exec())
                db.RaiseError(q.lastError());
        }
        db.Commit();
        if (rows > batch) {
            std::printf("  %d rows in %.0f s\n", qMin(rows, from + batch), clock.elapsed() / 1000.0);
            std::fflush(stdout);
        }
    }
    q.finish();
    db.SelectValue(QStringLiteral("pragma threads = 4"));
    db.Exec(statements[0]);
    CreateSecondaryIndexes(db);
    if (rows > batch) {
        std::printf("  indexes made at %.0f s\n", clock.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    db.SetPageCacheKiB(Engine::DefaultPageCacheKiB);
    db.Exec(QStringLiteral("pragma synchronous = normal"));
    db.SelectValue(QStringLiteral("pragma journal_mode = %1")
                       .arg(journal.isEmpty() ? QStringLiteral("delete") : journal));
}

QString Open(TDM_BDE& dm, const QString& work, int rows, bool measured)
{
    const QString dir = work + QStringLiteral("/repo");
    // The creation script stands in the build directory, the benchmark in build/bench.
    QString exeDir = QCoreApplication::applicationDirPath();
    if (!QFile::exists(exeDir + QStringLiteral("/Quorvane.scr")))
        exeDir += QStringLiteral("/..");
    dm.ExeDir = WithTrailingSeparator(exeDir);
    if (Engine::IsRepository(dir)) {
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
        return dir;
    }
    // Built beside its place and moved there when whole, so that a build stopped half way is
    // never taken for the repository.
    const QString building = work + QStringLiteral("/repo.building");
    QDir(building).removeRecursively();
    QDir().mkpath(building);
    QElapsedTimer build;
    build.start();
    {
        CreateDB creator(dm);
        creator.BuildRepository(Engine::DatabaseFileIn(building));
    }
    dm.SetDatabasePath(building);
    dm.ParadoxDB().Open();
    Fill(dm.ParadoxDB(), rows);
    if (measured)
        dm.ParadoxDB().UpdateStatistics(QString::fromLatin1(Schema::QuorvaneBaseDB));
    dm.ParadoxDB().CloseSelfContained();
    QDir(dir).removeRecursively();
    if (!QDir().rename(building, dir))
        std::printf("could not move %s to %s\n", qPrintable(building), qPrintable(dir));
    dm.SetDatabasePath(dir);
    dm.ParadoxDB().Open();
    std::printf("repository of %d rows built in %.1f s\n", rows, build.elapsed() / 1000.0);
    return dir;
}

} // namespace BenchPortfolio
