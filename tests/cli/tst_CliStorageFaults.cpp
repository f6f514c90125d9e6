#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "tests/cli/CliTestFixture.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Runs a system command; its standard error when it failed, else an empty text.
QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return program + QStringLiteral(" did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return err.isEmpty() ? program + QStringLiteral(" failed") : err;
    }
    return {};
}

// Writes zeros until the file system holding dir takes no more.
void fillDisk(const QString& dir)
{
    QFile f(QDir(dir).filePath(QStringLiteral("filler")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, '\0');
    while (f.write(block) == block.size() && f.flush()) {
    }
    // The last pages of a file system are taken block by block.
    const QByteArray page(512, '\0');
    while (f.write(page) == page.size() && f.flush()) {
    }
    f.close();
}

// A relation file of the generated portfolio of the benchmarks.
void generateRelations(const QString& path, int lines)
{
    const QString script = QDir(TestEnv::sourceDir()).filePath(QStringLiteral("bench/generate_relations.py"));
    const QString failure =
        runTool(QStringLiteral("python3"), {script, QStringLiteral("--lines"), QString::number(lines), path});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

int storedRows(const QString& dir)
{
    Engine db(QStringLiteral("count"));
    db.SetPath(dir);
    try {
        return db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
    } catch (const EQuorvaneError& e) {
        qWarning("%s", qPrintable(e.message()));
        return -1;
    }
}

} // namespace

// What the command line tool does when the disk it writes to is full, the repository cannot be
// written, or a command fails after opening it: it says so, counts only what it stored and
// leaves the repository readable and as it found it. The full disks are small file systems
// of their own (mounted by the test, which needs the right to mount).
class TestCliStorageFaults : public QObject, public CliTestFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullDisk_data();
    void fullDisk();
    void failedCommandKeepsJournalMode_data();
    void failedCommandKeepsJournalMode();
    void readOnlyImportSaysSoOnce();

private:
    // A file system of its own with the size given ("3m") at dir; skips the test when none can
    // be mounted.
    bool mountSmallDisk(const QString& dir, const QString& size);

    QStringList m_mounts;
    QByteArray m_tmpdir;
};

void TestCliStorageFaults::init()
{
    SetUpCli();
    m_tmpdir = qgetenv("TMPDIR");
}

void TestCliStorageFaults::cleanup()
{
    qputenv("TMPDIR", m_tmpdir);
    for (const QString& dir : std::as_const(m_mounts))
        runTool(QStringLiteral("umount"), {QStringLiteral("-l"), dir});
    m_mounts.clear();
    TearDownCli();
}

bool TestCliStorageFaults::mountSmallDisk(const QString& dir, const QString& size)
{
    QDir().mkpath(dir);
    const QString failure =
        runTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=") + size, QStringLiteral("tmpfs"), dir});
    if (!failure.isEmpty())
        return false;
    m_mounts << dir;
    return true;
}

void TestCliStorageFaults::fullDisk_data()
{
    QTest::addColumn<QString>("disk");     // what the small disk holds: "repository" or "temporary"
    QTest::addColumn<QString>("prepare");  // the repository before: "none", "created" or "imported"
    QTest::addColumn<bool>("fill");        // the disk is filled before the command
    QTest::addColumn<QStringList>("args"); // $REPO, $INPUT, $OUT and $DISK replaced
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("errParts");
    QTest::addColumn<bool>("asBeforeFull"); // output and written file as the command gave them before
    QTest::addColumn<bool>("countsStored"); // "Finished importing" counts the rows the repository holds

    QTest::newRow("import onto a disk that fills")
        << "repository"
        << "created" << false << QStringList{"import", "$REPO", "$INPUT"} << 1
        << QStringList{"Processing stopped - ", "$DISK/r/QuorvaneBaseDB.DB: the disk is full"} << false
        << true;
    QTest::newRow("derived relations in a full temporary directory")
        << "temporary"
        << "created" << true << QStringList{"import", "$REPO", "$INPUT"} << 1
        << QStringList{"Cannot write $DISK/~", ".txt: No space left on device",
                       "The relations derived from input.csv were not stored"}
        << false << true;
    QTest::newRow("info on a full disk")
        << "repository"
        << "imported" << true << QStringList{"info", "$REPO"} << 0 << QStringList{} << true << false;
    QTest::newRow("export on a full disk")
        << "repository"
        << "imported" << true << QStringList{"export", "$REPO", "--out", "$OUT"} << 0 << QStringList{} << true
        << false;
    QTest::newRow("add on a full disk")
        << "repository"
        << "imported" << true
        << QStringList{"add",        "$REPO", "--source-type", "PROG", "--source", "NEW1",
                       "--relation", "CALL",  "--target-type", "PROG", "--target", "NEW2"}
        << 1 << QStringList{"$DISK/r/QuorvaneBaseDB.DB: the disk is full"} << false << false;
    QTest::newRow("create on a full disk")
        << "repository"
        << "none" << true << QStringList{"create", "$DISK/new"} << 1
        << QStringList{"The creation script made no complete repository at $DISK/new: the disk is full"}
        << false << false;
}

void TestCliStorageFaults::fullDisk()
{
    QFETCH(QString, disk);
    QFETCH(QString, prepare);
    QFETCH(bool, fill);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, errParts);
    QFETCH(bool, asBeforeFull);
    QFETCH(bool, countsStored);
    const QString small = m_env->path(QStringLiteral("disk"));
    if (!mountSmallDisk(small, QStringLiteral("3m")))
        QSKIP("a small file system cannot be mounted here (it needs the right to mount)");
    const QString repo = disk == QLatin1String("repository") ? QDir(small).filePath(QStringLiteral("r"))
                                                             : m_env->path(QStringLiteral("r"));
    // Enough lines to fill the disk, with TEST records that derive relations.
    const QString input = m_env->path(QStringLiteral("input.csv"));
    generateRelations(input, prepare == QLatin1String("imported") || fill ? 2000 : 150000);
    if (prepare != QLatin1String("none"))
        QCOMPARE(cli({QStringLiteral("create"), repo}).status, 0);
    if (prepare == QLatin1String("imported"))
        QCOMPARE(cli({QStringLiteral("import"), repo, input}).status, 0);
    if (disk == QLatin1String("temporary"))
        qputenv("TMPDIR", QFile::encodeName(small));
    const QString out = m_env->path(QStringLiteral("out.csv"));
    for (QString& a : args)
        a.replace(QLatin1String("$REPO"), repo)
            .replace(QLatin1String("$INPUT"), input)
            .replace(QLatin1String("$OUT"), out)
            .replace(QLatin1String("$DISK"), small);
    CliRun before;
    if (asBeforeFull) {
        before = cli(args);
        QCOMPARE(before.status, 0);
    }
    const QString written = asBeforeFull ? readText(out) : QString();
    QFile::remove(out);
    if (fill)
        fillDisk(small);

    const CliRun r = cli(args);
    QVERIFY2(r.status == status, qPrintable(r.out + r.err));
    for (QString part : errParts)
        QVERIFY2(r.err.contains(part.replace(QLatin1String("$DISK"), small)), qPrintable(r.err));
    if (asBeforeFull) {
        QCOMPARE(r.out, before.out);
        QCOMPARE(readText(out), written);
    }
    if (countsStored) {
        static const QRegularExpression finished(QStringLiteral("Finished importing (\\d+) records"));
        const QRegularExpressionMatch m = finished.match(r.out);
        QVERIFY2(m.hasMatch(), qPrintable(r.out));
        QCOMPARE(m.captured(1).toInt(), storedRows(repo));
    }
    // The full disk leaves no temporary file behind.
    if (disk == QLatin1String("temporary"))
        QCOMPARE(QDir(small).entryList({QStringLiteral("~*")}, QDir::Files), QStringList());
}

void TestCliStorageFaults::failedCommandKeepsJournalMode_data()
{
    QTest::addColumn<QStringList>("args"); // $REPO replaced
    QTest::newRow("export to a missing folder")
        << QStringList{"export", "$REPO", "--out", "/nonexistent/e.csv"};
    QTest::newRow("tree of an entity not there")
        << QStringList{"tree", "$REPO", "--fwd", "--type", "PROG", "--name", "NOSUCHPROGRAM"};
}

void TestCliStorageFaults::failedCommandKeepsJournalMode()
{
    QFETCH(QStringList, args);
    const QString dir = repo();
    const QString input = m_env->path(QStringLiteral("input.csv"));
    generateRelations(input, 2000);
    QCOMPARE(cli({QStringLiteral("import"), dir, input}).status, 0);
    const QString file = Engine::DatabaseFileIn(dir);
    QCOMPARE(SqliteOutput(dir, QStringLiteral("pragma journal_mode = delete")).value_or(QString()).trimmed(),
             QStringLiteral("delete"));
    args.replaceInStrings(QStringLiteral("$REPO"), dir);
    const CliRun r = cli(args);
    QVERIFY2(r.status == 1, qPrintable(r.out + r.err));
    QCOMPARE(SqliteOutput(dir, QStringLiteral("pragma journal_mode")).value_or(QString()).trimmed(),
             QStringLiteral("delete"));
    QCOMPARE(Engine::CompanionFiles(file), QStringList());
}

void TestCliStorageFaults::readOnlyImportSaysSoOnce()
{
    const QString disk = m_env->path(QStringLiteral("disk"));
    if (!mountSmallDisk(disk, QStringLiteral("8m")))
        QSKIP("a small file system cannot be mounted here (it needs the right to mount)");
    const QString dir = QDir(disk).filePath(QStringLiteral("r"));
    QCOMPARE(cli({QStringLiteral("create"), dir}).status, 0);
    const QString failure =
        runTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk});
    if (!failure.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the file system cannot be made read-only: ") + failure));

    const QString input = m_env->path(QStringLiteral("input.csv"));
    generateRelations(input, 2000);
    const CliRun r = cli({QStringLiteral("import"), dir, input});
    QCOMPARE(r.status, 1);
    const QString all = r.out + r.err;
    QVERIFY2(all.count(QStringLiteral("readonly database")) == 1, qPrintable(all));
    QVERIFY2(r.err.startsWith(QStringLiteral("Processing stopped - attempt to write a readonly database - ") +
                              QDir::toNativeSeparators(Engine::DatabaseFileIn(dir))),
             qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Finished importing 0 records from 1 files")), qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestCliStorageFaults)
#include "tst_CliStorageFaults.moc"
