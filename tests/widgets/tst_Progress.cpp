/*
 * Exercises the progress window TfrmProgress: its main bar, its nested bars, the time estimate and
 * the ways to break off an operation. The window reads its time from m_now, so a test decides when
 * an interval has passed and no test has to wait. Steps always count, but events are processed and
 * bars redrawn only once PumpIntervalMs has gone by on that clock. A key, a click or closing the
 * window just sets BreakRequested; the next step acts on it by asking the question or calling the
 * OnBreak callback, and a Yes ends the operation with ESilentAbort.
 */
#include "base/QuorvaneErrors.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "widgets/Progress.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

namespace {
const QString kQuestion = QStringLiteral("Do you really want to break the current processing?");

// Posts the key instead of sending it, so it waits in the queue until events are processed, as a
// real key does during a long operation. The queue takes ownership of the event, which must
// therefore come from new.
void postKey(QWidget* w, Qt::Key key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}
} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startShowsCountLabel_data();
    void startShowsCountLabel();
    void timeLeft_data();
    void timeLeft();
    void timeLeftCountingDown();
    void backAndForthTurnsAtEnds();
    void thirteenNestedLevels();
    void escAsksTheQuestion_data();
    void escAsksTheQuestion();
    void clickOnBarCallsOnBreak();
    void breakGuardRestoresQuestion();
    void eventsProcessedAtMostEvery20ms();
    void barsCatchUpWhenTheOperationWaits();
    void longCaptionWidensShortDoesNotNarrow();
    void closeIsBreakRequest();
    void keysAndMouse_data();
    void keysAndMouse();
    void centredOnOwnerWindow();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<DialogsScope> m_scope;
    std::unique_ptr<TfrmProgress> m_win;
    // The time in milliseconds that the window sees; it moves only when a test changes it.
    qint64 m_now = 0;
};

void TestProgress::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_scope = std::make_unique<DialogsScope>(m_dialogs.get());
    m_win = std::make_unique<TfrmProgress>();
    m_now = 1000000;
    // The lambda reads m_now through this at each call, so a later change to the member takes
    // effect at once.
    m_win->SetClock([this] { return m_now; });
}

void TestProgress::cleanup()
{
    // The window goes first, while the dialogs and the environment it may use still exist.
    m_win.reset();
    m_scope.reset();
    m_dialogs.reset();
    m_env.reset();
}

void TestProgress::startShowsCountLabel_data()
{
    QTest::addColumn<bool>("withCount");
    QTest::addColumn<QString>("label");
    QTest::newRow("count") << true << "Number of entries to process: 250";
    QTest::newRow("no count") << false << "";
}

void TestProgress::startShowsCountLabel()
{
    QFETCH(bool, withCount);
    QFETCH(QString, label);

    QCOMPARE(m_win->windowTitle(), QStringLiteral("Importing...."));
    if (withCount)
        m_win->StartProgress(250, QStringLiteral("Loading"));
    else
        m_win->StartProgressNoCount(250, QStringLiteral("Loading"));
    QVERIFY(m_win->isVisible());
    QCOMPARE(m_win->windowTitle(), QStringLiteral("Loading"));
    QCOMPARE(m_win->LabelMax->text(), label);
    QCOMPARE(m_win->ProgressBarBase->maximum(), 250);
    QCOMPARE(m_win->ProgressBarBase->value(), 0);
    QVERIFY(!m_win->Panel1->isHidden());
    QVERIFY(m_win->Panel2->isHidden());
    // With Panel2 hidden the window shrinks to the height of Panel1, leaving no gap for the nested
    // bars.
    QCOMPARE(m_win->height(), m_win->Panel1->height());
    m_win->StepProgress();
    m_win->StepProgress();
    QCOMPARE(m_win->Position(), 2);
    QCOMPARE(m_win->LabelMax->text(), label); // no estimate without an interval
}

// The estimate is the time used, times the steps left, divided by the steps done, plus one second.
// For the first row, 100 of 1000 steps took 10 s, so 900 more take 90 s, and 91 s is shown as 1
// min 31 sec.
void TestProgress::timeLeft_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("label");

    QTest::newRow("S 91, minutes form") << 1000 << 100 << 10000 << 100 << "1 min 31 sec left";
    QTest::newRow("S 2, seconds form") << 1000 << 500 << 1000 << 500 << "2 sec left";
    // The minutes form starts above 60: 59 s plus one is still "60 sec", while the next row, at
    // 61, turns into "1 min 1 sec".
    QTest::newRow("S 60, seconds form") << 1000 << 500 << 59000 << 500 << "60 sec left";
    QTest::newRow("S 61") << 1000 << 500 << 60000 << 500 << "1 min 1 sec left";
    QTest::newRow("S 90, whole minutes") << 1000 << 500 << 89000 << 250 << "1 min 30 sec left";
    // 2,000,000 steps are left at 3 s per 1000, which gives 6000 s plus one, and minutes are not
    // turned into hours. In milliseconds the product is 3000 times 2,000,000, more than 32 bits
    // can hold.
    QTest::newRow("hours of work") << 2001000 << 1000 << 3000 << 1000 << "100 min 1 sec left";
    // Computed at step 100 with no time gone; step 150 leaves it.
    QTest::newRow("not a multiple of the interval") << 1000 << 150 << 10000 << 100 << "1 sec left";
    // With interval 0 the count label is never replaced by an estimate.
    QTest::newRow("interval 0: never") << 1000 << 100 << 10000 << 0 << "Number of entries to process: 1000";
}

void TestProgress::timeLeft()
{
    QFETCH(int, count);
    QFETCH(int, done);
    QFETCH(int, elapsedMs);
    QFETCH(int, interval);
    QFETCH(QString, label);

    m_win->SetEstimateInterval(interval);
    m_win->StartProgress(count, QStringLiteral("Import"));
    const qint64 start = m_now;
    // All steps but the last happen at the start time, so the whole elapsed time is seen by the
    // final step alone.
    for (int i = 1; i < done; ++i)
        m_win->StepProgress();
    m_now = start + elapsedMs;
    m_win->StepProgress();
    QCOMPARE(m_win->Position(), done);
    QCOMPARE(m_win->LabelMax->text(), label);
}

void TestProgress::timeLeftCountingDown()
{
    // An interval of 1 makes every step compute an estimate, so the label can be checked after
    // just two steps back.
    m_win->SetEstimateInterval(1);
    m_win->StartProgressNoCount(10, QStringLiteral("Walk"));
    for (int i = 0; i < 10; ++i)
        m_win->StepProgressBackAndForth(false);
    QCOMPARE(m_win->Position(), 10);
    // At the top the bar turns and its clock starts again.
    m_now += 50000;
    // The 50 s spent at the top must not count. If they did, 2 steps would have taken 52 s and the
    // label would show over 200 s instead of 9.
    m_win->StepProgressBackAndForth(false);
    QCOMPARE(m_win->Position(), 9);
    m_now += 2000;
    m_win->StepProgressBackAndForth(false);
    QCOMPARE(m_win->Position(), 8);
    // 2 of 10 back in 2 s, 8 to go: 8 s, plus one.
    QCOMPARE(m_win->LabelMax->text(), QStringLiteral("9 sec left"));
}

void TestProgress::backAndForthTurnsAtEnds()
{
    m_win->StartProgressNoCount(3, QStringLiteral("Walk"));
    QList<int> seen;
    for (int i = 0; i < 8; ++i) {
        m_win->StepProgressBackAndForth(false);
        seen << m_win->Position();
    }
    // Each end is reached once and not repeated: after 3 comes 2, and after 0 comes 1.
    QCOMPARE(seen, (QList<int>{1, 2, 3, 2, 1, 0, 1, 2}));
    // Passing true puts the bar back to 0 instead of taking a step.
    m_win->StepProgressBackAndForth(true);
    QCOMPARE(m_win->Position(), 0);
    // StepProgress never runs past the end of the bar.
    m_win->StartProgress(2, QStringLiteral("Count"));
    for (int i = 0; i < 4; ++i)
        m_win->StepProgress();
    QCOMPARE(m_win->Position(), 2);
}

// There are twelve nested bars, so a thirteenth level raises only the depth and shares the twelfth
// bar. Each BeginSubProgress needs its EndSubProgress, and the depth tells which of these calls
// really closes a bar.
void TestProgress::thirteenNestedLevels()
{
    for (int i = 0; i < 13; ++i)
        m_win->BeginSubProgress(10, QStringLiteral("Nested"));
    QCOMPARE(m_win->SubLevel(), 12);
    QCOMPARE(m_win->SubDepth(), 13);
    QVERIFY(m_win->Panel1->isHidden());
    QVERIFY(!m_win->Panel2->isHidden());
    for (QProgressBar* bar : m_win->SubBars)
        QVERIFY(!bar->isHidden());
    // SubBars counts from 0 but SubPosition from 1, so index 11 is the bar of level 12.
    QProgressBar* twelfth = m_win->SubBars[11];
    QCOMPARE(twelfth->objectName(), QStringLiteral("ProgressBar12"));
    // bottom() is the last row inside the bar, so adding 1 gives the first free row, and 5 is the
    // margin below it.
    QCOMPARE(m_win->height(), twelfth->geometry().bottom() + 1 + 5);
    QCOMPARE(twelfth->y() - m_win->SubBars[10]->geometry().bottom() - 1, 8);

    m_win->StepSubProgress();
    m_win->StepSubProgress();
    m_win->StepSubProgress();
    // Steps go to the innermost bar only; the bar one level up stays where it was.
    QCOMPARE(m_win->SubPosition(12), 3);
    QCOMPARE(m_win->SubPosition(11), 0);

    m_win->EndSubProgress(); // only the depth falls
    QCOMPARE(m_win->SubDepth(), 12);
    QCOMPARE(m_win->SubLevel(), 12);
    QCOMPARE(m_win->SubPosition(12), 3);

    // The depth falls from 12 to 11, below the number of bars, so the level follows it and steps
    // go to the eleventh bar again.
    m_win->EndSubProgress(); // now the twelfth bar is reset
    QCOMPARE(m_win->SubDepth(), 11);
    QCOMPARE(m_win->SubLevel(), 11);
    QCOMPARE(m_win->SubPosition(12), 0);
    QCOMPARE(twelfth->value(), 0);
    QVERIFY(!twelfth->isHidden()); // bars stay until the window hides
    m_win->StepSubProgress();
    QCOMPARE(m_win->SubPosition(11), 1);

    // Hiding ends all levels still open, eleven here, which is why the run started next is back at
    // level 1 and depth 1.
    m_win->HideProgress();
    QVERIFY(!m_win->Panel1->isHidden());
    QVERIFY(m_win->Panel2->isHidden());
    QCOMPARE(m_win->height(), m_win->Panel1->height());

    // A new nested run starts with one bar.
    m_win->BeginSubProgress(5, QStringLiteral("Again"));
    QCOMPARE(m_win->SubLevel(), 1);
    QCOMPARE(m_win->SubDepth(), 1);
    QVERIFY(m_win->SubBars[1]->isHidden());
    QCOMPARE(m_win->height(), m_win->SubBars[0]->geometry().bottom() + 1 + 5);
}

void TestProgress::escAsksTheQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("aborts");
    QTest::newRow("no: go on") << static_cast<int>(MsgButton::No) << false;
    QTest::newRow("yes: break") << static_cast<int>(MsgButton::Yes) << true;
}

void TestProgress::escAsksTheQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, aborts);

    m_win->StartProgress(100, QStringLiteral("Import"));
    m_win->StepProgress();
    m_dialogs->expectMessage(kQuestion, static_cast<MsgButton>(answer));
    postKey(m_win.get(), Qt::Key_Escape);
    // Without this the next step would not process events, and the posted Esc would stay in the
    // queue.
    m_now += TfrmProgress::PumpIntervalMs;
    bool aborted = false;
    try {
        m_win->StepProgress();
    } catch (const ESilentAbort&) {
        aborted = true;
    }
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().first().icon, MsgIcon::Warning);
    QCOMPARE(aborted, aborts);
    QCOMPARE(m_win->isVisible(), !aborts);
    // The request is cleared after either answer; if No left it set, every later step would ask
    // again.
    QVERIFY(!m_win->BreakRequested);
    if (!aborts) {
        m_now += TfrmProgress::PumpIntervalMs;
        m_win->StepProgress(); // goes on without asking again
        // The step that asked the question was counted as well: one before, one with the question,
        // one after.
        QCOMPARE(m_win->Position(), 3);
        QCOMPARE(m_dialogs->shown().size(), 1);
    }
}

void TestProgress::clickOnBarCallsOnBreak()
{
    int calls = 0;
    m_win->SetOnBreak([&] { ++calls; });
    m_win->BeginSubProgress(10, QStringLiteral("Nested"));
    // The mouse event is delivered directly, so the request is set without any event processing by
    // the window. The clock stands still, which shows that a step acts on a request even when no
    // interval has passed.
    QTest::mouseClick(m_win->SubBars[0], Qt::LeftButton);
    QVERIFY(m_win->BreakRequested);
    m_win->StepSubProgress();
    QCOMPARE(calls, 1);
    // Calling the callback uses up the request, so the second step does not call it again.
    QVERIFY(!m_win->BreakRequested);
    m_win->StepSubProgress();
    QCOMPARE(calls, 1);
    QVERIFY_DIALOGS(*m_dialogs); // the callback replaces the question
}

void TestProgress::breakGuardRestoresQuestion()
{
    int calls = 0;
    m_win->BeginSubProgress(10, QStringLiteral("Nested"));
    try {
        // The guard lives inside the try block, so the exception thrown below destroys it on the
        // way out, and that has to remove the callback.
        BreakGuard guard(*m_win, [&] { ++calls; });
        m_win->BreakRequested = true;
        m_win->StepSubProgress();
        throw ESilentAbort();
    } catch (const ESilentAbort&) {
    }
    QCOMPARE(calls, 1);
    // OnBreak is empty again, so the next request falls back to the question.
    QVERIFY(!m_win->OnBreak);
    m_dialogs->expectMessage(kQuestion, MsgButton::No);
    m_win->BreakRequested = true;
    m_win->StepSubProgress();
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(calls, 1);
}

void TestProgress::eventsProcessedAtMostEvery20ms()
{
    m_win->StartProgress(100000, QStringLiteral("Import"));
    // Starting may process events itself, so the later counts are compared with this value and not
    // with 0.
    const int afterStart = m_win->PumpCount();
    m_dialogs->expectMessage(kQuestion, MsgButton::Yes);
    postKey(m_win.get(), Qt::Key_Escape);
    for (int i = 0; i < 1000; ++i)
        m_win->StepProgress(); // the clock stands still: no event processing
    QCOMPARE(m_win->PumpCount(), afterStart);
    // The posted key is still in the queue, so the window does not know about it yet.
    QVERIFY(!m_win->EscDown());
    QCOMPARE(m_win->Position(), 1000);
    QCOMPARE(m_win->ProgressBarBase->value(), 0); // drawn at the next event pass
    // One millisecond short of the interval, to pin the limit from below.
    m_now += TfrmProgress::PumpIntervalMs - 1;
    m_win->StepProgress();
    QCOMPARE(m_win->PumpCount(), afterStart);

    // The next step after the interval sees the key and acts on it at once.
    m_now += 1;
    // The step is counted and drawn before the break is handled, hence 1002 for both the position
    // and the bar even though the call throws.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, m_win->StepProgress());
    QCOMPARE(m_win->PumpCount(), afterStart + 1);
    // No key release was posted, so the window still takes Esc as held down.
    QVERIFY(m_win->EscDown());
    QCOMPARE(m_win->Position(), 1002);
    QCOMPARE(m_win->ProgressBarBase->value(), 1002);
    QVERIFY_DIALOGS(*m_dialogs);
}

void TestProgress::barsCatchUpWhenTheOperationWaits()
{
    m_win->StartProgress(100, QStringLiteral("Import"));
    for (int i = 0; i < 7; ++i)
        m_win->StepProgress();
    QCOMPARE(m_win->ProgressBarBase->value(), 0);
    // The clock has not moved, so this shows that a delayed redraw also happens in an event loop
    // that the window did not start.
    QCoreApplication::processEvents(); // as a question's event loop would
    QCOMPARE(m_win->ProgressBarBase->value(), 7);

    m_win->HideProgress();
    m_win->BeginSubProgress(10, QStringLiteral("Nested"));
    // The second level makes SubBars[1] the innermost bar, the one the steps go to.
    m_win->BeginSubProgress(10, QStringLiteral("Nested"));
    for (int i = 0; i < 4; ++i)
        m_win->StepSubProgress();
    QCOMPARE(m_win->SubBars[1]->value(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m_win->SubBars[1]->value(), 4);
}

void TestProgress::longCaptionWidensShortDoesNotNarrow()
{
    const int initial = m_win->width();
    const QString longCaption = QStringLiteral("Importing a relation file with a rather long name.txt");
    m_win->StartProgress(10, longCaption);
    // The window is as wide as its caption plus eight W, which leaves room for the rest of the
    // title bar.
    const int needed =
        QFontMetrics(m_win->font()).horizontalAdvance(longCaption + QStringLiteral("WWWWWWWW"));
    // Makes sure the caption is wider than the window at first; otherwise the width checks would
    // say nothing about growing.
    QVERIFY(needed > initial);
    QCOMPARE(m_win->width(), needed);
    // The bar grows with the window and stays 16 pixels narrower.
    QCOMPARE(m_win->ProgressBarBase->width(), needed - 16);

    m_win->StartProgress(10, QStringLiteral("Short"));
    QCOMPARE(m_win->width(), needed);
    QCOMPARE(m_win->windowTitle(), QStringLiteral("Short"));

    m_win->HideProgress();
    const QString longer = longCaption + longCaption;
    // A nested run follows the same width rule as the main bar.
    m_win->BeginSubProgress(3, longer);
    QCOMPARE(m_win->width(),
             QFontMetrics(m_win->font()).horizontalAdvance(longer + QStringLiteral("WWWWWWWW")));
}

// Closing does not hide the window but asks for a break, which waits for the next step. Hiding it
// through HideProgress drops a request not yet handled, so it cannot break the next operation.
void TestProgress::closeIsBreakRequest()
{
    m_win->StartProgress(10, QStringLiteral("Import"));
    m_win->close();
    QVERIFY(m_win->isVisible());
    QVERIFY(m_win->BreakRequested);
    m_win->HideProgress();
    QVERIFY(!m_win->BreakRequested);
}

void TestProgress::keysAndMouse_data()
{
    QTest::addColumn<int>("key"); // 0: a mouse press on the main bar
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("breaks");

    QTest::newRow("shift") << int(Qt::Key_Shift) << "shift" << false;
    QTest::newRow("ctrl") << int(Qt::Key_Control) << "ctrl" << false;
    QTest::newRow("esc") << int(Qt::Key_Escape) << "esc" << true;
    QTest::newRow("a letter") << int(Qt::Key_A) << "" << false;
    QTest::newRow("mouse on the main bar") << 0 << "" << true;
}

void TestProgress::keysAndMouse()
{
    QFETCH(int, key);
    QFETCH(QString, flag);
    QFETCH(bool, breaks);

    m_win->StartProgress(10, QStringLiteral("Import"));
    // Joins the names of all flags that are set, so an extra flag shows as well: Shift and Esc
    // together would give "shiftesc" and match no row.
    auto flags = [&] {
        return QStringList{m_win->ShiftDown() ? "shift" : "", m_win->CtrlDown() ? "ctrl" : "",
                           m_win->EscDown() ? "esc" : ""}
            .join(QString());
    };
    if (key == 0) {
        QTest::mousePress(m_win->ProgressBarBase, Qt::LeftButton);
    } else {
        QTest::keyPress(m_win.get(), static_cast<Qt::Key>(key));
        QCOMPARE(flags(), flag);
        QTest::keyRelease(m_win.get(), static_cast<Qt::Key>(key));
        QCOMPARE(flags(), QString());
    }
    QCOMPARE(m_win->BreakRequested, breaks); // a released key leaves the request
    QVERIFY(m_win->isVisible());             // Esc does not close the window
}

void TestProgress::centredOnOwnerWindow()
{
    QWidget owner;
    owner.setGeometry(100, 80, 700, 500);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Uses its own window because the shared one was made without an owner.
    TfrmProgress win(&owner);
    win.StartProgress(10, QStringLiteral("Import"));
    // Having an owner must not turn the window into a child drawn inside it.
    QVERIFY(win.isWindow());
    const QPoint delta = win.frameGeometry().center() - owner.frameGeometry().center();
    // The Manhattan length adds the distances in x and y, so one pixel of rounding in each
    // direction still passes.
    QVERIFY2(delta.manhattanLength() <= 2,
             qPrintable(
                 QStringLiteral("off by %1,%2").arg(QString::number(delta.x()), QString::number(delta.y()))));
    win.HideProgress();
}

QTEST_MAIN(TestProgress)
#include "tst_Progress.moc"
