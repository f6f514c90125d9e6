// Puts the main window on screen over a repository, makes a root of the first relation of an
// entity, asks "Find the way to ..." for a target and takes a screenshot of the window and of
// the tree with the chains found (for looking at them, under xvfb). Not installed.
//
//   quorvane_findway_showcase <repository> <from type> <from name> <to type> <to name>
//                             <window shot> <tree shot>
//
// Types are long names. The shots are taken with ImageMagick's "import -window root" when it is
// there, else by Qt.
#include "app/QuorvaneMain.h"
#include "app/TreeCommands.h"
#include "base/Settings.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "tests/app/ShowcaseWindows.h"
#include "tests/support/ShowcaseSupport.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/FindWay.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/IncCombo.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
void shoot(const QString& file)
{
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QTest::qWait(30);
    }
    ShootScreen(file);
}

void choose(TIncCombo* combo, const QString& text)
{
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
    QApplication::processEvents();
}
} // namespace

int main(int argc, char** argv)
{
    QuorvaneApplication app(argc, argv);
    if (argc < 8)
        return 2;
    const QString repo = QString::fromLocal8Bit(argv[1]);
    const QString fromType = QString::fromLocal8Bit(argv[2]);
    const QString fromName = QString::fromLocal8Bit(argv[3]);
    const QString toType = QString::fromLocal8Bit(argv[4]);
    const QString toName = QString::fromLocal8Bit(argv[5]);
    const QString windowShot = QString::fromLocal8Bit(argv[6]);
    const QString treeShot = QString::fromLocal8Bit(argv[7]);
    QTemporaryDir temp;
    SetSettingsFile(temp.filePath(QStringLiteral("settings.ini")));
    SetSettingsSection(QStringLiteral("LocationInfo"));
    QtDialogs dialogs;
    DialogsScope dialogsScope(&dialogs);

    TDM_BDE dm;
    ShowcaseWindows windows(dm, temp.filePath(QStringLiteral("quorvane")), {repo});
    TfrmQuorvaneMain& main = windows.main;
    TTreeCommands& treeCommands = windows.treeCommands;
    main.setGeometry(10, 10, 1300, 860);
    main.show();
    QApplication::processEvents();

    // The entity's first relation as a root, as "Add selected relation" makes it.
    Query& q = *dm.QBaseDB_L2;
    q.Close();
    q.SetSQL(
        QStringLiteral("select q.Target_type,q.Target_Name,q.AutoKey,q.Source_Type,q.Source_Name,q.Relation,"
                       "q.Target_Descr from quorvanebasedb q join Types_LDB t on t.Type_Code = q.Source_Type "
                       "where t.Type_LName = :t and q.Source_Name = :n order by q.Relation, q.Target_Name"));
    q.SetParam(QStringLiteral("t"), fromType);
    q.SetParam(QStringLiteral("n"), fromName);
    q.Open();
    TTreePanel& panel = *main.TreePanel();
    panel.AddRootFromRelationQuery(q, TRelationTree::RootMode::PathOnly);
    if (!main.Tree().HasNodes())
        return 1;
    panel.SelectNode(main.Tree().Root(0));

    TfrmFindWay& w = treeCommands.FindWayWindow();
    QTimer::singleShot(300, &w, [&] {
        choose(w.IncCTargetType, toType);
        QTest::qWait(200);
        choose(w.IncCTargetName, toName);
        w.CheckBoxAllChains->setChecked(true);
        shoot(windowShot);
        w.BitBtnFind->click();
    });
    main.Act(QStringLiteral("ActFindWay"))->trigger();
    panel.TreeViewMain->setFocus();
    shoot(treeShot);
    dm.CloseAll();
    return 0;
}
