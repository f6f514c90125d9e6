#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "tests/support/TestServer.h"

#include <QtTest>

// The engine on a schema of the private PostgreSQL server: the program's SQL and the
// file engine's behaviour where the server behaves otherwise by itself.
class TestEngineServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void definitionsAndCatalogue();
    void keyViolationLeavesTheTransaction();
    void recreateTableEmptiesAndDropsIndexes();
    void dataVersionSeesOtherWriters();

private:
    QString m_server;
    QString m_url;
    std::unique_ptr<Engine> m_db;
};

void TestEngineServer::initTestCase()
{
    bool asked = false;
    m_server = TestServer::Url(&asked);
    if (!asked)
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    QVERIFY2(!m_server.isEmpty(), "the test server did not start");
}

void TestEngineServer::init()
{
    m_url = TestServer::FreshSchemaUrl(m_server);
    m_db = std::make_unique<Engine>(QStringLiteral("server"));
    m_db->SetPath(m_url);
    m_db->OpenOrCreate();
    m_db->Exec(QStringLiteral("create table Rel (AutoKey autoinc, Name char(5), Kind integer)"));
    m_db->Exec(QStringLiteral("create unique index Name_I on Rel.DB(Name)"));
}

void TestEngineServer::cleanup()
{
    m_db.reset();
}

void TestEngineServer::definitionsAndCatalogue()
{
    QVERIFY(m_db->IsServer());
    QVERIFY(!m_db->Path().contains(TestServer::PasswordOf(m_server)));
    QVERIFY(m_db->TableExists(QStringLiteral("REL.DB")));
    QVERIFY(!m_db->TableExists(QStringLiteral("Other")));
    QVERIFY(m_db->IndexExists(QStringLiteral("name_i")));
    QCOMPARE(m_db->ColumnNames(QStringLiteral("Rel")).join(QLatin1Char(',')),
             QStringLiteral("autokey,name,kind"));
    QCOMPARE(m_db->IndexColumns(QStringLiteral("Name_I")), QStringList{QStringLiteral("name")});
    QCOMPARE(m_db->CharWidth(QStringLiteral("Rel"), QStringLiteral("Name")), 5);
    QCOMPARE(m_db->CharWidth(QStringLiteral("Rel"), QStringLiteral("Kind")), 0);
    // Texts are cut to their width and come back without padding; keys count up.
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('abcdefgh', 1)"));
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values (:n, :k)"),
               {{QStringLiteral("n"), QStringLiteral("xy")}, {QStringLiteral("k"), 2}});
    const QList<QSqlRecord> rows =
        m_db->SelectAll(QStringLiteral("select AutoKey, Name from Rel.DB order by 1"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(QStringLiteral("Name")).toString(), QStringLiteral("abcde"));
    QCOMPARE(rows[1].value(QStringLiteral("Name")).toString(), QStringLiteral("xy"));
    QCOMPARE(rows[1].value(0).toInt(), rows[0].value(0).toInt() + 1);
    m_db->Exec(QStringLiteral("drop index Rel.Name_I"));
    QVERIFY(!m_db->IndexExists(QStringLiteral("Name_I")));
}

void TestEngineServer::keyViolationLeavesTheTransaction()
{
    m_db->Begin();
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('a', 1)"));
    try {
        m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('a', 2)"));
        QFAIL("a second 'a' was stored");
    } catch (const EDatabaseError& e) {
        QVERIFY2(e.message().startsWith(QLatin1String("Key violation")), qPrintable(e.message()));
    }
    // The transaction goes on, with the row before the failure.
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('b', 3)"));
    m_db->Commit();
    QCOMPARE(m_db->SelectValue(QStringLiteral("select string_agg(Name || Kind, ',' order by Name) from Rel"))
                 .toString(),
             QStringLiteral("a1,b3"));
}

void TestEngineServer::recreateTableEmptiesAndDropsIndexes()
{
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('a', 1)"));
    m_db->RecreateTable(QStringLiteral("Rel.DB"), {{QString::fromLatin1(TableOption::BlockSize), "4096"}});
    QCOMPARE(m_db->SelectValue(QStringLiteral("select count(*) from Rel")).toInt(), 0);
    QVERIFY(!m_db->IndexExists(QStringLiteral("Name_I")));
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('b', 1)"));
    QCOMPARE(m_db->SelectValue(QStringLiteral("select AutoKey from Rel")).toInt(), 1);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db->RecreateTable(QStringLiteral("Nothing"), {}));
}

void TestEngineServer::dataVersionSeesOtherWriters()
{
    Engine other(QStringLiteral("other"));
    other.SetPath(m_url);
    other.OpenOrCreate();
    const qint64 before = m_db->DataVersion();
    m_db->Begin();
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('own', 1)"));
    m_db->Commit();
    QCOMPARE(m_db->DataVersion(), before);
    other.Begin();
    other.Exec(QStringLiteral("insert into Rel (Name, Kind) values ('theirs', 1)"));
    other.Commit();
    QVERIFY(m_db->DataVersion() != before);
}

QTEST_GUILESS_MAIN(TestEngineServer)
#include "tst_EngineServer.moc"
