// Opens the content window on a repository of a million relations and moves to its last
// row: the time to the first screen, to the last row and back to the first, the pages the
// grid model holds and the peak memory.
//
//   bench_contentwindow [rows] [work directory]   (QT_QPA_PLATFORM=offscreen for no display)

#include "base/ProgressSink.h"
#include "bench/BenchPortfolio.h"
#include "import/ui/Dataimporter.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();

    TDM_BDE dm;
    BenchPortfolio::Open(dm, work, rows, false);
    const long rssBefore = BenchPortfolio::PeakRssMb();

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
                m->pageSize(), m->maxPages(), rssBefore, BenchPortfolio::PeakRssMb());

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
                BenchPortfolio::PeakRssMb());
    w.hide();
    dm.CloseAll();
    return lastRow == rows - 1 ? 0 : 1;
}
