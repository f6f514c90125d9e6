// Puts the content window in its three modes, an import in progress and the label window on
// screen over the sample portfolio and saves a screenshot of each (for looking at them, under
// xvfb). Not installed.
//
//   quorvane_import_showcase <build dir> <source dir> <output dir>
#include "base/Configuration.h"
#include "import/core/LabelMaintenance.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/support/ShowcaseSupport.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// Set once in main before the first screenshot; shoot() puts it in front of the file name.
QString g_out;

void shoot(const QString& name)
{
    // Lets waiting paint events run first, since the grab takes the screen as it is at that
    // moment, with all windows on it.
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_out + QLatin1Char('/') + name);
}

// Runs body and a screenshot once the modal window runs, then closes it.
void whileModal(QDialog& w, const QString& shot, const std::function<void()>& body = {})
{
    // Has to be called before the window's exec, which blocks: the timer then fires inside the
    // modal loop. The name and body are copied because this function has returned by then, while
    // the window is held by reference and must outlive the timer.
    QTimer::singleShot(400, &w, [&w, shot, body] {
        if (body)
            body();
        shoot(shot);
        if (w.isVisible())
            w.close();
    });
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString build = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    g_out = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(g_out);
    QtDialogs dialogs;
    DialogsScope scope(&dialogs);

    QTemporaryDir temp;
    const QString dir = temp.path() + QStringLiteral("/repo");
    TDM_BDE dm;
    // The repository lies inside the temporary folder, which is declared before dm and so is
    // removed only after dm is destroyed.
    OpenNewRepository(dm, build, dir);

    TfrmProgress progress;
    TfrmDataimporter content(dm, progress);
    TfrmMaintainLabels labels(dm);
    content.SetLabelWindow(&labels);
    content.setGeometry(20, 20, 1000, 640);
    labels.setGeometry(120, 80, 640, 460);

    // The sample portfolio with its labels.
    LoadSamplePortfolio(content, labels.Labels(), source, temp.path());

    content.ShowForViewing();
    // Viewing is not modal, so this part needs an event loop of its own; the timer ends it through
    // quit.
    QTimer::singleShot(300, [&] {
        content.IncCBaseType->setCurrentIndex(content.IncCBaseType->findText(QStringLiteral("Program")));
        content.EditLocate->setText(QStringLiteral("ACC"));
        shoot(QStringLiteral("content-view.png"));
        app.quit();
    });
    app.exec();
    content.hide();

    whileModal(content, QStringLiteral("content-edit.png"), [&] {
        // Rows 3 and 5 with a gap between them show that single rows can be added to the
        // selection.
        content.DBGridBaseDB->SelectSourceRows(3, 3, QItemSelectionModel::ClearAndSelect);
        content.DBGridBaseDB->SelectSourceRows(5, 5, QItemSelectionModel::Select);
    });
    content.ShowForEditing();

    // An import of a larger generated file, caught half-way.
    QStringList lines;
    for (int i = 0; i < 150000; ++i)
        lines << QStringLiteral("PROG;GEN%1;CALL;PROG;GEN%2;generated")
                     .arg(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                          QStringLiteral("%1").arg((i * 37) % 150000, 6, 10, QLatin1Char('0')));
    const QString big = temp.path() + QStringLiteral("/generated.csv");
    QFile f(big);
    if (f.open(QIODevice::WriteOnly))
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    f.close();
    dm.PendingImportFiles = {big};
    content.PostImportPendingFiles();
    Configuration quiet;
    // With the automatic close off, the window is still up when the poll looks for the finished
    // run.
    quiet.AutoCloseImporter = false;
    Configuration::SetCurrent(quiet);
    // Fires before the first poll tick at 3000 ms, so the half-way picture is due before the poll
    // can close the window.
    QTimer::singleShot(2500, [] { shoot(QStringLiteral("import-progress.png")); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // An empty queue alone need not mean that the last file is done, so the Stop action must
        // be hidden as well.
        if (dm.PendingImportFiles.isEmpty() && !content.ActStopImport->isVisible() && content.isVisible()) {
            shoot(QStringLiteral("import-done.png"));
            content.close();
        }
    });
    poll.start(3000);
    content.ShowForImport();
    // A poll left running would also close the content window when it is opened again at the end.
    poll.stop();

    labels.MyStB->SetUseMessageBox(false);
    whileModal(labels, QStringLiteral("labels-types.png"));
    labels.exec();
    labels.SetCurrentPage(LabelMaintenance::Page::Relations);
    whileModal(labels, QStringLiteral("labels-relations.png"));
    labels.exec();

    content.setGeometry(20, 20, 1000, 640);
    whileModal(content, QStringLiteral("content-import.png"));
    content.ShowForImport();
    // Closes the repository while its temporary folder still exists.
    dm.CloseAll();
    return 0;
}
