#include "base/Configuration.h"
#include "base/QuorvaneErrors.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QtTest>

namespace {
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void missingFileWritesDefaultThenBlockSize();
    void secondStartRewritesNothing();
    void blockSizeRule_data();
    void blockSizeRule();
    void keys_data();
    void keys();
    void badValuesRaise_data();
    void badValuesRaise();
    void unwritableFileIsNoError();
    void fileNextToProgram();
};

void TestConfiguration::missingFileWritesDefaultThenBlockSize()
{
    TestEnv env;
    const QString ini = env.path(QStringLiteral("Quorvane.INI"));
    const Configuration c = Configuration::Load(ini);
    QStringList expected = Configuration::DefaultFileLines();
    QCOMPARE(expected.size(), 18);
    QCOMPARE(expected.last(), QStringLiteral(" "));
    expected << QStringLiteral("DBBlockSize=1024") << QStringLiteral("MaxNumberOfRelations=262144");
    QCOMPARE(readLines(ini), expected);
    QCOMPARE(c.DBBlockSize, 1024);
    QCOMPARE(c.TooManyRelations, 20);
    QCOMPARE(c.StatusBarOnPageTop, true); // the default file says J
    QCOMPARE(c.PDOXUSRLocation, QStringLiteral("*"));
    QCOMPARE(c.DefaultDatabase, QStringLiteral("%APPDATA%/Ombrix/Quorvane/QuorvaneDB_01/"));

    // The file ends each line with CR LF and has no byte-order mark.
    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith(";\r\n;Paradox acces control file placement\r\n"));
}

void TestConfiguration::secondStartRewritesNothing()
{
    TestEnv env;
    const QString ini = env.path(QStringLiteral("Quorvane.INI"));
    Configuration::Load(ini);
    const QDateTime before = QFileInfo(ini).lastModified();
    QFile::setPermissions(ini, QFile::ReadOwner); // any write attempt would now fail visibly
    const QStringList lines = readLines(ini);
    Configuration::Load(ini);
    QCOMPARE(readLines(ini), lines);
    QCOMPARE(QFileInfo(ini).lastModified(), before);
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
}

void TestConfiguration::blockSizeRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("300000 gives 2048")
        << "MaxNumberOfRelations=300000\nDBBlockSize=1024\n"
        << 2048 << QStringList{"MaxNumberOfRelations=524288", "DBBlockSize=2048"};
    QTest::newRow("ten million gives 32768, keys appended")
        << "MaxNumberOfRelations=10000000\n"
        << 32768 << QStringList{"MaxNumberOfRelations=9371648", "DBBlockSize=32768"};
    QTest::newRow("in step: unchanged")
        << "DBBlockSize=4096\nMaxNumberOfRelations=1114112\n"
        << 4096 << QStringList{"DBBlockSize=4096", "MaxNumberOfRelations=1114112"};
    QTest::newRow("room differs: rounded up")
        << "DBBlockSize=4096\nMaxNumberOfRelations=1000000\n"
        << 4096 << QStringList{"DBBlockSize=4096", "MaxNumberOfRelations=1114112"};
}

void TestConfiguration::blockSizeRule()
{
    QFETCH(QString, text);
    QFETCH(int, blockSize);
    QFETCH(QStringList, expected);
    TestEnv env;
    const QString ini = env.writeFile(QStringLiteral("Quorvane.INI"), text);
    const Configuration c = Configuration::Load(ini);
    QCOMPARE(c.DBBlockSize, blockSize);
    QCOMPARE(readLines(ini), expected);
}

void TestConfiguration::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("blanks around an integer") << "TooManyRelations= 7 "
                                              << "TooManyRelations"
                                              << "7";
    QTest::newRow("later duplicate ignored") << "TooManyRelations=20\nTooManyRelations=50"
                                             << "TooManyRelations"
                                             << "20";
    QTest::newRow("names without case") << "toomanyrelations=9"
                                        << "TooManyRelations"
                                        << "9";
    QTest::newRow("comment never matches") << ";TooManyRelations=9"
                                           << "TooManyRelations"
                                           << "20";
    QTest::newRow("one key keeps defaults") << "PDOXUSRLocation=*"
                                            << "AutoCloseImporter"
                                            << "true";
    QTest::newRow("one key keeps defaults 2") << "PDOXUSRLocation=*"
                                              << "MaxImpactSize"
                                              << "100";
    QTest::newRow("missing db default") << "PDOXUSRLocation=*"
                                        << "DefaultDatabase"
                                        << "%APPDATA%/Ombrix/Quorvane/QuorvaneDB_01/";
    QTest::newRow("empty bool keeps default") << "AutoCloseImporter="
                                              << "AutoCloseImporter"
                                              << "true";
    QTest::newRow("bool off") << "AutoCloseImporter=N"
                              << "AutoCloseImporter"
                              << "false";
    QTest::newRow("editor") << "ExternalEditor=kate <filename>"
                            << "ExternalEditor"
                            << "kate <filename>";
    QTest::newRow("status bar Y") << "StatusBarOnPageTop=Y"
                                  << "StatusBarOnPageTop"
                                  << "true";
    QTest::newRow("status bar true") << "StatusBarOnPageTop=TRUE"
                                     << "StatusBarOnPageTop"
                                     << "true";
    QTest::newRow("status bar empty") << "StatusBarOnPageTop="
                                      << "StatusBarOnPageTop"
                                      << "false";
    QTest::newRow("status bar missing") << "X=1"
                                        << "StatusBarOnPageTop"
                                        << "false";
    QTest::newRow("value with equals") << "ExternalEditor=ed a=b <filename>"
                                       << "ExternalEditor"
                                       << "ed a=b <filename>";
}

void TestConfiguration::keys()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const Configuration c = Configuration::FromLines(text.split(QLatin1Char('\n')));
    const QMap<QString, QString> got = {
        {"TooManyRelations", QString::number(c.TooManyRelations)},
        {"AutoCloseImporter", c.AutoCloseImporter ? "true" : "false"},
        {"MaxImpactSize", QString::number(c.MaxImpactSize)},
        {"DefaultDatabase", c.DefaultDatabase},
        {"ExternalEditor", c.ExternalEditor},
        {"StatusBarOnPageTop", c.StatusBarOnPageTop ? "true" : "false"},
    };
    QVERIFY(got.contains(key));
    QCOMPARE(got.value(key), value);
}

void TestConfiguration::badValuesRaise_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("integer") << "TooManyRelations=lots"
                             << "lots";
    QTest::newRow("negative") << "MaxImpactSize=-5"
                              << "-5";
    QTest::newRow("boolean") << "StatusBarOnPageTop=maybe"
                             << "maybe is not valid boolean value (Y,J,I,N,True,False)";
}

void TestConfiguration::badValuesRaise()
{
    QFETCH(QString, line);
    QFETCH(QString, messagePart);
    TestEnv env;
    const QString ini = env.writeFile(QStringLiteral("Quorvane.INI"), line + QLatin1Char('\n'));
    try {
        Configuration::Load(ini);
        QFAIL("no error raised");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(messagePart), qPrintable(e.message()));
    }
}

void TestConfiguration::unwritableFileIsNoError()
{
    TestEnv env;
    const QString ini = env.path(QStringLiteral("no/such/dir/Quorvane.INI"));
    const Configuration c = Configuration::Load(ini);
    QCOMPARE(c.TooManyRelations, 20);
    QCOMPARE(c.DBBlockSize, 1024);
    QVERIFY(!QFile::exists(ini));
}

void TestConfiguration::fileNextToProgram()
{
    QCOMPARE(Configuration::FileNameFor(QStringLiteral("/opt/q/quorvane")),
             QStringLiteral("/opt/q/Quorvane.INI"));
    QCOMPARE(Configuration::FileNameFor(QStringLiteral("/opt/q/quorvane-cli")),
             QStringLiteral("/opt/q/Quorvane.INI"));
}

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_Configuration.moc"
