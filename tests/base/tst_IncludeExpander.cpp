#include "base/IncludeExpander.h"
#include "base/QuorvaneErrors.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QTextStream>
#include <QtTest>

class TestIncludeExpander : public QObject
{
    Q_OBJECT

private slots:
    void expandIncludes();
    void expandIncludesTooDeep();
    void expandIncludesMissingFileNamed();
};

void TestIncludeExpander::expandIncludes()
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

void TestIncludeExpander::expandIncludesTooDeep()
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

void TestIncludeExpander::expandIncludesMissingFileNamed()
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

QTEST_GUILESS_MAIN(TestIncludeExpander)
#include "tst_IncludeExpander.moc"
