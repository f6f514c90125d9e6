#include "app/ImpactCommands.h"
#include "app/QuorvaneMain.h"
#include "impact/ui/ImpactAnalysis.h"
#include "impact/ui/ImpactPictureView.h"
#include "import/core/RelationAdder.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeNode.h"
#include "tree/core/TreeWalk.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

// The program's windows with the impact window and its commands, on a repository of
// programs calling each other (MAIN calls A and B, A calls B and uses the copybook REC, B
// calls MAIN) and MAIN in the tree as a root with its relations.
struct ImpactProgram : ProgramWindows
{
    std::unique_ptr<TfrmLimitSelection> limit;
    std::unique_ptr<TfrmImpactAnalysis> window;
    std::unique_ptr<TImpactCommands> commands;

    ImpactProgram()
    {
        limit = std::make_unique<TfrmLimitSelection>(*dm, main.get());
        window = std::make_unique<TfrmImpactAnalysis>(*dm, progress, main.get());
        commands = std::make_unique<TImpactCommands>(*main, *window, *limit);
        main->show();
        Engine& db = dm->ParadoxDB();
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, 'PGM', 'Program'), "
                "(2, 'CPY', 'Copybook')");
        db.Exec(
            "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (1, 1, 'CALL', 'calls', 'called by'), (2, 1, 'USES', 'uses', 'used "
            "by')");
        int key = 0;
        for (const char* row : {"1 MAIN 1 1 A", "1 MAIN 1 1 B", "1 A 1 1 B", "1 A 2 2 REC", "1 B 1 1 MAIN"}) {
            const QStringList f = QString::fromLatin1(row).split(' ');
            db.Exec("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                    "Target_Name) values (:h, :st, :sn, :r, :tt, :tn)",
                    {{"h", QString::number(++key)},
                     {"st", f[0].toInt()},
                     {"sn", f[1]},
                     {"r", f[2].toInt()},
                     {"tt", f[3].toInt()},
                     {"tn", f[4]}});
        }
        dm->ReloadLookups();
        root = AddAllRelatedRoot(main->Tree(), *dm, 1, "MAIN");
    }
    ~ImpactProgram() { main->hide(); }

    TTreePanel& panel() { return *main->TreePanel(); }
    // The forward group "calls" under the root.
    TTreeNode* callsGroup() const { return root->Child(0); }
    // Runs check while the modal window is open, then closes it.
    void whileOpen(QDialog* dialog, const std::function<void()>& check)
    {
        QTimer::singleShot(0, dialog, [dialog, check] {
            check();
            dialog->reject();
        });
    }
    QStringList checkedLabels(QListWidget* list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << QStringLiteral("%1%2").arg(list->item(i)->checkState() == Qt::Checked ? "+" : "-",
                                              list->item(i)->text());
        return out;
    }

    TTreeNode* root = nullptr;
};

// Runs check once the widget is on screen (a modal window opened after another closed).
void whenShown(QWidget* widget, const std::function<void()>& check)
{
    auto* poll = new QTimer(widget);
    QObject::connect(poll, &QTimer::timeout, widget, [poll, widget, check] {
        if (!widget->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        check();
    });
    poll->start(10);
}

class tst_ImpactCommands : public QObject
{
    Q_OBJECT

private slots:
    void noNodeSelected();
    void runFromAGroupUsesItsEntity();
    void filtersReachTheRun();
    void depthFirstWalkIsRemembered();
    void severalSubnodesWriteTheirFiles();
    void writesAfterAWalkBesideAnotherProgram();
};

void tst_ImpactCommands::noNodeSelected()
{
    ImpactProgram p;
    p.main->ClearTree();
    p.main->Act("ActImpactAnal")->trigger();
    QCOMPARE(p.main->MyStB->text(), QStringLiteral("No node seleceted!"));
    QVERIFY(!p.window->isVisible());
}

void tst_ImpactCommands::runFromAGroupUsesItsEntity()
{
    ImpactProgram p;
    QVERIFY(p.root);
    p.panel().SelectNode(p.callsGroup());
    const QString folder = p.env.path("out");
    QDir().mkpath(folder);
    bool checked = false;
    p.whileOpen(p.window.get(), [&] {
        TfrmImpactAnalysis& w = *p.window;
        QCOMPARE(w.GBImpactAnal->title(), QStringLiteral("Impact analysis of Program MAIN"));
        QVERIFY(w.RadioButtonBWD->isChecked());
        QVERIFY(!w.GroupBoxTypes->isVisible());
        QCOMPARE(p.checkedLabels(w.CheckListBoxRelations), (QStringList{"+called by", "+used by"}));
        w.RadioButtonFWD->click();
        QVERIFY(w.GroupBoxTypes->isVisible());
        QCOMPARE(p.checkedLabels(w.CheckListBoxTypes), (QStringList{"+Copybook", "+Program"}));
        QCOMPARE(p.checkedLabels(w.CheckListBoxRelations), (QStringList{"+calls", "+uses"}));
        QVERIFY(w.BtnStart->isVisible());
        QVERIFY(!w.BtnSaveToFile->isVisible());
        w.BtnStart->click();
        QCOMPARE(w.PageControlImpactOutput->currentWidget(), w.TabSheetXML);
        QVERIFY(TfrmImpactAnalysis::ViewText(w.FrameSimpleViewerXML)
                    .startsWith("<Impact_tree Direction=\"Forwards\" Depth=\"5\">"));
        QCOMPARE(TfrmImpactAnalysis::ViewText(w.FrameSimpleViewerCSV),
                 QStringLiteral("Distance;Relation;EntityType;EntityName;UseCount\n0;;Program;MAIN;1;\n"
                                "1;calls;Program;A;2;\n1;calls;Program;B;3;\n2;uses;Copybook;REC;1;\n"
                                "2;calls;Program;MAIN;1;"));
        QVERIFY(!w.BtnStart->isVisible());
        QVERIFY(w.BtnSaveToFile->isVisible());
        QVERIFY(!w.BtnClipBoard->isVisible()); // the XML page is active
        // The tree from the document, with its reference captions.
        QTreeWidgetItem* top = w.TreeViewImpact->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("Forwards impact tree"));
        QCOMPARE(top->child(0)->text(0), QStringLiteral("Program - MAIN"));
        QCOMPARE(top->child(0)->child(0)->text(0), QStringLiteral("calls"));
        // B is referenced by A and by MAIN met again.
        QCOMPARE(top->child(0)->child(0)->child(1)->text(0),
                 QStringLiteral("Program - B  << Referenced 3 times , id = 3 <<"));
        // The result tree printed with the walk report: without a printer, into a PDF.
        w.PageControlImpactOutput->setCurrentWidget(w.TabSheetTreeView);
        QVERIFY(w.BitBtnPrintTree->isVisible());
        p.dialogs.expectSaveFile(folder + "/tree.pdf");
        w.BitBtnPrintTree->click();
        QVERIFY_DIALOGS(p.dialogs);
        QFile pdf(folder + "/tree.pdf");
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        // Saved from the CSV page as CSV under the proposed name; copied as the file form.
        w.PageControlImpactOutput->setCurrentWidget(w.TabSheetCSV);
        QVERIFY(w.BtnClipBoard->isVisible());
        p.dialogs.expectSaveFile(folder + "/MAIN_Impact_FWD.csv");
        w.BtnSaveToFile->click();
        QVERIFY_DIALOGS(p.dialogs);
        QFile csv(folder + "/MAIN_Impact_FWD.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readAll().startsWith(
            "Distance;Relation;EntityType;EntityName;UseCount\r\n0;;Program;MAIN;1\r\n"));
        w.BtnClipBoard->click();
        QCOMPARE(QGuiApplication::clipboard()->text().count("\r\n"), 6);
        // The picture: one node per entity, the start once though it is met again.
        w.PageControlImpactOutput->setCurrentWidget(w.TabSheetPicture);
        QVERIFY(w.PictureView->HasPicture());
        QCOMPARE(w.LabelPicture->text(), QStringLiteral("4 entities"));
        p.dialogs.expectSaveFile(folder + "/MAIN_Impact_FWD.dot", 1);
        w.BtnSaveToFile->click();
        QVERIFY_DIALOGS(p.dialogs);
        QFile dot(folder + "/MAIN_Impact_FWD.dot");
        QVERIFY(dot.open(QIODevice::ReadOnly));
        // Every relation walked once: MAIN's two calls (drawn once though MAIN is met again), A's
        // call of B and use of REC, B's call of MAIN.
        QCOMPARE(dot.readAll().count(" -> "), 5);
        checked = true;
    });
    p.main->Act("ActImpactAnal")->trigger();
    QVERIFY(checked);
    // The group's entity became the selected node.
    QCOMPARE(p.panel().SelectedNode(), p.root);
    // Opened again: showing empties the viewers, the tree and the direction stay.
    p.whileOpen(p.window.get(), [&] {
        QVERIFY(TfrmImpactAnalysis::ViewText(p.window->FrameSimpleViewerCSV).isEmpty());
        QCOMPARE(p.window->TreeViewImpact->topLevelItemCount(), 1);
        QVERIFY(p.window->RadioButtonFWD->isChecked());
        QVERIFY(p.window->BtnStart->isVisible());
    });
    p.main->Act("ActImpactAnal")->trigger();
}

void tst_ImpactCommands::filtersReachTheRun()
{
    ImpactProgram p;
    p.panel().SelectNode(p.root);
    p.whileOpen(p.window.get(), [&] {
        TfrmImpactAnalysis& w = *p.window;
        w.RadioButtonFWD->click();
        // "uses" unchecked by a click on its label; the results were cleared by it.
        QListWidget* relations = w.CheckListBoxRelations;
        const QRect uses = relations->visualItemRect(relations->item(1));
        QTest::mouseClick(relations->viewport(), Qt::LeftButton, {}, QPoint(40, uses.center().y()));
        QCOMPARE(p.checkedLabels(relations), (QStringList{"+calls", "-uses"}));
        w.BtnStart->click();
        QVERIFY(!TfrmImpactAnalysis::ViewText(w.FrameSimpleViewerCSV).contains("REC"));
        // Reverse selection on the focused list; the change clears the results.
        relations->setFocus();
        w.ActReverseSelect->trigger();
        QCOMPARE(p.checkedLabels(relations), (QStringList{"-calls", "+uses"}));
        QVERIFY(TfrmImpactAnalysis::ViewText(w.FrameSimpleViewerCSV).isEmpty());
        QVERIFY(w.BtnStart->isVisible());
        // Without a focused check list the command says so.
        w.BtnStart->setFocus();
        w.ActSelectAll->trigger();
        QCOMPARE(w.MyStB->text(), QStringLiteral("Click on a checklistbox first to use this function!"));
    });
    p.main->Act("ActImpactAnal")->trigger();
}

void tst_ImpactCommands::depthFirstWalkIsRemembered()
{
    ImpactProgram p;
    p.panel().SelectNode(p.root);
    QString complete, depthFirst;
    p.whileOpen(p.window.get(), [&] {
        TfrmImpactAnalysis& w = *p.window;
        auto* box = w.findChild<QCheckBox*>(QStringLiteral("CheckBoxDepthFirst"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Depth-first, as before"));
        QVERIFY(!box->isChecked());
        w.RadioButtonFWD->click();
        w.BtnStart->click();
        complete = TfrmImpactAnalysis::ViewText(w.FrameSimpleViewerXML);
        QVERIFY(!w.BtnStart->isVisible());
        box->click();
        QVERIFY(w.BtnStart->isVisible());
        w.BtnStart->click();
        depthFirst = TfrmImpactAnalysis::ViewText(w.FrameSimpleViewerXML);
    });
    p.main->Act("ActImpactAnal")->trigger();
    // The depth-first walk meets B from A before B's element is made and shows no reference
    // for it; the complete walk does.
    QCOMPARE(depthFirst.count(QStringLiteral("Ref=")), 2);
    QCOMPARE(complete.count(QStringLiteral("Ref=")), 3);
    QVERIFY(complete.contains(QStringLiteral("<Program Name=\"B\" Ref=\"3\" Distance=\"2\"/>")));
    // The next window (the next start of the program) has the box as it was left.
    TfrmImpactAnalysis again(*p.dm, p.progress, p.main.get());
    QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("CheckBoxDepthFirst"))->isChecked());
}

void tst_ImpactCommands::severalSubnodesWriteTheirFiles()
{
    ImpactProgram p;
    TTreePanel& panel = p.panel();
    const QRect rect = panel.TreeViewMain->visualRect(panel.Model()->IndexOf(p.callsGroup()));
    panel.TreeMousePos = rect.center();
    const QString folder = p.env.path("many");
    QDir().mkpath(folder);
    // The limit window: all targets; then the impact window: start.
    QTimer::singleShot(0, p.limit.get(), [&] {
        p.limit->ActDsplAllExecute();
        whenShown(p.window.get(), [&] {
            TfrmImpactAnalysis& w = *p.window;
            QVERIFY(w.GroupBoxSelectForImpactAnalyse->isVisible());
            QVERIFY(w.RadioButtonFWD->isChecked());
            QVERIFY(!w.RadioButtonBWD->isEnabled());
            QCOMPARE(p.checkedLabels(w.CheckListBoxSelectForImpactAnalyse),
                     (QStringList{"+Program=A", "+Program=B"}));
            p.dialogs.expectSaveFile(folder + "/anything.xml");
            w.BtnStart->click();
            QVERIFY_DIALOGS(p.dialogs);
            QCOMPARE(p.checkedLabels(w.CheckListBoxSelectForImpactAnalyse),
                     (QStringList{"-Program=A", "-Program=B"}));
            w.reject();
        });
    });
    p.main->Act("ActImpactMany")->trigger();
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"A_Impact_FWD.csv", "A_Impact_FWD.xml", "B_Impact_FWD.csv", "B_Impact_FWD.xml"}));
}

// A walk in the impact window leaves no read open: after another program wrote, this one
// writes from the current state.
void tst_ImpactCommands::writesAfterAWalkBesideAnotherProgram()
{
    ImpactProgram p;
    p.panel().SelectNode(p.root);
    QString walked;
    p.whileOpen(p.window.get(), [&] {
        p.window->BtnStart->click();
        walked = TfrmImpactAnalysis::ViewText(p.window->FrameSimpleViewerCSV);
    });
    p.main->Act("ActImpactAnal")->trigger();
    QVERIFY(walked.contains("Program;A"));
    QVERIFY(!p.dm->ParadoxDB().HoldsSnapshot());
    QCOMPARE(p.otherProgramAdds("EXT1"), QStringLiteral("0"));
    QCOMPARE(RelationAdder(*p.dm, nullptr).Add({"PGM", "MAIN", "CALL", "PGM", "C", ""}),
             RelationAdder::Result::Inserted);
    QCOMPARE(p.dm->ParadoxDB().SelectValue("select count(*) from QuorvaneBaseDB").toInt(), 7);
}

QTEST_MAIN(tst_ImpactCommands)
#include "tst_ImpactCommands.moc"
