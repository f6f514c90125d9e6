#include "base/Configuration.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {
class RecordingProgress : public NullProgressSink
{
public:
    int started = -1;
    QString caption;
    int steps = 0;
    int hidden = 0;
    void StartProgress(int count, const QString& c) override
    {
        started = count;
        caption = c;
    }
    void StepProgress() override { ++steps; }
    void HideProgress() override { ++hidden; }
};

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Statements as "line/line|line": compact expectations for the parser table.
QString render(const QList<QStringList>& statements)
{
    QStringList parts;
    for (const QStringList& s : statements)
        parts << s.join(QLatin1Char('/'));
    return parts.join(QLatin1Char('|'));
}

QStringList tableNames(Engine& e)
{
    QStringList names = e.TableNames();
    names.removeAll(QStringLiteral("sqlite_sequence"));
    return names;
}
} // namespace

using StoreTest::Creation;

class TestCreateDB : public QObject
{
    Q_OBJECT

private slots:
    void parser_data();
    void parser();
    void recreateTableName_data();
    void recreateTableName();
    void scrambleRoundTrips();
    void shippedScriptIsTheScrambledResource();
    void shippedScriptBuildsRepository();
    void scriptIsNeverWrittenInTheClear_data();
    void scriptIsNeverWrittenInTheClear();
    void missingScriptFileMeansNoCreation();
    void rootDirectoryIsRefused_data();
    void rootDirectoryIsRefused();
    void existingRepositoryIsNotOverwritten();
    void existingRepositoryReplacedWhenChosen();
    void leftoverOfAKilledBuildIsRemoved();
    void incompleteBuildLeavesTheReplacedRepository();
    void masterScriptIsExpandedScrambledAndRun_data();
    void masterScriptIsExpandedScrambledAndRun();
    void includeLevelTooHighEndsCreation();
    void statementOpenAfterLastLineGoesToTheEngine_data();
    void statementOpenAfterLastLineGoesToTheEngine();
    void newRepositoryStartDirectory_data();
    void newRepositoryStartDirectory();
};

void TestCreateDB::parser_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("statements");
    QTest::newRow("last statement without semicolon")
        << "create table a (x integer);\ninsert into a values (1)"
        << "create table a (x integer)|insert into a values (1)";
    QTest::newRow("comment over lines holding semicolons") << "/* one;\ntwo; 'three\n*/select 1;"
                                                           << "select 1";
    QTest::newRow("statement over three lines") << "create table t (\n  a integer,\n  b char(4));"
                                                << "create table t (/  a integer,/  b char(4))";
    QTest::newRow("semicolon inside a literal") << "insert into t values ('a;b');select 2"
                                                << "insert into t values ('a;b')|select 2";
    QTest::newRow("comment marks inside a literal") << "insert into t values ('/* x */');"
                                                    << "insert into t values ('/* x */')";
    QTest::newRow("empty and one-blank lines add no line") << "select\n \n\n1;"
                                                           << "select/1";
    QTest::newRow("two statements on a line") << "select 1; select 2;"
                                              << "select 1| select 2";
    QTest::newRow("comment inside a statement line") << "select /* the answer */ 42;"
                                                     << "select  42";
    QTest::newRow("empty statements are dropped") << ";;\n ;\nselect 3;;"
                                                  << "select 3";
    QTest::newRow("include markers are comments")
        << "/* inclusion from part.sql follows */\nselect 1;\n/* End of inclusion from part.sql  */"
        << "select 1";
    QTest::newRow("only comments") << "/* a */\n/* b;\n c */"
                                   << "";
}

void TestCreateDB::parser()
{
    QFETCH(QString, script);
    QFETCH(QString, statements);
    QCOMPARE(render(CreationScriptParser::Parse(script.split(QLatin1Char('\n')))), statements);
}

void TestCreateDB::recreateTableName_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::newRow("plain") << "recreate_table QuorvaneBaseDB"
                           << "QuorvaneBaseDB";
    QTest::newRow("blanks and lines") << "  recreate_table\r\n   Types_LDB  "
                                      << "Types_LDB";
    QTest::newRow("upper-case keyword is no keyword") << "RECREATE_TABLE X"
                                                      << "";
    QTest::newRow("longer word") << "recreate_tables X"
                                 << "";
    QTest::newRow("other statement") << "create table X (a integer)"
                                     << "";
}

void TestCreateDB::recreateTableName()
{
    QFETCH(QString, statement);
    QFETCH(QString, table);
    QCOMPARE(RecreateTableName(statement), table);
}

void TestCreateDB::scrambleRoundTrips()
{
    for (int size = 0; size < 10; ++size) {
        const QByteArray plain = QByteArray("create table x;").left(size);
        const QByteArray scrambled = CreateDB::ScrambleScript(plain);
        QCOMPARE(scrambled.size(), plain.size());
        if (size > 0)
            QVERIFY(scrambled != plain);
        QCOMPARE(CreateDB::ScrambleScript(scrambled), plain);
    }
}

void TestCreateDB::shippedScriptIsTheScrambledResource()
{
    const QByteArray shipped = readBytes(QDir(TestEnv::buildDir()).filePath(QStringLiteral("Quorvane.scr")));
    const QByteArray plain =
        readBytes(QDir(TestEnv::sourceDir()).filePath(QStringLiteral("resources/QuorvaneDB.sql")));
    QVERIFY(!plain.isEmpty());
    QVERIFY(!shipped.contains("create table"));
    QCOMPARE(CreateDB::ScrambleScript(shipped), plain);
}

void TestCreateDB::shippedScriptBuildsRepository()
{
    Creation s(true);
    RecordingProgress progress;
    s.creator.SetProgressSink(&progress);
    const QString dir = s.env.path(QStringLiteral("New/Repo"));
    s.creator.BuildRepository(dir + QStringLiteral("/QuorvaneBaseDB.DB"));
    QVERIFY_DIALOGS(s.dialogs);
    QCOMPARE(s.creator.StatementsFailed(), 0);
    QVERIFY2(s.creator.LastStatementError().isEmpty(), qPrintable(s.creator.LastStatementError()));
    QVERIFY(Engine::IsRepository(dir));
    QCOMPARE(s.dm.DatabasePath(), dir);
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), dir);
    QVERIFY(!s.creator.HoldsScript());
    QCOMPARE(QDir(s.env.path(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden),
             QStringList()); // deleted
    QVERIFY(progress.started > 10);
    QCOMPARE(progress.steps, progress.started);
    QCOMPARE(progress.caption, QStringLiteral("Creating database ") + dir);
    QCOMPARE(progress.hidden, 1);

    // The six tables with the schema's columns and widths, the six indexes, the version row.
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    e.Open();
    QStringList expectedTables;
    for (const Schema::TableDef& t : Schema::Tables()) {
        expectedTables << t.name;
        QStringList columns;
        for (const Schema::ColumnDef& c : t.columns)
            columns << (c.type == Schema::ColumnType::Char
                            ? QStringLiteral("%1 char(%2)").arg(c.name, QString::number(c.width))
                            : c.name);
        QCOMPARE(StoreTest::ColumnsOf(e, t.name), columns);
    }
    expectedTables.sort(Qt::CaseInsensitive);
    QStringList tables = tableNames(e);
    tables.sort(Qt::CaseInsensitive);
    QCOMPARE(tables, expectedTables);
    for (const QString& index : Schema::IndexNames())
        QCOMPARE(e.IndexColumns(index), QStringList{Schema::IndexColumn(index)});
    const QList<QSqlRecord> version =
        e.SelectAll(QStringLiteral("select DataBaseVersion, maxnamelength from DBVersion"));
    QCOMPARE(version.size(), 1);
    QCOMPARE(version.first().value(0).toString(), QStringLiteral("0.4"));
    QCOMPARE(version.first().value(1).toInt(), 0);
    e.Close();

    // As the sqlite3 shell sees it.
    const QString file = Engine::DatabaseFileIn(dir);
    QString shellTables = StoreTest::Sqlite3(file, QStringLiteral(".tables"));
    QStringList shellList = shellTables.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    shellList.sort(Qt::CaseInsensitive);
    QCOMPARE(shellList, expectedTables);
    QCOMPARE(
        StoreTest::Sqlite3(
            file, QStringLiteral("select name from sqlite_master where type = 'index' and sql is not null "
                                 "and tbl_name = 'QuorvaneBaseDB' order by name"))
            .split(QLatin1Char('\n')),
        (QStringList{QStringLiteral("AutoHash_I"), QStringLiteral("Relation_I"),
                     QStringLiteral("Source_Name_I"), QStringLiteral("Source_Type_I"),
                     QStringLiteral("Target_Name_I"), QStringLiteral("Target_Type_I")}));
    QCOMPARE(StoreTest::Sqlite3(file, QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));

    // And the program opens it at once, with nothing to upgrade.
    QVERIFY(s.dm.OpenRepository());
    QCOMPARE(s.dm.GetDatabaseVersion(), QStringLiteral("0.4"));
    QVERIFY_DIALOGS(s.dialogs);
}

namespace {
// At every step of the script: the files of the temporary directory and of the master
// script's folder that hold a statement of the script in the clear.
class ClearScriptWatch : public NullProgressSink
{
public:
    QStringList dirs;
    QString master; // the master script itself is the user's own file
    QByteArray statement;
    QStringList found;
    int steps = 0;
    void StepProgress() override
    {
        ++steps;
        for (const QString& dir : dirs) {
            QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                if (file != master && readBytes(file).contains(statement) && !found.contains(file))
                    found << file;
            }
        }
    }
};
} // namespace

void TestCreateDB::scriptIsNeverWrittenInTheClear_data()
{
    QTest::addColumn<bool>("fromMaster");
    QTest::newRow("the shipped script") << false;
    QTest::newRow("a master script made into the script file") << true;
}

void TestCreateDB::scriptIsNeverWrittenInTheClear()
{
    QFETCH(bool, fromMaster);
    Creation s(true);
    ClearScriptWatch watch;
    watch.dirs << QDir::tempPath() << s.env.path(QStringLiteral("master"));
    watch.statement = "create table DBVersion";
    if (fromMaster) {
        watch.master = s.env.writeBytes(
            QStringLiteral("master/main.sql"),
            readBytes(QDir(TestEnv::sourceDir()).filePath(QStringLiteral("resources/QuorvaneDB.sql"))));
        WriteSetting(QString::fromLatin1(Setting::DB_Definition_Orig), watch.master);
    }
    s.creator.SetProgressSink(&watch);
    const QString dir = s.env.path(QStringLiteral("repo"));
    s.creator.BuildRepository(dir + QStringLiteral("/QuorvaneBaseDB.DB"));
    QVERIFY_DIALOGS(s.dialogs);
    QVERIFY(Engine::IsRepository(dir));
    QCOMPARE(s.creator.StatementsFailed(), 0);
    QVERIFY(watch.steps > 10);
    QCOMPARE(watch.found, QStringList());
    QVERIFY(!s.creator.HoldsScript());
}

void TestCreateDB::missingScriptFileMeansNoCreation()
{
    Creation s(false);
    WriteSetting(QString::fromLatin1(Setting::DBPath), QStringLiteral("/remembered"));
    s.dialogs.expectMessage(s.dm.ExeDir + QStringLiteral("Quorvane.scr is missing, cannot continue"));
    QVERIFY_EXCEPTION_THROWN(s.creator.BuildRepository(s.env.path(QStringLiteral("New/QuorvaneBaseDB.DB"))),
                             ESilentAbort);
    QVERIFY_DIALOGS(s.dialogs);
    QCOMPARE(s.dialogs.shown().first().icon, MsgIcon::Error);
    QVERIFY(!QFileInfo::exists(s.env.path(QStringLiteral("New"))));
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), QStringLiteral("/remembered"));
}

void TestCreateDB::rootDirectoryIsRefused_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("root") << "/QuorvaneBaseDB.DB";
    QTest::newRow("root of a mounted file system") << "/proc/QuorvaneBaseDB.DB";
}

void TestCreateDB::rootDirectoryIsRefused()
{
    QFETCH(QString, target);
    Creation s(true);
    s.dialogs.expectMessage(
        QStringLiteral("It is not allowed to create a database in the root directory of any drive!"));
    QVERIFY_EXCEPTION_THROWN(s.creator.BuildRepository(target), ESilentAbort);
    QVERIFY_DIALOGS(s.dialogs);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(s.env.path(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!CreateDB::IsRootDirectory(s.env.path()));
    QVERIFY(!CreateDB::IsRootDirectory(s.env.path(QStringLiteral("not/yet"))));
}

void TestCreateDB::existingRepositoryIsNotOverwritten()
{
    Creation s(true);
    const QString dir = s.env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);
    {
        Engine e(QStringLiteral("fill"));
        e.SetPath(dir);
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash) values ('keep me')"));
    }
    s.dialogs.expectMessage(QStringLiteral("already exists"));
    QVERIFY_EXCEPTION_THROWN(s.creator.BuildRepository(Engine::DatabaseFileIn(dir)), ESilentAbort);
    QVERIFY_DIALOGS(s.dialogs);
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 1);
}

void TestCreateDB::existingRepositoryReplacedWhenChosen()
{
    Creation s(true);
    const QString dir = s.OpenRepositoryWithOneRow();
    s.creator.BuildRepository(Engine::DatabaseFileIn(dir), CreateDB::Existing::Replace);
    QVERIFY_DIALOGS(s.dialogs);
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 0);
    QCOMPARE(e.IntegrityCheck(), QStringLiteral("ok"));
    QVERIFY(e.IndexExists(QStringLiteral("AutoHash_I")));
}

void TestCreateDB::leftoverOfAKilledBuildIsRemoved()
{
    Creation s(true);
    const QString dir = s.env.path(QStringLiteral("repo"));
    // What a build killed half-way leaves: its file, with a journal, under the building name.
    const QString building = QDir(dir).filePath(CreateDB::BuildingFileName());
    s.env.writeFile(QStringLiteral("repo/") + CreateDB::BuildingFileName(), QStringLiteral("half a build"));
    s.env.writeFile(QStringLiteral("repo/") + CreateDB::BuildingFileName() + QStringLiteral("-journal"),
                    QStringLiteral("its journal"));
    // And a log that belongs to no repository there.
    s.env.writeFile(QStringLiteral("repo/QuorvaneBaseDB.DB-wal"), QStringLiteral("stray log"));
    s.creator.BuildRepository(Engine::DatabaseFileIn(dir));
    QVERIFY_DIALOGS(s.dialogs);
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("QuorvaneBaseDB.DB")});
    QCOMPARE(StoreTest::Sqlite3(Engine::DatabaseFileIn(dir), QStringLiteral("pragma integrity_check")),
             QStringLiteral("ok"));
    QVERIFY(s.dm.OpenRepository());
    QCOMPARE(s.dm.GetDatabaseVersion(), QStringLiteral("0.4"));
    QVERIFY(!QFileInfo::exists(building));
}

void TestCreateDB::incompleteBuildLeavesTheReplacedRepository()
{
    Creation s(false);
    const QString master =
        s.env.writeFile(QStringLiteral("master/main.sql"), QStringLiteral("create table t (x integer);\n"));
    WriteSetting(QString::fromLatin1(Setting::DB_Definition_Orig), master);
    const QString dir = s.OpenRepositoryWithOneRow();
    WriteSetting(QString::fromLatin1(Setting::DBPath), QStringLiteral("/remembered"));
    s.dialogs.expectMessage(QStringLiteral("The creation script made no complete repository at ") +
                            QDir::toNativeSeparators(dir));
    QVERIFY_EXCEPTION_THROWN(
        s.creator.BuildRepository(Engine::DatabaseFileIn(dir), CreateDB::Existing::Replace), ESilentAbort);
    QVERIFY_DIALOGS(s.dialogs);
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), QStringLiteral("/remembered"));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("QuorvaneBaseDB.DB")});
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    QCOMPARE(e.SelectValue(QStringLiteral("select AutoHash from QuorvaneBaseDB")).toString(),
             QStringLiteral("old row"));
}

void TestCreateDB::masterScriptIsExpandedScrambledAndRun_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("block size 1024") << 1024 << 4096;
    QTest::newRow("block size 16384") << 16384 << 16384;
}

void TestCreateDB::masterScriptIsExpandedScrambledAndRun()
{
    QFETCH(int, blockSize);
    QFETCH(int, pageSize);
    Creation s(false);
    Configuration config = Configuration::FromLines({});
    config.DBBlockSize = blockSize;
    const Configuration previous = Configuration::Current();
    Configuration::SetCurrent(config);

    s.env.writeFile(
        QStringLiteral("master/tables.sql"),
        QStringLiteral("create table QuorvaneBaseDB (AutoKey autoinc, AutoHash char(33),\n"
                       "  Source_Name char(60)\n"
                       "  );\n"
                       "insert into QuorvaneBaseDB (AutoHash) values ('gone; after recreate');\n"));
    const QString master = s.env.writeFile(
        QStringLiteral("master/main.sql"),
        QStringLiteral("/* a master script;\n with semicolons; in its comment */\n"
                       "#include tables.sql\n"
                       "this is no statement;\n"
                       "recreate_table QuorvaneBaseDB;\n"
                       "create table DBVersion (DataBaseVersion char(3), maxnamelength integer);\n"
                       "insert into DBVersion values ('0.4', 0)"));
    WriteSetting(QString::fromLatin1(Setting::DB_Definition_Orig), master);
    const QString dir = s.env.path(QStringLiteral("repo"));
    s.creator.BuildRepository(dir + QStringLiteral("/QuorvaneBaseDB.DB"));
    Configuration::SetCurrent(previous);
    QVERIFY_DIALOGS(s.dialogs);

    // The script file beside the program was made again from the master.
    const QByteArray scrambled = readBytes(s.dm.ExeDir + QStringLiteral("Quorvane.scr"));
    const QByteArray unscrambled = CreateDB::ScrambleScript(scrambled);
    QVERIFY(unscrambled.contains("/* inclusion from " +
                                 QFile::encodeName(s.env.path(QStringLiteral("master/tables.sql"))) +
                                 " follows */"));
    QVERIFY(unscrambled.contains("insert into QuorvaneBaseDB (AutoHash) values ('gone; after recreate');"));
    QCOMPARE(s.creator.StatementsRun(), 6);
    QCOMPARE(s.creator.StatementsFailed(), 1); // the bad statement was skipped, the rest ran
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    e.OpenOrCreate(); // the master makes two tables of six: read as a database, not a repository
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 0);
    QCOMPARE(StoreTest::ColumnsOf(e, QStringLiteral("QuorvaneBaseDB")),
             (QStringList{QStringLiteral("AutoKey"), QStringLiteral("AutoHash char(33)"),
                          QStringLiteral("Source_Name char(60)")}));
    QCOMPARE(e.SelectValue(QStringLiteral("select DataBaseVersion from DBVersion")).toString(),
             QStringLiteral("0.4"));
    QCOMPARE(e.PageSize(), pageSize);
    QCOMPARE(e.JournalMode(), QStringLiteral("wal"));
}

void TestCreateDB::statementOpenAfterLastLineGoesToTheEngine_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<int>("failed");
    QTest::newRow("ended by its semicolon: the table is made anew")
        << "recreate_table QuorvaneBaseDB;" << 0 << 0;
    QTest::newRow("left open: the engine refuses it as it stands")
        << "recreate_table QuorvaneBaseDB" << 1 << 1;
}

void TestCreateDB::statementOpenAfterLastLineGoesToTheEngine()
{
    QFETCH(QString, last);
    QFETCH(int, rowsLeft);
    QFETCH(int, failed);
    Creation s(false);
    const QString master = s.env.writeFile(
        QStringLiteral("master/main.sql"),
        QStringLiteral("create table QuorvaneBaseDB (AutoKey integer primary key, AutoHash char(33));\n"
                       "insert into QuorvaneBaseDB (AutoHash) values ('kept unless made anew');\n"
                       "create table DBVersion (DataBaseVersion char(3), maxnamelength integer);\n"
                       "insert into DBVersion values ('0.4', 0);\n") +
            last);
    WriteSetting(QString::fromLatin1(Setting::DB_Definition_Orig), master);
    const QString dir = s.env.path(QStringLiteral("repo"));
    s.creator.BuildRepository(dir + QStringLiteral("/QuorvaneBaseDB.DB"));
    QVERIFY_DIALOGS(s.dialogs);
    QCOMPARE(s.creator.StatementsRun(), 5);
    QCOMPARE(s.creator.StatementsFailed(), failed);
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    e.OpenOrCreate(); // a script of two tables: read as a database, not a repository
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), rowsLeft);
}

void TestCreateDB::includeLevelTooHighEndsCreation()
{
    Creation s(true);
    const QString master =
        s.env.writeFile(QStringLiteral("master/loop.sql"), QStringLiteral("select 1;\n#include loop.sql\n"));
    WriteSetting(QString::fromLatin1(Setting::DB_Definition_Orig), master);
    const QByteArray shipped = readBytes(s.dm.ExeDir + QStringLiteral("Quorvane.scr"));
    QString message;
    try {
        s.creator.BuildRepository(s.env.path(QStringLiteral("repo/QuorvaneBaseDB.DB")));
    } catch (const EQuorvaneError& e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("File inclusion level too high (11)"));
    QVERIFY_DIALOGS(s.dialogs); // shown by the general error display, not here
    QVERIFY(!QFileInfo::exists(s.env.path(QStringLiteral("repo"))));
    QCOMPARE(QDir(s.env.path(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(readBytes(s.dm.ExeDir + QStringLiteral("Quorvane.scr")), shipped);
}

void TestCreateDB::newRepositoryStartDirectory_data()
{
    // Relative to the test's directory; "" remembers nothing, "<documents>" is the documents
    // folder.
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing remembered: the default directory") << ""
                                                               << "default/first";
    QTest::newRow("the remembered repository's parent") << "old/repo"
                                                        << "old";
    QTest::newRow("a directory that cannot be made") << "file/sub/repo"
                                                     << "<documents>";
}

void TestCreateDB::newRepositoryStartDirectory()
{
    QFETCH(QString, remembered);
    QFETCH(QString, expected);
    Creation s(true);
    s.env.writeFile(QStringLiteral("file"), QStringLiteral("not a directory"));
    s.dm.DefaultDatabaseDir = s.env.path(QStringLiteral("default/first"));
    if (!remembered.isEmpty())
        WriteSetting(QString::fromLatin1(Setting::DBPath), s.env.path(remembered));
    const QString start = QDir::cleanPath(s.creator.NewRepositoryStartDirectory());
    if (expected == QLatin1String("<documents>")) {
        QCOMPARE(start, QDir::cleanPath(DocumentsFolder()));
    } else {
        QCOMPARE(start, s.env.path(expected));
        QVERIFY(QFileInfo(start).isDir()); // made for the dialog
    }
    QVERIFY_DIALOGS(s.dialogs);
}

QTEST_GUILESS_MAIN(TestCreateDB)
#include "tst_CreateDB.moc"
