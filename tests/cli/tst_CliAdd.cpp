// quorvane-cli add: the built program on repositories it creates itself.
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <utility>

namespace {
using Run = CliRun;
} // namespace

class TestCliAdd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void usage_data();
    void usage();
    void roundTrip();
    void unstorableNamesRefused_data();
    void unstorableNamesRefused();

private:
    Run cli(const QStringList& args);
    // A new repository in the temporary directory.
    QString create(const QString& name);
    // The fields of a relation file line as the options of add.
    Run add(const QString& dir, const QString& line);
    // The rows of the tables an insert writes, the relation rows without their AutoKey.
    static QString rows(const QString& dir);

    std::unique_ptr<TestEnv> m_env;
    CliRunner m_cli;
};

void TestCliAdd::init()
{
    m_env = std::make_unique<TestEnv>();
    m_cli.Install(*m_env);
}

void TestCliAdd::cleanup()
{
    m_env.reset();
}

Run TestCliAdd::cli(const QStringList& args)
{
    return m_cli.Run(args);
}

QString TestCliAdd::create(const QString& name)
{
    const QString dir = TestServer::RepositoryAt(m_env->path(name));
    const Run r = cli({QStringLiteral("create"), dir});
    if (r.status != 0)
        qWarning("create failed: %s", qPrintable(r.err));
    return dir;
}

Run TestCliAdd::add(const QString& dir, const QString& line)
{
    const QStringList f = line.split(QLatin1Char(';'));
    return cli({"add", dir, "--source-type", f[0], "--source", f[1], "--relation", f[2], "--target-type",
                f[3], "--target", f[4], "--descr=" + f.value(5)});
}

QString TestCliAdd::rows(const QString& dir)
{
    const QString statements =
        QStringLiteral("select * from Types_LDB order by 1; select * from Relations_LDB order by 1, 2; "
                       "select AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
                       "Target_Descr from QuorvaneBaseDB order by 1; select * from Type_Code order by 1; "
                       "select * from Relation_Code order by 1");
    if (!ConnectionUrl::IsUrl(dir))
        return SqliteOutput(dir, statements).value_or(QString());
    // A repository of the test server, read through the engine as the sqlite3 shell prints it.
    Engine db(QStringLiteral("reader"));
    db.SetPath(dir);
    db.Open();
    QString text;
    for (const QString& statement : statements.split(QLatin1Char(';')))
        for (const QSqlRecord& r : db.SelectAll(statement)) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
            text += values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    return text;
}

void TestCliAdd::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutPart");
    QTest::addColumn<QString>("stderrPart");
    QTest::newRow("listed") << QStringList{"--help"} << 0 << "quorvane-cli add DIR --source-type T"
                            << "";
    QTest::newRow("help") << QStringList{"add", "--help"} << 0 << "usage: quorvane-cli add DIR"
                          << "";
    QTest::newRow("without a target")
        << QStringList{"add", "x",          "--source-type", "PROG",          "--source",
                       "A",   "--relation", "CALL",          "--target-type", "PROG"}
        << 2 << ""
        << "missing --target";
    QTest::newRow("empty relation word")
        << QStringList{"add",        "x", "--source-type", "PROG", "--source", "A",
                       "--relation", "",  "--target-type", "PROG", "--target", "B"}
        << 2 << ""
        << "--relation needs a word";
}

void TestCliAdd::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, stdoutPart);
    QFETCH(QString, stderrPart);
    const Run r = cli(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.out.contains(stdoutPart), qPrintable(r.out));
    QVERIFY2(r.err.contains(stderrPart), qPrintable(r.err));
}

void TestCliAdd::roundTrip()
{
    const QStringList lines{"PROG;MAIN;CALL;PROG;SUB;entry point", "FILE;main.c;INCL;PROG;MAIN;"};
    const QString added = create(QStringLiteral("added"));
    for (const QString& line : lines) {
        const Run r = add(added, line);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("Relation inserted successfully!\n"), qPrintable(r.out));
    }
    // Refused: the same relation, its words in other case, another description; an empty name.
    for (const auto& [line, message] :
         {std::pair{"prog;MAIN;call;Prog;SUB;other", "Relation already exists!\n"},
          {"PROG; ;CALL;PROG;X;", "Source and Target must contain a value!\n"}}) {
        const QString before = rows(added);
        const Run r = add(added, line);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QString::fromLatin1(message));
        QCOMPARE(rows(added), before);
    }
    // An import of the same lines, one file each in the same order (an import sorts its file),
    // makes the same rows and codes.
    const QString imported = create(QStringLiteral("imported"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString input =
            m_env->writeBytes(QStringLiteral("line%1.csv").arg(i), lines[i].toUtf8() + "\r\n");
        QCOMPARE(cli({QStringLiteral("import"), imported, input}).status, 0);
    }
    const QString expected = rows(imported);
    QVERIFY2(expected.contains("|INCL|"), qPrintable(expected));
    QCOMPARE(rows(added), expected);
}

void TestCliAdd::unstorableNamesRefused_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("line break in the target")
        << "--target"
        << "SUB\nLINE"
        << "The target name holds a line break, which a relation file cannot carry";
    QTest::newRow("semicolon in the source")
        << "--source"
        << "zzzz;last"
        << "The source name holds a semicolon (;), which a relation file cannot carry";
    QTest::newRow("semicolon in the description")
        << "--descr"
        << "a;b"
        << "The description holds a semicolon (;), which a relation file cannot carry";
}

void TestCliAdd::unstorableNamesRefused()
{
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const QString dir = create(QStringLiteral("r"));
    QStringList args{"add",        dir,    "--source-type", "PROG", "--source", "MAIN",
                     "--relation", "CALL", "--target-type", "PROG", "--target", "SUB"};
    const qsizetype at = args.indexOf(option);
    if (at >= 0)
        args[at + 1] = value;
    else
        args << option + "=" + value;
    const QString before = rows(dir);
    const Run r = cli(args);
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(rows(dir), before);
}

QTEST_GUILESS_MAIN(TestCliAdd)
#include "tst_CliAdd.moc"
