#include "base/HiddenPasswords.h"

#include <QtTest>

#include <string>
#include <vector>

class TestHiddenPasswords : public QObject
{
    Q_OBJECT

private slots:
    void passwordsOverwrittenInPlace_data();
    void passwordsOverwrittenInPlace();
};

void TestHiddenPasswords::passwordsOverwrittenInPlace_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "postgresql://ana:s3cret@db.example/team?schema=payroll"
                                       << "postgresql://ana:******@db.example/team?schema=payroll";
    QTest::newRow("short scheme, port") << "postgres://ana:pw@127.0.0.1:5433/x"
                                        << "postgres://ana:**@127.0.0.1:5433/x";
    QTest::newRow("inside an option") << "-DB=POSTGRESQL://ana:a%40b@host/db"
                                      << "-DB=POSTGRESQL://ana:*****@host/db";
    QTest::newRow("an '@' in the password") << "postgresql://ana:x@y@host/db"
                                            << "postgresql://ana:***@host/db";
    QTest::newRow("user only") << "postgresql://ana@host/db"
                               << "postgresql://ana@host/db";
    QTest::newRow("no user") << "postgresql://host:5432/db"
                             << "postgresql://host:5432/db";
    QTest::newRow("an '@' after the host") << "postgresql://host/db?schema=a@b:c"
                                           << "postgresql://host/db?schema=a@b:c";
    QTest::newRow("a directory") << "/home/ana:pw@x/repo"
                                 << "/home/ana:pw@x/repo";
    QTest::newRow("empty password") << "postgresql://ana:@host/db"
                                    << "postgresql://ana:@host/db";
}

void TestHiddenPasswords::passwordsOverwrittenInPlace()
{
    QFETCH(QString, argument);
    QFETCH(QString, shown);
    // The arguments lie one after the other as the process list reads them.
    std::string area = std::string("quorvane-cli") + '\0' + "info" + '\0' + argument.toStdString() + '\0';
    std::vector<char*> argv{area.data(), area.data() + 13, area.data() + 18, nullptr};
    const int hidden = HidePasswordsInArgv(3, argv.data());
    QCOMPARE(QString::fromLatin1(argv[2]), shown);
    QCOMPARE(hidden, shown == argument ? 0 : 1);
    QCOMPARE(QString::fromLatin1(argv[1]), QStringLiteral("info"));
    QCOMPARE(area.size(), size_t(18 + argument.size() + 1)); // nothing moved, nothing added
}

QTEST_GUILESS_MAIN(TestHiddenPasswords)
#include "tst_HiddenPasswords.moc"
