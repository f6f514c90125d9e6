// Opens the root selection window on a repository of a million relations: the time to the
// first screen (types, relation kinds, target types and both lists of the first type), to the
// last base name and back, a search, and the peak memory.
//
//   bench_rootselect [rows] [work directory]   (QT_QPA_PLATFORM=offscreen for no display)
//
// The work directory may hold the repository of bench_contentwindow: it is used as it is.

#include "bench/BenchPortfolio.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tree/ui/RootSelect.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();

    TDM_BDE dm;
    BenchPortfolio::Open(dm, work, rows, true);
    dm.ReloadLookups();
    const long rssBefore = BenchPortfolio::PeakRssMb();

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
                BenchPortfolio::PeakRssMb());
    w.hide();
    dm.CloseAll();
    return lastName.isEmpty() ? 1 : 0;
}
