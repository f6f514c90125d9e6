// quorvane-cli import killed at several points: what it leaves, what the next commands say of
// it, and the repository after a repair and a re-run.
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/cli/CliTestFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

namespace {

// A relation file larger than the import's sort budget (so that it is sorted in runs written to
// the temporary directory), with repeated lines and TEST records that make a derived file.
void writeLargeFile(const QString& path)
{
    QFile f(path);
    // A QVERIFY that fails in this helper only leaves the helper, but it marks initTestCase() as
    // failed, and QtTest then runs none of the test functions.
    QVERIFY(f.open(QIODevice::WriteOnly));
    static const char* const types[] = {"PROG", "COPY", "JOB", "FILE"};
    static const char* const relations[] = {"CALL", "USES", "EXEC", "READ", "WRIT"};
    QByteArray chunk;
    for (int i = 0; i < 640000; ++i) {
        // The fields change at different rates: i = 7 gives FILE;NAME2;EXEC;COPY;TARGET7, since 7
        // % 4 = 3, 7 / 3 = 2, 7 % 5 = 2 and (7 / 7) % 4 = 1. Three lines in a row share a source
        // name.
        chunk += QByteArrayLiteral("%1;NAME%2;%3;%4;TARGET%5;the description of relation %6;\r\n")
                     .replace("%1", types[i % 4])
                     .replace("%2", QByteArray::number(i / 3))
                     .replace("%3", relations[i % 5])
                     .replace("%4", types[(i / 7) % 4])
                     .replace("%5", QByteArray::number(i % 50021))
                     .replace("%6", QByteArray::number(i));
        // Both %1 are filled from i, so no two TEST lines are alike: i = 997 gives T997 and
        // pkg.Cls9.run997. The 640000 turns write 642 of them.
        if (i % 997 == 0)
            chunk += QByteArrayLiteral("TEST;T%1;TEST;CLAS;pkg.Cls%2.run%1;\r\n")
                         .replace("%1", QByteArray::number(i))
                         .replace("%2", QByteArray::number(i % 13));
        // Written 6337 times in all. The line above never equals it, because NAME7 belongs to i =
        // 21 to 23, and those turns have TARGET21 to TARGET23.
        if (i % 101 == 0) // a line repeated
            chunk += QByteArrayLiteral("PROG;NAME7;CALL;PROG;TARGET7;the description of relation 7;\r\n");
        // Writing in pieces of a little over 1 MiB keeps the whole text out of memory; the rest
        // that is still in the chunk after the loop is written below.
        if (chunk.size() > (1 << 20)) {
            QVERIFY(f.write(chunk) == chunk.size());
            chunk.clear();
        }
    }
    QVERIFY(f.write(chunk) == chunk.size());
    // Holds the size the kill tests depend on. With a smaller file the import might not write
    // sorted runs to disk, and the row that looks for them would fail for the wrong reason.
    QVERIFY(f.size() > 33 * 1024 * 1024);
}

// The rows of every table, in key order, as one digest; the AutoKeys of the relation rows
// only where the engine gives back the keys of a rolled-back transaction (the file engine),
// a server's sequence does not.
QByteArray contentDigest(const QString& repo)
{
    Engine db(QStringLiteral("digest"));
    db.SetPath(repo);
    db.Open();
    // The comma and space are part of the inserted text, so the select stays valid when the key is
    // left out.
    const QString key = db.IsServer() ? QString() : QStringLiteral("AutoKey, ");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& sql :
         {QStringLiteral("select %1AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
                         "Target_Descr from QuorvaneBaseDB order by AutoHash")
              .arg(key),
          QStringLiteral("select * from Types_LDB order by 1"),
          QStringLiteral("select * from Relations_LDB order by 1, 2"),
          QStringLiteral("select * from Type_Code order by 1"),
          QStringLiteral("select * from Relation_Code order by 1"),
          QStringLiteral("select DataBaseVersion, maxnamelength from DBVersion")}) {
        QSqlQuery q = db.Execute(sql);
        while (q.next()) {
            // The bar after each value and the newline after each row keep shifted values apart:
            // "ab", "c" does not hash like "a", "bc". A null value is hashed like an empty text.
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '|');
            hash.addData("\n");
        }
    }
    return hash.result().toHex();
}

// Looks the indexes up through the engine, not through the tool, so that the tool's messages can
// be checked against it. The names keep the order of Schema::IndexNames(); the kill test joins
// them with commas and expects the same list in the output, so the order matters.
QStringList missingIndexes(const QString& repo)
{
    Engine db(QStringLiteral("indexes"));
    db.SetPath(repo);
    db.Open();
    QStringList missing;
    for (const QString& index : Schema::IndexNames())
        if (!db.IndexExists(index))
            missing << index;
    return missing;
}

} // namespace

// QtTest calls initTestCase() once, then init() and cleanup() around each data row and each test
// without data. The large file and the digest of the uninterrupted import are kept from row to
// row, because they are slow to make; the temporary directory is set up by init() for each row.
// Every check on leftovers relies on the tool's processes using that directory alone.
class TestCliKills : public QObject, private CliTestFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void killedImportIsRepairedAndRerun_data();
    void killedImportIsRepairedAndRerun();
    void staleFilesOfOtherProgramsStay();
    void repairUsage_data();
    void repairUsage();

private:
    // init() creates this directory and points TMPDIR at it, after SetUpCli(), since the path
    // comes from m_env.
    QString tmp() const { return m_env->path(QStringLiteral("tmp")); }
    QStringList tmpEntries() const
    {
        // Hidden and system entries are listed too, so that no leftover is missed. Without the dot
        // entries an empty directory gives an empty list, which the comparisons with QStringList()
        // need.
        return QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // A fresh repository of this test, named name.
    QString newRepository(const QString& name)
    {
        // The result is either a directory or a server URL, which is why the kill test asks
        // ConnectionUrl::IsUrl() about it.
        const QString at = TestServer::RepositoryAt(m_env->path(name));
        const CliRun r = cli({QStringLiteral("create"), at});
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // string; a failure is only printed here.
        if (r.status != 0)
            qWarning("create failed: %s", qPrintable(r.err));
        return at;
    }

    QTemporaryDir m_shared; // the large file, made once
    QString m_input;
    // Null when TMPDIR was not set at all, which cleanup() tells apart from a value.
    QByteArray m_savedTmp;
    QByteArray m_uninterrupted; // the digest of a repository the whole import went into
};

void TestCliKills::initTestCase()
{
    m_input = m_shared.filePath(QStringLiteral("large.csv"));
    writeLargeFile(m_input);
}

void TestCliKills::init()
{
    SetUpCli();
    // Has to be read before TMPDIR is overwritten below, or cleanup() would restore the test's own
    // directory.
    m_savedTmp = qgetenv("TMPDIR");
    QVERIFY(QDir().mkpath(tmp()));
    qputenv("TMPDIR", QFile::encodeName(tmp())); // the children's temporary directory
    // A test without data rows has no tag and does not pay for this import. The first row that has
    // one makes the digest, and later rows find it filled. If a check fails before the digest is
    // assigned, the next row tries again.
    if (m_uninterrupted.isEmpty() && QTest::currentDataTag()) {
        const QString whole = newRepository(QStringLiteral("whole"));
        const CliRun r = cli({QStringLiteral("import"), whole, m_input});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(missingIndexes(whole), QStringList());
        m_uninterrupted = contentDigest(whole);
        // An import that runs to its end must leave nothing behind; otherwise the leftovers looked
        // for after a kill would prove nothing.
        QCOMPARE(tmpEntries(), QStringList());
    }
}

void TestCliKills::cleanup()
{
    if (m_savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmp);
    TearDownCli();
}

void TestCliKills::killedImportIsRepairedAndRerun_data()
{
    QTest::addColumn<QString>("killAfter"); // the start of a line the import prints
    QTest::addColumn<int>("delayMs");       // and then so long
    QTest::addColumn<bool>("repairFirst");  // else the re-run finds the indexes missing
    QTest::addColumn<bool>("readersDuring");
    // With no delay the kill falls into the sorting. This pair of prefix and delay is what the
    // test recognises when it also demands sorted run files among the leftovers.
    QTest::newRow("sorting its runs") << "Start importing 6" << 0 << true << false;
    // The delay is used in full for a server; for a directory it becomes 2500 * 2 / 5 = 1000 ms.
    // The import must outlast the wait and two reader commands, or the test fails before the kill.
    QTest::newRow("storing records") << "Start importing 6" << 2500 << true << true;
    QTest::newRow("storing records, re-run without repair") << "Start importing 6" << 2000 << false << false;
    QTest::newRow("importing the derived file") << "Start importing 19" << 0 << true << false;
    // The one row in which the indexes may turn out complete, as the rebuild can be over before
    // the kill arrives.
    QTest::newRow("rebuilding the indexes") << "Finished importing" << 0 << false << false;
}

// Runs an import up to the chosen line, kills it, and checks in turn the leftovers, the next
// command's cleaning and messages, the optional repair and the second import. The order matters:
// any command of the tool clears the leftovers, so they are listed first.
void TestCliKills::killedImportIsRepairedAndRerun()
{
    QFETCH(QString, killAfter);
    QFETCH(int, delayMs);
    QFETCH(bool, repairFirst);
    QFETCH(bool, readersDuring);
    // A digest is 64 hexadecimal characters, so an empty one means that it was never made and the
    // last comparison would have nothing to go by.
    QVERIFY(!m_uninterrupted.isEmpty());
    const QString repo = newRepository(QStringLiteral("killed"));

    QProcess import;
    startCli(import, {QStringLiteral("import"), repo, m_input});
    QVERIFY(import.waitForStarted());
    QString printed;
    QElapsedTimer clock;
    clock.start();
    // The output is collected, since a line can arrive in pieces. The text counts only at the
    // start of a line: either first in the output or after a newline.
    while (!printed.contains(QLatin1Char('\n') + killAfter) && !printed.startsWith(killAfter) &&
           import.state() == QProcess::Running && clock.elapsed() < 120000) {
        import.waitForReadyRead(100);
        printed += QString::fromUtf8(import.readAllStandardOutput());
    }
    QVERIFY2(import.state() == QProcess::Running, qPrintable(printed));
    // A repository directory takes the records in about a second, far faster than a server.
    QThread::msleep(static_cast<unsigned long>(ConnectionUrl::IsUrl(repo) ? delayMs : delayMs * 2 / 5));

    if (readersDuring) {
        // Readers are told that the import has the indexes down, and leave its files alone.
        const QStringList before = tmpEntries();
        const CliRun info = cli({QStringLiteral("info"), repo});
        QCOMPARE(info.status, 0);
        // The newline in front ties the text to the start of a line, and the list of missing
        // indexes after it is left open, as it depends on how far the import is.
        QVERIFY2(info.out.contains(QStringLiteral("\nIndexes: being rebuilt by an import (missing ")),
                 qPrintable(info.out));
        const CliRun exported =
            cli({QStringLiteral("export"), repo, QStringLiteral("--base-name"), QStringLiteral("NAME7")});
        QCOMPARE(exported.status, 0);
        QCOMPARE(exported.err,
                 QStringLiteral("Indexes are being rebuilt by an import; browsing is slow until it ends\n"));
        QVERIFY(exported.out.startsWith(QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;")));
        for (const QString& entry : before)
            QVERIFY2(QFileInfo::exists(QDir(tmp()).filePath(entry)), qPrintable(entry));
    }
    QVERIFY2(import.state() == QProcess::Running, "the import ended before it was killed");
    import.kill();
    QVERIFY(import.waitForFinished(10000));
    // On Unix kill() sends SIGKILL, which a process cannot catch, so the import had no chance to
    // tidy up after itself.
    QCOMPARE(import.exitStatus(), QProcess::CrashExit);

    // What it was using is left: its settings folder, and its sorted runs while it sorted.
    const QStringList left = tmpEntries();
    QVERIFY2(!left.filter(QRegularExpression(QStringLiteral("^quorvane-cli-[0-9]+-"))).isEmpty(),
             qPrintable(left.join(QLatin1Char(' '))));
    if (delayMs == 0 && killAfter == QLatin1String("Start importing 6"))
        QVERIFY2(!left.filter(QRegularExpression(QStringLiteral("^~[0-9a-f]{8}-[0-9]+\\.run$"))).isEmpty(),
                 qPrintable(left.join(QLatin1Char(' '))));

    // A server finishes the statement the killed import left running before it sees the
    // connection gone and lets go of its mark; until then readers are told of an import.
    if (ConnectionUrl::IsUrl(repo)) {
        // Gives up after 60 seconds, so that a mark that is never let go shows in the checks below
        // and does not hang the test.
        QElapsedTimer waited;
        waited.start();
        while (
            cli({QStringLiteral("info"), repo}).out.contains(QStringLiteral("being rebuilt by an import")) &&
            waited.elapsed() < 60000)
            QThread::msleep(200);
    }

    // The next command removes it, and says what the indexes are like.
    const QStringList missing = missingIndexes(repo);
    const CliRun info = cli({QStringLiteral("info"), repo});
    QCOMPARE(info.status, 0);
    QCOMPARE(tmpEntries(), QStringList());
    if (missing.isEmpty()) {
        QVERIFY2(info.out.endsWith(QStringLiteral("\nIndexes: complete\n")), qPrintable(info.out));
    } else {
        // The output ends with a newline, so the last section is empty and the one before it is
        // the last line: "a\nb\n" gives "b" for -2.
        const QString line = info.out.section(QLatin1Char('\n'), -2, -2);
        // Start and end are compared separately because the repository is named between them.
        QVERIFY2(line.startsWith(QStringLiteral("Indexes: missing %1 - run 'quorvane-cli repair ")
                                     .arg(missing.join(QStringLiteral(", ")))) &&
                     line.endsWith(QStringLiteral("' to rebuild them")),
                 qPrintable(info.out));
        // A name without relations is enough here: the command must still succeed, and its warning
        // must be the whole of standard error.
        const CliRun reader = cli(
            {QStringLiteral("export"), repo, QStringLiteral("--base-name"), QStringLiteral("NOSUCHNAME")});
        QCOMPARE(reader.status, 0);
        QVERIFY2(reader.err.startsWith(QStringLiteral(
                     "Indexes missing, left by an interrupted import: run 'quorvane-cli repair ")) &&
                     reader.err.endsWith(QStringLiteral("' (%1); browsing is slow until then\n")
                                             .arg(missing.join(QStringLiteral(", ")))),
                 qPrintable(reader.err));
    }
    // Only the rebuild at the end may have been complete when the kill came.
    QVERIFY(!missing.isEmpty() || killAfter == QLatin1String("Finished importing"));

    if (repairFirst) {
        const CliRun repair = cli({QStringLiteral("repair"), repo});
        QVERIFY2(repair.status == 0, qPrintable(repair.err));
        QVERIFY2(repair.out.startsWith(QStringLiteral("Rebuilt the 6 indexes of ")), qPrintable(repair.out));
        QCOMPARE(missingIndexes(repo), QStringList());
        QVERIFY(cli({QStringLiteral("info"), repo}).out.endsWith(QStringLiteral("\nIndexes: complete\n")));
    }
    const CliRun again = cli({QStringLiteral("import"), repo, m_input});
    QVERIFY2(again.status == 0, qPrintable(again.err + again.out));
    // The notice is expected only if something was still missing: not after a repair, and not when
    // the killed import had already finished its rebuild.
    QCOMPARE(again.out.contains(
                 QStringLiteral("The indexes an interrupted import left missing are rebuilt first")),
             !repairFirst && !missing.isEmpty());
    QCOMPARE(missingIndexes(repo), QStringList());
    // Whatever the killed import had stored, the second one must neither lose a row nor add one
    // twice. In a directory the keys must match as well.
    QCOMPARE(contentDigest(repo), m_uninterrupted);
    QCOMPARE(tmpEntries(), QStringList());
}

void TestCliKills::staleFilesOfOtherProgramsStay()
{
    // Files that merely look alike, and those of a running process, are not touched.
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    const QString alive = QString::number(sleeper.processId());
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    // The id is taken before waitForFinished(), as processId() gives 0 once the process has ended.
    const QString dead = QString::number(gone.processId());
    QVERIFY(gone.waitForFinished());
    // Signal 0 only asks whether the process exists, so a failure confirms that the id is free and
    // has not been given to a new process.
    QVERIFY(QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-0"), dead}) != 0);
    // Each name misses the pattern in one respect: the process still runs, the ending is another
    // one, or there is no process id.
    const QStringList kept{QStringLiteral("~0123abcd-%1.run").arg(alive),
                           QStringLiteral("~0123abcd-%1.csv").arg(dead), QStringLiteral("~0123abcd.txt"),
                           QStringLiteral("quorvane-cli-%1-abcdef").arg(alive),
                           QStringLiteral("~0123abcd-%1.portfolio.errors.txt").arg(dead)};
    const QStringList removed{QStringLiteral("~0123abcd-%1.run").arg(dead),
                              QStringLiteral("~89abcdef-%1.txt").arg(dead),
                              QStringLiteral("quorvane-cli-%1-Xy12zQ").arg(dead)};
    for (const QString& name : kept + removed) {
        if (name.startsWith(QLatin1String("quorvane-cli-"))) {
            QVERIFY(QDir(tmp()).mkpath(name));
            m_env->writeFile(QStringLiteral("tmp/%1/settings.ini").arg(name),
                             QStringLiteral("[LocationInfo]\n"));
        } else {
            m_env->writeFile(QStringLiteral("tmp/") + name, QStringLiteral("x\n"));
        }
    }
    // A folder of that name holding anything else is not the tool's.
    QVERIFY(QDir(tmp()).mkpath(QStringLiteral("quorvane-cli-%1-other1/data").arg(dead)));
    // Even a command that opens no repository does the cleaning.
    QCOMPARE(cli({QStringLiteral("--version")}).status, 0);
    QStringList expected = kept;
    expected << QStringLiteral("quorvane-cli-%1-other1").arg(dead);
    // Both lists are sorted the same way, because the directory listing may follow another order
    // than QStringList::sort().
    expected.sort();
    QStringList entries = tmpEntries();
    entries.sort();
    QCOMPARE(entries, expected);
    // The sleeper has to live until the comparison is done, since its id is what protects two of
    // the kept names. If a check returns earlier, the QProcess destructor ends it.
    sleeper.kill();
    sleeper.waitForFinished();
}

void TestCliKills::repairUsage_data()
{
    // The rows fix the exit statuses: 0 for help, 2 for wrong arguments and 1 for a well-formed
    // command that fails.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutPart");
    QTest::addColumn<QString>("stderrPart");
    QTest::newRow("listed") << QStringList{"--help"} << 0 << "  quorvane-cli repair DIR\n"
                            << "";
    QTest::newRow("help") << QStringList{"repair", "--help"} << 0
                          << "usage: quorvane-cli repair DIR\n\nRebuilds"
                          << "";
    QTest::newRow("no directory") << QStringList{"repair"} << 2 << ""
                                  << "quorvane-cli repair: missing argument";
    QTest::newRow("two directories") << QStringList{"repair", "a", "b"} << 2 << ""
                                     << "quorvane-cli repair: unexpected argument 'b'";
    QTest::newRow("an option") << QStringList{"repair", "a", "--all"} << 2 << ""
                               << "repair: unknown option";
    QTest::newRow("no repository") << QStringList{"repair", "/nonexistent/dir"} << 1 << ""
                                   << "Directory /nonexistent/dir does not exist\n";
}

void TestCliKills::repairUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, stdoutPart);
    QFETCH(QString, stderrPart);
    const CliRun r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(stdoutPart), qPrintable(r.out));
    QVERIFY2(r.err.contains(stderrPart), qPrintable(r.err));
    // An empty part is contained in any text, so a row that expects no standard output needs this
    // exact check. Standard error has no such check.
    if (stdoutPart.isEmpty())
        QCOMPARE(r.out, QString());
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliKills)
#include "tst_CliKills.moc"
