/*
 * Starts the built program as a child process inside a TestEnv directory and judges it by what it
 * leaves on disk or prints. runUntil() places the program there, points its home and XDG paths
 * into that directory and polls a condition; the two start tests pass lambdas that look at the
 * repository file and the settings the child writes. Starts within one test share the same home,
 * so the second meets the state of the first. The help test launches the process itself, because
 * runUntil() accepts only a program that keeps running.
 */
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

// The built program started as a user starts it (offscreen): its own copy with the creation
// script beside it, a fresh home directory, and then the state it leaves behind.
class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void firstStartBuildsTheDefaultRepository();
    void commandLineRepositoryIsOpenedAndRemembered();
    void helpPrintsTheOptionsAndEnds_data();
    void helpPrintsTheOptionsAndEnds();

private:
    // Starts the program, waits until until() holds (or 60 s), then ends it.
    bool runUntil(TestEnv& env, const QStringList& args, const std::function<bool()>& until);
    // Has to agree with the XDG_CONFIG_HOME given to the child in runUntil(); otherwise the tests
    // would poll a file the child does not write.
    QString settingsFile(TestEnv& env) const
    {
        return env.path(QStringLiteral("home/.config/Ombrix/Quorvane.conf"));
    }
};

bool TestProgramStart::runUntil(TestEnv& env, const QStringList& args, const std::function<bool()>& until)
{
    const QString bin = env.path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString program = QDir(bin).filePath(QStringLiteral("quorvane"));
    // Copied on the first call for an environment only. A second start in the same test reuses the
    // program and whatever the first start wrote beside it.
    if (!QFile::exists(program)) {
        QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("quorvane")), program);
        QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("Quorvane.scr")),
                    QDir(bin).filePath(QStringLiteral("Quorvane.scr")));
    }
    // The child inherits the caller's environment, so the paths that could lead to the real user's
    // data are replaced or removed one by one.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), env.path(QStringLiteral("home")));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.path(QStringLiteral("home/.config")));
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.path(QStringLiteral("home/.local/share")));
    e.remove(QStringLiteral("APPDATA"));
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    // waitForFinished(200) is both the polling pause and the way QProcess notices an exit here, as
    // no event loop runs. The condition is checked after each pause, so it is also tested once
    // more when the child has just ended.
    while (!reached && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
        p.waitForFinished(200);
        reached = until();
    }
    // Taken before terminate(), since afterwards the state could no longer tell a program that
    // ended by itself from one ended here.
    const bool stillRunning = p.state() == QProcess::Running;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    // The program is a window: it runs until it is closed, it never ends by itself.
    return reached && stillRunning;
}

void TestProgramStart::firstStartBuildsTheDefaultRepository()
{
    TestEnv env;
    const QString repository =
        env.path(QStringLiteral("home/.local/share/Ombrix/Quorvane/QuorvaneDB_01/QuorvaneBaseDB.DB"));
    // Each poll makes a new QSettings, which reads the file again and so sees what the other
    // process has written since. The date is required besides the database file, because the file
    // can exist before the start-up is complete.
    const auto installed = [&] {
        QSettings s(settingsFile(env), QSettings::IniFormat);
        return QFile::exists(repository) &&
               !s.value(QStringLiteral("LocationInfo/InstallationDate")).toString().isEmpty();
    };
    QVERIFY(runUntil(env, {}, installed));
    QSettings s(settingsFile(env), QSettings::IniFormat);
    QVERIFY(
        s.value(QStringLiteral("LocationInfo/DBPath")).toString().contains(QStringLiteral("QuorvaneDB_01")));
    QVERIFY(!s.value(QStringLiteral("LocationInfo/ProgramVersion")).toString().isEmpty());
    // The configuration file is written beside the program with its default text.
    QFile ini(env.path(QStringLiteral("bin/Quorvane.INI")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("DBBlockSize=1024\r\nMaxNumberOfRelations=262144\r\n"));
}

void TestProgramStart::commandLineRepositoryIsOpenedAndRemembered()
{
    TestEnv env;
    // The first start builds the default repository; the second names another one. The
    // program writes settings it reads as empty keys, so the date counts once it has a value.
    const QString built = env.path(QStringLiteral("home/.local/share/Ombrix/Quorvane/QuorvaneDB_01"));
    QVERIFY(runUntil(env, {}, [&] {
        return QFile::exists(QDir(built).filePath(QStringLiteral("QuorvaneBaseDB.DB"))) &&
               !QSettings(settingsFile(env), QSettings::IniFormat)
                    .value(QStringLiteral("LocationInfo/InstallationDate"))
                    .toString()
                    .isEmpty();
    }));
    const QString other = env.path(QStringLiteral("other"));
    QDir().mkpath(other);
    // The program was ended, not closed: its last writes may still be in the write-ahead log.
    for (const QString& name : {QStringLiteral("QuorvaneBaseDB.DB"), QStringLiteral("QuorvaneBaseDB.DB-wal")})
        if (QFile::exists(QDir(built).filePath(name)))
            QVERIFY2(QFile::copy(QDir(built).filePath(name), QDir(other).filePath(name)), qPrintable(name));
    QVERIFY(QFile::exists(QDir(other).filePath(QStringLiteral("QuorvaneBaseDB.DB"))));
    // Emptied so that only the second start can make remembered() true. The temporary QSettings
    // writes the file when it is destroyed at the end of the statement, before the child starts.
    QSettings(settingsFile(env), QSettings::IniFormat)
        .setValue(QStringLiteral("LocationInfo/DBPath"), QString());
    // The option names the database file while the setting holds its directory. cleanPath() on
    // both sides keeps a trailing slash from mattering.
    const auto remembered = [&] {
        return QDir::cleanPath(QSettings(settingsFile(env), QSettings::IniFormat)
                                   .value(QStringLiteral("LocationInfo/DBPath"))
                                   .toString()) == QDir::cleanPath(other);
    };
    QVERIFY(runUntil(env,
                     {QStringLiteral("-DB=") + QDir(other).filePath(QStringLiteral("QuorvaneBaseDB.DB"))},
                     remembered));
}

void TestProgramStart::helpPrintsTheOptionsAndEnds_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
    QTest::newRow("-?") << "-?";
}

void TestProgramStart::helpPrintsTheOptionsAndEnds()
{
    QFETCH(QString, option);
    TestEnv env;
    const QString bin = env.path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString program = QDir(bin).filePath(QStringLiteral("quorvane"));
    // Each data row has its own TestEnv, so the program is never there already and a failed copy
    // is a real failure.
    QVERIFY(QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("quorvane")), program));
    QVERIFY(QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("Quorvane.scr")),
                        QDir(bin).filePath(QStringLiteral("Quorvane.scr"))));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), env.path(QStringLiteral("home")));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.path(QStringLiteral("home/.config")));
    e.insert(QStringLiteral("XDG_DATA_HOME"), env.path(QStringLiteral("home/.local/share")));
    // No display at all: the help needs none.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // With the xcb plugin and no display, creating a GUI application aborts the process. The help
    // must therefore be printed before that point, or the exit status check below fails.
    e.remove(QStringLiteral("DISPLAY"));
    e.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(program, {option});
    QVERIFY(p.waitForStarted(10000));
    const bool ended = p.waitForFinished(20000);
    // The child is killed before the verdict, because a failing QVERIFY2 returns at once and would
    // leave it running.
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    QVERIFY2(ended, "the program kept running");
    // Checked first, as an exit code means something only after a normal exit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The channels are not merged here, so text sent to standard error would not count as help
    // output.
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char* shown : {"Usage: quorvane", "-DB=DIR", "-PrJob FILE", "-Register", "--help"})
        QVERIFY2(out.contains(QLatin1String(shown)), qPrintable(out));
    // Nothing was read or made: no settings, no repository, no configuration file.
    QVERIFY(!QFile::exists(settingsFile(env)));
    QVERIFY(!QDir(env.path(QStringLiteral("home/.local/share/Ombrix"))).exists());
    QVERIFY(!QFile::exists(QDir(bin).filePath(QStringLiteral("Quorvane.INI"))));
}

// The test itself needs no GUI application; only the child processes do.
QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_ProgramStart.moc"
