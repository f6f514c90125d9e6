/*
 * Drives the modal root selection window with keys, clicks and wheel events, and compares its
 * combos, grids, status line and result with a small repository. A test builds a Window and hands
 * show() a body, which runs inside the modal loop; results and query positions that must outlast
 * the window are checked after show() returns. The choice of type, relation and target decides the
 * source list, and the current source row decides the relation list. Grid and query are often both
 * compared, since they must stand on the same record.
 */
#include "base/Configuration.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/tree/RootSelectionFixture.h"
#include "tree/ui/RootSelect.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

// The root selection window over the small repository, below a button of a stand-in main
// window, driven through its controls.
struct Window
{
    // The order of the members matters. They are built from top to bottom, so the repository and
    // the main window exist before w takes them. They are destroyed from bottom to top, so w is
    // gone before main; a parent destroyed first would delete w, which isn't on the heap.
    RootSelectionRepository r;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    QWidget main;
    // Owned by main through the parent, so it needs no delete.
    QPushButton* button = new QPushButton(QStringLiteral("Select a root element "), &main);
    TfrmRootSelect w{r.dm(), r.view, &main};

    explicit Window(const TViewFilters& view = {}, const Configuration& c = Configuration())
    {
        // Set after w was constructed but before any showing.
        r.view = view;
        Configuration::SetCurrent(c);
        main.setGeometry(40, 40, 300, 200);
        button->setGeometry(10, 10, 150, 24);
        main.show();
    }
    // The current configuration outlives this object, so the defaults are put back; otherwise a
    // limit set by one test would reach the next.
    ~Window() { Configuration::SetCurrent(Configuration()); }

    // Both the object name and the type must match; findChild gives null when they don't.
    template <class T> T* find(const char* name) const { return w.findChild<T*>(QString::fromLatin1(name)); }
    TIncCombo* combo(const char* name) const { return find<TIncCombo>(name); }
    TDBGridWithDrag* grid(const char* name) const { return find<TDBGridWithDrag>(name); }
    QString status() const { return w.MyStB->shownText(); }

    // Shows the window below the button and runs body once it runs modally; closes it with
    // Cancel if body left it open. Returns the window's result.
    int show(const std::function<void()>& body = {})
    {
        // Queued because ShowRootSelection blocks: the call is only posted here and runs once the
        // window's event loop turns. Called directly, body would run before the window is open.
        QMetaObject::invokeMethod(
            &w,
            [this, body] {
                // The first filling of the combos is finished before body looks at them.
                settle();
                if (body)
                    body();
                // A failed QCOMPARE in body returns from body alone. The window is closed even
                // then, so show() comes back and the test can end.
                if (w.isVisible())
                    w.reject();
            },
            Qt::QueuedConnection);
        return w.ShowRootSelection(button);
    }

    // Lets the combos settle: a choice is handled once the combo has taken it.
    static void settle()
    {
        // Several rounds, so that an event posted by a handler in one round is still handled in a
        // later one.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Types into a combo as the analyst does.
    void choose(const char* name, const QString& text)
    {
        TIncCombo* c = combo(name);
        c->setFocus();
        // With the old text selected, the first key replaces it. A beginning such as "Prog" is
        // enough to choose "Program".
        c->lineEdit()->selectAll();
        QTest::keyClicks(c->lineEdit(), text);
        settle();
    }
    void type(const char* edit, const QString& text)
    {
        QLineEdit* e = find<QLineEdit>(edit);
        e->setFocus();
        // Emptied first, then typed key by key, so a search that follows the text runs for each
        // key: "oth" is searched as "o", "ot" and "oth".
        e->clear();
        QTest::keyClicks(e, text);
    }
    QStringList items(const char* name) const
    {
        QStringList out;
        const TIncCombo* c = combo(name);
        for (int p = 0; p < c->ItemCount(); ++p)
            out << c->ItemAt(p);
        return out;
    }
    QString selected(const char* name) const
    {
        const TIncCombo* c = combo(name);
        // A negative position means that nothing is selected and gives an empty string.
        return c->SelectedPosition() < 0 ? QString() : c->ItemAt(c->SelectedPosition());
    }
    LazyTableModel* model(const char* gridName) const
    {
        // Null when the grid has no source model or one of another class; rows() and current()
        // then answer with nothing.
        return qobject_cast<LazyTableModel*>(grid(gridName)->SourceModel());
    }
    // A grid's rows, one column; none while its list is closed.
    QStringList rows(const char* gridName, const QString& column) const
    {
        QStringList out;
        if (LazyTableModel* m = model(gridName))
            for (int row = 0; row < m->rowCount(); ++row)
                out << m->value(row, column).toString();
        return out;
    }
    QString current(const char* gridName, const QString& column) const
    {
        // The index is already one of the source model, so its row can be used on m without
        // mapping.
        const QModelIndex i = grid(gridName)->CurrentSourceIndex();
        LazyTableModel* m = model(gridName);
        return m && i.isValid() ? m->value(i.row(), column).toString() : QString();
    }
    // Clicks (or double-clicks) the row of a grid whose column holds value.
    void click(const char* gridName, const QString& column, const QString& value, bool twice = false)
    {
        TDBGridWithDrag* g = grid(gridName);
        // The first row with the value is taken, -1 if there is none. The check that follows
        // leaves only this method, not the calling test.
        const int row = rows(gridName, column).indexOf(value);
        QVERIFY2(row >= 0, qPrintable(value));
        // The leftmost column as displayed, which need not be column 0 of the model.
        const int c = g->horizontalHeader()->logicalIndex(0);
        // Scrolled into view before the position is computed; a row outside the viewport has no
        // point in it that could be clicked.
        g->ScrollToSource(g->SourceModel()->index(row, c));
        const QPoint p = g->visualRect(g->FromSource(g->SourceModel()->index(row, c))).center();
        // A double click is a click followed by the double-click event.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        if (twice)
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // Turns the wheel by notches towards the user (negative: away), one event per notch.
    void wheel(QWidget* target, int notches)
    {
        const QPointF p = target->rect().center();
        for (int i = 0; i < qAbs(notches); ++i) {
            // 120 is Qt's measure of one notch, negative when turned towards the user. So notches
            // = 5 sends five events of -120, and -1 sends one of +120. The event goes straight to
            // target, wherever the real pointer is.
            QWheelEvent e(p, target->mapToGlobal(p), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &e);
        }
    }
    // The queries themselves, not copies, so that a test reads the record they stand on at that
    // moment.
    Query& sources() { return *r.dm().QBaseDB_L1; }
    Query& relations() { return *r.dm().QBaseDB_L2; }
};

class TestRootSelect : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration. A slot ending in _data is not a test:
    // it supplies the rows for the slot of the same name, which runs once per row.
    void firstShowingBuildsFromTheFirstType();
    void choosingCombos_data();
    void choosingCombos();
    void searches_data();
    void searches();
    void emptiedSearchGoesToTheFirstRow_data();
    void emptiedSearchGoesToTheFirstRow();
    void relationColumnShowsWholeNames();
    void addAllRelatedAsksAboveTooManyRelations_data();
    void addAllRelatedAsksAboveTooManyRelations();
    void addSelectedRelationLeavesTheListOnTheRow();
    void cancelAndEscape_data();
    void cancelAndEscape();
    void placementRule_data();
    void placementRule();
    void placedBelowTheButton();
    void keptBetweenShowingsUntilClearRootTypes();
    void wheelMovesTheListUnderThePointer();
    void findShortcuts();
};

void TestRootSelect::firstShowingBuildsFromTheFirstType()
{
    Window t;
    // Compared literally, including the two blanks. The texts up to the showing are checked on a
    // window that hasn't been shown yet, so they mustn't depend on the lists.
    QCOMPARE(t.w.windowTitle(), "Select a  root entity");
    QCOMPARE(t.w.property("HelpContext").toInt(), 62);
    for (const char* name : {"IncCTypes", "IncCRelations", "IncCTargets"})
        QCOMPARE(t.combo(name)->toolTip(), "Use *<search text> \rto search within the strings");
    QCOMPARE(t.find<QLabel>("LabelTypes")->text(), "Object type");
    QCOMPARE(t.find<QLabel>("LabelRelations")->text(), "Relations");
    QCOMPARE(t.find<QLabel>("LabelTargets")->text(), "Target type");
    QCOMPARE(t.find<QLabel>("LabelSearchSource")->text(), "Search source:");
    QCOMPARE(t.find<QLabel>("LabelSearchTarget")->text(), "Search target:");
    QCOMPARE(t.find<QPushButton>("BitBtnAddPath")->text(), "Add selected relation");
    QVERIFY(t.find<QPushButton>("BitBtnAddPath")->isDefault());
    QCOMPARE(t.find<QPushButton>("BitBtnAddSubtree")->text(), "Add all related");
    t.show([&] {
        // Nothing is chosen here: the first type of the list is taken by itself, and the other
        // lists follow from it. Function has the source f1, and f1 has one relation, to f2.
        QCOMPARE(t.items("IncCTypes"), (QStringList{"Function", "Program", "Source file"}));
        QCOMPARE(t.selected("IncCTypes"), "Function");
        QCOMPARE(t.items("IncCRelations"), (QStringList{"All relations", "calls"}));
        QCOMPARE(t.selected("IncCRelations"), "All relations");
        QCOMPARE(t.items("IncCTargets"), (QStringList{"All targets", "Function"}));
        QCOMPARE(t.selected("IncCTargets"), "All targets");
        QCOMPARE(t.rows("DBGridBase", "Source_Name"), QStringList{"f1"});
        QCOMPARE(t.rows("DBGridTargets", "Target_Name"), QStringList{"f2"});
        QCOMPARE(t.status(), "Number of relations for f1 is 1");
        // The relation grid shows the relation, the target type and the target name.
        QHeaderView* h = t.grid("DBGridTargets")->horizontalHeader();
        QStringList titles;
        // Goes through the sections in displayed order and leaves out the hidden ones, so the
        // titles are compared as the user sees them, not in the order of the model's columns.
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                titles << t.model("DBGridTargets")->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Relation", "Target Type", "Target Name"}));
        QCOMPARE(t.model("DBGridBase")->headerData(0, Qt::Horizontal).toString(), "Base entity name");
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::choosingCombos_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("relation"); // empty: "All relations" stays
    QTest::addColumn<QString>("target");   // empty: "All targets" stays
    QTest::addColumn<QStringList>("relationItems");
    QTest::addColumn<QStringList>("targetItems");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("relationsOfFirst");

    // The relation list depends on the view and the type. It stays complete when one relation is
    // chosen, so the rows for "uses", "owns" and "calls" expect it unchanged.
    const QStringList programKinds{"All relations", "calls", "owns", "uses"};
    // The last list holds the targets of the first source only: main has f1, f2 and d1, and what
    // belongs to other doesn't appear.
    QTest::newRow("program, all") << "combined"
                                  << "Prog"
                                  << ""
                                  << "" << programKinds << QStringList{"All targets", "Data item", "Function"}
                                  << QStringList{"main", "other"} << QStringList{"f1", "f2", "d1"};
    // The same type under a narrower view: "uses" isn't offered, and with it d1 drops out of
    // main's relations. The lower-case "prog" shows that capitals don't matter when choosing.
    QTest::newRow("program, all, analyst")
        << "analyst"
        << "prog"
        << ""
        << "" << QStringList{"All relations", "calls"} << QStringList{"All targets", "Function"}
        << QStringList{"main", "other"} << QStringList{"f1", "f2"};
    // The chosen relation narrows the sources as well: other has no "uses" relation, so main alone
    // remains, with d1.
    QTest::newRow("uses") << "combined"
                          << "Prog"
                          << "us"
                          << "" << programKinds << QStringList{"All targets", "Data item"}
                          << QStringList{"main"} << QStringList{"d1"};
    // A kind no row uses: every target type, nothing to list.
    QTest::newRow("owns, unused") << "combined"
                                  << "Prog"
                                  << "ow"
                                  << "" << programKinds
                                  << QStringList{"All targets", "Data item", "Function", "Header", "Program"}
                                  << QStringList{} << QStringList{};
    // Choosing a target type leaves the list of target types as the relation made it.
    QTest::newRow("calls, target function")
        << "combined"
        << "Prog"
        << "cal"
        << "Func" << programKinds << QStringList{"All targets", "Function"} << QStringList{"main", "other"}
        << QStringList{"f1", "f2"};
    // Source file owns no relation kind of the tester view: only "All relations", every target
    // type of the view, and no error.
    QTest::newRow("source file, tester")
        << "tester"
        << "Sou"
        << ""
        << "" << QStringList{"All relations"} << QStringList{"All targets", "Function"} << QStringList{}
        << QStringList{};
    // The leading star finds the text inside an entry; "Source file" doesn't begin with "file".
    QTest::newRow("with the search anywhere")
        << "combined"
        << "*file"
        << ""
        << "" << QStringList{"All relations", "includes"} << QStringList{"All targets", "Header"}
        << QStringList{"a.c"} << QStringList{"b.h"};
}

void TestRootSelect::choosingCombos()
{
    QFETCH(QString, view);
    QFETCH(QString, type);
    QFETCH(QString, relation);
    QFETCH(QString, target);
    QFETCH(QStringList, relationItems);
    QFETCH(QStringList, targetItems);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, relationsOfFirst);
    // A name other than the first two means the combined view.
    const TViewFilters filters = view == "analyst"  ? RootSelectionRepository::Analyst()
                                 : view == "tester" ? RootSelectionRepository::Tester()
                                                    : RootSelectionRepository::Combined();
    Window t(filters);
    t.show([&] {
        // Chosen from type to relation to target, as the relations offered depend on the type and
        // the target types on the relation.
        t.choose("IncCTypes", type);
        if (!relation.isEmpty())
            t.choose("IncCRelations", relation);
        if (!target.isEmpty())
            t.choose("IncCTargets", target);
        QCOMPARE(t.items("IncCRelations"), relationItems);
        QCOMPARE(t.items("IncCTargets"), targetItems);
        QCOMPARE(t.rows("DBGridBase", "Source_Name"), sources);
        QCOMPARE(t.rows("DBGridTargets", "Target_Name"), relationsOfFirst);
        // With no source there is no name to build the expected text from; first() needs a
        // non-empty list.
        if (!sources.isEmpty())
            QCOMPARE(t.status(), QStringLiteral("Number of relations for %1 is %2")
                                     .arg(sources.first(), QString::number(relationsOfFirst.size())));
        // Holds for the rows with empty lists too: a choice without result is no error.
        QCOMPARE(t.w.MyStB->severity(), int(TMyStatusBar::SevNone));
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::searches_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("source"); // the base name the source list stands on afterwards
    QTest::addColumn<QString>("target"); // the target name the relation list stands on afterwards
    QTest::addColumn<bool>("found");
    // The relation list belongs to the source that was found, so it starts again at that source's
    // first relation, f1.
    QTest::newRow("source") << "EditSearchSource"
                            << "oth"
                            << "other"
                            << "f1" << true;
    // Blanks around the text and capitals have no influence on what is found.
    QTest::newRow("source, blanks and capitals") << "EditSearchSource"
                                                 << "  OTH  "
                                                 << "other"
                                                 << "f1" << true;
    // "o" finds "other"; "ox" finds nothing, and the list stays where "o" put it.
    QTest::newRow("source, a miss after a find") << "EditSearchSource"
                                                 << "ox"
                                                 << "other"
                                                 << "f1" << false;
    // Already "z" finds nothing, so the list never leaves its first row, main.
    QTest::newRow("source, a miss") << "EditSearchSource"
                                    << "zz"
                                    << "main"
                                    << "f1" << false;
    // A search for a target moves the relation list alone; the source stays on main.
    QTest::newRow("target") << "EditSearchTarget"
                            << "d"
                            << "main"
                            << "d1" << true;
    QTest::newRow("target, blanks and capitals") << "EditSearchTarget"
                                                 << " F2 "
                                                 << "main"
                                                 << "f2" << true;
    // "f" finds f1, where the list already stands, and "f3" finds nothing. The list stays, but the
    // last key decides the message, so this counts as a miss.
    QTest::newRow("target, a miss") << "EditSearchTarget"
                                    << "f3"
                                    << "main"
                                    << "f1" << false;
}

void TestRootSelect::searches()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, found);
    Window t;
    t.show([&] {
        t.choose("IncCTypes", "Prog");
        // The starting point of every row. Without it, "main" after a miss wouldn't prove that the
        // list stayed.
        QCOMPARE(t.current("DBGridBase", "Source_Name"), "main");
        t.type(qPrintable(edit), text);
        // The edit keeps what was typed, blanks included, although the search ignores them.
        QCOMPARE(t.find<QLineEdit>(qPrintable(edit))->text(), text);
        QCOMPARE(t.current("DBGridBase", "Source_Name"), source);
        QCOMPARE(t.sources().AsString("Source_Name"), source);
        QCOMPARE(t.current("DBGridTargets", "Target_Name"), target);
        QCOMPARE(t.relations().AsString("Target_Name"), target);
        // The relation query must also have followed the source; a target name alone wouldn't show
        // this, as f1 is a target of both main and other.
        QCOMPARE(t.relations().AsString("Source_Name"), source);
        if (found) {
            QCOMPARE(t.w.MyStB->severity(), int(TMyStatusBar::SevNone));
        } else {
            QCOMPARE(t.status(), "Searched item not found");
            QCOMPARE(t.w.MyStB->severity(), int(TMyStatusBar::SevError));
        }
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::emptiedSearchGoesToTheFirstRow_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("first");
    QTest::newRow("source") << "EditSearchSource"
                            << "oth"
                            << "Source_Name"
                            << "DBGridBase"
                            << "other"
                            << "main";
    QTest::newRow("target") << "EditSearchTarget"
                            << "d1"
                            << "Target_Name"
                            << "DBGridTargets"
                            << "d1"
                            << "f1";
}

void TestRootSelect::emptiedSearchGoesToTheFirstRow()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(QString, column);
    QFETCH(QString, grid);
    QFETCH(QString, found);
    QFETCH(QString, first);
    Window t;
    t.show([&] {
        t.choose("IncCTypes", "Prog");
        t.type(qPrintable(edit), text);
        // The list must first have left its first row, or the check after emptying would prove
        // nothing.
        QCOMPARE(t.current(qPrintable(grid), column), found);
        QLineEdit* e = t.find<QLineEdit>(qPrintable(edit));
        // One Backspace per typed character, so the text shrinks through the same steps: "oth",
        // "ot", "o", empty. "o" still matches other, therefore the return to main comes from the
        // last step.
        for (int i = 0; i < text.size(); ++i)
            QTest::keyClick(e, Qt::Key_Backspace);
        QVERIFY(e->text().isEmpty());
        QCOMPARE(t.current(qPrintable(grid), column), first);
        // An empty text is no miss and leaves no error behind.
        QCOMPARE(t.w.MyStB->severity(), int(TMyStatusBar::SevNone));
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::relationColumnShowsWholeNames()
{
    Window t;
    // A kind with a name longer than those of the other kinds, and a relation of main that uses
    // it, so that the column has something wide to show.
    t.r.kind(5, 1, "HSRC", "has source file named", "is the source file of");
    t.r.add(1, "main", 5, 3, "d2");
    // Read again after kind 5 was added and before the window shows names from it.
    t.r.dm().ReloadLookups();
    t.show([&] {
        t.choose("IncCTypes", "Prog");
        t.settle();
        TDBGridWithDrag* g = t.grid("DBGridTargets");
        QVERIFY(t.rows("DBGridTargets", "l_Relation").contains("has source file named"));
        // Columns are looked up by field name, so the test doesn't depend on their order.
        const int relation = t.model("DBGridTargets")->columnIndex("l_Relation");
        const int type = t.model("DBGridTargets")->columnIndex("l_Target_Type");
        // Measured in the grid's own font, which keeps the check independent of the platform's
        // font sizes.
        const int need = g->fontMetrics().horizontalAdvance("has source file named");
        // Wider, not equal: a cell needs some room besides its text, or the name would be cut.
        QVERIFY2(g->columnWidth(relation) > need,
                 qPrintable(QStringLiteral("%1 <= %2").arg(g->columnWidth(relation)).arg(need)));
        QVERIFY(g->columnWidth(type) > g->fontMetrics().horizontalAdvance("Data item"));
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::addAllRelatedAsksAboveTooManyRelations_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("asks");
    // The two rows stand on both sides of the limit of 4 set in the test: 4 relations pass without
    // a question, 5 ask.
    QTest::newRow("exactly TooManyRelations") << 4 << false;
    QTest::newRow("one more") << 5 << true;
}

void TestRootSelect::addAllRelatedAsksAboveTooManyRelations()
{
    QFETCH(int, rows);
    QFETCH(bool, asks);
    Configuration c;
    c.TooManyRelations = 4;
    Window t({}, c);
    // Gives the new source big the targets g0, g1 and so on, so its number of relations is exactly
    // rows.
    for (int i = 0; i < rows; ++i)
        t.r.add(1, "big", 1, 2, QStringLiteral("g%1").arg(i));
    // Matched as a whole, with its line breaks and the blank before the second one.
    const QString question =
        "The number of relations for the selected base is rather big.\r\nConsider selecting "
        "one single relation and reply with Cancel or \r\nclick All to show all available "
        "relations.";
    // Scripted before show(), which blocks. The answers are used in this order: Cancel for the
    // button, All for the double click that follows.
    if (asks)
        t.dialogs.expectMessage(question, MsgButton::Cancel).expectMessage(question, MsgButton::All);
    const int result = t.show([&] {
        t.choose("IncCTypes", "Prog");
        t.type("EditSearchSource", "big");
        QCOMPARE(t.status(), QStringLiteral("Number of relations for big is %1").arg(rows));
        t.find<QPushButton>("BitBtnAddSubtree")->click();
        // With 4 relations the button has already closed the window and nothing is left to do.
        // With 5, Cancel keeps it open, and the double click asks again, is answered with All and
        // closes it.
        if (asks) {
            QVERIFY(t.w.isVisible()); // declined: nothing changed
            QCOMPARE(t.current("DBGridBase", "Source_Name"), "big");
            // A double click on the base name is the same command.
            t.click("DBGridBase", "Source_Name", "big", true);
        }
    });
    QCOMPARE(result, int(TfrmRootSelect::RootYes));
    QVERIFY_DIALOGS(t.dialogs);
    if (asks)
        QCOMPARE(t.dialogs.shown().first().icon, MsgIcon::Warning);
    // The tree builds the root from the relation list as the window leaves it.
    QVERIFY(t.relations().Active());
    // The list is complete and still that of big: neither the declined question nor the closing
    // has narrowed it.
    QCOMPARE(t.relations().RecordCount(), rows);
    QCOMPARE(t.relations().AsString("Source_Name"), "big");
}

void TestRootSelect::addSelectedRelationLeavesTheListOnTheRow()
{
    Window t;
    int result = t.show([&] {
        t.choose("IncCTypes", "Prog");
        t.click("DBGridTargets", "Target_Name", "d1");
        t.find<QPushButton>("BitBtnAddPath")->click();
    });
    // RootOK stands for a single relation, RootYes for all relations of the source.
    QCOMPARE(result, int(TfrmRootSelect::RootOK));
    // The key identifies the relation itself. The target name wouldn't do, since several sources
    // can have the same target.
    QCOMPARE(t.relations().AsInteger("AutoKey"), t.r.autoKeyOf("main", "d1"));
    QCOMPARE(t.relations().AsString("Source_Name"), "main");

    // Shown again as it was left; a double click on a relation adds it.
    result = t.show([&] {
        QCOMPARE(t.selected("IncCTypes"), "Program");
        QCOMPARE(t.current("DBGridTargets", "Target_Name"), "d1");
        // The source is clicked first because that refills the relation list; f1 is then the
        // relation of other. Without this click, f1 would be that of main, and the key below would
        // differ.
        t.click("DBGridBase", "Source_Name", "other");
        t.click("DBGridTargets", "Target_Name", "f1", true);
    });
    QCOMPARE(result, int(TfrmRootSelect::RootOK));
    QCOMPARE(t.relations().AsInteger("AutoKey"), t.r.autoKeyOf("other", "f1"));
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::cancelAndEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestRootSelect::cancelAndEscape()
{
    QFETCH(bool, escape);
    Window t;
    // Recorded inside the body, before show() closes a window left open. That closing gives the
    // same result, so the result alone wouldn't show that the button or the key worked.
    bool closed = false;
    const int result = t.show([&] {
        // Sent to the grid, not to the window, so Esc must also work while a list has the focus.
        if (escape)
            QTest::keyClick(t.grid("DBGridBase"), Qt::Key_Escape);
        else
            t.find<QPushButton>("BitBtnCancel")->click();
        closed = !t.w.isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(result, int(TfrmRootSelect::RootCancel));
    QVERIFY(t.relations().Active()); // the lists stay open
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::placementRule_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("screenRight");
    QTest::addColumn<QPoint>("place");
    // 100 + 600 = 700 lies within 1280, so the window starts at the button's left edge. Its top is
    // the button's lower edge, 50 + 24 = 74.
    QTest::newRow("fits") << QRect(100, 50, 150, 24) << 600 << 1280 << QPoint(100, 74);
    // 680 + 600 = 1280 just reaches the edge and still counts as fitting.
    QTest::newRow("ends at the screen's edge") << QRect(680, 50, 150, 24) << 600 << 1280 << QPoint(680, 74);
    // 681 + 600 = 1281 is too far, so the right edges are aligned instead: 681 + 150 - 600 = 231.
    QTest::newRow("one pixel beyond") << QRect(681, 50, 150, 24) << 600 << 1280 << QPoint(231, 74);
    // Aligned at the right again: 1100 + 160 - 600 = 660, with the top at 0 + 30.
    QTest::newRow("button at the right") << QRect(1100, 0, 160, 30) << 600 << 1280 << QPoint(660, 30);
}

void TestRootSelect::placementRule()
{
    QFETCH(QRect, anchor);
    QFETCH(int, width);
    QFETCH(int, screenRight);
    QFETCH(QPoint, place);
    // The rule needs no window or screen, so its limits can be tested with fixed numbers.
    QCOMPARE(TfrmRootSelect::PlaceBelow(anchor, width, screenRight), place);
}

void TestRootSelect::placedBelowTheButton()
{
    Window t;
    const QRect screen = t.main.screen()->geometry();
    for (bool atRight : {false, true}) {
        // The main window now starts 250 pixels before the screen's right edge and the button 10
        // further in, so a window wider than the space left has to be aligned at the button's
        // right.
        if (atRight)
            t.main.move(screen.x() + screen.width() - 250, 40);
        // Lets the move take effect before the button's position on the screen is read.
        QCoreApplication::processEvents();
        const QPoint buttonTopLeft = t.button->mapToGlobal(QPoint(0, 0));
        QRect shown;
        // Read while the window is open, with its frame, and compared after show(). The same
        // window is shown twice, so its place must be worked out at each showing.
        t.show([&] { shown = t.w.frameGeometry(); });
        QCOMPARE(shown.top(), buttonTopLeft.y() + t.button->height());
        // Left plus width, because QRect::right() is one pixel less than the true edge.
        if (atRight)
            QCOMPARE(shown.left() + shown.width(), buttonTopLeft.x() + t.button->width());
        else
            QCOMPARE(shown.left(), buttonTopLeft.x());
    }
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::keptBetweenShowingsUntilClearRootTypes()
{
    Window t;
    // The body leaves the window open, so show() cancels it; the choices must survive a cancelled
    // showing too.
    t.show([&] {
        t.choose("IncCTypes", "Prog");
        t.type("EditSearchSource", "oth");
    });
    // A type the next list would offer first.
    t.r.type(7, "APPL", "Application", {}, true, true);
    // Billing runs main, so the new type has a relation and a source of its own to list.
    t.r.kind(5, 7, "RUNS", "runs", "run by");
    t.r.add(7, "billing", 5, 1, "main");
    t.show([&] {
        // Application is in the repository by now but not in the list: a second showing keeps the
        // types already read.
        QCOMPARE(t.items("IncCTypes"), (QStringList{"Function", "Program", "Source file"}));
        QCOMPARE(t.selected("IncCTypes"), "Program");
        QCOMPARE(t.current("DBGridBase", "Source_Name"), "other");
        QCOMPARE(t.relations().AsString("Source_Name"), "other");
    });
    // Makes the next showing read the types again and begin with the first one, as in a first
    // showing. The earlier choice of Program and the search for other are dropped.
    t.w.ClearRootTypes();
    t.show([&] {
        QCOMPARE(t.items("IncCTypes"), (QStringList{"Application", "Function", "Program", "Source file"}));
        QCOMPARE(t.selected("IncCTypes"), "Application");
        QCOMPARE(t.items("IncCRelations"), (QStringList{"All relations", "runs"}));
        QCOMPARE(t.rows("DBGridBase", "Source_Name"), QStringList{"billing"});
        QCOMPARE(t.current("DBGridTargets", "Target_Name"), "main");
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::wheelMovesTheListUnderThePointer()
{
    Configuration c;
    // One notch moves two rows, so a step by notches can be told from a step by rows.
    c.MouseWheelMult = 2;
    Window t({}, c);
    // Six sources in all, enough to tell a full step from one stopped at the end.
    for (const char* name : {"p1", "p2", "p3", "p4"})
        t.r.add(1, name, 2, 3, "d1");
    QSignalSpy counts(&t.r.dm(), &TDM_BDE::BaseRelationCountChanged);
    t.show([&] {
        t.choose("IncCTypes", "Prog");
        QCOMPARE(t.rows("DBGridBase", "Source_Name"), (QStringList{"main", "other", "p1", "p2", "p3", "p4"}));
        // Drops what was counted while the type was chosen, so that the number below comes from
        // the wheel alone.
        counts.clear();
        t.wheel(t.grid("DBGridBase")->viewport(), 1);
        // Two rows down from main: past other to p1.
        QCOMPARE(t.current("DBGridBase", "Source_Name"), "p1");
        QCOMPARE(t.relations().AsString("Source_Name"), "p1");
        // One row at a time: the move handlers ran for "other" and for "p1".
        QCOMPARE(counts.count(), 2);
        QCOMPARE(t.status(), "Number of relations for p1 is 1");
        t.wheel(t.grid("DBGridBase")->viewport(), 5);
        // Five notches would be ten rows, but only three lie below p1, so the list stops at its
        // last row.
        QCOMPARE(t.current("DBGridBase", "Source_Name"), "p4");
        t.wheel(t.grid("DBGridBase")->viewport(), -1);
        // Two rows up from p4: past p3 to p2.
        QCOMPARE(t.current("DBGridBase", "Source_Name"), "p2");
        // Over the relation grid the relation list moves.
        t.click("DBGridBase", "Source_Name", "main");
        t.wheel(t.grid("DBGridTargets")->viewport(), 1);
        // The relations of main are f1, f2 and d1, so two rows down from f1 is d1.
        QCOMPARE(t.current("DBGridTargets", "Target_Name"), "d1");
        QCOMPARE(t.relations().AsString("Target_Name"), "d1");
        // Elsewhere the lists stay.
        t.wheel(t.find<QLabel>("LabelSearchSource"), 1);
        // Had the wheel reached the source list, it would stand on p1.
        QCOMPARE(t.current("DBGridBase", "Source_Name"), "main");
        QCOMPARE(t.current("DBGridTargets", "Target_Name"), "d1");
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestRootSelect::findShortcuts()
{
    Window t;
    QCOMPARE(t.w.ActFindSource->shortcut(), QKeySequence("Ctrl+F"));
    QCOMPARE(t.w.ActFindTarget->shortcut(), QKeySequence("Ctrl+Alt+F"));
    t.show([&] {
        // A shortcut works in the active window only, so the test waits for the activation before
        // it sends keys.
        QApplication::setActiveWindow(&t.w);
        QVERIFY(QTest::qWaitForWindowActive(&t.w));
        // The focus starts in a list, so its arrival in the search edit must come from the
        // shortcut.
        t.grid("DBGridBase")->setFocus();
        QTest::keyClick(t.grid("DBGridBase"), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), t.find<QLineEdit>("EditSearchSource"));
        // Sent to the widget that has the focus now, the source search, so the second shortcut
        // must also work from inside an edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), t.find<QLineEdit>("EditSearchTarget"));
    });
    QVERIFY_DIALOGS(t.dialogs);
}

// Creates the application object that widgets need before they are built, then runs the slots. The
// moc file is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestRootSelect)
#include "tst_RootSelect.moc"
