/*
 * Opens the real impact window on a small seeded repository, works its buttons, lists and spin box
 * as a user would, and checks texts, button states and geometry. The tests build an ImpactWindow
 * and hand whileOpen a lambda, which runs inside the modal event loop and after which the window
 * closes. What a user does during a run is played from the hooks of HookedProgress, called
 * synchronously from the walk. The window for a single entity opens set to backwards, where MAIN
 * has no results, so tests that need some first click RadioButtonFWD.
 */
#include "impact/ui/ImpactAnalysis.h"
#include "impact/ui/ImpactPictureView.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/Progress.h"
#include "widgets/SourceView.h"

#include <QAction>
#include <QDir>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSvgItem>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// The progress window with a hook at each step of a walk's own bar, where a user's clicks
// come in while a run goes on.
class HookedProgress : public TfrmProgress
{
public:
    // The base class goes first, so a hook sees the state it leaves behind;
    // progressAtTheStopButton reads the position of the progress window there.
    void BeginSubProgress(int count, const QString& caption) override
    {
        TfrmProgress::BeginSubProgress(count, caption);
        if (onBegin)
            onBegin();
    }
    void StepSubProgress() override
    {
        TfrmProgress::StepSubProgress();
        if (onStep)
            onStep();
    }
    // Left empty unless a test sets them, and calling an empty std::function throws, hence the
    // conditions above.
    std::function<void()> onBegin;
    std::function<void()> onStep;
};

// The impact window on a repository of programs: MAIN calls A, B and C and uses the copybook
// REC; A calls A1, B calls B1, C calls C1.
struct ImpactWindow
{
    // Members are destroyed in reverse order: window goes first, while the data module and the
    // progress window it was built with still exist. It has to stay last.
    TestRepository repo;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    HookedProgress progress;
    std::unique_ptr<TfrmImpactAnalysis> window;

    explicit ImpactWindow(const QStringList& extraRows = {})
    {
        Engine& db = repo.db();
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, 'PGM', 'Program'), "
                "(2, 'CPY', 'Copybook')");
        db.Exec(
            "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (1, 1, 'CALL', 'calls', 'called by'), (2, 1, 'USES', 'uses', 'used "
            "by')");
        // Source type, source name, relation, target type, target name, split at spaces, so a name
        // cannot contain one. Relation 2 leads to type 2, the copybook.
        QStringList rows{"1 MAIN 1 1 A", "1 MAIN 1 1 B", "1 MAIN 1 1 C", "1 MAIN 2 2 REC",
                         "1 A 1 1 A1",   "1 B 1 1 B1",   "1 C 1 1 C1"};
        rows << extraRows;
        int key = 0;
        db.Exec("begin");
        for (const QString& row : rows) {
            const QStringList f = row.split(' ');
            db.Exec("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                    "Target_Name) values (:h, :st, :sn, :r, :tt, :tn)",
                    {{"h", QString::number(++key)},
                     {"st", f[0].toInt()},
                     {"sn", f[1]},
                     {"r", f[2].toInt()},
                     {"tt", f[3].toInt()},
                     {"tn", f[4]}});
        }
        db.Exec("commit");
        // The lookups are reloaded after the types and relations are written and before the window
        // is built, so that it finds them.
        repo.dm->ReloadLookups();
        window = std::make_unique<TfrmImpactAnalysis>(*repo.dm, progress);
    }

    // Runs check while the modal window is open for MAIN, then closes it.
    void whileOpen(bool several, const std::function<void()>& check)
    {
        // The timer has to be set before OpenImpactWindow, which does not return while the window
        // is open; it fires in that window's own event loop. A failed check leaves only the check
        // function, so reject is still called and the test does not hang.
        QTimer::singleShot(0, window.get(), [this, check] {
            check();
            window->reject();
        });
        window->OpenImpactWindow(several, 1, QStringLiteral("MAIN"), QPoint(20, 20));
    }
    static QStringList checks(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << QStringLiteral("%1%2").arg(list->item(i)->checkState() == Qt::Checked ? "+" : "-",
                                              list->item(i)->text());
        return out;
    }
    // A user's click on the label of a check list's item.
    static void clickItem(QListWidget* list, int row)
    {
        // The rectangle is in viewport coordinates, so the click is sent to the viewport and not
        // to the list itself.
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, r.center().y()));
    }
    // What a start pressed during a run may come as: a click, the action, the handler.
    void forceStart()
    {
        // Qt ignores a click() on a disabled button and a trigger() on a disabled action. The
        // direct call passes by both, so there the handler itself has to refuse.
        window->BtnStart->click();
        window->ActStartAnal->trigger();
        window->ActStartAnalExecute();
    }
    QString csv() const { return TfrmImpactAnalysis::ViewText(window->FrameSimpleViewerCSV); }
};

// The run's buttons while it goes on: Stop shown, Start neither shown nor enabled.
QString runButtons(const TfrmImpactAnalysis& w)
{
    return QStringLiteral("stop %1, start %2 %3")
        .arg(w.BtnStop->isVisible() ? "shown" : "hidden", w.BtnStart->isVisible() ? "shown" : "hidden",
             w.BtnStart->isEnabled() && w.ActStartAnal->isEnabled() ? "enabled" : "disabled");
}

const QString Running = QStringLiteral("stop shown, start hidden disabled");

} // namespace

class tst_ImpactAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void severalEntitiesRunRefusesAStart();
    void checkChangeDuringASingleRun();
    void viewerLabelFollowsTheRun();
    void opensWideEnoughForItsTabs();
    void progressAtTheStopButton();
    void wheelOverTheResultTexts_data();
    void wheelOverTheResultTexts();
    void checkListItemHeight();
    void largePictureOpensReadable();
};

void tst_ImpactAnalysis::severalEntitiesRunRefusesAStart()
{
    ImpactWindow p;
    const QString folder = p.repo.env.path("many");
    QVERIFY(QDir().mkpath(folder));
    p.window->SetSelectedEntities({{1, "Program=A", true}, {1, "Program=B", true}, {1, "Program=C", true}});
    QStringList seen;
    bool forced = false;
    p.progress.onStep = [&] {
        TfrmImpactAnalysis& w = *p.window;
        QListWidget* entities = w.CheckListBoxSelectForImpactAnalyse;
        // Recorded at every step before anything else is done, so the list shows the order of the
        // entities and, by its length, that no other run slipped in.
        seen << QStringLiteral("%1: %2").arg(w.ImpactEngine().StartName, runButtons(w));
        // Acts once, at the first step of B. forced is set before the clicks, so a start that did
        // get through would not come in here again.
        if (forced || w.ImpactEngine().StartName != QLatin1String("B"))
            return;
        // A done and unchecked by the run; the user checks it again, for the next run, and
        // unchecks a relation; then a start is forced.
        forced = true;
        QCOMPARE(ImpactWindow::checks(entities), (QStringList{"-Program=A", "+Program=B", "+Program=C"}));
        ImpactWindow::clickItem(entities, 0);
        ImpactWindow::clickItem(w.CheckListBoxRelations, 1);
        p.forceStart();
        seen << QStringLiteral("forced: %1").arg(runButtons(w));
    };
    p.whileOpen(true, [&] {
        TfrmImpactAnalysis& w = *p.window;
        p.dialogs.expectSaveFile(folder + "/anything.xml");
        w.BtnStart->click();
        QVERIFY_DIALOGS(p.dialogs);
        QVERIFY(forced);
        QCOMPARE(seen, (QStringList{"A: " + Running, "A: " + Running, "B: " + Running, "forced: " + Running,
                                    "B: " + Running, "C: " + Running, "C: " + Running}));
        // A stays checked for the next run; the run analysed B and C with both relations.
        QCOMPARE(ImpactWindow::checks(w.CheckListBoxSelectForImpactAnalyse),
                 (QStringList{"+Program=A", "-Program=B", "-Program=C"}));
        QCOMPARE(ImpactWindow::checks(w.CheckListBoxRelations), (QStringList{"+calls", "-uses"}));
        QVERIFY(!w.BtnStop->isVisible());
        QVERIFY(w.BtnStart->isVisible());
        QVERIFY(w.BtnStart->isEnabled());
        // The run of several entities shows its list, not the empty result pages.
        QCOMPARE(w.PageControlImpactOutput->currentWidget(), w.TabSheetRelationsAndTypes);
    });
    // Two files per entity, and FWD in their names although no direction was clicked: the run of
    // several entities goes forwards here, unlike the first run of a single one.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"A_Impact_FWD.csv", "A_Impact_FWD.xml", "B_Impact_FWD.csv", "B_Impact_FWD.xml",
                          "C_Impact_FWD.csv", "C_Impact_FWD.xml"}));
}

void tst_ImpactAnalysis::checkChangeDuringASingleRun()
{
    ImpactWindow p;
    QStringList seen;
    int steps = 0;
    p.progress.onStep = [&] {
        TfrmImpactAnalysis& w = *p.window;
        // Counts on the walk's order, MAIN first and then A. Acting at one step alone keeps a
        // later step from checking the relation again.
        if (++steps != 2)
            return;
        // A's walk has begun: the user unchecks "uses", then starts; a start from the program
        // itself comes straight to the engine.
        ImpactWindow::clickItem(w.CheckListBoxRelations, 1);
        seen << runButtons(w);
        p.forceStart();
        // The count is taken before and after the two direct calls; a difference of 0 means that
        // they left it as it was. It is unsigned, so a loss would show as a huge number and not
        // pass either.
        const size_t results = w.ImpactEngine().Results.size();
        w.ImpactEngine().RunForward();
        w.ImpactEngine().RunBackward();
        seen << runButtons(w) << QString::number(w.ImpactEngine().Results.size() - results);
    };
    p.whileOpen(false, [&] {
        TfrmImpactAnalysis& w = *p.window;
        w.RadioButtonFWD->click();
        w.UpDownImpactLevels->setValue(2);
        w.BtnStart->click();
        QCOMPARE(seen, (QStringList{Running, Running, "0"}));
        // The run went on with the checks it began with and shows its results.
        QCOMPARE(p.csv(),
                 QStringLiteral("Distance;Relation;EntityType;EntityName;UseCount\n0;;Program;MAIN;1;\n"
                                "1;calls;Program;A;1;\n1;calls;Program;B;1;\n1;calls;Program;C;1;\n"
                                "1;uses;Copybook;REC;1;\n2;calls;Program;A1;1;\n2;calls;Program;B1;1;\n"
                                "2;calls;Program;C1;1;"));
        QVERIFY(!w.BtnStop->isVisible());
        QVERIFY(w.BtnSaveToFile->isVisible());
        // The change waits for the next run, which Start is there for.
        QVERIFY(w.BtnStart->isVisible());
        QVERIFY(w.BtnStart->isEnabled());
        // Past 2, so the hook does nothing in the next run, whatever count the first one reached.
        steps = 100;
        w.BtnStart->click();
        QVERIFY(!p.csv().contains("REC"));
        QVERIFY(!w.BtnStart->isVisible());
        // Between runs a change clears the results as before.
        ImpactWindow::clickItem(w.CheckListBoxRelations, 1);
        QVERIFY(p.csv().isEmpty());
        QVERIFY(w.BtnStart->isVisible());
    });
}

void tst_ImpactAnalysis::viewerLabelFollowsTheRun()
{
    ImpactWindow p;
    p.whileOpen(false, [&] {
        TfrmImpactAnalysis& w = *p.window;
        QLabel* xml = w.FrameSimpleViewerXML->LabelPosition;
        QLabel* csv = w.FrameSimpleViewerCSV->LabelPosition;
        // Backwards nothing reaches MAIN: the CSV has its header and the start's row, 2 lines.
        w.BtnStart->click();
        QCOMPARE(xml->text(), QStringLiteral("Line 1 of 3 in MAIN_Impact_BWD "));
        QCOMPARE(csv->text(), QStringLiteral("Line 1 of 2 in MAIN_Impact_Csv_BWD "));
        w.RadioButtonFWD->click();
        QVERIFY(csv->text().isEmpty());
        w.UpDownImpactLevels->setValue(1);
        w.BtnStart->click();
        // One level forwards gives MAIN and 4 entities, which with the header make 6 CSV lines.
        // The XML has 4 lines to open and close the root and MAIN, 4 for the entities and 2 for
        // each of the groups calls and uses, 12 in all.
        QCOMPARE(xml->text(), QStringLiteral("Line 1 of 12 in MAIN_Impact_FWD "));
        QCOMPARE(csv->text(), QStringLiteral("Line 1 of 6 in MAIN_Impact_Csv_FWD "));
        ImpactWindow::clickItem(w.CheckListBoxRelations, 1);
        QVERIFY(xml->text().isEmpty());
        QVERIFY(csv->text().isEmpty());
    });
}

void tst_ImpactAnalysis::opensWideEnoughForItsTabs()
{
    ImpactWindow p;
    p.whileOpen(false, [&] {
        QTabBar* tabs = p.window->PageControlImpactOutput->tabBar();
        const int last = tabs->count() - 1;
        // Makes sure that the tab measured at the right end is the Picture page. A scrolled bar
        // would push tab 0 past the left edge, so both ends of the row are checked.
        QCOMPARE(tabs->tabText(last), QStringLiteral("Picture"));
        // Every tab lies whole inside the bar: no scroll arrows needed.
        QVERIFY2(tabs->tabRect(last).right() <= tabs->width() && tabs->tabRect(0).left() >= 0,
                 qPrintable(QStringLiteral("tabs %1 wide in a bar of %2")
                                .arg(tabs->sizeHint().width())
                                .arg(tabs->width())));
    });
}

void tst_ImpactAnalysis::progressAtTheStopButton()
{
    ImpactWindow p;
    QStringList placed;
    p.progress.onBegin = [&] {
        const TfrmImpactAnalysis& w = *p.window;
        // The lower left corner of Stop in screen coordinates, which is also what pos() of a
        // top-level window is given in.
        const QPoint corner = w.BtnStop->mapToGlobal(QPoint(0, w.BtnStop->height()));
        placed << (p.progress.pos() == corner ? QStringLiteral("at the corner")
                                              : QStringLiteral("at %1,%2, not %3,%4")
                                                    .arg(p.progress.x())
                                                    .arg(p.progress.y())
                                                    .arg(corner.x())
                                                    .arg(corner.y()));
    };
    p.whileOpen(false, [&] {
        p.window->BtnStart->click(); // backwards: MAIN is the target of nothing, one step
        QVERIFY(placed.isEmpty());
        p.window->RadioButtonFWD->click();
        p.window->UpDownImpactLevels->setValue(1);
        p.window->BtnStart->click();
        QCOMPARE(placed, QStringList{"at the corner"});
    });
}

void tst_ImpactAnalysis::wheelOverTheResultTexts_data()
{
    QTest::addColumn<bool>("xml");
    QTest::newRow("XML") << true;
    QTest::newRow("CSV") << false;
}

void tst_ImpactAnalysis::wheelOverTheResultTexts()
{
    QFETCH(bool, xml);
    ImpactWindow p;
    p.whileOpen(false, [&] {
        TfrmImpactAnalysis& w = *p.window;
        w.RadioButtonFWD->click();
        w.BtnStart->click();
        w.PageControlImpactOutput->setCurrentWidget(xml ? w.TabSheetXML : w.TabSheetCSV);
        TSourceView* text = (xml ? w.FrameSimpleViewerXML : w.FrameSimpleViewerCSV)->RichEditSourceView;
        QVERIFY(text->LineCount() > 4);
        auto wheel = [text](int delta) {
            // 120 is one notch of a wheel, in eighths of a degree. The event goes straight to the
            // viewport, and being accepted means that it is not passed on to the parent widgets.
            const QPointF at(20, 10);
            QWheelEvent e(at, text->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(text->viewport(), &e);
            return e.isAccepted();
        };
        QVERIFY(wheel(-120));
        QVERIFY(wheel(-120));
        QVERIFY(wheel(-120));
        // Caret lines count from 0 and a notch moves the caret by one line: 1, 2, 3, then back to
        // 2.
        QCOMPARE(text->CaretLine(), 3);
        QVERIFY(wheel(120));
        QCOMPARE(text->CaretLine(), 2);
        QCOMPARE(text->verticalScrollBar()->value(), 0); // the caret moved, the page did not scroll
    });
}

void tst_ImpactAnalysis::checkListItemHeight()
{
    // A small font, whose text is lower than a check box.
    const QFont before = QApplication::font();
    // Restores the font also when a check returns early. before is captured by reference and must
    // stay declared ahead of the guard.
    auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    QFont small = before;
    small.setPixelSize(7);
    // Set before the window is built, so its lists have the small font from the start.
    QApplication::setFont(small);
    ImpactWindow p;
    p.whileOpen(false, [&] {
        TfrmImpactAnalysis& w = *p.window;
        w.RadioButtonFWD->click();
        // The height of one line of text. A row that made room for the whole check box would be
        // higher than this.
        const int height = QFontMetrics(w.CheckListBoxRelations->font())
                               .size(Qt::TextSingleLine, QStringLiteral("Wg"))
                               .height();
        for (QListWidget* list : {w.CheckListBoxTypes, w.CheckListBoxRelations}) {
            QVERIFY(list->count() >= 2);
            for (int i = 0; i < list->count(); ++i)
                QCOMPARE(list->visualItemRect(list->item(i)).height(), height);
        }
    });
}

void tst_ImpactAnalysis::largePictureOpensReadable()
{
    // MAIN calls 400 more programs besides A, B and C.
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("1 MAIN 1 1 P%1").arg(i, 3, 10, QLatin1Char('0'));
    ImpactWindow p(many);
    p.window->ImpactEngine().MaxImpactSize = 1000;
    p.whileOpen(false, [&] {
        TfrmImpactAnalysis& w = *p.window;
        w.RadioButtonFWD->click();
        w.UpDownImpactLevels->setValue(1);
        w.BtnStart->click();
        w.PageControlImpactOutput->setCurrentWidget(w.TabSheetPicture);
        QVERIFY(w.PictureView->HasPicture());
        // MAIN, A, B, C, REC and the 400 more make 405, which is below the 1000 set above.
        QCOMPARE(w.LabelPicture->text(), QStringLiteral("405 entities"));
        // At its own size, the start entity's box inside the window near its left edge.
        QCOMPARE(w.PictureView->Zoom(), 1.0);
        // value(0) gives null for an empty scene and the cast gives null for an item of another
        // kind, so one QVERIFY covers both.
        const auto* svg = qgraphicsitem_cast<QGraphicsSvgItem*>(w.PictureView->scene()->items().value(0));
        QVERIFY(svg);
        QSvgRenderer* renderer = svg->renderer();
        QVERIFY(renderer->elementExists(QStringLiteral("node1")));
        const QRectF box = renderer->viewBoxF();
        // boundsOnElement leaves out the transforms of the enclosing groups, so they are applied
        // here.
        const QRectF bounds = renderer->transformForElement(QStringLiteral("node1"))
                                  .mapRect(renderer->boundsOnElement(QStringLiteral("node1")));
        // From SVG units to item units: a view box 300 wide drawn 400 wide gives 4 / 3, and a box
        // 30 units from its left edge lies at 40 in the item. The width alone sets the factor for
        // both directions, so the picture must be drawn with its proportions kept.
        const double scale = svg->boundingRect().width() / box.width();
        const QRectF inItem((bounds.left() - box.left()) * scale, (bounds.top() - box.top()) * scale,
                            bounds.width() * scale, bounds.height() * scale);
        // From item to scene to viewport, so zoom and scroll position are taken into account.
        const QRect inView = w.PictureView->mapFromScene(svg->mapToScene(inItem)).boundingRect();
        QVERIFY2(w.PictureView->viewport()->rect().contains(inView),
                 qPrintable(QStringLiteral("start at %1,%2 %3x%4 in %5x%6")
                                .arg(inView.x())
                                .arg(inView.y())
                                .arg(inView.width())
                                .arg(inView.height())
                                .arg(w.PictureView->viewport()->width())
                                .arg(w.PictureView->viewport()->height())));
        // Fit to window shows the whole, smaller.
        w.BtnFitPicture->click();
        QVERIFY(w.PictureView->Zoom() < 0.5);
    });
}

QTEST_MAIN(tst_ImpactAnalysis)
#include "tst_ImpactAnalysis.moc"
