// Opens the content window on a repository of a million relations and moves to its last
// row: the time to the first screen, to the last row and back to the first, the pages the
// grid model holds and the peak memory.
//
//   bench_contentwindow [rows] [work directory]   (QT_QPA_PLATFORM=offscreen for no display)

#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "import/ui/Dataimporter.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>

namespace {
long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Rows of a small portfolio repeated: programs calling programs, copybooks, fields.
void fill(Engine& db, int rows)
{
    const QStringList types{"PROG", "COPY", "STRU", "DATA", "FILE"};
    for (int i = 0; i < types.size(); ++i)
        db.Exec(
            QStringLiteral(
                "insert into Types_LDB (Type_Code,Type_SName,Type_LName,isLayer1,isLayer2,isLayer3,isLayer4,"
                "isSource_type,isTarget_type) values (%1,'%2','%2',1,1,1,0,1,1)")
                .arg(i + 1)
                .arg(types[i]));
    const QStringList relations{"CALL", "COPY", "OWNS", "READ"};
    for (int i = 0; i < relations.size(); ++i)
        db.Exec(
            QStringLiteral(
                "insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName,"
                "Relation_LName_Rev) values (%1,1,'%2','%2','%2 by')")
                .arg(i + 1)
                .arg(relations[i]));
    const QStringList statements = Schema::ParadoxIndices();
    for (int i = Schema::IndexStatementCount / 2 + 1; i < Schema::IndexStatementCount; ++i)
        db.Exec(statements[i]);
    db.Begin();
    QSqlQuery q(db.Database());
    q.prepare(
        QStringLiteral("insert into QuorvaneBaseDB (Source_Type,Source_Name,Relation,Target_Type,Target_Name,"
                       "Target_Descr,AutoHash) values (?,?,?,?,?,?,?)"));
    for (int i = 0; i < rows; ++i) {
        const int kind = i % 4;
        const QString base = QStringLiteral("PGM%1").arg(i / 4, 7, 10, QLatin1Char('0'));
        const QString target = QStringLiteral("%1%2")
                                   .arg(kind == 0   ? "PGM"
                                        : kind == 1 ? "CPY"
                                        : kind == 2 ? "REC"
                                                    : "DS")
                                   .arg((i * 7919) % 1000003, 7, 10, QLatin1Char('0'));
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
    for (int i = 1; i < Schema::IndexStatementCount / 2; ++i)
        db.Exec(statements[i]);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString dir = work + QStringLiteral("/repo");

    TDM_BDE dm;
    // The creation script stands in the build directory, the benchmark in build/bench.
    QString exeDir = QCoreApplication::applicationDirPath();
    if (!QFile::exists(exeDir + QStringLiteral("/Quorvane.scr")))
        exeDir += QStringLiteral("/..");
    dm.ExeDir = WithTrailingSeparator(exeDir);
    if (!Engine::IsRepository(dir)) {
        QDir().mkpath(dir);
        QElapsedTimer build;
        build.start();
        CreateDB creator(dm);
        creator.BuildRepository(Engine::DatabaseFileIn(dir));
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
        fill(dm.ParadoxDB(), rows);
        std::printf("repository of %d rows built in %.1f s\n", rows, build.elapsed() / 1000.0);
    } else {
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
    }
    const long rssBefore = peakRssMb();

    NullProgressSink progress;
    QElapsedTimer clock;
    clock.start();
    TfrmDataimporter w(dm, progress);
    w.ShowForViewing();
    QApplication::processEvents();
    const qint64 shown = clock.elapsed();
    w.DBNavigatorBaseDB->Click(TDBNavigator::Last);
    w.DBGridBaseDB->repaint();
    QApplication::processEvents();
    const qint64 last = clock.elapsed();
    const int lastRow = w.DBGridBaseDB->currentIndex().row();
    const QString lastName = w.CurrentValue(QStringLiteral("Source_Name"));
    w.DBNavigatorBaseDB->Click(TDBNavigator::First);
    w.DBGridBaseDB->repaint();
    QApplication::processEvents();
    const qint64 first = clock.elapsed();
    LazyTableModel* m = w.Model();
    std::printf("rows %d\nwindow shown with its first page: %lld ms\nlast row (%d, %s) reached: %lld ms "
                "after opening\n"
                "back at the first row: %lld ms after opening\npages held %d of %d rows each (at most %d)\n"
                "peak memory: %ld MB before opening, %ld MB after\n",
                m->rowCount(), shown, lastRow, qPrintable(lastName), last, first, m->pagesHeld(),
                m->pageSize(), m->maxPages(), rssBefore, peakRssMb());

    // A filter leaving a quarter of the rows, its last row, and a search by name.
    clock.restart();
    w.IncCRelationsL->setCurrentIndex(w.IncCRelationsL->findText(QStringLiteral("OWNS")));
    QApplication::processEvents();
    const qint64 filtered = clock.elapsed();
    const int filteredRows = m->rowCount();
    w.DBNavigatorBaseDB->Click(TDBNavigator::Last);
    QApplication::processEvents();
    const qint64 filteredLast = clock.elapsed();
    w.IncCRelationsL->setCurrentIndex(0);
    clock.restart();
    w.EditLocate->setText(QStringLiteral("pgm0200000"));
    QApplication::processEvents();
    const qint64 located = clock.elapsed();
    std::printf("filter on one relation: %d rows in %lld ms, its last row %lld ms after choosing\n"
                "search for pgm0200000 (any case): row %d in %lld ms\npeak memory at the end: %ld MB\n",
                filteredRows, filtered, filteredLast, w.DBGridBaseDB->currentIndex().row(), located,
                peakRssMb());
    w.hide();
    dm.CloseAll();
    return lastRow == rows - 1 ? 0 : 1;
}
