/*
 * Runs quorvane-cli as a separate process and checks its exit status, its output and what it
 * leaves in the repository. A test gets its repository from repo(), runs commands with cli(),
 * passes their text through normalised() where it holds paths, and compares it with literals or
 * fixture files. The tables themselves are read past the program by sqliteLines, with the sqlite3
 * shell for a directory and an Engine for a server URL. The two tests of concurrent use run
 * writers side by side on one repository and in turn on another, and expect the same words and
 * relations in both.
 */
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/cli/CliTestFixture.h"
#include "tests/cli/RepositoryWords.h"
#include "tests/store/OlderRepository.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = CliRun;

// QVERIFY returns only from the function it stands in. After a failure here the caller therefore
// runs on, but the test is already marked as failed.
void writeGeneratedRelations(const QString& path, unsigned seed, int lines)
{
    QVERIFY(RepositoryWords::WriteGeneratedRelations(path, seed, lines));
}

// Gives the result rows of one or more statements, joined by semicolons, as lines of text. For a
// server the text is cut at every semicolon, so a statement meant for one must hold none inside a
// literal.
QStringList sqliteLines(const QString& dir, const QString& sql)
{
    // A repository of the test server is read through the engine, its columns joined as the
    // sqlite3 shell joins them.
    if (ConnectionUrl::IsUrl(dir)) {
        Engine db(QStringLiteral("reader"));
        db.SetPath(dir);
        db.Open();
        QStringList lines;
        for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            for (const QSqlRecord& r : db.SelectAll(statement)) {
                QStringList values;
                for (int i = 0; i < r.count(); ++i)
                    values << r.value(i).toString();
                // The shell's default output puts | between columns, so the same expected lines
                // serve both ways of reading.
                lines << values.join(QLatin1Char('|'));
            }
        return lines;
    }
    // A run that does not finish yields a marker line and not an empty list, because an empty list
    // is what codeConflicts is expected to give and would pass as a success.
    const std::optional<QString> out = SqliteOutput(dir, sql);
    if (!out)
        return {QStringLiteral("<sqlite3 did not finish>")};
    return out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The statements have no order of their own, and codes given in another order may change the order
// of the rows, so the lines are sorted before two repositories are compared. Repeated lines are
// kept and thus show up as a difference.
QStringList repositoryByWords(const QString& dir)
{
    QStringList lines = sqliteLines(dir, RepositoryWords::ByWordsStatements().join(QLatin1Char(';')));
    lines.sort();
    return lines;
}

QStringList codeConflicts(const QString& dir)
{
    return sqliteLines(dir, RepositoryWords::CodeConflictStatements().join(QLatin1Char(';')));
}

} // namespace

// The usage, the checks of input, the repository commands, the import and the labels, the
// exports (the walks: tst_CliWalks).
class TestCli : public QObject, public CliTestFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void usageAndHelp_data();
    void usageAndHelp();
    void badInput_data();
    void badInput();
    void foreignFileIsLeftAlone_data();
    void foreignFileIsLeftAlone();
    void createImportInfo();
    void importTwiceCountsDuplicates();
    void importCountsCutNames();
    void repairWidensAnOlderRepository();
    void importListsOnlyTheWordsItStored();
    void concurrentImportsMatchSequential();
    void importBesideSingleInsertsMatchesSequential();
    void labelsRoundTrip();
    void exports_data();
    void exports();
};

// QtTest calls init and cleanup round every data row, not just round every test function. Each row
// thus starts with a freshly installed program and no repository, and one that needs a repository
// creates it through repo().
void TestCli::init()
{
    SetUpCli();
}

void TestCli::cleanup()
{
    TearDownCli();
}

// Status 2 stands for a wrong command line, as against 1 for a command that was understood and
// failed. An empty expected part checks nothing, since every text contains the empty string.
void TestCli::usageAndHelp_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutPart");
    QTest::addColumn<QString>("stderrPart");
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "usage: quorvane-cli COMMAND";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "quorvane-cli impact-many DIR"
                          << "";
    QTest::newRow("command help") << QStringList{"impact", "--help"} << 0 << "usage: quorvane-cli impact DIR"
                                  << "";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << ""
                                     << "unknown command 'frobnicate'";
    // Nothing creates a directory x, yet the complaint is about the option, so the arguments are
    // checked before the directory is looked at. The other rows with x rely on the same order.
    QTest::newRow("unknown option") << QStringList{"info", "x", "--verbose"} << 2 << ""
                                    << "unknown option '--verbose'";
    QTest::newRow("missing argument") << QStringList{"create"} << 2 << ""
                                      << "missing argument";
    QTest::newRow("missing value") << QStringList{"impact", "x", "--fwd", "--type"} << 2 << ""
                                   << "option '--type' needs a value";
    QTest::newRow("both directions") << QStringList{"impact", "x", "--fwd",  "--bwd",
                                                    "--type", "1", "--name", "A"}
                                     << 2 << ""
                                     << "give one of --fwd and --bwd";
    QTest::newRow("tree help") << QStringList{"tree", "--help"} << 0 << "usage: quorvane-cli tree DIR"
                               << "";
    // The line end in the expected text matters: it shows that upgrade takes nothing after DIR.
    QTest::newRow("help lists upgrade") << QStringList{"--help"} << 0 << "quorvane-cli upgrade DIR\n"
                                        << "";
    QTest::newRow("upgrade help") << QStringList{"upgrade", "--help"} << 0
                                  << "usage: quorvane-cli upgrade DIR\n\nWidens the name and description"
                                  << "";
    QTest::newRow("upgrade of two") << QStringList{"upgrade", "x", "y"} << 2 << ""
                                    << "unexpected argument 'y'";
    QTest::newRow("tree without a direction")
        << QStringList{"tree", "x", "--type", "1", "--name", "A"} << 2 << ""
        << "give one of --fwd and --bwd";
    QTest::newRow("tree of an unknown view")
        << QStringList{"tree", "x", "--bwd", "--type", "1", "--name", "A", "--view", "manager"} << 2 << ""
        << "--view must be analyst, developer, tester or all";
    QTest::newRow("tree of no depth")
        << QStringList{"tree", "x", "--fwd", "--type", "1", "--name", "A", "--depth", "0"} << 2 << ""
        << "--depth must be a whole number from 1 to 100";
    QTest::newRow("labels needs a page") << QStringList{"labels", "x", "export", "f.csv"} << 2 << ""
                                         << "give one of --types and --relations";
}

void TestCli::usageAndHelp()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, stdoutPart);
    QFETCH(QString, stderrPart);
    const Run r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(stdoutPart), qPrintable(r.out));
    QVERIFY2(r.err.contains(stderrPart), qPrintable(r.err));
}

// Commands that are well formed but name something unusable, each expected to end with status 1.
// $REPO and $TMP are filled in by the test. An expected error that ends with a line end must be
// the whole error output, one without it need only occur in it.
void TestCli::badInput_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("missing directory") << "info $TMP/nowhere"
                                       << "Directory $TMP/nowhere does not exist\n";
    QTest::newRow("not a repository") << "info $TMP/home"
                                      << "$TMP/home is not a repository: it holds no QuorvaneBaseDB.DB\n";
    QTest::newRow("a file, not a directory") << "info $TMP/settings.ini"
                                             << "$TMP/settings.ini is not a directory\n";
    QTest::newRow("import of a missing file") << "import $REPO $TMP/none.csv"
                                              << "File $TMP/none.csv does not exist\n";
    QTest::newRow("import of a directory") << "import $REPO $TMP/home"
                                           << "$TMP/home is a directory, not a file\n";
    QTest::newRow("import of a fifo") << "import $REPO $TMP/fifo.csv"
                                      << "$TMP/fifo.csv is not a regular file\n";
    QTest::newRow("label import of a missing file") << "labels $REPO import $TMP/none.csv --types"
                                                    << "File $TMP/none.csv does not exist\n";
    QTest::newRow("label import of a directory") << "labels $REPO import $TMP/home --types"
                                                 << "$TMP/home is a directory, not a file\n";
    QTest::newRow("label import of a fifo") << "labels $REPO import $TMP/fifo.csv --relations"
                                            << "$TMP/fifo.csv is not a regular file\n";
    // Without a line end at its close, this asks only that the error names the file.
    QTest::newRow("unreadable file") << "import $REPO $TMP/locked.csv"
                                     << "locked.csv";
    QTest::newRow("create over a repository") << "create $REPO"
                                              << "$TMP/repo holds a repository already\n";
    QTest::newRow("unknown type") << "impact $REPO --fwd --type NOPE --name A"
                                  << "Unknown type 'NOPE'\n";
    QTest::newRow("tree of an unknown type") << "tree $REPO --bwd --type NOPE --name A"
                                             << "Unknown type 'NOPE'\n";
    // The repository has just been created and holds no types, so even a type given by number is
    // unknown.
    QTest::newRow("many on an empty repository")
        << "impact-many $REPO --type 1 --name NONE --relation 1 --out $TMP/o"
        << "Unknown type '1'\n";
}

void TestCli::badInput()
{
    QFETCH(QString, command);
    QFETCH(QString, expectedError);
    // An existing directory without a database file, for the row "not a repository" and the rows
    // that give a directory in place of a file.
    QDir().mkpath(m_env->path(QStringLiteral("home")));
    m_env->writeFile(QStringLiteral("settings.ini"), QString());
    const QString locked = m_env->writeFile(QStringLiteral("locked.csv"), QStringLiteral("A;b;C;D;e\n"));
    // An empty permission set takes away reading even from the owner.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Opened for reading, a FIFO nobody writes to would block the command.
    QVERIFY(mkfifo(QFile::encodeName(m_env->path(QStringLiteral("fifo.csv"))).constData(), 0600) == 0);
    // Created before the arguments are filled in, as its place is a path or a server URL depending
    // on the run.
    const QString repoDir = repo();
    if (ConnectionUrl::IsUrl(repoDir) && command.startsWith(QLatin1String("create")))
        // The server's creation tells it in the words of the connect and create windows.
        expectedError = QStringLiteral("A Quorvane database already exists at $TMP/repo\n");
    // Split first and filled in afterwards, so a blank in the temporary path cannot break an
    // argument in two.
    QStringList args = command.split(QLatin1Char(' '));
    for (QString& a : args)
        a.replace(QStringLiteral("$REPO"), repoDir).replace(QStringLiteral("$TMP"), m_env->path());
    const Run r = cli(args);
    // Given back right after the run, before a skip or a failed check can leave the function.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    // Root is not held back by permission bits, so the import would succeed and the status check
    // below would fail for no fault of the program. The skip therefore has to come first.
    if (getuid() == 0 && command.contains(QStringLiteral("locked")))
        QSKIP("root reads every file");
    QCOMPARE(r.status, 1);
    const QString err = normalised(r.err);
    QVERIFY2(expectedError.endsWith(QLatin1Char('\n')) ? err == expectedError : err.contains(expectedError),
             qPrintable(err));
}

// Files called QuorvaneBaseDB.DB that are no repository. Reading and writing commands alike must
// refuse them and leave them unchanged.
void TestCli::foreignFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("sql");      // made by the sqlite3 shell; "" leaves the file as written
    QTest::addColumn<QByteArray>("bytes"); // the file's content when no sql is given
    QTest::addColumn<QString>("expectedError");
    const QString notRepository =
        QStringLiteral("Error: $TMP/o/QuorvaneBaseDB.DB is not a Quorvane repository\n");
    QTest::newRow("info of a database with another table")
        << "info $TMP/o"
        << "create table t(x)" << QByteArray() << notRepository;
    // SQLite takes a file of no bytes for a valid empty database, so it opens without an error and
    // the program itself has to notice that the tables are missing.
    QTest::newRow("info of an empty file") << "info $TMP/o"
                                           << "" << QByteArray() << notRepository;
    // Here the refusal comes from SQLite, which finds no database header in the file, hence the
    // other wording.
    QTest::newRow("info of a text file")
        << "info $TMP/o"
        << "" << QByteArray("some;text\n") << "Error: file is not a database - $TMP/o/QuorvaneBaseDB.DB\n";
    QTest::newRow("import into a database with another table")
        << "import $TMP/o $TMP/in.csv"
        << "create table t(x)" << QByteArray() << notRepository;
    QTest::newRow("labels applied to an empty file") << "labels $TMP/o apply"
                                                     << "" << QByteArray() << notRepository;
}

void TestCli::foreignFileIsLeftAlone()
{
    QFETCH(QString, command);
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expectedError);
    QDir().mkpath(m_env->path(QStringLiteral("o")));
    m_env->writeFile(QStringLiteral("in.csv"), QStringLiteral("A;b;C;D;e\n"));
    const QString file = m_env->path(QStringLiteral("o/QuorvaneBaseDB.DB"));
    if (sql.isEmpty()) {
        // Opening for writing creates the file, so a row with neither sql nor bytes leaves one of
        // length 0.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    } else {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {file, sql});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
    }
    // Reads the file anew at each call, so the same lambda serves for the state before and after
    // the command.
    auto content = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    const QByteArray before = content();
    QStringList args = command.split(QLatin1Char(' '));
    for (QString& a : args)
        a.replace(QStringLiteral("$TMP"), m_env->path());
    const Run r = cli(args);
    QCOMPARE(normalised(r.err), expectedError);
    QCOMPARE(r.status, 1);
    // Compared ahead of the content, so that a file that grew or shrank is reported by two plain
    // numbers.
    QCOMPARE(QFileInfo(file).size(), before.size());
    QCOMPARE(content(), before);
    // The list includes hidden files, so a journal or any other file left beside the database
    // fails the test too.
    QCOMPARE(QDir(m_env->path(QStringLiteral("o"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("QuorvaneBaseDB.DB")});
}

// Follows a repository from its creation through an import of two files to the info command, and
// then looks at the indexes and tables the import left.
void TestCli::createImportInfo()
{
    const QString dir = repo();
    QVERIFY(ConnectionUrl::IsUrl(dir)
                ? Engine::IsRepository(dir)
                : QFile::exists(QDir(dir).filePath(QStringLiteral("QuorvaneBaseDB.DB"))));
    // The import writes its errors file beside the input. Importing a copy keeps that file in the
    // temporary directory and out of the fixtures.
    const QString input = QDir(m_env->path()).filePath(QStringLiteral("portfolio.csv"));
    QVERIFY(QFile::copy(CliFixture(QStringLiteral("portfolio.csv")), input));

    const Run imported =
        cli({QStringLiteral("import"), dir, input, CliFixture(QStringLiteral("second.csv"))});
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.status, 0);
    QCOMPARE(normalised(imported.out), readText(CliFixture(QStringLiteral("expected/import.out"))));
    // The errors file sits beside the input, with the positions in the sorted list.
    QCOMPARE(readText(QDir(m_env->path()).filePath(QStringLiteral("portfolio.errors.txt"))),
             readText(CliFixture(QStringLiteral("expected/portfolio.errors.txt"))));

    const Run info = cli({QStringLiteral("info"), dir});
    QCOMPARE(info.status, 0);
    QCOMPARE(normalised(info.out), readText(CliFixture(QStringLiteral("expected/info.out"))));

    // The secondary indexes the import dropped are back, so the next command can use them.
    QString indexes;
    // On the server each known index name is looked up; with SQLite every index in the file is
    // listed, so there an additional one would fail the comparison as well.
    if (ConnectionUrl::IsUrl(dir)) {
        Engine db(QStringLiteral("reader"));
        db.SetPath(dir);
        db.Open();
        for (const QString& name : Schema::IndexNames())
            if (db.IndexExists(name))
                indexes += name + QLatin1Char('\n');
        QCOMPARE(db.TableNames().size(), 6); // the repository's own tables, nothing left beside them
    } else {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
                    {QDir(dir).filePath(QStringLiteral("QuorvaneBaseDB.DB")),
                     QStringLiteral("select name from sqlite_master where type = 'index' order by 1")});
        QVERIFY(shell.waitForFinished(30000));
        indexes = QString::fromUtf8(shell.readAllStandardOutput());
    }
    // The two sources list the names in orders of their own, so they are sorted before the
    // comparison with one fixed text.
    QStringList sorted = indexes.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    sorted.sort();
    QCOMPARE(sorted.join(QLatin1Char('\n')) + QLatin1Char('\n'),
             QStringLiteral(
                 "AutoHash_I\nRelation_I\nSource_Name_I\nSource_Type_I\nTarget_Name_I\nTarget_Type_I\n"));
}

// Imports a file of two records twice. The second run must succeed, count both as duplicates and
// store none, and info must still report 2 rows.
void TestCli::importTwiceCountsDuplicates()
{
    const QString dir = repo();
    const QString file = CliFixture(QStringLiteral("second.csv"));
    QCOMPARE(cli({QStringLiteral("import"), dir, file}).status, 0);
    const Run again = cli({QStringLiteral("import"), dir, file});
    QCOMPARE(again.status, 0);
    QVERIFY2(
        again.out.contains(QStringLiteral("Of 2 records read,0 skipped  from second.csv 2 are duplicates")),
        qPrintable(again.out));
    QVERIFY2(again.out.contains(QStringLiteral("Finished importing 0 records from 1 files")),
             qPrintable(again.out));
    QVERIFY(cli({QStringLiteral("info"), dir}).out.contains(QStringLiteral("QuorvaneBaseDB: 2\n")));
}

// A repository made before names were kept whole stores longer names cut to its 60-character
// columns; the import says how many after the file's summary, and the errors file lists them.
// Upgraded, its columns are widened in place, its rows kept, and longer names stay whole.
// "Repair" gives an older repository the columns of a new one, as upgrade does, before it
// rebuilds the indexes.
void TestCli::repairWidensAnOlderRepository()
{
    const QString dir = repo();
    {
        // The block ends the life of this Engine before the command opens the same repository from
        // another process.
        Engine db(QStringLiteral("narrow"));
        db.SetPath(dir);
        db.Open();
        OlderRepository::NarrowRelationTable(db);
    }
    const Run repaired = cli({QStringLiteral("repair"), dir});
    QCOMPARE(repaired.err, QString());
    QCOMPARE(repaired.status, 0);
    const QStringList lines = repaired.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each of the three widened columns and a last one for the rebuilt indexes.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(),
             QStringLiteral("Source_Name of QuorvaneBaseDB widened from 60 to 1000 characters"));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Rebuilt the 6 indexes of ")), qPrintable(repaired.out));
    // An upgrade afterwards finds nothing left to do, which shows that repair widened every column
    // upgrade would have.
    QCOMPARE(cli({QStringLiteral("upgrade"), dir}).out,
             QStringLiteral("Nothing to widen: every column is as wide as a new repository's\n"));
}

// Takes a repository with 60-character columns through an import that cuts names, an upgrade, and
// an import whose names stay whole.
void TestCli::importCountsCutNames()
{
    const QString dir = repo();
    {
        Engine db(QStringLiteral("narrow"));
        db.SetPath(dir);
        db.Open();
        OlderRepository::NarrowRelationTable(db);
    }
    // Exactly as long as the narrow column. Stem plus "0123456789" has 70 characters and stem plus
    // "A" has 61, and both are cut back to the bare stem.
    const QString stem(60, QLatin1Char('t'));
    const QString input = m_env->path(QStringLiteral("long.csv"));
    {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("PROG;a;CALL;PROG;" + stem + "0123456789\r\nPROG;a;CALL;PROG;" + stem +
                 "A\r\nPROG;a;CALL;PROG;short\r\n")
                    .toLatin1());
    }
    const Run r = cli({QStringLiteral("import"), dir, input});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // All three records are stored although two of them end up with the same names, so the cut
    // does not turn them into duplicates.
    QCOMPARE(normalised(r.out),
             QStringLiteral("Start importing 3 records from long.csv \n"
                            "3 records read from long.csv \n"
                            "2 names cut to their column width, listed in $TMP/long.errors.txt\n"
                            "Finished importing 3 records from 1 files\n"
                            "New types or relations forund:PROG,CALL\n"));
    // Positions in the sorted list, where "short" comes first.
    QCOMPARE(readText(m_env->path(QStringLiteral("long.errors.txt"))),
             "Name cut to 60 characters - " + stem + "0123456789\r\n00001 PROG;a;CALL;PROG;" + stem +
                 "0123456789\r\nName cut to 60 characters - " + stem + "A\r\n00002 PROG;a;CALL;PROG;" + stem +
                 "A\r\n");
    // The two long targets are one entity now.
    QCOMPARE(sqliteLines(dir, QStringLiteral("select count(distinct Target_Name) from QuorvaneBaseDB")),
             QStringList{QStringLiteral("2")});

    // Ordered by key, with key and hash among the columns, so the comparison after the upgrade
    // shows that the rows kept their identity and not just their names.
    const QString rowsSql =
        QStringLiteral("select AutoKey, AutoHash, Source_Name, Target_Name from QuorvaneBaseDB "
                       "order by AutoKey");
    const QStringList before = sqliteLines(dir, rowsSql);
    const Run upgraded = cli({QStringLiteral("upgrade"), dir});
    QCOMPARE(upgraded.err, QString());
    QCOMPARE(upgraded.status, 0);
    QCOMPARE(upgraded.out,
             QStringLiteral("Source_Name of QuorvaneBaseDB widened from 60 to 1000 characters\n"
                            "Target_Name of QuorvaneBaseDB widened from 60 to 1000 characters\n"
                            "Target_Descr of QuorvaneBaseDB widened from 60 to 250 characters\n"));
    QCOMPARE(sqliteLines(dir, rowsSql), before);
    // A second upgrade has to succeed and change nothing, so the command can be repeated at will.
    const Run again = cli({QStringLiteral("upgrade"), dir});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out, QStringLiteral("Nothing to widen: every column is as wide as a new repository's\n"));

    // Names alike in their first 60 characters are two entities from now on.
    const QString wider = m_env->path(QStringLiteral("wider.csv"));
    {
        QFile f(wider);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The source b sets these rows apart from those of the first import, which all have the
        // source a, so the query below finds just the two.
        f.write(("PROG;b;CALL;PROG;" + stem + "B\r\nPROG;b;CALL;PROG;" + stem + "C\r\n").toLatin1());
    }
    const Run r2 = cli({QStringLiteral("import"), dir, wider});
    QCOMPARE(r2.status, 0);
    QVERIFY2(!r2.out.contains(QLatin1String("names cut")), qPrintable(r2.out));
    // The errors file appears only when there is something to list.
    QVERIFY(!QFile::exists(m_env->path(QStringLiteral("wider.errors.txt"))));
    QCOMPARE(sqliteLines(dir, QStringLiteral("select Target_Name from QuorvaneBaseDB where Source_Name = 'b' "
                                             "order by Target_Name")),
             (QStringList{stem + "B", stem + "C"}));
}

// The words another user's import stored, not yet labelled when this import ends, are not this
// import's news; a word that is both a type and a relation is named once.
void TestCli::importListsOnlyTheWordsItStored()
{
    const QString dir = repo();
    {
        // Another import, between its rows and its label step.
        Engine other(QStringLiteral("other"));
        other.SetPath(dir);
        other.Open();
        // Stores the word in the type table alone and gives it no row in the label table
        // Type_Code, the state an import is in before its label step.
        other.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, "
                                  "'ELSE', 'ELSE')"));
    }
    const QString input = m_env->path(QStringLiteral("words.csv"));
    {
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // PROG is used as type and as relation, CALL only as a relation, and ELSE is the type
        // already stored. The news must therefore be PROG once and CALL, without ELSE.
        f.write("PROG;a;PROG;PROG;b\r\nPROG;a;CALL;ELSE;c\r\n");
    }
    const Run r = cli({QStringLiteral("import"), dir, input});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.endsWith(QStringLiteral("New types or relations forund:PROG,CALL\n")), qPrintable(r.out));
    // Every word has its label all the same.
    QCOMPARE(sqliteLines(dir, QStringLiteral("select type_short from Type_Code order by 1")),
             (QStringList{"ELSE", "PROG"}));
}

// Two imports started together into one repository, with files sharing new type and relation
// words, end with the tables the same imports give one after the other.
void TestCli::concurrentImportsMatchSequential()
{
    QUORVANE_FILE_ENGINE_ONLY("the same on the server is tst_CliServer's");
    // How two processes interleave differs from run to run, so the race is tried ten times, each
    // time on new repositories.
    for (int round = 0; round < 10; ++round) {
        const QString a = m_env->path(QStringLiteral("a%1.csv").arg(round));
        const QString b = m_env->path(QStringLiteral("b%1.csv").arg(round));
        // No seed comes up twice: round 0 uses 1 and 2, round 9 uses 19 and 20.
        writeGeneratedRelations(a, 2 * round + 1, 6000);
        writeGeneratedRelations(b, 2 * round + 2, 6000);
        const QString together = m_env->path(QStringLiteral("together%1").arg(round));
        const QString inTurn = m_env->path(QStringLiteral("inturn%1").arg(round));
        QCOMPARE(cli({QStringLiteral("create"), together}).status, 0);
        QCOMPARE(cli({QStringLiteral("create"), inTurn}).status, 0);

        QProcess first, second;
        // Both are started before either is waited for; waiting in between would make the imports
        // run in turn.
        startCli(first, {QStringLiteral("import"), together, a});
        startCli(second, {QStringLiteral("import"), together, b});
        QVERIFY(first.waitForFinished(60000));
        QVERIFY(second.waitForFinished(60000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
        QCOMPARE(cli({QStringLiteral("import"), inTurn, a}).status, 0);
        QCOMPARE(cli({QStringLiteral("import"), inTurn, b}).status, 0);

        // Checked before the full comparison because it names the word or code at fault, where the
        // long lists would only differ somewhere.
        QCOMPARE(codeConflicts(together), QStringList());
        const QStringList expected = repositoryByWords(inTurn);
        // A floor for the reference list, so that two reads that both failed or came back empty
        // cannot pass as equal.
        QVERIFY(expected.size() > 6000);
        QCOMPARE(repositoryByWords(together), expected);
    }
}

// An import and single-relation inserts from another process, on the same new words: the
// inserts name the words by the long names of their labels, which the import stores only at
// its end, and still end with the tables the two give one after the other.
void TestCli::importBesideSingleInsertsMatchesSequential()
{
    QUORVANE_FILE_ENGINE_ONLY(
        "its repositories are directories; the server's concurrent writers are tst_CliServer's");
    QString types = QStringLiteral("type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;\r\n");
    QString relations = QStringLiteral("rel_short;rel_long;rev_rel_long;\r\n");
    // Labels for all the words the generated files can hold: TA is "Type A" and RA is "rel A". The
    // helper names its words by these long names, so they must be known before it starts.
    for (char c = 'A'; c <= 'Z'; ++c) {
        types += QStringLiteral("T%1;Type %1;01;01;01;00;\r\n").arg(QChar(c));
        relations += QStringLiteral("R%1;rel %1;rel %1 by\r\n").arg(QChar(c));
    }
    m_env->writeFile(QStringLiteral("types.csv"), types);
    m_env->writeFile(QStringLiteral("relations.csv"), relations);
    const QString helper = QDir(TestEnv::buildDir()).filePath(QStringLiteral("relation-insert-helper"));
    // Creates a repository and imports both label files. The && chain stops at the first step that
    // fails and makes the result false.
    const auto prepared = [&](const QString& dir) {
        return cli({QStringLiteral("create"), dir}).status == 0 &&
               cli({QStringLiteral("labels"), dir, QStringLiteral("import"),
                    m_env->path(QStringLiteral("types.csv")), QStringLiteral("--types")})
                       .status == 0 &&
               cli({QStringLiteral("labels"), dir, QStringLiteral("import"),
                    m_env->path(QStringLiteral("relations.csv")), QStringLiteral("--relations")})
                       .status == 0;
    };
    for (int round = 0; round < 10; ++round) {
        const QString file = m_env->path(QStringLiteral("r%1.csv").arg(round));
        // Long enough for the import to commit its new words before its label step: the
        // inserts, spread over its run, meet them in between.
        writeGeneratedRelations(file, round + 1, 80000);
        const QString together = m_env->path(QStringLiteral("together%1").arg(round));
        const QString inTurn = m_env->path(QStringLiteral("inturn%1").arg(round));
        QVERIFY(prepared(together));
        QVERIFY(prepared(inTurn));
        // The seed and the number of inserts are shared by both runs of the helper, so the same
        // 300 relations go into each repository.
        const QStringList helperArgs{QString::number(100 + round), QStringLiteral("300")};

        QProcess import, inserts;
        startCli(import, {QStringLiteral("import"), together, file});
        // The additional 5 is the pause in milliseconds after each insert, which stretches the 300
        // inserts over at least 1.5 seconds of the import.
        inserts.start(helper, QStringList{together} + helperArgs + QStringList{QStringLiteral("5")});
        QVERIFY(import.waitForFinished(60000));
        QVERIFY(inserts.waitForFinished(60000));
        QVERIFY2(import.exitCode() == 0, import.readAllStandardError().constData());
        QVERIFY2(inserts.exitCode() == 0, inserts.readAllStandardError().constData());
        QCOMPARE(cli({QStringLiteral("import"), inTurn, file}).status, 0);
        // Runs without a pause, since nothing else is writing and only the resulting tables count.
        QCOMPARE(QProcess::execute(helper, QStringList{inTurn} + helperArgs), 0);

        QCOMPARE(codeConflicts(together), QStringList());
        const QStringList expected = repositoryByWords(inTurn);
        // The 80000 lines of the file and the 300 inserts; the rows for types, relations and
        // labels come on top of these.
        QVERIFY(expected.size() > 80300);
        QCOMPARE(repositoryByWords(together), expected);
    }
}

// Exports imported relation labels as CSV and as SQL, then reads the SQL into a second repository
// and expects the same CSV from there.
void TestCli::labelsRoundTrip()
{
    const QString dir = repo();
    QCOMPARE(cli({QStringLiteral("labels"), dir, QStringLiteral("import"),
                  CliFixture(QStringLiteral("relations.csv")), QStringLiteral("--relations")})
                 .status,
             0);
    const QString csv = m_env->path(QStringLiteral("rel.csv"));
    const QString sql = m_env->path(QStringLiteral("rel.sql"));
    // The two exports differ only in the file name, so its extension decides between CSV and SQL.
    QCOMPARE(
        cli({QStringLiteral("labels"), dir, QStringLiteral("export"), csv, QStringLiteral("--relations")})
            .status,
        0);
    QCOMPARE(
        cli({QStringLiteral("labels"), dir, QStringLiteral("export"), sql, QStringLiteral("--relations")})
            .status,
        0);
    QCOMPARE(readText(csv), readText(CliFixture(QStringLiteral("expected/relations.csv"))));
    QCOMPARE(readText(sql), readText(CliFixture(QStringLiteral("expected/relations.sql"))));
    // The SQL form read back into a second repository gives the same CSV.
    const QString other = m_env->path(QStringLiteral("other"));
    QCOMPARE(cli({QStringLiteral("create"), other}).status, 0);
    const Run imported =
        cli({QStringLiteral("labels"), other, QStringLiteral("import"), sql, QStringLiteral("--relations")});
    QCOMPARE(imported.status, 0);
    QVERIFY2(imported.out.contains(QStringLiteral("Imported 3 of 3 label lines")), qPrintable(imported.out));
    const QString again = m_env->path(QStringLiteral("again.csv"));
    QCOMPARE(
        cli({QStringLiteral("labels"), other, QStringLiteral("export"), again, QStringLiteral("--relations")})
            .status,
        0);
    // Compared with the first export and not with the fixture, so this is about the round trip
    // itself.
    QCOMPARE(readText(again), readText(csv));
}

void TestCli::exports_data()
{
    QTest::addColumn<QStringList>("args"); // after the repository
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Both filters apply: the lines of MODU and the CALL line are left out. An empty description
    // still gets its closing semicolon, as FILLER shows.
    QTest::newRow("relation file of one relation and base type")
        << QStringList{"export", "--relation", "OWNS", "--base-type", "STRU"} << 0
        << "Type;Base Entity;Rel;Type;Target Entity;Target Description;\r\nSTRU;A;OWNS;STRU;B;bee;\r\n"
           "STRU;B;OWNS;DATA;F;field f;\r\nSTRU;B;OWNS;DATA;FILLER;;\r\n"
        << "";
    // Unlike the file form, the header has no closing semicolon and the last row no line end.
    QTest::newRow("clipboard form of one base name")
        << QStringList{"export", "--form", "clipboard", "--base-name", "M"} << 0
        << "Base Type;Base Name;Relation;Target Type;Target Name;Target Description\r\n"
           "MODU;M;CALL;MODU;N;\r\nMODU;M;OWNS;STRU;A;"
        << "";
    // B and F, which lie below a structure, get a row; A, owned directly by the module, and FILLER
    // get none. The levels above are listed from the top, "A / B" for F.
    QTest::newRow("ownership table")
        << QStringList{"ownership"} << 0
        << "Field/Structure Name;Type;Data description;Level;Next higher lever name;All higher levels;"
           "Copy/Module name of top structure;Copy/Module name of the first available level\r\n"
           "B;STRU;bee;top;A;A;MODU:M;\r\nF;DATA;field f;elementary;B;A / B;MODU:M;\r\n"
        << "";
    // The tree follows OWNS from M down to the fields. N, which M only calls, does not appear.
    QTest::newRow("node document")
        << QStringList{"node-export", "--type", "MODU", "--name", "M"} << 0
        << "<Node_tree>\r\n  <MODU Name=\"M\">\r\n    <STRU Name=\"A\">\r\n      <STRU Name=\"B\">\r\n"
           "        <DATA Name=\"F\"/>\r\n        <DATA Name=\"FILLER\"></DATA>\r\n      </STRU>\r\n"
           "    </STRU>\r\n  </MODU>\r\n</Node_tree>\r\n"
        << "";
    // With STRU as the only type the fields drop out and B becomes the innermost node.
    QTest::newRow("node document of structures only")
        << QStringList{"node-export", "--type", "MODU", "--name", "M", "--types", "STRU"} << 0
        << "<Node_tree>\r\n  <MODU Name=\"M\">\r\n    <STRU Name=\"A\">\r\n"
           "      <STRU Name=\"B\"></STRU>\r\n    </STRU>\r\n  </MODU>\r\n</Node_tree>\r\n"
        << "";
    QTest::newRow("node document beyond --max")
        << QStringList{"node-export", "--type", "MODU", "--name", "M", "--max", "4"} << 1 << ""
        << "More than 4 result records(4)!\n";
    // An entity without relations is an error with a message of its own, not an empty document.
    QTest::newRow("entity in no relation")
        << QStringList{"node-export", "--type", "STRU", "--name", "ZZ"} << 1 << ""
        << "STRU ZZ is in no relation\n";
    QTest::newRow("ownership without DATA") << QStringList{"ownership"} << -2 << ""
                                            << "No such relations exist in the database\n";
}

void TestCli::exports()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const QString dir = repo();
    // status -2: a repository without the type DATA.
    const QString lines = status == -2
                              ? QStringLiteral("STRU;A;OWNS;STRU;B;bee\r\n")
                              : QStringLiteral("MODU;M;OWNS;STRU;A;\r\nSTRU;A;OWNS;STRU;B;bee\r\n"
                                               "STRU;B;OWNS;DATA;F;field f\r\nSTRU;B;OWNS;DATA;FILLER;\r\n"
                                               "MODU;M;CALL;MODU;N;\r\n");
    QCOMPARE(cli({QStringLiteral("import"), dir, m_env->writeFile(QStringLiteral("rel.csv"), lines)}).status,
             0);
    // The repository goes in second place, between the command name and the options of the row.
    const Run run = cli(QStringList{args.first(), dir} + args.mid(1));
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    // The marker -2 only selects the input; the program itself is expected to end with 1.
    QCOMPARE(run.status, status == -2 ? 1 : status);
    // A failed export has no text that could be written to a file, so the second half applies to
    // successful rows only.
    if (status != 0)
        return;
    // --out writes the same text to the file and says so.
    const QString file = m_env->path(QStringLiteral("out.txt"));
    const Run toFile = cli(QStringList{args.first(), dir} + args.mid(1) + QStringList{"--out", file});
    QCOMPARE(toFile.status, 0);
    // Compared with the same expected text as the standard output above, line ends included.
    QCOMPARE(readText(file), out);
    QVERIFY2(toFile.out.endsWith(QStringLiteral(" written to %1\n").arg(file)), qPrintable(toFile.out));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_Cli.moc"
