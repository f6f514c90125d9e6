/*
 * Runs the importer against a scratch repository with input that it must refuse, cut, sort on disk
 * or survive, then compares the stored rows, the logged messages and the state of the indexes.
 * Most tests build an ImportRun of their own, which ties a repository, an importer and recorders
 * for messages and progress together, so that nothing carries over from one test to the next. The
 * test of the large binary file calls the line reader alone, in a child process. The slots with a
 * data partner run once for each row of that partner.
 */
#include "base/Settings.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "store/RepositorySchema.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/core/ImportRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The import on bad, large and unwritable inputs, and when the store fails or lacks an index.
class TestImportInputs : public QObject
{
    Q_OBJECT

private slots:
    void badInput_data();
    void badInput();
    void largeBinaryFileRefusedAfterItsFirstBlock();
    void fileSortedInRunsImportsAsInMemory_data();
    void fileSortedInRunsImportsAsInMemory();
    void unwritableErrorsFileGoesToTemporaryDirectory();
    void storageFailureStopsRunAndKeepsWindowOpen();
    void indexesDroppedDuringImportAndRebuilt();
    void missingUniqueIndexMadeBeforeRows();
    void maxNameLengthOnlyGrows();
};

// The input is imported from a directory where its errors file cannot be opened. The import must
// still succeed, put the errors file into the temporary directory and say so in a warning.
void TestImportInputs::unwritableErrorsFileGoesToTemporaryDirectory()
{
    ImportRun run;
    // The second line has two fields where a relation needs more. It is skipped, which gives the
    // errors file something to hold.
    const QString input = run.repo.writeRelations(QStringLiteral("ro/in.csv"),
                                                  {"PROG;a;CALL;PROG;b", "short;line", "PROG;c;CALL;PROG;d"});
    const QString dir = QFileInfo(input).path();
    // A read-only directory; root writes there all the same, so the errors file's name is
    // also taken by a directory, which nobody can open as a file.
    const QString besideInput = RelationFile::ErrorsFileName(input);
    // Made before the write permission goes: afterwards an ordinary user could not create it.
    QVERIFY(QDir().mkdir(besideInput));
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    const bool imported = run.import(input);
    // Given back before the first check on the result, because a failing QVERIFY leaves the
    // function at once and would leave a directory that an ordinary user cannot empty.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(imported);
    QCOMPARE(run.repo.relationRows(), (QStringList{"PROG;a;CALL;PROG;b;", "PROG;c;CALL;PROG;d;"}));
    const QString written = run.importer.LastSummary().errorsFile;
    QCOMPARE(QFileInfo(written).path(), run.repo.env.path(QStringLiteral("tmp")));
    // The front part of the temporary name is left open. What must survive is the input's base
    // name, so that in.csv can be recognised from its errors file.
    QVERIFY2(written.endsWith(QStringLiteral(".in.errors.txt")), qPrintable(written));
    QFile f(written);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // An entry is the line number in five digits, a blank, the line as it was read and a CR LF.
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("00002 short;line\r\n"));
    const QStringList warnings = run.messages.of(QStringLiteral("warning"));
    // The size is compared first, so that at(1) is not reached when the second warning is missing.
    QVERIFY2(warnings.size() == 2 &&
                 warnings.at(1).startsWith(QStringLiteral("Cannot write ") + besideInput) &&
                 warnings.at(1).endsWith(QStringLiteral(" - the errors are written to ") + written),
             qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(run.importer.LastSummary().skipped, 1);
}

// A store error in the first of two files must end the whole queue: what was stored stays, the
// failing row and the second file are left out, and the wish to close the window is withdrawn so
// that the error can be read.
void TestImportInputs::storageFailureStopsRunAndKeepsWindowOpen()
{
    ImportRun run;
    // A trigger stands in for a failing disk: every row named "bad" fails to store.
    run.repo.refuseInserts(QStringLiteral("disk I/O error"), QStringLiteral("bad"));
    QStringList files{
        run.repo.writeRelations(QStringLiteral("a.csv"), {"P;a;R;P;x", "P;bad;R;P;x", "P;c;R;P;x"}),
        run.repo.writeRelations(QStringLiteral("b.csv"), {"P;d;R;P;x"})};
    run.importer.CloseWhenDone = true;
    // The exception stands for an abort already reported, so its text is not looked at; the reason
    // is expected in the message log instead.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, run.importer.ImportQueuedFiles(files));
    QVERIFY(!run.importer.CloseWhenDone);
    const QStringList errors = run.messages.of(QStringLiteral("error"));
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors.at(0).startsWith(QStringLiteral("Processing stopped - ")) &&
                 errors.at(0).contains("disk I/O error"),
             qPrintable(errors.at(0)));
    // The closing line counts the records read, not those stored: all three lines of a.csv, though
    // one row went in. No such line for b.csv may follow.
    QCOMPARE(errors.at(1), QStringLiteral("3 records read from a.csv "));
    // Rows go in in line order: those that came before the failing one are kept.
    QCOMPARE(run.repo.column(QStringLiteral("select Source_Name from QuorvaneBaseDB")), QStringList{"a"});
    QCOMPARE(run.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB where Source_Name = 'bad'")),
             0);
}

// Imports drop the indexes other than the unique one and leave them away until RebuildIndices(),
// so that several imports in a row pay for the rebuilding once.
void TestImportInputs::indexesDroppedDuringImportAndRebuilt()
{
    ImportRun run;
    for (const QString& index : Schema::IndexNames())
        QVERIFY(run.repo.db().IndexExists(index));
    // Sets a sort order on the table, which the import has to give up with its index and
    // RebuildIndices() has to bring back.
    run.repo.dm->TableQuorvaneBaseDB->SetIndexName(QLatin1String(Schema::Target_Name_I));
    QVERIFY(run.importLines({"P;a;R;P;b"}));
    QVERIFY(run.importLines({"P;c;R;P;d"}));
    QVERIFY(run.importer.IndexesPending());
    QVERIFY(run.repo.db().IndexExists(QLatin1String(Schema::AutoHash_I)));
    // Skipping one name relies on IndexNames() listing the unique index first. If that order
    // changes, this loop would demand that the unique index is gone.
    for (const QString& index : Schema::IndexNames().mid(1))
        QVERIFY2(!run.repo.db().IndexExists(index), qPrintable(index));
    QCOMPARE(run.repo.dm->TableQuorvaneBaseDB->IndexName(), QString());
    run.importer.RebuildIndices();
    QVERIFY(!run.importer.IndexesPending());
    for (const QString& index : Schema::IndexNames())
        QVERIFY2(run.repo.db().IndexExists(index), qPrintable(index));
    // Two imports while pending: the order saved by the first comes back.
    QCOMPARE(run.repo.dm->TableQuorvaneBaseDB->IndexName(), QLatin1String(Schema::Target_Name_I));
    // The unique index still refuses a second copy after it was made anew.
    QVERIFY(run.importLines({"P;a;R;P;b"}));
    QCOMPARE(run.importer.DuplicateCount, 1);
}

void TestImportInputs::missingUniqueIndexMadeBeforeRows()
{
    ImportRun run;
    // The statement at the middle of the list is the one that drops the unique index, which the
    // next check confirms. Reordering the list makes the test fail there, before any import.
    run.repo.db().Exec(Schema::ParadoxIndices().at(Schema::IndexStatementCount / 2));
    QVERIFY(!run.repo.db().IndexExists(QLatin1String(Schema::AutoHash_I)));
    // The lines differ in their description alone and so share an AutoHash. Were the index made
    // after the rows, both would be stored and the index could not be built.
    QVERIFY(run.importLines({"P;a;R;P;b;one", "P;a;R;P;b;two"}));
    QCOMPARE(run.importer.DuplicateCount, 1);
    QVERIFY(run.repo.db().IndexExists(QLatin1String(Schema::AutoHash_I)));
    QCOMPARE(run.repo.relationRows(), QStringList{"P;a;R;P;b;one"});
}

// The stored maximum is a high-water mark: a name of 70 characters raises it to 70, and a later
// import whose longest name has 5 leaves it there.
void TestImportInputs::maxNameLengthOnlyGrows()
{
    ImportRun run;
    QVERIFY(run.importLines({"P;" + QString(70, QLatin1Char('a')) + ";R;P;b"}));
    QCOMPARE(run.importer.MaxNameLength, 70);
    QCOMPARE(run.repo.count(QStringLiteral("select maxnamelength from DBVersion")), 70);
    QVERIFY(run.importLines({"P;short;R;P;b"}));
    QCOMPARE(run.repo.count(QStringLiteral("select maxnamelength from DBVersion")), 70);
}

void TestImportInputs::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: the file is not there; "<dir>", "<fifo>": one of these
    QTest::addColumn<QString>("message");  // part of the last error
    QTest::addColumn<QStringList>("rows"); // rows added
    QTest::newRow("missing file") << QByteArray() << "bad.csv: the file does not exist" << QStringList{};
    QTest::newRow("directory") << QByteArray("<dir>") << "bad.csv: it is a directory, not a file"
                               << QStringList{};
    QTest::newRow("fifo") << QByteArray("<fifo>") << "bad.csv: it is not a regular file" << QStringList{};
    // The length is passed because the bytes contain NULs, at the first of which a plain C string
    // would end: eight bytes and five semicolons make 13.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x14\0;;;;;", 13) << "bad.csv is not a text file"
                            << QStringList{};
    // Empty but not null, so badInput() writes a file of no bytes, unlike the missing file above.
    QTest::newRow("empty file") << QByteArray("") << "0 records read from bad.csv " << QStringList{};
    // In UTF-8 the byte E9 opens a sequence of three, and a semicolon cannot continue it. The text
    // is therefore taken as Latin-1, where E9 is the letter é.
    QTest::newRow("invalid utf-8 read as latin-1")
        << QByteArray("P;Caf\xe9;R;P;x\r\n") << "1 records read from bad.csv "
        << QStringList{QString::fromUtf8("P;Caf\u00e9;R;P;x;")};
    // The line is accepted, but its target name is cut to 1000 characters.
    QTest::newRow("10 MB single line")
        << (QByteArray("P;a;R;P;") + QByteArray(10 * 1024 * 1024, 'z')) << "1 records read from bad.csv "
        << QStringList{"P;a;R;P;" + QString(1000, 'z') + ";"};
}

void TestImportInputs::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QStringList, rows);
    ImportRun run;
    // A good import comes first, so that each case also shows that rows stored earlier are left
    // alone.
    QVERIFY(run.importLines({"P;kept;R;P;row"}, QStringLiteral("good.csv")));
    const QString path = run.repo.env.path(QStringLiteral("bad.csv"));
    if (bytes == "<dir>")
        QVERIFY(QDir().mkdir(path));
    else if (bytes == "<fifo>")
        QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (!bytes.isNull())
        run.repo.env.writeBytes(QStringLiteral("bad.csv"), bytes);
    // The result is not checked here, since some cases import and others are refused; the last
    // message tells them apart. Successful imports log their record count as an error too.
    run.import(path);
    QVERIFY2(run.messages.of(QStringLiteral("error")).last().contains(message),
             qPrintable(run.messages.log.join(QLatin1Char('\n'))));
    rows.append(QStringLiteral("P;kept;R;P;row;"));
    rows.sort();
    QCOMPARE(run.repo.relationRows(), rows);
    // However the import ended, it must have tidied up: no stop action left on show and the unique
    // index in place.
    QVERIFY(!run.importer.StopActionVisible());
    QVERIFY(run.repo.db().IndexExists(QLatin1String(Schema::AutoHash_I)));
}

void TestImportInputs::largeBinaryFileRefusedAfterItsFirstBlock()
{
    // A sparse file of 400 MB: NUL bytes from the start, almost no disk.
    TestEnv env;
    const QString path = env.path(QStringLiteral("sparse.csv"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(400) * 1024 * 1024));
    }
    // Read in a child, whose peak memory the parent learns when it ends.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Exit codes: 0 for the expected refusal, 1 if the file was read without one, 2 for a
        // refusal with another message.
        int code = 1;
        try {
            RelationImporter::ReadLines(path);
        } catch (const EQuorvaneError& e) {
            code = e.message() == QLatin1String("sparse.csv is not a text file and was not imported") ? 0 : 2;
        }
        // Leaves without running destructors or exit handlers, so the child neither removes the
        // directory the parent still uses nor writes a second test report.
        _exit(code);
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    rusage usage{};
    QCOMPARE(wait4(child, &status, 0, &usage), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // The child starts with the test's own pages; the file would add 400 MB.
    rusage self{};
    QVERIFY(getrusage(RUSAGE_SELF, &self) == 0);
    // ru_maxrss counts in KB, so the margin is 50 MB. With a test at 60000 KB the child may reach
    // 111200 KB, while holding the whole file would add 409600 KB.
    QVERIFY2(usage.ru_maxrss < self.ru_maxrss + 50 * 1024,
             qPrintable(QStringLiteral("child peak %1 KB, test %2 KB")
                            .arg(QString::number(usage.ru_maxrss), QString::number(self.ru_maxrss))));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestImportInputs::fileSortedInRunsImportsAsInMemory_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("budget"); // bytes of a run
    // Mixes the three kinds of line end with a blank line, a heading, comment lines, a short line,
    // names of dots, letters outside ASCII and relations repeated with another case or
    // description, so that lines which belong together fall into different runs.
    const QByteArray mixed = "P;b;R;P;x\r\nP;a;R;P;y;one\nP;a;R;P;y\rp;A;r;p;Y\r\n\r\nP;a;R;P;y\r\n"
                             "Type;Base Entity;Rel;Type;Target Entity;Target Description;\r\n"
                             "/*;note;x;y;z\r\n/*x;a;R;P;b\r\nshort;line\r\nP;...;R;P;b\r\nP;ok;R;P;...\r\n"
                             "P;a;R;P;y;\r\nP;a;R;P;y;two;\r\nTEST;T1;EXEC;P;pkg.Class.run\r\n"
                             "Q;\xc3\xa9t\xc3\xa9;CALL;P;b\r\nQ;Main;call;P;b\r\nQ;MAIN;CALL;P;b\r\n"
                             "P;a;R;P;yz\r\nP;b;R;P;x\r\nP;c,d;R;P;x'y\r";
    QTest::newRow("one line a run") << mixed << qint64(1);
    QTest::newRow("a few lines a run") << mixed << qint64(40);
    QTest::newRow("no line end at the end") << (mixed + "P;last;R;P;x") << qint64(25);
    // The byte that rules out UTF-8 stands in the first and last lines. The line between them must
    // be decoded the same way, whichever run it lands in.
    QTest::newRow("latin-1") << QByteArray("P;Caf\xe9;R;P;x\r\nP;a;R;P;y\nP;Caf\xe9;R;P;x;d\r\n")
                             << qint64(8);
    // Files are read a megabyte at a time: here a CR LF pair straddles the first boundary.
    QTest::newRow("CR LF across blocks")
        << ("P;a;R;P;" + QByteArray(1024 * 1024 - 9, 'z') + "\r\nP;b;R;P;c\r\n") << qint64(1024);
    QByteArray many;
    // 7919 and 1000 share no factor, so the names n0 to n999 each come three times in scattered
    // order: i = 1 gives n919, i = 2 gives n838. Their targets differ each time, so no relation
    // repeats. Every third line has no description and ends in a bare LF.
    for (int i = 0; i < 3000; ++i)
        many += "P;n" + QByteArray::number(i * 7919 % 1000) + ";R;Q;t" + QByteArray::number(i % 37) +
                (i % 3 ? ";d\r\n" : "\n");
    QTest::newRow("3000 lines in runs of 2 KB") << many << qint64(2048);
}

void TestImportInputs::fileSortedInRunsImportsAsInMemory()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, budget);
    // The same file imported in memory and sorted in runs in temporary files.
    const auto outcome = [&bytes](qint64 sortBudget, int& runFilesLeft) {
        // A fresh repository for each call, so that keys and codes are handed out from the same
        // start and can be compared.
        ImportRun run;
        run.importer.SortBudget = sortBudget;
        // Run files are counted as a difference, since the temporary directory may hold some that
        // are not from this import.
        const QStringList before = QDir::temp().entryList({QStringLiteral("~*.run")});
        const QString path = run.repo.env.writeBytes(QStringLiteral("rel.csv"), bytes);
        run.import(path);
        runFilesLeft = int(QDir::temp().entryList({QStringLiteral("~*.run")}).size() - before.size());
        QStringList out = run.messages.log + run.progress.captions;
        out << QString::number(run.progress.totalSteps) << run.errorsText();
        for (const ImportFileSummary& s : run.importer.Summaries())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::number(s.lines), QString::number(s.skipped),
                            QString::number(s.duplicates), QString::number(s.stored));
        // AutoKey is among the columns, so rows stored in another order count as a difference even
        // if their contents agree.
        for (const QString& sql :
             {QStringLiteral("select AutoKey, AutoHash, Source_Type, Source_Name, Relation, "
                             "Target_Type, Target_Name, Target_Descr from QuorvaneBaseDB "
                             "order by AutoKey"),
              QStringLiteral("select Type_Code, Type_SName from Types_LDB order by 1"),
              QStringLiteral("select Relation_Code, Relation_Type_Code, Relation_SName "
                             "from Relations_LDB order by 1, 2")}) {
            for (const QSqlRecord& r : run.repo.db().SelectAll(sql)) {
                QStringList f;
                for (int i = 0; i < r.count(); ++i)
                    f << r.value(i).toString();
                out << f.join(QLatin1Char(';'));
            }
        }
        // The derived-relations file has a fresh name each time.
        out.replaceInStrings(QRegularExpression(QStringLiteral("~[0-9a-f]{8}-[0-9]+")),
                             QStringLiteral("~derived"));
        return out;
    };
    int left = 0;
    // A budget of 2^40 bytes is far above the size of any file here, so this import sorts in
    // memory.
    const QStringList inMemory = outcome(qint64(1) << 40, left);
    const QStringList inRuns = outcome(budget, left);
    // Guards the comparison below: two outcomes that are equal because both are nearly empty would
    // prove nothing.
    QVERIFY(inMemory.size() > 8);
    QCOMPARE(inRuns, inMemory);
    QCOMPARE(left, 0);
}

QTEST_GUILESS_MAIN(TestImportInputs)
#include "tst_ImportInputs.moc"
