#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The status bar as the data module sees it: records, and ends the operation where the
// real one does.
class RecordingSink : public MessageSink
{
public:
    QStringList lines;
    void ClearMessages() override { lines.clear(); }
    void AddInfo(const QString& t) override { lines << QStringLiteral("info: ") + t; }
    void AddWarning(const QString& t) override { lines << QStringLiteral("warning: ") + t; }
    void AddError(const QString& t, bool keepGoing) override
    {
        lines << QStringLiteral("error: ") + t;
        if (!keepGoing)
            throw ESilentAbort();
    }
    void ShowError(const QString& t, bool keepGoing) override { AddError(t, keepGoing); }
    void ShowInfo(const QString& t) override { AddInfo(t); }
    [[noreturn]] void ShowFatal(const QString& t) override
    {
        lines << QStringLiteral("fatal: ") + t;
        throw ESilentAbort();
    }
    void ShowWarning(const QString& t) override { AddWarning(t); }
};

void fillCodes(Engine& e)
{
    e.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values "
                          "(1, 'PROG', 'Program'), (2, 'SRC', 'Source file'), (3, 'FUNC', 'Function'), (4, "
                          "'SRC', 'Source again')"));
    e.Exec(QStringLiteral(
        "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
        "Relation_LName_Rev) values (10, 1, 'CALL', 'calls', 'called by'), (10, 3, 'CALL', 'calls', 'called "
        "by'), "
        "(11, 2, 'ISAT', 'is commented at', 'comments')"));
    e.Exec(QStringLiteral(
        "insert into Type_Code (type_short, type_long) values ('PROG', 'Program'), ('FUNC', 'Function')"));
    e.Exec(QStringLiteral("insert into Relation_Code (rel_short, rel_long, rev_rel_long) values ('CALL', "
                          "'calls', 'called by')"));
}

// A repository with a few types, relation kinds and labels, and a data module on it.
struct RepositoryWithCodes
{
    RepositoryWithCodes()
    {
        const QString repository = TestServer::RepositoryAt(env.path(QStringLiteral("repo")));
        StoreTest::MakeRepository(repository);
        dm.SetDatabasePath(repository);
        fillCodes(dm.ParadoxDB());
    }
    TestEnv env;
    TDM_BDE dm;
};

QString storedVersion(const QString& dir)
{
    Engine e(QStringLiteral("peek"));
    e.SetPath(dir);
    return e.SelectValue(QStringLiteral("select DataBaseVersion from DBVersion")).toString();
}

// A "0.0" repository brought by hand to an intermediate version.
void makeAtVersion(const QString& dir, const QString& version)
{
    StoreTest::MakeVersion00Repository(dir);
    Engine e(QStringLiteral("stepper"));
    e.SetPath(dir);
    for (const Schema::UpgradeStep& step : Schema::UpgradeSteps()) {
        if (!Schema::VersionLess(step.version, version) && step.version != version)
            break;
        for (const QString& s : step.statements)
            e.Exec(s);
        e.Exec(Schema::UpdateVersionStatement(step.version));
    }
}
} // namespace

class TestBDEData : public QObject
{
    Q_OBJECT

private slots:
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
    void lookups_data();
    void lookups();
    void lookupsReloadOnlyWhenAsked();
    void reservedCodesAndLibraryCacheFollowLoading();
    void labelTypeShortByTrimmedLongName();
    void labelRelation_data();
    void labelRelation();
    void librariesAreStoredBoundAndCaptioned();
    void configureSession_data();
    void configureSession();
    void configureSessionFailures();
    void startProgramRunsNoShell();
    void sharedQueries();
    void relationCountKeepsTheBaseName_data();
    void relationCountKeepsTheBaseName();
    void independentInstances();
};

void TestBDEData::upgradeReachesCurrentInOneOpen_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("0.0") << "0.0";
    QTest::newRow("0.2") << "0.2";
    QTest::newRow("0.3") << "0.3";
    QTest::newRow("0.4") << "0.4";
}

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
    const QStringList types = dm.ParadoxDB().ColumnNames(QStringLiteral("Types_LDB"));
    QVERIFY(types.contains(QStringLiteral("isSource_type")));
    QVERIFY(types.contains(QStringLiteral("isTarget_type")));
    QCOMPARE(dm.ParadoxDB().CharWidth(QStringLiteral("DBVersion"), QStringLiteral("SourceLib")), 250);
    QCOMPARE(dm.ParadoxDB().CharWidth(QStringLiteral("DBVersion"), QStringLiteral("CommentLib")), 250);
    QVERIFY_DIALOGS(dialogs);
    // A second open runs no step again.
    QVERIFY(dm.OpenRepository());
    QCOMPARE(dm.ParadoxDB().ColumnNames(QStringLiteral("DBVersion")).size(), 3);
}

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
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(QString::fromLatin1(holder.readLine()).trimmed(), QStringLiteral("locked"));

    dialogs.expectMessage(QStringLiteral("Failed to apply patch \r\nDue to database is locked - ") +
                          QDir::toNativeSeparators(Engine::DatabaseFileIn(dir)));
    TDM_BDE dm;
    dm.ParadoxDB().SetBusyTimeout(200);
    WriteSetting(QString::fromLatin1(Setting::DBPath), dir);
    QVERIFY(!dm.OpenRepository());
    QVERIFY_DIALOGS(dialogs);
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(storedVersion(dir), QStringLiteral("0.3"));
    // Once the other user is gone the same open succeeds.
    QVERIFY(dm.OpenRepository());
    QCOMPARE(storedVersion(dir), QStringLiteral("0.4"));
}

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
    QTest::newRow("no setting yet: stored with the current directory") << "unset"
                                                                       << "" << false << ""
                                                                       << "initial"
                                                                       << "";
    QTest::newRow("command line repository, remembered kept") << "repo"
                                                              << "repo2" << true << "repo2"
                                                              << "repo"
                                                              << "";
    QTest::newRow("command line repository, nothing remembered") << "unset"
                                                                 << "repo2" << true << "repo2"
                                                                 << "repo2"
                                                                 << "";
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
    QTest::newRow("command line upgrade fails, nothing remembered: not remembered")
        << "unset"
        << "old" << false << ""
        << "initial"
        << "Failed to apply patch";
}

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
        QCOMPARE(openedSpy.count(), 1);
    }
    const QString expectedSetting = dbPathAfter == QLatin1String("initial") ? initial : env.path(dbPathAfter);
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), expectedSetting);
    if (commandLine == QLatin1String("nothing")) {
        QVERIFY(!dm.UseCommandLineDatabase);
        QVERIFY(dm.CommandLineDatabaseDir.isEmpty());
    }
}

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
    QVERIFY_EXCEPTION_THROWN(e.Open(), EDatabaseError);
    QVERIFY(!e.IsOpen());

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), before.size());
    QCOMPARE(f.readAll(), before); // no version table, no change of journal, no upgrade
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), files);
}

void TestBDEData::lookups_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("type long") << "TypeLongName" << 3 << "Function";
    QTest::newRow("type short") << "TypeShortName" << 1 << "PROG";
    QTest::newRow("type without row") << "TypeLongName" << 99 << "";
    QTest::newRow("relation long, two base types") << "RelationLongName" << 10 << "calls";
    QTest::newRow("relation short") << "RelationShortName" << 11 << "ISAT";
    QTest::newRow("relation reverse") << "RelationReverseName" << 10 << "called by";
    QTest::newRow("relation without row") << "RelationReverseName" << 12 << "";
    QTest::newRow("reload argument") << "TypeLongName" << -1 << "";
}

void TestBDEData::lookups()
{
    QFETCH(QString, lookup);
    QFETCH(int, code);
    QFETCH(QString, expected);
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    QString got;
    if (lookup == QLatin1String("TypeLongName"))
        got = dm.TypeLongName(code);
    else if (lookup == QLatin1String("TypeShortName"))
        got = dm.TypeShortName(code);
    else if (lookup == QLatin1String("RelationLongName"))
        got = dm.RelationLongName(code);
    else if (lookup == QLatin1String("RelationShortName"))
        got = dm.RelationShortName(code);
    else
        got = dm.RelationReverseName(code);
    QCOMPARE(got, expected);
    QVERIFY(!dm.QueryWork->Active()); // scratch is closed after a load
}

void TestBDEData::lookupsReloadOnlyWhenAsked()
{
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    QCOMPARE(dm.TypeLongName(1), QStringLiteral("Program"));
    dm.ParadoxDB().Exec(
        QStringLiteral("update Types_LDB set Type_LName = 'Main program' where Type_Code = 1"));
    QCOMPARE(dm.TypeLongName(1), QStringLiteral("Program")); // cached
    QCOMPARE(dm.TypeLongName(-1), QString());
    QCOMPARE(dm.TypeLongName(1), QStringLiteral("Main program"));

    // The show processing reloads every lookup.
    QCOMPARE(dm.RelationReverseName(10), QStringLiteral("called by"));
    dm.ParadoxDB().Exec(QStringLiteral(
        "update Relations_LDB set Relation_LName_Rev = 'invoked by' where Relation_Code = 10"));
    QCOMPARE(dm.RelationReverseName(10), QStringLiteral("called by"));
    dm.ReloadLookups();
    QCOMPARE(dm.RelationReverseName(10), QStringLiteral("invoked by"));
}

void TestBDEData::reservedCodesAndLibraryCacheFollowLoading()
{
    TestEnv env;
    StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
    TDM_BDE dm;
    dm.SetDatabasePath(env.path(QStringLiteral("repo")));
    QCOMPARE(dm.SrcTypeCode, -1);
    QCOMPARE(dm.IsatRelationCode, -1);
    dm.TypeShortName(-1);
    QCOMPARE(dm.SrcTypeCode, -1); // no "SRC" type yet
    fillCodes(dm.ParadoxDB());
    dm.ParadoxDB().Exec(QStringLiteral("update DBVersion set SourceLib = '/src', CommentLib = '/comments'"));
    QCOMPARE(dm.GetSourceLib(), QStringLiteral("/src"));
    dm.ParadoxDB().Exec(QStringLiteral("update DBVersion set SourceLib = '/elsewhere'"));
    QCOMPARE(dm.GetSourceLib(), QStringLiteral("/src")); // cached
    dm.TypeShortName(-1);
    QCOMPARE(dm.SrcTypeCode, 4); // the last "SRC" row wins
    QVERIFY(dm.SourceLib.isEmpty());
    QCOMPARE(dm.GetSourceLib(), QStringLiteral("/elsewhere"));
    QCOMPARE(dm.GetCommentLib(), QStringLiteral("/comments"));
    dm.RelationShortName(-1);
    QCOMPARE(dm.IsatRelationCode, 11);
    QVERIFY(dm.CommentLib.isEmpty());
    dm.ParadoxDB().Exec(
        QStringLiteral("update Relations_LDB set Relation_SName = 'isat' where Relation_Code = 11"));
    dm.RelationShortName(-1);
    QCOMPARE(dm.IsatRelationCode, -1); // compared exactly
}

void TestBDEData::labelTypeShortByTrimmedLongName()
{
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Function")), QStringLiteral("FUNC"));
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("function")), QStringLiteral("FUNC")); // keys ignore case
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Nothing")), QString());
    dm.ParadoxDB().Exec(
        QStringLiteral("insert into Type_Code (type_short, type_long) values ('DATA', 'Data item')"));
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Data item")), QString()); // cached
    QCOMPARE(dm.LabelTypeShort(QString()), QString());
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Data item")), QStringLiteral("DATA"));
}

void TestBDEData::labelRelation_data()
{
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("reverse");
    QTest::newRow("exact") << "calls"
                           << "CALL"
                           << "called by";
    QTest::newRow("surrounding blanks") << "  calls "
                                        << "CALL"
                                        << "called by";
    QTest::newRow("other case is another name") << "Calls"
                                                << "???"
                                                << "??? by";
    QTest::newRow("unknown") << "owns"
                             << "???"
                             << "??? by";
}

void TestBDEData::labelRelation()
{
    QFETCH(QString, longName);
    QFETCH(QString, shortName);
    QFETCH(QString, reverse);
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    dm.TableRelation_Code->Open();
    const auto [s, r] = dm.LabelRelation(longName);
    QCOMPARE(s, shortName);
    QCOMPARE(r, reverse);
}

void TestBDEData::librariesAreStoredBoundAndCaptioned()
{
    TestEnv env;
    StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
    TDM_BDE dm;
    dm.SetDatabasePath(env.path(QStringLiteral("repo")));
    QSignalSpy source(&dm, &TDM_BDE::SourceLibCaptionChanged);
    QSignalSpy comment(&dm, &TDM_BDE::CommentLibCaptionChanged);
    QCOMPARE(dm.GetSourceLib(), QString());
    QCOMPARE(source.takeFirst().at(0).toString(), QStringLiteral("Define \"Source\"  library"));
    const QString path = QStringLiteral("/data/it's here; drop table DBVersion");
    dm.SetSourceLib(path);
    QCOMPARE(source.takeFirst().at(0).toString(), QStringLiteral("Define \"Source\"  library - ") + path);
    dm.SetSourceLib(path);
    QCOMPARE(source.count(), 0); // unchanged: nothing written, nothing shown
    QCOMPARE(dm.ParadoxDB().SelectValue(QStringLiteral("select SourceLib from DBVersion")).toString(), path);
    dm.SetCommentLib(QStringLiteral("/comments"));
    QCOMPARE(comment.takeFirst().at(0).toString(), QStringLiteral("Define \"Comment\"  library - /comments"));
    dm.ParadoxDB().Exec(QStringLiteral("update DBVersion set CommentLib = '  /padded'"));
    dm.CommentLib.clear();
    QCOMPARE(dm.GetCommentLib(), QStringLiteral("/padded"));
}

void TestBDEData::configureSession_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("netFileDir"); // relative to the test directory, or literal
    QTest::addColumn<bool>("privateDir");
    QTest::newRow("empty: nothing") << ""
                                    << "" << false;
    QTest::newRow("star: engine default") << "*"
                                          << "*" << true;
    QTest::newRow("directory with variable") << "%QV_TEST_BASE%\\net\\files"
                                             << "net/files" << true;
}

void TestBDEData::configureSession()
{
    QFETCH(QString, location);
    QFETCH(QString, netFileDir);
    QFETCH(bool, privateDir);
    TestEnv env;
    qputenv("TMPDIR", env.path(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(env.path(QStringLiteral("tmp")));
    qputenv("QV_TEST_BASE", env.path().toLocal8Bit());
    QString made;
    {
        TDM_BDE dm;
        dm.ConfigureSession(location);
        if (netFileDir == QLatin1String("*") || netFileDir.isEmpty())
            QCOMPARE(dm.NetFileDir, netFileDir);
        else {
            QCOMPARE(dm.NetFileDir, env.path(netFileDir));
            QVERIFY(QFileInfo(env.path(netFileDir)).isDir());
        }
        QCOMPARE(dm.SessionActive(), privateDir);
        made = dm.PrivateDir();
        if (privateDir) {
            QVERIFY(QFileInfo(made).isDir());
            const QString name = QFileInfo(QDir::cleanPath(made)).fileName();
            QVERIFY2(name.startsWith(QLatin1String("Dir_")), qPrintable(name));
            QVERIFY(made.startsWith(env.path(QStringLiteral("tmp/QuorvanePrivateDir/"))));
            // The name is the DOS date-time of the start: the date in the high half.
            const quint32 stamp = static_cast<quint32>(name.mid(4).toLongLong());
            const QDate today = QDate::currentDate();
            QCOMPARE(int(stamp >> 25) + 1980, today.year());
            QCOMPARE(int((stamp >> 21) & 0xF), today.month());
            // The engine's temporary files go there.
            StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
            dm.SetDatabasePath(env.path(QStringLiteral("repo")));
            QCOMPARE(dm.ParadoxDB().SelectValue(QStringLiteral("pragma temp_store_directory")).toString(),
                     QDir::cleanPath(made));
        } else {
            QVERIFY(made.isEmpty());
        }
    }
    if (privateDir)
        QVERIFY(!QFileInfo::exists(made)); // removed at the end, being empty
    QVERIFY(Engine::TemporaryDirectory().isEmpty());
    qunsetenv("TMPDIR");
    qunsetenv("QV_TEST_BASE");
}

void TestBDEData::configureSessionFailures()
{
    TestEnv env;
    qputenv("TMPDIR", env.path().toLocal8Bit());
    RecordingSink sink;
    {
        TDM_BDE dm;
        dm.SetMessageSink(&sink);
        dm.ConfigureSession(env.path(QStringLiteral("net")));
        QVERIFY_EXCEPTION_THROWN(dm.ConfigureSession(env.path(QStringLiteral("net2"))), ESilentAbort);
        QCOMPARE(sink.lines.last(),
                 QStringLiteral("fatal: Session already active, cannot change NetFiledir"));
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("net2"))));
    }
    {
        const QString blocker = env.writeFile(QStringLiteral("file"), QStringLiteral("x"));
        TDM_BDE dm;
        dm.SetMessageSink(&sink);
        QVERIFY_EXCEPTION_THROWN(dm.ConfigureSession(blocker + QStringLiteral("/net")), ESilentAbort);
        QCOMPARE(sink.lines.last(), QStringLiteral("fatal: Could not create Paradox Netfiledir at ") +
                                        blocker + QStringLiteral("/net"));
    }
    {
        qputenv("TMPDIR", env.path(QStringLiteral("tmp3")).toLocal8Bit());
        env.writeFile(QStringLiteral("tmp3/QuorvanePrivateDir"),
                      QStringLiteral("x")); // a file where the directory goes
        TDM_BDE dm;
        dm.SetMessageSink(&sink);
        QVERIFY_EXCEPTION_THROWN(dm.ConfigureSession(QStringLiteral("*")), ESilentAbort);
        QVERIFY2(
            sink.lines.last().startsWith(QStringLiteral("fatal: Could not create ParadoxPrivateDir at ") +
                                         env.path(QStringLiteral("tmp3/QuorvanePrivateDir"))),
            qPrintable(sink.lines.last()));
    }
    qunsetenv("TMPDIR");
}

void TestBDEData::startProgramRunsNoShell()
{
    TestEnv env;
    TDM_BDE dm;
    const QString dir = env.path(QStringLiteral("work"));
    QDir().mkpath(dir);
    QVERIFY(dm.StartProgram(QStringLiteral("touch"), QStringLiteral("\"a b.txt\" ; $(id)"), dir));
    for (int i = 0; i < 100 && QDir(dir).entryList(QDir::Files).size() < 3; ++i)
        QTest::qWait(20);
    // Each argument is a file name as written: nothing was interpreted by a shell.
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("$(id)"), QStringLiteral(";"), QStringLiteral("a b.txt")}));
    QVERIFY(!dm.StartProgram(QStringLiteral("/no/such/program"), QString(), dir));
    QVERIFY(!dm.StartProgram(QString(), QString(), dir));
}

void TestBDEData::relationCountKeepsTheBaseName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("first place") << "A%1B";
    QTest::newRow("second place") << "%2";
    QTest::newRow("both places") << "x%2%1";
    QTest::newRow("a lone percent") << "50%";
}

void TestBDEData::relationCountKeepsTheBaseName()
{
    QFETCH(QString, name);
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    dm.ParadoxDB().Exec(
        QStringLiteral(
            "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
            "Target_Name) values ('1', 1, ' first', 10, 3, 'a'), ('2', 1, :n, 10, 3, 'b'), "
            "('3', 1, :n, 10, 3, 'c')"),
        {{QStringLiteral("n"), name}});
    dm.QBaseDB_L1->SetSQL(QStringLiteral("select distinct Source_Name from QuorvaneBaseDB order by 1"));
    dm.QBaseDB_L2->SetSQL(
        QStringLiteral("select Target_Name from QuorvaneBaseDB where Source_Name = :Source_Name order by 1"));
    QSignalSpy info(&dm, &TDM_BDE::BaseRelationCountChanged);
    dm.QBaseDB_L1->Open();
    dm.QBaseDB_L2->Open();
    dm.QBaseDB_L1->Next();
    QCOMPARE(info.count(), 1);
    QCOMPARE(info.first().at(0).toString(), QStringLiteral("Number of relations for ") + name + " is 2");
}

void TestBDEData::sharedQueries()
{
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    dm.ParadoxDB().Exec(QStringLiteral(
        "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
        "Target_Name, Target_Descr) values ('1', 1, 'main', 10, 3, 'init', 'sets up'), "
        "('2', 1, 'main', 10, 3, 'run', null), ('3', 3, 'run', 10, 3, 'init', 'sets up')"));
    dm.QBaseDB_L5->SetSQL(QStringLiteral(
        "select * from QuorvaneBaseDB where Source_Type = :t and Source_Name = :n order by AutoKey"));
    dm.QBaseDB_L5->SetParam(QStringLiteral("t"), 1);
    dm.QBaseDB_L5->SetParam(QStringLiteral("n"), QStringLiteral("main"));
    dm.QBaseDB_L5->Open();
    QCOMPARE(dm.QBaseDB_L5->AsString(QStringLiteral("l_Source_Type")), QStringLiteral("Program"));
    QCOMPARE(dm.QBaseDB_L5->AsString(QStringLiteral("l_Target_Type")), QStringLiteral("Function"));

    dm.QBaseDB_AllEntitiesDescr->SetParam(QStringLiteral("target_type"), 3);
    dm.QBaseDB_AllEntitiesDescr->SetParam(QStringLiteral("target_name"), QStringLiteral("init"));
    dm.QBaseDB_AllEntitiesDescr->Open();
    QCOMPARE(dm.QBaseDB_AllEntitiesDescr->AsString(QStringLiteral("target_descr")),
             QStringLiteral("sets up"));

    dm.QBaseDB_L1->SetSQL(QStringLiteral("select distinct Source_Name from QuorvaneBaseDB order by 1"));
    dm.QBaseDB_L2->SetSQL(
        QStringLiteral("select Target_Name from QuorvaneBaseDB where Source_Name = :Source_Name order by 1"));
    QSignalSpy info(&dm, &TDM_BDE::BaseRelationCountChanged);
    dm.QBaseDB_L1->Open();
    QCOMPARE(info.count(), 0); // QBaseDB_L2 not open yet
    dm.QBaseDB_L2->Open();
    QCOMPARE(dm.QBaseDB_L2->RecordCount(), 2);
    dm.QBaseDB_L1->Next();
    QCOMPARE(dm.QBaseDB_L2->RecordCount(), 1);
    QCOMPARE(info.takeFirst().at(0).toString(), QStringLiteral("Number of relations for run is 1"));
    QCOMPARE(dm.ModelBaseDB_L1()->rowCount(), 2);
    QCOMPARE(dm.ModelBaseDB_L1(), dm.QBaseDB_L1->Model({QStringLiteral("Source_Name")})); // one model, kept
    QCOMPARE(dm.ModelBaseDB_L1()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Base entity name"));

    dm.OpenMainTables();
    LazyTableModel* grid = dm.ModelQuorvaneBaseDB();
    QCOMPARE(grid->rowCount(), 3);
    // In Source_Name_I order: main, main, run; with the display lookups.
    QCOMPARE(grid->value(2, QStringLiteral("Source_Name")).toString(), QStringLiteral("run"));
    QCOMPARE(grid->value(0, QStringLiteral("l_Relation")).toString(), QStringLiteral("calls"));
    QCOMPARE(grid->value(2, QStringLiteral("l_Source_Type")).toString(), QStringLiteral("Function"));
    QCOMPARE(grid->headerData(grid->columnIndex(QStringLiteral("l_Target_Type")), Qt::Horizontal).toString(),
             QStringLiteral("Target Type"));
}

void TestBDEData::independentInstances()
{
    TestEnv env;
    StoreTest::MakeRepository(env.path(QStringLiteral("a")));
    StoreTest::MakeRepository(env.path(QStringLiteral("b")));
    TDM_BDE first;
    TDM_BDE second;
    first.SetDatabasePath(env.path(QStringLiteral("a")));
    second.SetDatabasePath(env.path(QStringLiteral("b")));
    first.ParadoxDB().Exec(
        QStringLiteral("insert into Types_LDB (Type_Code, Type_LName) values (1, 'first')"));
    second.ParadoxDB().Exec(
        QStringLiteral("insert into Types_LDB (Type_Code, Type_LName) values (1, 'second')"));
    QCOMPARE(first.TypeLongName(1), QStringLiteral("first"));
    QCOMPARE(second.TypeLongName(1), QStringLiteral("second"));
    QVERIFY(first.ParadoxDB().ConnectionName() != second.ParadoxDB().ConnectionName());
}

QTEST_GUILESS_MAIN(TestBDEData)
#include "tst_BDE_Data.moc"
