#include "base/QuorvaneErrors.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

namespace {
QString helperPath()
{
    return QDir(TestEnv::buildDir()).filePath(QStringLiteral("store_helper"));
}

// Empty when the directory holds a whole repository as the shipped script makes it, else what
// is wrong with it.
QString problemOfRepository(const QString& dir)
{
    try {
        Engine e(QStringLiteral("check"));
        e.SetPath(dir);
        e.Open();
        if (e.IntegrityCheck() != QLatin1String("ok"))
            return QStringLiteral("integrity: ") + e.IntegrityCheck();
        QStringList expected;
        for (const Schema::TableDef& t : Schema::Tables())
            expected << t.name;
        expected.sort(Qt::CaseInsensitive);
        QStringList tables = e.TableNames();
        tables.sort(Qt::CaseInsensitive);
        if (tables != expected)
            return QStringLiteral("tables: ") + tables.join(QLatin1Char(' '));
        for (const QString& index : Schema::IndexNames())
            if (!e.IndexExists(index))
                return QStringLiteral("no index ") + index;
        const QString version =
            e.SelectValue(QStringLiteral("select DataBaseVersion from DBVersion")).toString();
        if (version != QLatin1String(Schema::CurrentVersion))
            return QStringLiteral("version ") + version;
    } catch (const EQuorvaneError& e) {
        return e.message();
    }
    return {};
}
} // namespace

// A writer killed in the middle of its work leaves a sound repository holding every batch it
// committed: at most the batch in progress is lost.
class TestKillRecovery : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLosesOnlyTheOpenBatch_data();
    void killedWriterLosesOnlyTheOpenBatch();
    void killedCreationLeavesNoRepositoryOrAWholeOne();
};

void TestKillRecovery::killedWriterLosesOnlyTheOpenBatch_data()
{
    QTest::addColumn<int>("commitsBeforeKill");
    QTest::addColumn<bool>("midBatch"); // wait until rows after that commit were written
    QTest::newRow("right after a commit") << 2 << false;
    QTest::newRow("in the middle of a batch") << 3 << true;
    QTest::newRow("later in the run, mid-batch") << 6 << true;
}

void TestKillRecovery::killedWriterLosesOnlyTheOpenBatch()
{
    QFETCH(int, commitsBeforeKill);
    QFETCH(bool, midBatch);
    TestEnv env;
    const QString dir = env.path(QStringLiteral("repo"));
    StoreTest::MakeRepository(dir);

    QProcess writer;
    writer.start(QDir(TestEnv::buildDir()).filePath(QStringLiteral("store_helper")),
                 {QStringLiteral("insert"), dir, QStringLiteral("100000000"), QStringLiteral("40")});
    QVERIFY(writer.waitForStarted());
    int reported = 0; // rows reported committed
    int written = 0;  // rows reported inserted after the last commit
    int commits = 0;
    QElapsedTimer clock;
    clock.start();
    auto done = [&] { return commits >= commitsBeforeKill && (!midBatch || written > reported); };
    while (!done() && clock.elapsed() < 60000) {
        if (!writer.canReadLine() && !writer.waitForReadyRead(5000))
            continue;
        while (writer.canReadLine() && !done()) {
            const QString line = QString::fromLatin1(writer.readLine()).trimmed();
            if (line.startsWith(QLatin1String("committed "))) {
                reported = line.mid(10).toInt();
                ++commits;
            } else if (line.startsWith(QLatin1String("wrote "))) {
                written = line.mid(6).toInt();
            } else {
                QFAIL(qPrintable(line));
            }
        }
    }
    QVERIFY(done());
    writer.kill(); // SIGKILL: no destructor, no commit, no clean close
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    // Whatever it reported before dying was committed too.
    while (writer.canReadLine()) {
        const QString line = QString::fromLatin1(writer.readLine()).trimmed();
        if (line.startsWith(QLatin1String("committed ")))
            reported = line.mid(10).toInt();
        else if (line.startsWith(QLatin1String("wrote ")))
            written = line.mid(6).toInt();
    }
    QVERIFY(reported > 0);

    Engine e(QStringLiteral("_PDB"));
    e.SetPath(dir);
    e.Open();
    QCOMPARE(e.IntegrityCheck(), QStringLiteral("ok"));
    const int count = e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
    QVERIFY2(count >= reported, qPrintable(QStringLiteral("%1 rows, %2 reported committed")
                                               .arg(QString::number(count), QString::number(reported))));
    // The batch in progress is gone as a whole (unless a commit beat the kill unreported).
    if (written > reported)
        QVERIFY2(count == reported || count > written,
                 qPrintable(
                     QStringLiteral("%1 rows kept: %2 committed, %3 written")
                         .arg(QString::number(count), QString::number(reported), QString::number(written))));
    // The rows kept are exactly the first ones written, each whole.
    QCOMPARE(e.SelectValue(QStringLiteral("select max(AutoKey) from QuorvaneBaseDB")).toInt(), count);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB where AutoHash = AutoKey and "
                                          "Target_Name = 'target of row ' || AutoKey"))
                 .toInt(),
             count);
    // And the repository takes new work.
    e.Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash) values ('after')"));
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), count + 1);
}

void TestKillRecovery::killedCreationLeavesNoRepositoryOrAWholeOne()
{
    TestEnv env;
    // The builders' temporary directory: a killed one must leave no script there in the clear.
    const QString tmp = env.path(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const auto restoreTmp = qScopeGuard([&] {
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmp);
    });
    const QStringList scripts{TestEnv::buildDir()};
    // How long a whole build takes here, from its start on.
    QElapsedTimer clock;
    qint64 buildMicroseconds = 0;
    for (int i = 0; i < 3; ++i) {
        QProcess whole;
        whole.start(helperPath(),
                    QStringList{QStringLiteral("create"), env.path(QStringLiteral("whole%1").arg(i))} +
                        scripts);
        QVERIFY(whole.waitForReadyRead(60000));
        clock.start();
        QVERIFY(whole.waitForFinished(60000));
        buildMicroseconds = qMax(buildMicroseconds, clock.nsecsElapsed() / 1000);
        QVERIFY2(whole.exitCode() == 0, whole.readAllStandardError().constData());
        QCOMPARE(problemOfRepository(env.path(QStringLiteral("whole%1").arg(i))), QString());
    }

    // Kills from the start of the build to a little after its end.
    const int kills = 40;
    int none = 0;
    int whole = 0;
    int leftovers = 0;
    for (int k = 0; k < kills; ++k) {
        const QString dir = env.path(QStringLiteral("killed%1").arg(k));
        const qint64 delay = buildMicroseconds * 5 * k / (4 * kills);
        QProcess creator;
        creator.start(helperPath(), QStringList{QStringLiteral("create"), dir} + scripts);
        QVERIFY(creator.waitForReadyRead(60000));
        QThread::usleep(static_cast<unsigned long>(delay));
        creator.kill();
        QVERIFY(creator.waitForFinished(10000));

        if (QFileInfo::exists(Engine::DatabaseFileIn(dir))) {
            // Either the build was complete when it was killed ...
            const QString problem = problemOfRepository(dir);
            QVERIFY2(
                problem.isEmpty(),
                qPrintable(QStringLiteral("killed after %1 us: %2").arg(QString::number(delay), problem)));
            ++whole;
            continue;
        }
        // ... or there is none, and the next creation there succeeds, taking away what the
        // killed one left.
        ++none;
        if (QFileInfo::exists(QDir(dir).filePath(CreateDB::BuildingFileName())))
            ++leftovers;
        QProcess again;
        again.start(helperPath(), QStringList{QStringLiteral("create"), dir} + scripts);
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(QString::fromLatin1(again.readAllStandardOutput()).trimmed(),
                 QStringLiteral("building\ncreated"));
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(problemOfRepository(dir), QString());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("QuorvaneBaseDB.DB")});
    }
    qInfo("%d kills over a build of %lld us: %d left no repository (%d of them a partial build), %d a whole "
          "one",
          kills, buildMicroseconds, none, leftovers, whole);
    QVERIFY(none > 0); // some kills came in the middle of a build
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestKillRecovery)
#include "tst_KillRecovery.moc"
