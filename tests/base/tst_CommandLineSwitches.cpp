#include "base/CommandLineSwitches.h"
#include "base/QuorvaneErrors.h"

#include <QtTest>

class TestCommandLineSwitches : public QObject
{
    Q_OBJECT

private slots:
    void parseBool_data();
    void parseBool();
    void parseBoolRejectsNamingValue();
    void switchGiven_data();
    void switchGiven();
    void optionValue_data();
    void optionValue();
};

void TestCommandLineSwitches::parseBool_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("expected");
    for (const char* t : {"J", "j", "Y", "y", "I", "true", "TRUE", "True"})
        QTest::newRow(t) << QString::fromLatin1(t) << true;
    for (const char* f : {"N", "n", "false", "FALSE", ""})
        QTest::newRow(*f ? f : "empty") << QString::fromLatin1(f) << false;
}

void TestCommandLineSwitches::parseBool()
{
    QFETCH(QString, s);
    QFETCH(bool, expected);
    QCOMPARE(ParseBool(s), expected);
}

void TestCommandLineSwitches::parseBoolRejectsNamingValue()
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

void TestCommandLineSwitches::switchGiven_data()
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

void TestCommandLineSwitches::switchGiven()
{
    QFETCH(QStringList, args);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QCOMPARE(SwitchGiven(QStringLiteral("-Register:-Shell"), defaultValue, args), expected);
    // The leading dash may be left out of the names.
    QCOMPARE(SwitchGiven(QStringLiteral("Register:Shell"), defaultValue, args), expected);
}

void TestCommandLineSwitches::optionValue_data()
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

void TestCommandLineSwitches::optionValue()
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

QTEST_GUILESS_MAIN(TestCommandLineSwitches)
#include "tst_CommandLineSwitches.moc"
