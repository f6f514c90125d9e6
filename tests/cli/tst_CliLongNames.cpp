/*
 * Sends names of up to 1000 characters through the command line tool and checks that no step
 * shortens or mixes them up. One test builds a small include graph, imports it, adds a relation by
 * command, and then reads the graph back through the tree, impact, path and export commands.
 * Stored rows are also read directly through the engine, as sorted text lines. These lines are
 * taken once after the last write and compared at the end with those of a second repository filled
 * from the export, so the steps depend on their order.
 */
#include "store/Engine.h"
#include "tests/cli/CliTestFixture.h"

#include <QDir>
#include <QSet>
#include <QSqlRecord>
#include <QtTest>

namespace {

using Run = CliRun;

// A name of exactly n characters: the prefix, filler, then the tail that tells it apart.
QString nameOf(int n, const QString& tail)
{
    // The prefix has 16 characters, so n = 1000 with the 8 of "pkcs12.h" leaves 976 for the
    // filler. n must not be smaller than prefix and tail together, or the result is longer than n.
    const QString prefix = QStringLiteral("include/openssl/");
    return prefix + QString(n - prefix.size() - tail.size(), QLatin1Char('x')) + tail;
}

// Every relation row of a repository with its words, AutoKeys left out, sorted.
QStringList rowsOf(const QString& dir)
{
    Engine db(QStringLiteral("rows"));
    db.SetPath(dir);
    db.Open();
    QStringList rows;
    // Types and relations are given by name and not by code, so two repositories can be compared
    // even if they number them differently. The inner select takes one name per code; a join would
    // repeat a relation row for each name of its code.
    for (const QSqlRecord& r : db.SelectAll(QStringLiteral(
             "select q.AutoHash, s.Type_SName, q.Source_Name, (select min(Relation_SName) from Relations_LDB "
             "r "
             "where r.Relation_Code = q.Relation), t.Type_SName, q.Target_Name, q.Target_Descr from "
             "QuorvaneBaseDB q join Types_LDB s on s.Type_Code = q.Source_Type join Types_LDB t on "
             "t.Type_Code = q.Target_Type"))) {
        QStringList values;
        // A null is spelled out so that it does not compare equal to an empty text.
        for (int i = 0; i < r.count(); ++i)
            values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        // The test splits the rows at this bar again, so the values must not contain one.
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

} // namespace

// Names of 1000 characters and descriptions of 250 through every command, whole at each
// step; names alike in their first 60 characters stay apart.
class TestCliLongNames : public QObject, public CliTestFixture
{
    Q_OBJECT

private slots:
    void init() { SetUpCli(); }
    void cleanup() { TearDownCli(); }
    void longNamesWholeAtEveryStep();
};

void TestCliLongNames::longNamesWholeAtEveryStep()
{
    // The two names agree in their first 992 characters, where the filler of the second is one
    // character longer. Any cut at or before that point would make them the same entity.
    const QString a = nameOf(1000, QStringLiteral("pkcs12.h"));
    const QString b = nameOf(1000, QStringLiteral("pkcs7.h"));
    const QString c = nameOf(999, QStringLiteral("pk.h"));
    const QString d = nameOf(1000, QStringLiteral("added.h"));
    // The last character differs from the rest, so losing even one character at the end shows.
    const QString descr = QString(249, QLatin1Char('d')) + QLatin1Char('!');
    QCOMPARE(a.left(60), b.left(60));
    QCOMPARE(descr.size(), 250);

    const QString dir = repo();
    const QString input = m_env->path(QStringLiteral("includes.csv"));
    {
        // The block closes the file, and so writes out its buffer, before the import reads it.
        QFile f(input);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            (QStringList{"FILE;main.c;INCL;FILE;" + a, "FILE;main.c;INCL;FILE;" + b,
                         "FILE;" + a + ";INCL;FILE;openssl/bio.h", "FILE;" + b + ";INCL;FILE;openssl/bio.h",
                         "FILE;" + a + ";INCL;FILE;" + c + ";" + descr}
                 .join(QStringLiteral("\r\n")) +
             QStringLiteral("\r\n"))
                .toLatin1());
    }
    const Run imported = cli({QStringLiteral("import"), dir, input});
    QVERIFY2(imported.status == 0, qPrintable(imported.err));
    QVERIFY2(!imported.out.contains(QLatin1String("names cut")), qPrintable(imported.out));
    // The import's error file would stand beside the input under its base name; none may appear.
    QVERIFY(!QFile::exists(m_env->path(QStringLiteral("includes.errors.txt"))));

    const Run added =
        cli({QStringLiteral("add"), dir, QStringLiteral("--source-type"), QStringLiteral("FILE"),
             QStringLiteral("--source"), d, QStringLiteral("--relation"), QStringLiteral("INCL"),
             QStringLiteral("--target-type"), QStringLiteral("FILE"), QStringLiteral("--target"), a,
             QStringLiteral("--descr"), descr});
    QVERIFY2(added.status == 0, qPrintable(added.err));
    QVERIFY2(added.out.contains(QLatin1String("Relation inserted successfully!")), qPrintable(added.out));

    const QStringList stored = rowsOf(dir);
    // Five relations from the file and the one just added.
    QCOMPARE(stored.size(), 6);
    QSet<QString> fields;
    for (const QString& row : stored)
        for (const QString& field : row.split(QLatin1Char('|')))
            fields.insert(field);
    // The set holds whole fields, so a shortened name is not found. Only the last 12 characters go
    // into the message, since they are the ones that tell the names apart.
    for (const QString& name : {a, b, c, d, descr})
        QVERIFY2(fields.contains(name), qPrintable(name.right(12)));

    // The tree opens both long entities, each with the header it includes.
    const Run tree = cli({QStringLiteral("tree"), dir, QStringLiteral("--fwd"), QStringLiteral("--type"),
                          QStringLiteral("FILE"), QStringLiteral("--name"), QStringLiteral("main.c")});
    QVERIFY2(tree.status == 0, qPrintable(tree.err));
    QVERIFY(tree.out.contains(a));
    QVERIFY(tree.out.contains(b));
    // Once below each of the two long names that main.c includes.
    QCOMPARE(tree.out.count(QStringLiteral("openssl/bio.h")), 2);

    // The walk backwards from the header reaches both, and the one that added a relation.
    const Run walk = cli({QStringLiteral("impact"), dir, QStringLiteral("--bwd"), QStringLiteral("--type"),
                          QStringLiteral("FILE"), QStringLiteral("--name"), QStringLiteral("openssl/bio.h"),
                          QStringLiteral("--csv"), QStringLiteral("-")});
    QVERIFY2(walk.status == 0, qPrintable(walk.err));
    // The added file is reached in two steps, through the first long name. The 999 character name
    // is not expected, as it includes nothing.
    for (const QString& name : {a, b, d, QStringLiteral("main.c")})
        QVERIFY2(walk.out.contains(QLatin1Char(';') + name), qPrintable(name.right(12)));
    const Run document = cli({QStringLiteral("impact"), dir, QStringLiteral("--bwd"),
                              QStringLiteral("--type"), QStringLiteral("FILE"), QStringLiteral("--name"),
                              QStringLiteral("openssl/bio.h"), QStringLiteral("--xml"), QStringLiteral("-")});
    QVERIFY2(document.status == 0, qPrintable(document.err));
    // The quotes on both sides make sure that the attribute holds the name and nothing more.
    for (const QString& name : {a, b, d})
        QVERIFY2(document.out.contains(QLatin1Char('"') + name + QLatin1Char('"')),
                 qPrintable(name.right(12)));

    // Two chains, one through each.
    const Run path = cli({QStringLiteral("path"), dir, QStringLiteral("--from-type"), QStringLiteral("FILE"),
                          QStringLiteral("--from"), QStringLiteral("main.c"), QStringLiteral("--to-type"),
                          QStringLiteral("FILE"), QStringLiteral("--to"), QStringLiteral("openssl/bio.h"),
                          QStringLiteral("--all")});
    QVERIFY2(path.status == 0, qPrintable(path.err));
    // The chains are expected in the order of their names. The first name has a 'p' at index 992
    // where the second still has the filler 'x', so it comes first.
    const QString first = a < b ? a : b;
    const QString second = a < b ? b : a;
    // The whole output is compared: each chain has the distances 0, 1 and 2, and its start has no
    // relation.
    QCOMPARE(path.out,
             QStringLiteral("Path;Distance;Relation;EntityType;EntityName\r\n"
                            "1;0;;FILE;main.c\r\n1;1;INCL;FILE;%1\r\n1;2;INCL;FILE;openssl/bio.h\r\n"
                            "2;0;;FILE;main.c\r\n2;1;INCL;FILE;%2\r\n2;2;INCL;FILE;openssl/bio.h\r\n")
                 .arg(first, second));

    // The export imported into a new repository gives the same rows.
    const QString exported = m_env->path(QStringLiteral("export.csv"));
    const Run exportRun = cli({QStringLiteral("export"), dir, QStringLiteral("--out"), exported});
    QVERIFY2(exportRun.status == 0, qPrintable(exportRun.err));
    const QString exportText = readText(exported);
    for (const QString& name : {a, b, c, d, descr})
        QVERIFY(exportText.contains(name));
    const QString other = TestServer::RepositoryAt(m_env->path(QStringLiteral("other")));
    QCOMPARE(cli({QStringLiteral("create"), other}).status, 0);
    const Run reimported = cli({QStringLiteral("import"), other, exported});
    QVERIFY2(reimported.status == 0, qPrintable(reimported.err));
    QVERIFY(!QFile::exists(m_env->path(QStringLiteral("export.errors.txt"))));
    // The rows include AutoHash, so the hashes must agree in both repositories as well as the
    // words.
    QCOMPARE(rowsOf(other), stored);
}

QTEST_GUILESS_MAIN(TestCliLongNames)
#include "tst_CliLongNames.moc"
