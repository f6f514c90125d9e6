// Puts the export commands of the content window, the ownership table's result box and the
// node export window with its save dialog on screen over the sample portfolio and saves a
// screenshot of each (for looking at them, under xvfb). Not installed.
//
//   quorvane_export_showcase <build dir> <source dir> <output dir>
#include "export/ui/ExportNode.h"
#include "import/core/LabelMaintenance.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/support/ShowcaseSupport.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QString g_out;

void shoot(const QString& name)
{
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_out + QLatin1Char('/') + name);
}

// A screenshot once the next modal window runs, which is then closed.
void shootModal(const QString& name, int delay = 500)
{
    QTimer::singleShot(delay, [name] {
        shoot(name);
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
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
    OpenNewRepository(dm, build, dir);

    TfrmProgress progress;
    TfrmDataimporter content(dm, progress);
    TfrmMaintainLabels labels(dm);
    content.setGeometry(20, 20, 1000, 640);
    LoadSamplePortfolio(content, labels.Labels(), source, temp.path());
    dm.ReloadLookups();

    content.ShowForViewing();
    QMenu* output = nullptr;
    for (QAction* a : content.MainMenu->actions())
        if (a->menu() && a->text() == QLatin1String("Output"))
            output = a->menu();
    QTimer::singleShot(300, [&] {
        content.MainMenu->setActiveAction(output->menuAction());
        QTimer::singleShot(300, [&] {
            shoot(QStringLiteral("content-output-menu.png"));
            output->close();
            // A filter leaving no more than MaxRowsToClipBoard rows enables the copy.
            content.IncCBaseType->setCurrentIndex(content.IncCBaseType->findText(QStringLiteral("Copybook")));
            content.PopupMenu->popup(content.DBGridBaseDB->viewport()->mapToGlobal(QPoint(200, 80)));
            QTimer::singleShot(300, [&] {
                shoot(QStringLiteral("content-popup-copy.png"));
                content.PopupMenu->close();
                app.quit();
            });
        });
    });
    app.exec();

    // The ownership table with Ctrl held: the table goes to the clipboard and a box says so.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&content, &ctrl);
    shootModal(QStringLiteral("ownership-clipboard-box.png"));
    content.ActExportSpecial->trigger();
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&content, &ctrlUp);
    // Without Ctrl: the save dialog of the table.
    shootModal(QStringLiteral("ownership-save-dialog.png"), 1500);
    content.ActExportSpecial->trigger();
    content.hide();

    // The node export window for a copy book, its first two types checked, and its save dialog.
    TfrmExportNode exportNode(dm, progress);
    int copy = 0;
    for (int code = 0; code < 100 && !copy; ++code)
        if (dm.TypeShortName(code) == QLatin1String("COPY"))
            copy = code;
    QTimer::singleShot(500, [&] {
        exportNode.CLBSelectedTypes->item(1)->setCheckState(Qt::Checked);
        exportNode.CLBSelectedTypes->viewport()->repaint();
        shoot(QStringLiteral("export-node.png"));
        shootModal(QStringLiteral("export-node-save-dialog.png"), 1500);
        exportNode.ActStartExport->trigger();
    });
    exportNode.OpenExportWindow(copy, QStringLiteral("ACCTFD01"), QPoint(10, 10), QPoint(120, 140));
    shoot(QStringLiteral("export-node-cancelled.png"));
    return 0;
}
