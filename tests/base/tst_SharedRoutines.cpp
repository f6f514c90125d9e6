#include "base/CommandLineSwitches.h"
#include "base/Digest.h"
#include "base/FileTypeRegistration.h"
#include "base/IncludeExpander.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "base/VersionRecord.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QtTest>

class TestSharedRoutines : public QObject
{
    Q_OBJECT

private slots:
    void textSplitting_data();
    void textSplitting();
    void trimAndStarts();
    void collapseSpaces_data();
    void collapseSpaces();
    void utf8ToAnsi_data();
    void utf8ToAnsi();
    void parseBool_data();
    void parseBool();
    void parseBoolRejectsNamingValue();
    void switchGiven_data();
    void switchGiven();
    void optionValue_data();
    void optionValue();
    void settingsStore();
    void expandIncludes();
    void expandIncludesTooDeep();
    void expandIncludesMissingFileNamed();
    void scrambleTwiceRestores();
    void md5_data();
    void md5();
    void expandEnvVars();
    void findFilesSkipsDotEntries();
    void uniqueTempFileName();
    void fileDateTime();
    void localFileSystemTypes_data();
    void localFileSystemTypes();
    void registrationWritesXdgFiles();
    void registrationFailsOnUnwritableDir();
    void versionInfo();
};

void TestSharedRoutines::textSplitting_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("beforeFirst");
    QTest::addColumn<QString>("afterFirst");
    QTest::addColumn<QString>("beforeLast");
    QTest::addColumn<QString>("afterLast");
    QTest::newRow("absent") << "abc"
                            << ":"
                            << "abc"
                            << ""
                            << "abc"
                            << "";
    QTest::newRow("three parts") << "a:b:c"
                                 << ":"
                                 << "a"
                                 << "b:c"
                                 << "a:b"
                                 << "c";
    QTest::newRow("empty sep") << "a:b"
                               << ""
                               << "a:b"
                               << ""
                               << "a:b"
                               << "";
    QTest::newRow("long sep") << "x->y->z"
                              << "->"
                              << "x"
                              << "y->z"
                              << "x->y"
                              << "z";
    QTest::newRow("sep at end") << "ab:"
                                << ":"
                                << "ab"
                                << ""
                                << "ab"
                                << "";
}

void TestSharedRoutines::textSplitting()
{
    QFETCH(QString, s);
    QFETCH(QString, sep);
    QFETCH(QString, beforeFirst);
    QFETCH(QString, afterFirst);
    QFETCH(QString, beforeLast);
    QFETCH(QString, afterLast);
    QCOMPARE(TextBeforeFirst(s, sep), beforeFirst);
    QCOMPARE(TextAfterFirst(s, sep), afterFirst);
    QCOMPARE(TextBeforeLast(s, sep), beforeLast);
    QCOMPARE(TextAfterLast(s, sep), afterLast);
}

void TestSharedRoutines::trimAndStarts()
{
    QCOMPARE(TrimSet(QStringLiteral("\t\r\n  a b \x01\x1f ")), QStringLiteral("a b"));
    QCOMPARE(TrimSet(QStringLiteral("   ")), QString());
    QVERIFY(StartsWith(QStringLiteral("ab"), QStringLiteral("abc")));
    QVERIFY(!StartsWith(QStringLiteral("AB"), QStringLiteral("abc")));
    QVERIFY(!StartsWith(QStringLiteral("abcd"), QStringLiteral("abc")));
    QVERIFY(StartsWithText(QStringLiteral("AB"), QStringLiteral("abc")));
}

void TestSharedRoutines::collapseSpaces_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<bool>("dropAll");
    QTest::addColumn<QString>("expected");
    QTest::newRow("runs to one blank") << "  a   b  "
                                       << "" << false << "a b ";
    QTest::newRow("drop all") << "  a   b  "
                              << "" << true << "ab";
    QTest::newRow("controls count as blanks") << "a\r\n\tb"
                                              << "" << false << "a b";
    QTest::newRow("quoted kept") << "x  =  \"a   b\"  y"
                                 << "\"" << false << "x = \"a   b\" y";
    QTest::newRow("quoted kept, drop all") << "x = \"a  b\" y"
                                           << "\"" << true << "x=\"a  b\"y";
    QTest::newRow("empty") << ""
                           << "\"" << false << "";
}

void TestSharedRoutines::collapseSpaces()
{
    QFETCH(QString, s);
    QFETCH(QString, quotes);
    QFETCH(bool, dropAll);
    QFETCH(QString, expected);
    QCOMPARE(CollapseSpaces(s, quotes, dropAll), expected);
}

void TestSharedRoutines::utf8ToAnsi_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("ascii unchanged") << QByteArray("plain text") << QByteArray("plain text");
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << QByteArray("\xE9");
    QTest::newRow("euro sign") << QByteArray("\xE2\x82\xAC") << QByteArray("\xF5");
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << QByteArray("a\x80z");
    QTest::newRow("cut short by ascii") << QByteArray("\xC3z") << QByteArray("\xC3z");
    QTest::newRow("cut off by the end") << QByteArray("ab\xE2\x82") << QByteArray("ab\xE2");
    QTest::newRow("four bytes give 0") << QByteArray("a\xF0\x9F\x98\x80z") << QByteArray("a\0z", 3);
}

void TestSharedRoutines::utf8ToAnsi()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(Utf8ToAnsi(in), out);
}

void TestSharedRoutines::parseBool_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("expected");
    for (const char* t : {"J", "j", "Y", "y", "I", "true", "TRUE", "True"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    for (const char* f : {"N", "n", "false", "FALSE", ""})
        QTest::newRow(*f ? f : "empty") << QString::fromLatin1(f) << false;
}

void TestSharedRoutines::parseBool()
{
    QFETCH(QString, s);
    QFETCH(bool, expected);
    QCOMPARE(ParseBool(s), expected);
}

void TestSharedRoutines::parseBoolRejectsNamingValue()
{
    for (const QString& bad : {QStringLiteral("x"), QStringLiteral("yes"), QStringLiteral(" J")}) {
        try {
            ParseBool(bad);
            QFAIL("no error raised");
        } catch (const EQuorvaneError& e) {
            QCOMPARE(e.message(), bad + QStringLiteral(" is not valid boolean value (Y,J,I,N,True,False)"));
        }
    }
}

void TestSharedRoutines::switchGiven_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    QTest::newRow("short with plus") << QStringList{"-SHELL+"} << false << true;
    QTest::newRow("long with minus") << QStringList{"-register-"} << true << false;
    QTest::newRow("none gives default") << QStringList{} << false << false;
    QTest::newRow("none gives default true") << QStringList{} << true << true;
    QTest::newRow("bare name") << QStringList{"x", "-Register"} << false << true;
    QTest::newRow("value part ignored") << QStringList{"-shell=whatever"} << false << true;
    QTest::newRow("other switch") << QStringList{"-Registered"} << false << false;
}

void TestSharedRoutines::switchGiven()
{
    QFETCH(QStringList, args);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(SwitchGiven(QStringLiteral("-Register:-Shell"), defaultValue, args), expected);
    // The leading dash may be left out of the names.
    QCOMPARE(SwitchGiven(QStringLiteral("Register:Shell"), defaultValue, args), expected);
}

void TestSharedRoutines::optionValue_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    const QString db = QStringLiteral("-DataBase:-DB:default");
    QTest::newRow("next argument") << db << QStringList{"-db", "/r/one"} << true << "/r/one";
    QTest::newRow("after equals") << db << QStringList{"-DB=/r/one"} << true << "/r/one";
    QTest::newRow("long after equals") << db << QStringList{"-database=/r/x=y"} << true << "/r/x=y";
    QTest::newRow("single argument") << db << QStringList{"/r/one"} << true << "/r/one";
    QTest::newRow("next is a switch") << db << QStringList{"-db", "-x"} << false << "";
    QTest::newRow("single with equals") << db << QStringList{"a=b"} << false << "";
    QTest::newRow("no default: single ignored")
        << "-PrJob:-ProjectJobDefinition" << QStringList{"/j.Quorvane"} << false << "";
    QTest::newRow("job next") << "-ProjectJobDefinition:-PrJob" << QStringList{"-PRJOB", "/j.Quorvane"}
                              << true << "/j.Quorvane";
}

void TestSharedRoutines::optionValue()
{
    QFETCH(QString, names);
    QFETCH(QStringList, args);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QString got;
    QCOMPARE(OptionValue(names, got, args), found);
    if (found)
        QCOMPARE(got, value);
}

void TestSharedRoutines::settingsStore()
{
    TestEnv env;
    SetSettingsSection(QStringLiteral("LocationInfo"));
    QCOMPARE(ReadSetting(QStringLiteral("DBPath")), QString());
    WriteSetting(QStringLiteral("DBPath"), QStringLiteral("/repo/one"));
    QCOMPARE(ReadSetting(QStringLiteral("DBPath")), QStringLiteral("/repo/one"));

    // An absent value takes the default, which is stored.
    QCOMPARE(ReadSettingDefault(QStringLiteral("X"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    WriteSetting(QStringLiteral("X"), QString());
    QCOMPARE(ReadSettingDefault(QStringLiteral("X"), QStringLiteral("again")), QStringLiteral("again"));
    QCOMPARE(ReadSetting(QStringLiteral("X")), QStringLiteral("again"));

    QCOMPARE(ReadSettingBool(QStringLiteral("B"), true), true);
    QCOMPARE(ReadSetting(QStringLiteral("B")), QStringLiteral("1")); // stored as "1"
    WriteSettingBool(QStringLiteral("B"), false);
    QCOMPARE(ReadSettingBool(QStringLiteral("B"), true), false);
    WriteSetting(QStringLiteral("B"), QStringLiteral("yes")); // only "1" is true
    QCOMPARE(ReadSettingBool(QStringLiteral("B"), true), false);

    QCOMPARE(ReadSettingInt(QStringLiteral("TreeIndent"), 19), 19);
    WriteSettingInt(QStringLiteral("TreeIndent"), 33);
    QCOMPARE(ReadSettingInt(QStringLiteral("TreeIndent"), 19), 33);
    WriteSetting(QStringLiteral("TreeIndent"), QStringLiteral("abc"));
    QCOMPARE(ReadSettingInt(QStringLiteral("TreeIndent"), 19), 19);

    // The values live in the store pointed at, under the section.
    QFile ini(env.settingsFile());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("[LocationInfo]"));
    QVERIFY(text.contains("/repo/one"));
}

void TestSharedRoutines::expandIncludes()
{
    TestEnv env;
    env.writeFile(QStringLiteral("sub/b.sql"), QStringLiteral("b1\ninput c.sql ;\nb2\n"));
    env.writeFile(QStringLiteral("sub/c.sql"), QStringLiteral("c1\n"));
    const QString main = env.writeFile(QStringLiteral("a.sql"),
                                       QStringLiteral("a1\n#INCLUDE   sub/b.sql  \ninput x.sql\na2\n"));
    QString text;
    QTextStream out(&text);
    const int n = ExpandIncludes(main, out, 0);
    out.flush();
    const QString b = QDir(env.path()).filePath(QStringLiteral("sub/b.sql"));
    const QString c = QDir(env.path()).filePath(QStringLiteral("sub/c.sql"));
    const QString expected = QStringLiteral("a1\r\n"
                                            "/* inclusion from %1 follows */\r\n"
                                            "b1\r\n"
                                            "/* inclusion from %2 follows */\r\n"
                                            "c1\r\n"
                                            "/* End of inclusion from %2  */\r\n"
                                            "b2\r\n"
                                            "/* End of inclusion from %1  */\r\n"
                                            "input x.sql\r\n"
                                            "a2\r\n")
                                 .arg(b, c);
    QCOMPARE(text, expected);
    QCOMPARE(n, 10);
}

void TestSharedRoutines::expandIncludesTooDeep()
{
    TestEnv env;
    // f0 includes f1 ... f10 includes f11: expanding f11 runs at level 11.
    for (int i = 0; i <= 11; ++i)
        env.writeFile(QStringLiteral("f%1.sql").arg(i),
                      i < 11 ? QStringLiteral("#include f%1.sql\n").arg(i + 1) : QStringLiteral("last\n"));
    QString text;
    QTextStream out(&text);
    try {
        ExpandIncludes(env.path(QStringLiteral("f0.sql")), out, 0);
        QFAIL("no error raised");
    } catch (const EQuorvaneError& e) {
        QCOMPARE(e.message(), QStringLiteral("File inclusion level too high (11)"));
    }
    // Ten levels are fine.
    QString ok;
    QTextStream out2(&ok);
    QVERIFY(ExpandIncludes(env.path(QStringLiteral("f1.sql")), out2, 0) > 0);
}

void TestSharedRoutines::expandIncludesMissingFileNamed()
{
    TestEnv env;
    const QString main = env.writeFile(QStringLiteral("a.sql"), QStringLiteral("#include nowhere.sql\n"));
    QString text;
    QTextStream out(&text);
    try {
        ExpandIncludes(main, out, 0);
        QFAIL("no error raised");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("nowhere.sql")), qPrintable(e.message()));
    }
}

void TestSharedRoutines::scrambleTwiceRestores()
{
    QByteArray original("create table QuorvaneBaseDB (x char(4));\r\n", 43);
    QByteArray buffer = original;
    ScrambleBuffer(buffer, "QvK1");
    QCOMPARE(buffer.size() % 4, 0);
    QVERIFY(buffer.left(original.size()) != original);
    ScrambleBuffer(buffer, "QvK1");
    QCOMPARE(buffer.left(original.size()), original);
    QVERIFY(buffer.mid(original.size()).count('\0') == buffer.size() - original.size());

    // A short key fills the word with zero bytes: "A" only touches the first byte of a word.
    char raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ScrambleBuffer(raw, 8, "A");
    QCOMPARE(raw[0], char(1 ^ 'A'));
    QCOMPARE(raw[1], char(2));
    QCOMPARE(raw[4], char(5 ^ 'A'));
}

void TestSharedRoutines::md5_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << ""
                           << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc"
                         << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("utf8 bytes") << QString::fromUtf8("\xC3\xA9") << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
}

void TestSharedRoutines::md5()
{
    QFETCH(QString, s);
    QFETCH(QString, hex);
    QCOMPARE(Md5Hex(s), hex);
}

void TestSharedRoutines::expandEnvVars()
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

void TestSharedRoutines::findFilesSkipsDotEntries()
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

void TestSharedRoutines::uniqueTempFileName()
{
    const QString a = UniqueTempFileName(QStringLiteral(".tmp"));
    QVERIFY(QFileInfo(a).fileName().startsWith(QLatin1Char('~')));
    QVERIFY(a.endsWith(QStringLiteral(".tmp")));
    QVERIFY(QFileInfo(a).isAbsolute());
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(QFileInfo(TempFilePath(QStringLiteral("x.txt"))).dir(), QDir(QDir::tempPath()));
}

void TestSharedRoutines::fileDateTime()
{
    TestEnv env;
    QVERIFY(!FileDateTime(env.path(QStringLiteral("none"))).isValid());
    const QString f = env.writeFile(QStringLiteral("f.txt"), QStringLiteral("x"));
    QVERIFY(FileDateTime(f).isValid());
    QVERIFY(qAbs(FileDateTime(f).secsTo(QDateTime::currentDateTime())) < 60);
}

void TestSharedRoutines::localFileSystemTypes_data()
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

void TestSharedRoutines::localFileSystemTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, local);
    QCOMPARE(IsLocalFileSystemType(type), local);
}

void TestSharedRoutines::registrationWritesXdgFiles()
{
    TestEnv env;
    const QString type = QStringLiteral("QX Quorvane Job Definition");
    QVERIFY(RegisterFileType(QStringLiteral(".Quorvane"), type));
    QVERIFY(RegisterFileIcon(type, QStringLiteral("/opt/q/quorvane,0")));
    QVERIFY(RegisterShellVerb(type, QStringLiteral("Open"), QStringLiteral("Start job"),
                              QStringLiteral("\"/opt/q/quorvane\" -PrJob \"%1\"")));
    QFile pkg(env.path(QStringLiteral("xdg-data/mime/packages/qx-quorvane-job-definition.xml")));
    QVERIFY(pkg.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(pkg.readAll());
    QVERIFY(xml.contains(QStringLiteral("type=\"application/x-qx-quorvane-job-definition\"")));
    QVERIFY(xml.contains(QStringLiteral("<comment>QX Quorvane Job Definition</comment>")));
    QVERIFY(xml.contains(QStringLiteral("pattern=\"*.Quorvane\"")));
    QVERIFY(xml.contains(QStringLiteral("<icon name=\"/opt/q/quorvane\"/>")));

    QFile entry(env.path(QStringLiteral("xdg-data/applications/qx-quorvane-job-definition-open.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString desktop = QString::fromUtf8(entry.readAll());
    QVERIFY(desktop.contains(QStringLiteral("Name=Start job\n")));
    QVERIFY(desktop.contains(QStringLiteral("Exec=\"/opt/q/quorvane\" -PrJob %f\n")));
    QVERIFY(desktop.contains(QStringLiteral("MimeType=application/x-qx-quorvane-job-definition;\n")));

    // Registering again keeps one default entry.
    QVERIFY(
        RegisterShellVerb(type, QStringLiteral("Open"), QStringLiteral("Start job"), QStringLiteral("q %1")));
    QFile list(env.path(QStringLiteral("xdg-data/applications/mimeapps.list")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(list.readAll());
    QCOMPARE(lines.count(QStringLiteral("application/x-qx-quorvane-job-definition=")), 1);
}

void TestSharedRoutines::registrationFailsOnUnwritableDir()
{
    TestEnv env;
    // A plain file where the data directory should be: every routine reports failure.
    const QString blocker = env.writeFile(QStringLiteral("blocker"), QStringLiteral("x"));
    SetRegistrationDataDir(blocker);
    QVERIFY(!RegisterFileType(QStringLiteral(".Quorvane"), QStringLiteral("T")));
    QVERIFY(!RegisterFileIcon(QStringLiteral("T"), QStringLiteral("i,0")));
    QVERIFY(!RegisterShellVerb(QStringLiteral("T"), QStringLiteral("Open"), QStringLiteral("c"),
                               QStringLiteral("x")));
}

void TestSharedRoutines::versionInfo()
{
    QVERIFY(!VersionInfoValue(QStringLiteral("FileVersion")).isEmpty());
    QCOMPARE(VersionInfoValue(QStringLiteral("ProductName")), QStringLiteral("Quorvane"));
    QCOMPARE(VersionInfoValue(QStringLiteral("NoSuchValue")), QString());
}

QTEST_GUILESS_MAIN(TestSharedRoutines)
#include "tst_SharedRoutines.moc"
