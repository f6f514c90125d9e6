// quorvane-cli import --replace-sources: its summary, and a run killed part-way and run again.
#include "store/Engine.h"
#include "tests/cli/CliTestFixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

namespace {

// The rows of the relation table by content (a server's keys do not come back after a kill).
QStringList relationRows(const QString& repo)
{
    Engine db(QStringLiteral("rows"));
    db.SetPath(repo);
    db.Open();
    QStringList rows;
    QSqlQuery q =
        db.Execute(QStringLiteral("select AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                                  "Target_Name, Target_Descr from QuorvaneBaseDB"));
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A relation file of the sources NAME0 to NAME99999, three relations each, with TEST records.
QByteArray newScan()
{
    QByteArray text;
    for (int i = 0; i < 300000; ++i) {
        text += QByteArrayLiteral("PROG;NAME%1;CALL;PROG;TARGET%2;scan of today;\r\n")
                    .replace("%1", QByteArray::number(i / 3))
                    .replace("%2", QByteArray::number(i % 40009));
        if (i % 997 == 0)
            text += QByteArrayLiteral("TEST;T%1;TEST;CLAS;pkg.Cls.run%1;\r\n")
                        .replace("%1", QByteArray::number(i));
    }
    return text;
}

// What was stored before: relations the scan still has, relations it lost, other sources.
QByteArray oldScan()
{
    QByteArray text;
    for (int i = 0; i < 3000; ++i) {
        text += QByteArrayLiteral("PROG;NAME%1;CALL;PROG;TARGET%2;scan of yesterday;\r\n")
                    .replace("%1", QByteArray::number(i * 7))
                    .replace("%2", QByteArray::number((i * 21) % 40009));
        text +=
            QByteArrayLiteral("PROG;NAME%1;CALL;PROG;LOST%1;\r\n").replace("%1", QByteArray::number(i * 7));
        text += QByteArrayLiteral("PROG;OTHER%1;CALL;PROG;TARGET1;\r\n").replace("%1", QByteArray::number(i));
    }
    return text;
}

} // namespace

class TestCliReplace : public QObject, private CliTestFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { SetUpCli(); }
    void cleanup() { TearDownCli(); }
    void summaryAndRemovedFile();
    void killedRunIsCompletedByReRun_data();
    void killedRunIsCompletedByReRun();

private:
    // A fresh repository holding the old scan.
    QString oldRepository(const QString& name)
    {
        const QString at = TestServer::RepositoryAt(m_env->path(name));
        if (cli({QStringLiteral("create"), at}).status != 0 ||
            cli({QStringLiteral("import"), at, m_old}).status != 0)
            qWarning("could not make %s", qPrintable(at));
        return at;
    }

    QTemporaryDir m_shared;
    QString m_old, m_new;
    QStringList m_oldRows;       // of the old scan alone
    QStringList m_uninterrupted; // after the new scan went in replacing sources, not killed
};

void TestCliReplace::initTestCase()
{
    m_old = m_shared.filePath(QStringLiteral("old.csv"));
    m_new = m_shared.filePath(QStringLiteral("new.csv"));
    writeFile(m_old, oldScan());
    writeFile(m_new, newScan());
    SetUpCli();
    const QString repo = oldRepository(QStringLiteral("whole"));
    m_oldRows = relationRows(repo);
    QCOMPARE(m_oldRows.size(), 9000);
    const CliRun r = cli({QStringLiteral("import"), repo, m_new, QStringLiteral("--replace-sources")});
    QVERIFY2(r.status == 0, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains(QStringLiteral("\n3000 relations removed, listed in %1\n")
                                .arg(QDir(m_shared.path()).filePath(QStringLiteral("new.removed.txt")))),
             qPrintable(r.out));
    m_uninterrupted = relationRows(repo);
    TearDownCli();
}

void TestCliReplace::summaryAndRemovedFile()
{
    const QString at = repo();
    const QString dir = m_env->path();
    writeFile(QDir(dir).filePath(QStringLiteral("a.csv")), "PROG;A;CALL;PROG;B;\r\nPROG;A;CALL;PROG;C;\r\n");
    writeFile(QDir(dir).filePath(QStringLiteral("b.csv")), "PROG;A;CALL;PROG;B;\r\nPROG;A;USES;PROG;D;\r\n");
    QCOMPARE(cli({QStringLiteral("import"), at, QDir(dir).filePath(QStringLiteral("a.csv"))}).status, 0);
    // Without the option the command reads no such line and removes nothing.
    CliRun r = cli({QStringLiteral("import"), at, QDir(dir).filePath(QStringLiteral("b.csv"))});
    QCOMPARE(r.status, 0);
    QVERIFY2(!r.out.contains(QStringLiteral("removed")), qPrintable(r.out));
    QCOMPARE(relationRows(at).size(), 3);
    r = cli({QStringLiteral("import"), at, QDir(dir).filePath(QStringLiteral("b.csv")),
             QStringLiteral("--replace-sources")});
    QCOMPARE(r.status, 0);
    QCOMPARE(normalised(r.out), QStringLiteral("Start importing 2 records from b.csv \n"
                                               "Of 2 records read,0 skipped  from b.csv 2 are duplicates\n"
                                               "1 relations removed, listed in $TMP/b.removed.txt\n"
                                               "Finished importing 0 records from 1 files\n"));
    QCOMPARE(readText(QDir(dir).filePath(QStringLiteral("b.removed.txt"))),
             QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;\r\n"
                            "PROG;A;CALL;PROG;C;;\r\n"));
    QCOMPARE(relationRows(at).size(), 2);
}

void TestCliReplace::killedRunIsCompletedByReRun_data()
{
    QTest::addColumn<QString>("killAfter"); // the start of a line the import prints
    QTest::addColumn<int>("delayMs");       // and then so long
    QTest::newRow("storing records") << "Start importing 30" << 700;
    QTest::newRow("importing the derived file") << "Start importing 9" << 0;
}

void TestCliReplace::killedRunIsCompletedByReRun()
{
    QFETCH(QString, killAfter);
    QFETCH(int, delayMs);
    QVERIFY(!m_uninterrupted.isEmpty());
    const QString repo = oldRepository(QStringLiteral("killed"));

    QProcess import;
    startCli(import, {QStringLiteral("import"), repo, m_new, QStringLiteral("--replace-sources")});
    QVERIFY(import.waitForStarted());
    QString printed;
    QElapsedTimer clock;
    clock.start();
    while (!printed.contains(QLatin1Char('\n') + killAfter) && !printed.startsWith(killAfter) &&
           import.state() == QProcess::Running && clock.elapsed() < 120000) {
        import.waitForReadyRead(100);
        printed += QString::fromUtf8(import.readAllStandardOutput());
    }
    QThread::msleep(static_cast<unsigned long>(delayMs));
    QVERIFY2(import.state() == QProcess::Running, qPrintable(printed));
    import.kill();
    QVERIFY(import.waitForFinished(10000));
    QCOMPARE(import.exitStatus(), QProcess::CrashExit);

    // Every old row the file holds, and those of other sources, are still there beside what
    // the killed run stored; the lost ones all are, or, when the removal came first, none.
    const QStringList killed = relationRows(repo);
    int lost = 0;
    for (const QString& row : std::as_const(m_oldRows)) {
        const bool there = std::binary_search(killed.cbegin(), killed.cend(), row);
        if (row.contains(QLatin1String("|LOST")))
            lost += there ? 1 : 0;
        else
            QVERIFY2(there, qPrintable(row));
    }
    QVERIFY2(lost == 3000 || (lost == 0 && killAfter == QLatin1String("Start importing 9")),
             qPrintable(QString::number(lost)));

    const CliRun again = cli({QStringLiteral("import"), repo, m_new, QStringLiteral("--replace-sources")});
    QVERIFY2(again.status == 0, qPrintable(again.err + again.out));
    QVERIFY2(again.out.contains(QStringLiteral("\n3000 relations removed, listed in ")),
             qPrintable(again.out));
    QCOMPARE(relationRows(repo), m_uninterrupted);
}

QTEST_GUILESS_MAIN(TestCliReplace)
#include "tst_CliReplace.moc"
