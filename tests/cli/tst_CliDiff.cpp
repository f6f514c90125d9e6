/*
 * Builds small repositories from texts written to files, compares them with the diff command or
 * copies them with backup, and checks the exact rows, the summary on standard error and the exit
 * status. Each test gets a new environment from init and loses it in cleanup, so names such as a,
 * b and old.csv can be used again. The first argument of diff is the old state and the second the
 * new one; either may be a repository or a relation file. Its status is 0 for no difference, 1 for
 * differences and 2 for trouble.
 */
#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

// quorvane-cli diff and backup, run as their own copy with the creation script beside it, on
// small repositories and relation files made by each test.
class TestCliDiff : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void equalRepositories();
    void differentCodeNumbering();
    void descriptionsChanged();
    void fileAgainstRepository();
    void filters();
    void affectedOnSmallGraph();
    void unreadableInput_data();
    void unreadableInput();
    void backupOpensAsRepository();
    void backupDuringImport();

private:
    CliRun cli(const QStringList& args) { return m_cli.Run(args); }
    // A new repository holding the files imported in the order given.
    QString repository(const QString& name, const QStringList& files);
    QString file(const QString& name, const QString& text) { return m_env->writeFile(name, text); }

    std::unique_ptr<TestEnv> m_env;
    CliRunner m_cli;
};

namespace {

// The first line of every diff result, there even when nothing differs. Expected results are this
// line with the rows appended.
const char* const Header =
    "Change;SourceType;SourceName;Relation;TargetType;TargetName;OldDescr;NewDescr\r\n";

// Four relations forming one chain, each with its description as the last field, which may be
// empty. The backup tests count on there being exactly 4, so a line added here changes their
// numbers too.
const char* const Portfolio = "PROG;MAIN;CALL;PROG;SUB1;main calls;\n"
                              "PROG;SUB1;CALL;PROG;SUB2;;\n"
                              "PROG;SUB2;SELE;TABL;CUSTOMER;the customers;\n"
                              "JOB;NIGHTLY;EXEC;PROG;MAIN;;\n";

} // namespace

// Qt calls this before each test and before each data row, so the rows of unreadableInput do not
// see each other's files.
void TestCliDiff::init()
{
    m_env = std::make_unique<TestEnv>();
    m_cli.Install(*m_env);
}

void TestCliDiff::cleanup()
{
    m_env.reset();
}

// The order of the files matters: it decides which words the repository meets first, and so their
// codes. Failures are only warned about, because QVERIFY and QCOMPARE return without a value and
// cannot stand in a function that returns a string. The comparisons in the calling test then fail.
QString TestCliDiff::repository(const QString& name, const QStringList& files)
{
    const QString repo = TestServer::RepositoryAt(m_env->path(name));
    const CliRun created = cli({QStringLiteral("create"), repo});
    if (created.status != 0)
        qWarning("create: %s", qPrintable(created.err));
    for (const QString& f : files) {
        const CliRun imported = cli({QStringLiteral("import"), repo, f});
        if (imported.status != 0)
            qWarning("import: %s", qPrintable(imported.err));
    }
    return repo;
}

void TestCliDiff::equalRepositories()
{
    const QString f = file(QStringLiteral("portfolio.csv"), QLatin1String(Portfolio));
    const QString a = repository(QStringLiteral("a"), {f});
    const QString b = repository(QStringLiteral("b"), {f});
    const CliRun r = cli({"diff", a, b});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QLatin1String(Header));
    QCOMPARE(r.err, QStringLiteral("0 added, 0 removed, 0 changed\n"));
}

// The same relations imported in another order get other codes: still no difference, and
// one relation that differs is named by its words.
void TestCliDiff::differentCodeNumbering()
{
    const QString first = file(QStringLiteral("first.csv"), QStringLiteral("PROG;MAIN;CALL;PROG;SUB1;;\n"));
    const QString second =
        file(QStringLiteral("second.csv"), QStringLiteral("COPY;CUSTREC;OWNS;STRU;CUST;;\n"
                                                          "PROG;SUB1;USES;COPY;CUSTREC;;\n"));
    // In a the type PROG is met in the first file imported, in b only after the COPY and STRU of
    // the other file.
    const QString a = repository(QStringLiteral("a"), {first, second});
    const QString b = repository(QStringLiteral("b"), {second, first});
    // Proves that the codes really differ; with equal codes the comparison below would pass
    // without showing anything. The query reads the repository's SQLite database itself, so it is
    // left out when repositories are on a server.
    if (!TestServer::RepositoriesOnServer()) {
        const auto codeOfProg = [](const QString& repo) {
            return SqliteOutput(repo,
                                QStringLiteral("select Type_Code from Types_LDB where Type_SName = 'PROG'"));
        };
        QVERIFY(codeOfProg(a) != codeOfProg(b));
    }
    CliRun r = cli({"diff", a, b});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out, QLatin1String(Header));

    const QString third = file(QStringLiteral("third.csv"), QStringLiteral("PROG;SUB1;CALL;PROG;SUB2;;\n"));
    // Only b, the new side, gets this relation, so it has to come out as added.
    QCOMPARE(cli({"import", b, third}).status, 0);
    r = cli({"diff", a, b});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QLatin1String(Header) + QStringLiteral("added;PROG;SUB1;CALL;PROG;SUB2;;\r\n"));
}

void TestCliDiff::descriptionsChanged()
{
    const QString a =
        repository(QStringLiteral("a"), {file(QStringLiteral("old.csv"), QLatin1String(Portfolio))});
    const QString b =
        repository(QStringLiteral("b"),
                   {file(QStringLiteral("new.csv"), QStringLiteral("PROG;MAIN;CALL;PROG;SUB1;;\n"
                                                                   "PROG;SUB1;CALL;PROG;SUB2;now told;\n"
                                                                   "PROG;SUB2;SELE;TABL;CUSTOMER;clients;\n"
                                                                   "JOB;NIGHTLY;EXEC;PROG;MAIN;;\n"))});
    // An output that cannot be written is trouble, as for diff(1).
    CliRun r = cli({"diff", a, b, "--csv", m_env->path(QStringLiteral("out/diff.csv"))});
    // The folder out does not exist yet, so the file cannot be made. Status 2 takes the place of
    // the 1 that the differences alone would give.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("Cannot write file")), qPrintable(r.err));
    // With the folder there, the same command succeeds and its status speaks of the differences
    // again.
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("out"))));
    QFile out(m_env->path(QStringLiteral("out/diff.csv")));
    r = cli({"diff", a, b, "--csv", out.fileName()});
    QCOMPARE(r.status, 1);
    // With --csv and a file name the rows go to the file alone, while the summary stays on
    // standard error.
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("0 added, 0 removed, 3 changed\n"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // A relation is matched by its types, names and relation, not by its description. So a
    // description dropped, one gained and one replaced make three changed rows, with the old text
    // before the new one, and the NIGHTLY relation, equal on both sides, makes none.
    QCOMPARE(QString::fromUtf8(out.readAll()),
             QLatin1String(Header) + QStringLiteral("changed;PROG;MAIN;CALL;PROG;SUB1;main calls;\r\n"
                                                    "changed;PROG;SUB1;CALL;PROG;SUB2;;now told\r\n"
                                                    "changed;PROG;SUB2;SELE;TABL;CUSTOMER;the "
                                                    "customers;clients\r\n"));
}

// A relation file is read as its import stores it: lines in any order and case of words,
// repeats, a header, comments, a second description of one relation, and the relations a TEST
// record derives.
void TestCliDiff::fileAgainstRepository()
{
    const QString repo =
        repository(QStringLiteral("a"), {file(QStringLiteral("old.csv"), QLatin1String(Portfolio))});
    const QString next =
        file(QStringLiteral("next.csv"), QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;\n"
                                                        "job;NIGHTLY;exec;prog;MAIN;;\n"
                                                        "/*;a comment;x;y;z\n"
                                                        "PROG;SUB2;SELE;TABL;CUSTOMER;the customers;\n"
                                                        "PROG;SUB1;CALL;PROG;SUB2;;\n"
                                                        "PROG;SUB1;CALL;PROG;SUB2;second;\n"
                                                        "PROG;MAIN;CALL;PROG;SUB1;main calls;\n"
                                                        "PROG;MAIN;CALL;PROG;SUB1;main calls;\n"
                                                        "TEST;T1;COVR;PROG;pkg.Cls.run;;\n"));
    CliRun r = cli({"diff", repo, next});
    QCOMPARE(r.status, 1);
    // The one TEST record gives four rows: the record itself, T1 to CLAS pkg, T1 to FUNC run, and
    // CLAS pkg to FUNC run.
    QCOMPARE(r.out, QLatin1String(Header) + QStringLiteral("added;TEST;T1;COVR;PROG;pkg.Cls.run;;\r\n"
                                                           "added;TEST;T1;EXEC;CLAS;pkg;;\r\n"
                                                           "added;TEST;T1;EXEC;FUNC;run;;\r\n"
                                                           "added;CLAS;pkg;EXEC;FUNC;run;;\r\n"));
    // Imported, the file leaves no difference.
    QCOMPARE(cli({"import", repo, next}).status, 0);
    // The file is now the old side, so this also shows that a file can stand first. The summary is
    // compared before the status because its counts tell more when the test fails.
    r = cli({"diff", next, repo});
    QCOMPARE(r.err, QStringLiteral("0 added, 0 removed, 0 changed\n"));
    QCOMPARE(r.status, 0);
}

void TestCliDiff::filters()
{
    // Both sides are plain files here; no repository is needed for a diff.
    const QString old = file(QStringLiteral("old.csv"), QLatin1String(Portfolio));
    const QString next =
        file(QStringLiteral("next.csv"), QStringLiteral("PROG;MAIN;CALL;PROG;SUB1;main calls;\n"
                                                        "PROG;SUB2;SELE;TABL;ORDERS;;\n"
                                                        "JOB;NIGHTLY;EXEC;PROG;MAIN;;\n"
                                                        "JOB;WEEKLY;EXEC;PROG;SUB1;;\n"));
    // The relation is given in lower case and still matches SELE. The removed call from SUB1 to
    // SUB2 and the new JOB WEEKLY are filtered out.
    CliRun r = cli({"diff", old, next, "--relations", "sele"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out,
             QLatin1String(Header) + QStringLiteral("removed;PROG;SUB2;SELE;TABL;CUSTOMER;the customers;\r\n"
                                                    "added;PROG;SUB2;SELE;TABL;ORDERS;;\r\n"));
    // A relation must pass both filters. The SELE rows have a TABL but fail on EXEC, and NIGHTLY
    // passes both but is the same on each side, so WEEKLY alone is left.
    r = cli({"diff", old, next, "--types", "JOB,TABL", "--relations", "EXEC"});
    QCOMPARE(r.out, QLatin1String(Header) + QStringLiteral("added;JOB;WEEKLY;EXEC;PROG;SUB1;;\r\n"));
    // Only the relations that pass count for the exit status.
    r = cli({"diff", old, next, "--relations", "OWNS"});
    // Neither file has an OWNS relation, so the status is 0 although the files differ.
    QCOMPARE(r.status, 0);
    // A list with nothing but a comma names no type, and is refused instead of being taken as no
    // filter.
    QCOMPARE(cli({"diff", old, next, "--types", ","}).status, 2);
}

// JOB NIGHTLY -> PROG MAIN -> PROG SUB1 -> PROG SUB2 -> TABL CUSTOMER, and TRAN T1 -> PROG
// SUB2. In the new state SUB2 reads ORDERS instead of CUSTOMER, and a new PROG NEWP calls
// MAIN; the entities reaching each change's source, counted by hand.
void TestCliDiff::affectedOnSmallGraph()
{
    // PROG LOST is only in the old state and PROG NEWP only in the new one, so the result shows
    // which state each change is followed in.
    const QString a =
        repository(QStringLiteral("a"),
                   {file(QStringLiteral("old.csv"),
                         QLatin1String(Portfolio) + QStringLiteral("TRAN;T1;STRT;PROG;SUB2;;\n"
                                                                   "PROG;LOST;CALL;PROG;SUB2;;\n"))});
    const QString b = repository(
        QStringLiteral("b"),
        {file(QStringLiteral("new.csv"), QStringLiteral("PROG;MAIN;CALL;PROG;SUB1;main calls;\n"
                                                        "PROG;SUB1;CALL;PROG;SUB2;;\n"
                                                        "PROG;SUB2;SELE;TABL;ORDERS;the customers;\n"
                                                        "JOB;NIGHTLY;EXEC;PROG;MAIN;;\n"
                                                        "TRAN;T1;STRT;PROG;SUB2;;\n"
                                                        "PROG;NEWP;CALL;PROG;MAIN;;\n"))});
    // The 2 is the greatest distance listed. NIGHTLY reaches SUB2 by way of MAIN and SUB1, which
    // is 3 steps, so it must not appear.
    const CliRun r = cli({"diff", a, b, "--affected", "2"});
    QCOMPARE(r.status, 1);
    // Another target makes another relation, so CUSTOMER to ORDERS is a removed and an added row,
    // each with its description in the column of its own state. Removed relations are followed
    // back in the old state and added ones in the new: LOST, which calls SUB2 only in the old
    // state, has no added row. An entity is listed once for each kind of change, at its smallest
    // distance: LOST is 1 step from SUB2 but is itself the source of a removed relation, so it
    // stands at 0.
    QCOMPARE(r.out,
             QLatin1String(Header) + QStringLiteral("removed;PROG;LOST;CALL;PROG;SUB2;;\r\n"
                                                    "added;PROG;NEWP;CALL;PROG;MAIN;;\r\n"
                                                    "removed;PROG;SUB2;SELE;TABL;CUSTOMER;the customers;\r\n"
                                                    "added;PROG;SUB2;SELE;TABL;ORDERS;;the customers\r\n"
                                                    "Affected;EntityType;EntityName;Distance;Change\r\n"
                                                    "affected;PROG;LOST;0;removed\r\n"
                                                    "affected;PROG;MAIN;2;added\r\n"
                                                    "affected;PROG;MAIN;2;removed\r\n"
                                                    "affected;PROG;NEWP;0;added\r\n"
                                                    "affected;PROG;SUB1;1;added\r\n"
                                                    "affected;PROG;SUB1;1;removed\r\n"
                                                    "affected;PROG;SUB2;0;added\r\n"
                                                    "affected;PROG;SUB2;0;removed\r\n"
                                                    "affected;TRAN;T1;1;added\r\n"
                                                    "affected;TRAN;T1;1;removed\r\n"));
}

void TestCliDiff::unreadableInput_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("message");
    // The names are taken below the test's own folder. Nothing ever makes "nothing", while the
    // test itself makes "empty" and binary.csv, since this function runs before init has set up
    // the environment.
    QTest::newRow("missing") << QStringLiteral("nothing") << QStringLiteral("does not exist");
    QTest::newRow("not a repository") << QStringLiteral("empty") << QStringLiteral("is not a repository");
    QTest::newRow("not text") << QStringLiteral("binary.csv") << QStringLiteral("is not a text file");
}

void TestCliDiff::unreadableInput()
{
    QFETCH(QString, old);
    QFETCH(QString, message);
    QVERIFY(QDir().mkpath(m_env->path(QStringLiteral("empty"))));
    // The length is given because the text holds a zero byte; without it the array would end
    // there, after the six bytes of PROG;A.
    m_env->writeBytes(QStringLiteral("binary.csv"), QByteArray("PROG;A\0;CALL;PROG;B\n", 21));
    const QString next = file(QStringLiteral("next.csv"), QLatin1String(Portfolio));
    const CliRun r = cli({"diff", m_env->path(old), next});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    // A single side is a usage error.
    QCOMPARE(cli({"diff", next}).status, 2);
    // Equal sides would give 0, so the 2 comes from the distance, which must be at least 1.
    QCOMPARE(cli({"diff", next, next, "--affected", "0"}).status, 2);
}

// From a directory or from a server, the copy is a new repository directory.
void TestCliDiff::backupOpensAsRepository()
{
    const QString a =
        repository(QStringLiteral("a"), {file(QStringLiteral("old.csv"), QLatin1String(Portfolio))});
    // The folder dated does not exist either, so backup has to make the whole path.
    const QString copy = m_env->path(QStringLiteral("dated/copy"));
    CliRun r = cli({"backup", a, copy});
    QCOMPARE(r.status, 0);
    QVERIFY(QFile::exists(QDir(copy).filePath(QStringLiteral("QuorvaneBaseDB.DB"))));
    // The copy must be complete in its one database file, with no SQLite write-ahead log and no ~
    // file left beside it.
    QVERIFY(!QFile::exists(QDir(copy).filePath(QStringLiteral("QuorvaneBaseDB.DB-wal"))));
    QVERIFY(!QFile::exists(QDir(copy).filePath(QStringLiteral("~QuorvaneBaseDB.DB"))));
    QCOMPARE(SqliteOutput(copy, QStringLiteral("select count(*) from QuorvaneBaseDB"))->trimmed(),
             QStringLiteral("4"));
    QCOMPARE(cli({"info", copy}).status, 0);
    QCOMPARE(cli({"diff", a, copy}).status, 0);
    // The copy is a repository like any other: it takes an import.
    QCOMPARE(cli({"import", copy, file(QStringLiteral("more.csv"), QStringLiteral("PROG;X;CALL;PROG;Y;;\n"))})
                 .status,
             0);
    // The import went into the copy alone, so the repository it was taken from lacks this row.
    QCOMPARE(cli({"diff", a, copy}).out,
             QLatin1String(Header) + QStringLiteral("added;PROG;X;CALL;PROG;Y;;\r\n"));
    // A repository there already is kept.
    r = cli({"backup", a, copy});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("holds a repository already")), qPrintable(r.err));
    // Still a difference: the copy has kept its extra row X. Had the second backup replaced it,
    // the status would be 0.
    QCOMPARE(cli({"diff", a, copy}).status, 1);
}

// A copy taken while another process imports holds the rows of one commit: every row up to its
// last key, none after.
void TestCliDiff::backupDuringImport()
{
    // A million relations keep the import busy long enough for a backup to fall in the middle of
    // it. The sources all differ, so no line repeats another, while the targets go round 977
    // names: for i = 1000 the line is PROG;P1000;CALL;PROG;Q23;d1000;
    QString lines;
    for (int i = 0; i < 1000000; ++i)
        lines += QStringLiteral("PROG;P%1;CALL;PROG;Q%2;d%1;\n").arg(i).arg(i % 977);
    const QString big = file(QStringLiteral("big.csv"), lines);
    const QString a =
        repository(QStringLiteral("a"), {file(QStringLiteral("old.csv"), QLatin1String(Portfolio))});
    // The relation table's row count as 'info' prints it.
    const auto rows = [this](const QString& repo) {
        const QString out = cli({QStringLiteral("info"), repo}).out;
        // The 16 is the length of the text searched for. With "QuorvaneBaseDB: 4" at position 0
        // the line ends at 17, and 17 - 0 - 16 leaves the one character "4". A missing line gives
        // -1, which the waiting loop below takes as no rows yet.
        const qsizetype at = out.indexOf(QStringLiteral("QuorvaneBaseDB: "));
        return at < 0 ? -1 : out.mid(at + 16, out.indexOf(QLatin1Char('\n'), at) - at - 16).toInt();
    };
    QProcess import;
    m_cli.Start(import, {QStringLiteral("import"), a, big});
    QVERIFY(import.waitForStarted());
    // Waits until the import has committed rows and is still going.
    QElapsedTimer waited;
    // The repository starts with 4 rows, so more than 4 means a commit of the import. After 60
    // seconds the loop gives up, and the range check on the copied rows decides.
    waited.start();
    while (rows(a) <= 4 && waited.elapsed() < 60000)
        QTest::qWait(20);
    const QString copy = m_env->path(QStringLiteral("copy"));
    const CliRun r = cli({"backup", a, copy});
    // The import is awaited before anything is checked, because a failing check returns at once
    // and the QProcess destructor would kill the import. The diff below also needs the finished
    // repository.
    QVERIFY(import.waitForFinished(180000));
    QCOMPARE(import.exitCode(), 0);
    QCOMPARE(r.status, 0);
    const int copied = rows(copy);
    // Both bounds are strict: 4 rows would mean a copy from before the first commit, and 1000004,
    // the 4 and the million, one from after the last. Neither would test a backup during an
    // import.
    QVERIFY2(copied > 4 && copied < 1000004, qPrintable(QString::number(copied)));
    // The copy is the repository as it stood at one commit: what came after is only added.
    const CliRun d = cli({"diff", copy, a});
    QCOMPARE(d.status, 1);
    // A copy of 250004 rows, for example, must lack exactly 750000. Nothing removed or changed
    // means the copy holds no row that the finished repository does not have in the same form.
    QCOMPARE(d.err, QStringLiteral("%1 added, 0 removed, 0 changed\n").arg(1000004 - copied));
    if (!TestServer::RepositoriesOnServer())
        QCOMPARE(SqliteOutput(copy, QStringLiteral("pragma integrity_check"))->trimmed(),
                 QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TestCliDiff)
#include "tst_CliDiff.moc"
