// Re-importing relation files in place of what their sources held: the stored relations of
// each source the files name that the files no longer hold are removed at the end of the run,
// listed in a file that imports them back.
#include "base/QuorvaneErrors.h"
#include "import/core/RelationFile.h"
#include "tests/import/core/ImportRun.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Every line as the removed-rows file writes it, after its header.
QString removedText(const QStringList& rows)
{
    QString text = QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;\r\n");
    for (const QString& row : rows)
        text += row + QStringLiteral(";\r\n");
    return text;
}

} // namespace

class TestReplaceSources : public QObject
{
    Q_OBJECT

private slots:
    void sourceLosesKeepsAndGains_data();
    void sourceLosesKeepsAndGains();
    void sourceInTwoFilesOfOneRun();
    void derivedRelationsAreHeld();
    void stoppedRunRemovesNothingAndReRunCompletes();
    void failedRunRemovesNothing();
    void removedFileRestoresTheOldState();

private:
    // Imports a file of lines in a run of its own, without replacing.
    static bool importOld(ImportRun& r, const QStringList& lines)
    {
        return run(r, {r.repo.writeRelations(QStringLiteral("old.csv"), lines)}, false);
    }
    // Imports the files in one run; false when the run ended with the silent abort.
    static bool run(ImportRun& r, QStringList files, bool replace)
    {
        r.importer.ReplaceSources = replace;
        try {
            r.importer.ImportQueuedFiles(files);
            return true;
        } catch (const ESilentAbort&) {
            qInfo("%s", qPrintable(r.messages.of(QStringLiteral("error")).join(QLatin1Char('\n'))));
            return false;
        }
    }
};

void TestReplaceSources::sourceLosesKeepsAndGains_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("without the option nothing goes")
        << false << QStringList{"PROG;A;CALL;PROG;B;first", "PROG;A;CALL;PROG;C;gone", "PROG;A;CALL;PROG;D;",
                                "PROG;A;USES;FILE;F;",      "PROG;Other;CALL;PROG;C;", "FILE;A;CALL;PROG;C;"}
        << QStringList();
    QTest::newRow("replacing") << true
                               << QStringList{"PROG;A;CALL;PROG;B;first", "PROG;A;CALL;PROG;D;",
                                              "PROG;Other;CALL;PROG;C;", "FILE;A;CALL;PROG;C;"}
                               << QStringList{"PROG;A;CALL;PROG;C;gone", "PROG;A;USES;FILE;F;"};
}

void TestReplaceSources::sourceLosesKeepsAndGains()
{
    QFETCH(bool, replace);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, removed);
    ImportRun r;
    // Another source, and the same name of another type, are left alone.
    const QStringList oldLines{"PROG;A;CALL;PROG;B;first", "PROG;A;CALL;PROG;C;gone", "PROG;A;USES;FILE;F",
                               "PROG;Other;CALL;PROG;C", "FILE;A;CALL;PROG;C"};
    QVERIFY(importOld(r, oldLines));
    // B kept (its first description too), C and F lost, D gained.
    const QString file =
        r.repo.writeRelations(QStringLiteral("new.csv"), {"PROG;A;CALL;PROG;B;second", "PROG;A;CALL;PROG;D"});
    r.messages.log.clear();
    QVERIFY(run(r, {file}, replace));
    QCOMPARE(r.repo.relationRows(), [&] {
        QStringList sorted = rows;
        sorted.sort();
        return sorted;
    }());
    QCOMPARE(r.importer.RemovedTotal, qint64(removed.size()));
    const QString listed = RelationFile::RemovedFileName(file);
    QCOMPARE(QFileInfo::exists(listed), !removed.isEmpty());
    const QStringList infos = r.messages.of(QStringLiteral("info"));
    if (removed.isEmpty()) {
        QVERIFY2(infos.filter(QStringLiteral("removed")).isEmpty(), qPrintable(infos.join('\n')));
    } else {
        QCOMPARE(readFile(listed), removedText(removed));
        QCOMPARE(infos.filter(QStringLiteral("removed")),
                 QStringList{QStringLiteral("2 relations removed, listed in ") + listed});
    }
}

void TestReplaceSources::sourceInTwoFilesOfOneRun()
{
    ImportRun r;
    const QStringList oldLines{"PROG;A;CALL;PROG;B", "PROG;A;CALL;PROG;C", "PROG;A;CALL;PROG;X",
                               "PROG;Z;CALL;PROG;Y", "PROG;Z;CALL;PROG;W"};
    QVERIFY(importOld(r, oldLines));
    // A is in both files: what either holds stays. Z is only in the second.
    const QString one = r.repo.writeRelations(QStringLiteral("one.csv"), {"PROG;A;CALL;PROG;B"});
    const QString two =
        r.repo.writeRelations(QStringLiteral("two.csv"), {"PROG;A;CALL;PROG;C", "PROG;Z;CALL;PROG;Y"});
    QVERIFY(run(r, {one, two}, true));
    QCOMPARE(r.repo.relationRows(),
             (QStringList{"PROG;A;CALL;PROG;B;", "PROG;A;CALL;PROG;C;", "PROG;Z;CALL;PROG;Y;"}));
    // Each removed row is listed beside the first file naming its source.
    QCOMPARE(readFile(RelationFile::RemovedFileName(one)), removedText({"PROG;A;CALL;PROG;X;"}));
    QCOMPARE(readFile(RelationFile::RemovedFileName(two)), removedText({"PROG;Z;CALL;PROG;W;"}));
    QCOMPARE(r.importer.RemovedTotal, qint64(2));
}

void TestReplaceSources::derivedRelationsAreHeld()
{
    ImportRun r;
    const QStringList oldLines{"TEST;T1;RUNS;FUNC;pkg.Class.run", "TEST;T1;RUNS;FUNC;stale",
                               "CLAS;pkg;OWNS;FUNC;other"};
    QVERIFY(importOld(r, oldLines));
    const QString file =
        r.repo.writeRelations(QStringLiteral("tests.csv"), {"TEST;T1;RUNS;FUNC;pkg.Class.run"});
    QVERIFY(run(r, {file}, true));
    // The relations T1's record derives stay; pkg is a source only of derived relations, so
    // what other files said of it stays too.
    QCOMPARE(r.repo.relationRows(),
             (QStringList{"CLAS;pkg;EXEC;FUNC;run;", "CLAS;pkg;OWNS;FUNC;other;", "TEST;T1;EXEC;CLAS;pkg;",
                          "TEST;T1;EXEC;FUNC;run;", "TEST;T1;RUNS;FUNC;pkg.Class.run;"}));
    QCOMPARE(readFile(RelationFile::RemovedFileName(file)), removedText({"TEST;T1;RUNS;FUNC;stale;"}));
}

void TestReplaceSources::stoppedRunRemovesNothingAndReRunCompletes()
{
    const QStringList old{"P;a;R;P;gone1", "P;b;R;P;gone2", "P;c;R;P;t02", "P;q;R;P;other"};
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines.append(QStringLiteral("P;%1;R;P;t%2").arg(QChar(u'a' + i % 3)).arg(i, 2, 10, QLatin1Char('0')));

    // Uninterrupted.
    ImportRun whole;
    QVERIFY(run(whole, {whole.repo.writeRelations(QStringLiteral("old.csv"), old)}, false));
    QVERIFY(run(whole, {whole.repo.writeRelations(QStringLiteral("new.csv"), lines)}, true));
    const QStringList expected = whole.repo.relationRows();
    QVERIFY(!expected.contains(QStringLiteral("P;a;R;P;gone1;")));
    QVERIFY(expected.contains(QStringLiteral("P;q;R;P;other;")));

    ImportRun r;
    QVERIFY(run(r, {r.repo.writeRelations(QStringLiteral("old.csv"), old)}, false));
    const QString file = r.repo.writeRelations(QStringLiteral("new.csv"), lines);
    r.progress.breakAtStep = 7;
    QVERIFY(!run(r, {file}, true));
    // The old rows beside the new ones read so far; nothing removed, nothing listed.
    const QStringList stopped = r.repo.relationRows();
    for (const QString& row : old)
        QVERIFY2(stopped.contains(row + QLatin1Char(';')), qPrintable(row));
    QCOMPARE(stopped.size(), old.size() + 7); // the seven records read (of a)
    QVERIFY(!QFileInfo::exists(RelationFile::RemovedFileName(file)));
    QCOMPARE(r.importer.RemovedTotal, qint64(0));

    r.progress.breakAtStep = 0;
    QVERIFY(run(r, {file}, true));
    QCOMPARE(r.repo.relationRows(), expected);
    QCOMPARE(readFile(RelationFile::RemovedFileName(file)),
             removedText({"P;a;R;P;gone1;", "P;b;R;P;gone2;"}));
}

void TestReplaceSources::failedRunRemovesNothing()
{
    ImportRun r;
    const QStringList oldLines{"P;a;R;P;gone", "P;b;R;P;gone"};
    QVERIFY(importOld(r, oldLines));
    // The second file fails on its first row: the run ends, and the first file's sources
    // keep their old rows.
    const QString one = r.repo.writeRelations(QStringLiteral("one.csv"), {"P;a;R;P;new"});
    const QString two = r.repo.writeRelations(QStringLiteral("two.csv"), {"P;fails;R;P;new"});
    r.repo.refuseInserts(QStringLiteral("disk I/O error"), QStringLiteral("fails"));
    QVERIFY(!run(r, {one, two}, true));
    QCOMPARE(r.repo.relationRows(), (QStringList{"P;a;R;P;gone;", "P;a;R;P;new;", "P;b;R;P;gone;"}));
    QVERIFY(!QFileInfo::exists(RelationFile::RemovedFileName(one)));
}

void TestReplaceSources::removedFileRestoresTheOldState()
{
    ImportRun r;
    const QStringList oldLines{"PROG;A;CALL;PROG;B;kept", "PROG;A;CALL;PROG;C;with a description",
                               "PROG;A;USES;FILE;F", "PROG;Other;CALL;PROG;C"};
    QVERIFY(importOld(r, oldLines));
    const QStringList before = r.repo.relationRows();
    const QString file = r.repo.writeRelations(QStringLiteral("new.csv"), {"PROG;A;CALL;PROG;B"});
    QVERIFY(run(r, {file}, true));
    QCOMPARE(r.repo.relationRows().size(), 2);
    QVERIFY(run(r, {RelationFile::RemovedFileName(file)}, false));
    QCOMPARE(r.repo.relationRows(), before);
}

QTEST_GUILESS_MAIN(TestReplaceSources)
#include "tst_ReplaceSources.moc"
