/*
 * Runs the impact engine and its row source on a real repository, a file or one on a server.
 * Forward and backward walks over five known rows are compared with complete documents and csv
 * lines, and a dropped table shows what a database error leaves behind. The other tests call the
 * row source directly: the rows of a step must come in the order of the ordered statement, and a
 * whole level read at once must equal its entities read one by one. In both, the expected rows
 * come from the database through the simpler path, not from a written list.
 */
#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactRepository.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/ReadStatement.h"
#include "tests/impact/RepositoryMaker.h"
#include "tests/impact/core/ImpactFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QtTest>

// The engine on a real repository: statements through the adapter, names from the data module.
class TestImpactRepository : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void forwardOnRepository();
    void backwardOnRepository();
    void databaseErrorReachesTheCaller();
    void stepRowsInTheStatementsOrder_data();
    void stepRowsInTheStatementsOrder();
    void levelReadsEqualEntityReads_data();
    void levelReadsEqualEntityReads();

private:
    // An engine on the test repository.
    using Run = EngineRig<TRepositoryRowSource, TDataModuleNames>;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TDM_BDE> m_dm;
};

// Builds a small graph in which M1 is reached from MAIN and M2, and D1 from M1 and M2. The tests
// rely on the order of the Add calls: it settles the codes 1 for PROG and 3 for DATA as well as
// the AutoKey values they check.
void TestImpactRepository::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dm = std::make_unique<TDM_BDE>();
    const QString repository = TestServer::RepositoryAt(m_env->path(QStringLiteral("repo")));
    // A repository on the server has no directory to make.
    if (!TestServer::RepositoriesOnServer())
        QVERIFY(QDir().mkpath(repository));
    m_dm->SetDatabasePath(repository);
    Engine& db = m_dm->ParadoxDB();
    RepositoryMaker::Make(db);
    RepositoryMaker maker(db);
    maker.Add("PROG", "MAIN", "CALL", "MODU", "M1");
    maker.Add("PROG", "MAIN", "CALL", "MODU", "M2");
    maker.Add("MODU", "M1", "USES", "DATA", "D1");
    maker.Add("MODU", "M2", "USES", "DATA", "D1");
    maker.Add("MODU", "M2", "CALL", "MODU", "M1");
    maker.Commit();
    // Comes after the commit, since the walks take type and relation names from the data module.
    m_dm->ReloadLookups();
}

void TestImpactRepository::cleanup()
{
    // The data module is closed before the environment that holds its repository goes away.
    m_dm.reset();
    m_env.reset();
}

void TestImpactRepository::forwardOnRepository()
{
    Run run(m_dm->ParadoxDB(), *m_dm, 1, QStringLiteral("MAIN")); // PROG
    TImpactEngine& engine = run.engine;
    engine.RunForward();
    // M1 and D1 are each reached twice. The first place carries an Id and the Count of 2, the
    // later one only a Ref to that Id, and what lies below M1 is not written again under M2.
    QCOMPARE(
        engine.ImpactDoc.FormatText(-1, false),
        crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">", "  <prog Name=\"MAIN\" >", "    <call>",
              "      <modu Id=\"1\" Name=\"M1\" Count=\"2\" Distance=\"1\">", "        <uses>",
              "          <data Id=\"2\" Name=\"D1\" Count=\"2\" Distance=\"2\"/>", "        </uses>",
              "      </modu>", "      <modu Name=\"M2\" Distance=\"1\">", "        <call>",
              "          <modu Name=\"M1\" Ref=\"1\" Distance=\"2\"/>", "        </call>", "        <uses>",
              "          <data Name=\"D1\" Ref=\"2\" Distance=\"2\"></data>", "        </uses>",
              "      </modu>", "    </call>", "  </prog>", "</Impact_tree>"}));
    QCOMPARE(engine.CsvLines(TCsvForm::File),
             QStringList({"Distance;Relation;EntityType;EntityName;UseCount", "0;;prog;MAIN;1",
                          "1;call;modu;M1;2", "1;call;modu;M2;1", "2;uses;data;D1;2"}));
    // Four statements for six places in the tree: the second meeting with M1 and with D1 runs
    // none.
    QCOMPARE(run.rows.Executions(), 4); // MAIN, M1, D1, M2
    QCOMPARE(engine.Results[0].AutoKey, 1);
    QCOMPARE(engine.Results[2].AutoKey, 3);
}

void TestImpactRepository::backwardOnRepository()
{
    Run run(m_dm->ParadoxDB(), *m_dm, 3, QStringLiteral("D1")); // DATA
    TImpactEngine& engine = run.engine;
    // With no relation checked nothing is filtered, as the lines below contain both uses and
    // calls.
    engine.RelationItems = {{"call=100", false}, {"uses=101", false}};
    engine.RunBackward();
    // M2 has two lines, one for using D1 and one for calling M1, because a result here belongs to
    // a relation as well as an entity. MAIN's count is 3 although only two rows name it as a
    // caller.
    QCOMPARE(
        engine.CsvText(TCsvForm::View),
        crlf({"Distance;Relation;EntityType;EntityName;UseCount", "0;;data;D1;1;", "1;uses by;modu;M1;1;",
              "1;uses by;modu;M2;1;", "2;call by;prog;MAIN;3;", "2;call by;modu;M2;1;"}));

    engine.RelationItems = {{"call=100", true}, {"uses=101", false}};
    // A second run on the same engine must not keep the first one's results. Even the start D1 is
    // gone from the list when nothing is found.
    engine.RunBackward();
    QCOMPARE(engine.Results.size(), size_t(0)); // D1 is reached only through "uses"
}

void TestImpactRepository::databaseErrorReachesTheCaller()
{
    // The table goes before the walk starts, so its very first statement fails.
    m_dm->ParadoxDB().Exec(QStringLiteral("drop table QuorvaneBaseDB"));
    Run run(m_dm->ParadoxDB(), *m_dm, 1, QStringLiteral("MAIN"));
    TImpactEngine& engine = run.engine;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, engine.RunForward());
    // The exception passes through RunForward(), yet the view still gets its closing calls and the
    // tree as far as it came, which is the start alone.
    QCOMPARE(run.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(run.view.shownXml, crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                                      "  <prog Name=\"MAIN\" Count=\"1\"></prog>", "</Impact_tree>"}));
}

void TestImpactRepository::stepRowsInTheStatementsOrder_data()
{
    // Rows as SQL values of (Source_Type, Source_Name, Relation, Target_Type, Target_Name),
    // inserted in this order; the step is the entity (type, name) walked from.
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count"); // rows of the step
    // The last row has target U and must not appear, which leaves 13 of 14. The names separate
    // byte order from other orders: B comes before a by bytes but not when case is ignored, and
    // the emoji begins with a surrogate in UTF-16, which puts it before characters from E000 up,
    // while in UTF-8 it comes after them.
    const QStringList names{"(1, 'b', 2, 5, 'T')",  "(1, 'B', 2, 5, 'T')",   "(3, 'a', 1, 5, 'T')",
                            "(1, 'ab', 2, 5, 'T')", "(1, 'a b', 2, 5, 'T')", "(1, 'A€', 2, 5, 'T')",
                            "(1, 'A😀', 2, 5, 'T')", "(1, 'A�', 2, 5, 'T')",  "(1, 'Ä', 2, 5, 'T')",
                            "(1, 'A', 2, 5, 'T')",  "(1, 'a', 1, 5, 'T')",   "(1, 'AB', 2, 5, 'T')",
                            "(1, '', 2, 5, 'T')",   "(1, 'x', 1, 5, 'U')"};
    QTest::newRow("names by their bytes, case and length") << true << names << 5 << "T" << 13;
    // Three rows each for M and P agree in every column of the order. Only AutoKey can separate
    // them, so M's must come as inserted: first, third, sixth.
    const QStringList equal{"(2, 'M', 20, 5, 'T')", "(1, 'P', 10, 5, 'T')", "(2, 'M', 20, 5, 'T')",
                            "(1, 'P', 10, 5, 'T')", "(1, 'O', 10, 5, 'T')", "(2, 'M', 20, 5, 'T')",
                            "(1, 'P', 10, 5, 'T')"};
    QTest::newRow("rows equal in the order by AutoKey") << true << equal << 5 << "T" << 7;
    // Here the targets vary: names differing only in case or a trailing blank, two types, and a
    // negative relation that has to sort before 10. The row of source T belongs to another step.
    const QStringList forward{"(7, 'S', 20, 5, 'zz')",  "(7, 'S', 10, 5, 'ZZ')", "(7, 'S', 10, 2, 'zz')",
                              "(7, 'S', 10, 5, 'Zz')",  "(7, 'S', 10, 5, 'ZZ')", "(7, 'S', -3, 5, 'ZZ')",
                              "(7, 'S', 10, 5, 'ZZ ')", "(7, 'T', 10, 5, 'A')"};
    QTest::newRow("forwards") << false << forward << 7 << "S" << 7;
    // Values that don't fit their columns' types: a text as relation, a NULL name, a fraction and
    // a blob as type, and 5000000000, which is beyond 32 bits. None of them may be lost or moved
    // against the ordered statement.
    const QStringList odd{"(1, 'P', 10, 5, 'T')",        "(1, 'Q', 'x', 5, 'T')", "(1, NULL, 10, 5, 'T')",
                          "(1.5, 'R', 10, 5, 'T')",      "(1, 'O', 10, 5, 'T')",  "(X'41', 'R', 10, 5, 'T')",
                          "(1, 'N', 5000000000, 5, 'T')"};
    QTest::newRow("values only the engine orders") << true << odd << 5 << "T" << 7;
}

// Reads one step twice, first by the ordered statement itself and then by the row source, which is
// given the unordered statement too. However the source gets its rows, they have to come back in
// the ordered statement's sequence.
void TestImpactRepository::stepRowsInTheStatementsOrder()
{
    QFETCH(bool, backward);
    QFETCH(QStringList, values);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, count);
    if (QByteArrayView(QTest::currentDataTag()) == "values only the engine orders")
        QUORVANE_FILE_ENGINE_ONLY("the server keeps every value to its column's type");
    Engine& db = m_dm->ParadoxDB();
    {
        QSqlQuery insert(db.Database());
        // The values are joined in as SQL text, not bound, so that NULL, 1.5 and the blob literal
        // reach the table as they are.
        for (const QString& v : values)
            QVERIFY2(
                insert.exec(QStringLiteral("insert into QuorvaneBaseDB (Source_Type, Source_Name, Relation, "
                                           "Target_Type, Target_Name) values ") +
                            v),
                qPrintable(insert.lastError().text()));
    }
    TDataModuleNames names(*m_dm);
    NullProgressSink progress;
    RecordingMessages messages;
    TRepositoryRowSource source(db);
    TImpactEngine engine(source, names, progress, messages);
    const TImpactDirection direction = backward ? TImpactDirection::Backward : TImpactDirection::Forward;
    // A backward step binds the target and reads the source of each row; a forward step does the
    // opposite.
    const QString typeParam = backward ? QStringLiteral("Target_Type") : QStringLiteral("Source_Type");
    const QString nameParam = backward ? QStringLiteral("Target_Name") : QStringLiteral("Source_Name");
    // Column 0 is AutoKey and column 3 the relation in both directions, but type and name change
    // places between the two statements.
    const int typeColumn = backward ? 1 : 2;
    const int nameColumn = backward ? 2 : 1;

    // What the engine gives for the ordered statement, AutoKey and all.
    QStringList expected;
    {
        ReadStatement ordered(db, engine.Statement(direction));
        ordered.Bind(typeParam, type);
        ordered.Bind(nameParam, name);
        ordered.Select();
        while (ordered.Next())
            expected << QStringLiteral("%1 %2 [%3] %4")
                            .arg(ordered.Int(0))
                            .arg(ordered.Int(typeColumn))
                            .arg(ordered.Text(nameColumn))
                            .arg(ordered.Int(3));
    }
    // Guards the test data: if the statement found too few rows, two short lists could agree and
    // prove little.
    QCOMPARE(expected.size(), count);

    source.SetStatement(engine.Statement(direction), typeParam, nameParam, typeColumn, nameColumn);
    source.SetUnorderedStatement(engine.Statement(direction, false));
    std::vector<TImpactRow> rows;
    source.Fetch(type, name, rows);
    QStringList actual;
    for (const TImpactRow& r : rows)
        actual << QStringLiteral("%1 %2 [%3] %4")
                      .arg(r.AutoKey)
                      .arg(r.EntityType)
                      .arg(r.EntityName)
                      .arg(r.Relation);
    QCOMPARE(actual, expected);
}

// Read-ahead is tried once in each direction, and once together with filters, as a level may then
// be served from rows read earlier.
void TestImpactRepository::levelReadsEqualEntityReads_data()
{
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("forwards") << false << false << false;
    QTest::newRow("forwards, relations and types filtered") << false << true << false;
    QTest::newRow("backwards") << true << false << false;
    QTest::newRow("backwards, relations filtered") << true << true << false;
    QTest::newRow("backwards, read ahead") << true << false << true;
    QTest::newRow("forwards, filtered, read ahead") << false << true << true;
}

void TestImpactRepository::levelReadsEqualEntityReads()
{
    QFETCH(bool, backward);
    QFETCH(bool, filtered);
    QFETCH(bool, readAhead);
    Engine& db = m_dm->ParadoxDB();
    // Names beyond ASCII, with quotes and the characters of an array's text, every one both a
    // source and a target of several rows, of relations and types out of their keys' order.
    const QStringList names{"O'Brien",    "say \"hi\"", "back\\slash", "{a,b}", "NULL", "",
                            "Müller-Ærø", "日本語",     "A😀",          "a b",   "A",    "B"};
    // All inserts are committed before the first read, because read-ahead on other connections
    // sees only committed rows.
    db.Begin();
    int hash = 0;
    for (int n = 0; n < names.size(); ++n)
        for (int k = 0; k < 5; ++k)
            db.Exec(
                QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                               "Target_Type, Target_Name) values (:h, :st, :sn, :r, :tt, :tn)"),
                {{QStringLiteral("h"), QStringLiteral("level %1").arg(++hash)},
                 {QStringLiteral("st"), 1 + n % 2},
                 {QStringLiteral("sn"), names[n]},
                 {QStringLiteral("r"), 10 + (n + 3 * k) % 3},
                 {QStringLiteral("tt"), 1 + (n + k) % 2},
                 {QStringLiteral("tn"), names[(n * 5 + k) % names.size()]}});
    db.Commit();

    TDataModuleNames lookups(*m_dm);
    NullProgressSink progress;
    RecordingMessages messages;
    // Sets filters before asking for the statements, since the row source gets nothing from the
    // engine here but their text. Both sources are prepared by this one function, so they read
    // under the same conditions.
    const auto prepare = [&](TRepositoryRowSource& source, TImpactEngine& engine) {
        if (filtered) {
            engine.RelationItems = {{QStringLiteral("a=10"), true},
                                    {QStringLiteral("b=11"), false},
                                    {QStringLiteral("c=12"), true}};
            engine.TypeItems = {{QStringLiteral("x=1"), true}, {QStringLiteral("y=2"), false}};
        }
        const TImpactDirection direction = backward ? TImpactDirection::Backward : TImpactDirection::Forward;
        source.SetStatement(engine.Statement(direction),
                            backward ? QStringLiteral("Target_Type") : QStringLiteral("Source_Type"),
                            backward ? QStringLiteral("Target_Name") : QStringLiteral("Source_Name"),
                            backward ? 1 : 2, backward ? 2 : 1);
        source.SetUnorderedStatement(engine.Statement(direction, false));
    };
    // A level: every entity, one twice, and some without rows.
    std::vector<QString> held;
    std::vector<int> types;
    for (const QString& n : names)
        for (int type = 1; type <= 3; ++type) {
            held.push_back(n);
            types.push_back(type);
        }
    held.push_back(names[3]);
    types.push_back(1);
    std::vector<TImpactStepEntity> level;
    for (size_t i = 0; i < held.size(); ++i)
        level.push_back({types[i], &held[i]});
    // Turns rows into lines that begin with the entity's index. ends holds running totals: 2, 2, 5
    // means rows 0 and 1 for entity 0, none for entity 1 and rows 2 to 4 for entity 2. A row
    // credited to the wrong entity therefore changes its line.
    const auto text = [](const std::vector<TImpactRow>& rows, const std::vector<size_t>& ends) {
        QStringList out;
        size_t from = 0;
        for (size_t e = 0; e < ends.size(); ++e) {
            for (size_t r = from; r < ends[e]; ++r)
                out << QStringLiteral("%1: %2 %3 [%4] %5")
                           .arg(e)
                           .arg(rows[r].AutoKey)
                           .arg(rows[r].EntityType)
                           .arg(rows[r].EntityName)
                           .arg(rows[r].Relation);
            from = ends[e];
        }
        return out;
    };

    QStringList expected;
    {
        TRepositoryRowSource each(db);
        TImpactEngine engine(each, lookups, progress, messages);
        prepare(each, engine);
        // The reference reads without read-ahead, one entity at a time.
        each.SetReadAhead(false, 1);
        std::vector<TImpactRow> rows;
        std::vector<size_t> ends;
        for (const TImpactStepEntity& e : level) {
            each.Fetch(e.Type, *e.Name, rows);
            // Fetch() adds to rows without clearing them, so the size after each call is where
            // that entity's rows end.
            ends.push_back(rows.size());
        }
        expected = text(rows, ends);
    }
    // Makes sure that the filters leave enough rows for the comparison to mean something.
    QVERIFY(expected.size() > 15);

    TRepositoryRowSource source(db);
    TImpactEngine engine(source, lookups, progress, messages);
    prepare(source, engine);
    // Very small limits, two entities to share a level and four rows to split, so that these few
    // rows already use the threads.
    source.SetReadAhead(readAhead, 4, 2, 4);
    if (readAhead)
        source.SetReach(3, 1000);
    std::vector<TImpactRow> rows;
    std::vector<size_t> ends;
    // The start first, as a walk begins, then the whole level twice over.
    const std::vector<TImpactStepEntity> start(level.begin() + 1, level.begin() + 2);
    source.FetchLevel(start, rows, ends);
    rows.clear();
    ends.clear();
    source.FetchLevel(level, rows, ends);
    QCOMPARE(text(rows, ends), expected);
    rows.clear();
    ends.clear();
    // The same level again: rows already handed out once must still come back complete and in
    // order.
    source.FetchLevel(level, rows, ends);
    QCOMPARE(text(rows, ends), expected);
    // Entities without rows leave no line in the text, so a missing entry at the end would show
    // only here.
    QCOMPARE(ends.size(), level.size());
}

QTEST_GUILESS_MAIN(TestImpactRepository)
#include "tst_ImpactRepository.moc"
