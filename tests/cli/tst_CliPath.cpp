#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

// quorvane-cli path, run as its own copy with the creation script beside it, on the portfolio
// of tests/fixtures/cli imported with its labels: ORDERS calls PRICING and STOCK, both use
// the copybook PRICEREC, which owns the structure PRICE-AREA.
class TestCliPath : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chains_data();
    void chains();
    void csvFile();
    void failures_data();
    void failures();
    void listedInHelp();

private:
    using Run = CliRun;
    Run cli(const QStringList& args);
    Run path(const QStringList& options)
    {
        return cli(QStringList{QStringLiteral("path"), m_repo} + options);
    }

    std::unique_ptr<TestEnv> m_env;
    CliRunner m_cli;
    QString m_repo;
};

namespace {

const QString kHeader = QStringLiteral("Path;Distance;Relation;EntityType;EntityName\r\n");
const QString kByPricing = QStringLiteral("1;0;;Program;ORDERS\r\n"
                                          "1;1;calls;Program;PRICING\r\n"
                                          "1;2;uses;Copybook;PRICEREC\r\n"
                                          "1;3;owns;Structure;PRICE-AREA\r\n");
const QString kByStock = QStringLiteral("2;0;;Program;ORDERS\r\n"
                                        "2;1;calls;Program;STOCK\r\n"
                                        "2;2;uses;Copybook;PRICEREC\r\n"
                                        "2;3;owns;Structure;PRICE-AREA\r\n");
const QStringList kOrdersToArea{"--from-type", "PGM",  "--from", "ORDERS",
                                "--to-type",   "STRU", "--to",   "PRICE-AREA"};

} // namespace

void TestCliPath::init()
{
    m_env = std::make_unique<TestEnv>();
    m_cli.Install(*m_env);
    if (QTest::currentTestFailed())
        return;
    m_repo = TestServer::RepositoryAt(m_env->path(QStringLiteral("repo")));
    QCOMPARE(cli({QStringLiteral("create"), m_repo}).status, 0);
    QCOMPARE(cli({"labels", m_repo, "import", CliFixture("types.csv"), "--types"}).status, 0);
    QCOMPARE(cli({"labels", m_repo, "import", CliFixture("relations.csv"), "--relations"}).status, 0);
    QCOMPARE(cli({"import", m_repo, CliFixture("portfolio.csv")}).status, 0);
}

void TestCliPath::cleanup()
{
    m_env.reset();
}

TestCliPath::Run TestCliPath::cli(const QStringList& args)
{
    return m_cli.Run(args);
}

void TestCliPath::chains_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first chain") << kOrdersToArea << kHeader + kByPricing;
    QTest::newRow("every chain") << kOrdersToArea + QStringList{"--all"} << kHeader + kByPricing + kByStock;
    QTest::newRow("exactly deep enough")
        << kOrdersToArea + QStringList{"--all", "--max-depth", "3"} << kHeader + kByPricing + kByStock;
    QTest::newRow("filters by short names")
        << kOrdersToArea + QStringList{"--all", "--relations", "CALL,USES,OWNS", "--types", "PGM,CPY,STRU"}
        << kHeader + kByPricing + kByStock;
    QTest::newRow("one step") << QStringList{"--from-type", "PGM", "--from", "STOCK",
                                             "--to-type",   "PGM", "--to",   "O NEIL"}
                              << kHeader +
                                     QStringLiteral("1;0;;Program;STOCK\r\n1;1;calls;Program;O NEIL\r\n");
}

void TestCliPath::chains()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    const Run r = path(options);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, expected);
    QCOMPARE(r.err, QString());
}

void TestCliPath::csvFile()
{
    const QString file = m_env->path(QStringLiteral("chains.csv"));
    const Run r = path(kOrdersToArea + QStringList{"--all", "--csv", file});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), kHeader + kByPricing + kByStock);
    QCOMPARE(r.out, QStringLiteral("2 chains of 3 relations written to %1\n").arg(file));
}

void TestCliPath::failures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    const QString none =
        QStringLiteral("No chain from Program ORDERS to Structure PRICE-AREA within %1 relations\n");
    QTest::newRow("too deep") << kOrdersToArea + QStringList{"--max-depth", "2"} << 1 << none.arg(2);
    QTest::newRow("relation left out")
        << kOrdersToArea + QStringList{"--relations", "CALL,USES"} << 1 << none.arg(10);
    QTest::newRow("target type left out")
        << kOrdersToArea + QStringList{"--types", "PGM,CPY"} << 1 << none.arg(10);
    QTest::newRow("backwards")
        << QStringList{"--from-type", "STRU", "--from", "PRICE-AREA", "--to-type",
                       "PGM",         "--to", "ORDERS", "--all"}
        << 1 << "No chain from Structure PRICE-AREA to Program ORDERS within 10 relations\n";
    QTest::newRow("unknown type") << QStringList{"--from-type", "NOPE", "--from", "A",
                                                 "--to-type",   "PGM",  "--to",   "B"}
                                  << 1 << "Unknown type 'NOPE'\n";
    QTest::newRow("unknown relation")
        << kOrdersToArea + QStringList{"--relations", "CALL,NOPE"} << 1 << "Unknown relation 'NOPE'\n";
    QTest::newRow("target missing") << kOrdersToArea.mid(0, 6) << 2 << "--to is needed";
    QTest::newRow("no depth") << kOrdersToArea + QStringList{"--max-depth", "0"} << 2
                              << "--max-depth must be a whole number from 1 to 100";
}

void TestCliPath::failures()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Run r = path(options);
    QCOMPARE(r.status, status);
    if (status == 1)
        QCOMPARE(r.err, error);
    else
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TestCliPath::listedInHelp()
{
    const Run r = cli({QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(
                 QStringLiteral("quorvane-cli path DIR --from-type T --from NAME --to-type T --to NAME")),
             qPrintable(r.out));
    const Run own = cli({QStringLiteral("path"), QStringLiteral("--help")});
    QCOMPARE(own.status, 0);
    QVERIFY(own.out.startsWith(QStringLiteral("usage: quorvane-cli path DIR")));
}

QTEST_GUILESS_MAIN(TestCliPath)
#include "tst_CliPath.moc"
