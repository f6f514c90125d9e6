/*
 * Runs the print walk over small trees written as text and compares its connector rows, line
 * items, progress calls and report title with fixed values. Nodes turns tab-indented lines into
 * the walk's input. RecordingProgress notes each phase the walk starts and can end it with an
 * exception at a chosen step. The state the progress object is left in counts as much as the
 * walk's result: after a normal end and after a break alike, it must be hidden with its interval
 * back at 0.
 */
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "tree/core/PrintTreeWalk.h"

#include <QtTest>

namespace {

// Nodes from indented lines: the leading tabs give the level, a leading "+" state 1 and a
// leading "-" state 2.
std::vector<TWalkNode> Nodes(const QStringList& lines)
{
    std::vector<TWalkNode> nodes;
    for (const QString& l : lines) {
        TWalkNode n;
        // The size check ends the loop on a line made of tabs alone. "\t\t-Field" gives level 2,
        // state 2 and the caption "Field".
        while (n.Level < l.size() && l[n.Level] == QLatin1Char('\t'))
            ++n.Level;
        n.Caption = l.mid(n.Level);
        if (n.Caption.startsWith(QLatin1Char('+')))
            n.State = 1;
        else if (n.Caption.startsWith(QLatin1Char('-')))
            n.State = 2;
        // Only a sign that set a state is cut off; the "-" inside "Program - MAIN" stays.
        if (n.State)
            n.Caption.remove(0, 1);
        nodes.push_back(n);
    }
    return nodes;
}

// Notes what the walk shows and can break at a given step of a given phase.
class RecordingProgress : public NullProgressSink
{
public:
    void StartProgress(int count, const QString& caption) override { note("count", count, caption); }
    void StartProgressNoCount(int count, const QString& caption) override { note("nocount", count, caption); }
    void StepProgress() override { step(); }
    void StepProgressBackAndForth(bool reset) override
    {
        // A call that resets is not counted as a step.
        if (!reset)
            step();
    }
    void HideProgress() override { hidden = true; }
    void SetOnBreak(std::function<void()> handler) override { breakHandlerSet = bool(handler); }

    void note(const char* kind, int count, const QString& caption)
    {
        // The interval is read when the phase starts, so a value the walk sets later shows up only
        // in the next phase's line.
        shown << QStringLiteral("%1 %2 %3 interval %4")
                     .arg(QLatin1String(kind), QString::number(count), caption,
                          QString::number(EstimateInterval()));
        hidden = false;
        // Counting begins again with each phase, so after a run steps holds the count of the last
        // phase alone.
        steps = 0;
    }
    void step()
    {
        ++steps;
        // shown gets one line per phase, so its size is the number of the running phase, counted
        // from 1. The default of -1 matches none, and then nothing is thrown.
        if (shown.size() == breakInPhase && steps == breakAtStep)
            throw ESilentAbort();
    }

    QStringList shown;
    int steps = 0;
    qsizetype breakInPhase = -1;
    int breakAtStep = -1;
    bool hidden = false;
    // Starts as true, so a false after the run shows that the walk handed over an empty handler.
    bool breakHandlerSet = true;
};

} // namespace

class TestPrintTreeWalk : public QObject
{
    Q_OBJECT

private slots:
    void connectorColumns_data();
    void connectorColumns();
    void lineItemsCarryStateAndLevel();
    void phasesAreReported();
    void breakEndsTheWalkHidden();
    void emptyTreeIsNotWalked();
    void reportTitle_data();
    void reportTitle();
};

void TestPrintTreeWalk::connectorColumns_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("rows");

    // A row is three digits wider than the deepest level: 3 for a lone root, 4 when level 1 is the
    // deepest, 6 for level 3.
    QTest::newRow("one root") << QStringList{"A"} << QStringList{"100"};
    // An earlier leaf root gets the through connector, the last root the turning one.
    QTest::newRow("two roots, the last with a child")
        << QStringList{"A", "B", "\tc"} << QStringList{"0000", "1000", "1000"};
    // The line at level 1 runs beside x and y down to b; nothing runs at level 0.
    QTest::newRow("siblings below a sibling") << QStringList{"R", "\ta", "\t\tx", "\t\ty", "\tb"}
                                              << QStringList{"10000", "30000", "00100", "10100", "10000"};
    // The line of level 0 runs from A to F beside everything below A; the one of level 1 from
    // b to e beside c and d only.
    QTest::newRow("lines of two levels")
        << QStringList{"A", "\tb", "\t\tc", "\t\t\td", "\te", "F"}
        << QStringList{"300000", "310000", "111000", "111000", "110000", "100000"};
    // A last child with descendants below a root that has a later sibling.
    QTest::newRow("last child with descendants")
        << QStringList{"A", "\tB", "\t\tC", "D"} << QStringList{"30000", "11000", "11000", "10000"};
}

void TestPrintTreeWalk::connectorColumns()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, rows);
    TPrintTreeWalk walk;
    NullProgressSink progress;
    QVERIFY(walk.Run(Nodes(tree), progress));
    QStringList got;
    for (int r = 0; r < walk.NodeCount(); ++r)
        got << walk.Row(r);
    QCOMPARE(got, rows);
    // The matrix is the rows one after another with no separator: three rows of 4 digits make 12
    // characters.
    QCOMPARE(walk.LineMatrix(), rows.join(QString()).toLatin1());
}

void TestPrintTreeWalk::lineItemsCarryStateAndLevel()
{
    TPrintTreeWalk walk;
    NullProgressSink progress;
    QStringList tree{"+Program - MAIN", "\tcalls"};
    for (int level = 2; level <= 11; ++level)
        tree << QString(level, QLatin1Char('\t')) + (level == 11 ? "-Field - F1" : "x");
    walk.Run(Nodes(tree), progress);
    QCOMPARE(walk.MaxLevel(), 11);
    QCOMPARE(walk.Columns(), 14);
    // An item is one digit for the state, two for the level, then the caption: state 2 at level 11
    // gives "211" before "Field - F1".
    QCOMPARE(walk.LineItems().value(0), QString("100Program - MAIN"));
    QCOMPARE(walk.LineItems().value(1), QString("001calls"));
    QCOMPARE(walk.LineItems().value(11), QString("211Field - F1"));
}

void TestPrintTreeWalk::phasesAreReported()
{
    TPrintTreeWalk walk;
    RecordingProgress progress;
    progress.SetEstimateInterval(7);
    walk.Run(Nodes({"Program - MAIN", "\tcalls", "\t\tProgram - SUB1", "\tuses"}), progress);
    // The first phase runs with the caller's interval of 7, the other two with 100. The two blanks
    // before "interval 7" come from a caption that itself ends in a blank.
    QCOMPARE(progress.shown,
             QStringList({"count 4 Start printing 4 records from node Program - MAIN  interval 7",
                          "nocount 4 2. phase, number of tree nodes is 4. interval 100",
                          "count 4 3. phase interval 100"}));
    QVERIFY(!progress.breakHandlerSet);
    QCOMPARE(progress.steps, 4);
    QCOMPARE(progress.EstimateInterval(), 0);
    QVERIFY(progress.hidden);
}

void TestPrintTreeWalk::breakEndsTheWalkHidden()
{
    TPrintTreeWalk walk;
    RecordingProgress progress;
    // The exception comes at the second step of phase 2, so two noted phases prove that the third
    // was not started.
    progress.breakInPhase = 2;
    progress.breakAtStep = 2;
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, walk.Run(Nodes({"A", "\tb", "\t\tc", "\td", "E"}), progress));
    QCOMPARE(progress.shown.size(), 2);
    QCOMPARE(progress.EstimateInterval(), 0);
    QVERIFY(progress.hidden);
}

void TestPrintTreeWalk::emptyTreeIsNotWalked()
{
    TPrintTreeWalk walk;
    RecordingProgress progress;
    // The same walk and progress are used twice on purpose: only then can the empty run show that
    // it drops the earlier rows.
    walk.Run(Nodes({"A", "\tb"}), progress);
    QVERIFY(!walk.Run({}, progress));
    QCOMPARE(walk.NodeCount(), 0);
    QVERIFY(walk.LineMatrix().isEmpty());
    QCOMPARE(progress.shown.size(), 3); // from the first walk only
}

void TestPrintTreeWalk::reportTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("trailing separator") << "/home/ana/Quorvane/QuorvaneDB_01/"
                                        << "Quorvane printout from QuorvaneDB_01";
    QTest::newRow("without") << "/srv/repos/Billing"
                             << "Quorvane printout from Billing";
}

void TestPrintTreeWalk::reportTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TPrintTreeWalk::ReportTitle(path), title);
}

QTEST_GUILESS_MAIN(TestPrintTreeWalk)
#include "tst_PrintTreeWalk.moc"
