/*
 * Runs the store engine against a real PostgreSQL server and checks its results through SQL, its
 * catalogue calls and the messages of its exceptions. The server's URL is found once. Before each
 * test, and each data row of a test, a fresh schema is made and an engine opened on it with one
 * table and one unique index. Tests about concurrent writers or lost connections open a second
 * engine on the same schema URL. Checks return from the test function when they fail, so cleanup
 * of the shared engine lies outside the tests.
 */
#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

// The engine on a schema of the private PostgreSQL server: the program's SQL and the
// file engine's behaviour where the server behaves otherwise by itself.
class TestEngineServer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these by name: initTestCase once before the tests, init and cleanup around
    // each test function and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void definitionsAndCatalogue();
    void keyViolationLeavesTheTransaction();
    void recreateTableEmptiesAndDropsIndexes();
    void dataVersionSeesOtherWriters();
    void busyWriterNamesTheHolder();
    void insertHandsBackItsKey_data();
    void insertHandsBackItsKey();
    void postStandsOnTheNewRow_data();
    void postStandsOnTheNewRow();
    void lostConnectionFailsTheCommit();
    void oneEngineMovesBetweenDirectoryAndServer();
    void textsOrderByTheirBytesInAnyDatabase();

private:
    // The server's URL as the test support hands it out; it also carries the password that Path()
    // must not show.
    QString m_server;
    // The same server narrowed to the current test's schema. A second engine given this URL sees
    // the tables of m_db.
    QString m_url;
    std::unique_ptr<Engine> m_db;
};

void TestEngineServer::initTestCase()
{
    // Tells two cases apart: when no server was asked for, the whole class is skipped; when one
    // was asked for but the URL is empty, the run fails.
    bool asked = false;
    m_server = TestServer::Url(&asked);
    if (!asked)
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    QVERIFY2(!m_server.isEmpty(), "the test server did not start");
}

void TestEngineServer::init()
{
    // Row counts and keys in the tests are absolute, such as 3 rows or key 42, so they hold only
    // on a schema that no earlier test has filled.
    m_url = TestServer::FreshSchemaUrl(m_server);
    m_db = std::make_unique<Engine>(QStringLiteral("server"));
    m_db->SetPath(m_url);
    m_db->OpenOrCreate();
    m_db->Exec(QStringLiteral("create table Rel (AutoKey autoinc, Name char(5), Kind integer)"));
    // The unique index is what makes a second 'a' a key violation, and what the recreate test
    // expects to vanish.
    m_db->Exec(QStringLiteral("create unique index Name_I on Rel.DB(Name)"));
}

void TestEngineServer::cleanup()
{
    // Also runs after a failed check, so an engine left inside a transaction does not reach the
    // next test.
    m_db.reset();
}

void TestEngineServer::definitionsAndCatalogue()
{
    QVERIFY(m_db->IsServer());
    QVERIFY(!m_db->Path().contains(TestServer::PasswordOf(m_server)));
    // Lookups take names in any case and with the .DB ending, while ColumnNames and IndexColumns
    // below give them back in lower case.
    QVERIFY(m_db->TableExists(QStringLiteral("REL.DB")));
    QVERIFY(!m_db->TableExists(QStringLiteral("Other")));
    QVERIFY(m_db->IndexExists(QStringLiteral("name_i")));
    QCOMPARE(m_db->ColumnNames(QStringLiteral("Rel")).join(QLatin1Char(',')),
             QStringLiteral("autokey,name,kind"));
    QCOMPARE(m_db->IndexColumns(QStringLiteral("Name_I")), QStringList{QStringLiteral("name")});
    QCOMPARE(m_db->CharWidth(QStringLiteral("Rel"), QStringLiteral("Name")), 5);
    // A column that is not text has width 0.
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
    // Compares the two keys with each other, not with fixed numbers: the second row's key is the
    // first one's plus 1.
    QCOMPARE(rows[1].value(0).toInt(), rows[0].value(0).toInt() + 1);
    // The index is named through its table here, though IndexExists takes the bare name.
    m_db->Exec(QStringLiteral("drop index Rel.Name_I"));
    QVERIFY(!m_db->IndexExists(QStringLiteral("Name_I")));
}

void TestEngineServer::keyViolationLeavesTheTransaction()
{
    // PostgreSQL by itself refuses further statements in a transaction once one has failed. The
    // engine has to undo just the failed insert, or the insert of 'b' and the commit could not
    // succeed.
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
    // Name and Kind are joined per row, so 'a' with 1 gives a1. An a2 in the list would mean that
    // the refused row was stored.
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
    // The row inserted before the recreation had used up a key; getting 1 again shows that the
    // counter restarts with the table.
    QCOMPARE(m_db->SelectValue(QStringLiteral("select AutoKey from Rel")).toInt(), 1);
    // Recreating needs an existing table: an unknown name throws and does not create one.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db->RecreateTable(QStringLiteral("Nothing"), {}));
}

void TestEngineServer::dataVersionSeesOtherWriters()
{
    Engine other(QStringLiteral("other"));
    other.SetPath(m_url);
    other.OpenOrCreate();
    // The version is compared for change alone. A commit by this engine leaves it as it was, a
    // commit by the other engine moves it.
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

// A writer whose turn does not come says which program holds the repository.
void TestEngineServer::busyWriterNamesTheHolder()
{
    // The open transaction with its insert holds the writer's turn until the commit below.
    m_db->Begin();
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('held', 1)"));
    Engine other(QStringLiteral("other"));
    // Both limits are set before Begin, since that is the call that has to wait and give up.
    other.SetBusyTimeout(300);
    other.SetWriterWait(300);
    other.SetPath(m_url);
    other.OpenOrCreate();
    QString message;
    // If Begin does not throw, message stays empty and the match below fails, so no separate
    // failure is needed here.
    try {
        other.Begin();
    } catch (const ERepositoryBusy& e) {
        message = e.message();
    }
    // Ends the holder's transaction before the message is checked, which also frees the turn for
    // the second Begin.
    m_db->Commit();
    // Both engines live in this process, so the holder's process number is our own. The address
    // part is optional, and the pattern has no end anchor, so the text after the dash is left
    // open.
    const QRegularExpression expected(
        QStringLiteral(
            "^The repository is busy: tst_EngineServer \\(process %1\\)( on [0-9a-f.:]+)? is writing "
            "to it and committed nothing for 0 s - ")
            .arg(QCoreApplication::applicationPid()));
    QVERIFY2(expected.match(message).hasMatch(), qPrintable(message));
    other.Begin(); // its turn now
    other.Commit();
}

void TestEngineServer::insertHandsBackItsKey_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("inTransaction");
    // The rows vary the form as well as the key: with and without .DB, with a closing semicolon,
    // and with the column list left out.
    QTest::addRow("counted key") << "insert into Rel.DB (Name, Kind) values (:name, 1)" << false;
    QTest::addRow("counted key in a transaction")
        << "insert into Rel (Name, Kind) values (:name, 1);" << true;
    QTest::addRow("given key") << "insert into Rel (AutoKey, Name, Kind) values (40 + :n, :name, 1)" << false;
    QTest::addRow("without column list") << "insert into Rel values (40 + :n, :name, 1)" << true;
}

void TestEngineServer::insertHandsBackItsKey()
{
    QFETCH(QString, sql);
    QFETCH(bool, inTransaction);
    // Another sequence moved on since, so the key is the insert's own and not the session's last.
    m_db->Exec(QStringLiteral("create table Other (AutoKey autoinc, Name char(5))"));
    // Puts Other's counter one ahead: in the first round with a counted key, Rel gives 1 while
    // Other's latest key is 2, so a mix-up of the two shows.
    m_db->Exec(QStringLiteral("insert into Other (Name) values ('x')"));
    if (inTransaction)
        m_db->Begin();
    // Prepared once and run three times with new values, so each run has to replace the key of the
    // run before.
    PreparedStatement insert(*m_db, sql);
    // The parameter n is bound just for the statements that name it.
    const bool given = sql.contains(QLatin1String("40 + :n"));
    for (int n = 0; n < 3; ++n) {
        // "name0" has exactly five characters, the width of the column, so it is stored uncut and
        // the select below finds it by the same text.
        const QString name = QStringLiteral("name%1").arg(n);
        if (given)
            insert.SetParam(QStringLiteral("n"), n);
        insert.SetParam(QStringLiteral("name"), name);
        QCOMPARE(insert.Exec(), 1);
        // Runs between the insert and the question for its key, so the answer must have been tied
        // to the insert.
        m_db->Exec(QStringLiteral("insert into Other (Name) values ('y')"));
        const QVariant stored = m_db->SelectValue(
            QStringLiteral("select AutoKey from Rel where Name = :name"), {{QStringLiteral("name"), name}});
        QVERIFY(stored.isValid());
        QCOMPARE(insert.LastInsertId().toInt(), stored.toInt());
    }
    // The last round has n = 2, and 40 + 2 gives 42.
    if (given)
        QCOMPARE(insert.LastInsertId().toInt(), 42);
    if (inTransaction)
        m_db->Commit();
    QCOMPARE(m_db->SelectValue(QStringLiteral("select count(*) from Rel")).toInt(), 3);
}

void TestEngineServer::postStandsOnTheNewRow_data()
{
    QTest::addColumn<QString>("table");
    // Field to order the rows by; empty leaves the table in the order it takes by itself.
    QTest::addColumn<QString>("order");
    QTest::addRow("by its AutoKey") << "Rel"
                                    << "";
    QTest::addRow("by a name") << "Rel"
                               << "Name";
    QTest::addRow("table without AutoKey") << "Plain"
                                           << "";
}

void TestEngineServer::postStandsOnTheNewRow()
{
    QFETCH(QString, table);
    QFETCH(QString, order);
    m_db->Exec(QStringLiteral("create table Plain (Name char(5), Kind integer)"));
    // Both tables get a, b and z, so the new row falls between b and z by name but comes last in
    // the order of insertion.
    for (const QString& t : {QStringLiteral("Rel"), QStringLiteral("Plain")})
        for (const char* name : {"a", "b", "z"})
            m_db->Exec(QStringLiteral("insert into %1 (Name, Kind) values (:n, 0)").arg(t),
                       {{QStringLiteral("n"), QString::fromLatin1(name)}});
    Table rows(*m_db, table);
    // The order is chosen before Open.
    if (!order.isEmpty())
        rows.SetIndexFieldNames(order);
    rows.Open();
    QCOMPARE(rows.AsString(QStringLiteral("Name")), QStringLiteral("a"));
    rows.Insert();
    // Eight letters for a column of five: the engine must find the new row by what was stored, as
    // a search for the full text would match nothing.
    rows.SetValue(QStringLiteral("Name"), QStringLiteral("mmmmmmmm"));
    rows.SetValue(QStringLiteral("Kind"), 7);
    rows.Post();
    // Stored cut to its width, and the table stands on it.
    QCOMPARE(rows.AsString(QStringLiteral("Name")), QStringLiteral("mmmmm"));
    QCOMPARE(rows.AsInteger(QStringLiteral("Kind")), 7);
    // The next row proves the position: ordered by name, mmmmm is followed by z; otherwise it is
    // the last row and the table ends.
    rows.Next();
    if (order.isEmpty())
        QVERIFY(rows.Eof());
    else
        QCOMPARE(rows.AsString(QStringLiteral("Name")), QStringLiteral("z"));
}

// The server ends the connection inside a transaction: the commit fails naming the server,
// without connecting anew, and the transaction's rows are not stored.
void TestEngineServer::lostConnectionFailsTheCommit()
{
    m_db->Begin();
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('gone', 1)"));
    // Must be asked on m_db itself, as the number belongs to the server process behind that
    // connection.
    const QVariant pid = m_db->SelectValue(QStringLiteral("select pg_backend_pid()"));
    Engine other(QStringLiteral("other"));
    other.SetPath(m_url);
    other.OpenOrCreate();
    // True means that the signal was sent to the process.
    QVERIFY(other.SelectValue(QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}})
                .toBool());
    // The message is expected to name host and port, without user or password.
    const QString server = QStringLiteral("%1:%2").arg(QUrl(m_url).host()).arg(QUrl(m_url).port());
    try {
        m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('after', 1)"));
        QFAIL("a statement ran on the ended connection");
    } catch (const EDatabaseError& e) {
        QVERIFY2(
            e.message().startsWith(QStringLiteral("Lost the connection to the PostgreSQL server ") + server),
            qPrintable(e.message()));
    }
    // A later statement of the lost transaction does not connect anew to run the rest of it.
    try {
        m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('later', 1)"));
        QFAIL("a statement of the lost transaction ran on a new connection");
    } catch (const EDatabaseError& e) {
        QVERIFY2(
            e.message().startsWith(QStringLiteral("Lost the connection to the PostgreSQL server ") + server),
            qPrintable(e.message()));
    }
    // The commit must throw too: a quiet return would let the caller believe that 'gone' was
    // stored.
    try {
        m_db->Commit();
        QFAIL("the commit of the lost transaction succeeded");
    } catch (const EDatabaseError& e) {
        QVERIFY2(
            e.message().startsWith(QStringLiteral("Lost the connection to the PostgreSQL server ") + server),
            qPrintable(e.message()));
    }
    // The failed commit still ends the transaction on the engine's side, and the engine can be
    // opened again.
    QVERIFY(!m_db->InTransaction());
    // Asked through the other engine, whose connection was never cut. The server rolls back what
    // an ended connection had not committed.
    QCOMPARE(other.SelectValue(QStringLiteral("select count(*) from Rel")).toInt(), 0);
    // Opened again, the engine works on a new connection.
    m_db->OpenOrCreate();
    m_db->Exec(QStringLiteral("insert into Rel (Name, Kind) values ('new', 1)"));
    QCOMPARE(other.SelectValue(QStringLiteral("select count(*) from Rel")).toInt(), 1);
}

// The main connection of the program goes from a repository directory to a server and back
// (connect): each time on the driver of the new place.
void TestEngineServer::oneEngineMovesBetweenDirectoryAndServer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Engine e(QStringLiteral("moving"));
    // Two rounds cross both ways: directory, server, directory, server.
    for (int round = 0; round < 2; ++round) {
        e.SetPath(dir.path());
        e.OpenOrCreate();
        QVERIFY(!e.IsServer());
        // Created in the first round only; the second finds it again, so the directory's data
        // outlast the move to the server.
        if (round == 0)
            e.Exec(QStringLiteral("create table Local (x integer)"));
        QVERIFY(e.TableExists(QStringLiteral("Local")));
        // This function exists in SQLite and current_schema() below in PostgreSQL, so each query
        // would fail on the wrong driver.
        QCOMPARE(e.SelectValue(QStringLiteral("select sqlite_version() is not null")).toInt(), 1);
        e.SetPath(m_url);
        e.OpenOrCreate();
        QVERIFY(e.IsServer());
        QVERIFY(e.TableExists(QStringLiteral("Rel")));
        QVERIFY(!e.TableExists(QStringLiteral("Local")));
        QCOMPARE(e.SelectValue(QStringLiteral("select current_schema()")).toString(),
                 QUrlQuery(QUrl(m_url)).queryItemValue(QStringLiteral("schema")));
    }
}

// Builds a main with a QCoreApplication, so no display is needed. The test defined after it still
// runs, as the class above declares it.
QTEST_GUILESS_MAIN(TestEngineServer)
// Repository texts order as on the file engine, by their bytes, also in a database whose own
// collation orders letters regardless of their case (the usual one of a server).
void TestEngineServer::textsOrderByTheirBytesInAnyDatabase()
{
    // A database belongs to the whole server and not to the fresh schema, so its name has to be
    // unique by itself: eight hex digits, padded with zeros, as in q_icu_000000ff.
    const QString name =
        QStringLiteral("q_icu_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Engine admin(QStringLiteral("admin"));
    admin.SetPath(m_url);
    admin.OpenOrCreate();
    try {
        // The name is put into the text because SQL takes no parameter for an identifier.
        // template0 is needed since PostgreSQL refuses a differing locale with other templates,
        // and the statement cannot run inside a transaction.
        admin.Exec(
            QStringLiteral("create database %1 locale_provider icu icu_locale 'und' template template0")
                .arg(name));
    } catch (const EDatabaseError& e) {
        QSKIP(
            qPrintable(QStringLiteral("the server makes no database of another collation: ") + e.message()));
    }
    // Runs on each way out, failed checks included. It is declared after admin, so admin is still
    // open then, and db has closed at the end of its own block, as a database in use cannot be
    // dropped. Exceptions stop here because one leaving a destructor would end the program.
    const auto dropped = qScopeGuard([&admin, &name] {
        try {
            admin.Exec(QStringLiteral("drop database if exists %1").arg(name));
        } catch (const EDatabaseError&) {
        }
    });
    // Starts from the server's URL, as the schema named in m_url exists in the other database.
    QUrl url(m_server);
    url.setPath(QLatin1Char('/') + name);
    try {
        Engine db(QStringLiteral("other collation"));
        db.SetPath(url.toString());
        db.OpenOrCreate();
        // The database's own order, to show it is not the bytes' one.
        QCOMPARE(db.SelectValue(QStringLiteral(
                                    "select string_agg(w, ',' order by w) from (values ('b'), ('A'), ('a'), "
                                    "('B')) as v(w)"))
                     .toString(),
                 QStringLiteral("a,A,b,B"));
        // The column is made by the engine, unlike the bare values above, which follow the
        // database's own order.
        db.Exec(QStringLiteral("create table Words (Word char(5))"));
        db.Exec(QStringLiteral("create index Word_I on Words.DB(Word)"));
        // The underscore is the telling one: its byte, 95, lies between the capitals (A is 65, B
        // is 66) and the small letters (a is 97, b is 98).
        for (const char* w : {"b", "A", "a", "B", "_"})
            db.Exec(QStringLiteral("insert into Words (Word) values (:w)"),
                    {{QStringLiteral("w"), QString::fromLatin1(w)}});
        QCOMPARE(db.SelectValue(QStringLiteral("select string_agg(Word, ',' order by Word) from Words"))
                     .toString(),
                 QStringLiteral("A,B,_,a,b"));
        // Comparisons must follow the bytes as well as sorting: Z is 90, so _, a and b are
        // greater. By the database's own order none of the five would be.
        QCOMPARE(db.SelectValue(QStringLiteral("select count(*) from Words where Word > 'Z'")).toInt(), 3);
    } catch (const EQuorvaneError& e) {
        QFAIL(qPrintable(e.message()));
    }
}

#include "tst_EngineServer.moc"
