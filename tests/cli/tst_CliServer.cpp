#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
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

private:
    Run cli(const QStringList& args);
    // The URL without its password, as the program shows it.
    static QString shown(const QString& url);
    QString normalised(QString text) const;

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

Run TestCliServer::cli(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_env->path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->path(QStringLiteral("home/.config")));
    env.remove(QStringLiteral("PGPASSWORD"));
    p.setProcessEnvironment(env);
    p.start(m_program, args);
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
    static const QRegularExpression derived(QStringLiteral("~[0-9a-f]{8}\\.txt"));
    text.replace(derived, QStringLiteral("~DERIVED.txt"));
    return text;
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
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backward from a copybook")
        << QStringList{"--bwd", "--type", "CPY", "--name", "PRICEREC"} << "bwd_pricerec";
    QTest::newRow("forward, calls only")
        << QStringList{"--fwd", "--type", "PGM", "--name", "ORDERS", "--relations", "CALL"}
        << "fwd_orders_calls";
    QTest::newRow("forward, depth 1")
        << QStringList{"--fwd", "--type", "PGM", "--name", "ORDERS", "--depth", "1"} << "fwd_orders_depth1";
    QTest::newRow("no rows") << QStringList{"--fwd", "--type", "PGM", "--name", "NOBODY"} << "fwd_nobody";
}

void TestCliServer::impactOutputs()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QCOMPARE(cli({QStringLiteral("create"), m_url}).status, 0);
    QCOMPARE(cli({QStringLiteral("labels"), m_url, QStringLiteral("import"),
                  fixture(QStringLiteral("types.csv")), QStringLiteral("--types")})
                 .status,
             0);
    QCOMPARE(cli({QStringLiteral("import"), m_url, fixture(QStringLiteral("portfolio.csv"))}).status, 0);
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

QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_CliServer.moc"
