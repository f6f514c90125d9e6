#include "store/Engine.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

// A writer killed in the middle of its work leaves a sound repository holding every batch it
// committed: at most the batch in progress is lost.
class TestKillRecovery : public QObject
{
    Q_OBJECT

private slots:
    void killedWriterLosesOnlyTheOpenBatch_data();
    void killedWriterLosesOnlyTheOpenBatch();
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
    QVERIFY2(count >= reported,
             qPrintable(QStringLiteral("%1 rows, %2 reported committed").arg(count).arg(reported)));
    // The batch in progress is gone as a whole (unless a commit beat the kill unreported).
    if (written > reported)
        QVERIFY2(count == reported || count > written,
                 qPrintable(QStringLiteral("%1 rows kept: %2 committed, %3 written")
                                .arg(count)
                                .arg(reported)
                                .arg(written)));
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

QTEST_GUILESS_MAIN(TestKillRecovery)
#include "tst_KillRecovery.moc"
