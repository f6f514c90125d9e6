/*
 * Runs relation files through RelationImporter and compares what comes out with fixed
 * expectations: stored rows, errors files, messages, counts, codes and the calls made on the
 * window's side. Most tests go through an ImportRun, which writes the given lines to a file,
 * imports it and keeps the repository, messages and progress for the checks. Lines are imported in
 * sorted order, so expected positions, codes, keys and stop points follow that order and not the
 * order in which a test lists them. The tests share no repository. The last test starts this same
 * executable again as a child process, which main sends to RunChildImport instead of the test run.
 */
#include "base/Settings.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "store/RepositorySchema.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/import/core/ImportRun.h"
#include "tests/store/OlderRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlRecord>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Qt Test runs the private slots as tests and takes the slot with the same name plus _data as the
// source of rows, so the two names of a pair must change together. linesToRows, for example, runs
// once for each newRow in linesToRows_data, with a new ImportRun each time.
class TestRelationImporter : public QObject
{
    Q_OBJECT

private slots:
    void linesToRows_data();
    void linesToRows();
    void errorsFileEntries();
    void cutNamesListed();
    void wholeNamesUpToTheNewWidth();
    void summaryCountsDuplicatesOfStoredRows();
    void fileNameTakesNoPlaceOfTheCounts_data();
    void fileNameTakesNoPlaceOfTheCounts();
    void recordsReadLeaveHeadersOut_data();
    void recordsReadLeaveHeadersOut();
    void longWordsKnownAsStored();
    void sameFileTwiceStoresNothingNew();
    void rowKeysFollowTheSortedLines_data();
    void rowKeysFollowTheSortedLines();
    void firstCodesAndRelationPerBaseType();
    void newCodesSkipGapsInStoredCodes();
    void testRecordsDeriveRelationsImportedAfterwards();
    void derivedFileRemovedItsErrorsKept_data();
    void derivedFileRemovedItsErrorsKept();
    void stopDuringQueuedFilesKeepsRowsAndLeavesRest();
    void stoppedFileLeavesDerivedRelationsOut();
    void hostSeesTheStages();
    void droppedFiles();
    void killedImportLeavesCommittedRows();
};

// The duplicates column counts lines refused because their AutoHash is already held. A line that
// only repeats another one falls out earlier and is not counted, so rows and duplicates need not
// add up to the number of lines: two identical lines give 1 row and 0 duplicates.
void TestRelationImporter::linesToRows_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("duplicates");
    const QString export_header =
        QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;");
    // The header sits between two records here, so it must be known by its content and not by
    // being the first line of the file.
    QTest::newRow("header anywhere") << QStringList{"PROG;A;CALL;PROG;B", export_header,
                                                    "PROG;C;CALL;PROG;D;text"}
                                     << QStringList{"PROG;A;CALL;PROG;B;", "PROG;C;CALL;PROG;D;text"} << 0;
    QTest::newRow("identical lines") << QStringList{"A;x;R;B;y", "A;x;R;B;y"} << QStringList{"A;x;R;B;y;"}
                                     << 0;
    // The line with a description continues the shorter line after a separator, so it counts as a
    // repeat: the shorter one sorts first and is stored, the text is lost, and the duplicate count
    // stays 0.
    QTest::newRow("longer line repeats")
        << QStringList{"A;x;R;B;y;text", "A;x;R;B;y"} << QStringList{"A;x;R;B;y;"} << 0;
    // Guards the repeat check above against a plain prefix comparison. "A;x;R;B;yz" also begins
    // with "A;x;R;B;y", but no separator follows, so it names another target and must be kept.
    QTest::newRow("longer name is another")
        << QStringList{"A;x;R;B;y", "A;x;R;B;yz"} << QStringList{"A;x;R;B;y;", "A;x;R;B;yz;"} << 0;
    // Unlike the repeat above, the shorter line already ends in a separator. Both lines reach the
    // AutoHash, which leaves the description out, so the second is refused there and counted as 1
    // duplicate.
    QTest::newRow("description not in identity")
        << QStringList{"A;x;R;B;y;", "A;x;R;B;y;text;"} << QStringList{"A;x;R;B;y;"} << 1;
    // Each of these characters becomes one blank, which is why "say" and "hi" end up two blanks
    // apart: the blank that was there and the one from the opening quote. The closing quote leaves
    // nothing at the end of the description.
    QTest::newRow("apostrophe comma quote as spaces")
        << QStringList{"PROG;O'Brien;CALL;PROG;a,b;say \"hi\""}
        << QStringList{"PROG;O Brien;CALL;PROG;a b;say  hi"} << 0;
    // Type and relation words are stored in upper case, while names are compared as written. Main
    // and MAIN are therefore two sources; the first and third lines differ only in the case of
    // their words, so one of them is the duplicate.
    QTest::newRow("words ignore case, names keep it")
        << QStringList{"prog;Main;call;PROG;X", "PROG;MAIN;CALL;prog;X", "Prog;Main;Call;pRoG;X"}
        << QStringList{"PROG;MAIN;CALL;PROG;X;", "PROG;Main;CALL;PROG;X;"} << 1;
    QTest::newRow("comment text is a type")
        << QStringList{"/* note;a;R;B;y"} << QStringList{"/* N;a;R;B;y;"} << 0;
    // The hash is taken over the fields joined without separators: both lines give PABCPx and
    // count as one relation. "P;A;BC" sorts before "P;AB;C" because ';' comes before 'B', so that
    // is the row which stays.
    QTest::newRow("runs together, same hash")
        << QStringList{"P;AB;C;P;x", "P;A;BC;P;x"} << QStringList{"P;A;BC;P;x;"} << 1;
    // With one digit added the name is exactly 1000 characters, the longest that is kept whole;
    // with two digits it is 1001 and loses the last one.
    const QString longName(999, QLatin1Char('n'));
    QTest::newRow("names alike in 60 characters stay apart")
        << QStringList{"P;" + longName + "1;C;P;x", "P;" + longName + "2;C;P;x",
                       "P;" + longName.left(60) + ";C;P;x"}
        << QStringList{"P;" + longName.left(60) + ";C;P;x;", "P;" + longName + "1;C;P;x;",
                       "P;" + longName + "2;C;P;x;"}
        << 0;
    // Both names are cut to the same 1000 characters, yet two equal rows are expected and no
    // duplicate. The AutoHash must be built before the cut; built from the stored names, it would
    // drop the second relation.
    QTest::newRow("name over 1000 cut, hash whole")
        << QStringList{"P;" + longName + "12;C;P;x", "P;" + longName + "13;C;P;x"}
        << QStringList{"P;" + longName + "1;C;P;x;", "P;" + longName + "1;C;P;x;"} << 0;
}

void TestRelationImporter::linesToRows()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(int, duplicates);
    ImportRun run;
    QVERIFY(run.importLines(lines));
    QCOMPARE(run.repo.relationRows(), rows);
    QCOMPARE(run.importer.DuplicateCount, duplicates);
    // The stored count must match the rows in the table, which holds only this file's rows because
    // the repository started empty.
    QCOMPARE(run.importer.LastSummary().stored, int(rows.size()));
}

void TestRelationImporter::errorsFileEntries()
{
    ImportRun run;
    // The lines are given in the order in which they sort, so the position in an errors entry is
    // also the index in this list, counted from 0 and written with five digits.
    QVERIFY(
        run.importLines({"", "/*;a;b;c;d", "PROG;...;CALL;PROG;x", "PROG;a;CALL;PROG; ..", "short;line"}));
    // Sorted: "", "/*;a;b;c;d", "PROG;...;CALL;PROG;x", "PROG;a;CALL;PROG; ..", "short;line"
    QCOMPARE(run.errorsText(),
             QStringLiteral("00000 \r\n"
                            "Source name invalid or empty - ...\r\n00002 PROG;...;CALL;PROG;x\r\n"
                            "Target name invalid or empty -  ..\r\n00003 PROG;a;CALL;PROG; ..\r\n"
                            "00004 short;line\r\n"));
    // A bad target name does not cost the record. It is listed, but stored under a made-up name
    // built from the file name and the position, here rel.csv and 3. A bad source name does lose
    // the record.
    QCOMPARE(run.repo.relationRows(), QStringList{"PROG;a;CALL;PROG;_AutoName_rel.csv_3;"});
    // The four are the empty line, the comment, the bad source name and the short line. The
    // comment counts as skipped although the errors file does not list it, and the record with the
    // made-up target name is listed but not skipped.
    QCOMPARE(run.importer.LastSummary().skipped, 4);
    // A clean file leaves no errors file, also not the one of an earlier run.
    QVERIFY(run.importLines({"PROG;b;CALL;PROG;c"}));
    QCOMPARE(run.errorsText(), QStringLiteral("<none>"));
}

void TestRelationImporter::cutNamesListed()
{
    // In a repository made before names were kept whole, two targets alike in their first 60
    // characters become one entity; each cut name is listed with its line. A name of exactly
    // the width is not cut.
    const QString stem(60, QLatin1Char('t'));
    const QString base(70, QLatin1Char('b'));
    const QString wide = stem + QStringLiteral("0123456789");
    const QString exact(60, QLatin1Char('e'));
    const auto entry = [](const QString& name, const QString& position, const QString& line) {
        return "Name cut to 60 characters - " + name + "\r\n" + position + " " + line + "\r\n";
    };
    ImportRun run;
    // The table has to be narrowed before the first import, since the width in force decides where
    // names are cut and what the errors entries say.
    OlderRepository::NarrowRelationTable(run.repo.db());
    const QStringList lines{"PROG;a;CALL;PROG;" + exact, "PROG;a;CALL;PROG;" + stem + "A",
                            "PROG;a;CALL;PROG;" + stem + "B", "PROG;" + base + ";CALL;PROG;" + wide};
    // The lines go in backwards to show that the positions 00001 to 00003 come from the sorted
    // file. "PROG;a" sorts before "PROG;b", and within the first group the target of e's comes
    // before those of t's.
    QVERIFY(run.importLines({lines.at(3), lines.at(2), lines.at(1), lines.at(0)}));
    QCOMPARE(run.errorsText(), entry(stem + "A", "00001", lines.at(1)) +
                                   entry(stem + "B", "00002", lines.at(2)) +
                                   entry(base, "00003", lines.at(3)) + entry(wide, "00003", lines.at(3)));
    // Names are counted, not lines: the last line has both its source and its target cut, so three
    // lines give four cut names and two entries under position 00003. A cut name does not make its
    // line a skipped one.
    QCOMPARE(run.importer.LastSummary().namesCut, 4);
    QCOMPARE(run.importer.LastSummary().skipped, 0);
    QCOMPARE(run.importer.LastSummary().errorsFile,
             RelationFile::ErrorsFileName(run.repo.env.path("rel.csv")));
    // The cut stays; the AutoHash of the whole names keeps both relations.
    QCOMPARE(run.repo.relationRows(),
             (QStringList{"PROG;a;CALL;PROG;" + exact + ";", "PROG;a;CALL;PROG;" + stem + ";",
                          "PROG;a;CALL;PROG;" + stem + ";",
                          "PROG;" + base.left(60) + ";CALL;PROG;" + stem + ";"}));

    // One character over the width is cut; a file without cut names counts none.
    QVERIFY(run.importLines({"PROG;a;CALL;PROG;" + exact + "x"}, QStringLiteral("over.csv")));
    QCOMPARE(run.importer.LastSummary().namesCut, 1);
    QCOMPARE(run.errorsText(QStringLiteral("over.csv")),
             entry(exact + "x", "00000", "PROG;a;CALL;PROG;" + exact + "x"));
    QVERIFY(run.importLines({"PROG;a;CALL;PROG;" + exact}, QStringLiteral("clean.csv")));
    QCOMPARE(run.importer.LastSummary().namesCut, 0);
    QCOMPARE(run.errorsText(QStringLiteral("clean.csv")), QStringLiteral("<none>"));
}

void TestRelationImporter::wholeNamesUpToTheNewWidth()
{
    // A new repository keeps names of 1000 characters and descriptions of 250 whole; only a
    // longer one is cut, and only that one is listed.
    const QString name(1000, QLatin1Char('n'));
    const QString over = name + QStringLiteral("x");
    const QString descr(250, QLatin1Char('d'));
    ImportRun run;
    // The first line has both names and the description exactly at their limits and must not be
    // listed. The second sorts before it, 'a' before 'n', so its entry carries position 00000.
    const QStringList lines{"PROG;" + name + ";CALL;PROG;" + name + ";" + descr, "PROG;a;CALL;PROG;" + over};
    QVERIFY(run.importLines(lines));
    QCOMPARE(run.errorsText(), "Name cut to 1000 characters - " + over + "\r\n00000 " + lines.at(1) + "\r\n");
    QCOMPARE(run.importer.LastSummary().namesCut, 1);
    QCOMPARE(run.repo.relationRows(), (QStringList{"PROG;a;CALL;PROG;" + name + ";",
                                                   "PROG;" + name + ";CALL;PROG;" + name + ";" + descr}));
    // The figure kept in DBVersion is one more than the longest name stored whole: 1001 for 1000
    // characters. Code that reads it as the limit itself would be off by one.
    QCOMPARE(run.repo.column(QStringLiteral("select maxnamelength from DBVersion")), QStringList{"1001"});
}

void TestRelationImporter::fileNameTakesNoPlaceOfTheCounts_data()
{
    // The file names contain QString::arg place markers. If the message were filled by chained arg
    // calls with the name put in before the counts, a later call would replace the markers inside
    // the name, and "d%4.csv" would show a count in place of "%4".
    QTest::addColumn<QString>("file");
    QTest::newRow("the last place") << "d%4.csv";
    QTest::newRow("every place") << "%1%2%3%4.csv";
}

void TestRelationImporter::fileNameTakesNoPlaceOfTheCounts()
{
    QFETCH(QString, file);
    ImportRun run;
    // This gives the second file one stored duplicate, so that its closing message takes the long
    // form, with the most values to fill in around the name.
    QVERIFY(run.importLines({"P;c;R;P;d"}, QStringLiteral("first.csv")));
    QVERIFY(run.importLines({"P;a;R;P;b", "P;c;R;P;d"}, file));
    // The message kinds do not follow success or failure: the start of an import is reported as a
    // warning and the closing summary as an error, even when nothing went wrong.
    QCOMPARE(run.messages.of(QStringLiteral("warning")).last(),
             QStringLiteral("Start importing 2 records from ") + file + QLatin1Char(' '));
    QCOMPARE(run.messages.of(QStringLiteral("error")).last(),
             QStringLiteral("Of 2 records read,0 skipped  from ") + file +
                 QStringLiteral(" 1 are duplicates"));
    QCOMPARE(run.progress.captions.last(),
             QStringLiteral("Start importing 2 records from ") + file + QLatin1Char(' '));
}

void TestRelationImporter::summaryCountsDuplicatesOfStoredRows()
{
    ImportRun run;
    QVERIFY(run.importLines({"P;c;R;P;d"}, QStringLiteral("first.csv")));
    // With nothing skipped and no duplicates the summary takes this short form. The long form
    // below comes once there is a duplicate to report. The blank at the end of the short one is
    // part of the expected text.
    QCOMPARE(run.messages.of(QStringLiteral("error")).last(),
             QStringLiteral("1 records read from first.csv "));
    QVERIFY(run.importLines({"P;a;R;P;b", "P;c;R;P;d", "P;e;R;P;f", "P;g;R;P;h", "P;i;R;P;j"},
                            QStringLiteral("five.csv")));
    QCOMPARE(run.messages.of(QStringLiteral("warning")).last(),
             QStringLiteral("Start importing 5 records from five.csv "));
    QCOMPARE(run.messages.of(QStringLiteral("error")).last(),
             QStringLiteral("Of 5 records read,0 skipped  from five.csv 1 are duplicates"));
    // The total runs on over the files of one importer and counts stored rows: 1 from first.csv
    // and 4 of the 5 records from five.csv, whose line "P;c;R;P;d" was already held.
    QCOMPARE(run.importer.ImportedTotal, 1 + 4);
    QCOMPARE(run.progress.captions.mid(run.progress.captions.size() - 3),
             (QStringList{"Loaded 5 records from five.csv, now sorting... ",
                          "Removing duplicates from 5 records five.csv ",
                          "Start importing 5 records from five.csv "}));
    // The break handler has to be taken off again when the import ends, or the progress object
    // would keep a way to call into an importer that is no longer at work.
    QVERIFY(!run.progress.HasBreakHandler());
}

void TestRelationImporter::recordsReadLeaveHeadersOut_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("stored"); // imported before, from another file
    QTest::addColumn<int>("breakAt");        // 0: not stopped
    QTest::addColumn<qint64>("sortBudget");  // 0: sorted in memory
    QTest::addColumn<QString>("message");    // the file's last error
    const QString header = QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;");
    QTest::newRow("a header and one record")
        << QStringList{header, "P;a;R;P;b"} << QStringList{"P;a;R;P;b"} << 0 << qint64(0)
        << "Of 1 records read,0 skipped  from rel.csv 1 are duplicates";
    // One header, eleven records n0 to n10 and two repeats make 14 lines. The repeats of n3 and n7
    // fall out before the count, as does the header, which leaves 11 records read and no
    // duplicates to report.
    QStringList fourteen{header};
    for (int i = 0; i < 11; ++i)
        fourteen.append(QStringLiteral("P;n%1;R;P;t").arg(i));
    fourteen << "P;n3;R;P;t"
             << "P;n7;R;P;t;with text";
    QTest::newRow("14 lines, a header, two repeated")
        << fourteen << QStringList{} << 0 << qint64(0) << "11 records read from rel.csv ";
    QTest::newRow("no header") << QStringList{"P;a;R;P;b", "P;c;R;P;d"} << QStringList{} << 0 << qint64(0)
                               << "2 records read from rel.csv ";
    QTest::newRow("two headers, case and blanks")
        << QStringList{header, " type ; BASE ENTITY;rel;TYPE ;target entity", "P;a;R;P;b"} << QStringList{}
        << 0 << qint64(0) << "1 records read from rel.csv ";
    // Unlike headers and repeats, short lines and comments do count as read: 3 records, of which 2
    // are skipped and 1 is a duplicate of the row stored beforehand.
    QTest::newRow("short lines and comments are read")
        << QStringList{header, "short;line", "/*;a;b;c;d", "P;a;R;P;b"} << QStringList{"P;a;R;P;b"} << 0
        << qint64(0) << "Of 3 records read,2 skipped  from rel.csv 1 are duplicates";
    // Sorted, the lines are A, the header, X;c, X;e. The stop at step 3 falls on X;c, so three
    // lines have been passed but only 2 are records, and the 4 lines of the file make 3 records in
    // total.
    QTest::newRow("stopped after the header")
        << QStringList{"A;a;R;A;b", header, "X;c;R;X;d", "X;e;R;X;f"} << QStringList{} << 3 << qint64(0)
        << "Processing stopped after reading 2 records from 3 of rel.csv!";
    // 'P' sorts before 'T', so the header comes last and is not reached before the stop. It must
    // still be missing from the total, which is 3 and not 4; the headers can't be counted just as
    // they go by.
    QTest::newRow("stopped before the header")
        << QStringList{"P;a;R;P;b", "P;c;R;P;d", "P;e;R;P;f", header} << QStringList{} << 2 << qint64(0)
        << "Processing stopped after reading 2 records from 3 of rel.csv!";
    // Five lines, two of them headers in different case, so 3 records. The rows below use them
    // both with the sort in memory and with a budget of 16, which makes the importer sort in runs;
    // the counts must not depend on which way was taken.
    const QStringList twoLater{"A;a;R;A;b", "B;c;R;B;d", header, "type;base entity;rel;type;target entity",
                               "X;e;R;X;f"};
    QTest::newRow("stopped before two headers")
        << twoLater << QStringList{} << 1 << qint64(0)
        << "Processing stopped after reading 1 records from 3 of rel.csv!";
    QTest::newRow("stopped before two headers, sorted in runs")
        << twoLater << QStringList{} << 1 << qint64(16)
        << "Processing stopped after reading 1 records from 3 of rel.csv!";
    QTest::newRow("sorted in runs") << twoLater << QStringList{"X;e;R;X;f"} << 0 << qint64(16)
                                    << "Of 3 records read,0 skipped  from rel.csv 1 are duplicates";
}

void TestRelationImporter::recordsReadLeaveHeadersOut()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, stored);
    QFETCH(int, breakAt);
    QFETCH(qint64, sortBudget);
    QFETCH(QString, message);
    ImportRun run;
    if (!stored.isEmpty())
        QVERIFY(run.importLines(stored, QStringLiteral("stored.csv")));
    if (sortBudget > 0)
        run.importer.SortBudget = sortBudget;
    // The stop is set only now, so that the import of the stored rows above can't be the one that
    // is broken off.
    run.progress.breakAtStep = breakAt;
    // importLines gives false for an import that was stopped, so the result has to agree with
    // whether this row asks for a stop.
    QCOMPARE(run.importLines(lines), breakAt == 0);
    QCOMPARE(run.messages.of(QStringLiteral("error")).last(), message);
    // The run's total counts the rows stored, whatever the records read.
    QCOMPARE(run.importer.ImportedTotal,
             run.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB")));
}

void TestRelationImporter::longWordsKnownAsStored()
{
    // Type and relation words are stored in four-character columns: a longer word is known by
    // its first four characters (less trailing blanks), in every import and window, and each
    // line that carries one lists it.
    const QString first = QStringLiteral("SourceType;SourceName;Relation;TargetType;TargetName;Description;");
    const QString spaced = QStringLiteral("ABC DEF;n;R;ABC;m");
    ImportRun run;
    QVERIFY(run.importLines({first, spaced}));
    // The types are ABC, SOUR and TARG. "ABC DEF" is cut to "ABC " and loses the trailing blank,
    // so it is the same type as the plain ABC on the same line.
    QCOMPARE(run.repo.count(QStringLiteral("select count(*) from Types_LDB")), 3);
    const auto entry = [](const QString& word, const QString& position, const QString& line) {
        return "Name cut to 4 characters - " + word + "\r\n" + position + " " + line + "\r\n";
    };
    QCOMPARE(run.errorsText(), entry("ABC DEF", "00000", spaced) + entry("SOURCETYPE", "00001", first) +
                                   entry("RELATION", "00001", first) + entry("TARGETTYPE", "00001", first));
    QCOMPARE(run.importer.LastSummary().namesCut, 4);
    // A relation whose words were cut must be found again under the stored words; otherwise each
    // import of the file would add it once more.
    QVERIFY(run.importLines({first}, QStringLiteral("again.csv")));
    QCOMPARE(run.importer.DuplicateCount, 1);
    // Another window reads the maps anew; words cut alike, and the short words themselves, are
    // the same types and relation.
    RelationInserter other(*run.repo.dm);
    other.LoadMaps();
    RecordingMessages messages;
    ScriptedProgress progress;
    RelationImporter importer(*run.repo.dm, other, messages, progress);
    importer.ImportRelationFile(run.repo.writeRelations(QStringLiteral("third.csv"),
                                                        {"SOURCES;x;RELATED;TARG;y", "SOUR;z;RELA;ABC;w"}));
    QCOMPARE(run.repo.db().SelectAll(QStringLiteral("select Type_SName from Types_LDB")).size(), 3);
    QCOMPARE(run.repo.count(QStringLiteral("select count(distinct Relation_Code) from Relations_LDB "
                                           "where Relation_SName = 'RELA'")),
             1);
    QCOMPARE(run.repo.relationRows(),
             (QStringList{"ABC;n;R;ABC;m;", "SOUR;SourceName;RELA;TARG;TargetName;Description",
                          "SOUR;x;RELA;TARG;y;", "SOUR;z;RELA;ABC;w;"}));
    // The single insert names the type by its label and finds the same row.
    run.repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                       "values ('SOUR','Source',1,1,1,0)");
    run.repo.db().Exec("insert into Relation_Code (rel_short,rel_long,rev_rel_long) values "
                       "('RELA','relates','related by')");
    run.repo.dm->ReloadLookups();
    other.SeedCounters();
    QVERIFY(other.InsertRelation(-1, "Source", "s", -1, "relates", -1, "Source", "t", ""));
    QCOMPARE(run.repo.db().SelectAll(QStringLiteral("select Type_SName from Types_LDB")).size(), 3);
    // The two codes are those of R and RELA: neither the cut words nor the label may have made a
    // third.
    QCOMPARE(run.repo.count(QStringLiteral("select count(distinct Relation_Code) from Relations_LDB")), 2);
    QVERIFY(run.repo.relationRows().contains(QStringLiteral("SOUR;s;RELA;SOUR;t;")));
}

void TestRelationImporter::sameFileTwiceStoresNothingNew()
{
    ImportRun run;
    const QString path =
        run.repo.writeRelations(QStringLiteral("rel.csv"), {"P;a;R;P;b", "P;c;R;Q;d", "Q;e;S;P;f"});
    QVERIFY(run.import(path));
    const QStringList rows = run.repo.relationRows();
    QVERIFY(run.import(path));
    QCOMPARE(run.repo.relationRows(), rows);
    // All three lines are refused through their AutoHash. They are unique within the file, so none
    // falls out as a repeat, and each one counts as a duplicate.
    QCOMPARE(run.importer.DuplicateCount, 3);
    QCOMPARE(run.importer.LastSummary().stored, 0);
}

void TestRelationImporter::rowKeysFollowTheSortedLines_data()
{
    QTest::addColumn<QStringList>("stored"); // imported before, from another file
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows"); // the rows of the file, target name and description, by AutoKey
    QTest::newRow("owned fields") << QStringList{}
                                  << QStringList{"STRU;REC-CUST;OWNS;DATA;GRP-DATE",
                                                 "STRU;REC-CUST;OWNS;DATA;CUST-ID",
                                                 "STRU;REC-CUST;OWNS;DATA;BALANCE<S9>",
                                                 "STRU;REC-CUST;OWNS;DATA;GRP-ADDR",
                                                 "STRU;REC-CUST;OWNS;DATA;FILLER"}
                                  << QStringList{"BALANCE<S9>;", "CUST-ID;", "FILLER;", "GRP-ADDR;",
                                                 "GRP-DATE;"};
    // Three lines differ only in their description and share one AutoHash. Sorted, they come as
    // aa, mm, zz, so aa is stored and the other two are duplicates, although zz stands first in
    // the file.
    QTest::newRow("first of one AutoHash stored")
        << QStringList{}
        << QStringList{"P;a;R;P;k;zz", "P;a;R;P;c", "P;a;R;P;k;aa", "P;a;R;P;b", "P;a;R;P;k;mm", "P;a;R;P;z"}
        << QStringList{"b;", "c;", "k;aa", "z;"};
    // Targets 2 and 4 are already held, the latter with another description. Only 1, 3 and 5 get
    // new keys, in sorted order, and the refused lines between them must not disturb that order.
    QTest::newRow("beside held rows")
        << QStringList{"P;h;R;P;2", "P;h;R;P;4"}
        << QStringList{"P;h;R;P;5", "P;h;R;P;4;again", "P;h;R;P;3", "P;h;R;P;2", "P;h;R;P;1"}
        << QStringList{"1;", "3;", "5;"};
}

void TestRelationImporter::rowKeysFollowTheSortedLines()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    // The content grid, the export and the tree's relation groups list one source's rows in
    // the order of their keys.
    ImportRun run;
    if (!stored.isEmpty())
        QVERIFY(run.importLines(stored, QStringLiteral("stored.csv")));
    // Taken before the import, this is the number of older rows for RowsFrom to pass over. New
    // keys come after the ones already given, so what remains in key order is just this file's
    // rows.
    const int before = run.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB"));
    QVERIFY(run.importLines(lines));
    QStringList byKey;
    for (const QSqlRecord& r : run.repo.db().SelectAll(run.repo.db().RowsFrom(
             QStringLiteral("select Target_Name, Target_Descr from QuorvaneBaseDB order by AutoKey"),
             before)))
        byKey.append(r.value(0).toString() + QLatin1Char(';') + r.value(1).toString());
    QCOMPARE(byKey, rows);
    QCOMPARE(run.importer.DuplicateCount, int(lines.size() - rows.size()));
}

void TestRelationImporter::firstCodesAndRelationPerBaseType()
{
    ImportRun run;
    // PROG is listed first but COPY sorts first and gets code 1: codes are handed out as the
    // sorted lines bring up new words.
    QVERIFY(run.importLines({"PROG;a;CALL;COPY;b", "COPY;c;CALL;PROG;d"}));
    QCOMPARE(run.repo.column(QStringLiteral("select Type_SName || '=' || Type_Code from Types_LDB")),
             (QStringList{"COPY=1", "PROG=2"})); // the sorted file starts with COPY
    // A relation word has one code but a row for each type it starts from: CALL is code 1 both
    // under type 1, COPY, and under type 2, PROG. The keys of the map pad the type code to four
    // digits, as in CALL+0001.
    QCOMPARE(
        run.repo.column(QStringLiteral(
            "select Relation_SName || '+' || Relation_Type_Code || '=' || Relation_Code from Relations_LDB")),
        (QStringList{"CALL+1=1", "CALL+2=1"}));
    QVERIFY(run.inserter.Maps().HasRelationTypeKey(QStringLiteral("CALL+0001")));
    QVERIFY(run.inserter.Maps().HasRelationTypeKey(QStringLiteral("CALL+0002")));
    // The rows made by the import carry the word as both names.
    QCOMPARE(run.repo.column(QStringLiteral("select Type_LName from Types_LDB")),
             (QStringList{"COPY", "PROG"}));
    QCOMPARE(run.repo.relationRows(), (QStringList{"COPY;c;CALL;PROG;d;", "PROG;a;CALL;COPY;b;"}));
    QCOMPARE(
        run.repo.count(QStringLiteral("select count(*) from Relations_LDB where Relation_LName = 'CALL' and "
                                      "Relation_LName_Rev is null")),
        2);
}

void TestRelationImporter::newCodesSkipGapsInStoredCodes()
{
    ImportRun run;
    run.repo.db().Exec(
        QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1,'PROG','p')"));
    run.repo.db().Exec(
        QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (2,'COPY','c')"));
    run.repo.db().Exec(QStringLiteral("update Types_LDB set Type_Code = 3 where Type_SName = 'COPY'"));
    // The type rows were added by SQL after the run was set up, so the inserter has to read its
    // maps again to know PROG and COPY and the highest code in use. FILE then gets 4, one above
    // COPY's 3.
    run.inserter.LoadMaps();
    // Two entries; the next code by count would be 3, which COPY has.
    QVERIFY(run.importLines({"FILE;a;CALL;PROG;b"}));
    QCOMPARE(run.repo.column(QStringLiteral("select Type_SName || '=' || Type_Code from Types_LDB")),
             (QStringList{"COPY=3", "FILE=4", "PROG=1"}));
    QCOMPARE(run.repo.relationRows(), QStringList{"FILE;a;CALL;PROG;b;"});
}

void TestRelationImporter::testRecordsDeriveRelationsImportedAfterwards()
{
    ImportRun run;
    QVERIFY(run.importLines({"TEST;T1;RUNS;FUNC;pkg.Class.run", "TEST;T2;RUNS;FUNC;plain"},
                            QStringLiteral("tests.csv")));
    // One call yields two summaries: the file itself, then the file of derived relations, which
    // goes through the same import after it. The first names the derived file and the second has
    // it as its path.
    QCOMPARE(run.importer.Summaries().size(), 2);
    const QString derived = run.importer.Summaries().at(0).derivedFile;
    QCOMPARE(run.importer.Summaries().at(1).path, derived);
    // The target is split at its dots: the text before the first is used as CLAS and the text
    // after the last as FUNC, giving three relations for "pkg.Class.run". "plain" has no dot and
    // derives nothing.
    QCOMPARE(run.derivedText, QStringLiteral("TEST;T1;EXEC;CLAS;pkg;\r\n"
                                             "TEST;T1;EXEC;FUNC;run;\r\n"
                                             "CLAS;pkg;EXEC;FUNC;run;\r\n"));
    QCOMPARE(run.repo.relationRows(),
             (QStringList{"CLAS;pkg;EXEC;FUNC;run;", "TEST;T1;EXEC;CLAS;pkg;", "TEST;T1;EXEC;FUNC;run;",
                          "TEST;T1;RUNS;FUNC;pkg.Class.run;", "TEST;T2;RUNS;FUNC;plain;"}));
    // Nothing is left in the temporary directory.
    QCOMPARE(QDir(run.repo.env.path(QStringLiteral("tmp"))).entryList(QDir::Files), QStringList());
}

void TestRelationImporter::derivedFileRemovedItsErrorsKept_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("derivedErrors"); // empty: no errors file is kept
    QTest::newRow("clean") << QStringList{"TEST;T1;RUNS;FUNC;pkg.Class.run"} << QString();
    // The derived lines keep the base name the record was refused for, and an empty class.
    QTest::newRow("errors") << QStringList{"TEST;...;RUNS;FUNC;.run"}
                            << QStringLiteral(
                                   "Source name invalid or empty - \r\n00000 CLAS;;EXEC;FUNC;run;\r\n"
                                   "Source name invalid or empty - ...\r\n00001 TEST;...;EXEC;CLAS;;\r\n"
                                   "Source name invalid or empty - ...\r\n00002 TEST;...;EXEC;FUNC;run;\r\n");
}

void TestRelationImporter::derivedFileRemovedItsErrorsKept()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, derivedErrors);
    ImportRun run;
    QVERIFY(run.importLines(lines, QStringLiteral("tests.csv")));
    QCOMPARE(run.importer.Summaries().size(), 2);
    const QString derived = run.importer.Summaries().at(0).derivedFile;
    QVERIFY(!run.derivedText.isEmpty());
    // The derived file goes whether or not its import had errors; derivedText is the copy that the
    // run kept of it. Only the errors file may stay behind in the temporary directory, and then
    // the last warning must tell the user where it is.
    QVERIFY(!QFileInfo::exists(derived));
    const QString errors = run.importer.Summaries().at(1).errorsFile;
    const QStringList tmp = QDir(run.repo.env.path(QStringLiteral("tmp"))).entryList(QDir::Files);
    const QStringList warnings = run.messages.of(QStringLiteral("warning"));
    if (derivedErrors.isEmpty()) {
        QVERIFY(errors.isEmpty());
        QCOMPARE(tmp, QStringList());
        QVERIFY2(!warnings.last().contains(QStringLiteral("derived")), qPrintable(warnings.last()));
    } else {
        QCOMPARE(errors, RelationFile::ErrorsFileName(derived));
        QCOMPARE(tmp, QStringList{QFileInfo(errors).fileName()});
        QFile f(errors);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), derivedErrors);
        QCOMPARE(warnings.last(),
                 QStringLiteral("The relations derived from tests.csv have errors, listed in ") + errors);
    }
}

void TestRelationImporter::stopDuringQueuedFilesKeepsRowsAndLeavesRest()
{
    ImportRun run;
    QStringList files;
    for (int f = 0; f < 3; ++f) {
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines.append(QStringLiteral("P;f%1_%2;R;P;t")
                             .arg(QString::number(f), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))));
        files.append(run.repo.writeRelations(QStringLiteral("q%1.csv").arg(f), lines));
    }
    run.importer.CloseWhenDone = true;
    // Steps and files are counted from 1 here: the stop falls on the fourth record of the second
    // file, q1.csv.
    run.progress.breakAtStep = 4;
    run.progress.breakInFile = 2;
    bool aborted = false;
    // A stop leaves the queue by an exception, so the state checked below has to be put right on
    // that way out too: the list of files emptied, the wish to close the window withdrawn, the
    // stop action hidden and the break handler removed.
    try {
        run.importer.ImportQueuedFiles(files);
    } catch (const ESilentAbort&) {
        aborted = true;
    }
    QVERIFY(aborted);
    QVERIFY(files.isEmpty());
    QVERIFY(!run.importer.CloseWhenDone);
    QVERIFY(!run.importer.StopActionVisible());
    QVERIFY(!run.progress.HasBreakHandler());
    QCOMPARE(run.messages.of(QStringLiteral("error")),
             (QStringList{"10 records read from q0.csv ",
                          "Processing stopped after reading 4 records from 10 of q1.csv!"}));
    // The first file whole, the record in hand when the stop came and the ones before it.
    QCOMPARE(
        run.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB where Source_Name like 'f0%'")),
        10);
    QCOMPARE(
        run.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB where Source_Name like 'f1%'")),
        4);
    QCOMPARE(
        run.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB where Source_Name like 'f2%'")),
        0);
    // 10 rows from q0.csv and 4 from q1.csv. Rows of a stopped file stay in the repository, so the
    // total has to include them.
    QCOMPARE(run.importer.ImportedTotal, 14);
}

void TestRelationImporter::stoppedFileLeavesDerivedRelationsOut()
{
    ImportRun run;
    // "TEST" sorts before "X", so the stop comes on the record that derives relations. It is
    // stored, but the single summary shows that the derived file was never imported.
    run.progress.breakAtStep = 1;
    QVERIFY(!run.importLines({"TEST;T1;RUNS;FUNC;pkg.Class.run", "X;a;R;X;b"}));
    QCOMPARE(run.importer.Summaries().size(), 1);
    QVERIFY(run.importer.Summaries().first().stopped);
    // The derived file was written, and is gone with the import it belonged to.
    QVERIFY(!run.derivedText.isEmpty());
    QVERIFY(!QFileInfo::exists(run.importer.Summaries().first().derivedFile));
    QCOMPARE(run.repo.relationRows(), QStringList{"TEST;T1;RUNS;FUNC;pkg.Class.run;"});
    QCOMPARE(run.messages.of(QStringLiteral("error")),
             QStringList{"Processing stopped after reading 1 records from 2 of rel.csv!"});
}

// The window's side of an import, as the content window sees it.
class RecordingHost : public ImportHost
{
public:
    // Host and importer need each other: the importer takes the host in its constructor, so the
    // host can only be given a reference to a pointer that is filled in later. That pointer must
    // outlive the host and be set before RecordsStarted is called, which reads through it.
    explicit RecordingHost(const RelationImporter*& importer) : m_importer(importer) {}
    void IndexesPendingChanged(bool pending) override { events.append(pending ? "pending" : "rebuilt"); }
    void PlaceProgress() override { events.append("place"); }
    void RecordsStarted() override
    {
        events.append(m_importer->StopActionVisible() ? "started, stop shown" : "started, stop hidden");
    }
    void RecordsEnded() override { events.append("ended"); }
    void RefreshFilterLists() override { events.append("refresh"); }
    QStringList events;

private:
    const RelationImporter*& m_importer;
};

void TestRelationImporter::hostSeesTheStages()
{
    TestRepository repo;
    RelationInserter inserter(*repo.dm);
    inserter.LoadMaps();
    RecordingMessages messages;
    ScriptedProgress progress;
    const RelationImporter* self = nullptr;
    RecordingHost host(self);
    RelationImporter importer(*repo.dm, inserter, messages, progress, &host);
    // From here on the host can see the importer. This has to come before the first import, which
    // calls RecordsStarted.
    self = &importer;
    importer.ImportRelationFile(repo.writeRelations("rel.csv", {"P;a;R;P;b"}));
    QVERIFY(!importer.StopActionVisible());
    // The import only marks the indexes as pending; rebuilding them is a step of its own for the
    // caller. "rebuilt" therefore comes last and only because of this call, which lets several
    // files share one rebuild.
    importer.RebuildIndices();
    QCOMPARE(host.events,
             (QStringList{"pending", "place", "started, stop shown", "ended", "refresh", "rebuilt"}));
    // An unreadable file still leaves the indexes pending and refreshes the lists.
    host.events.clear();
    // The file can't be read, so no progress is placed and no records start or end. The exception
    // must still not skip the refresh of the lists.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, importer.ImportRelationFile(repo.env.path("missing.csv")));
    QCOMPARE(host.events, (QStringList{"pending", "refresh"}));
    QVERIFY(importer.IndexesPending());
}

void TestRelationImporter::droppedFiles()
{
    TestEnv env;
    const QString csv = env.writeFile(QStringLiteral("a.csv"), QStringLiteral("x"));
    const QString upper = env.writeFile(QStringLiteral("B.CSV"), QStringLiteral("x"));
    const QString other = env.writeFile(QStringLiteral("c.txt"), QStringLiteral("x"));
    QDir().mkpath(env.path(QStringLiteral("folder.csv")));
    // The ending is matched without regard to case, the order of the drop is kept, and a folder is
    // left out even when its name ends in .csv.
    QCOMPARE(DroppedRelationFiles({csv, env.path(QStringLiteral("folder.csv")), other, upper}),
             (QStringList{csv, upper}));
}

// The child side of the kill test: imports the file given in the environment, slowly enough
// that the parent can kill it in the middle.
static int RunChildImport()
{
    // The child builds its own data module and connection, as nothing but the two environment
    // variables comes over from the parent. Nothing is caught here: an import that fails ends the
    // child early, which the parent notices by its state.
    TDM_BDE dm;
    dm.SetDatabasePath(qEnvironmentVariable("QUORVANE_KILL_REPO"));
    dm.ParadoxDB().Open();
    RelationInserter inserter(dm);
    inserter.LoadMaps();
    RecordingMessages messages;
    NullProgressSink progress;
    RelationImporter importer(dm, inserter, messages, progress);
    importer.ImportRelationFile(qEnvironmentVariable("QUORVANE_KILL_FILE"));
    return 0;
}

void TestRelationImporter::killedImportLeavesCommittedRows()
{
    TestRepository repo;
    QStringList lines;
    for (int i = 0; i < 1000000; ++i)
        lines.append(QStringLiteral("PROG;P%1;CALL;PROG;Q%1").arg(i));
    const QString file = repo.writeRelations(QStringLiteral("big.csv"), lines);
    lines.clear();
    // The parent gives up its own connection before the child starts to write to the same
    // repository.
    repo.dm->CloseAll();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVANE_KILL_REPO"), repo.dir());
    environment.insert(QStringLiteral("QUORVANE_KILL_FILE"), file);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-import")});
    QVERIFY(child.waitForStarted());

    // Wait until some batches are committed, then kill it without warning.
    Engine watcher(QStringLiteral("watcher"));
    watcher.SetPath(repo.dir());
    watcher.Open();
    int seen = 0;
    QElapsedTimer clock;
    clock.start();
    // Polls every 100 ms until 20000 rows can be seen, two minutes have passed or the child has
    // ended. A poll that fails leaves the earlier count in place, so seen always holds a number
    // that was really read.
    while (seen < 20000 && clock.elapsed() < 120000 && child.state() == QProcess::Running) {
        QTest::qWait(100);
        try {
            seen = watcher.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt();
        } catch (const EQuorvaneError&) {
            // busy: try again
        }
    }
    // Checked before the kill, since a child that had already finished would make the rest pass
    // without testing anything.
    QVERIFY2(child.state() == QProcess::Running, "the import ended before it could be killed");
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // Fails when the loop ran out of time instead of reaching its number of rows.
    QVERIFY(seen >= 20000);

    // SIGKILL can't be caught, so the child had no chance to tidy up. Opening the repository anew
    // shows what the next start of the program would find.
    watcher.Close();
    watcher.Open();
    QCOMPARE(watcher.IntegrityCheck(), QStringLiteral("ok"));
    // Rows that another connection could read were committed and must survive the kill. There may
    // be more than seen, as the child could commit further batches between the last poll and the
    // signal.
    QVERIFY(watcher.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt() >= seen);
    watcher.Close();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child mode is taken out before qExec, which would reject the argument as an unknown
    // option. The application object comes first in both cases; the parent also needs it for
    // applicationFilePath, with which it finds the executable to start.
    if (argc > 1 && qstrcmp(argv[1], "--child-import") == 0)
        return RunChildImport();
    TestRelationImporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RelationImporter.moc"
