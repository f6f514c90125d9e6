#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactRepository.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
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

private:
    // An engine on the test repository.
    using Run = EngineRig<TRepositoryRowSource, TDataModuleNames>;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TDM_BDE> m_dm;
};

void TestImpactRepository::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dm = std::make_unique<TDM_BDE>();
    const QString repository = TestServer::RepositoryAt(m_env->path(QStringLiteral("repo")));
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
    m_dm->ReloadLookups();
}

void TestImpactRepository::cleanup()
{
    m_dm.reset();
    m_env.reset();
}

void TestImpactRepository::forwardOnRepository()
{
    Run run(m_dm->ParadoxDB(), *m_dm, 1, QStringLiteral("MAIN")); // PROG
    TImpactEngine& engine = run.engine;
    engine.RunForward();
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
    QCOMPARE(run.rows.Executions(), 4); // MAIN, M1, D1, M2
    QCOMPARE(engine.Results[0].AutoKey, 1);
    QCOMPARE(engine.Results[2].AutoKey, 3);
}

void TestImpactRepository::backwardOnRepository()
{
    Run run(m_dm->ParadoxDB(), *m_dm, 3, QStringLiteral("D1")); // DATA
    TImpactEngine& engine = run.engine;
    engine.RelationItems = {{"call=100", false}, {"uses=101", false}};
    engine.RunBackward();
    QCOMPARE(
        engine.CsvText(TCsvForm::View),
        crlf({"Distance;Relation;EntityType;EntityName;UseCount", "0;;data;D1;1;", "1;uses by;modu;M1;1;",
              "1;uses by;modu;M2;1;", "2;call by;prog;MAIN;3;", "2;call by;modu;M2;1;"}));

    engine.RelationItems = {{"call=100", true}, {"uses=101", false}};
    engine.RunBackward();
    QCOMPARE(engine.Results.size(), size_t(0)); // D1 is reached only through "uses"
}

void TestImpactRepository::databaseErrorReachesTheCaller()
{
    m_dm->ParadoxDB().Exec(QStringLiteral("drop table QuorvaneBaseDB"));
    Run run(m_dm->ParadoxDB(), *m_dm, 1, QStringLiteral("MAIN"));
    TImpactEngine& engine = run.engine;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, engine.RunForward());
    QCOMPARE(run.view.log, QStringList({"begin", "place", "show", "end"}));
    QCOMPARE(run.view.shownXml, crlf({"<Impact_tree Direction=\"Forwards\" Depth=\"5\">",
                                      "  <prog Name=\"MAIN\" Count=\"1\"></prog>", "</Impact_tree>"}));
}

QTEST_GUILESS_MAIN(TestImpactRepository)
#include "tst_ImpactRepository.moc"
