/*
 * Drives TIncCombo with real key, mouse and drop events and checks the edit text, the highlighted
 * part, the search text and the code of the chosen item. Typed text is matched against the start
 * of the items until a leading star switches to a search anywhere within them; Escape, a click in
 * the list or entering the field again brings prefix mode back. Codes belong to items of the full
 * list, so they stay right while the drop-down shows only matches. Tests that need focus and keys
 * take their combo from make(), which puts it into the window that init() creates and cleanup()
 * deletes; the others use a combo on the stack.
 */
#include "base/QuorvaneErrors.h"
#include "widgets/IncCombo.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using Rows = QList<std::pair<QString, QString>>;

class TestIncCombo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addItem_data();
    void addItem();
    void codeOf_data();
    void codeOf();
    void defaults();
    void typing_data();
    void typing();
    void backspaceDoesNotCompleteAgain();
    void dropDownListsOnlyMatches();
    void anywhereBackspace();
    void enterAndEscape();
    void fullValue_data();
    void fullValue();
    void homeAndEnd();
    void arrowsInAnywhereMode();
    void enteringAndLeaving();
    void secondInd();
    void listStyle();
    void fillFromQuery();
    void fillFromActiveQuery();
    void fillFromQueryUnknownField();
    void clearBeforeFill();
    void clearAll();
    void filesDropped();

private:
    // The default list gives the codes the tests rely on: CALL 1, CLAS 2, COPY 3, FILL 4, PULL 5.
    // Three of them contain "ll" and three start with C, so a search has several candidates and
    // the first in list order wins.
    TIncCombo* make(const QStringList& items = {"CALL", "CLAS", "COPY", "FILL", "PULL"});
    // Parent and owner of the widgets a test creates on the heap.
    QWidget* m_window = nullptr;
};

void TestIncCombo::init()
{
    m_window = new QWidget;
    m_window->resize(300, 80);
}

// Deletes the combos from make() along with their parent, so tests must not delete them or hold on
// to them. As init() and cleanup() run around each data row, no row sees the search state of
// another.
void TestIncCombo::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// Items with the codes 1, 2, 3, ... in the order given, in a shown window with focus.
TIncCombo* TestIncCombo::make(const QStringList& items)
{
    auto* c = new TIncCombo(m_window);
    c->setGeometry(10, 10, 200, 28);
    for (int i = 0; i < items.size(); ++i)
        c->AddItem(items.at(i), QString::number(i + 1));
    m_window->show();
    // A widget gets the keyboard focus only in an active window, so the window is shown and
    // activated before setFocus.
    m_window->activateWindow();
    c->setFocus();
    return c;
}

// Each text gets its place in the input plus one as code, and an expected entry reads
// position=code. This tells a dropped duplicate from one that replaced the earlier item.
void TestIncCombo::addItem_data()
{
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("codes");
    // "call " is trimmed to "call", which equals CALL when case is ignored. The first item stays
    // with code 1, and code 2 is not stored at all.
    QTest::newRow("trimmed duplicate loses its code")
        << true << QStringList{"CALL", "call "} << QStringList{"CALL"} << QStringList{"0=1"};
    // Without trimming the blank makes the text a different one, so both items stay.
    QTest::newRow("without trim a trailing blank differs")
        << false << QStringList{"CALL", "call "} << QStringList{"CALL", "call "} << QStringList{"0=1", "1=2"};
    QTest::newRow("trailing tab cut")
        << true << QStringList{"USES\t", "uses"} << QStringList{"USES"} << QStringList{"0=1"};
    // Trimming works on the end of the text only.
    QTest::newRow("leading blank kept")
        << true << QStringList{" CALL", "CALL"} << QStringList{" CALL", "CALL"} << QStringList{"0=1", "1=2"};
    // Codes 2 and 4 go with the duplicates "a" and "b". Positions count the items that were kept,
    // so B is at 1 with code 3 and C at 2 with code 5.
    QTest::newRow("positions follow items") << true << QStringList{"A", "a", "B", "b", "C"}
                                            << QStringList{"A", "B", "C"} << QStringList{"0=1", "1=3", "2=5"};
}

void TestIncCombo::addItem()
{
    QFETCH(bool, trim);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, items);
    QFETCH(QStringList, codes);
    TIncCombo c;
    // Set before the first AddItem, so that all texts are added under the same rule.
    c.SetTrim(trim);
    for (int i = 0; i < texts.size(); ++i)
        c.AddItem(texts.at(i), QString::number(i + 1));
    QStringList shown;
    for (int i = 0; i < c.count(); ++i)
        shown << c.itemText(i);
    QCOMPARE(shown, items);
    QStringList entries;
    for (int i = 0; i < c.CodeCount(); ++i)
        entries << c.CodeEntryAt(i);
    QCOMPARE(entries, codes);
    // Adding selects nothing.
    QCOMPARE(c.currentIndex(), -1);
    // With nothing selected the code is empty, although a plain QComboBox would have made its
    // first item current.
    QCOMPARE(c.SecondInd(), QString());
}

// The lookup ignores case but needs the whole text: neither the start of an item nor a text with
// an extra blank finds a code.
void TestIncCombo::codeOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("exact") << "CLAS"
                           << "2";
    QTest::newRow("other case") << "pull"
                                << "5";
    QTest::newRow("prefix only") << "CAL"
                                 << "";
    QTest::newRow("absent") << "EXEC"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    // AddItem trims by default, CodeOf does not.
    QTest::newRow("trailing blank") << "CALL "
                                    << "";
}

void TestIncCombo::codeOf()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    TIncCombo* c = make();
    QCOMPARE(c->CodeOf(text), code);
}

void TestIncCombo::defaults()
{
    TIncCombo c;
    QVERIFY(c.AllowSearch());
    QVERIFY(c.AllowExtendedSearch());
    QVERIFY(!c.AllowTextEntry());
    QVERIFY(c.Trim());
    QVERIFY(c.ClearBeforeFill());
    QVERIFY(!c.Sorted());
    // A plain QComboBox starts without an edit field, and the search needs one to type into.
    QVERIFY(c.isEditable());
    QCOMPARE(c.toolTip(), QString("Use *<search text> \rto search within the strings"));
}

// The first three columns are the input, the rest is the state after the last key. "highlighted"
// is the selected part of the edit: the completion in prefix mode, the matched letters in anywhere
// mode.
void TestIncCombo::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("textEntry");
    QTest::addColumn<bool>("intoEdit");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("highlighted");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("beeps");
    // A typed letter replaces the highlighted completion, so the edit keeps the item's case
    // up to the cursor.
    QTest::newRow("ca completes CALL") << "ca" << false << false << true << "CALL"
                                       << "LL"
                                       << "1"
                                       << "Ca" << 0;
    // "c" first completes to CALL with "ALL" highlighted. The "l" then replaces that part, which
    // leaves "Cl", and CLAS is the first item to start so.
    QTest::newRow("cl completes CLAS") << "cl" << false << false << true << "CLAS"
                                       << "AS"
                                       << "2"
                                       << "Cl" << 0;
    // The search text keeps the letter as typed, while the edit already shows the item's own C.
    QTest::newRow("c takes the first") << "c" << false << false << true << "CALL"
                                       << "ALL"
                                       << "1"
                                       << "c" << 0;
    // "x" makes "Cx", which starts no item. The control beeps once and goes back to the state
    // after "c", with CALL and its code.
    QTest::newRow("no match returns to last match") << "cx" << false << false << true << "CALL"
                                                    << "ALL"
                                                    << "1"
                                                    << "c" << 1;
    // With no earlier match to return to, the text stays but has no code.
    QTest::newRow("no match, nothing matched before") << "x" << false << false << true << "x"
                                                      << ""
                                                      << ""
                                                      << "x" << 1;
    // When free text is allowed, a miss is no error: the text stays, no beep is given and the code
    // is empty, so it cannot be taken for the last match.
    QTest::newRow("text entry keeps the text") << "cx" << true << false << true << "Cx"
                                               << ""
                                               << ""
                                               << "Cx" << 0;
    // The first three letters have taken the item's case by the time the last one is typed, hence
    // "PULl", while the edit shows the item itself.
    QTest::newRow("full word") << "pull" << false << false << true << "PULL"
                               << ""
                               << "5"
                               << "PULl" << 0;
    QTest::newRow("*ll") << "*ll" << false << false << false << "CALL"
                         << "LL"
                         << "1"
                         << "*ll" << 0;
    // Keys sent straight to the edit field have to go through the same search as keys sent to the
    // combo.
    QTest::newRow("*ll typed into the edit") << "*ll" << false << true << false << "CALL"
                                             << "LL"
                                             << "1"
                                             << "*ll" << 0;
    QTest::newRow("*as") << "*as" << false << false << false << "CLAS"
                         << "AS"
                         << "2"
                         << "*as" << 0;
    // Only the match is highlighted, not the rest of the item: the last L of PULL stays out.
    QTest::newRow("*ul") << "*ul" << false << false << false << "PULL"
                         << "UL"
                         << "5"
                         << "*ul" << 0;
    // No item contains "lx", so the search falls back to "*l". CALL is the first item with an l,
    // and just its first L is highlighted.
    QTest::newRow("*lx goes back to *l") << "*lx" << false << false << false << "CALL"
                                         << "L"
                                         << "1"
                                         << "*l" << 1;
    // Free text applies to prefix mode only. In an anywhere search the flag merely silences the
    // beep, and the unmatched letter is still taken back.
    QTest::newRow("*lx with text entry goes back too") << "*lx" << true << false << false << "CALL"
                                                       << "L"
                                                       << "1"
                                                       << "*l" << 0;
    // The star alone switches the mode and selects nothing.
    QTest::newRow("* alone") << "*" << false << false << false << ""
                             << ""
                             << ""
                             << "*" << 0;
}

void TestIncCombo::typing()
{
    QFETCH(QString, typed);
    QFETCH(bool, textEntry);
    QFETCH(bool, intoEdit);
    QFETCH(bool, prefix);
    QFETCH(QString, text);
    QFETCH(QString, highlighted);
    QFETCH(QString, code);
    QFETCH(QString, search);
    QFETCH(int, beeps);
    TIncCombo* c = make();
    c->SetAllowTextEntry(textEntry);
    // Both spies are attached before the first key, because they count from the start of the
    // typing.
    QSignalSpy beeped(c, &TIncCombo::Beeped);
    QSignalSpy searchChanges(c, &TIncCombo::OnChangeSearchText);
    if (intoEdit)
        QTest::keyClicks(c->lineEdit(), typed);
    else
        QTest::keyClicks(c, typed);
    QCOMPARE(c->PrefixMode(), prefix);
    QCOMPARE(c->lineEdit()->text(), text);
    QCOMPARE(c->lineEdit()->selectedText(), highlighted);
    QCOMPARE(c->SecondInd(), code);
    QCOMPARE(c->SearchText(), search);
    QCOMPARE(beeped.count(), beeps);
    QVERIFY(!searchChanges.isEmpty());
    // A listener that follows the signal has to end up with the same text as SearchText(), also
    // after a miss has taken a letter back.
    QCOMPARE(searchChanges.last().at(0).toString(), search);
}

// Completing again after a deletion would put back the letters just removed, and the user could
// never shorten the text.
void TestIncCombo::backspaceDoesNotCompleteAgain()
{
    TIncCombo* c = make();
    QTest::keyClicks(c, "ca");
    QCOMPARE(c->lineEdit()->selectedText(), QString("LL"));
    QTest::keyClick(c, Qt::Key_Backspace); // takes the completion away
    QCOMPARE(c->lineEdit()->text(), QString("CA"));
    QTest::keyClick(c, Qt::Key_Backspace);
    QCOMPARE(c->lineEdit()->text(), QString("C"));
    // The code stays that of CALL, although the edit is down to "C".
    QCOMPARE(c->SecondInd(), QString("1"));
    // Typing again completes again.
    QTest::keyClicks(c, "l");
    QCOMPARE(c->lineEdit()->text(), QString("CLAS"));
    QCOMPARE(c->lineEdit()->selectedText(), QString("AS"));
}

void TestIncCombo::dropDownListsOnlyMatches()
{
    TIncCombo* c = make();
    // CALL, FILL and PULL contain "ll", CLAS and COPY do not.
    QTest::keyClicks(c, "*ll");
    // Opening the list is what shortens it. From here count() and itemText() speak of the matches,
    // ItemCount() and CodeOf() of the full list.
    c->showPopup();
    QStringList shown;
    for (int i = 0; i < c->count(); ++i)
        shown << c->itemText(i);
    QCOMPARE(shown, QStringList({"CALL", "FILL", "PULL"}));
    QCOMPARE(c->currentText(), QString("CALL"));
    QCOMPARE(c->SecondInd(), QString("1"));
    // The full list stays behind the shown one.
    QCOMPARE(c->ItemCount(), 5);
    QCOMPARE(c->CodeOf("COPY"), QString("3"));
    // A choice in the shortened list keeps its own code; clicking it ends the anywhere search.
    QAbstractItemView* list = c->view();
    // Row 1 of the short list is FILL. Its code has to be 4; using the row as an index into the
    // full list would give CLAS with code 2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(1, 0)).center());
    QCOMPARE(c->currentText(), QString("FILL"));
    QCOMPARE(c->SecondInd(), QString("4"));
    QVERIFY(c->PrefixMode());
    QCOMPARE(c->count(), 5);
    // Empties the edit and the search text, so that the star typed next starts a new search.
    QTest::keyClick(c, Qt::Key_Escape);
    QTest::keyClicks(c, "*ll");
    c->showPopup();
    QCOMPARE(c->count(), 3);
    c->hidePopup();

    // Created only now, so that the Escape above is not counted.
    QSignalSpy esc(c, &TIncCombo::OnEscKey);
    QTest::keyClick(c, Qt::Key_Escape);
    QCOMPARE(esc.count(), 1);
    QCOMPARE(c->lineEdit()->text(), QString());
    QCOMPARE(c->SearchText(), QString());
    QVERIFY(c->PrefixMode());
    QCOMPARE(c->count(), 5);
    QCOMPARE(c->SecondInd(), QString());
}

// Backspace in an anywhere search shortens the search text and not the item shown, then searches
// again. This differs from prefix mode, where a deletion does not complete.
void TestIncCombo::anywhereBackspace()
{
    TIncCombo* c = make();
    QSignalSpy beeped(c, &TIncCombo::Beeped);
    QTest::keyClicks(c, "*as");
    c->showPopup();
    QCOMPARE(c->count(), 1);
    c->hidePopup();
    // "*as" becomes "*a", and CALL is now the first item that contains the text. The shortened
    // list has to go as well, since it held CLAS only.
    QTest::keyClick(c, Qt::Key_Backspace);
    QCOMPARE(c->SearchText(), QString("*a"));
    QCOMPARE(c->count(), 5); // the full list is back
    QCOMPARE(c->lineEdit()->text(), QString("CALL"));
    QCOMPARE(c->lineEdit()->selectedText(), QString("A"));
    QCOMPARE(beeped.count(), 0);
    QTest::keyClick(c, Qt::Key_Backspace);
    // The search text ran empty: back in prefix mode.
    QVERIFY(c->PrefixMode());
    QCOMPARE(beeped.count(), 0);

    // An empty anywhere search refuses a backspace with a beep.
    c->lineEdit()->clear();
    QTest::keyClicks(c, "*");
    QVERIFY(!c->PrefixMode());
    // Nothing is left behind the star to take away. Removing the last letter above was silent;
    // here the same key beeps, and both lead back to prefix mode.
    QTest::keyClick(c, Qt::Key_Backspace);
    QVERIFY(c->PrefixMode());
    QCOMPARE(beeped.count(), 1);
}

void TestIncCombo::enterAndEscape()
{
    TIncCombo* c = make();
    QSignalSpy enter(c, &TIncCombo::OnEnterKey);
    QSignalSpy esc(c, &TIncCombo::OnEscKey);
    QTest::keyClicks(c, "co");
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(enter.count(), 1);
    // Enter accepts the completion: the search text becomes the whole item instead of the two
    // letters typed.
    QCOMPARE(c->SearchText(), QString("COPY"));
    QCOMPARE(c->SecondInd(), QString("3"));
    // By default an editable QComboBox adds the entered text to its list on Enter, so the
    // unchanged count matters.
    QCOMPARE(c->count(), 5); // Enter adds no item
    QTest::keyClick(c, Qt::Key_Escape);
    QCOMPARE(esc.count(), 1);
    QCOMPARE(c->lineEdit()->text(), QString());
    QCOMPARE(c->SecondInd(), QString());

    // Without search the keys are the combo's own.
    c->SetAllowSearch(false);
    QTest::keyClick(c, Qt::Key_Return);
    // The count is still 1 from the first Enter, as OnEnterKey is raised only while search is
    // allowed.
    QCOMPARE(enter.count(), 1);
}

// OnFullValue means that the typed text itself, without the completion, equals an item in exact
// case. "cop" shows COPY in the edit but raises nothing.
void TestIncCombo::fullValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("raised");
    QTest::newRow("prefix") << "cop" << 0;
    QTest::newRow("whole word") << "COPY" << 1;
    // Earlier letters take the item's case, so this arrives as "COPy", the same as in the next
    // row, and differs in the last letter.
    QTest::newRow("whole word in other letters") << "copy" << 0;
    QTest::newRow("whole word, one letter other") << "COPy" << 0;
    QTest::newRow("anywhere part") << "*OP" << 0;
    // The star is not part of the comparison.
    QTest::newRow("anywhere whole") << "*COPY" << 1;
    QTest::newRow("anywhere whole in other letters") << "*copy" << 0;
}

void TestIncCombo::fullValue()
{
    QFETCH(QString, typed);
    QFETCH(int, raised);
    TIncCombo* c = make();
    QSignalSpy full(c, &TIncCombo::OnFullValue);
    QTest::keyClicks(c, typed);
    QCOMPARE(full.count(), raised);
    if (raised)
        QCOMPARE(full.first().at(0).toString(), QString("COPY"));
}

// Home and End choose the first and the last item and highlight all of its text; they do not move
// the cursor within the edit.
void TestIncCombo::homeAndEnd()
{
    TIncCombo* c = make();
    QTest::keyClicks(c, "co");
    QTest::keyClick(c, Qt::Key_End);
    QCOMPARE(c->SecondInd(), QString("5"));
    QCOMPARE(c->lineEdit()->selectedText(), QString("PULL"));
    QTest::keyClick(c, Qt::Key_Home);
    QCOMPARE(c->SecondInd(), QString("1"));
    QCOMPARE(c->lineEdit()->selectedText(), QString("CALL"));
}

void TestIncCombo::arrowsInAnywhereMode()
{
    TIncCombo* c = make();
    QTest::keyClicks(c, "*ll");
    // Left and Right are swallowed in an anywhere search, since the highlight marks the match and
    // must not get lost.
    QTest::keyClick(c, Qt::Key_Left);
    QTest::keyClick(c, Qt::Key_Right);
    QCOMPARE(c->lineEdit()->selectedText(), QString("LL"));
    QCOMPARE(c->SearchText(), QString("*ll"));
    // In prefix mode they move the cursor as usual.
    QTest::keyClick(c, Qt::Key_Escape);
    QTest::keyClicks(c, "ca");
    QTest::keyClick(c, Qt::Key_Left);
    QCOMPARE(c->lineEdit()->selectedText(), QString());
    // CALL has four letters, so any value below 4 shows that the cursor has left the end.
    QVERIFY(c->lineEdit()->cursorPosition() < 4);
}

void TestIncCombo::enteringAndLeaving()
{
    TIncCombo* c = make();
    // A second widget that can take the focus away from the combo.
    auto* other = new QLineEdit(m_window);
    other->setGeometry(10, 45, 100, 24);
    other->show();
    QApplication::setActiveWindow(m_window);
    // Focus events reach the widgets only while the window is active, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Without free text "cx" would go back to "c" at once, and leaving the field would have
    // nothing to undo.
    c->SetAllowTextEntry(true);
    QTest::keyClicks(c, "cx");
    QCOMPARE(c->SearchText(), QString("Cx"));
    other->setFocus(Qt::TabFocusReason);
    QVERIFY(!c->hasFocus());
    // Leaving: the search text is the last text that matched.
    QCOMPARE(c->SearchText(), QString("c"));

    c->setFocus(Qt::TabFocusReason);
    c->lineEdit()->clear();
    QTest::keyClicks(c, "*ll");
    QVERIFY(!c->PrefixMode());
    other->setFocus(Qt::TabFocusReason);
    c->setFocus(Qt::TabFocusReason);
    // Entering: back to prefix mode.
    QVERIFY(c->PrefixMode());
    // The letters survive the change of focus, the star does not.
    QCOMPARE(c->SearchText(), QString("ll"));
}

void TestIncCombo::secondInd()
{
    TIncCombo c;
    c.AddItem("All relations", "-1");
    c.AddItem("calls", "10");
    c.AddItem("uses", "1");
    // Two items share code 1, and setting that code picks the earlier one, "uses". "-1" and "10"
    // stand before it in the list, so the codes have to be compared as a whole.
    c.AddItem("owns", "1");
    QCOMPARE(c.SecondInd(), QString());
    c.SetSecondInd("1");
    QCOMPARE(c.currentText(), QString("uses"));
    QCOMPARE(c.SecondInd(), QString("1"));
    c.SetSecondInd("10");
    QCOMPARE(c.currentText(), QString("calls"));
    // An unknown code leaves the selection alone.
    c.SetSecondInd("7");
    QCOMPARE(c.currentText(), QString("calls"));
}

// Without an edit field the control is a plain list with codes; opening it selects the first
// item when none is selected.
void TestIncCombo::listStyle()
{
    TIncCombo* c = make({"CALL", "CLAS", "COPY"});
    c->setEditable(false);
    QCOMPARE(c->currentIndex(), -1);
    c->showPopup();
    QCOMPARE(c->currentIndex(), 0);
    c->hidePopup();
    // There is no edit field now, so neither the letters nor Escape may rely on one. The calls
    // that follow show that selection and codes still work.
    QTest::keyClicks(c, "*l");
    QTest::keyClick(c, Qt::Key_Escape);
    c->SetSecondInd("3");
    QCOMPARE(c->currentText(), QString("COPY"));
    c->AddItem("EXEC", "4");
    QCOMPARE(c->CodeOf("exec"), QString("4"));
    c->ClearAll();
    QCOMPARE(c->count(), 0);
}

// Gives a table with the same rows on each call. The connection is reused by name, because adding
// it again under that name would replace one that may be in use.
static QSqlDatabase memoryDb()
{
    QSqlDatabase db = QSqlDatabase::contains("inccombo") ? QSqlDatabase::database("inccombo")
                                                         : QSqlDatabase::addDatabase("QSQLITE", "inccombo");
    db.setDatabaseName(":memory:");
    // An in-memory SQLite database lasts as long as its connection is open, so it is opened once
    // and the table is dropped and built anew instead.
    if (!db.isOpen())
        db.open();
    QSqlQuery q(db);
    q.exec("drop table if exists Types_LDB");
    q.exec("create table Types_LDB (Type_Code integer, Type_SName char(4), Type_LName char(35))");
    // The codes are inserted out of order, so a test sees its own "order by" at work. Codes 3 and
    // 7 have names that differ only in case, which makes one of them a duplicate in the combo.
    q.exec("insert into Types_LDB values (3, 'PROG', 'Program')");
    q.exec("insert into Types_LDB values (1, 'COPY', 'Copybook')");
    q.exec("insert into Types_LDB values (7, 'prog', 'program')");
    q.exec("insert into Types_LDB values (2, 'FILE', 'File')");
    return db;
}

void TestIncCombo::fillFromQuery()
{
    QSqlDatabase db = memoryDb();
    TIncCombo c;
    c.AddItem("stale", "99");
    QSqlQuery q(db);
    // Only prepared, not executed: FillFromDataSet has to run the query itself.
    QVERIFY(q.prepare("select Type_Code, Type_LName from Types_LDB order by Type_Code desc"));
    // The rows arrive with the codes 7, 3, 2, 1. "program" with 7 comes first and stays, the one
    // with 3 is the duplicate, and "stale" is gone because clearing before a fill is on by
    // default.
    c.FillFromDataSet(q, "Type_LName", "Type_Code");
    QStringList shown;
    for (int i = 0; i < c.count(); ++i)
        shown << c.itemText(i);
    // Cleared first; "program" repeats "Program" ignoring case and is dropped.
    QCOMPARE(shown, QStringList({"program", "File", "Copybook"}));
    QCOMPARE(c.CodeOf("PROGRAM"), QString("7"));
    // Unlike AddItem, a fill selects the first item.
    QCOMPARE(c.currentIndex(), 0);
    QCOMPARE(c.SecondInd(), QString("7"));
    // The query was opened here, so it is closed again.
    QVERIFY(!q.isActive());
}

void TestIncCombo::fillFromActiveQuery()
{
    QSqlDatabase db = memoryDb();
    TIncCombo c;
    QSqlQuery q(db);
    QVERIFY(q.exec("select Type_Code, Type_SName from Types_LDB order by Type_Code"));
    // Two steps put the query on FILE, the second row. A fill that went on from there would miss
    // COPY.
    QVERIFY(q.next());
    QVERIFY(q.next());
    // An open data set is read from its first row and left open.
    c.FillFromDataSet(q, "Type_SName", "Type_Code");
    // Four rows give three items, as "prog" with code 7 repeats PROG with code 3.
    QCOMPARE(c.count(), 3);
    QCOMPARE(c.itemText(0), QString("COPY"));
    QCOMPARE(c.CodeOf("prog"), QString("3"));
    QVERIFY(q.isActive());
}

void TestIncCombo::fillFromQueryUnknownField()
{
    QSqlDatabase db = memoryDb();
    TIncCombo c;
    QSqlQuery q(db);
    // Type_LName exists in the table but not in this result, and the result is what counts.
    QVERIFY(q.prepare("select Type_Code, Type_SName from Types_LDB"));
    try {
        c.FillFromDataSet(q, "Type_LName", "Type_Code");
        QFAIL("no error for a missing field");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains("Type_LName"), qPrintable(e.message()));
    }
    // The query was opened by the fill, so it has to be closed on the way out through the
    // exception too.
    QVERIFY(!q.isActive());
}

void TestIncCombo::clearBeforeFill()
{
    TIncCombo c;
    c.SetClearBeforeFill(false);
    c.AddItem(".", "-1");
    // The new rows go behind the existing item. The second "." is a duplicate, so its code 5 is
    // lost and -1 stays.
    c.FillFromDataSet(Rows{{"Program", "3"}, {"File", "2"}, {".", "5"}});
    QCOMPARE(c.count(), 3);
    QCOMPARE(c.CodeOf("."), QString("-1"));
    QCOMPARE(c.currentText(), QString("."));
    // The entries are 0=-1, 1=3 and 2=2: File is at position 2 and has code 2.
    QCOMPARE(c.CodeEntryAt(2), QString("2=2"));
    // Switching it on clears at once.
    c.SetClearBeforeFill(true);
    QCOMPARE(c.count(), 0);
    QCOMPARE(c.CodeCount(), 0);
    QCOMPARE(c.CodeOf("File"), QString());
}

void TestIncCombo::clearAll()
{
    TIncCombo* c = make();
    QTest::keyClicks(c, "fi");
    QCOMPARE(c->SecondInd(), QString("4"));
    // Text, items, codes and the current choice have to go together; a code left behind would be
    // paired with the wrong item after the next AddItem.
    c->ClearAll();
    QCOMPARE(c->lineEdit()->text(), QString());
    QCOMPARE(c->count(), 0);
    QCOMPARE(c->CodeCount(), 0);
    QCOMPARE(c->SecondInd(), QString());
    QCOMPARE(c->CodeOf("FILL"), QString());
    // The positions start again from 0.
    c->AddItem("FILL", "8");
    QCOMPARE(c->CodeEntryAt(0), QString("0=8"));
    QCOMPARE(c->ItemAt(0), QString("FILL"));
    // One entry is left, so 1 is the first index past the end. Both accessors throw for an index
    // out of range instead of returning an empty text.
    QVERIFY_THROWS_EXCEPTION(EQuorvaneError, c->CodeEntryAt(1));
    QVERIFY_THROWS_EXCEPTION(EQuorvaneError, c->ItemAt(-1));
}

void TestIncCombo::filesDropped()
{
    TIncCombo* c = make();
    QSignalSpy dropped(c, &TIncCombo::OnWMDropFileMessage);
    QMimeData mime;
    // The web address is left out of the result; the two local files keep their order, and the
    // blank in the second name comes through.
    mime.setUrls({QUrl::fromLocalFile("/tmp/a.csv"), QUrl("https://example.org/b.csv"),
                  QUrl::fromLocalFile("/tmp/c d.csv")});
    const QPoint at = c->lineEdit()->rect().center();
    // Events go to the edit field, as it covers the combo's text area, but the signal comes from
    // the combo. Qt delivers a drop only where the drag was accepted on entering, hence the check
    // before the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c->lineEdit(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c->lineEdit(), &drop);
    // One drop raises one signal with the whole list, not one per file.
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().at(0).toStringList(), QStringList({"/tmp/a.csv", "/tmp/c d.csv"}));
    // Dropped files never become the edit text.
    QCOMPARE(c->lineEdit()->text(), QString());
}

QTEST_MAIN(TestIncCombo)
#include "tst_IncCombo.moc"
