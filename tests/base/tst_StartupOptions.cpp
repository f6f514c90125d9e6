/*
 * Checks how command line arguments become a TStartupOptions, what registering the job file type
 * writes, and what a desktop launcher file holds. The parse test builds a repository directory and
 * two job files, puts their paths into the placeholder arguments of its row and compares the
 * fields Parse gives back. The registration and launcher tests call the code and then read the
 * written files again, the launcher ones through ReadKey and SplitExecLine. Each test makes a
 * TestEnv of its own and takes its paths from it.
 */
#include "base/DesktopLauncher.h"
#include "base/FileTypeRegistration.h"
#include "base/QuorvaneErrors.h"
#include "base/StartupOptions.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// QtTest runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the slot of the same name without that ending.
class tst_StartupOptions : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void relativeValueResolvesAgainstCurrentDirectory();
    void registerWritesJobFileType();
    void launcher_data();
    void launcher();
    void launcherReplacesExisting();
    void launcherUnwritableNamesFile();
};

// Arguments use the placeholders <repo> (an existing repository directory), <tmp> (the test
// directory) and <job>/<JOB> (job files naming <repo>).
void tst_StartupOptions::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("registerType");
    QTest::addColumn<bool>("jobGiven");
    QTest::addColumn<QString>("expectedDir"); // "" for none

    QTest::newRow("none") << QStringList{} << false << false << "";
    // A path to the database file stands for the directory that holds it, so
    // <repo>/QuorvaneBaseDB.DB gives <repo>.
    QTest::newRow("-DB=file") << QStringList{"-DB=<repo>/QuorvaneBaseDB.DB"} << false << false << "<repo>";
    QTest::newRow("-DataBase dir, next arg")
        << QStringList{"-DataBase", "<repo>"} << false << false << "<repo>";
    QTest::newRow("-db= any case") << QStringList{"-db=<repo>"} << false << false << "<repo>";
    QTest::newRow("single directory") << QStringList{"<repo>"} << false << false << "<repo>";
    QTest::newRow("single directory, trailing sep") << QStringList{"<repo>/"} << false << false << "<repo>";
    QTest::newRow("missing directory ignored") << QStringList{"-DB=<tmp>/nowhere"} << false << false << "";
    QTest::newRow("missing single argument") << QStringList{"<tmp>/nowhere"} << false << false << "";
    QTest::newRow("empty value ignored") << QStringList{"-DB="} << false << false << "";
    QTest::newRow("-PrJob job") << QStringList{"-PrJob", "<job>"} << false << true << "<repo>";
    QTest::newRow("-ProjectJobDefinition=job")
        << QStringList{"-ProjectJobDefinition=<job>"} << false << true << "<repo>";
    // The directory given by -DB exists too, so <repo> can only have come from the job file.
    QTest::newRow("job wins over -DB")
        << QStringList{"-PrJob", "<job>", "-DB=<tmp>"} << false << true << "<repo>";
    // Y.QUORVANE holds a valid key, so it is the case of the extension alone that makes the job
    // count as not given.
    QTest::newRow("upper-case extension ignored") << QStringList{"-PrJob", "<JOB>"} << false << false << "";
    QTest::newRow("ignored job falls back to -DB")
        << QStringList{"-PrJob", "<JOB>", "-DB=<repo>"} << false << false << "<repo>";
    QTest::newRow("missing job ignored")
        << QStringList{"-PrJob", "<tmp>/gone.Quorvane"} << false << false << "";
    QTest::newRow("-Register") << QStringList{"-Register"} << true << false << "";
    // A trailing minus leaves the type unregistered, while a trailing plus and the bare switch ask
    // for it.
    QTest::newRow("-Register-") << QStringList{"-Register-"} << false << false << "";
    QTest::newRow("-shell+") << QStringList{"-shell+"} << true << false << "";
    QTest::newRow("-SHELL- with -DB") << QStringList{"-SHELL-", "-DB=<repo>"} << false << false << "<repo>";
    QTest::newRow("-DB=server URL") << QStringList{"-DB=postgresql://ann@db.example:5433/team?schema=q"}
                                    << false << false << "postgresql://ann@db.example:5433/team?schema=q";
    // The blanks round the value go and its letters keep their case; a server URL is not dropped
    // for want of such a directory.
    QTest::newRow("-DataBase postgres URL, any case")
        << QStringList{"-DataBase", " POSTGRES://db.example/team "} << false << false
        << "POSTGRES://db.example/team";
}

void tst_StartupOptions::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, registerType);
    QFETCH(bool, jobGiven);
    QFETCH(QString, expectedDir);

    TestEnv env;
    const QString repo = env.path("repos/One");
    // Parse ignores directories and job files that do not exist, so all of them have to be there
    // before it runs.
    QVERIFY(QDir().mkpath(repo));
    env.writeBytes("repos/One/QuorvaneBaseDB.DB", "x");
    // The key stands in lower case below a comment line, so the <job> rows also cover its case and
    // its place in the file.
    const QString job =
        env.writeFile("X.Quorvane", "; a job\r\ncommandlinedbdir=" + repo + "\r\nOther=1\r\n");
    const QString JOB = env.writeFile("Y.QUORVANE", "CommandLineDbDir=" + repo + "\r\n");

    for (QString& a : args) {
        // QString::replace minds the case by default, which keeps <job> and <JOB> apart.
        a.replace("<repo>", repo).replace("<tmp>", env.path()).replace("<job>", job).replace("<JOB>", JOB);
    }
    expectedDir.replace("<repo>", QDir::toNativeSeparators(repo));

    const TStartupOptions o = StartupOptions::Parse(args);
    QCOMPARE(o.RegisterFileType, registerType);
    QCOMPARE(o.JobGiven, jobGiven);
    QCOMPARE(o.CommandLineDbDir, expectedDir);
    QCOMPARE(o.UseCommandLineDatabase, !expectedDir.isEmpty());
}

void tst_StartupOptions::relativeValueResolvesAgainstCurrentDirectory()
{
    TestEnv env;
    QVERIFY(QDir().mkpath(env.path("work/R")));
    // The current directory belongs to the whole process. It is put back before the comparison
    // because a failed QCOMPARE leaves the function at once, and later tests would then start in
    // this test's directory.
    const QString before = QDir::currentPath();
    QDir::setCurrent(env.path("work"));
    const TStartupOptions o = StartupOptions::Parse({"-DB=R"});
    QDir::setCurrent(before);
    QCOMPARE(o.CommandLineDbDir, QDir::toNativeSeparators(env.path("work/R")));
}

void tst_StartupOptions::registerWritesJobFileType()
{
    TestEnv env;
    const QString program = env.path("bin/quorvane");
    QVERIFY(StartupOptions::RegisterJobFileType(program));

    const QString mime = MimeTypeForTypeName("QX Quorvane Job Definition");
    // The entry is named after the MIME type without its "application/x-", followed by
    // "-open.desktop".
    QFile entry(RegistrationDataDir() + "/applications/" + mime.mid(QStringLiteral("application/x-").size()) +
                "-open.desktop");
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
    const QString text = QString::fromUtf8(entry.readAll());
    // The program path is quoted but %f stays outside the quotes, since desktop entries do not
    // allow a field code inside a quoted argument.
    QVERIFY2(text.contains("Exec=\"" + program + "\" -PrJob %f"), qPrintable(text));
    QVERIFY(text.contains("Name=Start job"));
    QVERIFY(text.contains("MimeType=" + mime + ";"));

    QDir packages(RegistrationDataDir() + "/mime/packages");
    const QStringList xml = packages.entryList({"*.xml"});
    // Besides ruling out a second package, this makes first() below valid, which needs a list that
    // is not empty.
    QCOMPARE(xml.size(), 1);
    QFile pkg(packages.filePath(xml.first()));
    QVERIFY(pkg.open(QIODevice::ReadOnly));
    const QString p = QString::fromUtf8(pkg.readAll());
    QVERIFY2(p.contains("pattern=\"*.Quorvane\""), qPrintable(p));
    QVERIFY(p.contains("QX Quorvane Job Definition"));
}

void tst_StartupOptions::launcher_data()
{
    QTest::addColumn<QString>("repoRelative");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "Repos/One"
                           << "One";
    QTest::newRow("trailing separator") << "Repos/One/"
                                        << "One";
    QTest::newRow("blanks") << "My Repos/Big One"
                            << "Big One";
    // These characters are special inside a quoted Exec argument, and % starts a field code there.
    // The name must keep them as they are while the Exec line escapes them.
    QTest::newRow("shell characters") << "R/a$b`c\"d\\e%f"
                                      << "a$b`c\"d\\e%f";
}

void tst_StartupOptions::launcher()
{
    QFETCH(QString, repoRelative);
    QFETCH(QString, name);

    TestEnv env;
    const QString desktop = env.path("Desktop");
    const QString program = env.path("bin dir/quorvane");
    const QString repo = env.path(repoRelative);

    const QString path = DesktopLauncher::Write(desktop, program, repo);
    QCOMPARE(path, QDir(desktop).filePath("Quorvane Repository " + name + ".desktop"));
    QVERIFY(QFileInfo(path).isExecutable());
    QCOMPARE(DesktopLauncher::ReadKey(path, "Name"), "Quorvane Repository " + name);
    QCOMPARE(DesktopLauncher::ReadKey(path, "Comment"), "Quorvane job " + name);
    QCOMPARE(DesktopLauncher::ReadKey(path, "Path"), env.path("bin dir"));

    // Write gets the path with its trailing separator, but the launcher has to hold it without:
    // "Repos/One/" is expected as a path ending in "Repos/One".
    QString dir = QDir::toNativeSeparators(repo);
    while (dir.endsWith(QDir::separator()))
        dir.chop(1);
    // The folder "bin dir" and the row "blanks" put spaces into both arguments, so exactly two
    // parts come back only if the quoting holds.
    const QStringList argv = DesktopLauncher::SplitExecLine(DesktopLauncher::ReadKey(path, "Exec"));
    QCOMPARE(argv, (QStringList{program, "-DB=" + dir}));
}

void tst_StartupOptions::launcherReplacesExisting()
{
    TestEnv env;
    const QString desktop = env.path("Desktop");
    const QString first = DesktopLauncher::Write(desktop, "/a/quorvane", env.path("x/One"));
    // Two repositories whose last folder is One share one launcher name, so the second call must
    // overwrite the first file and not add another.
    const QString second = DesktopLauncher::Write(desktop, "/b/quorvane", env.path("y/One"));
    QCOMPARE(second, first);
    QCOMPARE(QDir(desktop).entryList(QDir::Files).size(), 1);
    // value(0) gives an empty string for an empty list, so a missing Exec line fails the
    // comparison instead of stopping the program.
    QCOMPARE(DesktopLauncher::SplitExecLine(DesktopLauncher::ReadKey(second, "Exec")).value(0),
             "/b/quorvane");
}

void tst_StartupOptions::launcherUnwritableNamesFile()
{
    TestEnv env;
    // A file where the desktop directory should be.
    const QString notDir = env.writeFile("Desktop", "x");
    try {
        // The error has to name the path, so that a user can tell which place could not be
        // written.
        DesktopLauncher::Write(notDir, "/a/quorvane", env.path("One"));
        QFAIL("no error");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(notDir), qPrintable(e.message()));
    }
}

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_StartupOptions)
#include "tst_StartupOptions.moc"
