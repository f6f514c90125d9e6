/*
 * Checks the two questions an impact run puts to the user, whether to break and where to save,
 * with ScriptedDialogs giving prepared answers. A Rig joins the engine with relation rows, a view,
 * progress and messages that record what reaches them. The tests then compare those records, the
 * shown XML and the files written. The DialogsScope has to be in place before a run starts, since
 * the questions come up in the middle of it.
 */
#include "base/Settings.h"
#include "impact/core/ImpactEngine.h"
#include "impact/ui/ImpactRunDialogs.h"
#include "tests/impact/core/ImpactFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// One engine over a relation table, its view asking through the dialog seam.
using Rig = SqlRig<RecordingViewOn<TImpactRunDialogs>>;

const QString& Header = ImpactCsvHeader;

} // namespace

// Lets addColumn and QFETCH carry the enums; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TImpactDirection)
Q_DECLARE_METATYPE(TImpactWalk)

// The questions of an impact run: the break question and the folder of the several-entities
// run.
class TestImpactRunDialogs : public QObject
{
    Q_OBJECT

private slots:
    void stops_data();
    void stops();
    void severalEntities();
    void severalEntitiesCancelled();
    void severalEntitiesNamedAlike();
};

void TestImpactRunDialogs::stops_data()
{
    QTest::addColumn<TImpactDirection>("direction");
    QTest::addColumn<int>("breakAt");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<TImpactWalk>("walk");

    // S reaches A and B; each is walked once more (max level 2). Sub-steps: before and after
    // each child's step.
    const QString complete = crlf(
        {"<Impact_tree Direction=\"Forwards\" Depth=\"2\">", "  <Program Name=\"S\" >", "    <calls>",
         "      <Module Name=\"A\" Distance=\"1\"/>", "      <Module Name=\"B\" Distance=\"1\"></Module>",
         "    </calls>", "  </Program>", "</Impact_tree>"});
    // Two children give 2 * 2 = 4 sub-steps, and the fourth comes after B's walk. Nothing is left
    // to stop, so the outcome is ok and the tree complete.
    QTest::newRow("during the last step") << TImpactDirection::Forward << 4 << "ok" << QStringList{"clear"}
                                          << complete << TImpactWalk::DepthFirst;
    // Stopped before A is walked and before B is listed. A stopped tree carries Id and Count,
    // which the complete one lacks. Forwards the message arrives through AddError.
    QTest::newRow("before the first child, forwards")
        << TImpactDirection::Forward << 1 << "silent abort"
        << QStringList{"clear", "AddError: Forced to stop at 2 records!"}
        << crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"2\">", "  <Program Name=\"S\" Count=\"1\">",
                 "    <calls>", "      <Module Id=\"1\" Name=\"A\" Count=\"1\" Distance=\"1\"></Module>",
                 "    </calls>", "  </Program>", "</Impact_tree>"})
        << TImpactWalk::DepthFirst;
    // Sub-step 3 follows A's two, so A is done and B is listed but not walked. Backwards the
    // message arrives through ShowError.
    QTest::newRow("before the second child, backwards")
        << TImpactDirection::Backward << 3 << "silent abort"
        << QStringList{"clear", "ShowError: Forced to stop at 2 records!"}
        << crlf({"<Impact_tree Direction=\"Backwards\" Depth=\"2\">", "  <Program Name=\"S\" Count=\"1\">",
                 "    <called_by>", "      <Module Id=\"1\" Name=\"A\" Count=\"1\" Distance=\"1\"/>",
                 "      <Module Id=\"2\" Name=\"B\" Count=\"1\" Distance=\"1\"></Module>", "    </called_by>",
                 "  </Program>", "</Impact_tree>"})
        << TImpactWalk::DepthFirst;
    // The complete walk: one sub-step per entity of a level; a stop is seen before the next one.
    const QString stopped =
        crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"2\">", "  <Program Name=\"S\" Count=\"1\">",
              "    <calls>", "      <Module Id=\"1\" Name=\"A\" Count=\"1\" Distance=\"1\"/>",
              "      <Module Id=\"2\" Name=\"B\" Count=\"1\" Distance=\"1\"></Module>", "    </calls>",
              "  </Program>", "</Impact_tree>"});
    // Three sub-steps here: 1 for S, 2 for A, 3 for B. The rows of S are finished before a stop is
    // noticed, so breaks at 1 and at 2 leave the same tree with both A and B.
    QTest::newRow("complete walk, during the start's rows")
        << TImpactDirection::Forward << 1 << "silent abort"
        << QStringList{"clear", "AddError: Forced to stop at 2 records!"} << stopped << TImpactWalk::Complete;
    QTest::newRow("complete walk, before the second entity of a level")
        << TImpactDirection::Forward << 2 << "silent abort"
        << QStringList{"clear", "AddError: Forced to stop at 2 records!"} << stopped << TImpactWalk::Complete;
    QTest::newRow("complete walk, during the last step")
        << TImpactDirection::Forward << 3 << "ok" << QStringList{"clear"} << complete
        << TImpactWalk::Complete;
}

void TestImpactRunDialogs::stops()
{
    QFETCH(TImpactDirection, direction);
    // A row reads source type, source name, relation, target type, target name. S is the source
    // forwards and the target backwards, so both directions reach A and B.
    const QStringList rows = direction == TImpactDirection::Forward ? QStringList{"1 S 10 2 A", "1 S 10 2 B"}
                                                                    : QStringList{"2 A 10 1 S", "2 B 10 1 S"};
    ScriptedDialogs dialogs;
    dialogs.expectMessage(QStringLiteral("Do you really want to break the current processing?"),
                          MsgButton::Yes);
    DialogsScope scope(&dialogs);
    Rig rig(rows, 1, "S", 2);
    QFETCH(TImpactWalk, walk);
    rig.engine.Walk = walk;
    QFETCH(int, breakAt);
    rig.progress.breakAtSubStep = breakAt;
    QTEST(rig.run(direction), "outcome");
    // Holds in the rows with the outcome ok too: the stop was asked for, but too late to cut
    // anything off.
    QVERIFY(rig.engine.StopRequested);
    QTEST(rig.messages.log, "messages");
    QTEST(rig.view.shownXml, "xml");
    // The same calls for a stopped and a finished run: the tree is shown, and begin is matched by
    // end. The progress depth of 0 says the same of the progress levels, which are closed even
    // when the run is aborted.
    QCOMPARE(rig.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(rig.progress.depth, 0);
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.shown().value(0).icon, MsgIcon::Warning);

    // Answering No goes on as if nothing happened.
    ScriptedDialogs no;
    // The second scope opens while the first still lives, so from here the answers come from no. A
    // new Rig keeps the earlier stop request out of this run.
    no.expectMessage(QStringLiteral("Do you really want to break"), MsgButton::No);
    DialogsScope noScope(&no);
    Rig again(rows, 1, "S", 2);
    again.engine.Walk = walk;
    again.progress.breakAtSubStep = breakAt;
    QCOMPARE(again.run(direction), QStringLiteral("ok"));
    QVERIFY(!again.engine.StopRequested);
    QCOMPARE(again.engine.Results.size(), size_t(2));
    QVERIFY_DIALOGS(no);
}

void TestImpactRunDialogs::severalEntities()
{
    TestEnv env;
    const QString folder = env.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    ScriptedDialogs dialogs;
    dialogs.expectSaveFile(folder + QStringLiteral("/anything.xml"));
    DialogsScope scope(&dialogs);

    Rig rig({"1 P1 10 2 M1", "1 P2 10 2 M2", "2 a.b 20 2 M1", "2 x/y 20 2 M2"});
    // StartName goes into the suggested file name, with its angle brackets turned into round ones,
    // but not into the names of the files written.
    rig.engine.StartName = QStringLiteral("Node<1>");
    QList<TSelectedEntity> items{
        {1, "Program=P1", true}, {1, "Program=P2", false}, {2, "Module=a.b", true}, {2, "Module=x/y", true}};
    rig.engine.RunForwardMany(items);
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.lastFileOptions().fileName, QStringLiteral("Node(1)_Impact_FWD"));
    QCOMPARE(dialogs.lastFileOptions().title, QStringLiteral("Specify a file to save the impact results"));
    QCOMPARE(dialogs.lastFileOptions().defaultSuffix, QStringLiteral("xml"));

    // The slash of x/y becomes an underscore, while the dot of a.b stays and is not taken for the
    // start of a suffix.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             QStringList({"P1_Impact_FWD.csv", "P1_Impact_FWD.xml", "a.b_Impact_FWD.csv",
                          "a.b_Impact_FWD.xml", "x_y_Impact_FWD.csv", "x_y_Impact_FWD.xml"}));
    QCOMPARE(readFile(folder + QStringLiteral("/P1_Impact_FWD.xml")),
             crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <Program Name=\"P1\" >",
                   "    <calls>", "      <Module Name=\"M1\" Distance=\"1\"></Module>", "    </calls>",
                   "  </Program>", "</Impact_tree>"}));
    QCOMPARE(readFile(folder + QStringLiteral("/a.b_Impact_FWD.csv")),
             crlf({Header, "0;;Module;a.b;1", "1;uses;Module;M1;1"}));
    for (const TSelectedEntity& item : items)
        QVERIFY(!item.Checked);
    QCOMPARE(rig.view.log,
             QStringList({"begin", "place", "item 0", "place", "item 2", "place", "item 3", "end"}));
    // M1 is fetched twice, once for P1 and once for a.b: a walk takes over no rows from the one
    // before. All six fetches share one statement.
    QCOMPARE(rig.rows.fetched, QStringList({"1 P1", "2 M1", "2 a.b", "2 M1", "2 x/y", "2 M2"}));
    QCOMPARE(rig.rows.statements.size(), 1);
    // The path of the last entity's files without a suffix, not the name picked in the dialog.
    QCOMPARE(ReadSetting(QStringLiteral("LastSavedImpactFile")),
             QDir(folder).filePath(QStringLiteral("x_y_Impact_FWD")));
}

void TestImpactRunDialogs::severalEntitiesCancelled()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    dialogs.expectSaveFile(QString());
    DialogsScope scope(&dialogs);
    Rig rig({"1 P1 10 2 M1"});
    RecordingMessages main;
    rig.engine.SetMainMessages(&main);
    QList<TSelectedEntity> items{{1, "Program=P1", true}};
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, rig.engine.RunForwardMany(items));
    QCOMPARE(main.log, QStringList({"ShowError: Save cancelled!"}));
    // The folder is asked for before the first row is read, so a cancelled run has done no work,
    // and the item keeps its check for another try.
    QVERIFY(rig.rows.fetched.isEmpty());
    QVERIFY(items[0].Checked);
    QVERIFY_DIALOGS(dialogs);
}

// Entities whose names make the same file name (letters compared without regard to case, as
// some file systems do) get a counter each, so that none overwrites another's files; the
// next run counts afresh.
void TestImpactRunDialogs::severalEntitiesNamedAlike()
{
    TestEnv env;
    const QString folder = env.path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    ScriptedDialogs dialogs;
    dialogs.expectSaveFile(folder + QStringLiteral("/anything.xml"));
    dialogs.expectSaveFile(folder + QStringLiteral("/anything.xml"));
    DialogsScope scope(&dialogs);

    // x/y and x_y both give x_y, and X\Y gives X_Y, which differs in case alone. The first gets
    // the plain name, the others the counters 2 and 3, and the letters keep their case.
    Rig rig({"2 x/y 20 2 M1", "2 x_y 20 2 M2", "2 X\\Y 20 2 M3"});
    QList<TSelectedEntity> items{{2, "Module=x/y", true}, {2, "Module=x_y", true}, {2, "Module=X\\Y", true}};
    rig.engine.RunForwardMany(items);
    QCOMPARE(dialogs.lastFileOptions().filter, QStringLiteral("XML,CSV files(*.xml *.csv)"));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             QStringList({"X_Y_3_Impact_FWD.csv", "X_Y_3_Impact_FWD.xml", "x_y_2_Impact_FWD.csv",
                          "x_y_2_Impact_FWD.xml", "x_y_Impact_FWD.csv", "x_y_Impact_FWD.xml"}));
    QCOMPARE(readFile(folder + QStringLiteral("/x_y_Impact_FWD.csv")),
             crlf({Header, "0;;Module;x/y;1", "1;uses;Module;M1;1"}));
    QCOMPARE(readFile(folder + QStringLiteral("/x_y_2_Impact_FWD.csv")),
             crlf({Header, "0;;Module;x_y;1", "1;uses;Module;M2;1"}));
    QCOMPARE(readFile(folder + QStringLiteral("/X_Y_3_Impact_FWD.csv")),
             crlf({Header, "0;;Module;X\\Y;1", "1;uses;Module;M3;1"}));

    // With the count begun afresh x_y gets the plain name, so it overwrites the files x/y had from
    // the first run: M2 now stands where M1 did.
    QList<TSelectedEntity> again{{2, "Module=x_y", true}};
    rig.engine.RunForwardMany(again);
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(readFile(folder + QStringLiteral("/x_y_Impact_FWD.csv")),
             crlf({Header, "0;;Module;x_y;1", "1;uses;Module;M2;1"}));
}

QTEST_GUILESS_MAIN(TestImpactRunDialogs)
#include "tst_ImpactRunDialogs.moc"
