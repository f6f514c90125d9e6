#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "tests/cli/ImpactOutputCases.h"
#include "tests/cli/RepositoryWords.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

// quorvane-cli on repositories of the private PostgreSQL server: the same outputs as on a
// repository directory, and one clear message for each way a connection fails.

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QString::fromUtf8(f.readAll());
}

QString fixture(const QString& name)
{
    return QDir(TestEnv::sourceDir()).filePath(QStringLiteral("tests/fixtures/cli/") + name);
}

// The one-column rows of statements on a server repository, sorted, without empty ones.
// Lines of the long imports that are stopped in their middle: enough for the rows to go in for
// some seconds, however fast they go.
constexpr int kLongImport = 400000;

QStringList serverLines(const QString& url, const QStringList& statements)
{
    Engine db(QStringLiteral("words"));
    db.SetPath(url);
    db.Open();
    QStringList lines;
    for (const QString& sql : statements)
        for (const QSqlRecord& r : db.SelectAll(sql))
            if (!r.value(0).toString().isEmpty())
                lines.append(r.value(0).toString());
    lines.sort();
    return lines;
}

} // namespace

class TestCliServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createImportInfo();
    void createRefusesARepository();
    void impactOutputs_data();
    void impactOutputs();
    void failedConnection_data();
    void failedConnection();
    void concurrentImportsMatchSequential();
    void lostConnectionLeavesWholeBatches();
    void serverStoppedMidImport();
    void walksDuringAnImport();

private:
    Run cli(const QStringList& args);
    void startCli(QProcess& process, const QStringList& args);
    // The URL without its password, as the program shows it.
    static QString shown(const QString& url);
    QString normalised(QString text) const;
    // A repository of the CLI fixtures' portfolio, with its type labels, at m_url.
    void makePortfolio();

    QString m_server;
    QString m_url; // a schema of this test function's own
    std::unique_ptr<TestEnv> m_env;
    QString m_program;
};

void TestCliServer::initTestCase()
{
    bool asked = false;
    m_server = TestServer::Url(&asked);
    if (!asked)
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    QVERIFY2(!m_server.isEmpty(), "the test server did not start");
}

void TestCliServer::init()
{
    m_env = std::make_unique<TestEnv>();
    m_url = TestServer::FreshSchemaUrl(m_server);
    const QString bin = m_env->path(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    m_program = QDir(bin).filePath(QStringLiteral("quorvane-cli"));
    QVERIFY(QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("quorvane-cli")), m_program));
    QVERIFY(QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("Quorvane.scr")),
                        QDir(bin).filePath(QStringLiteral("Quorvane.scr"))));
}

void TestCliServer::cleanup()
{
    m_env.reset();
}

void TestCliServer::startCli(QProcess& p, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_env->path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->path(QStringLiteral("home/.config")));
    env.remove(QStringLiteral("PGPASSWORD"));
    p.setProcessEnvironment(env);
    p.start(m_program, args);
}

Run TestCliServer::cli(const QStringList& args)
{
    QProcess p;
    startCli(p, args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // The password given in the URL is never printed.
    const QString password = TestServer::PasswordOf(m_server);
    if (!password.isEmpty() && (r.out.contains(password) || r.err.contains(password)))
        r.status = -2;
    return r;
}

QString TestCliServer::shown(const QString& url)
{
    QUrl u(url);
    u.setPassword(QString());
    return u.toString();
}

QString TestCliServer::normalised(QString text) const
{
    text.replace(m_env->path(), QStringLiteral("$TMP"));
    static const QRegularExpression derived(QStringLiteral("~[0-9a-f]{8}-[0-9]+\\.txt"));
    text.replace(derived, QStringLiteral("~DERIVED.txt"));
    return text;
}

void TestCliServer::makePortfolio()
{
    QCOMPARE(cli({QStringLiteral("create"), m_url}).status, 0);
    QCOMPARE(cli({QStringLiteral("labels"), m_url, QStringLiteral("import"),
                  fixture(QStringLiteral("types.csv")), QStringLiteral("--types")})
                 .status,
             0);
    QCOMPARE(cli({QStringLiteral("import"), m_url, fixture(QStringLiteral("portfolio.csv"))}).status, 0);
}

void TestCliServer::createImportInfo()
{
    const Run created = cli({QStringLiteral("create"), m_url});
    QCOMPARE(created.err, QString());
    QCOMPARE(created.status, 0);
    QCOMPARE(created.out, QStringLiteral("Created repository %1\n").arg(shown(m_url)));

    const QString input = m_env->path(QStringLiteral("portfolio.csv"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("portfolio.csv")), input));
    const Run imported = cli({QStringLiteral("import"), m_url, input, fixture(QStringLiteral("second.csv"))});
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.status, 0);
    QCOMPARE(normalised(imported.out), readText(fixture(QStringLiteral("expected/import.out"))));
    QCOMPARE(readText(m_env->path(QStringLiteral("portfolio.errors.txt"))),
             readText(fixture(QStringLiteral("expected/portfolio.errors.txt"))));

    // The repository line names the URL without its password; the rest is as on a directory.
    const Run info = cli({QStringLiteral("info"), m_url});
    QCOMPARE(info.status, 0);
    QString expected = readText(fixture(QStringLiteral("expected/info.out")));
    expected.replace(QStringLiteral("Repository: $TMP/repo"), QStringLiteral("Repository: ") + shown(m_url));
    QCOMPARE(info.out, expected);

    // A second import of the same file finds every row a duplicate.
    const Run again = cli({QStringLiteral("import"), m_url, fixture(QStringLiteral("second.csv"))});
    QCOMPARE(again.status, 0);
    QVERIFY2(
        again.out.contains(QStringLiteral("Of 2 records read,0 skipped  from second.csv 2 are duplicates")),
        qPrintable(again.out));
    QVERIFY(cli({QStringLiteral("info"), m_url}).out.contains(QStringLiteral("QuorvaneBaseDB: 12\n")));
}

void TestCliServer::createRefusesARepository()
{
    QCOMPARE(cli({QStringLiteral("create"), m_url}).status, 0);
    const Run again = cli({QStringLiteral("create"), m_url});
    QCOMPARE(again.status, 1);
    QCOMPARE(again.err, QStringLiteral("A Quorvane database already exists at %1\n").arg(shown(m_url)));
    // A schema without the tables is no repository.
    const QString other = TestServer::FreshSchemaUrl(m_server);
    const Run info = cli({QStringLiteral("info"), other});
    QCOMPARE(info.status, 1);
    QCOMPARE(info.err, QStringLiteral("%1 is not a Quorvane repository\n").arg(shown(other)));
}

void TestCliServer::impactOutputs_data()
{
    AddImpactOutputCases();
}

void TestCliServer::impactOutputs()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    makePortfolio();
    if (QTest::currentTestFailed())
        return;
    const QString xml = m_env->path(QStringLiteral("out.xml"));
    const QString csv = m_env->path(QStringLiteral("out.csv"));
    const Run r = cli(QStringList{QStringLiteral("impact"), m_url} + options +
                      QStringList{QStringLiteral("--xml"), xml, QStringLiteral("--csv"), csv});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(readText(xml), readText(fixture(QStringLiteral("expected/%1.xml").arg(expected))));
    QCOMPARE(readText(csv), readText(fixture(QStringLiteral("expected/%1.csv").arg(expected))));
}

void TestCliServer::failedConnection_data()
{
    QTest::addColumn<QString>("change"); // what is wrong with the server's URL
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong password")
        << "password"
        << "Cannot connect to the PostgreSQL server $SERVER: password authentication "
           "failed for user \"quorvane\"\n";
    QTest::newRow("no server at the port")
        << "port"
        << "Cannot connect to the PostgreSQL server 127.0.0.1:1: Connection "
           "refused\n";
    QTest::newRow("missing database") << "database"
                                      << "Cannot connect to the PostgreSQL server $SERVER: database "
                                         "\"no_such_db\" does not exist\n";
}

void TestCliServer::failedConnection()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QUrl url(m_server);
    const QString server = QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
    if (change == QLatin1String("password"))
        url.setPassword(QStringLiteral("not-the-password"));
    else if (change == QLatin1String("port"))
        url.setPort(1);
    else
        url.setPath(QStringLiteral("/no_such_db"));
    expected.replace(QStringLiteral("$SERVER"), server);
    for (const char* command : {"info", "import"}) {
        QStringList args{QLatin1String(command), url.toString()};
        if (args.first() == QLatin1String("import"))
            args << fixture(QStringLiteral("second.csv"));
        const Run r = cli(args);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, expected);
        QVERIFY(!r.err.contains(QStringLiteral("not-the-password")));
    }
}

// Two imports started together into one repository, with files sharing new type and relation
// words, end with the tables the same imports give one after the other.
void TestCliServer::concurrentImportsMatchSequential()
{
    for (int round = 0; round < 3; ++round) {
        const QString a = m_env->path(QStringLiteral("a%1.csv").arg(round));
        const QString b = m_env->path(QStringLiteral("b%1.csv").arg(round));
        QVERIFY(RepositoryWords::WriteGeneratedRelations(a, 2 * round + 1, 6000));
        QVERIFY(RepositoryWords::WriteGeneratedRelations(b, 2 * round + 2, 6000));
        const QString together = TestServer::FreshSchemaUrl(m_server);
        const QString inTurn = TestServer::FreshSchemaUrl(m_server);
        QCOMPARE(cli({QStringLiteral("create"), together}).status, 0);
        QCOMPARE(cli({QStringLiteral("create"), inTurn}).status, 0);

        QProcess first, second;
        startCli(first, {QStringLiteral("import"), together, a});
        startCli(second, {QStringLiteral("import"), together, b});
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(second.waitForFinished(120000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        QCOMPARE(cli({QStringLiteral("import"), inTurn, a}).status, 0);
        QCOMPARE(cli({QStringLiteral("import"), inTurn, b}).status, 0);

        QCOMPARE(serverLines(together, RepositoryWords::CodeConflictStatements()), QStringList());
        const QStringList expected = serverLines(inTurn, RepositoryWords::ByWordsStatements());
        QVERIFY(expected.size() > 6000);
        QCOMPARE(serverLines(together, RepositoryWords::ByWordsStatements()), expected);
    }
}

// The server ends an import's connection in the middle of its run: one message naming the
// server, and what stayed is whole, so that the same import run again ends with the tables
// of one import.
void TestCliServer::lostConnectionLeavesWholeBatches()
{
    const QString file = m_env->path(QStringLiteral("long.csv"));
    QVERIFY(RepositoryWords::WriteGeneratedRelations(file, 7, kLongImport));
    QCOMPARE(cli({QStringLiteral("create"), m_url}).status, 0);
    // The import connects as a user of its own, so that its connection is told from the ones
    // of the tests running beside it.
    Engine admin(QStringLiteral("admin"));
    admin.SetPath(m_url);
    admin.Open();
    const QString role =
        QStringLiteral("k") + QUrlQuery(QUrl(m_url)).queryItemValue(QStringLiteral("schema"));
    const QString password = QStringLiteral("pw") + role;
    admin.Exec(QStringLiteral("create role %1 login superuser password '%2'").arg(role, password));
    struct DropRole
    {
        Engine& admin;
        QString role;
        ~DropRole()
        {
            try {
                admin.Exec(QStringLiteral("drop owned by %1").arg(role));
                admin.Exec(QStringLiteral("drop role %1").arg(role));
            } catch (const EDatabaseError&) {
            }
        }
    } dropRole{admin, role};
    QUrl asRole(m_url);
    asRole.setUserName(role);
    asRole.setPassword(password);

    QProcess import;
    startCli(import, {QStringLiteral("import"), asRole.toString(), file});
    // Its connection is ended once it has written for more than a second and a batch of its
    // rows is committed; the short ones it makes to look at the repository first are gone.
    bool ended = false;
    QElapsedTimer waited;
    waited.start();
    while (!ended && waited.elapsed() < 30000) {
        const QVariant pid = admin.SelectValue(
            QStringLiteral(
                "select pid from pg_stat_activity where usename = :u and xact_start is not null and "
                "backend_start < now() - interval '1200 milliseconds' and exists (select 1 from "
                "QuorvaneBaseDB)"),
            {{QStringLiteral("u"), role}});
        QThread::msleep(20);
        ended =
            pid.isValid() &&
            admin.SelectValue(QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}})
                .toBool();
    }
    QVERIFY2(ended, "the import did not start writing");
    QVERIFY(import.waitForFinished(120000));
    const QString err = QString::fromUtf8(import.readAllStandardError());
    QCOMPARE(import.exitCode(), 1);
    const QUrl server(m_server);
    // One line tells what happened, naming the server.
    const QString lost = QStringLiteral("Lost the connection to the PostgreSQL server %1:%2: ")
                             .arg(server.host())
                             .arg(server.port());
    QStringList told;
    for (const QString& line : err.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("PostgreSQL server")))
            told.append(line);
    QCOMPARE(told.size(), 1);
    QVERIFY2(err.trimmed().count(QLatin1Char('\n')) == 0, qPrintable(err));
    QVERIFY2(told.first().startsWith(QStringLiteral("Processing stopped - ") + lost), qPrintable(err));
    QVERIFY(!err.contains(password));
    // A part of the file is stored, committed before the connection ended.
    const int stored = admin.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
    QVERIFY(stored > 0);
    QVERIFY(stored < kLongImport);

    QCOMPARE(serverLines(m_url, RepositoryWords::CodeConflictStatements()), QStringList());
    QCOMPARE(cli({QStringLiteral("import"), m_url, file}).status, 0);
    const QString once = TestServer::FreshSchemaUrl(m_server);
    QCOMPARE(cli({QStringLiteral("create"), once}).status, 0);
    QCOMPARE(cli({QStringLiteral("import"), once, file}).status, 0);
    QCOMPARE(serverLines(m_url, RepositoryWords::ByWordsStatements()),
             serverLines(once, RepositoryWords::ByWordsStatements()));
}

// The server itself stops in the middle of an import (a server of this test's own, so that
// the tests beside it keep theirs): the import stops, first telling that the connection to
// that server is lost.
void TestCliServer::serverStoppedMidImport()
{
    const QString script = QDir(TestEnv::sourceDir()).filePath(QStringLiteral("scripts/pg-test-server.sh"));
    const QString state = m_env->path(QStringLiteral("own-server"));
    QCOMPARE(QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("start"), state}), 0);
    struct Stop
    {
        QString script, state;
        ~Stop() { QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state}); }
    } stop{script, state};
    const QString url =
        readText(state + QStringLiteral("/url")).trimmed() + QStringLiteral("?schema=stopped");
    QCOMPARE(cli({QStringLiteral("create"), url}).status, 0);
    const QString file = m_env->path(QStringLiteral("long.csv"));
    QVERIFY(RepositoryWords::WriteGeneratedRelations(file, 11, kLongImport));

    QProcess import;
    startCli(import, {QStringLiteral("import"), url, file});
    {
        Engine watch(QStringLiteral("watch"));
        watch.SetPath(url);
        watch.Open();
        bool writing = false;
        QElapsedTimer waited;
        waited.start();
        while (!writing && waited.elapsed() < 30000) {
            writing = watch
                          .SelectValue(QStringLiteral(
                              "select count(*) from pg_stat_activity where pid <> pg_backend_pid() and "
                              "application_name like 'quorvane%' and xact_start is not null and "
                              "backend_start < now() - interval '1200 milliseconds' and exists (select 1 "
                              "from QuorvaneBaseDB)"))
                          .toInt() > 0;
            QThread::msleep(20);
        }
        QVERIFY2(writing, "the import did not start writing");
    }
    QCOMPARE(QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state}), 0);
    QVERIFY(import.waitForFinished(120000));
    const QString err = QString::fromUtf8(import.readAllStandardError());
    QCOMPARE(import.exitCode(), 1);
    const QUrl server(url);
    QStringList told;
    for (const QString& line : err.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("PostgreSQL server")))
            told.append(line);
    // That line only: neither the server's notice of its shutdown, nor the statements the
    // import leaves, nor its finishing steps connecting again add to it.
    QVERIFY2(err.trimmed().count(QLatin1Char('\n')) == 0, qPrintable(err));
    QCOMPARE(told.size(), 1);
    QVERIFY2(
        told.first().startsWith(QStringLiteral("Processing stopped - Lost the connection to the PostgreSQL "
                                               "server %1:%2: ")
                                    .arg(server.host())
                                    .arg(server.port())),
        qPrintable(err));
    QVERIFY(!err.contains(server.password()));
}

// Readers are not held by a writer: while an import is writing, walks and the repository's
// figures answer from what is committed.
void TestCliServer::walksDuringAnImport()
{
    makePortfolio();
    if (QTest::currentTestFailed())
        return;
    const QString file = m_env->path(QStringLiteral("long.csv"));
    QVERIFY(RepositoryWords::WriteGeneratedRelations(file, 13, kLongImport));
    QProcess import;
    startCli(import, {QStringLiteral("import"), m_url, file});
    QVERIFY(import.waitForStarted());
    const auto ended = qScopeGuard([&import] {
        import.kill();
        import.waitForFinished(30000);
    });
    // Until the import holds the write lock with rows of its own sent.
    Engine watch(QStringLiteral("watch"));
    watch.SetPath(m_url);
    watch.Open();
    const int before = watch.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
    QElapsedTimer waited;
    waited.start();
    while (watch.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt() == before &&
           import.state() == QProcess::Running && waited.elapsed() < 60000)
        QThread::msleep(20);
    QVERIFY2(
        import.state() == QProcess::Running,
        qPrintable(QStringLiteral("the import ended before the walks (%1 rows, %2 ms): ")
                       .arg(watch.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt())
                       .arg(waited.elapsed()) +
                   QString::fromUtf8(import.readAllStandardError())));
    const QString xml = m_env->path(QStringLiteral("during.xml"));
    const QString csv = m_env->path(QStringLiteral("during.csv"));
    const Run walk = cli({QStringLiteral("impact"), m_url, QStringLiteral("--bwd"), QStringLiteral("--type"),
                          QStringLiteral("CPY"), QStringLiteral("--name"), QStringLiteral("PRICEREC"),
                          QStringLiteral("--xml"), xml, QStringLiteral("--csv"), csv});
    QVERIFY2(walk.status == 0, qPrintable(walk.err));
    QCOMPARE(readText(xml), readText(fixture(QStringLiteral("expected/bwd_pricerec.xml"))));
    QCOMPARE(readText(csv), readText(fixture(QStringLiteral("expected/bwd_pricerec.csv"))));
    const Run info = cli({QStringLiteral("info"), m_url});
    QVERIFY2(info.status == 0, qPrintable(info.err));
    // Neither waited for the import to end.
    QVERIFY2(import.state() == QProcess::Running, "the walks waited for the import");
    QVERIFY(import.waitForFinished(120000));
    QVERIFY2(import.exitCode() == 0, import.readAllStandardError().constData());
}

QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_CliServer.moc"
