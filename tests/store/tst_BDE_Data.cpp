/*
 * Drives the data module against repositories in known states: older versions, damaged or locked
 * ones, and files that are no repository at all. A typical test prepares the files, stores the
 * remembered directory in the settings, lists the dialogs it expects and then calls
 * OpenRepository. The outcome is checked twice, once through the module and once on disk over a
 * separate connection, since the module keeps a version of its own in memory. Settings and
 * directories live in a TestEnv made anew in each test, so one test's repository does not reach
 * the next.
 */
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {
// Reads the version over a fresh connection, so the answer is what was committed to the repository
// and not what a data module remembers.
QString storedVersion(const QString& dir)
{
    Engine e(QStringLiteral("peek"));
    e.SetPath(dir);
    e.OpenOrCreate(); // also a version row raised by hand ahead of the columns its steps add
    return e.SelectValue(QStringLiteral("select DataBaseVersion from DBVersion")).toString();
}

// A "0.0" repository brought by hand to an intermediate version.
void makeAtVersion(const QString& dir, const QString& version)
{
    // Starts from the oldest form and replays the schema's own upgrade steps, so an intermediate
    // repository has just the columns those steps give it.
    StoreTest::MakeVersion00Repository(dir);
    Engine e(QStringLiteral("stepper"));
    e.SetPath(dir);
    for (const Schema::UpgradeStep& step : Schema::UpgradeSteps()) {
        // Steps are taken in list order up to and including the wanted version, which relies on
        // the list ascending. For "0.3" the step to "0.3" still runs and the step to "0.4" ends
        // the loop; for "0.0" the first later step ends it at once and nothing is applied.
        if (!Schema::VersionLess(step.version, version) && step.version != version)
            break;
        for (const QString& s : step.statements)
            e.Exec(s);
        // The version row follows the step's statements, so it names a version whose columns are
        // already there.
        e.Exec(Schema::UpdateVersionStatement(step.version));
    }
}
} // namespace

// The upgrade of repositories by the data module, and its opening of directories and files.
class TestBDEData : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
    // the names must change together.
    void upgradeReachesCurrentInOneOpen_data();
    void upgradeReachesCurrentInOneOpen();
    void missingVersionTableIsCreatedThenUpgraded();
    void failedPatchIsReportedAndOpenFails();
    void versionUnavailableIsNotCached();
    void lockedRepositoryNeedingUpgradeFailsNamingFile();
    void setDatabaseVersionOnlyRaises_data();
    void setDatabaseVersionOnlyRaises();
    void openRepositoryChoosesDirectory_data();
    void openRepositoryChoosesDirectory();
    void openRepositoryOfNonDatabaseShowsError();
    void foreignFileIsOpenedWithoutWriting_data();
    void foreignFileIsOpenedWithoutWriting();
};

// The start versions cover a full upgrade, partial ones, and "0.4", where there is nothing left to
// do.
void TestBDEData::upgradeReachesCurrentInOneOpen_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("0.0") << "0.0";
    QTest::newRow("0.2") << "0.2";
    QTest::newRow("0.3") << "0.3";
    QTest::newRow("0.4") << "0.4";
}

// One call of OpenRepository must take every remaining step, whatever the start. The version is
// compared beforehand as well, so a wrongly prepared repository fails here and does not pass as an
// upgrade.
void TestBDEData::upgradeReachesCurrentInOneOpen()
{
    QFETCH(QString, start);
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString dir = env.path(QStringLiteral("repo"));
    makeAtVersion(dir, start);
    QCOMPARE(storedVersion(dir), start);
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);

    TDM_BDE dm;
    QVERIFY(dm.OpenRepository());
    QCOMPARE(dm.GetDatabaseVersion(), QStringLiteral("0.4"));
    QCOMPARE(storedVersion(dir), QStringLiteral("0.4"));
    // The version row alone would not prove that the steps ran, so the columns they add are looked
    // up too.
    const QStringList types = dm.ParadoxDB().ColumnNames(QStringLiteral("Types_LDB"));
    QVERIFY(types.contains(QStringLiteral("isSource_type")));
    QVERIFY(types.contains(QStringLiteral("isTarget_type")));
    QCOMPARE(dm.ParadoxDB().CharWidth(QStringLiteral("DBVersion"), QStringLiteral("SourceLib")), 250);
    QCOMPARE(dm.ParadoxDB().CharWidth(QStringLiteral("DBVersion"), QStringLiteral("CommentLib")), 250);
    QVERIFY_DIALOGS(dialogs);
    // A second open runs no step again.
    QVERIFY(dm.OpenRepository());
    // An upgraded version table has three columns. Repeating a step that adds one would fail on a
    // duplicate name, as the failed patch test shows, so the second open must leave the table as
    // it is.
    QCOMPARE(dm.ParadoxDB().ColumnNames(QStringLiteral("DBVersion")).size(), 3);
}

// A repository without a version table counts as one at "0.0": the table is made with its row and
// the steps then run as usual. The count of 1 shows that neither part added a second row.
void TestBDEData::missingVersionTableIsCreatedThenUpgraded()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeVersion00Repository(dir);
    {
        Engine e(QStringLiteral("dropper"));
        e.SetPath(dir);
        e.Exec(QStringLiteral("drop table DBVersion"));
    }
    TDM_BDE dm;
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);
    QVERIFY(dm.OpenRepository());
    QCOMPARE(storedVersion(dir), QStringLiteral("0.4"));
    QCOMPARE(dm.ParadoxDB().SelectValue(QStringLiteral("select count(*) from DBVersion")).toInt(), 1);
    QVERIFY_DIALOGS(dialogs);
}

// The repository already has the columns the steps add but claims "0.0", so the first step fails
// on a duplicate column. The open must then report it, leave the connection closed and keep the
// stored version at "0.0", so that the row does not claim a step that failed.
void TestBDEData::failedPatchIsReportedAndOpenFails()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir); // every column present ...
    {
        Engine e(QStringLiteral("downgrade"));
        e.SetPath(dir);
        e.Exec(QStringLiteral("update DBVersion set DataBaseVersion = '0.0'")); // ... but claims "0.0"
    }
    dialogs.expectMessage(QStringLiteral("Failed to apply patch \r\nDue to duplicate column name"));
    TDM_BDE dm;
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);
    QVERIFY(!dm.OpenRepository());
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.shown().first().icon, MsgIcon::Error);
    QVERIFY(!dm.ParadoxDB().IsOpen());
    QCOMPARE(storedVersion(dir), QStringLiteral("0.0"));
}

// An upgrade has to write, so a write lock held by another process makes it fail, and the message
// must name the file in native form. The version must stay at "0.3" for a later open to take up
// the upgrade again.
void TestBDEData::lockedRepositoryNeedingUpgradeFailsNamingFile()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString dir = env.path(QStringLiteral("repo"));
    makeAtVersion(dir, QStringLiteral("0.3"));
    QProcess holder; // another user in the middle of a write
    holder.start(QDir(TestEnv::buildDir()).filePath(QStringLiteral("store_helper")),
                 {QStringLiteral("lock"), dir});
    // The helper prints "locked" only after its insert inside the open transaction, so waiting for
    // that line ensures the lock is held before the data module starts.
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(QString::fromLatin1(holder.readLine()).trimmed(), QStringLiteral("locked"));

    dialogs.expectMessage(QStringLiteral("Failed to apply patch \r\nDue to database is locked - ") +
                          QDir::toNativeSeparators(Engine::DatabaseFileIn(dir)));
    TDM_BDE dm;
    // A short wait, in milliseconds, lets the locked attempt give up quickly; the helper holds its
    // lock for up to a minute.
    dm.ParadoxDB().SetBusyTimeout(200);
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);
    QVERIFY(!dm.OpenRepository());
    QVERIFY_DIALOGS(dialogs);
    // Killing the helper drops its uncommitted "9.9" row along with the lock. Waiting for its end
    // matters, because the version is read right after.
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(storedVersion(dir), QStringLiteral("0.3"));
    // Once the other user is gone the same open succeeds.
    QVERIFY(dm.OpenRepository());
    QCOMPARE(storedVersion(dir), QStringLiteral("0.4"));
}

// A version that cannot be read is answered with "Unavailable", but that answer must not be kept:
// DatabaseVersion stays empty, so the next call asks the repository again and finds "0.4" once the
// real table is back. Had the word been stored, the second answer would have repeated it.
void TestBDEData::versionUnavailableIsNotCached()
{
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);
    Engine e(QStringLiteral("breaker"));
    e.SetPath(dir);
    e.Exec(QStringLiteral("alter table DBVersion rename to DBVersion_Saved"));
    e.Exec(QStringLiteral("create table DBVersion (Something integer)"));

    TDM_BDE dm;
    dm.SetDatabasePath(dir);
    QCOMPARE(dm.GetDatabaseVersion(), QStringLiteral("Unavailable"));
    QVERIFY(dm.DatabaseVersion.isEmpty());
    e.Exec(QStringLiteral("drop table DBVersion"));
    e.Exec(QStringLiteral("alter table DBVersion_Saved rename to DBVersion"));
    dm.ParadoxDB().Close(); // the catalogue changed under the connection
    QCOMPARE(dm.GetDatabaseVersion(), QStringLiteral("0.4"));
    QCOMPARE(dm.DatabaseVersion, QStringLiteral("0.4"));
}

// Each row starts from a repository at "0.3", so "0.2" must be ignored, "0.3" changes nothing and
// "0.4" is taken.
void TestBDEData::setDatabaseVersionOnlyRaises_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("result");
    QTest::newRow("lower") << "0.2"
                           << "0.3";
    QTest::newRow("equal") << "0.3"
                           << "0.3";
    QTest::newRow("higher") << "0.4"
                            << "0.4";
}

// SetDatabaseVersion is called directly, without an open that would upgrade. In the "higher" row
// the version therefore runs ahead of the columns, which is the case storedVersion allows for.
void TestBDEData::setDatabaseVersionOnlyRaises()
{
    QFETCH(QString, given);
    QFETCH(QString, result);
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    makeAtVersion(dir, QStringLiteral("0.3"));
    TDM_BDE dm;
    dm.SetDatabasePath(dir);
    dm.SetDatabaseVersion(given);
    QCOMPARE(dm.GetDatabaseVersion(), result);
    QCOMPARE(storedVersion(dir), result);
}

// The directory names stand for folders the test prepares: "repo" and "repo2" are good
// repositories, "none" is empty, "nothing" holds only an unrelated file, "bad" has a text file
// under the repository's file name and "old" fails its upgrade. "unset" writes no setting, and
// "initial" means the path the data module had before opening.
void TestBDEData::openRepositoryChoosesDirectory_data()
{
    QTest::addColumn<QString>("remembered");  // "repo", "none", "unset"
    QTest::addColumn<QString>("commandLine"); // "", "repo2", "nothing"
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("openedDir");
    QTest::addColumn<QString>("dbPathAfter");
    QTest::addColumn<QString>("message"); // the one box, %1 the file of the command line directory
    QTest::newRow("remembered repository") << "repo"
                                           << "" << true << "repo"
                                           << "repo"
                                           << "";
    QTest::newRow("remembered directory is no repository") << "none"
                                                           << "" << false << ""
                                                           << "none"
                                                           << "";
    // Even a failed open stores the starting directory when no setting exists.
    QTest::newRow("no setting yet: stored with the current directory") << "unset"
                                                                       << "" << false << ""
                                                                       << "initial"
                                                                       << "";
    QTest::newRow("command line repository, remembered kept") << "repo"
                                                              << "repo2" << true << "repo2"
                                                              << "repo"
                                                              << "";
    // A directory from the command line is remembered only if nothing was remembered before and it
    // opened; the row above keeps "repo" although "repo2" was opened.
    QTest::newRow("command line repository, nothing remembered") << "unset"
                                                                 << "repo2" << true << "repo2"
                                                                 << "repo2"
                                                                 << "";
    // A directory without the repository's file is passed over without a box, unlike a file that
    // is there but unusable, as in the "bad" rows.
    QTest::newRow("command line no repository: one retry with the remembered") << "repo"
                                                                               << "nothing" << true << "repo"
                                                                               << "repo"
                                                                               << "";
    QTest::newRow("neither is a repository") << "none"
                                             << "nothing" << false << ""
                                             << "none"
                                             << "";
    QTest::newRow("command line file no repository: its box, then the remembered")
        << "repo"
        << "bad" << true << "repo"
        << "repo"
        << "Error: file is not a database - %1";
    QTest::newRow("command line file no repository, nothing remembered: not remembered instead")
        << "unset"
        << "bad" << false << ""
        << "initial"
        << "Error: file is not a database - %1";
    // This box has no file name in it, so the text goes without %1 and is expected as it stands.
    QTest::newRow("command line upgrade fails, nothing remembered: not remembered")
        << "unset"
        << "old" << false << ""
        << "initial"
        << "Failed to apply patch";
}

// Prepares all the directories for every row and lets the row choose which are remembered or given
// on the command line. It then checks the result, the directory in use, the setting left behind
// and the number of opened signals.
void TestBDEData::openRepositoryChoosesDirectory()
{
    QFETCH(QString, remembered);
    QFETCH(QString, commandLine);
    QFETCH(bool, opened);
    QFETCH(QString, openedDir);
    QFETCH(QString, dbPathAfter);
    QFETCH(QString, message);
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
    env.writeFile(QStringLiteral("bad/QuorvaneBaseDB.DB"), QStringLiteral("not a database"));
    StoreTest::MakeRepository(env.path(QStringLiteral("old")));
    {
        // Every column present, but claiming "0.0": the first upgrade step fails.
        Engine e(QStringLiteral("downgrade"));
        e.SetPath(env.path(QStringLiteral("old")));
        e.Exec(QStringLiteral("update DBVersion set DataBaseVersion = '0.0'"));
    }
    // The expected box must be announced before the open that shows it. Where the text holds %1,
    // it gets the database file of the command line directory, since in these rows that is the one
    // that fails.
    if (!message.isEmpty())
        dialogs.expectMessage(
            message.contains(QLatin1String("%1"))
                ? message.arg(QDir::toNativeSeparators(Engine::DatabaseFileIn(env.path(commandLine))))
                : message);
    StoreTest::MakeRepository(env.path(QStringLiteral("repo2")));
    QDir().mkpath(env.path(QStringLiteral("none")));
    QDir().mkpath(env.path(QStringLiteral("nothing")));
    env.writeFile(QStringLiteral("nothing/other.DB"), QStringLiteral("x"));
    if (remembered != QLatin1String("unset"))
        WriteSetting(QString::fromLatin1(Setting::DBPath), env.path(remembered));

    TDM_BDE dm;
    // Taken before the open, which may move the module to another directory; the "initial" rows
    // compare the setting with this value.
    const QString initial = dm.DatabasePath();
    QSignalSpy openedSpy(&dm, &TDM_BDE::RepositoryOpened);
    if (!commandLine.isEmpty()) {
        dm.UseCommandLineDatabase = true;
        dm.CommandLineDatabaseDir = env.path(commandLine);
    }
    QCOMPARE(dm.OpenRepository(), opened);
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(dm.ParadoxDB().IsOpen(), opened);
    if (opened) {
        QCOMPARE(dm.DatabasePath(), env.path(openedDir));
        // One signal even where the command line directory failed first and the remembered one was
        // opened on the retry.
        QCOMPARE(openedSpy.count(), 1);
    }
    const QString expectedSetting = dbPathAfter == QLatin1String("initial") ? initial : env.path(dbPathAfter);
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), expectedSetting);
    // Falling back also clears the command line choice, whether or not the remembered directory
    // opened, so a later open does not try the useless directory again.
    if (commandLine == QLatin1String("nothing")) {
        QVERIFY(!dm.UseCommandLineDatabase);
        QVERIFY(dm.CommandLineDatabaseDir.isEmpty());
    }
}

// A file under the right name but with other content gives an error box and a closed connection,
// and its bytes must be the same afterwards.
void TestBDEData::openRepositoryOfNonDatabaseShowsError()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString file =
        env.writeFile(QStringLiteral("repo/QuorvaneBaseDB.DB"), QStringLiteral("not a database at all\r\n"));
    WriteSetting(QString::fromLatin1(Setting::DBPath), env.path(QStringLiteral("repo")));
    dialogs.expectMessage(QStringLiteral("Error: file is not a database - ") +
                          QDir::toNativeSeparators(file));
    TDM_BDE dm;
    QVERIFY(!dm.OpenRepository());
    QVERIFY_DIALOGS(dialogs);
    QVERIFY(!dm.ParadoxDB().IsOpen());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not a database at all\r\n"));
}

// The rows go from a file that is no database to databases that lack one thing more each time: the
// tables, the version table, its row, its version column. The empty file gets the same message as
// a foreign database because SQLite takes a file of zero bytes for an empty database.
void TestBDEData::foreignFileIsOpenedWithoutWriting_data()
{
    QTest::addColumn<QString>("sql");      // made by the sqlite3 shell; "" leaves the file as written
    QTest::addColumn<QByteArray>("bytes"); // the file's content when no sql is given
    QTest::addColumn<QString>("message");  // after "Error: ", before or after the file's name
    QTest::newRow("a database with another table")
        << "create table t(x)" << QByteArray() << "%1 is not a Quorvane repository";
    QTest::newRow("an empty file") << "" << QByteArray() << "%1 is not a Quorvane repository";
    QTest::newRow("a text file") << "" << QByteArray("QuorvaneBaseDB;DBVersion\r\n")
                                 << "file is not a database - %1";
    QTest::newRow("the relation table alone")
        << "create table QuorvaneBaseDB (AutoKey integer, AutoHash char(33))" << QByteArray()
        << "%1 is not a Quorvane repository";
    QTest::newRow("a version table without its row")
        << "create table QuorvaneBaseDB (AutoKey integer); create table DBVersion (DataBaseVersion char(3))"
        << QByteArray() << "%1 is not a Quorvane repository";
    QTest::newRow("a version table without its version")
        << "create table QuorvaneBaseDB (AutoKey integer); create table DBVersion (x); insert into DBVersion "
           "values (1)"
        << QByteArray() << "%1 is not a Quorvane repository";
}

// Opening must recognise a foreign file before anything that writes, such as making a version
// table or upgrading. The file is therefore prepared first, its bytes and its directory listing
// are recorded, and both are compared after several ways of reaching it.
void TestBDEData::foreignFileIsOpenedWithoutWriting()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    const QString dir = env.path(QStringLiteral("o"));
    QDir().mkpath(dir);
    const QString file = Engine::DatabaseFileIn(dir);
    if (sql.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    } else {
        int status = -1;
        StoreTest::Sqlite3(file, sql, &status);
        QCOMPARE(status, 0);
    }
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }();
    // Hidden files are listed as well, so that a journal or other side file left next to the
    // database shows up in the comparison at the end.
    const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);

    dialogs.expectMessage(QStringLiteral("Error: ") + message.arg(QDir::toNativeSeparators(file)));
    TDM_BDE dm;
    QVERIFY(!dm.OpenRepository());
    QVERIFY_DIALOGS(dialogs);
    QVERIFY(!dm.ParadoxDB().IsOpen());
    // Nor does anything else that reaches the file through the store write to it.
    QCOMPARE(dm.GetDatabaseVersion(), QStringLiteral("Unavailable"));
    Engine e(QStringLiteral("other"));
    e.SetPath(dir);
    // A plain engine must refuse the file by itself, without the data module's checks in front of
    // it, and must not stay open after the exception.
    QVERIFY_EXCEPTION_THROWN(e.Open(), EDatabaseError);
    QVERIFY(!e.IsOpen());

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The size is compared first, so a file that has grown is reported by two numbers before the
    // contents are compared.
    QCOMPARE(f.size(), before.size());
    QCOMPARE(f.readAll(), before); // no version table, no change of journal, no upgrade
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), files);
}

// Makes a main without a GUI application, which suffices because the dialogs are scripted. The moc
// include after it is needed since the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBDEData)
#include "tst_BDE_Data.moc"
