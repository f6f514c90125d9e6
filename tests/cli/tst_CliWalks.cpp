/*
 * Runs the command line tool's impact, impact-many and tree commands and compares what they write
 * with expected files or with texts spelled out in the test rows. Tests that take rows get them
 * from the function of the same name ending in _data; the others run once. Each test first obtains
 * a repository, then starts the tool through cli() and checks the exit status, standard output,
 * standard error or the files written. Several tests ask for the same result in two ways, such as
 * a file and standard output, and require equal text.
 */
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
    // QtTest calls init before each data row and cleanup after it, also when a check has ended the
    // row early, so no row depends on what an earlier one did.
    void init();
    void cleanup();

    void impactOutputs_data();
    void impactOutputs();
    void impactLimitFromConfiguration();
    void impactPicture_data();
    void impactPicture();
    void impactWalks_data();
    void impactWalks();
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

// The shared function has to supply the columns "options" and "expected", because impactOutputs
// fetches them by these names.
void TestCliWalks::impactOutputs_data()
{
    AddImpactOutputCases();
}

void TestCliWalks::impactOutputs()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    const QString dir = portfolioRepo();
    // An empty path means there is no repository to work on, so the test ends before any command
    // runs.
    QVERIFY(!dir.isEmpty());
    const QString xml = m_env->path(QStringLiteral("out.xml"));
    const QString csv = m_env->path(QStringLiteral("out.csv"));
    // On these walks no branch meets an entity sooner than another: both walks write the same.
    for (const QStringList& walk :
         {QStringList(), QStringList{QStringLiteral("--walk"), QStringLiteral("complete")},
          QStringList{QStringLiteral("--walk"), QStringLiteral("depth-first")}}) {
        // One run writes both files. The paths are the same in all three passes, so each pass
        // replaces the files of the pass before and they have to be compared inside the loop.
        const Run r = cli(QStringList{QStringLiteral("impact"), dir} + options + walk +
                          QStringList{QStringLiteral("--xml"), xml, QStringLiteral("--csv"), csv});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(readText(xml), readText(CliFixture(QStringLiteral("expected/%1.xml").arg(expected))));
        QCOMPARE(readText(csv), readText(CliFixture(QStringLiteral("expected/%1.csv").arg(expected))));
    }
    // Standard output carries the same text.
    const Run toStdout = cli(QStringList{QStringLiteral("impact"), dir} + options +
                             QStringList{QStringLiteral("--csv"), QStringLiteral("-")});
    // The files left by the loop come from the depth-first pass, while this run names no walk. The
    // comparison holds because the loop has already shown that the walks agree on these cases.
    QCOMPARE(toStdout.out, readText(csv));
}

// "expected" names the .dot file without its extension; "entities" is the number of nodes the SVG
// picture must show, the start entity included.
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
    // The DOT text is compared in full, the SVG only by its number of nodes. The 4 for PRICEREC
    // are the start entity plus 3 others, which fits the 3 result records that
    // impactLimitFromConfiguration gets for the same start.
    QCOMPARE(readText(svg).count(QStringLiteral("class=\"node\"")), entities);
}

// Both rows describe the same six relations, so the texts they share are built once and only the
// part that depends on the walk is written per row. An empty walk stands for a run without the
// --walk option.
void TestCliWalks::impactWalks_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("dot");
    // The lines go by distance, not by the order of the visit: D at distance 1 stands before C at
    // distance 2, although the picture numbers C as n2 and D as n4.
    const QString head = QStringLiteral("Distance;Relation;EntityType;EntityName;UseCount\r\n0;;PGM;A;1\r\n"
                                        "1;CALL;PGM;B;1\r\n1;CALL;PGM;D;1\r\n2;CALL;PGM;C;1\r\n");
    // X has the number n3 and D the number n4 in both walks, so the node lines can be shared. Only
    // the complete walk adds n5 for Y.
    const QString nodes =
        QStringLiteral("  n0 [label=\"PGM\\nA\", style=\"rounded,filled,bold\", fillcolor=\"#fde9a9\"];\n"
                       "  n1 [label=\"PGM\\nB\"];\n  n2 [label=\"PGM\\nC\"];\n  n3 [label=\"PGM\\nX\"];\n"
                       "  n4 [label=\"PGM\\nD\"];\n");
    // The style of an edge that leads to an entity expanded elsewhere. The complete walk expands X
    // below D and dashes C to X (n2 -> n3); the depth-first walk expands X below C and dashes D to
    // X (n4 -> n3).
    const QString dashed =
        QStringLiteral(", style=dashed, color=\"#8c8c8c\", fontcolor=\"#6e6e6e\", weight=0");
    // X is listed at its shortest distance, 2 through D, with a use count of 2 because both C and
    // D call it. That leaves room for Y at 2 + 1 = 3, just within the depth of 3.
    QTest::newRow("complete, the default")
        << QString() << head + QStringLiteral("2;CALL;PGM;X;2\r\n3;CALL;PGM;Y;1\r\n")
        << QStringLiteral("          <PGM Id=\"4\" Name=\"X\" Count=\"2\" Distance=\"2\">\r\n"
                          "            <CALL>\r\n              <PGM Name=\"Y\" Distance=\"3\"></PGM>\r\n")
        << nodes +
               QStringLiteral(
                   "  n5 [label=\"PGM\\nY\"];\n  n0 -> n1 [label=\"CALL\"];\n  n1 -> n2 [label=\"CALL\"];\n"
                   "  n2 -> n3 [label=\"CALL\"%1];\n  n0 -> n4 [label=\"CALL\"];\n"
                   "  n4 -> n3 [label=\"CALL\"];\n  n3 -> n5 [label=\"CALL\"];\n}\n")
                   .arg(dashed);
    // X is met first through B and C and keeps distance 3. Y would lie at 4, beyond the depth of
    // 3, so it is missing from the CSV and the picture, and the XML has only a reference to X
    // below D.
    QTest::newRow("depth-first, as before")
        << QStringLiteral("depth-first") << head + QStringLiteral("3;CALL;PGM;X;2\r\n")
        << QStringLiteral("          <PGM Name=\"X\" Ref=\"3\" Distance=\"2\"></PGM>\r\n")
        << nodes + QStringLiteral("  n0 -> n1 [label=\"CALL\"];\n  n1 -> n2 [label=\"CALL\"];\n  n2 -> n3 "
                                  "[label=\"CALL\"];\n"
                                  "  n0 -> n4 [label=\"CALL\"];\n  n4 -> n3 [label=\"CALL\"%1];\n}\n")
                       .arg(dashed);
}

void TestCliWalks::impactWalks()
{
    // X lies 3 relations from A through B and C, 2 through D; Y lies beyond X.
    QFETCH(QString, walk);
    const QString dir = repo();
    const QString rows = m_env->path(QStringLiteral("rows.csv"));
    m_env->writeFile(QStringLiteral("rows.csv"),
                     QStringLiteral("PGM;A;CALL;PGM;B\nPGM;A;CALL;PGM;D\nPGM;B;CALL;PGM;C\nPGM;C;CALL;PGM;X\n"
                                    "PGM;D;CALL;PGM;X\nPGM;X;CALL;PGM;Y\n"));
    QCOMPARE(cli({QStringLiteral("import"), dir, rows}).status, 0);
    // The depth of 3 is what separates the walks: Y is within reach from X at distance 2 but not
    // from X at distance 3. Changing it changes the expected texts of both rows.
    QStringList args{QStringLiteral("impact"), dir,
                     QStringLiteral("--fwd"),  QStringLiteral("--type"),
                     QStringLiteral("PGM"),    QStringLiteral("--name"),
                     QStringLiteral("A"),      QStringLiteral("--depth"),
                     QStringLiteral("3")};
    // Without a walk the option is left out altogether, so the first row tests the tool's default
    // and not an explicit "complete".
    if (!walk.isEmpty())
        args << QStringLiteral("--walk") << walk;
    const Run csv = cli(args + QStringList{QStringLiteral("--csv"), QStringLiteral("-")});
    QCOMPARE(csv.status, 0);
    // QTEST takes the expected text straight from the column "csv". A QFETCH of that column would
    // clash with the local variable csv, which holds the run.
    QTEST(csv.out, "csv");
    const Run document = cli(args + QStringList{QStringLiteral("--xml"), QStringLiteral("-")});
    QFETCH(QString, xml);
    // Only the fragment around X is looked for, since that is where the walks differ.
    QVERIFY2(document.out.contains(xml), qPrintable(document.out));
    const Run picture = cli(args + QStringList{QStringLiteral("--dot"), QStringLiteral("-")});
    QFETCH(QString, dot);
    // The expected text runs from the first node line to the closing brace, so everything after
    // the opening lines of the graph must match exactly.
    QVERIFY2(picture.out.endsWith(dot), qPrintable(picture.out));

    // An unknown walk must be refused with a message that names the accepted values, not replaced
    // by the default.
    const Run wrong = cli({QStringLiteral("impact"), dir, QStringLiteral("--fwd"), QStringLiteral("--type"),
                           QStringLiteral("PGM"), QStringLiteral("--name"), QStringLiteral("A"),
                           QStringLiteral("--walk"), QStringLiteral("sideways")});
    QVERIFY(wrong.status != 0);
    QVERIFY2(wrong.err.contains(QStringLiteral("--walk must be complete or depth-first")),
             qPrintable(wrong.err));
}

void TestCliWalks::impactLimitFromConfiguration()
{
    const QString dir = repo();
    QCOMPARE(cli({QStringLiteral("import"), dir, CliFixture(QStringLiteral("portfolio.csv"))}).status, 0);
    // The setting stays in place for both impact runs below, so the second one shows that the
    // option overrides it.
    m_env->writeFile(QStringLiteral("bin/Quorvane.INI"), QStringLiteral("MaxImpactSize=2\n"));
    const QStringList args{QStringLiteral("impact"),   dir,
                           QStringLiteral("--bwd"),    QStringLiteral("--type"),
                           QStringLiteral("CPY"),      QStringLiteral("--name"),
                           QStringLiteral("PRICEREC"), QStringLiteral("--csv"),
                           QStringLiteral("-")};
    const Run limited = cli(args);
    // Reaching the limit counts as a failure even though results are written; the run with --max
    // 100 finds all 3 records and ends with 0.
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
    // The whole folder is compared, sorted by name, so a surplus file fails the test as much as a
    // missing one. PRICING and STOCK each get a CSV and an XML file.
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
    // The type is given as a number here, while the other rows use the short name.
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
    // Only the end of the message is checked; the number of nodes before it is left open.
    QVERIFY2(written.out.endsWith(QStringLiteral(" nodes written to %1\n").arg(file)),
             qPrintable(written.out));
    // Standard output carries the same text and nothing else.
    const Run toStdout = cli(QStringList{QStringLiteral("tree"), dir} + options);
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, readText(file));
    // With --out the tool reports the node count on standard output. Without it that line must
    // appear on neither stream, or the tree text could not be used as it is.
    QCOMPARE(toStdout.err, QString());
    // An entity that is the source of nothing is named.
    const Run nobody = cli({QStringLiteral("tree"), dir, QStringLiteral("--fwd"), QStringLiteral("--type"),
                            QStringLiteral("PGM"), QStringLiteral("--name"), QStringLiteral("PRICE-AREA")});
    // The message goes to standard error and uses the long type name, "Program" for PGM; standard
    // output stays empty.
    QCOMPARE(nobody.status, 1);
    QCOMPARE(nobody.err, QStringLiteral("Program - PRICE-AREA is the source of no relation\n"));
    QCOMPARE(nobody.out, QString());
}

// The test gets a main function without a GUI application. The .moc include after it is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCliWalks)
#include "tst_CliWalks.moc"
