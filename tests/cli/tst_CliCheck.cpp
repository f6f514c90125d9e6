/*
 * Runs the check command on one repository and compares its exit status, standard output and
 * standard error with fixed texts. initTestCase builds that repository once, and the tests then
 * share it, so a test that changed it would change the results of the ones after it. Rules come
 * from the samples or from a text that rulesFile writes out just before the run. The expected
 * statuses are 0 for no violation, 1 for violations and 2 for rules or arguments that cannot be
 * used.
 */
#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// quorvane-cli check, run as its own copy with the creation script beside it, on the shipped
// sample portfolio imported with its labels, with the shipped rules file and small ones.
class TestCliCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sampleRules();
    void csvFileAndNoViolation();
    void badRulesFile_data();
    void badRulesFile();
    void listedInHelp();

private:
    CliRun cli(const QStringList& args) { return m_cli.Run(args); }
    QString rulesFile(const QString& text);

    std::unique_ptr<TestEnv> m_env;
    CliRunner m_cli;
    QString m_repo;
    // Counts the rules files written so far. The environment lives for the whole class, so the
    // number keeps a later file from overwriting an earlier one: rules1.txt, then rules2.txt.
    int m_files = 0;
};

namespace {

QString sample(const QString& name)
{
    return QDir(TestEnv::buildDir()).filePath(QStringLiteral("samples/") + name);
}

} // namespace

void TestCliCheck::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_cli.Install(*m_env);
    // A check that fails inside Install leaves only Install, so the flag is read here before any
    // command is run.
    if (QTest::currentTestFailed())
        return;
    m_repo = TestServer::RepositoryAt(m_env->path(QStringLiteral("repo")));
    // A step that fails ends this function, and Qt then runs none of the tests.
    QCOMPARE(cli({QStringLiteral("create"), m_repo}).status, 0);
    QCOMPARE(cli({"labels", m_repo, "import", sample("labels_types.csv"), "--types"}).status, 0);
    QCOMPARE(cli({"labels", m_repo, "import", sample("labels_relations.csv"), "--relations"}).status, 0);
    QCOMPARE(cli({"import", m_repo, sample("portfolio.csv")}).status, 0);
}

void TestCliCheck::cleanupTestCase()
{
    m_env.reset();
}

QString TestCliCheck::rulesFile(const QString& text)
{
    const QString path = m_env->path(QStringLiteral("rules%1.txt").arg(++m_files));
    // The file is closed when this function returns, so the text is on disk before a command reads
    // it. If it cannot be opened, the path is returned all the same and the command meets the
    // problem.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

// The example of the README, whole.
void TestCliCheck::sampleRules()
{
    const CliRun r = cli({"check", m_repo, "--rules", sample("rules.txt")});
    QCOMPARE(r.status, 1);
    // Line is the rule's line in the rules file. An only rule gives one row for each relation, so
    // CUST0130 has one for SELE and one for UPDT, with Chain empty. A forbid-reach rule leaves
    // Relation empty and fills Chain. Three rows and two rows make the 5 violations.
    QCOMPARE(
        r.out,
        "Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain\r\n"
        "only PROG:CUST* {SELE,UPDT} TABL:TB_CUST_C*;4;PROG;CUST0130;SELE;TABL;TB_CUST_SEGMENT;\r\n"
        "only PROG:CUST* {SELE,UPDT} TABL:TB_CUST_C*;4;PROG;CUST0130;UPDT;TABL;TB_CUST_SEGMENT;\r\n"
        "only PROG:CUST* {SELE,UPDT} TABL:TB_CUST_C*;4;PROG;CUST0340;SELE;TABL;TB_CUST_SEGMENT;\r\n"
        "forbid-reach TRAN:AC* TABL:TB_ACCT_ACCOUNT;6;TRAN;AC01;;TABL;TB_ACCT_ACCOUNT;TRAN AC01 -STRT-> PROG "
        "ACCT0330 -CALL-> PROG ACCT0230 -CALL-> PROG ACCT0300 -UPDT-> TABL TB_ACCT_ACCOUNT\r\n"
        "forbid-reach TRAN:AC* TABL:TB_ACCT_ACCOUNT;6;TRAN;AC03;;TABL;TB_ACCT_ACCOUNT;TRAN AC03 -STRT-> PROG "
        "ACCT0350 -UPDT-> TABL TB_ACCT_ACCOUNT\r\n");
    QCOMPARE(r.err, "4 rules, 2 violated, 5 violations\n");
}

void TestCliCheck::csvFileAndNoViolation()
{
    const QString out = m_env->path(QStringLiteral("violations.csv"));
    // The shortest chain from a TRAN AC* to TB_ACCT_ACCOUNT in the sample result has two steps,
    // AC03 by STRT and UPDT, so "within 1" leaves nothing to report.
    const QString rules =
        rulesFile("layers {JOB,TRAN} > PROG:{ACCT*,BILL*,CUST*} > PROG relations CALL,EXEC,STRT\n"
                  "forbid-reach TRAN:AC* TABL:TB_ACCT_ACCOUNT within 1\n");
    const CliRun r = cli({"check", m_repo, "--rules", rules, "--csv", out});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, "2 rules, 0 violated, 0 violations\n");
    // The header is written even with no violation. The file is read without text mode, so its
    // \r\n is compared as it stands.
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), "Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain\r\n");
}

void TestCliCheck::badRulesFile_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString good = "# fine so far\nforbid PROG CALL PROG\n";
    QTest::newRow("unknown kind")
        << good + "allow PROG CALL PROG\n"
        << "line 3: unknown rule kind 'allow' (forbid, forbid-reach, only or layers)";
    QTest::newRow("unknown type") << good + "\nforbid PROG CALL PRGM\n"
                                  << "line 4: unknown type 'PRGM'";
    // The open brace takes in the rest of the line, and the message shows that text without its
    // blanks.
    QTest::newRow("unclosed brace") << good + "forbid {PROG,JOB:A* CALL PROG\n"
                                    << "line 3: unclosed brace in '{PROG,JOB:A*CALLPROG'";
}

void TestCliCheck::badRulesFile()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QString rules = rulesFile(text);
    // The rows can share this name because no run may create the file.
    const QString out = m_env->path(QStringLiteral("untouched.csv"));
    const CliRun r = cli({"check", m_repo, "--rules", rules, "--csv", out});
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err, QFileInfo(rules).fileName() + ", " + message + "\n");
    QCOMPARE(r.out, QString());
    QVERIFY(!QFile::exists(out));
}

void TestCliCheck::listedInHelp()
{
    const CliRun r = cli({QStringLiteral("--help")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains("quorvane-cli check DIR --rules FILE [--csv FILE|-]"), qPrintable(r.out));
    const CliRun own = cli({"check", "--help"});
    QCOMPARE(own.status, 0);
    QVERIFY(own.out.startsWith("usage: quorvane-cli check DIR --rules FILE"));
    const CliRun none = cli({"check", m_repo});
    QCOMPARE(none.status, 2);
    QVERIFY2(none.err.startsWith("quorvane-cli check: --rules is needed"), qPrintable(none.err));
    const CliRun missing = cli({"check", m_repo, "--rules", m_env->path("no such rules")});
    QCOMPARE(missing.status, 2);
    QVERIFY2(missing.err.startsWith("Cannot read rules file"), qPrintable(missing.err));
}

QTEST_GUILESS_MAIN(TestCliCheck)
#include "tst_CliCheck.moc"
