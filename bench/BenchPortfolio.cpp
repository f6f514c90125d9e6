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
    DropSecondaryIndexes(db);
    db.Begin();
    QSqlQuery q(db.Database());
    q.prepare(
        QStringLiteral("insert into QuorvaneBaseDB (Source_Type,Source_Name,Relation,Target_Type,Target_Name,"
                       "Target_Descr,AutoHash) values (?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        const int kind = i % 4;
        const QString base = QStringLiteral("PGM%1").arg(i / 4, 7, 10, QLatin1Char('0'));
        const QString target = QLatin1String(kind == 0   ? "PGM"
                                             : kind == 1 ? "CPY"
                                             : kind == 2 ? "REC"
                                                         : "DS") +
                               QStringLiteral("%1").arg((i * 7919) % 1000003, 7, 10, QLatin1Char('0'));
        q.addBindValue(1);
        q.addBindValue(base);
        q.addBindValue(kind + 1);
        q.addBindValue(kind + 1);
        q.addBindValue(target);
        q.addBindValue(QString());
        q.addBindValue(QString::fromLatin1(
            QCryptographicHash::hash((base + target + QString::number(i)).toUtf8(), QCryptographicHash::Md5)
                .toHex()));
        if (!q.exec())
            db.RaiseError(q.lastError());
    }
    db.Commit();
    CreateSecondaryIndexes(db);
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
    QDir().mkpath(dir);
    QElapsedTimer build;
    build.start();
    CreateDB creator(dm);
    creator.BuildRepository(Engine::DatabaseFileIn(dir));
    dm.SetDatabasePath(dir);
    dm.ParadoxDB().Open();
    Fill(dm.ParadoxDB(), rows);
    if (measured)
        dm.ParadoxDB().UpdateStatistics(QString::fromLatin1(Schema::QuorvaneBaseDB));
    std::printf("repository of %d rows built in %.1f s\n", rows, build.elapsed() / 1000.0);
    return dir;
}

} // namespace BenchPortfolio
