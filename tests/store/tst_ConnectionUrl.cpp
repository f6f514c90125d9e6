#include "base/QuorvaneErrors.h"
#include "store/ConnectionUrl.h"

#include <QtTest>

class TestConnectionUrl : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void passwordStaysInMemory();
    void isUrl_data();
    void isUrl();
};

void TestConnectionUrl::parse_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error"); // part of the message; empty: valid
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("user");
    QTest::newRow("all parts") << "postgresql://ana:secret@db.example:6543/team?schema=Payroll"
                               << ""
                               << "postgresql://ana@db.example:6543/team?schema=payroll"
                               << "db.example:6543"
                               << "team"
                               << "payroll"
                               << "ana";
    QTest::newRow("default port, short scheme") << "postgres://db/team"
                                                << ""
                                                << "postgresql://db:5432/team"
                                                << "db:5432"
                                                << "team"
                                                << ""
                                                << "";
    QTest::newRow("encoded parts") << "postgresql://an%40a:p%2Fw@h:1/my%20db"
                                   << ""
                                   << "postgresql://an%40a@h:1/my db"
                                   << "h:1"
                                   << "my db"
                                   << ""
                                   << "an@a";
    QTest::newRow("no database") << "postgresql://ana:secret@h:1/"
                                 << "no database name"
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("no host") << "postgresql:///team"
                             << "no host"
                             << ""
                             << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("unknown option") << "postgresql://h/team?sslmode=require"
                                    << "unknown option 'sslmode'"
                                    << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "";
    QTest::newRow("schema that is no plain name") << "postgresql://h/team?schema=a;drop%20table%20x"
                                                  << "the schema must be a plain name"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "";
}

void TestConnectionUrl::parse()
{
    QFETCH(QString, url);
    QFETCH(QString, error);
    QFETCH(QString, text);
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, schema);
    QFETCH(QString, user);
    try {
        const ConnectionUrl c = ConnectionUrl::Parse(url);
        QVERIFY2(error.isEmpty(), "parsed a URL that is not valid");
        QCOMPARE(c.Text(), text);
        QCOMPARE(c.ServerName(), server);
        QCOMPARE(c.DatabaseName(), database);
        QCOMPARE(c.Schema(), schema);
        QCOMPARE(c.User(), user);
    } catch (const EDatabaseError& e) {
        QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        // The message repeats the URL, never its password.
        QVERIFY2(!e.message().contains(QStringLiteral("secret")), qPrintable(e.message()));
    }
}

void TestConnectionUrl::passwordStaysInMemory()
{
    const ConnectionUrl given = ConnectionUrl::Parse(QStringLiteral("postgresql://bo:pw1@h:7/d"));
    QCOMPARE(given.Password(), QStringLiteral("pw1"));
    // The shown form, as remembered in the settings, opens with the same password.
    QCOMPARE(ConnectionUrl::Parse(given.Text()).Password(), QStringLiteral("pw1"));
    QVERIFY(!given.Text().contains(QStringLiteral("pw1")));
    // Another user of the same server has a password of its own.
    QCOMPARE(ConnectionUrl::Parse(QStringLiteral("postgresql://cy@h:7/d")).Password(), QString());
}

void TestConnectionUrl::isUrl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("url");
    QTest::newRow("url") << "postgresql://h/d" << true;
    QTest::newRow("upper case, blanks") << "  POSTGRES://h/d" << true;
    QTest::newRow("directory") << "/home/ana/repo" << false;
    QTest::newRow("directory named like a scheme") << "postgresql/h/d" << false;
}

void TestConnectionUrl::isUrl()
{
    QFETCH(QString, name);
    QFETCH(bool, url);
    QCOMPARE(ConnectionUrl::IsUrl(name), url);
}

QTEST_GUILESS_MAIN(TestConnectionUrl)
#include "tst_ConnectionUrl.moc"
