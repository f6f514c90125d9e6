// Puts the tree's outputs on screen over the sample portfolio and takes a screenshot of each
// (for looking at them, under xvfb): the tree, the tree saved and loaded again, the preview of
// the walk report, the library window and a viewer page with a source file. It also writes the
// walk report as PDF and the saved tree file into the shot directory. Not installed.
//
//   quorvane_tree_outputs_showcase <build dir> <source dir> <shot dir>
#include "app/QuorvaneMain.h"
#include "app/TreePrintCommands.h"
#include "app/ViewerCommands.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "import/core/LabelMaintenance.h"
#include "import/ui/Dataimporter.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/support/ShowcaseSupport.h"
#include "tests/support/TestEnv.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeWalk.h"
#include "tree/ui/QRPrintTree.h"
#include "tree/ui/QueryLibrary.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"
#include "tree/ui/TreePrinting.h"
#include "tree/ui/WalkReport.h"
#include "widgets/FrameFindDirectory.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"
#include "widgets/ReportOutput.h"
#include "widgets/SourceView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

namespace {
// Keeps handling events until ms milliseconds have passed. A single processEvents() call may
// return as soon as nothing is pending, so the loop is what gives timers and delayed repaints
// their time.
void settle(int ms = 400)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Each shot is preceded by the default 400 ms of event handling, in addition to any settle() the
// caller has done.
void shoot(const QString& file)
{
    settle();
    ShootScreen(file);
}

// Adds the relations of BILL0110 as a new root, opens two levels forwards and expands the view. It
// does not clear the tree, so a caller who wants this root alone must do that first. The data
// module's QBaseDB_L2 is reused and left closed.
TTreeNode* BuildTree(TfrmQuorvaneMain& main)
{
    TDM_BDE& dm = main.DM();
    Query& q = *dm.QBaseDB_L2;
    q.Close();
    // The type's number is looked up by its short name, as this code does not assume a fixed one.
    const int prog =
        dm.ParadoxDB()
            .SelectValue(QStringLiteral("select Type_Code from Types_LDB where Type_SName = 'PROG'"))
            .toInt();
    // The type goes into the text as a number, while the name is bound as a parameter and needs no
    // quoting.
    q.SetSQL(
        QStringLiteral("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr "
                       "from quorvanebasedb where Source_Type=%1 and Source_Name=:Source_Name order by "
                       "Relation,Target_Type,Target_Name")
            .arg(prog));
    q.SetParam(QStringLiteral("Source_Name"), QStringLiteral("BILL0110"));
    q.Open();
    main.TreePanel()->AddRootFromRelationQuery(q, TRelationTree::RootMode::AllRows);
    // Closed only after the root has been made from its rows.
    q.Close();
    // The root just added is taken to be the last one: with a single root, the index is 1 - 1 = 0.
    TTreeNode* root = main.Tree().Root(main.Tree().RootCount() - 1);
    // Comes before expandAll(), which expands only what the model already holds and fetches
    // nothing more.
    OpenLevels(main.Tree(), root, TRelationTree::Forwards, 2);
    main.TreePanel()->TreeViewMain->expandAll();
    return root;
}
} // namespace

// Runs the steps straight through without app.exec(); settle() handles the events in between. The
// repository is built first, then the windows show the tree, its reports, the library window and
// the viewer in turn. Returns 2 when arguments are missing.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString build = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString shots = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(shots);
    TestEnv env; // settings in a temporary directory
    QtDialogs dialogs;
    DialogsScope scope(&dialogs);

    QDir().mkpath(env.path(QStringLiteral("bin")));
    QFile::copy(build + QStringLiteral("/Quorvane.scr"), env.path(QStringLiteral("bin/Quorvane.scr")));
    const QString dir = env.path(QStringLiteral("QuorvaneDB_Billing"));
    {
        // A separate data module fills the repository and is closed and destroyed before the
        // windows get theirs.
        TDM_BDE maker;
        OpenNewRepository(maker, build, dir);
        TfrmProgress progress;
        TfrmDataimporter content(maker, progress);
        LabelMaintenance labels(maker);
        LoadSamplePortfolio(content, labels, source, env.path());
        maker.CloseAll();
    }
    // Written before the data module and the main window are made, so they start with the new
    // repository as the configured one.
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);

    TDM_BDE dm;
    TfrmQuorvaneMain main(dm, env.path(QStringLiteral("bin/quorvane")), {});
    TfrmProgress progress(&main);
    // The main window gets its progress sink before the command objects are made on it.
    main.SetProgressSink(&progress);
    TTreePrintCommands printCommands(main, progress, &progress);
    TViewerCommands viewerCommands(main);
    main.move(0, 0);
    main.resize(760, 860);
    main.show();
    settle();

    // 1. The tree; then saved, cleared and loaded again.
    BuildTree(main);
    shoot(shots + QStringLiteral("/tree_built.png"));
    {
        TfrmQRPrintTree snapshot;
        // The picture is taken from the view now, so the preview does not depend on later changes
        // of the tree.
        snapshot.QRImage1 = TfrmQRPrintTree::Snapshot(main.TreePanel()->TreeViewMain);
        QPrinter printer(QPrinter::HighResolution);
        // Output as PDF needs no printer on the machine.
        printer.setOutputFormat(QPrinter::PdfFormat);
        TReportOutput::Setup(printer, TfrmQRPrintTree::ReportTitle());
        QPrintPreviewDialog* preview = TReportOutput::MakePreview(
            printer, [&snapshot](QPrinter& p) { return snapshot.Paint(p); }, &main);
        preview->setGeometry(20, 20, 1000, 860);
        // show() returns at once, unlike exec(), so the code can go on to take the picture; the
        // longer wait gives the preview time to draw its pages.
        preview->show();
        settle(800);
        shoot(shots + QStringLiteral("/snapshot_preview.png"));
        preview->close();
        // Deleted here although the main window is its parent: the paint function refers to
        // snapshot, and the preview works on printer, and both end with this block.
        delete preview;
    }
    // The copy below expects lotusz.txt in this directory, so it is made the current one before
    // the tree is saved.
    QDir::setCurrent(env.path());
    main.Act(QStringLiteral("ActSaveTreeToFile"))->trigger();
    // QFile::copy() does not overwrite, so without this a second run into the same shot directory
    // would keep the old file.
    QFile::remove(shots + QStringLiteral("/lotusz.txt"));
    QFile::copy(env.path(QStringLiteral("lotusz.txt")), shots + QStringLiteral("/lotusz.txt"));
    // Emptied before loading, so the nodes in the next picture come from the file and not from the
    // tree built above.
    main.ClearTree();
    main.Act(QStringLiteral("ActLoadTreeFromFile"))->trigger();
    main.TreePanel()->TreeViewMain->expandAll();
    shoot(shots + QStringLiteral("/tree_loaded.png"));

    // 2. The walk report of the tree with its records and states: preview and PDF.
    main.ClearTree();
    BuildTree(main);
    TPrintTreeWalk walk;
    // An index without a node counts as state 0.
    const auto state = [](const QModelIndex& i) {
        const TTreeNode* n = TRelationTreeModel::NodeOf(i);
        return n ? n->StateIndex() : 0;
    };
    // The walk has to be run before the report is made from it. It goes over the model of the
    // view, with state supplying each node's state index.
    walk.Run(TTreePrinting::WalkNodes(*main.TreePanel()->TreeViewMain->model(), state), progress);
    const TWalkReport report(walk, TPrintTreeWalk::ReportTitle(dm.DatabasePath()));
    // Used for both the preview and the PDF, so the two show the same report. It holds report by
    // reference and must not outlive it.
    const auto paint = [&report](QPrinter& p) { return report.Paint(p); };
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        TReportOutput::Setup(printer, report.Title());
        QPrintPreviewDialog* preview = TReportOutput::MakePreview(printer, paint, &main);
        preview->setGeometry(20, 20, 1000, 860);
        preview->show();
        settle(800);
        shoot(shots + QStringLiteral("/walk_preview.png"));
        preview->close();
        delete preview;
    }
    const int pages =
        TReportOutput::WritePdf(shots + QStringLiteral("/walk_report.pdf"), report.Title(), paint);
    std::printf("walk report: %d nodes, %d pages\n", walk.NodeCount(), pages);

    // 3. The library window, then a source file of the node in a viewer page.
    QDir().mkpath(env.path(QStringLiteral("lib/src/billing")));
    // Placed one level below lib/src, the directory entered as the library, so the source has to
    // be found in a subdirectory.
    QFile::copy(source + QStringLiteral("/tests/fixtures/viewer/BILL0110.cbl"),
                env.path(QStringLiteral("lib/src/billing/BILL0110.cbl")));
    TfrmQueryLibrary& library = viewerCommands.LibraryWindow();
    // Armed before AskSourceLibrary() is called, so that the window can be filled, photographed
    // and accepted while that call is still waiting for it.
    QTimer::singleShot(600, &library, [&] {
        library.FrameFindDirectoryLib->Edit->setText(
            QDir::toNativeSeparators(env.path(QStringLiteral("lib/src"))));
        shoot(shots + QStringLiteral("/library_window.png"));
        library.accept();
    });
    library.AskSourceLibrary();
    TTreePanel* panel = main.TreePanel();
    // Looks for the first node in tree order that has an entity record, is no root and whose far
    // type is the source type. Nodes without a record are passed over.
    for (TTreeNode* n = main.Tree().FirstNode(); n; n = TRelationTree::NextNode(n)) {
        const TMyRec* rec = n->EntityRecord();
        if (rec && !n->IsRoot() && rec->FarType == dm.SrcTypeCode) {
            const QModelIndex index = panel->Model()->IndexOf(n);
            // Scrolled and settled before the position is read, because visualRect() gives
            // viewport coordinates, which change with scrolling.
            panel->TreeViewMain->scrollTo(index);
            settle(100);
            panel->TreeMousePos = panel->TreeViewMain->visualRect(index).center();
            break;
        }
    }
    main.Act(QStringLiteral("ActOpenInInternalViewer"))->trigger();
    main.resize(1380, 860);
    // The viewer page is looked up among the main window's children after the action has run;
    // without one, the caret steps are skipped and the shot is still taken.
    if (auto* frame = main.findChild<TFrameSimpleViewer*>()) {
        frame->RichEditSourceView->setFocus();
        frame->RichEditSourceView->SetCaret(14, 11);
        frame->RichEditSourceView->SetCaret(16, 30, true);
    }
    shoot(shots + QStringLiteral("/viewer_page.png"));
    main.hide();
    // Closes the databases while env still keeps their directory: env was declared earlier, so it
    // is destroyed after the data module and the windows.
    dm.CloseAll();
    return 0;
}
