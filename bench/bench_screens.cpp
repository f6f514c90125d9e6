// The windows on a large repository, as the program makes them: the main window shown (the
// repository opened, its main tables and lookups read), the content window shown, its last
// row, and for every order its titles offer the sorted first page and its last row; then a
// search typed one key at a time, the time of every keystroke.
//
//   bench_screens [rows] [work directory] [shots directory]   (QT_QPA_PLATFORM=offscreen for no display)
//
// With a shots directory, the windows are saved there as PNG images after the measurements.
//
// The repository is the one of bench_contentwindow (work directory/repo), built when missing.

#include "app/ImportCommands.h"
#include "app/QuorvaneMain.h"
#include "app/TreeCommands.h"
#include "base/Dialogs.h"
#include "base/Settings.h"
#include "bench/BenchPortfolio.h"
#include "bench/BenchSupport.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/LazyTableModel.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/Progress.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

namespace {
// Shows the grid's current page and lets every pending event run.
void settle(TfrmDataimporter& w)
{
    w.DBGridBaseDB->repaint();
    QApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    QuorvaneApplication app(argc, argv);
    SetSettingsSection(QStringLiteral("LocationInfo"));
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    QTemporaryDir temp;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const QString shots = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    // The repository, built once by the portfolio generator.
    QString repo;
    {
        TDM_BDE maker;
        repo = BenchPortfolio::Open(maker, work, rows, true);
        maker.CloseAll();
    }

    // A program directory of its own: the creation script, a configuration naming the
    // repository, and per-user settings that are not the user's.
    QTemporaryDir program;
    QString exeDir = QCoreApplication::applicationDirPath();
    if (!QFile::exists(exeDir + QStringLiteral("/Quorvane.scr")))
        exeDir += QStringLiteral("/..");
    QFile::copy(exeDir + QStringLiteral("/Quorvane.scr"), program.filePath(QStringLiteral("Quorvane.scr")));
    {
        QFile ini(program.filePath(QStringLiteral("Quorvane.INI")));
        if (!ini.open(QIODevice::WriteOnly))
            return 2;
        ini.write(QStringLiteral("PDOXUSRLocation=*\r\nDefaultDatabase=%1\r\n").arg(repo).toUtf8());
    }
    SetSettingsFile(program.filePath(QStringLiteral("settings.ini")));
    WriteSetting(QString::fromLatin1(Setting::DBPath), repo);
    NonInteractiveDialogs dialogs;
    DialogsScope dialogsScope(&dialogs);

    QElapsedTimer clock;
    clock.start();
    TDM_BDE dm;
    TfrmQuorvaneMain main(dm, program.filePath(QStringLiteral("quorvane")), QStringList{});
    TfrmProgress progress(&main);
    main.SetProgressSink(&progress);
    TfrmDataimporter content(dm, progress, &main);
    TfrmMaintainLabels labels(dm, &main);
    TImportCommands importCommands(main, content, labels);
    TfrmRootSelect rootSelect(dm, main.View(), &main);
    TfrmLimitSelection limitSelection(dm, &main);
    TTreeCommands treeCommands(main, rootSelect, limitSelection, content, labels);
    QApplication::processEvents();
    main.show(); // runs the show processing
    QApplication::processEvents();
    const qint64 mainShown = clock.elapsed();

    clock.restart();
    content.ShowForViewing();
    settle(content);
    const qint64 contentShown = clock.elapsed();
    LazyTableModel* model = content.Model();
    // The window left idle for a while after it showed, then its scroll bar dragged to 38 % and
    // to 62 % of the rows, each page painted.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const int idleMarks = model->marksHeld();
    QScrollBar* bar = content.DBGridBaseDB->RowScrollBar();
    qint64 barMs[2] = {0, 0};
    int barTop[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        clock.restart();
        bar->setValue(int(qint64(bar->maximum()) * (i == 0 ? 38 : 62) / 100));
        settle(content);
        barMs[i] = clock.elapsed();
        barTop[i] = content.DBGridBaseDB->TopSourceRow();
    }
    clock.restart();
    content.DBNavigatorBaseDB->Click(TDBNavigator::Last);
    settle(content);
    const qint64 lastRow = clock.elapsed();
    const bool atLast = content.DBGridBaseDB->CurrentSourceRow() == model->rowCount() - 1;

    std::printf(
        "rows %d (%s)\nmain window shown: %lld ms\ncontent window shown: %lld ms\nits last row: %lld ms%s\n",
        model->rowCount(), qPrintable(repo), mainShown, contentShown, lastRow,
        atLast ? "" : " (NOT on the last row)");
    std::printf(
        "after 5 s idle (%d marks), the scroll bar dragged to 38 %%: %lld ms (top row %d), to 62 %%: %lld "
        "ms (top row %d)\n",
        idleMarks, barMs[0], barTop[0], barMs[1], barTop[1]);

    // Every order the column titles offer: the sorted page, then its last and first rows.
    std::printf("order | sorted ms | last row ms | first row ms | last row's Source_Name / Target_Name\n");
    qint64 worst = 0;
    for (const QString& field :
         {QStringLiteral("Target_Name"), QStringLiteral("Source_Name"), QStringLiteral("Relation"),
          QStringLiteral("Source_Type"), QStringLiteral("Target_Type"), QStringLiteral("AutoHash")}) {
        content.DBNavigatorBaseDB->Click(TDBNavigator::First);
        settle(content);
        clock.restart();
        content.SortByField(field);
        settle(content);
        const qint64 sorted = clock.elapsed();
        clock.restart();
        content.DBNavigatorBaseDB->Click(TDBNavigator::Last);
        settle(content);
        const qint64 last = clock.elapsed();
        const bool onLast = content.DBGridBaseDB->CurrentSourceRow() == model->rowCount() - 1;
        const QString names = content.CurrentValue(QStringLiteral("Source_Name")) + QStringLiteral(" / ") +
                              content.CurrentValue(QStringLiteral("Target_Name"));
        clock.restart();
        content.DBNavigatorBaseDB->Click(TDBNavigator::First);
        settle(content);
        const qint64 first = clock.elapsed();
        worst = std::max({worst, sorted, last, first});
        std::printf("%s | %lld | %lld%s | %lld | %s\n", qPrintable(field), sorted, last,
                    onLast ? "" : " (NOT last)", first, qPrintable(names));
    }
    std::printf("slowest of the orders: %lld ms\n", worst);

    // A search typed one key at a time, in each order the search works in (the button beside
    // it switches between base and target names): right after the order was chosen, then
    // another name once the window stood idle until the model's marks were all added.
    auto typeIn = [&](const QString& typed) {
        qint64 slowest = 0;
        std::printf("  typing \"%s\" (ms):", qPrintable(typed));
        for (int i = 1; i <= typed.size(); ++i) {
            clock.restart();
            content.EditLocate->setText(typed.left(i));
            settle(content);
            const qint64 ms = clock.elapsed();
            slowest = std::max(slowest, ms);
            std::printf(" %lld", ms);
        }
        std::printf("; found row %d (%s)\n", content.DBGridBaseDB->CurrentSourceRow(),
                    qPrintable(content.CurrentValue(QStringLiteral("Source_Name")) + QStringLiteral(" / ") +
                               content.CurrentValue(QStringLiteral("Target_Name"))));
        return slowest;
    };
    qint64 slowest = 0;
    qint64 slowestIdle = 0;
    struct Search
    {
        bool byTarget;
        const char* now;
        const char* later;
    };
    for (const Search& search :
         {Search{false, "pgm0200000", "pgm1700001"}, Search{true, "rec0500000", "ds0300007"}}) {
        content.EditLocate->clear();
        clock.restart();
        if (content.SpeedButtonLocate->isChecked() != search.byTarget)
            content.SpeedButtonLocate->setChecked(search.byTarget); // which sorts
        else
            content.SortByField(search.byTarget ? QStringLiteral("Target_Name")
                                                : QStringLiteral("Source_Name"));
        settle(content);
        std::printf("search by %s name, right after the order was chosen (%lld ms):\n",
                    search.byTarget ? "target" : "base", clock.elapsed());
        slowest = std::max(slowest, typeIn(QString::fromLatin1(search.now)));
        content.EditLocate->clear();
        QElapsedTimer idle;
        idle.start();
        int marks = -1;
        qint64 stableSince = 0;
        while (idle.elapsed() < 20000 && idle.elapsed() - stableSince < 200) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (model->marksHeld() != marks) {
                marks = model->marksHeld();
                stableSince = idle.elapsed();
            }
        }
        std::printf("marks added while idle: %d in %lld ms\n", marks, stableSince);
        slowestIdle = std::max(slowestIdle, typeIn(QString::fromLatin1(search.later)));
    }
    std::printf("slowest keystroke right after choosing the order: %lld ms; after the marks: %lld ms\n",
                slowest, slowestIdle);
    // The repository's pages read through its mapping count as resident too; they are the
    // operating system's cache, not the program's.
    std::printf("peak memory: %ld MB (now %.0f MiB of the program's own, %.0f MiB of mapped files)\n",
                BenchPortfolio::PeakRssMb(), BenchSupport::memoryMiB("RssAnon:"),
                BenchSupport::memoryMiB("RssFile:"));
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        main.grab().save(QDir(shots).filePath(QStringLiteral("main.png")));
        content.grab().save(QDir(shots).filePath(QStringLiteral("content.png")));
        // Near the end of the rows: the last one, then a few rows up from it.
        content.DBNavigatorBaseDB->Click(TDBNavigator::Last);
        for (int i = 0; i < 5; ++i)
            content.DBNavigatorBaseDB->Click(TDBNavigator::Prior);
        settle(content);
        content.grab().save(QDir(shots).filePath(QStringLiteral("content-end.png")));
    }
    content.hide();
    main.hide();
    dm.CloseAll();
    return 0;
}
