/*
 * Exercises the data module TDM_BDE against repositories made anew for the tests. Most tests write
 * rows straight through the module's own engine and then ask the module, so a change made behind
 * its back shows whether an answer came from a cache or from the database. Session tests also
 * redirect the temporary directory through the environment and look at the directories left on
 * disk. Signals are caught with QSignalSpy, and fatal messages by a sink that records the text and
 * then throws, as the module expects the operation to end there.
 */
#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The status bar as the data module sees it: records, and ends the operation where the
// real one does.
class RecordingSink : public MessageSink
{
public:
    // Lines stay in order of arrival, each with its kind in front, so a test can tell a fatal
    // message from an error with the same text. They add up over several data modules sharing one
    // sink; tests therefore look at the last line.
    QStringList lines;
    void ClearMessages() override { lines.clear(); }
    void AddInfo(const QString& t) override { lines << QStringLiteral("info: ") + t; }
    void AddWarning(const QString& t) override { lines << QStringLiteral("warning: ") + t; }
    void AddError(const QString& t, bool keepGoing) override
    {
        // Recorded before the throw, so that the text can still be read once the exception has
        // been caught.
        lines << QStringLiteral("error: ") + t;
        if (!keepGoing)
            throw ESilentAbort();
    }
    void ShowError(const QString& t, bool keepGoing) override { AddError(t, keepGoing); }
    void ShowInfo(const QString& t) override { AddInfo(t); }
    // Must leave by an exception: returning from a [[noreturn]] function is undefined behaviour.
    [[noreturn]] void ShowFatal(const QString& t) override
    {
        lines << QStringLiteral("fatal: ") + t;
        throw ESilentAbort();
    }
    void ShowWarning(const QString& t) override { AddWarning(t); }
};

// Writes past the data module, so lookups it has already loaded keep their old content until they
// are reloaded. Type_Code is a column of Types_LDB here and also the name of a separate table, the
// one with the label names.
void fillCodes(Engine& e)
{
    // 'SRC' is there twice, with codes 2 and 4, to show which row decides the reserved code.
    e.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values "
                          "(1, 'PROG', 'Program'), (2, 'SRC', 'Source file'), (3, 'FUNC', 'Function'), (4, "
                          "'SRC', 'Source again')"));
    // Code 10 is stored for base types 1 and 3 with the same names, so a lookup by code alone has
    // one right answer whichever of the two rows it reads.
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
        // Nothing has asked for a lookup yet. They load at first use, so the rows written here are
        // found without a reload.
        fillCodes(dm.ParadoxDB());
    }
    // Declared before the data module: the constructor needs its path first, and members are
    // destroyed in reverse order, so the module is gone before the environment is.
    TestEnv env;
    TDM_BDE dm;
};
} // namespace

// The lookups, labels, libraries, session and shared queries of the data module.
class TestBDEDataLookups : public QObject
{
    Q_OBJECT

private slots:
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

void TestBDEDataLookups::lookups_data()
{
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("type long") << "TypeLongName" << 3 << "Function";
    QTest::newRow("type short") << "TypeShortName" << 1 << "PROG";
    // A code with no row gives an empty text, not an error.
    QTest::newRow("type without row") << "TypeLongName" << 99 << "";
    QTest::newRow("relation long, two base types") << "RelationLongName" << 10 << "calls";
    QTest::newRow("relation short") << "RelationShortName" << 11 << "ISAT";
    QTest::newRow("relation reverse") << "RelationReverseName" << 10 << "called by";
    QTest::newRow("relation without row") << "RelationReverseName" << 12 << "";
    // -1 is no code but a request to read the table again; the call itself answers with an empty
    // text even though rows were loaded.
    QTest::newRow("reload argument") << "TypeLongName" << -1 << "";
}

void TestBDEDataLookups::lookups()
{
    QFETCH(QString, lookup);
    QFETCH(int, code);
    QFETCH(QString, expected);
    // A new repository for each data row, so every lookup has to load its table itself and cannot
    // profit from an earlier one.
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

void TestBDEDataLookups::lookupsReloadOnlyWhenAsked()
{
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    QCOMPARE(dm.TypeLongName(1), QStringLiteral("Program"));
    dm.ParadoxDB().Exec(
        QStringLiteral("update Types_LDB set Type_LName = 'Main program' where Type_Code = 1"));
    QCOMPARE(dm.TypeLongName(1), QStringLiteral("Program")); // cached
    // The reload request returns nothing useful; its effect shows only in the next call, which
    // sees the changed row.
    QCOMPARE(dm.TypeLongName(-1), QString());
    QCOMPARE(dm.TypeLongName(1), QStringLiteral("Main program"));

    // The show processing reloads every lookup.
    QCOMPARE(dm.RelationReverseName(10), QStringLiteral("called by"));
    // Changes both rows of code 10, so the expected text does not depend on which of them the
    // lookup keeps.
    dm.ParadoxDB().Exec(QStringLiteral(
        "update Relations_LDB set Relation_LName_Rev = 'invoked by' where Relation_Code = 10"));
    QCOMPARE(dm.RelationReverseName(10), QStringLiteral("called by"));
    dm.ReloadLookups();
    QCOMPARE(dm.RelationReverseName(10), QStringLiteral("invoked by"));
}

// Loading the types sets SrcTypeCode and empties the cached SourceLib; loading the relations sets
// IsatRelationCode and empties CommentLib. The libraries are read from DBVersion again at the next
// Get call.
void TestBDEDataLookups::reservedCodesAndLibraryCacheFollowLoading()
{
    TestEnv env;
    StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
    TDM_BDE dm;
    dm.SetDatabasePath(env.path(QStringLiteral("repo")));
    QCOMPARE(dm.SrcTypeCode, -1);
    QCOMPARE(dm.IsatRelationCode, -1);
    dm.TypeShortName(-1);
    QCOMPARE(dm.SrcTypeCode, -1); // no "SRC" type yet
    // The types were loaded while there was no such row, so SrcTypeCode stays -1 through this
    // insert, until the reload below.
    fillCodes(dm.ParadoxDB());
    dm.ParadoxDB().Exec(QStringLiteral("update DBVersion set SourceLib = '/src', CommentLib = '/comments'"));
    QCOMPARE(dm.GetSourceLib(), QStringLiteral("/src"));
    dm.ParadoxDB().Exec(QStringLiteral("update DBVersion set SourceLib = '/elsewhere'"));
    QCOMPARE(dm.GetSourceLib(), QStringLiteral("/src")); // cached
    dm.TypeShortName(-1);
    QCOMPARE(dm.SrcTypeCode, 4); // the last "SRC" row wins
    // Looks at the field itself, and before GetSourceLib is called, since that call fills it
    // again. With the field empty, the getter then goes to the database and finds '/elsewhere'
    // instead of the '/src' it held.
    QVERIFY(dm.SourceLib.isEmpty());
    QCOMPARE(dm.GetSourceLib(), QStringLiteral("/elsewhere"));
    QCOMPARE(dm.GetCommentLib(), QStringLiteral("/comments"));
    dm.RelationShortName(-1);
    QCOMPARE(dm.IsatRelationCode, 11);
    QVERIFY(dm.CommentLib.isEmpty());
    dm.ParadoxDB().Exec(
        QStringLiteral("update Relations_LDB set Relation_SName = 'isat' where Relation_Code = 11"));
    // The reload must also take back a code found earlier: with 'isat' in place of 'ISAT' nothing
    // matches, and the result is -1, not the 11 of the previous load.
    dm.RelationShortName(-1);
    QCOMPARE(dm.IsatRelationCode, -1); // compared exactly
}

void TestBDEDataLookups::labelTypeShortByTrimmedLongName()
{
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Function")), QStringLiteral("FUNC"));
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("function")), QStringLiteral("FUNC")); // keys ignore case
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Nothing")), QString());
    dm.ParadoxDB().Exec(
        QStringLiteral("insert into Type_Code (type_short, type_long) values ('DATA', 'Data item')"));
    // The new label is in the table, but the names were loaded by the first call above, so it is
    // not found yet.
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Data item")), QString()); // cached
    // An empty name does here what -1 does for the code lookups: it reads the table again and
    // returns an empty text.
    QCOMPARE(dm.LabelTypeShort(QString()), QString());
    QCOMPARE(dm.LabelTypeShort(QStringLiteral("Data item")), QStringLiteral("DATA"));
}

void TestBDEDataLookups::labelRelation_data()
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
    // Unlike LabelTypeShort, which finds "function" for "Function", this lookup tells upper from
    // lower case. Only surrounding blanks are ignored.
    QTest::newRow("other case is another name") << "Calls"
                                                << "???"
                                                << "??? by";
    QTest::newRow("unknown") << "owns"
                             << "???"
                             << "??? by";
}

void TestBDEDataLookups::labelRelation()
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

void TestBDEDataLookups::librariesAreStoredBoundAndCaptioned()
{
    TestEnv env;
    StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
    TDM_BDE dm;
    dm.SetDatabasePath(env.path(QStringLiteral("repo")));
    QSignalSpy source(&dm, &TDM_BDE::SourceLibCaptionChanged);
    QSignalSpy comment(&dm, &TDM_BDE::CommentLibCaptionChanged);
    QCOMPARE(dm.GetSourceLib(), QString());
    // Reading the library already announces the caption, here without a path. takeFirst removes
    // the signal from the spy, so each later check sees only what came after it.
    QCOMPARE(source.takeFirst().at(0).toString(), QStringLiteral("Define \"Source\"  library"));
    // The quote would end a text literal and the rest would be read as SQL if the path were pasted
    // into the statement. That it reads back unchanged from DBVersion shows it was passed as a
    // bound value.
    const QString path = QStringLiteral("/data/it's here; drop table DBVersion");
    dm.SetSourceLib(path);
    QCOMPARE(source.takeFirst().at(0).toString(), QStringLiteral("Define \"Source\"  library - ") + path);
    dm.SetSourceLib(path);
    QCOMPARE(source.count(), 0); // unchanged: nothing written, nothing shown
    QCOMPARE(dm.ParadoxDB().SelectValue(QStringLiteral("select SourceLib from DBVersion")).toString(), path);
    dm.SetCommentLib(QStringLiteral("/comments"));
    // This is the oldest signal the spy holds, so none of the source library calls above announced
    // a comment caption with another text.
    QCOMPARE(comment.takeFirst().at(0).toString(), QStringLiteral("Define \"Comment\"  library - /comments"));
    dm.ParadoxDB().Exec(QStringLiteral("update DBVersion set CommentLib = '  /padded'"));
    // The update went past the module, which still holds "/comments"; emptying the field makes the
    // getter read the row. The leading blanks are dropped on the way, '  /padded' becoming
    // "/padded".
    dm.CommentLib.clear();
    QCOMPARE(dm.GetCommentLib(), QStringLiteral("/padded"));
}

void TestBDEDataLookups::configureSession_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("netFileDir"); // relative to the test directory, or literal
    QTest::addColumn<bool>("privateDir");
    QTest::newRow("empty: nothing") << ""
                                    << "" << false;
    // The star is kept as it is in NetFileDir and no directory is made for it, but the session
    // still starts and gets its private directory.
    QTest::newRow("star: engine default") << "*"
                                          << "*" << true;
    // Both the variable and the backslashes are translated: with QV_TEST_BASE as /t/x the location
    // becomes /t/x/net/files, and that directory is created.
    QTest::newRow("directory with variable") << "%QV_TEST_BASE%\\net\\files"
                                             << "net/files" << true;
}

void TestBDEDataLookups::configureSession()
{
    QFETCH(QString, location);
    QFETCH(QString, netFileDir);
    QFETCH(bool, privateDir);
    TestEnv env;
    // Set before the session is configured, as the private directory is made below the temporary
    // directory in force at that moment.
    qputenv("TMPDIR", env.path(QStringLiteral("tmp")).toLocal8Bit());
    QDir().mkpath(env.path(QStringLiteral("tmp")));
    qputenv("QV_TEST_BASE", env.path().toLocal8Bit());
    // Kept outside the inner block, so the path can still be checked after the data module's
    // destructor has run.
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
            // fileName() is empty for a path ending in a slash; cleanPath takes such a slash off.
            const QString name = QFileInfo(QDir::cleanPath(made)).fileName();
            QVERIFY2(name.startsWith(QLatin1String("Dir_")), qPrintable(name));
            QVERIFY(made.startsWith(env.path(QStringLiteral("tmp/QuorvanePrivateDir/"))));
            // The name is the DOS date-time of the start: the date in the high half.
            const quint32 stamp = static_cast<quint32>(name.mid(4).toLongLong());
            const QDate today = QDate::currentDate();
            // The year counts from 1980 in the top seven bits, the month is in the four below. For
            // March 2024 the stamp holds 44 and 3: 44 + 1980 = 2024. From 2044 on the year reaches
            // 64 and sets bit 31, so the name may carry a negative number; reading it as 64 bits
            // and casting keeps the same bits either way.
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
    // This setting belongs to the class, not to one engine, so it would outlast the data module
    // and name a directory that is gone.
    QVERIFY(Engine::TemporaryDirectory().isEmpty());
    qunsetenv("TMPDIR");
    qunsetenv("QV_TEST_BASE");
}

void TestBDEDataLookups::configureSessionFailures()
{
    TestEnv env;
    qputenv("TMPDIR", env.path().toLocal8Bit());
    // Outlives the three data modules below, which are given its address. Each block needs a
    // module of its own because an active session cannot be configured again.
    RecordingSink sink;
    {
        TDM_BDE dm;
        dm.SetMessageSink(&sink);
        dm.ConfigureSession(env.path(QStringLiteral("net")));
        QVERIFY_EXCEPTION_THROWN(dm.ConfigureSession(env.path(QStringLiteral("net2"))), ESilentAbort);
        QCOMPARE(sink.lines.last(),
                 QStringLiteral("fatal: Session already active, cannot change NetFiledir"));
        // The refusal comes before any work on the new location, so no directory is left behind.
        QVERIFY(!QFileInfo::exists(env.path(QStringLiteral("net2"))));
    }
    {
        // A regular file as the parent makes creating the directory fail for every user, which
        // missing permissions would not do for root.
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
        // Only the start is compared, since the name of a private directory depends on the clock.
        QVERIFY2(
            sink.lines.last().startsWith(QStringLiteral("fatal: Could not create ParadoxPrivateDir at ") +
                                         env.path(QStringLiteral("tmp3/QuorvanePrivateDir"))),
            qPrintable(sink.lines.last()));
    }
    qunsetenv("TMPDIR");
}

void TestBDEDataLookups::startProgramRunsNoShell()
{
    TestEnv env;
    TDM_BDE dm;
    const QString dir = env.path(QStringLiteral("work"));
    QDir().mkpath(dir);
    // The quotes group "a b.txt" into one argument, which makes three in all. A shell would have
    // ended the command at the semicolon and run id.
    QVERIFY(dm.StartProgram(QStringLiteral("touch"), QStringLiteral("\"a b.txt\" ; $(id)"), dir));
    // The program runs on its own after StartProgram returns, so the files are waited for, up to
    // 100 times 20 ms, about two seconds.
    for (int i = 0; i < 100 && QDir(dir).entryList(QDir::Files).size() < 3; ++i)
        QTest::qWait(20);
    // Each argument is a file name as written: nothing was interpreted by a shell.
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("$(id)"), QStringLiteral(";"), QStringLiteral("a b.txt")}));
    // A program that cannot be started and an empty program name are both reported by the return
    // value, not by an exception.
    QVERIFY(!dm.StartProgram(QStringLiteral("/no/such/program"), QString(), dir));
    QVERIFY(!dm.StartProgram(QString(), QString(), dir));
}

void TestBDEDataLookups::relationCountKeepsTheBaseName_data()
{
    QTest::addColumn<QString>("name");
    // Names that look like QString::arg() places. In a text filled by two chained calls, the count
    // would land inside the name: "A%1B" would turn into "A2B" and the real place for the count
    // would stay open.
    QTest::newRow("first place") << "A%1B";
    QTest::newRow("second place") << "%2";
    QTest::newRow("both places") << "x%2%1";
    QTest::newRow("a lone percent") << "50%";
}

void TestBDEDataLookups::relationCountKeepsTheBaseName()
{
    QFETCH(QString, name);
    RepositoryWithCodes repo;
    TDM_BDE& dm = repo.dm;
    // ' first' starts with a blank and so sorts before the tested names. The outer query opens on
    // it, and one Next() reaches the tested name with its two rows.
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
    // QBaseDB_L2 takes :Source_Name from the current row of QBaseDB_L1, so moving the outer query
    // runs the inner one again and announces its count. Opening the two announced nothing, hence
    // exactly one signal.
    dm.QBaseDB_L1->Next();
    QCOMPARE(info.count(), 1);
    // Joined with + and not with arg(), which could replace the percent places in the name here as
    // well.
    QCOMPARE(info.first().at(0).toString(), QStringLiteral("Number of relations for ") + name + " is 2");
}

void TestBDEDataLookups::sharedQueries()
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
    // The table has no such column: the l_ fields are worked out from the codes through the
    // module's lookups, here 1 to "Program".
    QCOMPARE(dm.QBaseDB_L5->AsString(QStringLiteral("l_Source_Type")), QStringLiteral("Program"));
    QCOMPARE(dm.QBaseDB_L5->AsString(QStringLiteral("l_Target_Type")), QStringLiteral("Function"));

    // This query comes with its SQL already set; only the parameters are given.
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
    // On 'main', the first source name, it finds the targets 'init' and 'run'; after Next() on
    // 'run' only 'init' is left.
    dm.QBaseDB_L2->Open();
    QCOMPARE(dm.QBaseDB_L2->RecordCount(), 2);
    dm.QBaseDB_L1->Next();
    QCOMPARE(dm.QBaseDB_L2->RecordCount(), 1);
    QCOMPARE(info.takeFirst().at(0).toString(), QStringLiteral("Number of relations for run is 1"));
    QCOMPARE(dm.ModelBaseDB_L1()->rowCount(), 2);
    QCOMPARE(dm.ModelBaseDB_L1(), dm.QBaseDB_L1->Model({QStringLiteral("Source_Name")})); // one model, kept
    QCOMPARE(dm.ModelBaseDB_L1()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Base entity name"));

    // The grid shows the main table, not one of the queries above, so the tables are opened first.
    dm.OpenMainTables();
    LazyTableModel* grid = dm.ModelQuorvaneBaseDB();
    QCOMPARE(grid->rowCount(), 3);
    // In Source_Name_I order: main, main, run; with the display lookups.
    QCOMPARE(grid->value(2, QStringLiteral("Source_Name")).toString(), QStringLiteral("run"));
    QCOMPARE(grid->value(0, QStringLiteral("l_Relation")).toString(), QStringLiteral("calls"));
    QCOMPARE(grid->value(2, QStringLiteral("l_Source_Type")).toString(), QStringLiteral("Function"));
    // The column is found by its field name, so the check does not depend on the order of the
    // columns.
    QCOMPARE(grid->headerData(grid->columnIndex(QStringLiteral("l_Target_Type")), Qt::Horizontal).toString(),
             QStringLiteral("Target Type"));
}

// Both repositories use type code 1 with different names, so lookups shared between instances
// would give one of them the other's text. The connection names must differ too, because Qt keeps
// database connections in one register per process, by name.
void TestBDEDataLookups::independentInstances()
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

// Runs with a core application only, so no display is needed, while QTest::qWait still has an
// event loop. The .moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestBDEDataLookups)
#include "tst_BDE_DataLookups.moc"
