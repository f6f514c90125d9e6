/*
 * Tests rule files end to end: the text goes through RuleCheck::Parse into TRule values, Check
 * runs these against the stored relations, and the outcome is compared as CSV lines, as a summary
 * or as rows. A new repository is filled by FillRules before each data row, so the expected values
 * depend on that small graph and on the order in which its rows are stored. A bad file must end in
 * an ERulesFileError with its message and line before a statement is run. GlobMatch is also tested
 * alone, without a rule around it.
 */
#include "base/Configuration.h"
#include "base/ProgressSink.h"
#include "tree/core/RuleCheck.h"

#include "TreeFixture.h"

namespace {

enum : int
{
    PROG = 1,
    JOB = 2,
    TRAN = 3,
    TABL = 4,
    COPY = 5,
    CALL = 10,
    READ = 11,
    STRT = 12,
    USES = 13
};

// A nightly job and an online transaction start programs of two systems; the accounting
// programs reach the customer table through the access module DBIO, a billing program reads
// it directly, DBIO calls back up into billing; R1 to R4 call each other down to the log
// table, four relations from R1.
void FillRules(TreeRepository& r)
{
    r.Type(PROG, "PROG", "Program");
    r.Type(JOB, "JOB", "Batch job");
    r.Type(TRAN, "TRAN", "Online transaction");
    r.Type(TABL, "TABL", "Database table");
    r.Type(COPY, "COPY", "Copybook");
    r.Relation(CALL, PROG, "CALL", "calls", "called by");
    r.Relation(READ, PROG, "READ", "reads", "read by");
    r.Relation(STRT, JOB, "STRT", "starts", "started by");
    // STRT is registered once per owning type under the same code, so a rule such as {JOB,TRAN}
    // STRT finds the rows of both.
    r.Relation(STRT, TRAN, "STRT", "starts", "started by");
    r.Relation(USES, PROG, "USES", "uses", "used by");
    // Stored rows get their keys from 1 in the order of these calls. summaryAndChain expects 1, 2
    // and 8, so a row inserted before BILL01 READ CUSTOMER shifts them.
    r.Row(JOB, "NIGHTLY", STRT, PROG, "ACCT01");
    r.Row(JOB, "NIGHTLY", STRT, PROG, "BILL01");
    r.Row(JOB, "NIGHTLY", STRT, TRAN, "AC01");
    r.Row(TRAN, "AC01", STRT, PROG, "ACCT02");
    r.Row(PROG, "ACCT01", CALL, PROG, "DBIO");
    r.Row(PROG, "ACCT02", CALL, PROG, "ACCT01");
    r.Row(PROG, "BILL01", CALL, PROG, "ACCT02");
    r.Row(PROG, "BILL01", READ, TABL, "CUSTOMER");
    r.Row(PROG, "DBIO", READ, TABL, "CUSTOMER");
    // The one row that runs against the layer order used below; BILL09 itself calls nothing, so
    // paths through DBIO end here or at the table.
    r.Row(PROG, "DBIO", CALL, PROG, "BILL09");
    // Stored in lower case, so that ACCT* has to miss it and acct* has to find it.
    r.Row(PROG, "acct03", USES, COPY, "ACCTREC");
    r.Row(PROG, "R1", CALL, PROG, "R2");
    r.Row(PROG, "R2", CALL, PROG, "R3");
    r.Row(PROG, "R3", CALL, PROG, "R4");
    r.Row(PROG, "R4", READ, TABL, "LOG");
}

} // namespace

class TestRuleCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void violations_data();
    void violations();
    void badLine_data();
    void badLine();
    void globs_data();
    void globs();
    void summaryAndChain();

private:
    std::unique_ptr<TreeRepository> m_repo;
    NullProgressSink m_progress;
};

void TestRuleCheck::init()
{
    // Puts a default configuration in place, so that no setting carries over from an earlier test.
    Configuration::SetCurrent(Configuration());
    m_repo = std::make_unique<TreeRepository>();
    FillRules(*m_repo);
    // The types and relations were stored after dm came into being, so its lookups are read again
    // before a rule names them.
    m_repo->dm.ReloadLookups();
}

void TestRuleCheck::cleanup()
{
    m_repo.reset();
}

void TestRuleCheck::violations_data()
{
    QTest::addColumn<QString>("rule");
    // The CSV lines of the rule's violations after Rule and Line, in order.
    QTest::addColumn<QStringList>("expected");
    // A reach violation leaves Relation empty, hence the two semicolons after the source name, and
    // fills Chain. A direct violation names its relation and ends in a semicolon because its Chain
    // is empty.
    const QString reachCustomer =
        "JOB;NIGHTLY;;TABL;CUSTOMER;JOB NIGHTLY -STRT-> PROG BILL01 -READ-> TABL CUSTOMER";

    QTest::newRow("forbid matches") << "forbid PROG:BILL* READ TABL"
                                    << QStringList{"PROG;BILL01;READ;TABL;CUSTOMER;"};
    QTest::newRow("forbid matches none") << "forbid PROG:ACCT* READ TABL" << QStringList{};
    QTest::newRow("forbid exact names")
        << "forbid PROG:BILL01 READ TABL:CUSTOMER" << QStringList{"PROG;BILL01;READ;TABL;CUSTOMER;"};
    QTest::newRow("brace list of types")
        << "forbid {JOB,TRAN} STRT PROG:ACCT*"
        << QStringList{"JOB;NIGHTLY;STRT;PROG;ACCT01;", "TRAN;AC01;STRT;PROG;ACCT02;"};
    // DBIO's CALL is expected before its READ although the READ row was stored first: the
    // violations do not come in the order of the stored rows.
    QTest::newRow("brace list of names")
        << "forbid PROG:{ACCT01,DBIO} * *"
        << QStringList{"PROG;ACCT01;CALL;PROG;DBIO;", "PROG;DBIO;CALL;PROG;BILL09;",
                       "PROG;DBIO;READ;TABL;CUSTOMER;"};
    QTest::newRow("star source") << "forbid * STRT TRAN" << QStringList{"JOB;NIGHTLY;STRT;TRAN;AC01;"};
    QTest::newRow("star relation and target")
        << "forbid PROG:BILL01 * *"
        << QStringList{"PROG;BILL01;CALL;PROG;ACCT02;", "PROG;BILL01;READ;TABL;CUSTOMER;"};
    // The glob holds for names of every type: AC01 ends in 01 and is reported, NIGHTLY does not
    // and its three STRT rows pass.
    QTest::newRow("star type with a glob")
        << "forbid *:*01 STRT *" << QStringList{"TRAN;AC01;STRT;PROG;ACCT02;"};
    QTest::newRow("glob range") << "forbid PROG:ACCT0[2-9] CALL *"
                                << QStringList{"PROG;ACCT02;CALL;PROG;ACCT01;"};
    QTest::newRow("glob one character")
        << "forbid PROG:?ILL01 READ *" << QStringList{"PROG;BILL01;READ;TABL;CUSTOMER;"};
    QTest::newRow("glob case as stored, upper") << "forbid PROG:ACCT* USES *" << QStringList{};
    QTest::newRow("glob case as stored, lower")
        << "forbid PROG:acct* USES *" << QStringList{"PROG;acct03;USES;COPY;ACCTREC;"};
    // Type and relation codes are found in either case, unlike the names after the colon.
    QTest::newRow("words in lower case")
        << "forbid prog:BILL* read tabl" << QStringList{"PROG;BILL01;READ;TABL;CUSTOMER;"};

    // Restricts the targets of the matching sources, not the callers of DBIO: ACCT01 calls DBIO
    // and passes, ACCT02 calls ACCT01 and is reported, BILL01 is no source of the rule. The USES
    // row of a program would not count, as the rule speaks of CALL.
    QTest::newRow("only, a relation elsewhere")
        << "only PROG:ACCT* CALL PROG:DBIO" << QStringList{"PROG;ACCT02;CALL;PROG;ACCT01;"};
    QTest::newRow("only, a glob the statement cannot say")
        << "only PROG:ACCT* CALL PROG:DBI?" << QStringList{"PROG;ACCT02;CALL;PROG;ACCT01;"};
    QTest::newRow("only, a brace list") << "only PROG:ACCT* CALL PROG:{DBIO,ACCT01}" << QStringList{};
    QTest::newRow("only, every target allowed") << "only PROG CALL PROG" << QStringList{};
    // The name glob after the braces goes with each type in them. BILL01 and DBIO read CUSTOMER
    // and pass; R4 reads LOG.
    QTest::newRow("only, types") << "only PROG READ {TABL,COPY}:CUST*"
                                 << QStringList{"PROG;R4;READ;TABL;LOG;"};

    // DBIO is in layer 3 and BILL09 in layer 2, so this call goes up. BILL01 calling ACCT02 stays
    // within layer 2, and BILL01 reading CUSTOMER skips layer 3; neither is a violation.
    QTest::newRow("layers, upwards") << "layers {JOB,TRAN} > PROG:{ACCT*,BILL*} > PROG:DBIO > TABL"
                                     << QStringList{"PROG;DBIO;CALL;PROG;BILL09;"};
    // DBIO is in no layer here, so its call to BILL09 is left out of the check rather than
    // reported.
    QTest::newRow("layers, sideways and down only")
        << "layers {JOB,TRAN} > PROG:{ACCT*,BILL*} > TABL" << QStringList{};
    // DBIO matches PROG:* as well but counts for layer 1 only. ACCT01 calling it therefore goes
    // from layer 2 up to 1, while DBIO calling BILL09 goes down.
    QTest::newRow("layers, an entity in its first layer")
        << "layers PROG:DBIO > PROG:* > TABL" << QStringList{"PROG;ACCT01;CALL;PROG;DBIO;"};
    // The upward call from DBIO to BILL09 is a CALL, and the rule looks at READ alone. The layers
    // are also split without blanks around the > sign.
    QTest::newRow("layers, relations")
        << "layers JOB>PROG:{ACCT*,BILL*}>PROG:DBIO relations READ" << QStringList{};

    // NIGHTLY reaches CUSTOMER in two relations through BILL01 and in three through ACCT01 and
    // DBIO; one violation with the shortest chain is expected.
    QTest::newRow("reach, the nearest target")
        << "forbid-reach JOB TABL:CUSTOMER" << QStringList{reachCustomer};
    QTest::newRow("reach, every source")
        << "forbid-reach PROG:ACCT* TABL"
        << QStringList{
               "PROG;ACCT01;;TABL;CUSTOMER;PROG ACCT01 -CALL-> PROG DBIO -READ-> TABL CUSTOMER",
               "PROG;ACCT02;;TABL;CUSTOMER;PROG ACCT02 -CALL-> PROG ACCT01 -CALL-> PROG DBIO -READ-> TABL "
               "CUSTOMER"};
    // With CALL alone the search gets to DBIO and BILL09, but the table can only be entered by a
    // READ.
    QTest::newRow("reach, via") << "forbid-reach PROG:ACCT* TABL via CALL" << QStringList{};
    // ACCT01 matches both ends, yet it is not reported for itself: a path needs at least one
    // relation, and none leads from ACCT01 back to an ACCT program.
    QTest::newRow("reach, a target that is a source")
        << "forbid-reach PROG:ACCT* PROG:ACCT*"
        << QStringList{"PROG;ACCT02;;PROG;ACCT01;PROG ACCT02 -CALL-> PROG ACCT01"};
    QTest::newRow("reach, within the default")
        << "forbid-reach PROG:R1 TABL:LOG"
        << QStringList{"PROG;R1;;TABL;LOG;PROG R1 -CALL-> PROG R2 -CALL-> PROG "
                       "R3 -CALL-> PROG R4 -READ-> TABL LOG"};
    // The limit counts relations, not entities: R1 to LOG takes three CALLs and one READ, so 3 is
    // too short and 4 just enough.
    QTest::newRow("reach, beyond within") << "forbid-reach PROG:R1 TABL:LOG within 3" << QStringList{};
    QTest::newRow("reach, at within")
        << "forbid-reach PROG:R1 TABL:LOG within 4"
        << QStringList{"PROG;R1;;TABL;LOG;PROG R1 -CALL-> PROG R2 -CALL-> PROG R3 "
                       "-CALL-> PROG R4 -READ-> TABL LOG"};
}

void TestRuleCheck::violations()
{
    QFETCH(QString, rule);
    QFETCH(QStringList, expected);
    const QString text = "# a comment\n\n   " + rule + "   # and another\n";
    std::vector<TRule> rules = RuleCheck::Parse(text, "test.rules");
    QCOMPARE(rules.size(), size_t(1));
    RuleCheck check(m_repo->dm, m_progress);
    const TRuleCheckResult result = check.Check(rules);
    QStringList lines = check.CsvText(rules, result).split("\r\n");
    QCOMPARE(lines.takeFirst(), "Rule;Line;SourceType;SourceName;Relation;TargetType;TargetName;Chain");
    // The last line ends in CR LF too, so the split leaves an empty string at the end, even when
    // the header is the sole line.
    QCOMPARE(lines.takeLast(), QString());
    const QString prefix = rule.simplified() + ";3;";
    for (QString& line : lines) {
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
        line = line.mid(prefix.size());
    }
    QCOMPARE(lines, expected);
    QCOMPARE(result.Rules, 1);
    // Violated counts rules, not violations: a rule with three CSV lines still gives 1.
    QCOMPARE(result.Violated, expected.isEmpty() ? 0 : 1);
}

void TestRuleCheck::badLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    const QString good = "forbid PROG CALL PROG\n# fine\n";
    QTest::newRow("unknown kind")
        << good + "permit PROG CALL PROG\n"
        << 3
        << "test.rules, line 3: unknown rule kind 'permit' (forbid, forbid-reach, only or "
           "layers)";
    QTest::newRow("unknown type") << good + "forbid PROG CALL {PROG,PRGO}:A*\n"
                                  << 3 << "test.rules, line 3: unknown type 'PRGO'";
    QTest::newRow("unknown relation") << good + "\nlayers JOB > PROG relations CALL,CLAL" << 4
                                      << "test.rules, line 4: unknown relation 'CLAL'";
    // The blanks inside an open brace are dropped, so the rest of the line runs together in the
    // message.
    QTest::newRow("unclosed brace") << good + "forbid {PROG,JOB CALL PROG\n"
                                    << 3 << "test.rules, line 3: unclosed brace in '{PROG,JOBCALLPROG'";
    QTest::newRow("unclosed bracket")
        << "only PROG:A[BC CALL PROG" << 1 << "test.rules, line 1: unclosed '[' in 'A[BC'";
    QTest::newRow("too few words") << "forbid PROG CALL" << 1
                                   << "test.rules, line 1: forbid takes SOURCE RELATION TARGET";
    QTest::newRow("bad within") << "forbid-reach PROG TABL within ten" << 1
                                << "test.rules, line 1: 'ten' is no number of relations from 1 to 100";
    QTest::newRow("one layer") << "layers PROG" << 1
                               << "test.rules, line 1: layers takes two layers or more, L1 > L2 > ...";
    QTest::newRow("no name") << "forbid PROG: CALL PROG" << 1
                             << "test.rules, line 1: no name after ':' in 'PROG:'";
}

void TestRuleCheck::badLine()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    // Counts the statements run: a bad file checks nothing.
    class CountingProgress : public NullProgressSink
    {
    public:
        void StepProgressBackAndForth(bool) override { ++steps; }
        int steps = 0;
    } progress;
    try {
        // Parse gets only the text and the file name, while the repository comes in with the
        // RuleCheck object; both calls stand in the try so that an error from either counts.
        std::vector<TRule> rules = RuleCheck::Parse(text, "test.rules");
        RuleCheck(m_repo->dm, progress).Check(rules);
        QFAIL("no error");
    } catch (const ERulesFileError& e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.Line(), line);
    }
    QCOMPARE(progress.steps, 0);
}

void TestRuleCheck::globs_data()
{
    QTest::addColumn<QString>("glob");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star") << "A*"
                          << "ABC" << true;
    QTest::newRow("star empty") << "A*"
                                << "A" << true;
    QTest::newRow("star middle") << "A*C"
                                 << "AXXC" << true;
    QTest::newRow("star middle, no end") << "A*C"
                                         << "AXXD" << false;
    // The first star takes A and the second CBX, so the second B is not mistaken for the end of
    // the match.
    QTest::newRow("two stars") << "*B*D"
                               << "ABCBXD" << true;
    QTest::newRow("question") << "A?C"
                              << "ABC" << true;
    QTest::newRow("question needs one") << "A?C"
                                        << "AC" << false;
    QTest::newRow("set") << "[AB]1"
                         << "B1" << true;
    QTest::newRow("set, not in it") << "[AB]1"
                                    << "C1" << false;
    QTest::newRow("range") << "X[0-9]"
                           << "X7" << true;
    QTest::newRow("negated") << "X[^0-9]"
                             << "X7" << false;
    QTest::newRow("negated, bang") << "X[!0-9]"
                                   << "XA" << true;
    // A closing bracket right after the opening one is a member of the set, not its end.
    QTest::newRow("bracket first in set") << "[]]"
                                          << "]" << true;
    QTest::newRow("case counts") << "abc"
                                 << "ABC" << false;
    QTest::newRow("whole name") << "AB"
                                << "ABC" << false;
    QTest::newRow("literal star in set") << "A[*]"
                                         << "A*" << true;
}

void TestRuleCheck::globs()
{
    QFETCH(QString, glob);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(RuleCheck::GlobMatch(glob, name), matches);
}

void TestRuleCheck::summaryAndChain()
{
    // A file with CR LF line ends.
    std::vector<TRule> rules = RuleCheck::Parse("forbid * STRT *\r\n"
                                                "forbid PROG:NONE * *\r\n"
                                                "forbid-reach JOB TABL:CUSTOMER via STRT,READ\r\n",
                                                "test.rules");
    // The text ends without the CR, and CR LF counts as one line end, otherwise Line would not be
    // 3.
    QCOMPARE(rules.at(2).Text, "forbid-reach JOB TABL:CUSTOMER via STRT,READ");
    QCOMPARE(rules.at(2).Line, 3);
    RuleCheck check(m_repo->dm, m_progress);
    const TRuleCheckResult result = check.Check(rules);
    // The first rule finds the four STRT rows, the second nothing and the third one chain: 4 + 0 +
    // 1 violations from two rules.
    QCOMPARE(RuleCheck::Summary(result), "3 rules, 2 violated, 5 violations");
    // A relation stands for its own row.
    const auto first = RuleCheck::RowsOf(result.Violations.front());
    QCOMPARE(first.size(), size_t(1));
    QCOMPARE(first[0].AutoKey, 1);
    QCOMPARE(first[0].TargetName, "ACCT01");
    const TRuleViolation& reach = result.Violations.back();
    QCOMPARE(RuleCheck::RowsOf(reach).size(), size_t(2));
    // Rule is the index into the parsed rules, counted from 0, unlike Line.
    QCOMPARE(reach.Rule, 2);
    // The chain's rows are the stored rows, their keys included, so that a tree can show them.
    QCOMPARE(reach.Chain.size(), size_t(2));
    // Row 2 is NIGHTLY starting BILL01 and row 8 is BILL01 reading CUSTOMER; each row's target is
    // the source of the next.
    QCOMPARE(reach.Chain[0].AutoKey, 2);
    QCOMPARE(reach.Chain[1].AutoKey, 8);
    QCOMPARE(reach.Chain[1].SourceName, "BILL01");
}

QTEST_GUILESS_MAIN(TestRuleCheck)
#include "tst_RuleCheck.moc"
