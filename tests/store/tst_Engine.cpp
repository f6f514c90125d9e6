/*
 * Exercises the storage layer against real repositories: the Engine connection, the Table and
 * Query cursors on top of it, prepared statements, batch transactions and the turn-taking between
 * writers. The tests build their own fresh repository, so none relies on rows left by another.
 * Where a second party matters, it is a second Engine in the same process, the store_helper
 * program, or a forked child, because locks and uncommitted rows show their effect only from
 * outside the connection that holds them. Failures are judged by their message text, which errorOf
 * turns from an exception into a string. Several tests run on the file engine or on a server and
 * branch on IsServer or the kind of path; those about the journal or the writers' queue are
 * limited to the file engine.
 */
#include "base/Digest.h"
#include "base/QuorvaneErrors.h"
#include "store/BatchTransaction.h"
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/PreparedStatement.h"
#include "store/RepositorySchema.h"
#include "store/WriterTurn.h"
#include "tests/store/OlderRepository.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The last six characters all differ, so the place of a cut can be seen: cut to 60 it ends in
// ABCDE, with only the F gone.
const QString kLong61 = QStringLiteral("N").repeated(55) + QStringLiteral("ABCDEF"); // 61 characters

// The helper is looked up in the build directory, so it must be built before the tests that start
// it can pass.
QString helperPath()
{
    return QDir(TestEnv::buildDir()).filePath(QStringLiteral("store_helper"));
}

// An empty result means that nothing was thrown, so callers that expect a failure must compare the
// text and not merely call this. Only EQuorvaneError is caught; another exception type passes
// through to the test runner.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EQuorvaneError& e) {
        return e.message();
    }
    return {};
}

// Reads back through plain SQL, past any cached row of a Table or its model. The highest AutoKey
// is the newest row, which matters where a write path has inserted two.
QString storedSourceName(Engine& e)
{
    return e
        .SelectValue(QStringLiteral("select Source_Name from QuorvaneBaseDB order by AutoKey desc limit 1"))
        .toString();
}
} // namespace

// Qt Test finds the tests as private slots and runs them in the order declared here. A slot whose
// name ends in _data fills a table of rows first, and the test of the same name then runs once for
// each row, fetching the columns by name with QFETCH.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void indexStatementsCreateAndDropPairwise();
    void textsAreCutOnEveryWritePath_data();
    void textsAreCutOnEveryWritePath();
    void uniqueIndexGivesKeyViolation();
    void statisticsLeadLookupsToTheNameIndex();
    void cutNameKeepsDigestOfWholeName();
    void otherFailuresCarryEngineText();
    void openFailuresNameTheFile_data();
    void openFailuresNameTheFile();
    void missingParameterIsNamed();
    void recursiveClosureOfNamesRuns();
    void readOnlyRepositoryIsReadNotChanged();
    void damagedRepositoryIsRefusedUnchanged_data();
    void damagedRepositoryIsRefusedUnchanged();
    void lockedRepositoryFailsNamingFileAndKeepsData();
    void journalModeOnLocalDrive();
    void recreateTableKeepsColumnsAndSetsPageSize_data();
    void recreateTableKeepsColumnsAndSetsPageSize();
    void batchTransactionCommitsByTime();
    void tableWalksInIndexOrderAcrossPages();
    void tableLocateInsertEditDelete();
    void tableFilterAndRefresh();
    void queryRowsCountAndCalcFields();
    void linkedQueryFollowsMaster();
    void queryHoldsNoReadBetweenCalls_data();
    void queryHoldsNoReadBetweenCalls();
    void busyWriteNamesTheHolder();
    void writerGetsItsTurnBesideABatchWriter();
    void committedWriterLetsAWaitingOneIn();
    void queryMovesFarAndBack_data();
    void queryMovesFarAndBack();
    void connectionNamesAreUnique();
};

// The list of statements holds six creates followed by six drops, and IndexNames has the same
// order, so statement k creates names[k] and statement 6 + k drops it. Changing the order in one
// list alone breaks the pairing.
void TestEngine::indexStatementsCreateAndDropPairwise()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    const QStringList statements = Schema::ParadoxIndices();
    QCOMPARE(statements.size(), Schema::IndexStatementCount);
    const QStringList names = Schema::IndexNames();
    // Dropping goes one at a time and looks at all later names after each step. With k = 0,
    // statement 6 must remove names[0] and leave names[1] to names[5] in place.
    for (int k = 0; k < 6; ++k) {
        QVERIFY2(e.IndexExists(names[k]), qPrintable(names[k]));
        e.Exec(statements[6 + k]);
        QVERIFY2(!e.IndexExists(names[k]), qPrintable(statements[6 + k]));
        for (int j = k + 1; j < 6; ++j)
            QVERIFY2(e.IndexExists(names[j]), "a drop statement removed another index");
    }
    for (int k = 0; k < 6; ++k) {
        e.Exec(statements[k]);
        QVERIFY(e.IndexExists(names[k]));
        // An index covers exactly one column, the one the schema gives for its name; a second
        // column would make the lists differ.
        QCOMPARE(e.IndexColumns(names[k]), QStringList{Schema::IndexColumn(names[k])});
    }
}

// Crosses nine ways of writing a text with five values, 45 rows in all. A path that forgets to
// cut, or cuts differently, then fails under its own row name.
void TestEngine::textsAreCutOnEveryWritePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("older"); // the 60-character columns of a repository made before
    const QString cut60 = kLong61.left(60);
    // One character over the 1000 of the new columns: 995 + 6 = 1001, so again only the final F is
    // lost.
    const QString long1001 = QStringLiteral("N").repeated(995) + QStringLiteral("ABCDEF");
    for (const char* path :
         {"insert parameter", "prepared insert", "insert literal", "insert without column list",
          "update parameter", "update literal", "table insert", "table edit", "grid edit"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, 61 characters").arg(QLatin1String(path))))
            << QString::fromLatin1(path) << kLong61 << cut60 << true;
        // Trailing blanks go although the text is far shorter than the column, while the two
        // leading blanks stay.
        QTest::newRow(qPrintable(QStringLiteral("%1, trailing blanks").arg(QLatin1String(path))))
            << QString::fromLatin1(path) << QStringLiteral("  two words   ") << QStringLiteral("  two words")
            << true;
        // Punctuation that could mislead a reader of SQL literals: a quote, a comma and
        // parentheses. The prefix has 12 characters, so 48 of the N's remain in the 60.
        QTest::newRow(qPrintable(QStringLiteral("%1, quote, comma and parenthesis").arg(QLatin1String(path))))
            << QString::fromLatin1(path) << QStringLiteral("O'Neil, (x) ") + kLong61
            << (QStringLiteral("O'Neil, (x) ") + kLong61).left(60) << true;
        // The same 61 characters stay whole in the wider columns, so the limit has to follow the
        // table at hand and not be a fixed 60.
        QTest::newRow(qPrintable(QStringLiteral("%1, 61 characters, new columns").arg(QLatin1String(path))))
            << QString::fromLatin1(path) << kLong61 << kLong61 << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, 1001 characters, new columns").arg(QLatin1String(path))))
            << QString::fromLatin1(path) << long1001 << long1001.left(1000) << false;
    }
}

void TestEngine::textsAreCutOnEveryWritePath()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QFETCH(bool, older);
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    // The table is narrowed while it is still empty and before anything is prepared or opened on
    // it, so the write below meets the 60-character columns from the start.
    if (older)
        OlderRepository::NarrowRelationTable(e);
    auto insertPlain = [&] {
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values ('h', 'x')"));
    };
    // Inside a literal the quote has to be doubled. The expected text counts it once, so the cut
    // must work on the value and not on its spelling in SQL: O''Neil takes up six characters, not
    // seven.
    QString literal = value;
    literal.replace(QLatin1String("'"), QLatin1String("''"));
    if (path == QLatin1String("insert parameter")) {
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values (:h, :name)"),
               {{QStringLiteral("h"), QStringLiteral("h")}, {QStringLiteral("name"), value}});
    } else if (path == QLatin1String("prepared insert")) {
        PreparedStatement insert(
            e, QStringLiteral(
                   "insert into QuorvaneBaseDB.DB (AutoHash, Source_Name, Relation) values (:h, :name, 3)"));
        // Runs the statement twice to show that it can be executed again with new values. The
        // parameter is set as NAME although the statement says :name, so parameter names are
        // matched without regard to case.
        for (const QString& hash : {QStringLiteral("g"), QStringLiteral("h")}) {
            insert.SetParam(QStringLiteral("h"), hash);
            insert.SetParam(QStringLiteral("NAME"), value);
            QCOMPARE(insert.Exec(), 1);
        }
        // The table was empty, so the two rows received the keys 1 and 2.
        QCOMPARE(insert.LastInsertId().toInt(), 2);
        // The hash h is already stored by the second pass, so a third run must be refused with the
        // same wording as a plain Exec, and a parameter that the statement lacks is refused by
        // name.
        insert.SetParam(QStringLiteral("h"), QStringLiteral("h"));
        QVERIFY(errorOf([&] { insert.Exec(); }).startsWith(QLatin1String("Key violation")));
        QVERIFY(
            errorOf([&] { insert.SetParam(QStringLiteral("other"), 1); }).contains(QLatin1String(":other")));
    } else if (path == QLatin1String("insert literal")) {
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values ('h', '%1')")
                   .arg(literal));
    } else if (path == QLatin1String("insert without column list")) {
        // With no column list the values are matched to columns by position; the text is the
        // fourth of eight. A column added to or moved in this table makes the statement need a
        // change too.
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB values (1, 'h', 1, '%1', 2, 3, 't', '')")
                   .arg(literal));
    } else if (path == QLatin1String("update parameter")) {
        insertPlain();
        e.Exec(QStringLiteral("update QuorvaneBaseDB set Source_Name = :name where AutoHash = 'h'"),
               {{QStringLiteral("name"), value}});
    } else if (path == QLatin1String("update literal")) {
        insertPlain();
        // The text is the second assignment, behind a number, so the cut must find the right
        // column for each literal and not just take the first.
        e.Exec(
            QStringLiteral("update QuorvaneBaseDB set Relation = 4, Source_Name = '%1' where AutoHash = 'h'")
                .arg(literal));
    } else if (path == QLatin1String("table insert")) {
        Table t(e, QStringLiteral("QuorvaneBaseDB.DB"));
        // Opened in name order, so the place of the new row depends on its value. After Post the
        // cursor has to be found again by the row that was stored, with the cut text and not the
        // one typed.
        t.SetIndexName(QStringLiteral("Source_Name_I"));
        t.Open();
        t.Insert();
        t.SetValue(QStringLiteral("AutoHash"), QStringLiteral("h"));
        t.SetValue(QStringLiteral("Source_Name"), value);
        t.Post();
        QCOMPARE(t.AsString(QStringLiteral("Source_Name")), stored); // positioned on the new row
    } else if (path == QLatin1String("table edit")) {
        // There is a single row, so the freshly opened table already stands on the one to edit.
        insertPlain();
        Table t(e, QStringLiteral("QuorvaneBaseDB"));
        t.Open();
        t.Edit();
        t.SetValue(QStringLiteral("Source_Name"), value);
        t.Post();
    } else if (path == QLatin1String("grid edit")) {
        insertPlain();
        Table t(e, QStringLiteral("QuorvaneBaseDB"));
        t.Open();
        LazyTableModel* m = t.Model();
        m->setEditable(true);
        // Editing a cell writes through to the repository, and the model must show the stored text
        // at once, without a refresh; otherwise the grid would display characters that were never
        // kept.
        QVERIFY(m->setData(m->index(0, m->columnIndex(QStringLiteral("Source_Name"))), value));
        QCOMPARE(m->value(0, QStringLiteral("Source_Name")).toString(), stored);
    }
    // The check common to all paths, whatever they verified on the way.
    QCOMPARE(storedSourceName(e), stored);
}

void TestEngine::statisticsLeadLookupsToTheNameIndex()
{
    // An entity lookup binds a type code (few values) and a name (many). Without statistics
    // the engine may walk every row of the type; measured, it takes the name index.
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    // One transaction around the loop spares a commit for each of the 2000 rows.
    e.Begin();
    for (int i = 0; i < 2000; ++i)
        e.Exec(QStringLiteral(
                   "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name) values (:h, :t, :n)"),
               {{QStringLiteral("h"), QString::number(i)},
                {QStringLiteral("t"), i % 2},
                {QStringLiteral("n"), QStringLiteral("N%1").arg(i)}});
    e.Commit();
    // The type matches 1000 rows and the name a single one. Row 7 has type 7 % 2 = 1, so both
    // conditions hold for it and exactly one row is expected.
    const QString lookup =
        QStringLiteral("select AutoKey from QuorvaneBaseDB where Source_Type = 1 and Source_Name = 'N7'");
    // Each engine tells its plan in its own words; the server names the index in small letters.
    const auto plan = [&] {
        // SQLite gives its plan in a column called detail, the server as text in its first column.
        // Steps are joined into one string, so the index may appear in any of them.
        QStringList details;
        for (const QSqlRecord& r :
             e.SelectAll((e.IsServer() ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) +
                         lookup))
            details << r.value(e.IsServer() ? 0 : r.indexOf(QStringLiteral("detail"))).toString();
        return details.join(QLatin1Char('\n'));
    };
    // Has to come after the rows are in: statistics describe the data present when they are
    // gathered, and those of an empty table would tell the planner nothing about names and types.
    e.UpdateStatistics(QStringLiteral("QuorvaneBaseDB.DB"));
    QVERIFY2(plan().contains(QLatin1String(e.IsServer() ? "source_name_i" : "Source_Name_I")),
             qPrintable(plan()));
    QCOMPARE(e.SelectAll(lookup).size(), 1);
}

// A breach of the unique index on AutoHash must reach the caller as a message that begins with Key
// violation and names the column, whether the row came by statement or by Table.
void TestEngine::uniqueIndexGivesKeyViolation()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    const QString insert = QStringLiteral(
        "insert into QuorvaneBaseDB (AutoHash, Source_Name, Target_Descr) values (:h, 'a', :d)");
    e.Exec(insert,
           {{QStringLiteral("h"), QStringLiteral("0123")}, {QStringLiteral("d"), QStringLiteral("first")}});
    // Same identity, another description: the same digest, refused.
    const QString message = errorOf([&] {
        e.Exec(insert, {{QStringLiteral("h"), QStringLiteral("0123")},
                        {QStringLiteral("d"), QStringLiteral("second")}});
    });
    QVERIFY2(message.startsWith(QLatin1String("Key violation")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("AutoHash")), qPrintable(message));
    // The refused row left nothing behind, and the first one is still there.
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 1);

    // Through the table component as well.
    Table t(e, QStringLiteral("QuorvaneBaseDB"));
    t.Open();
    t.Insert();
    t.SetValue(QStringLiteral("AutoHash"), QStringLiteral("0123"));
    // The error comes from Post, where the row is written; Insert and SetValue only collect values
    // and would themselves fail the test if they threw, being outside errorOf.
    const QString viaTable = errorOf([&] { t.Post(); });
    QVERIFY2(viaTable.startsWith(QLatin1String("Key violation")), qPrintable(viaTable));
}

// Identity rests on the digest, which the caller computes from the whole name before the column
// shortens it. Two names that look alike once stored can therefore be two different rows.
void TestEngine::cutNameKeepsDigestOfWholeName()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    OlderRepository::NarrowRelationTable(e);
    const QString insert =
        QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values (:h, :n)");
    e.Exec(insert, {{QStringLiteral("h"), Md5Hex(kLong61)}, {QStringLiteral("n"), kLong61}});
    const QSqlRecord stored =
        e.SelectAll(QStringLiteral("select AutoHash, Source_Name from QuorvaneBaseDB")).first();
    // The visible name has lost its last character while the digest still belongs to all 61, so
    // recomputing a digest from a stored name need not give the stored one.
    QCOMPARE(stored.value(1).toString(), kLong61.left(60));
    QCOMPARE(stored.value(0).toString(), Md5Hex(kLong61)); // 32 digits fit the 33 of the column
    // The name cut to 60 is another identity: not refused.
    e.Exec(insert,
           {{QStringLiteral("h"), Md5Hex(kLong61.left(60))}, {QStringLiteral("n"), kLong61.left(60)}});
    // Both rows now show the same 60 characters; only the digests tell them apart.
    QCOMPARE(e.SelectValue(QStringLiteral("select count(distinct AutoHash) from QuorvaneBaseDB")).toInt(), 2);
}

// Failures other than a duplicate key keep the engine's own words, so that the cause is not hidden
// behind a general message.
void TestEngine::otherFailuresCarryEngineText()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    const QString message = errorOf([&] { e.Exec(QStringLiteral("select * from NoSuchTable")); });
    // In the words of the engine: the file engine's, or the server's.
    QVERIFY2(message.contains(QLatin1String(e.IsServer() ? "does not exist" : "no such table")),
             qPrintable(message));
    // Guards the translation against being too broad: a missing table must not be reported as a
    // key problem.
    QVERIFY(!message.startsWith(QLatin1String("Key")));
    // Types_LDB is part of a new repository, so creating it again is bound to fail.
    const QString twice = errorOf([&] { e.Exec(QStringLiteral("create table Types_LDB (a integer)")); });
    QVERIFY2(twice.contains(QLatin1String("already exists")), qPrintable(twice));
}

void TestEngine::openFailuresNameTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no database file") << "missing"
                                      << "does not exist";
    QTest::newRow("text file of that name") << "text"
                                            << "not a database";
    QTest::newRow("directory of that name") << "directory"
                                            << "is not a file";
}

// Opens a folder whose database file is absent, is not a database, or is a directory. The message
// must give the reason and the full path, and the engine must stay closed.
void TestEngine::openFailuresNameTheFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    QDir().mkpath(dir);
    const QString file = Engine::DatabaseFileIn(dir);
    // Remains empty unless the text file was really written, so a failed setup cannot pass the
    // comparison of contents further down.
    QByteArray before;
    if (kind == QLatin1String("text"))
        before = QFile::exists(env.writeFile(QStringLiteral("repo/QuorvaneBaseDB.DB"),
                                             QStringLiteral("just some text\r\n")))
                     ? QByteArray("just some text\r\n")
                     : QByteArray();
    else if (kind == QLatin1String("directory"))
        QDir().mkpath(file);
    // Path and opening are separate steps: SetPath stands outside errorOf and must not fail even
    // for a bad folder, while Open reports it.
    Engine e(QStringLiteral("_PDB"));
    e.SetPath(dir);
    const QString message = errorOf([&] { e.Open(); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
    QVERIFY(!e.IsOpen());
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(file)); // opening never creates a repository
    if (kind == QLatin1String("text")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The listing must hold this one file, which proves that the failed attempt left no
        // journal or other companion file in the folder.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("QuorvaneBaseDB.DB")});
    }
}

// Only :code gets a value. The statement must be refused with the name of the forgotten parameter,
// since one bound silently as null would match no row and look like an empty result.
void TestEngine::missingParameterIsNamed()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    const QString message = errorOf([&] {
        e.SelectAll(QStringLiteral("select * from Types_LDB where Type_Code = :code and Type_SName = :sname"),
                    {{QStringLiteral("code"), 1}});
    });
    QVERIFY2(message.contains(QLatin1String(":sname")), qPrintable(message));
}

void TestEngine::recursiveClosureOfNamesRuns()
{
    // A bound name beside the names of the table in one recursion: both parts compare by bytes.
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    int hash = 0;
    for (const auto& [from, to] :
         {std::pair{"a", "b"}, std::pair{"b", "c"}, std::pair{"c", "a"}, std::pair{"x", "y"}})
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                              "Target_Type, Target_Name) values (:h, 1, :s, 10, 1, :t)"),
               {{QStringLiteral("h"), QString::number(++hash)},
                {QStringLiteral("s"), QString::fromLatin1(from)},
                {QStringLiteral("t"), QString::fromLatin1(to)}});
    // From a the recursion reaches b at depth 1, c at 2 and a again at 3, while x and y are never
    // met, hence 3 distinct names. The start row has depth 0 and is left out, so a counts only
    // because the cycle returns to it. The depth is part of each row, so union alone does not stop
    // the cycle; the bound of 5 does.
    const QString sql = QStringLiteral(
        "with recursive reach(t, n, d) as (select cast(:t as integer), cast(:n as text) collate binary, 0 "
        "union select q.Target_Type, cast(q.Target_Name as text), reach.d + 1 from reach join QuorvaneBaseDB "
        "q "
        "on q.Source_Name = reach.n and q.Source_Type = reach.t where reach.d < 5) "
        "select count(*) from (select distinct t, n from reach where d > 0) as reached");
    QCOMPARE(
        e.SelectValue(sql, {{QStringLiteral("t"), 1}, {QStringLiteral("n"), QStringLiteral("a")}}).toInt(),
        3);
}

// Pairs SQL that harms a good repository with the complaint expected on opening. The last two rows
// are the counterpart: something is missing there too, but in a way that fits an older repository,
// which must still open.
void TestEngine::damagedRepositoryIsRefusedUnchanged_data()
{
    QTest::addColumn<QStringList>("damage");
    QTest::addColumn<QString>("missing"); // empty: the repository opens
    for (const char* table : {"Relation_Code", "Types_LDB", "Relations_LDB", "Type_Code", "DBVersion"})
        QTest::newRow(table) << QStringList{QStringLiteral("drop table %1").arg(QLatin1String(table))}
                             << QStringLiteral("table %1 is missing").arg(QLatin1String(table));
    QTest::newRow("a column") << QStringList{"alter table Relations_LDB drop column Relation_LName_Rev"}
                              << "column Relations_LDB.Relation_LName_Rev is missing";
    // The stored version still says that the step adding this column has been done, so its absence
    // is damage and not age.
    QTest::newRow("a column a version step adds")
        << QStringList{"alter table Types_LDB drop column isTarget_type"}
        << "column Types_LDB.isTarget_type is missing";
    // With the version set back to 0.3 the same kind of gap is expected, because the step that
    // brings the column is still to come. What counts as missing depends on the stored version.
    QTest::newRow("a column the stored version has not reached yet")
        << QStringList{"alter table DBVersion drop column CommentLib",
                       "update DBVersion set DataBaseVersion = '0.3'"}
        << "";
    // Dropping DBVersion alone is reported as damage by the first loop. Here two columns of
    // Types_LDB are gone as well, and the three gaps together are taken as the mark of an older
    // repository.
    QTest::newRow("older than the version table")
        << QStringList{"drop table DBVersion", "alter table Types_LDB drop column isSource_type",
                       "alter table Types_LDB drop column isTarget_type"}
        << "";
}

// Harms a repository, closes it and opens it anew with a second engine. The check of the structure
// has to come before anything is written, which the comparison of the file's bytes proves.
void TestEngine::damagedRepositoryIsRefusedUnchanged()
{
    QFETCH(QStringList, damage);
    QFETCH(QString, missing);
    StoreTest::TempRepository repo;
    const bool onFile = !ConnectionUrl::IsUrl(repo.dir);
    for (const QString& statement : damage)
        repo.db.Exec(statement);
    // The rollback journal, so that a change of mode shows in the file.
    if (onFile)
        repo.db.SelectValue(QStringLiteral("pragma journal_mode = delete"));
    // The expected message names the file for the file engine and the connection path for a
    // server.
    const QString where = onFile ? QDir::toNativeSeparators(repo.db.DatabaseFile()) : repo.db.Path();
    // Closed first so that the bytes are read, and the new engine starts, with no other connection
    // on the file.
    repo.db.Close();
    // Gives an empty array for a server, where there is no file to read; the comparison below then
    // holds trivially and the message is what is tested.
    const auto bytes = [&] {
        QFile f(Engine::DatabaseFileIn(repo.dir));
        return onFile && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();

    Engine e(QStringLiteral("_PDB"));
    e.SetPath(repo.dir);
    const QString error = errorOf([&] { e.Open(); });
    // The repositories that may open end here; the checks for an unchanged file apply to refused
    // ones.
    if (missing.isEmpty()) {
        QCOMPARE(error, QString());
        QVERIFY(e.IsOpen());
        return;
    }
    QCOMPARE(error, QStringLiteral("%1 is damaged: %2").arg(where, missing));
    QVERIFY(!e.IsOpen());
    QCOMPARE(bytes(), before);
    // Asked through a separate tool, since opening with Engine could itself change the mode. WAL
    // is recorded in the database file, so a switch made before the refusal would last.
    if (onFile)
        QCOMPARE(StoreTest::Sqlite3(Engine::DatabaseFileIn(repo.dir), QStringLiteral("pragma journal_mode")),
                 QStringLiteral("delete"));
}

// A repository on which neither the file nor its folder can be written must still be readable. The
// folder matters as much as the file, because SQLite puts its journal files beside the database.
void TestEngine::readOnlyRepositoryIsReadNotChanged()
{
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);
    const QString file = Engine::DatabaseFileIn(dir);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::ExeOther);
    // The outer folder gets the execute bit for everyone, without which another user could not
    // pass through it to reach the repository.
    QFile::setPermissions(env.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ExeGroup | QFile::ExeOther);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // Permissions do not bind the super-user: probe as nobody then.
    QProcess p;
    // The user identity belongs to a whole process, so the probe runs in the helper, started under
    // an unprivileged id when the tests run as root.
    if (geteuid() == 0)
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"), helperPath(), QStringLiteral("readonly"), dir});
    else
        p.start(helperPath(), {QStringLiteral("readonly"), dir});
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Write access to the folder is given back before the checks on the output, because a failing
    // QVERIFY leaves the function at once and would skip it.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The helper must report the read-only state, the text of a refused write with the file's
    // path, and the count it read, so reading and refusing are both seen in one run.
    QVERIFY2(out.contains(QLatin1String("readonly=1")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("readonly database")), qPrintable(out));
    QVERIFY2(out.contains(QDir::toNativeSeparators(file)), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("count=1")), qPrintable(out));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// One process holds the write lock while this one reads, tries to write, and fails after its busy
// timeout. Killing the holder then stands for a program that dies in the middle of a transaction.
void TestEngine::lockedRepositoryFailsNamingFileAndKeepsData()
{
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);
    QProcess holder;
    holder.start(helperPath(), {QStringLiteral("lock"), dir});
    // Waits for the helper to say that it has the lock. Without this the engine could get in first
    // and the write would succeed.
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(QString::fromLatin1(holder.readLine()).trimmed(), QStringLiteral("locked"));

    Engine e(QStringLiteral("_PDB"));
    // Kept short, since the write below has to sit out the whole time before it fails.
    e.SetBusyTimeout(300);
    e.SetPath(dir);
    e.Open(); // readers are not blocked by a writer
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from DBVersion")).toInt(), 1);
    const QString message =
        errorOf([&] { e.Exec(QStringLiteral("update DBVersion set maxnamelength = 7")); });
    QVERIFY2(message.contains(QLatin1String("locked")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(Engine::DatabaseFileIn(dir))), qPrintable(message));

    // A killed process cannot commit or roll back, so its pending change must vanish by the
    // journal's own recovery.
    holder.kill();
    holder.waitForFinished();
    e.Close();
    e.Open();
    // The holder's uncommitted row is gone, ours was never written, the data is intact.
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from DBVersion")).toInt(), 1);
    QCOMPARE(e.SelectValue(QStringLiteral("select maxnamelength from DBVersion")).toInt(), 0);
    QCOMPARE(e.IntegrityCheck(), QStringLiteral("ok"));
}

void TestEngine::journalModeOnLocalDrive()
{
    QUORVANE_FILE_ENGINE_ONLY("the journal and the busy timeout are the database file's");
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    QCOMPARE(e.JournalMode(), QStringLiteral("wal"));
    QCOMPARE(e.SelectValue(QStringLiteral("pragma busy_timeout")).toInt(), e.BusyTimeout());
}

// Pairs a requested block size, given as text, with the page size that results. 4096 is the lower
// bound as well as the fallback for text that is no number.
void TestEngine::recreateTableKeepsColumnsAndSetsPageSize_data()
{
    QTest::addColumn<QString>("blockSize");
    QTest::addColumn<int>("pageSize");
    QTest::newRow("1024 stays at the default 4096") << "1024" << 4096;
    QTest::newRow("4096") << "4096" << 4096;
    QTest::newRow("8192") << "8192" << 8192;
    QTest::newRow("32768") << "32768" << 32768;
    QTest::newRow("not a number keeps the page size") << "big" << 4096;
}

void TestEngine::recreateTableKeepsColumnsAndSetsPageSize()
{
    QFETCH(QString, blockSize);
    QFETCH(int, pageSize);
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values ('a', 'b')"));
    e.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName) values (1, 'PROG')"));
    // Taken before the table is replaced, to compare names and order afterwards.
    const QStringList columns = StoreTest::ColumnsOf(e, QStringLiteral("QuorvaneBaseDB"));
    // The table is named with its suffix here and without it in the SQL; both mean the same one.
    // LEVEL and FILL FACTOR are passed along and must not disturb the result.
    e.RecreateTable(QStringLiteral("QuorvaneBaseDB.DB"),
                    {{QStringLiteral("LEVEL"), QStringLiteral("7")},
                     {QStringLiteral("BLOCK SIZE"), blockSize},
                     {QStringLiteral("FILL FACTOR"), QStringLiteral("95")}});
    QCOMPARE(StoreTest::ColumnsOf(e, QStringLiteral("QuorvaneBaseDB")), columns);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 0);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from Types_LDB")).toInt(), 1); // others untouched
    // A server's block size is fixed when the server is built; it has no journal of the file.
    if (!e.IsServer()) {
        QCOMPARE(e.PageSize(), pageSize);
        // SQLite cannot change the page size while in WAL mode, so a change has to leave that
        // mode; this makes sure the repository is back in it.
        QCOMPARE(e.JournalMode(), QStringLiteral("wal"));
    }
    QCOMPARE(e.IntegrityCheck(), QStringLiteral("ok"));
    // AutoKey is still assigned by the engine.
    e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash) values ('x')"));
    // The table holds just this one row, so the query needs no condition.
    QVERIFY(e.SelectValue(QStringLiteral("select AutoKey from QuorvaneBaseDB")).toInt() > 0);
}

// A second connection serves as the witness: it sees committed rows only, so its count tells
// exactly when the batch has committed.
void TestEngine::batchTransactionCommitsByTime()
{
    TestEnv env;
    StoreTest::MakeRepository(env.path(QStringLiteral("repo")));
    Engine writer(QStringLiteral("_PDB"));
    writer.SetPath(env.path(QStringLiteral("repo")));
    writer.Open();
    Engine reader(QStringLiteral("reader"));
    reader.SetPath(env.path(QStringLiteral("repo")));
    reader.Open();
    auto visible = [&] {
        return reader.SelectValue(QStringLiteral("select count(*) from Type_Code")).toInt();
    };
    auto insert = [&](int i) {
        writer.Exec(QStringLiteral("insert into Type_Code (type_short) values (:s)"),
                    {{QStringLiteral("s"), QString::number(i)}});
    };
    {
        // With an interval of a minute, Step has no reason to commit, and the row stays hidden
        // until the explicit Commit.
        BatchTransaction batch(writer, 60000);
        insert(1);
        QVERIFY(!batch.Step()); // the interval has not passed
        QCOMPARE(visible(), 0);
        batch.Commit();
    }
    QCOMPARE(visible(), 1);
    {
        // Left without Commit, as when an error unwinds it: what is pending is dropped, never
        // committed where a failure of the commit could not be told.
        BatchTransaction batch(writer, 60000);
        insert(9);
    }
    QCOMPARE(visible(), 1);
    // A transaction left open here would make the next batch begin inside it and keep the write
    // lock from others.
    QVERIFY(!writer.InTransaction());
    {
        // An interval of 0 has passed at the first Step, which commits row 2 and carries on with a
        // new transaction. Row 3 belongs to that one, so Rollback removes it alone and the count
        // stays at 2.
        BatchTransaction batch(writer, 0);
        insert(2);
        QVERIFY(batch.Step());
        QCOMPARE(visible(), 2);
        insert(3);
        batch.Rollback();
    }
    QCOMPARE(visible(), 2);
    QVERIFY(!writer.InTransaction());
}

// Walking a Table from start to end must give every row once and in index order, also where one
// page of rows ends and the next begins.
void TestEngine::tableWalksInIndexOrderAcrossPages()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    // 450 rows (more than two pages), names repeating so that AutoKey decides ties.
    QStringList expected;
    e.Begin();
    for (int i = 0; i < 450; ++i) {
        // 37 and 150 have no common factor, so the 450 rows use each of 150 names three times and
        // in a scattered order: rows 0, 150 and 300 are all name000. Equal names far apart show
        // whether a page resumes in the right place.
        const QString name = QStringLiteral("name%1").arg((i * 37) % 150, 3, 10, QLatin1Char('0'));
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values (:h, :n)"),
               {{QStringLiteral("h"), QString::number(i)}, {QStringLiteral("n"), name}});
    }
    e.Commit();
    for (const QSqlRecord& r :
         e.SelectAll(QStringLiteral("select AutoKey from QuorvaneBaseDB order by Source_Name, AutoKey")))
        expected << r.value(0).toString();

    Table t(e, QStringLiteral("QuorvaneBaseDB.DB"));
    t.SetIndexName(QStringLiteral("Source_Name_I"));
    // AutoKey is added behind the index column, which makes the order total. By the name alone,
    // rows of equal name could be skipped or repeated at a page boundary.
    QCOMPARE(t.OrderColumns(), (QStringList{QStringLiteral("Source_Name"), QStringLiteral("AutoKey")}));
    t.Open();
    QStringList walked;
    for (; !t.Eof(); t.Next())
        walked << t.AsString(QStringLiteral("AutoKey"));
    QCOMPARE(walked, expected);
    QCOMPARE(t.RecordCount(), 450);

    // Ordered by named columns, and by the engine's row key for a table without AutoKey.
    Table types(e, QStringLiteral("Types_LDB"));
    // Put in as 3, 1, 2, so that the order of insertion cannot pass for the order by Type_Code.
    e.Exec(
        QStringLiteral("insert into Types_LDB (Type_Code, Type_SName) values (3, 'C'), (1, 'A'), (2, 'B')"));
    types.SetIndexFieldNames(QStringLiteral("Type_Code"));
    types.Open();
    QStringList names;
    for (; !types.Eof(); types.Next())
        names << types.AsString(QStringLiteral("Type_SName"));
    QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    Table unknown(e, QStringLiteral("QuorvaneBaseDB"));
    // Naming an index that does not exist is accepted here; the failure comes from Open, when the
    // index is needed.
    unknown.SetIndexName(QStringLiteral("No_Such_I"));
    QVERIFY(errorOf([&] { unknown.Open(); }).contains(QLatin1String("No_Such_I")));
    Table missing(e, QStringLiteral("Nothing.DB"));
    // Exists answers false for an absent table without throwing, whereas Open reports it by name.
    QVERIFY(!missing.Exists());
    QVERIFY(errorOf([&] { missing.Open(); }).contains(QLatin1String("Nothing")));
}

void TestEngine::tableLocateInsertEditDelete()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    Table t(e, QStringLiteral("Relation_Code.DB"));
    // The table is sorted by rel_short, while the rows below arrive as USES, CALL, OWNS. Post must
    // therefore keep the cursor on the new row wherever it sorts, and First then finds CALL.
    t.SetIndexFieldNames(QStringLiteral("rel_short"));
    t.Open();
    QVERIFY(t.IsEmpty());
    for (const auto& [shortName, longName] :
         {std::pair{"USES", "uses"}, std::pair{"CALL", "calls"}, std::pair{"OWNS", "owns"}}) {
        t.Insert();
        t.SetValue(QStringLiteral("rel_short"), QString::fromLatin1(shortName));
        t.SetValue(QStringLiteral("rel_long"), QString::fromLatin1(longName));
        t.Post();
        QCOMPARE(t.AsString(QStringLiteral("rel_short")), QString::fromLatin1(shortName));
    }
    t.First();
    QCOMPARE(t.AsString(QStringLiteral("rel_short")), QStringLiteral("CALL"));

    QVERIFY(t.Locate({QStringLiteral("rel_long")}, {QStringLiteral("owns")}));
    QCOMPARE(t.AsString(QStringLiteral("rel_short")), QStringLiteral("OWNS"));
    // Comparison minds the case unless told otherwise: owns is stored, OWNS is not found, and a
    // failed search leaves the cursor where it was.
    QVERIFY(!t.Locate({QStringLiteral("rel_long")}, {QStringLiteral("OWNS")}));
    QCOMPARE(t.AsString(QStringLiteral("rel_short")), QStringLiteral("OWNS")); // no move
    // The last argument makes the search ignore case, so USES matches the stored uses.
    QVERIFY(t.Locate({QStringLiteral("rel_long")}, {QStringLiteral("USES")}, true));
    QCOMPARE(t.AsString(QStringLiteral("rel_short")), QStringLiteral("USES"));
    // With several columns all values must match in the same row. This also puts the cursor on
    // CALL for the edits below.
    QVERIFY(t.Locate({QStringLiteral("rel_short"), QStringLiteral("rel_long")},
                     {QStringLiteral("CALL"), QStringLiteral("calls")}));

    t.Edit();
    t.SetValue(QStringLiteral("rev_rel_long"), QStringLiteral("called by"));
    QCOMPARE(t.AsString(QStringLiteral("rev_rel_long")), QStringLiteral("called by")); // pending value
    // Until Post the new value lives in the cursor alone; Cancel drops it and the stored, empty
    // one shows again.
    t.Cancel();
    QCOMPARE(t.AsString(QStringLiteral("rev_rel_long")), QString());
    t.Edit();
    t.SetValue(QStringLiteral("rev_rel_long"), QStringLiteral("called by"));
    t.Post();
    QCOMPARE(e.SelectValue(QStringLiteral("select rev_rel_long from Relation_Code where rel_short = 'CALL'"))
                 .toString(),
             QStringLiteral("called by"));

    t.Delete(); // CALL goes, OWNS is current
    QCOMPARE(t.AsString(QStringLiteral("rel_short")), QStringLiteral("OWNS"));
    QCOMPARE(t.RecordCount(), 2);
    // Writing to a field needs Insert or Edit first. Deleting leaves the table in browsing state,
    // so SetValue is refused.
    QVERIFY(
        errorOf([&] { t.SetValue(QStringLiteral("rel_long"), 1); }).contains(QLatin1String("not in edit")));
}

void TestEngine::tableFilterAndRefresh()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    e.Exec(QStringLiteral(
        "insert into Types_LDB (Type_Code, Type_SName) values (1, 'A'), (2, 'B'), (3, 'C'), (4, 'D')"));
    Table t(e, QStringLiteral("Types_LDB"));
    t.SetIndexFieldNames(QStringLiteral("Type_Code"));
    // Of the codes 1 to 4 the filter lets 3 and 4 through. Count, first row and Locate must all
    // respect it.
    t.SetFilter(QStringLiteral("Type_Code >= :low"), {{QStringLiteral("low"), 3}});
    t.Open();
    QCOMPARE(t.RecordCount(), 2);
    QCOMPARE(t.AsInteger(QStringLiteral("Type_Code")), 3);
    QVERIFY(!t.Locate({QStringLiteral("Type_SName")}, {QStringLiteral("A")})); // outside the filter

    // A second connection changes the row behind the table's back. The table goes on showing the
    // value it has read until Refresh, which also keeps the current row.
    Engine other(QStringLiteral("other"));
    other.SetPath(repo.dir);
    other.Exec(QStringLiteral("update Types_LDB set Type_SName = 'CC' where Type_Code = 3"));
    QCOMPARE(t.AsString(QStringLiteral("Type_SName")), QStringLiteral("C"));
    t.Refresh();
    QCOMPARE(t.AsString(QStringLiteral("Type_SName")), QStringLiteral("CC"));
}

void TestEngine::queryRowsCountAndCalcFields()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    e.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, 'A', "
                          "'alpha'), (2, 'B', null), (3, 'C', 'gamma')"));
    // The SQL names the table in small letters and with its suffix, and the fields are read in
    // another case than declared, so neither spelling may matter.
    Query q(e);
    q.SetSQL(
        QStringLiteral("select Type_Code, Type_LName from types_ldb.db where Type_Code >= :low order by 1"));
    q.SetParam(QStringLiteral("low"), 2);
    // Computed from the row of the result and then read by name like a real column. Code 2 gives
    // 4, and its null name reads as an empty string, hence 2::4.
    q.AddCalcField(QStringLiteral("doubled"), [](const QSqlRecord& r) { return r.value(0).toInt() * 2; });
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QStringList seen;
    for (; !q.Eof(); q.Next())
        seen << QStringLiteral("%1:%2:%3")
                    .arg(QString::number(q.AsInteger(QStringLiteral("TYPE_CODE"))),
                         q.AsString(QStringLiteral("type_lname")),
                         QString::number(q.Value(QStringLiteral("doubled")).toInt()));
    QCOMPARE(seen, (QStringList{QStringLiteral("2::4"), QStringLiteral("3:gamma:6")}));
    QVERIFY(errorOf([&] { q.Value(QStringLiteral("nothing")); }).contains(QLatin1String("nothing")));
    // The loop has run off the end; moving to a row that exists makes the query usable again.
    QVERIFY(q.MoveTo(0));
    QCOMPARE(q.AsInteger(QStringLiteral("Type_Code")), 2);
    // Two rows have the positions 0 and 1, so 5 is refused by the return value and not by an
    // exception.
    QVERIFY(!q.MoveTo(5));

    q.SetSQL(QStringLiteral("select Type_Code from Types_LDB where Type_Code = :low"));
    QCOMPARE(q.Param(QStringLiteral("low")).toInt(), 2); // kept: the name is still used
    q.Open();
    QCOMPARE(q.AsInteger(QStringLiteral("Type_Code")), 2);
    // A parameter lives as long as the SQL mentions it. This text has no :low, so the value is
    // dropped and cannot slip into a later statement.
    q.SetSQL(QStringLiteral("select count(*) as n from Types_LDB"));
    QVERIFY(!q.Param(QStringLiteral("low")).isValid());
    q.Open();
    QCOMPARE(q.AsInteger(QStringLiteral("n")), 3);
    q.Clear();
    QVERIFY(q.SQL().isEmpty());
    QVERIFY(!q.Active());
}

void TestEngine::queryMovesFarAndBack_data()
{
    QTest::addColumn<QList<int>>("moves");
    // Short steps forward, long jumps, back, beyond the end.
    QTest::newRow("forward") << QList<int>{3, 10, 11};
    // 299 is the last of 300 rows, so this jump ends on the edge without passing it.
    QTest::newRow("far") << QList<int>{250, 299};
    QTest::newRow("back") << QList<int>{200, 120, 119, 0};
    // 300 is the first position past the end, and the step to 5 shows that the query recovers from
    // it.
    QTest::newRow("beyond the end") << QList<int>{100, 300, 5};
}

// Row i holds the name n followed by i in three digits, so the text of a row proves its position
// after any jump, near or far, forward or back.
void TestEngine::queryMovesFarAndBack()
{
    QFETCH(QList<int>, moves);
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    e.Begin();
    for (int i = 0; i < 300; ++i)
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values (:h, :n)"),
               {{QStringLiteral("h"), i},
                {QStringLiteral("n"), QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))}});
    e.Commit();
    Query q(e);
    // The closing semicolon is deliberate input: the query has to run with it, even if the text is
    // placed inside a larger statement.
    q.SetSQL(QStringLiteral("select Source_Name from QuorvaneBaseDB where Source_Name >= :from order by 1;"));
    q.SetParam(QStringLiteral("from"), QStringLiteral("n000"));
    q.AddCalcField(QStringLiteral("upper"), [](const QSqlRecord& r) {
        return r.value(QStringLiteral("Source_Name")).toString().toUpper();
    });
    q.Open();
    // Created after Open, so that the signals of opening are not counted.
    QSignalSpy moved(&q, &Query::AfterScroll);
    for (int row : moves) {
        const bool exists = row < 300;
        QCOMPARE(q.MoveTo(row), exists);
        // A move to 300 returns false yet leaves a current row: RecNo is 299, the fields read
        // n299, and Eof is true.
        const int at = exists ? row : 299; // beyond the end: on the last row
        QCOMPARE(q.RecNo(), at);
        QCOMPARE(q.AsString(QStringLiteral("Source_Name")),
                 QStringLiteral("n%1").arg(at, 3, 10, QLatin1Char('0')));
        QCOMPARE(q.AsString(QStringLiteral("upper")), QStringLiteral("N%1").arg(at, 3, 10, QLatin1Char('0')));
        QCOMPARE(q.Eof(), !exists);
    }
    // One signal per MoveTo, a refused one included, however many rows were passed on the way.
    QCOMPARE(moved.count(), moves.size());
    // Stepping on must work from wherever the jumps ended: after 100, 300, 5 the next row is 6.
    // The series that ends on 299 has no next row and is not compared.
    q.Next();
    if (moves.last() < 299)
        QCOMPARE(q.RecNo(), moves.last() + 1);
}

void TestEngine::linkedQueryFollowsMaster()
{
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name, Target_Name) values "
                          "('1', 'a', 't1'), ('2', 'a', 't2'), ('3', 'b', 't3')"));
    Query master(e);
    master.SetSQL(QStringLiteral("select distinct Source_Name from QuorvaneBaseDB order by 1"));
    Query detail(e);
    // The parameter bears the name of a column of the master; that name is the whole link, through
    // which the master's current value is filled in.
    detail.SetSQL(
        QStringLiteral("select Target_Name from QuorvaneBaseDB where Source_Name = :Source_Name order by 1"));
    detail.SetMaster(&master);
    // The master opens first, so it has a current row when the detail needs its value: a, with the
    // targets t1 and t2.
    master.Open();
    detail.Open();
    QCOMPARE(detail.RecordCount(), 2);
    QCOMPARE(detail.AsString(QStringLiteral("Target_Name")), QStringLiteral("t1"));
    QSignalSpy reran(&detail, &Query::AfterScroll);
    // The master moves to b and the detail runs again by itself, without a call on it.
    master.Next();
    QVERIFY(reran.count() >= 1);
    QCOMPARE(detail.RecordCount(), 1);
    QCOMPARE(detail.AsString(QStringLiteral("Target_Name")), QStringLiteral("t3"));
    master.First();
    QCOMPARE(detail.AsString(QStringLiteral("Target_Name")), QStringLiteral("t1"));
    // Once unlinked, the detail keeps its rows: the master goes to b, but t1 stays current.
    detail.SetMaster(nullptr);
    master.Next();
    QCOMPARE(detail.AsString(QStringLiteral("Target_Name")), QStringLiteral("t1"));
}

// Qt keeps its database connections by name, and adding one under a name in use replaces the
// earlier one. The first engine gets the name it asked for, and the second must get another.
void TestEngine::connectionNamesAreUnique()
{
    Engine a(QStringLiteral("_PDB"));
    Engine b(QStringLiteral("_PDB"));
    QCOMPARE(a.ConnectionName(), QStringLiteral("_PDB"));
    QVERIFY(b.ConnectionName() != a.ConnectionName());
}

// Supplies a main with a QCoreApplication and no GUI, so the tests need no display. The class with
// Q_OBJECT stands in a .cpp file, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_Engine.moc"

void TestEngine::queryHoldsNoReadBetweenCalls_data()
{
    // Both ways of giving a query its statement must pass the same checks.
    QTest::addColumn<bool>("keyed");
    QTest::newRow("statement") << false;
    QTest::newRow("keyed statement") << true;
}

// A query left on a row of a long result holds no read of the state it began in: another
// connection writes meanwhile, and this one then writes from the current state; the rows are
// all read once, in order.
void TestEngine::queryHoldsNoReadBetweenCalls()
{
    QFETCH(bool, keyed);
    StoreTest::TempRepository repo;
    Engine& e = repo.db;
    constexpr int Rows = 1500; // several chunks
    e.Begin();
    for (int i = 0; i < Rows; ++i)
        e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values (:h, :n)"),
               {{QStringLiteral("h"), i},
                {QStringLiteral("n"), QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'))}});
    e.Commit();
    Query q(e);
    // The keyed form passes the select, the condition and the order columns apart. AutoKey closes
    // the list, so no two rows have equal keys.
    if (keyed)
        q.SetKeyedSQL(QStringLiteral("select Source_Name, AutoKey from QuorvaneBaseDB"),
                      QStringLiteral("Source_Name >= :from"),
                      {QStringLiteral("Source_Name"), QStringLiteral("AutoKey")});
    else
        q.SetSQL(
            QStringLiteral("select Source_Name from QuorvaneBaseDB where Source_Name >= :from order by 1"));
    q.SetParam(QStringLiteral("from"), QStringLiteral("n"));
    q.Open();
    // Leaves the query on its second row with most of the result unread, the state in which a
    // snapshot could linger.
    q.Next();
    QVERIFY(!e.HoldsSnapshot());

    Engine other(QStringLiteral("other"));
    other.SetPath(repo.dir);
    other.Open();
    other.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values ('o', 'o1')"));
    other.Close();

    // In WAL mode a connection that still reads an older state cannot turn to writing once another
    // has committed. This would fail if the open query held on to its snapshot.
    BatchTransaction write(e);
    e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values ('p', 'p1')"));
    write.Commit();
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), Rows + 2);

    // The first row was passed by the single Next above, so it is put in by hand and the loop goes
    // on from n0001.
    QStringList seen{QStringLiteral("n0000")};
    for (; !q.Eof(); q.Next()) {
        seen << q.AsString(QStringLiteral("Source_Name"));
        QVERIFY(!e.HoldsSnapshot());
    }
    QStringList expected;
    for (int i = 0; i < Rows; ++i)
        expected << QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'));
    // Both names sort behind every n, so they lie in the part not yet read when they were written
    // and must turn up at the end of the same walk.
    expected << QStringLiteral("o1") << QStringLiteral("p1");
    QCOMPARE(seen, expected);
}

// A write that meets a repository another program holds waits for the busy timeout, then
// says which program holds it; a writer that commits again and again is waited for.
void TestEngine::busyWriteNamesTheHolder()
{
    QUORVANE_FILE_ENGINE_ONLY("the server queues its writers itself");
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);
    QProcess holder;
    holder.start(helperPath(), {QStringLiteral("lock"), dir});
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(QString::fromLatin1(holder.readLine()).trimmed(), QStringLiteral("locked"));

    Engine e(QStringLiteral("_PDB"));
    e.SetBusyTimeout(400);
    e.SetPath(dir);
    e.Open();
    QElapsedTimer clock;
    clock.start();
    // Constructing the batch is enough to fail: it asks for the write lock at once and not at the
    // first statement.
    const QString message = errorOf([&] { BatchTransaction write(e); });
    QVERIFY(clock.elapsed() >= 400);
    // The holder is named by its program and first argument together with its process id. A wait
    // of 400 ms is told as 1 s.
    const QString expected =
        QStringLiteral("The repository is busy: store_helper lock (process %1) is writing to it "
                       "and committed nothing for 1 s - %2")
            .arg(QString::number(holder.processId()), QDir::toNativeSeparators(Engine::DatabaseFileIn(dir)));
    QCOMPARE(message, expected);
    // A plain statement says it too.
    const QString update = errorOf([&] { e.Exec(QStringLiteral("update DBVersion set maxnamelength = 7")); });
    QVERIFY2(update.endsWith(QStringLiteral("; store_helper lock (process %1) is writing to it")
                                 .arg(QString::number(holder.processId()))),
             qPrintable(update));
    holder.kill();
    holder.waitForFinished();
    // The file in which waiting writers show themselves must be gone after they gave up; a
    // leftover would slow down those who commit later.
    QVERIFY(!QFileInfo::exists(Engine::DatabaseFileIn(dir) + QStringLiteral("-writers")));
    // With the holder dead the lock is free, and a batch with nothing in it begins and commits
    // without error.
    BatchTransaction write(e);
    write.Commit();
}

// Beside a writer that commits again and again and begins anew at once, a second writer is
// let in between two of its commits instead of waiting in vain.
void TestEngine::writerGetsItsTurnBesideABatchWriter()
{
    QUORVANE_FILE_ENGINE_ONLY("the server queues its writers itself");
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);
    QProcess writer;
    writer.start(helperPath(),
                 {QStringLiteral("insert"), dir, QStringLiteral("100000000"), QStringLiteral("100")});
    // Output from the helper shows that it has started before the contest begins.
    QVERIFY(writer.waitForReadyRead(20000));
    Engine e(QStringLiteral("_PDB"));
    // The limit applies to each attempt, so every one of the ten must be let in within 1.5 s.
    e.SetBusyTimeout(1500);
    e.SetPath(dir);
    e.Open();
    // Failures are gathered instead of checked in the loop, because a failing check would return
    // while the helper is still writing.
    QStringList failures;
    for (int i = 0; i < 10; ++i) {
        const QString message = errorOf([&] {
            BatchTransaction write(e);
            e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Name) values (:h, 'turn')"),
                   {{QStringLiteral("h"), QStringLiteral("turn%1").arg(i)}});
            write.Commit();
        });
        if (!message.isEmpty())
            failures << message;
    }
    // Had the helper ended early, the ten writes would have met no rival and proved nothing.
    QVERIFY(writer.state() == QProcess::Running); // it wrote all along
    writer.kill();
    writer.waitForFinished();
    QCOMPARE(failures, QStringList());
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB where Source_Name = 'turn'"))
                 .toInt(),
             10);
}

// A writer that has just committed waits while another process shows that it waits for the
// write lock, and not at all once that one has got in (or gave up, or was killed).
void TestEngine::committedWriterLetsAWaitingOneIn()
{
    TestEnv env;
    const QString file = env.path(QStringLiteral("QuorvaneBaseDB.DB"));
    QElapsedTimer clock;
    clock.start();
    // With nobody waiting, the call must return at once and not use up its 2000 ms, or each commit
    // of a lone writer would be delayed.
    WriterTurn::LetWaitingIn(file, 2000);
    QVERIFY(clock.elapsed() < 100); // nobody waits

    // The waiter has to be another process, and a fork gives one without a helper program.
    const pid_t child = fork();
    if (child == 0) {
        {
            // The object shows the wait for as long as it lives. The inner block ends it before
            // _exit, which runs no destructors and would leave the mark behind.
            WriterTurn::Waiting waiting(file);
            QThread::msleep(400);
        }
        _exit(0);
    }
    QVERIFY(child > 0);
    // Polls for up to 200 times 5 ms, one second, until the child has shown itself; calling
    // earlier would find nobody waiting.
    for (int i = 0; i < 200 && !QFileInfo::exists(file + QStringLiteral("-writers")); ++i)
        QThread::msleep(5);
    clock.restart();
    WriterTurn::LetWaitingIn(file, 5000);
    const qint64 waited = clock.elapsed();
    int status = 0;
    // Collects the child, so that no ended process remains, and confirms that it was this one.
    QCOMPARE(waitpid(child, &status, 0), child);
    // The child holds on for about 400 ms, part of which has passed before the clock restarts,
    // hence the lower bound of 200. Staying under 4000 shows that the waiter's leaving ended the
    // wait and not the limit of 5000.
    QVERIFY2(waited >= 200 && waited < 4000, qPrintable(QString::number(waited)));
    // The last waiter took the file away with it.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-writers")));
    // With the waiter gone the call is immediate again, so nothing of the earlier wait is
    // remembered.
    clock.restart();
    WriterTurn::LetWaitingIn(file, 2000);
    QVERIFY(clock.elapsed() < 100);
}
