#include "base/Paths.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QtTest>

class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void fileNameFromEntity_data();
    void fileNameFromEntity();
    void namesOfOneRun();
    void expandEnvVars();
    void findFilesSkipsDotEntries();
    void uniqueTempFileName();
    void fileDateTime();
    void localFileSystemTypes_data();
    void localFileSystemTypes();
};

void TestPaths::expandEnvVars()
{
    qputenv("QV_TEST_VAR", "/opt/x");
    QCOMPARE(ExpandEnvVars(QStringLiteral("%QV_TEST_VAR%/a")), QStringLiteral("/opt/x/a"));
    QCOMPARE(ExpandEnvVars(QStringLiteral("%QV_NO_SUCH_VAR%/a")), QStringLiteral("%QV_NO_SUCH_VAR%/a"));
    qputenv("APPDATA", "/home/u/appdata");
    QCOMPARE(ExpandEnvVars(QStringLiteral("%APPDATA%/Ombrix")), QStringLiteral("/home/u/appdata/Ombrix"));
    qunsetenv("APPDATA");
    const QString mapped = ExpandEnvVars(QStringLiteral("%APPDATA%/Ombrix"));
    QVERIFY2(!mapped.contains(QLatin1Char('%')) && mapped.endsWith(QStringLiteral("/Ombrix")),
             qPrintable(mapped));
    QCOMPARE(NativePath(QStringLiteral("%APPDATA%\\Ombrix\\Quorvane\\")),
             QStringLiteral("%APPDATA%/Ombrix/Quorvane/"));
}

void TestPaths::findFilesSkipsDotEntries()
{
    TestEnv env;
    env.writeFile(QStringLiteral("lib/a.cbl"), QStringLiteral("x"));
    env.writeFile(QStringLiteral("lib/deep/b.cpy"), QStringLiteral("x"));
    env.writeFile(QStringLiteral("lib/.git/c.cbl"), QStringLiteral("x"));
    env.writeFile(QStringLiteral("lib/.hidden"), QStringLiteral("x"));
    QStringList all;
    FindFiles(env.path(), QStringLiteral("lib"), QStringLiteral("*.*"), all);
    all.sort();
    QCOMPARE(all, (QStringList{env.path(QStringLiteral("lib/a.cbl")),
                               env.path(QStringLiteral("lib/deep/b.cpy"))}));
    QStringList cpy;
    FindFiles(env.path(QStringLiteral("lib")), QString(), QStringLiteral("*.cpy;txt"), cpy);
    QCOMPARE(cpy, QStringList{env.path(QStringLiteral("lib/deep/b.cpy"))});
}

void TestPaths::uniqueTempFileName()
{
    const QString a = UniqueTempFileName(QStringLiteral(".tmp"));
    QVERIFY(QFileInfo(a).fileName().startsWith(QLatin1Char('~')));
    QVERIFY(a.endsWith(QStringLiteral(".tmp")));
    QVERIFY(QFileInfo(a).isAbsolute());
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(QFileInfo(TempFilePath(QStringLiteral("x.txt"))).dir(), QDir(QDir::tempPath()));
}

void TestPaths::fileDateTime()
{
    TestEnv env;
    QVERIFY(!FileDateTime(env.path(QStringLiteral("none"))).isValid());
    const QString f = env.writeFile(QStringLiteral("f.txt"), QStringLiteral("x"));
    QVERIFY(FileDateTime(f).isValid());
    QVERIFY(qAbs(FileDateTime(f).secsTo(QDateTime::currentDateTime())) < 60);
}

void TestPaths::localFileSystemTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("local");
    QTest::newRow("ext4") << "ext4" << true;
    QTest::newRow("tmpfs") << "tmpfs" << true;
    QTest::newRow("nfs4") << "nfs4" << false;
    QTest::newRow("cifs") << "cifs" << false;
    QTest::newRow("9p") << "9p" << false;
    QTest::newRow("sshfs") << "fuse.sshfs" << false;
    QTest::newRow("local fuse") << "fuse.encfs" << true;
    QTest::newRow("optical") << "iso9660" << false;
}

void TestPaths::localFileSystemTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, local);
    QCOMPARE(IsLocalFileSystemType(type), local);
}

void TestPaths::fileNameFromEntity_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "ACCT0100"
                           << "ACCT0100";
    QTest::newRow("slashes and backslashes") << "dir/sub\\name.v2"
                                             << "dir_sub_name.v2";
    QTest::newRow("angle brackets") << "List<T>"
                                    << "List(T)";
    QTest::newRow("characters file systems refuse") << "a:b*c?d\"e|f"
                                                    << "a_b_c_d_e_f";
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01"
                                                          "c\x7f")
                                        << "a_b_c_";
    QTest::newRow("dots, blanks and quotes stay") << "O'NEIL .v2"
                                                  << "O'NEIL .v2";
}

void TestPaths::fileNameFromEntity()
{
    QFETCH(QString, name);
    QTEST(FileNameFromEntity(name), "file");
}

void TestPaths::namesOfOneRun()
{
    FileNameSet names;
    QStringList given;
    for (const char* entity : {"a/b", "a_b", "c", "A\\B", "a_b_2"})
        given << names.Take(FileNameFromEntity(QString::fromLatin1(entity)));
    QCOMPARE(given, (QStringList{"a_b", "a_b_2", "c", "A_B_3", "a_b_2_2"}));
    names.Clear(); // a new run starts afresh
    QCOMPARE(names.Take(QStringLiteral("a_b")), QStringLiteral("a_b"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_Paths.moc"
