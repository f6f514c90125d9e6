/*
 * Drives a real limit window over a freshly filled repository and checks what it shows, how rows
 * are marked and what it hands back to its caller. The Limit fixture fills the table, opens one
 * relation group as a query and runs the window through choose(), which carries out the test's
 * steps inside the modal loop. The returned result and AutoKeys are compared afterwards, and
 * accepted() walks the same query to see which rows the window lets through. The current
 * configuration is shared state, so the fixture sets it when built and puts the defaults back when
 * destroyed.
 */
#include "base/Configuration.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/tree/RootSelectionFixture.h"
#include "tree/ui/LimitSelection.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {
using Result = TLimitChooser::Result;

// g01, g02, ... g<n>
QStringList Names(int first, int last)
{
    QStringList names;
    // Both ends are included, so Names(i, i) gives a list of one. The number is padded to two
    // digits: 7 becomes g07, and the text order the query sorts by is then also the numeric order.
    // Unpadded, g10 would come before g2.
    for (int i = first; i <= last; ++i)
        names << QStringLiteral("g%1").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}
} // namespace

// The limit window over a relation group as the tree reads it: the 25 functions "big" calls
// (forwards), or the 22 programs that call "hub" (backwards).
struct Limit
{
    // The order of these members matters: the window works on the data module of the repository,
    // so it has to be built after it and destroyed before it.
    RootSelectionRepository r;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    TfrmLimitSelection w{r.dm()};
    // Not owned here: it points to a query of the data module, the forward or the backward one as
    // the constructor decides.
    Query* rows = nullptr;
    QString nameField;

    explicit Limit(bool backwards = false, const Configuration& c = Configuration())
    {
        // The window member is already built at this point, so the tests with their own settings
        // rely on the window reading the configuration later, when it is used.
        Configuration::SetCurrent(c);
        // Stored out of order: the group is read by name.
        for (int i = 25; i >= 1; --i)
            r.add(1, "big", 1, 2, Names(i, i).first(), i == 7 ? "seven" : "?");
        // Both groups are stored whichever direction is tested. A count of 25 or 22 therefore also
        // shows that the query picked out its own group and not the other one.
        for (int i = 1; i <= 22; ++i)
            r.add(1, QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), 1, 2, "hub");
        // The direction decides three things that must agree: the query object, the end of the
        // relation that is fixed by parameters, and the name column that varies from row to row.
        // nameField holds that column for the helpers below.
        if (backwards) {
            rows = r.dm().QBaseDB_L5_Rev;
            rows->SetSQL(
                "select AutoKey,Target_type,Target_Name,Source_Type,Source_Name,Relation,Target_Descr  from "
                "quorvanebasedb where Target_name = :Target_name   and Target_Type = :Target_Type   and "
                "Relation = :Relation order by Source_Type,Source_Name");
            rows->SetParam("Target_name", "hub");
            rows->SetParam("Target_Type", 2);
            nameField = "Source_Name";
        } else {
            rows = r.dm().QBaseDB_L5;
            rows->SetSQL(
                "select AutoKey,Source_Type,Source_Name,Relation,Target_type,Target_Name,Target_Descr  from "
                "quorvanebasedb where Source_Name=:Source_Name   and Source_Type = :Source_Type   and "
                "Relation = :Relation order by Target_type,Target_Name");
            rows->SetParam("Source_Name", "big");
            rows->SetParam("Source_Type", 1);
            nameField = "Target_Name";
        }
        rows->SetParam("Relation", 1);
        rows->Open();
    }
    // Without this a changed TooManyRelations or MouseWheelMult would carry over into the next
    // test.
    ~Limit() { Configuration::SetCurrent(Configuration()); }

    // Looks a control up by its object name and type. The result is null when there is no such
    // child, and the callers use it unchecked, so a renamed control makes the tests crash instead
    // of fail.
    template <class T> T* find(const char* name) const { return w.findChild<T*>(QString::fromLatin1(name)); }
    TDBGridWithDrag* grid() const { return find<TDBGridWithDrag>("DBGridLimitSelection"); }
    // The grid shows this model through a mapping of its own, so an index has to pass through
    // FromSource or ToSource when it goes from one side to the other.
    LazyTableModel* model() const { return qobject_cast<LazyTableModel*>(grid()->SourceModel()); }
    QString status() const { return w.MyStB->shownText(); }

    // Asks the window as the tree does and runs body once it runs modally; closes it with
    // Cancel if body left it open.
    TLimitChooser::Choice choose(const std::function<void()>& body)
    {
        // ChooseRows blocks until the window closes, so the steps are queued beforehand and
        // delivered by the window's own event loop. Calling body directly would run it before the
        // window is shown.
        QMetaObject::invokeMethod(
            &w,
            [this, body] {
                // Lets pending show and focus events take effect before body looks at the window.
                QCoreApplication::processEvents();
                body();
                // A failed check inside body returns from body only. The window would then stay
                // open and the test would hang, so it is closed here, which the caller sees as
                // Cancel.
                if (w.isVisible())
                    w.reject();
            },
            Qt::QueuedConnection);
        return w.ChooseRows(*rows, nameField);
    }

    int rowOf(const QString& name) const
    {
        // Compares whole names, case included, and gives the first match; -1 means the name is not
        // in the group.
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->value(row, nameField).toString() == name)
                return row;
        return -1;
    }
    QString currentName() const
    {
        // The current row is not the same as a selected one: after a wheel turn there is a current
        // row with nothing selected. No current row gives an empty string.
        const QModelIndex i = grid()->CurrentSourceIndex();
        return i.isValid() ? model()->value(i.row(), nameField).toString() : QString();
    }
    // Clicks a row with the keys held; twice: a double click.
    void click(const QString& name, Qt::KeyboardModifiers keys = Qt::NoModifier, bool twice = false)
    {
        const int row = rowOf(name);
        // A failure here leaves click() only; the calling test runs on without the click, though
        // it is already marked as failed.
        QVERIFY2(row >= 0, qPrintable(name));
        // Takes the column at visual position 1, whatever its logical number is.
        const QModelIndex index = model()->index(row, grid()->horizontalHeader()->logicalIndex(1));
        // The mouse event goes to a point in the viewport, so the row has to be scrolled into view
        // before its rectangle is asked for.
        grid()->ScrollToSource(index);
        const QPoint p = grid()->visualRect(grid()->FromSource(index)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, keys, p);
        // The plain click comes first, as with a real double click, so the row is already marked
        // and current when the double click arrives.
        if (twice)
            QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, keys, p);
    }
    void type(const QString& text)
    {
        QLineEdit* e = find<QLineEdit>("EditSearch");
        // Emptying a field that holds text counts as a change and sets off a search of its own; on
        // an empty field it does nothing. The keys then search once per character.
        e->clear();
        QTest::keyClicks(e, text);
    }
    void wheel(QWidget* target, int notches)
    {
        const QPointF p = target->rect().center();
        for (int i = 0; i < qAbs(notches); ++i) {
            // A positive count turns the wheel towards the user, which Qt reports as a negative
            // angle of 120 per notch, and moves down the list. The event is sent straight to the
            // target, wherever the real pointer is.
            QWheelEvent e(p, target->mapToGlobal(p), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &e);
        }
    }
    // The names of AutoKeys, sorted.
    QStringList namesOf(const QSet<QString>& keys)
    {
        QStringList names;
        // The column name cannot be bound as a parameter and is put into the text, while the key
        // is bound. The keys come from a set without any order, hence the sort before the
        // comparison.
        for (const QString& key : keys)
            names << r.db()
                         .SelectValue(QStringLiteral("select %1 from QuorvaneBaseDB where AutoKey = :k")
                                          .arg(nameField),
                                      {{"k", key.toInt()}})
                         .toString();
        names.sort();
        return names;
    }
    // The names LimitAccepts takes, walking the rows from the first as the tree does.
    QStringList accepted()
    {
        QStringList names;
        rows->First();
        for (;;) {
            // The window is asked before the end is tested, so it gets one more call after the
            // last row. That call is what makes it drop its selection; testing Eof first would
            // leave the selection standing.
            const bool takes = w.LimitAccepts();
            if (rows->Eof())
                break;
            if (takes)
                names << rows->AsString(nameField);
            rows->Next();
        }
        return names;
    }
};

// Each test builds its own Limit, so no marks, search text or position pass from one to the next.
// A slot ending in _data supplies the table of rows for the slot it is named after.
class TestLimitSelection : public QObject
{
    Q_OBJECT

private slots:
    void showsTheGroupWithItsCount_data();
    void showsTheGroupWithItsCount();
    void displaySelectedWithoutMarksTakesTheCurrentRow();
    void marking_data();
    void marking();
    void displaySelectedAsksAboveTooManyRelations_data();
    void displaySelectedAsksAboveTooManyRelations();
    void selectAllEntities_data();
    void selectAllEntities();
    void search_data();
    void search();
    void emptiedSearchGoesToTheFirstRow();
    void keptOnTheScreen();
    void wheelMovesTheListWhereverThePointerIs();
    void placedAtTheTreePointAndCancelled_data();
    void placedAtTheTreePointAndCancelled();
};

void TestLimitSelection::showsTheGroupWithItsCount_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::newRow("forward group") << false << QStringList{"l_Target_Type", "Target_Name"}
                                   << QStringList{"Target Type", "Target Name"} << 25 << "g01";
    QTest::newRow("backward group") << true << QStringList{"l_Source_Type", "Source_Name"}
                                    << QStringList{"Base Type", "Base Name"} << 22 << "p01";
}

void TestLimitSelection::showsTheGroupWithItsCount()
{
    QFETCH(bool, backwards);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, titles);
    QFETCH(int, count);
    QFETCH(QString, first);
    Limit t(backwards);
    QCOMPARE(t.w.windowTitle(), "Limit selection");
    QCOMPARE(t.w.toolTip(),
             "Select entities by clicking. You can use the Ctrl and Shift keys to select multiple entries");
    QCOMPARE(t.find<QLabel>("LabelNumOfEntities")->text(), "Number of entities:");
    QCOMPARE(t.find<QLabel>("LabelSearch")->text(), "Enter search text =>");
    QCOMPARE(t.find<QPushButton>("BitBtnDsplSelected")->text(), "Display selected");
    QCOMPARE(t.find<QPushButton>("BitBtnDsplAll")->text(), "Select all entities");
    QList<QAction*> popup = t.find<QMenu>("PopupMenuLimit")->actions();
    QCOMPARE(popup.size(), 2);
    QCOMPARE(popup[0]->objectName(), "ActDsplAll");
    QCOMPARE(popup[1]->objectName(), "ActDsplSelected");
    // The same window is opened twice. The first round marks two rows and accepts them; the second
    // repeats the opening checks, so a mark or search text left over from the first would show up,
    // and then ends through the Cancel in choose().
    for (int round = 0; round < 2; ++round) {
        const TLimitChooser::Choice c = t.choose([&] {
            // The count before any limiting, also after a selection was made the time before.
            QCOMPARE(t.find<QLineEdit>("EditNumOfEntities")->text(), QString::number(count));
            QCOMPARE(t.find<QLineEdit>("EditSearch")->text(), "");
            QCOMPARE(QApplication::focusWidget(), t.find<QLineEdit>("EditSearch"));
            // Nothing is selected at the start although the first row is already current.
            QVERIFY(t.grid()->selectionModel()->selection().isEmpty());
            QCOMPARE(t.currentName(), first);
            QHeaderView* h = t.grid()->horizontalHeader();
            QStringList shown;
            QStringList shownTitles;
            // Walks the columns from left to right as displayed and skips the hidden ones, so both
            // the choice of columns and their order are compared.
            for (int v = 0; v < h->count(); ++v)
                if (!h->isSectionHidden(h->logicalIndex(v))) {
                    shown << t.model()->columnNames().value(h->logicalIndex(v));
                    shownTitles << t.model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
                }
            QCOMPARE(shown, columns);
            QCOMPARE(shownTitles, titles);
            // The type column shows the long name, not the code: the callers p01 to p22 have type
            // 1, Program, and the called g01 to g25 type 2, Function.
            QCOMPARE(t.model()->value(0, columns.first()).toString(), backwards ? "Program" : "Function");
            if (round == 0) {
                t.click(t.model()->value(3, t.nameField).toString(), Qt::ControlModifier);
                t.click(t.model()->value(4, t.nameField).toString(), Qt::ControlModifier);
                t.find<QPushButton>("BitBtnDsplSelected")->click();
            }
        });
        QCOMPARE(c.result, round == 0 ? Result::Selected : Result::Cancel);
        QCOMPARE(c.autoKeys.size(), round == 0 ? 2 : 0);
    }
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::displaySelectedWithoutMarksTakesTheCurrentRow()
{
    Limit t;
    // With no mark the current row stands in, which is g01 right after opening.
    TLimitChooser::Choice c = t.choose([&] { t.find<QPushButton>("BitBtnDsplSelected")->click(); });
    QCOMPARE(c.result, Result::Selected);
    QCOMPARE(t.namesOf(c.autoKeys), QStringList{"g01"});
    // The search moves the current row and shows it selected, as a click on it does.
    c = t.choose([&] {
        // The search runs on every key: "g" and "g0" both land on g01, and only "g07" moves on to
        // g07.
        t.type("g07");
        QCOMPARE(t.grid()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(t.currentName(), "g07");
        t.find<QPushButton>("BitBtnDsplSelected")->click();
    });
    QCOMPARE(c.result, Result::Selected);
    QCOMPARE(t.namesOf(c.autoKeys), QStringList{"g07"});
    QCOMPARE(t.accepted(), QStringList{"g07"});
    // Asked after the last row, the limit window drops its selection.
    QVERIFY(!t.w.LimitSelection().has_value());
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::marking_data()
{
    QTest::addColumn<QStringList>("clicks"); // "name" a click, "^name" with Ctrl, "+name" with Shift
    QTest::addColumn<bool>("doubleClickLast");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("ctrl") << QStringList{"^g03", "^g06", "^g11"} << false << QStringList{"g03", "g06", "g11"};
    QTest::newRow("shift") << QStringList{"g02", "+g05"} << false << QStringList{"g02", "g03", "g04", "g05"};
    QTest::newRow("shift then ctrl") << QStringList{"g02", "+g04", "^g09"} << false
                                     << QStringList{"g02", "g03", "g04", "g09"};
    // The second Ctrl click on g06 takes its mark away, and g03 is left.
    QTest::newRow("ctrl twice unmarks") << QStringList{"^g03", "^g06", "^g06"} << false << QStringList{"g03"};
    // No mark left: the current row.
    QTest::newRow("ctrl on and off") << QStringList{"^g04", "^g04"} << false << QStringList{"g04"};
    QTest::newRow("a click marks its row only") << QStringList{"^g03", "g08"} << false << QStringList{"g08"};
    // The first half of the double click is a plain click, so it clears the mark on g03 before g12
    // is accepted.
    QTest::newRow("double click") << QStringList{"^g03", "g12"} << true << QStringList{"g12"};
}

void TestLimitSelection::marking()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, doubleClickLast);
    QFETCH(QStringList, shown);
    Limit t;
    const TLimitChooser::Choice c = t.choose([&] {
        for (int i = 0; i < clicks.size(); ++i) {
            QString name = clicks[i];
            Qt::KeyboardModifiers keys = Qt::NoModifier;
            if (name.startsWith('^'))
                keys = Qt::ControlModifier;
            else if (name.startsWith('+'))
                keys = Qt::ShiftModifier;
            // Cuts off the one-character prefix, so "^g03" becomes a Ctrl click on "g03".
            if (keys != Qt::NoModifier)
                name = name.mid(1);
            t.click(name, keys, doubleClickLast && i == clicks.size() - 1);
        }
        // A double click accepts and closes the window by itself, so the button is pressed only in
        // the other cases.
        if (!doubleClickLast)
            t.find<QPushButton>("BitBtnDsplSelected")->click();
    });
    QCOMPARE(c.result, Result::Selected);
    // The marks are checked twice: as the keys handed back, and as the rows the window accepts
    // when the group is walked.
    QCOMPARE(t.namesOf(c.autoKeys), shown);
    QCOMPARE(t.accepted(), shown);
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::displaySelectedAsksAboveTooManyRelations_data()
{
    QTest::addColumn<int>("marked");
    QTest::addColumn<bool>("asks");
    // The fixture runs with the default configuration here, and the pair pins the boundary: 20
    // marked rows pass without a question, 21 bring it up.
    QTest::newRow("exactly TooManyRelations") << 20 << false;
    QTest::newRow("one more") << 21 << true;
}

void TestLimitSelection::displaySelectedAsksAboveTooManyRelations()
{
    QFETCH(int, marked);
    QFETCH(bool, asks);
    Limit t;
    const QString question =
        QStringLiteral("The number of selected relations for the selected base is rather "
                       "big(%1).\r\nConsider selecting fewer relations and reply with Cancel "
                       "or \r\nclick All to show all selected relations.")
            .arg(marked);
    // The answers are used up in this order: the first press of the button is declined, the second
    // confirmed. They have to be scripted before the window runs.
    if (asks)
        t.dialogs.expectMessage(question, MsgButton::Cancel).expectMessage(question, MsgButton::All);
    const TLimitChooser::Choice c = t.choose([&] {
        // A plain click sets the anchor and the Shift click extends to it, so marked = 21 selects
        // g01 to g21.
        t.click("g01");
        t.click(Names(marked, marked).first(), Qt::ShiftModifier);
        t.find<QPushButton>("BitBtnDsplSelected")->click();
        if (asks) {
            // Declined: the window stays open, the marks as they were, no selection.
            QVERIFY(t.w.isVisible());
            QCOMPARE(t.grid()->selectionModel()->selectedRows().size(), marked);
            QVERIFY(!t.w.LimitSelection().has_value());
            t.find<QPushButton>("BitBtnDsplSelected")->click();
        }
    });
    QCOMPARE(c.result, Result::Selected);
    QCOMPARE(t.namesOf(c.autoKeys), Names(1, marked));
    QVERIFY_DIALOGS(t.dialogs);
    // Only looked at when a question was expected, since first() needs a list that is not empty.
    if (asks)
        QCOMPARE(t.dialogs.shown().first().icon, MsgIcon::Warning);
}

void TestLimitSelection::selectAllEntities_data()
{
    QTest::addColumn<int>("tooMany");
    QTest::addColumn<bool>("asks");
    // The group has 25 rows, so a limit of 24 is exceeded by one and a limit of 25 is just met.
    QTest::newRow("more rows than TooManyRelations") << 24 << true;
    QTest::newRow("exactly TooManyRelations") << 25 << false;
}

void TestLimitSelection::selectAllEntities()
{
    QFETCH(int, tooMany);
    QFETCH(bool, asks);
    Configuration config;
    config.TooManyRelations = tooMany;
    Limit t(false, config);
    const QString question = "The number of relations for the selected base is rather big(25).\r\nConsider "
                             "selecting fewer relations "
                             "and reply with Cancel or \r\nclick All to show all available relations.";
    if (asks)
        t.dialogs.expectMessage(question, MsgButton::Cancel).expectMessage(question, MsgButton::All);
    const TLimitChooser::Choice c = t.choose([&] {
        // One row is marked first to show that choosing all entities ignores marks: no keys come
        // back and the walk accepts all 25 names.
        t.click("g02", Qt::ControlModifier);
        t.w.ActDsplAll->trigger(); // as from the pop-up menu
        // The action's question was answered with Cancel, so the window is still open, and the
        // button asks again and gets All. Without a question the action has already closed it.
        if (asks) {
            QVERIFY(t.w.isVisible());
            t.find<QPushButton>("BitBtnDsplAll")->click();
        }
    });
    QCOMPARE(c.result, Result::All);
    QVERIFY(c.autoKeys.isEmpty());
    QVERIFY(!t.w.LimitSelection().has_value());
    QCOMPARE(t.accepted(), Names(1, 25));
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("found");
    QTest::newRow("prefix") << "g1"
                            << "g10" << true;
    // Blanks around the text and the case of letters do not count for the search, yet the field
    // keeps the text exactly as typed.
    QTest::newRow("blanks and capitals") << "  G12 "
                                         << "g12" << true;
    QTest::newRow("a miss after a find") << "g3"
                                         << "g01" << false; // "g" found g01
    QTest::newRow("a miss") << "x"
                            << "g01" << false;
}

void TestLimitSelection::search()
{
    QFETCH(QString, text);
    QFETCH(QString, current);
    QFETCH(bool, found);
    Limit t;
    t.choose([&] {
        // One notch moves three rows with the default setting, from g01 to g04.
        t.wheel(t.grid()->viewport(), 1); // away from the first row, so that a miss shows it stays
        QCOMPARE(t.currentName(), "g04");
        t.type(text);
        QCOMPARE(t.find<QLineEdit>("EditSearch")->text(), text);
        // No key of this text matches, so the row reached by the wheel stays current and g04
        // replaces the value from the table. With "g3" the first key already moved to g01.
        if (text == "x")
            current = "g04";
        QCOMPARE(t.currentName(), current);
        QCOMPARE(t.status(), found ? QString() : QStringLiteral("Searched item not found"));
        QCOMPARE(t.w.MyStB->severity(), found ? int(TMyStatusBar::SevNone) : int(TMyStatusBar::SevError));
        // The row a search lands on is shown selected; a miss leaves the list as it was.
        QStringList selected;
        // The selection holds indexes of the grid, which ToSource turns into model rows before the
        // name is read.
        for (const QModelIndex& i : t.grid()->selectionModel()->selectedRows())
            selected << t.model()->value(t.grid()->ToSource(i).row(), t.nameField).toString();
        QCOMPARE(selected, text == "x" ? QStringList() : QStringList{current});
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::emptiedSearchGoesToTheFirstRow()
{
    Limit t;
    t.choose([&] {
        t.type("g12");
        QCOMPARE(t.currentName(), "g12");
        QLineEdit* e = t.find<QLineEdit>("EditSearch");
        // Every Backspace searches again: "g1" goes to g10, "g" to g01, and the empty text to the
        // first row without reporting a miss.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(e, Qt::Key_Backspace);
        QVERIFY(e->text().isEmpty());
        QCOMPARE(t.currentName(), "g01");
        QCOMPARE(t.grid()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(t.status(), QString());
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::keptOnTheScreen()
{
    Limit t;
    const QRect area = t.w.screen()->availableGeometry();
    // The mouse near the corner of the screen: the window would reach beyond both edges.
    t.w.SetLimitPosition(area.bottomRight() - QPoint(20, 20));
    QRect frame;
    // The frame is read while the window is open. If body never ran, the rectangle would still be
    // the default one, which isValid() rejects.
    t.choose([&] { frame = t.w.frameGeometry(); });
    QVERIFY(frame.isValid());
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::wheelMovesTheListWhereverThePointerIs()
{
    Configuration c;
    c.MouseWheelMult = 4;
    Limit t(false, c);
    t.choose([&] {
        // With a multiplier of 4 the notches move by 4, 8 and back by 4 rows: g01, g05, g13, g09.
        // Ten more would lead to row 49, so the list stops at its last row, g25.
        t.wheel(t.grid()->viewport(), 1);
        QCOMPARE(t.currentName(), "g05");
        t.wheel(t.find<QLineEdit>("EditSearch"), 2);
        QCOMPARE(t.currentName(), "g13");
        t.wheel(t.find<QPushButton>("BitBtnCancel"), -1);
        QCOMPARE(t.currentName(), "g09");
        t.wheel(t.find<QLabel>("LabelNumOfEntities"), 10);
        QCOMPARE(t.currentName(), "g25");
        // The wheel moves the current row without marking it, so it never adds to a selection.
        QVERIFY(t.grid()->selectionModel()->selection().isEmpty());
    });
    QVERIFY_DIALOGS(t.dialogs);
}

void TestLimitSelection::placedAtTheTreePointAndCancelled_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void TestLimitSelection::placedAtTheTreePointAndCancelled()
{
    QFETCH(bool, escape);
    Limit t;
    t.w.SetLimitPosition(QPoint(130, 90));
    QPoint at;
    const TLimitChooser::Choice c = t.choose([&] {
        at = t.w.pos();
        // A mark is set before cancelling to show that Cancel hands back no keys even then.
        t.click("g03", Qt::ControlModifier);
        if (escape)
            QTest::keyClick(t.grid(), Qt::Key_Escape);
        else
            t.find<QPushButton>("BitBtnCancel")->click();
        // Checked inside body because choose() would otherwise reject the window itself and give
        // the same Cancel, hiding a button or key that did nothing.
        QVERIFY(!t.w.isVisible());
    });
    QCOMPARE(at, QPoint(130, 90));
    QCOMPARE(c.result, Result::Cancel);
    QVERIFY(c.autoKeys.isEmpty());
    QVERIFY_DIALOGS(t.dialogs);
}

// Supplies main() with a QApplication. The test class is defined in a .cpp, so its moc output has
// to be included after it.
QTEST_MAIN(TestLimitSelection)
#include "tst_LimitSelection.moc"
