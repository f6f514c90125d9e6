// Opens the root selection window on a repository of a million relations: the time to the
// first screen (types, relation kinds, target types and both lists of the first type), to the
// last base name and back, a search, and the peak memory.
//
//   bench_rootselect [rows] [work directory]   (QT_QPA_PLATFORM=offscreen for no display)
//
// The work directory may hold the repository of bench_contentwindow: it is used as it is.

#include "base/Paths.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "tree/ui/RootSelect.h"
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
        // As the import leaves a repository: the engine has measured the indexes.
        dm.ParadoxDB().UpdateStatistics(QString::fromLatin1(Schema::QuorvaneBaseDB));
        std::printf("repository of %d rows built in %.1f s\n", rows, build.elapsed() / 1000.0);
    } else {
        dm.SetDatabasePath(dir);
        dm.ParadoxDB().Open();
    }
    dm.ReloadLookups();
    const long rssBefore = peakRssMb();

    TViewFilters view;
    QElapsedTimer clock;
    clock.start();
    TfrmRootSelect w(dm, view);
    w.show();
    w.DBGridBase->repaint();
    w.DBGridTargets->repaint();
    QApplication::processEvents();
    const qint64 shown = clock.elapsed();
    LazyTableModel* sources = w.Selection().SourceListModel();
    clock.restart();
    w.DBNavigator1->Click(TDBNavigator::Last);
    w.DBGridBase->repaint();
    QApplication::processEvents();
    const qint64 last = clock.elapsed();
    const QString lastName = dm.QBaseDB_L1->AsString(QStringLiteral("Source_Name"));
    const int lastRelations = dm.QBaseDB_L2->RecordCount();
    clock.restart();
    w.DBNavigator1->Click(TDBNavigator::Prior);
    QApplication::processEvents();
    const qint64 prior = clock.elapsed();
    clock.restart();
    w.DBNavigator1->Click(TDBNavigator::First);
    w.DBGridBase->repaint();
    QApplication::processEvents();
    const qint64 first = clock.elapsed();
    clock.restart();
    w.EditSearchSource->setText(QStringLiteral("pgm0200000"));
    QApplication::processEvents();
    const qint64 located = clock.elapsed();
    const QString found = dm.QBaseDB_L1->AsString(QStringLiteral("Source_Name"));
    std::printf("base names %d\nwindow shown with both lists: %lld ms\n"
                "last base name (%s, %d relations) reached: %lld ms\none back from there: %lld ms\n"
                "back at the first: %lld ms\nsearch for pgm0200000 (any case): %s in %lld ms\n"
                "source list pages held %d (at most %d)\npeak memory: %ld MB before opening, %ld MB after\n",
                sources->rowCount(), shown, qPrintable(lastName), lastRelations, last, prior, first,
                qPrintable(found), located, sources->pagesHeld(), sources->maxPages(), rssBefore,
                peakRssMb());
    w.hide();
    dm.CloseAll();
    return lastName.isEmpty() ? 1 : 0;
}
