#include "tests/cli/CliTestFixture.h"
#include "tests/cli/ImpactOutputCases.h"

#include <QDir>
#include <QtTest>

namespace {
using Run = CliRun;
} // namespace

// The walks: the impact analyses of one entity and of several, and the relation tree.
class TestCliWalks : public QObject, public CliTestFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void impactOutputs_data();
    void impactOutputs();
    void impactLimitFromConfiguration();
    void impactPicture_data();
    void impactPicture();
    void impactMany();
    void tree_data();
    void tree();
};

void TestCliWalks::init()
{
    SetUpCli();
}

void TestCliWalks::cleanup()
{
    TearDownCli();
}

void TestCliWalks::impactOutputs_data()
{
    AddImpactOutputCases();
}

void TestCliWalks::impactOutputs()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    const QString dir = portfolioRepo();
    QVERIFY(!dir.isEmpty());
    const QString xml = m_env->path(QStringLiteral("out.xml"));
    const QString csv = m_env->path(QStringLiteral("out.csv"));
    const Run r = cli(QStringList{QStringLiteral("impact"), dir} + options +
                      QStringList{QStringLiteral("--xml"), xml, QStringLiteral("--csv"), csv});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(readText(xml), readText(CliFixture(QStringLiteral("expected/%1.xml").arg(expected))));
    QCOMPARE(readText(csv), readText(CliFixture(QStringLiteral("expected/%1.csv").arg(expected))));
    // Standard output carries the same text.
    const Run toStdout = cli(QStringList{QStringLiteral("impact"), dir} + options +
                             QStringList{QStringLiteral("--csv"), QStringLiteral("-")});
    QCOMPARE(toStdout.out, readText(csv));
}

void TestCliWalks::impactPicture_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("entities");
    QTest::newRow("forward, a reference dashed")
        << QStringList{"--fwd", "--type", "PGM", "--name", "ORDERS"} << "fwd_orders" << 7;
    QTest::newRow("backward, reverse names")
        << QStringList{"--bwd", "--type", "CPY", "--name", "PRICEREC"} << "bwd_pricerec" << 4;
}

void TestCliWalks::impactPicture()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    QFETCH(int, entities);
    const QString dir = portfolioRepo();
    QVERIFY(!dir.isEmpty());
    const Run dot = cli(QStringList{QStringLiteral("impact"), dir} + options +
                        QStringList{QStringLiteral("--dot"), QStringLiteral("-")});
    QVERIFY2(dot.status == 0, qPrintable(dot.err));
    QCOMPARE(dot.out, readText(CliFixture(QStringLiteral("expected/%1.dot").arg(expected))));
    const QString svg = m_env->path(QStringLiteral("picture.svg"));
    const Run drawn =
        cli(QStringList{QStringLiteral("impact"), dir} + options + QStringList{QStringLiteral("--svg"), svg});
    QVERIFY2(drawn.status == 0, qPrintable(drawn.err));
    QCOMPARE(readText(svg).count(QStringLiteral("class=\"node\"")), entities);
}

void TestCliWalks::impactLimitFromConfiguration()
{
    const QString dir = repo();
    QCOMPARE(cli({QStringLiteral("import"), dir, CliFixture(QStringLiteral("portfolio.csv"))}).status, 0);
    m_env->writeFile(QStringLiteral("bin/Quorvane.INI"), QStringLiteral("MaxImpactSize=2\n"));
    const QStringList args{QStringLiteral("impact"),   dir,
                           QStringLiteral("--bwd"),    QStringLiteral("--type"),
                           QStringLiteral("CPY"),      QStringLiteral("--name"),
                           QStringLiteral("PRICEREC"), QStringLiteral("--csv"),
                           QStringLiteral("-")};
    const Run limited = cli(args);
    QCOMPARE(limited.status, 1);
    // The summary follows on standard error, apart from the results.
    QCOMPARE(limited.err, QStringLiteral("More than 2 result records(2)!\n2 result records\n"));
    // The results gathered up to the limit are still written.
    QCOMPARE(limited.out.count(QStringLiteral("\r\n")), 4); // the header, the start entity and two results
    // --max wins over the configuration.
    const Run unlimited = cli(args + QStringList{QStringLiteral("--max"), QStringLiteral("100")});
    QCOMPARE(unlimited.status, 0);
    QCOMPARE(unlimited.err, QStringLiteral("3 result records\n"));
}

void TestCliWalks::impactMany()
{
    const QString dir = repo();
    QCOMPARE(cli({QStringLiteral("import"), dir, CliFixture(QStringLiteral("portfolio.csv"))}).status, 0);
    const QString out = m_env->path(QStringLiteral("many"));
    const Run r = cli({QStringLiteral("impact-many"), dir, QStringLiteral("--type"), QStringLiteral("PGM"),
                       QStringLiteral("--name"), QStringLiteral("ORDERS"), QStringLiteral("--relation"),
                       QStringLiteral("CALL"), QStringLiteral("--out"), out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{"PRICING_Impact_FWD.csv", "PRICING_Impact_FWD.xml", "STOCK_Impact_FWD.csv",
                                 "STOCK_Impact_FWD.xml"}));
    // Each file is what a single forward run from that entity writes.
    const Run single = cli({QStringLiteral("impact"), dir, QStringLiteral("--fwd"), QStringLiteral("--type"),
                            QStringLiteral("PGM"), QStringLiteral("--name"), QStringLiteral("STOCK"),
                            QStringLiteral("--csv"), QStringLiteral("-")});
    QCOMPARE(readText(QDir(out).filePath(QStringLiteral("STOCK_Impact_FWD.csv"))), single.out);
}

void TestCliWalks::tree_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("forwards, three levels")
        << QStringList{"--fwd", "--type", "PGM", "--name", "ORDERS"} << "tree_fwd_orders.txt";
    QTest::newRow("backwards, two levels")
        << QStringList{"--bwd", "--type", "CPY", "--name", "PRICEREC", "--depth", "2"}
        << "tree_bwd_pricerec.txt";
    QTest::newRow("tester view") << QStringList{"--fwd",  "--type", "3",     "--name",
                                                "ORDERS", "--view", "tester"}
                                 << "tree_fwd_orders_tester.txt";
}

void TestCliWalks::tree()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    const QString dir = portfolioRepo(true);
    QVERIFY(!dir.isEmpty());
    const QString file = m_env->path(QStringLiteral("tree.txt"));
    const Run written =
        cli(QStringList{QStringLiteral("tree"), dir} + options + QStringList{QStringLiteral("--out"), file});
    QVERIFY2(written.status == 0, qPrintable(written.err));
    QCOMPARE(readText(file), readText(CliFixture(QStringLiteral("expected/") + expected)));
    QVERIFY2(written.out.endsWith(QStringLiteral(" nodes written to %1\n").arg(file)),
             qPrintable(written.out));
    // Standard output carries the same text and nothing else.
    const Run toStdout = cli(QStringList{QStringLiteral("tree"), dir} + options);
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, readText(file));
    QCOMPARE(toStdout.err, QString());
    // An entity that is the source of nothing is named.
    const Run nobody = cli({QStringLiteral("tree"), dir, QStringLiteral("--fwd"), QStringLiteral("--type"),
                            QStringLiteral("PGM"), QStringLiteral("--name"), QStringLiteral("PRICE-AREA")});
    QCOMPARE(nobody.status, 1);
    QCOMPARE(nobody.err, QStringLiteral("Program - PRICE-AREA is the source of no relation\n"));
    QCOMPARE(nobody.out, QString());
}

QTEST_GUILESS_MAIN(TestCliWalks)
#include "tst_CliWalks.moc"
