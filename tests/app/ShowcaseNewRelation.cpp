// Puts the main window over the sample portfolio on screen and takes screenshots of node
// editing and of a new relation added at a node (for looking at them, under xvfb). Not
// installed.
//
//   quorvane_newrelation_showcase <build dir> <source dir> <shot dir>
//
// Shots: details-editing.png (the details box correcting a target), new-relation-at-node.png
// (the new relation window preset at a group), node-after-insert.png (the group afterwards).
#include "app/ImportCommands.h"
#include "app/NewRelationCommands.h"
#include "app/QuorvaneMain.h"
#include "app/TreeCommands.h"
#include "base/Paths.h"
#include "base/Settings.h"
#include "import/core/LabelMaintenance.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/app/ShowcaseWindows.h"
#include "tests/support/ShowcaseSupport.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/NewRelation.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"
#include "widgets/IncCombo.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {
// Gives pending events five turns before the shot, so that edits and repaints already queued reach
// the screen. It does not wait for any length of time, so only work that is due by then shows in
// the picture.
void shoot(const QString& file)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ShootScreen(file);
}

// Compares the start of the caption, case-sensitively, and takes the first match in child order:
// "calls" does not find a caption beginning with "Calls". Returns nullptr when no child matches.
TTreeNode* ChildNamed(TRelationTree& tree, const TTreeNode* parent, const QString& prefix)
{
    for (int i = 0; i < tree.ChildCount(parent); ++i)
        if (tree.Child(parent, i)->Caption().startsWith(prefix))
            return tree.Child(parent, i);
    return nullptr;
}
} // namespace

// Builds a repository in a temporary directory, makes the windows over it, then leaves the whole
// scenario to a timer callback inside app.exec(). The exit status is 2 for missing arguments, 1
// when the expected nodes are not in the tree, and otherwise 0.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString build = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString shots = QString::fromLocal8Bit(argv[3]);
    QtDialogs dialogs;
    DialogsScope scope(&dialogs);

    // Declared before the data module and the windows, so its directory is removed only after they
    // are destroyed.
    QTemporaryDir temp;
    SetSettingsFile(temp.filePath(QStringLiteral("settings.ini")));
    SetSettingsSection(QStringLiteral("LocationInfo"));
    const QString bin = temp.filePath(QStringLiteral("bin"));
    const QString dir = temp.filePath(QStringLiteral("repo"));
    QDir().mkpath(bin);
    // The copy does not create directories, so bin has to exist by now.
    QFile::copy(build + QStringLiteral("/Quorvane.scr"), bin + QStringLiteral("/Quorvane.scr"));
    QFile ini(bin + QStringLiteral("/Quorvane.INI"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(("PDOXUSRLocation=*\r\nDefaultDatabase=" + dir + "\r\n").toUtf8());
    ini.close();
    {
        // The repository is filled through a data module of its own, which is closed and gone
        // before the one for the windows is made.
        TDM_BDE maker;
        OpenNewRepository(maker, bin, dir);
        TfrmProgress progress;
        TfrmDataimporter content(maker, progress);
        LabelMaintenance labels(maker);
        LoadSamplePortfolio(content, labels, source, temp.path());
        maker.CloseAll();
    }
    WriteSetting(Setting::DBPath, dir);

    // The windows as the program makes them.
    TDM_BDE dm;
    ShowcaseWindows windows(dm, bin + QStringLiteral("/quorvane"), QStringList{});
    TfrmQuorvaneMain& main = windows.main;
    TfrmRootSelect& rootSelect = windows.rootSelect;
    // Declared after the windows, so it is destroyed before the main window and the data module it
    // refers to.
    TfrmNewRelation newRelation(dm, main.View(), &main);
    TNewRelationCommands newRelationCommands(main, newRelation, rootSelect, windows.labels);
    main.setGeometry(0, 0, 1100, 760);
    main.show();

    TTreePanel& panel = *main.TreePanel();
    TRelationTree& tree = main.Tree();
    // Runs once the event loop is up, since app.exit() has no effect before app.exec(). The
    // captured references stay valid because main() is waiting in exec() meanwhile.
    QTimer::singleShot(300, &main, [&] {
        const int type = dm.ParadoxDB()
                             .SelectValue(QStringLiteral("select Source_Type from QuorvaneBaseDB where "
                                                         "Source_Name = 'ACCT0100' limit 1"))
                             .toInt();
        // Has to come before the next line, which takes the root's rows from dm.QBaseDB_L2;
        // nothing else here prepares that query.
        rootSelect.SetRelationListFor(type, -1, -1, QStringLiteral("ACCT0100"));
        panel.AddRootFromRelationQuery(*dm.QBaseDB_L2, TRelationTree::RootMode::AllRows);
        TTreeNode* root = tree.Root(0);
        TTreeNode* calls = ChildNamed(tree, root, QStringLiteral("calls"));
        TTreeNode* target = calls ? calls->Child(0) : nullptr;
        if (!target) {
            // exit() only asks the event loop to end, so the return is needed to keep the rest
            // from using a null target.
            app.exit(1);
            return;
        }
        panel.SelectNode(target);
        panel.ShowNodeDetails(target);
        panel.EditTarget->setFocus();
        // Selects the old name so that the typed keys replace it instead of adding to it.
        panel.EditTarget->selectAll();
        QTest::keyClicks(panel.EditTarget, QStringLiteral("DATEUTIL2"));
        // Taken before the click on the modify button, so the picture shows the correction still
        // being edited.
        shoot(shots + QStringLiteral("/details-editing.png"));
        QTest::mouseClick(panel.BitBtnModifyNode, Qt::LeftButton);

        // The new relation at the group.
        const QModelIndex at = panel.Model()->IndexOf(calls);
        // Triggering an action moves no mouse, so the position is set by hand, to the middle of
        // the group's row in viewport coordinates.
        panel.TreeMousePos = panel.TreeViewMain->visualRect(at).center();
        // Armed before the action is triggered below, so the callback can fill and close the
        // window even if trigger() does not return while it is open.
        QTimer::singleShot(500, &newRelation, [&] {
            TIncCombo* targets = newRelation.IncCAddNew_TargetTypes;
            targets->setFocus();
            targets->lineEdit()->selectAll();
            QTest::keyClicks(targets->lineEdit(), QStringLiteral("Prog"));
            // Lets whatever the typed type has queued be handled before the target name is filled
            // in.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            newRelation.EditTargetNewRelation->selectAll();
            QTest::keyClicks(newRelation.EditTargetNewRelation, QStringLiteral("ACCT9999"));
            newRelation.ActAddRelation->trigger();
            shoot(shots + QStringLiteral("/new-relation-at-node.png"));
            // The relation was already added by the action above, so rejecting only closes the
            // window, and the new node can be looked up afterwards.
            newRelation.reject();
        });
        main.Act(QStringLiteral("ActAddRelationAtPosition"))->trigger();
        panel.SelectNode(ChildNamed(tree, calls, QStringLiteral("Program - ACCT9999")));
        shoot(shots + QStringLiteral("/node-after-insert.png"));
        app.exit(0);
    });
    const int status = app.exec();
    main.hide();
    return status;
}
