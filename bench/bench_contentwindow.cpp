// Opens the content window on a repository of a million relations and moves to its last
// row: the time to the first screen, to the last row and back to the first, the pages the
// grid model holds and the peak memory; then filters, searches and types a name into the
// search field.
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
#include <QKeyEvent>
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
    const int lastRow = w.DBGridBaseDB->CurrentSourceRow();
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
                filteredRows, filtered, filteredLast, w.DBGridBaseDB->CurrentSourceRow(), located,
                BenchPortfolio::PeakRssMb());

    // Typing a name: each keystroke's locate, the keystrokes one by one, and six typed faster
    // than the window runs its locates (only the newest is looked up).
    auto type = [&](const QString& keys) {
        for (const QChar c : keys) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w.EditLocate, &press);
        }
    };
    const QString name = QStringLiteral("pgm020");
    w.EditLocate->clear();
    QApplication::processEvents();
    w.EditLocate->setFocus();
    QStringList perKey;
    qint64 slowest = 0;
    clock.restart();
    for (const QChar c : name) {
        QElapsedTimer key;
        key.start();
        type(QString(c));
        QApplication::processEvents();
        slowest = qMax(slowest, key.elapsed());
        perKey << QString::number(key.elapsed());
    }
    const qint64 typed = clock.elapsed();
    const int typedRow = w.DBGridBaseDB->CurrentSourceRow();
    w.EditLocate->clear();
    QApplication::processEvents();
    w.DBNavigatorBaseDB->Click(TDBNavigator::First);
    QApplication::processEvents();
    const int droppedBefore = w.LocatesDropped();
    clock.restart();
    type(name);
    QApplication::processEvents();
    const qint64 burst = clock.elapsed();
    std::printf("typing %s key by key: row %d, %lld ms for the six keys (per key: %s ms; slowest %lld ms)\n"
                "typing %s at once: row %d in %lld ms, %d of 6 locates dropped\n",
                qPrintable(name), typedRow, typed, qPrintable(perKey.join(QLatin1Char(' '))), slowest,
                qPrintable(name), w.DBGridBaseDB->CurrentSourceRow(), burst,
                w.LocatesDropped() - droppedBefore);
    w.hide();
    dm.CloseAll();
    return lastRow == rows - 1 ? 0 : 1;
}
