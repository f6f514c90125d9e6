// quorvane-cli add: the built program on repositories it creates itself.
#include "store/ConnectionUrl.h"
#include "store/Engine.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <algorithm>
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
    void addsBesideAnImportAreAllStored();
    void exportBesideAnAddShowsEveryWord();

private:
    // A relation file of lines distinct lines over a few types and relations.
    QString generated(const QString& name, int lines);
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

QString TestCliAdd::generated(const QString& name, int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 32);
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("T%1;n%2;R%3;T%4;m%5;\r\n")
                    .arg(QString::number(i % 7), QString::number(i), QString::number(i % 5),
                         QString::number(i % 3), QString::number(i / 3))
                    .toLatin1();
    return m_env->writeBytes(name, text);
}

// A loop of adds beside an import that commits about once a second: each add waits for its
// turn between two of the import's commits, and every one of them is stored.
void TestCliAdd::addsBesideAnImportAreAllStored()
{
    const QString dir = create(QStringLiteral("busy"));
    const int lines = ConnectionUrl::IsUrl(dir) ? 150000 : 500000;
    const QString file = generated(QStringLiteral("big.csv"), lines);
    QProcess import;
    m_cli.Start(import, {QStringLiteral("import"), dir, file});
    QVERIFY(import.waitForStarted());
    QStringList failures;
    int adds = 0;
    for (; adds < 200 && import.state() == QProcess::Running; ++adds) {
        const Run r = cli({"add", dir, "--source-type", "PROG", "--source", QStringLiteral("A%1").arg(adds),
                           "--relation", "CALL", "--target-type", "PROG", "--target", "B"});
        if (r.status != 0)
            failures << r.err.trimmed();
    }
    QVERIFY(import.waitForFinished(120000));
    QVERIFY2(import.exitCode() == 0, import.readAllStandardError().constData());
    QCOMPARE(failures, QStringList());
    QVERIFY2(adds >= 5, qPrintable(QString::number(adds))); // the import outlasted a few adds
    Engine db(QStringLiteral("reader"));
    db.SetPath(dir);
    db.Open();
    QCOMPARE(db.SelectValue("select count(*) from QuorvaneBaseDB where Source_Name like 'A%'").toInt(), adds);
    QCOMPARE(db.SelectValue("select count(*) from QuorvaneBaseDB").toInt(), lines + adds);
}

// An export taken while another program adds a relation of new words: every line it writes
// is a line of the repository as both left it, none without its words.
void TestCliAdd::exportBesideAnAddShowsEveryWord()
{
    const QString dir = create(QStringLiteral("export"));
    const int lines = ConnectionUrl::IsUrl(dir) ? 100000 : 300000;
    QCOMPARE(cli({QStringLiteral("import"), dir, generated(QStringLiteral("rows.csv"), lines)}).status, 0);
    int met = 0;
    for (int round = 0; round < 3; ++round) {
        const QString out = m_env->path(QStringLiteral("e%1.csv").arg(round));
        QProcess exporter;
        m_cli.Start(exporter, {QStringLiteral("export"), dir, QStringLiteral("--out"), out});
        QVERIFY(exporter.waitForStarted());
        // Once the export has written its first lines (or a moment after its start), the add
        // stores a relation that sorts last. The lines go to a temporary file beside the
        // target until the export is whole.
        const auto begun = [&] {
            const QFileInfoList beside =
                QDir(m_env->path(QString()))
                    .entryInfoList({QStringLiteral(".e%1.csv.*").arg(round)}, QDir::Files | QDir::Hidden);
            return std::any_of(beside.begin(), beside.end(), [](const QFileInfo& f) { return f.size() > 0; });
        };
        for (int i = 0; i < 1500 && !begun() && exporter.state() == QProcess::Running; ++i)
            QThread::msleep(2);
        const QString source = QStringLiteral("zzzz_last%1").arg(round);
        const Run added =
            cli({"add", dir, "--source-type", QStringLiteral("ZN%1").arg(round), "--source", source,
                 "--relation", QStringLiteral("ZR%1").arg(round), "--target-type", "T1", "--target", "m1"});
        QCOMPARE(added.status, 0);
        QVERIFY(exporter.waitForFinished(60000));
        QCOMPARE(exporter.exitCode(), 0);
        const QString after = m_env->path(QStringLiteral("after%1.csv").arg(round));
        QCOMPARE(cli({QStringLiteral("export"), dir, QStringLiteral("--out"), after}).status, 0);
        QFile taken(out), whole(after);
        QVERIFY(taken.open(QIODevice::ReadOnly) && whole.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = taken.readAll().split('\n');
        QSet<QByteArray> repository;
        for (const QByteArray& line : whole.readAll().split('\n'))
            repository.insert(line);
        for (const QByteArray& line : lines) {
            QVERIFY2(repository.contains(line), line.constData());
            if (line.contains(source.toLatin1()))
                ++met;
        }
    }
    // The add came while the export read, at least once.
    QVERIFY(met > 0);
}

QTEST_GUILESS_MAIN(TestCliAdd)
#include "tst_CliAdd.moc"
