// Puts the root selection window and the limit window on screen over the sample portfolio and
// takes a screenshot of each (for looking at them, under xvfb). Not installed.
//
//   quorvane_tree_showcase <build dir> <source dir> <root shot> <limit shot>
//
// The shots are taken with ImageMagick's "import -window root" when it is there, else by Qt.
#include "import/core/LabelMaintenance.h"
#include "import/ui/Dataimporter.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/support/ShowcaseSupport.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RootSelect.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
void shoot(const QString& file)
{
    QApplication::processEvents();
    ShootScreen(file);
}

// Runs body and a screenshot once the modal window runs, then closes it.
void whileModal(QDialog& w, const QString& shot, const std::function<void()>& body)
{
    QTimer::singleShot(500, &w, [&w, shot, body] {
        body();
        QTimer::singleShot(300, &w, [&w, shot] {
            shoot(shot);
            w.reject();
        });
    });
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
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    const QString build = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString rootShot = QString::fromLocal8Bit(argv[3]);
    const QString limitShot = QString::fromLocal8Bit(argv[4]);
    QtDialogs dialogs;
    DialogsScope scope(&dialogs);

    QTemporaryDir temp;
    const QString dir = temp.path() + QStringLiteral("/repo");
    TDM_BDE dm;
    OpenNewRepository(dm, build, dir);

    // The sample portfolio with its labels, read as the content window reads it.
    {
        TfrmProgress progress;
        TfrmDataimporter content(dm, progress);
        LabelMaintenance labels(dm);
        LoadSamplePortfolio(content, labels, source, temp.path());
        dm.ReloadLookups();
    }

    // A stand-in for the main window's button the window opens below.
    QWidget main;
    main.setWindowTitle(QStringLiteral("Quorvane"));
    main.setGeometry(10, 10, 1240, 860);
    auto* button = new QPushButton(QStringLiteral("Select a root element "), &main);
    button->setGeometry(8, 8, 160, 26);
    main.show();

    TViewFilters view;
    TfrmRootSelect root(dm, view, &main);
    whileModal(root, rootShot, [&] {
        choose(root.IncCTypes, QStringLiteral("Prog"));
        root.EditSearchSource->setText(QStringLiteral("  bill"));
        root.DBGridTargets->setFocus();
    });
    root.ShowRootSelection(button);

    // The forward rows of a data structure with more than TooManyRelations items, as the tree
    // reads a relation group.
    Query* rows = dm.QBaseDB_L5;
    rows->SetSQL(QStringLiteral("select AutoKey,Source_Type,Source_Name,Relation,Target_type,Target_Name,"
                                "Target_Descr  from quorvanebasedb where Source_Name=:Source_Name   and "
                                "Source_Type = :Source_Type   and Relation = :Relation order by "
                                "Target_type,Target_Name"));
    const QSqlRecord row =
        dm.ParadoxDB()
            .SelectAll(QStringLiteral(
                "select Source_Type, Relation from QuorvaneBaseDB where Source_Name = 'CUST-CUSTOMER-MSG'"))
            .value(0);
    rows->SetParam(QStringLiteral("Source_Name"), QStringLiteral("CUST-CUSTOMER-MSG"));
    rows->SetParam(QStringLiteral("Source_Type"), row.value(0));
    rows->SetParam(QStringLiteral("Relation"), row.value(1));
    rows->Open();
    TfrmLimitSelection limit(dm, &main);
    limit.SetLimitPosition(main.mapToGlobal(QPoint(120, 160)));
    whileModal(limit, limitShot, [&] {
        TDBGridWithDrag* grid = limit.DBGridLimitSelection;
        for (int r : {2, 4, 5}) {
            const QRect cell =
                grid->visualRect(grid->model()->index(r, grid->horizontalHeader()->logicalIndex(1)));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
        QTest::keyClicks(limit.EditSearch, QStringLiteral("ccm2-u"));
    });
    limit.ChooseRows(*rows, QStringLiteral("Target_Name"));
    dm.CloseAll();
    return 0;
}
