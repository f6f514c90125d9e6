/*
 * Checks how the label tables Type_Code and Relation_Code are filled, edited, exported, imported
 * and applied. Labels travel in two directions: names found in the code tables Types_LDB and
 * Relations_LDB gain default labels, and Apply() copies edited labels back onto those code tables.
 * Page chooses between types and relations, and FileForm between CSV and SQL files. Each test that
 * needs a database makes its own repository, fills it by plain SQL and reads the tables back as
 * text.
 */
#include "base/Settings.h"
#include "import/core/LabelMaintenance.h"
#include "store/LazyTableModel.h"
#include "tests/import/ImportTestSupport.h"

#include <QtTest>

using Page = LabelMaintenance::Page;
using Form = LabelMaintenance::FileForm;

class TestLabelMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void missingLabelsAddedAndReported();
    void applyLabelsToCodeTables();
    void roundTrip_data();
    void roundTrip();
    void csvShortLineAndPageDecidesTable();
    void csvLabelValues_data();
    void csvLabelValues();
    void sqlLinesOtherThanOneInsertFail_data();
    void sqlLinesOtherThanOneInsertFail();
    void clearTable();
    void newRowAndDeleteByRowKey_data();
    void newRowAndDeleteByRowKey();
};

// Fills the code tables with two types and with one relation name, USES, stored under both type
// codes. A test can so tell work done per name from work done per row.
static void AddTypes(TestRepository& repo)
{
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'PROG','PROG')");
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (2,'CALL','CALL')");
    repo.db().Exec(
        "insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName) "
        "values (1,1,'USES','USES')");
    repo.db().Exec(
        "insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName) "
        "values (1,2,'USES','USES')");
}

// Labels are added for names that have none, types before relations, and the same names are
// returned and reported in a single warning.
void TestLabelMaintenance::missingLabelsAddedAndReported()
{
    TestRepository repo;
    AddTypes(repo);
    LabelMaintenance labels(*repo.dm);
    RecordingMessages messages;
    // USES is listed once although Relations_LDB holds it twice, because a label belongs to the
    // name.
    QCOMPARE(labels.AddMissingLabels(&messages), (QStringList{"PROG", "CALL", "USES"}));
    QCOMPARE(messages.of("warning"), QStringList{"New types or relations forund:PROG,CALL,USES"});
    // A new type label takes the short name as its long name and is put on the first three layers.
    QCOMPARE(
        repo.column(
            "select type_short || ':' || type_long || ':' || isLayer1 || isLayer2 || isLayer3 || isLayer4 "
            "from Type_Code"),
        (QStringList{"CALL:CALL:1110", "PROG:PROG:1110"}));
    // The default reverse name is the long name with " by" after it.
    QCOMPARE(repo.column("select rel_short || ':' || rel_long || ':' || rev_rel_long from Relation_Code"),
             QStringList{"USES:USES:USES by"});
    // Nothing new the second time: no rows, no warning.
    RecordingMessages again;
    QVERIFY(labels.AddMissingLabels(&again).isEmpty());
    QVERIFY(again.log.isEmpty());
    QCOMPARE(repo.count("select count(*) from Type_Code"), 2);
}

// Edited labels are carried over to the code tables by short name, with the layer flags and the
// marks that tell whether a type occurs as source or target.
void TestLabelMaintenance::applyLabelsToCodeTables()
{
    TestRepository repo;
    AddTypes(repo);
    // The one relation runs from type 1 to type 1. PROG must therefore end with both marks set,
    // 11, and CALL, which no row uses, with 00.
    repo.db().Exec(
        "insert into QuorvaneBaseDB (AutoHash,Source_Type,Source_Name,Relation,Target_Type,Target_Name) "
        "values ('h',1,'A',1,1,'B')");
    // Written in small letters to show that the match with PROG ignores case. With all four flags
    // at 0 the type would be on no layer, so Apply() gives it 1110 instead.
    repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                   "values ('prog','Program',0,0,0,0)");
    // Flags with at least one layer set are copied as they are: 0101 stays 0101.
    repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                   "values ('CALL','Call site',0,1,0,1)");
    // One label row has to reach both USES rows, those of type code 1 and 2.
    repo.db().Exec(
        "insert into Relation_Code (rel_short,rel_long,rev_rel_long) values ('USES','uses','used by')");
    LabelMaintenance labels(*repo.dm);
    bool after = false;
    labels.afterApply = [&] { after = true; };
    labels.Apply();
    QVERIFY(after);
    QCOMPARE(
        repo.column("select Type_SName || ':' || Type_LName || ':' || isLayer1 || isLayer2 || isLayer3 || "
                    "isLayer4 || ':' || isSource_type || isTarget_type from Types_LDB"),
        (QStringList{"CALL:Call site:0101:00", "PROG:Program:1110:11"}));
    QCOMPARE(
        repo.column(
            "select Relation_Type_Code || Relation_LName || ':' || Relation_LName_Rev from Relations_LDB"),
        (QStringList{"1uses:used by", "2uses:used by"}));
    // The data module must hand out the new names as well, since the rest of the program asks it
    // for names by code.
    QCOMPARE(repo.dm->TypeLongName(1), QStringLiteral("Program"));
    QCOMPARE(repo.dm->RelationReverseName(1), QStringLiteral("used by"));
}

void TestLabelMaintenance::roundTrip_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("firstLine");
    // A CSV file opens with a heading line that ends in a semicolon, as its rows do.
    QTest::newRow("types csv") << int(Page::Types) << int(Form::Csv)
                               << "type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;";
    // An SQL file has no heading, so its first line is the first row by short name. The flags of
    // CALL, 0, 1, 0 and null, come out as 00, 01, 00 and 0: the first three gain a leading zero,
    // and null is written as 0.
    QTest::newRow("types sql")
        << int(Page::Types) << int(Form::Sql)
        << "insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
           "values ('CALL','Call site',00,01,00,0)";
    QTest::newRow("relations csv") << int(Page::Relations) << int(Form::Csv)
                                   << "rel_short;rel_long;rev_rel_long;";
    QTest::newRow("relations sql") << int(Page::Relations) << int(Form::Sql)
                                   << "insert into relation_code (rel_short,rel_long,rev_rel_long) values "
                                      "('CALL','calls','called by')";
}

// Exports three rows, empties the table, imports the file and expects the same rows, then imports
// once more to see duplicates turned away.
void TestLabelMaintenance::roundTrip()
{
    QFETCH(int, page);
    QFETCH(int, form);
    QFETCH(QString, firstLine);
    TestRepository repo;
    // Leaves the last flag null, to see what the export makes of a missing value.
    repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                   "values ('CALL','Call site',0,1,0,null)");
    // The stored name holds a single apostrophe, which the SQL form must double again on export
    // and the CSV form must keep.
    repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                   "values ('PROG','O''Hara program',1,1,1,0)");
    repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                   "values ('FILE','File',1,0,0,1)");
    repo.db().Exec(
        "insert into Relation_Code (rel_short,rel_long,rev_rel_long) values ('CALL','calls','called by')");
    repo.db().Exec(
        "insert into Relation_Code (rel_short,rel_long,rev_rel_long) values ('OWNS','owns','O''s owner')");
    repo.db().Exec(
        "insert into Relation_Code (rel_short,rel_long,rev_rel_long) values ('USES','uses','used by')");
    const QString table = page == int(Page::Types) ? "Type_Code" : "Relation_Code";
    // The flags go through coalesce because joining text with null gives null, which would lose
    // the whole row; a dash keeps a missing flag apart from a 0.
    const QString all =
        page == int(Page::Types)
            ? "select type_short || '|' || type_long || '|' || coalesce(cast(isLayer1 as text),'-') || "
              "coalesce(cast(isLayer2 as text),'-') || coalesce(cast(isLayer3 as text),'-') || "
              "coalesce(cast(isLayer4 as text),'-') from Type_Code"
            : "select rel_short || '|' || rel_long || '|' || rev_rel_long from Relation_Code";
    QStringList before = repo.column(all);
    if (page == int(Page::Types))
        before.replaceInStrings("-", "0"); // a missing flag is written as 0
    LabelMaintenance labels(*repo.dm);
    // ImportLabelFile() is not told the form and has to find it from the file. The extension is in
    // capitals here and in small letters in another test, and both must be read as SQL.
    const QString file = repo.env.path(form == int(Form::Csv) ? "labels.csv" : "labels.SQL");
    labels.ExportLabelFile(file, Page(page), Form(form));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QCOMPARE(text.section("\r\n", 0, 0), firstLine);
    QVERIFY(text.endsWith("\r\n"));

    // Emptied first, so that the rows compared below can have come from nowhere but the file.
    labels.ClearTable(Page(page));
    QCOMPARE(repo.count("select count(*) from " + table), 0);
    RecordingMessages messages;
    const auto first = labels.ImportLabelFile(file, Page(page), messages);
    QCOMPARE(first.failed, 0);
    // Three rows are counted in both forms, so the heading of a CSV file is not a record.
    QCOMPARE(first.processed, 3);
    QVERIFY(messages.log.isEmpty());
    QCOMPARE(repo.column(all), before);
    // Again: every line is a duplicate.
    labels.ImportLabelFile(file, Page(page), messages);
    // Duplicates do not throw: they are counted and reported in one message at the end, and the
    // rows already there stay unchanged.
    QCOMPARE(messages.of("error"), QStringList{"3 of 3 records were duplicates and ignored"});
    QCOMPARE(repo.column(all), before);
}

void TestLabelMaintenance::csvShortLineAndPageDecidesTable()
{
    TestRepository repo;
    LabelMaintenance labels(*repo.dm);
    // The one data line lacks its flags and is followed by a blank line. Neither the heading nor
    // the blank line may count as processed.
    const QString file = repo.env.writeFile(
        "types.csv",
        "type_short;type_long;isLayer1;isLayer2;isLayer3;isLayer4;\r\nCOPY;Copy, \"book\"\r\n\r\n");
    QCOMPARE(labels.ImportLabelFile(file, Page::Types).processed, 1);
    // The comma, the blank and the quote before "book" become three blanks, while the blank left
    // by the closing quote is trimmed away. The missing flags read as 0.
    QCOMPARE(
        repo.column(
            "select type_short || '|' || type_long || '|' || isLayer1 || isLayer2 || isLayer3 || isLayer4 "
            "from Type_Code"),
        QStringList{"COPY|Copy   book|0000"});
    // The page, not the file, decides the table.
    QCOMPARE(labels.ImportLabelFile(file, Page::Relations).failed, 0);
    // The same line read as a relation has no third field, so the reverse name becomes the filler
    // 0. The heading is skipped here too, although it names the columns of the other table.
    QCOMPARE(repo.column("select rel_short || '|' || rel_long || '|' || rev_rel_long from Relation_Code"),
             QStringList{"COPY|Copy   book|0"});
}

void TestLabelMaintenance::csvLabelValues_data()
{
    using Page = LabelMaintenance::Page;
    QTest::addColumn<QString>("line");
    QTest::addColumn<Page>("page");
    QTest::addColumn<QVariantList>("values"); // empty: the line is refused
    QTest::newRow("type row") << "PGM;Program;1;0;0;1;" << Page::Types
                              << QVariantList{"PGM", "Program", 1, 0, 0, 1};
    QTest::newRow("flags missing are 0")
        << "PGM;Program" << Page::Types << QVariantList{"PGM", "Program", 0, 0, 0, 0};
    // Blanks replace the characters before trimming, so the quoted field becomes A B. The flags
    // are read as numbers: 01 gives 1 and 02 gives 2, with no limit to 0 and 1.
    QTest::newRow("commas and quotes are blanks, fields trimmed")
        << " \"A,B\" ;  long name ;01;02;0;1" << Page::Types << QVariantList{"A B", "long name", 1, 2, 0, 1};
    QTest::newRow("relation row") << "CALL;calls;called by;" << Page::Relations
                                  << QVariantList{"CALL", "calls", "called by"};
    // The filler is text here, because the third field of a relation is a name; for a type it is
    // the number 0.
    QTest::newRow("reverse name missing reads the filler 0")
        << "USE;uses" << Page::Relations << QVariantList{"USE", "uses", "0"};
    QTest::newRow("flag not a number") << "PGM;Program;x;0;0;0" << Page::Types << QVariantList{};
}

// The parsing needs no repository, so the values of a line are checked directly, with their order
// and number.
void TestLabelMaintenance::csvLabelValues()
{
    QFETCH(QString, line);
    QFETCH(LabelMaintenance::Page, page);
    QFETCH(QVariantList, values);
    // An empty list marks a line that must be refused. The return keeps the line from being parsed
    // again outside the check for the exception.
    if (values.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(EQuorvaneError, LabelMaintenance::CsvLabelValues(line, page));
        return;
    }
    QCOMPARE(LabelMaintenance::CsvLabelValues(line, page), values);
}

// An SQL label file may hold nothing but single inserts of plain values into a label table; each
// refused row breaks one part of that rule.
void TestLabelMaintenance::sqlLinesOtherThanOneInsertFail_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    // The flag 01 is accepted as a number, which is the shape the export itself writes.
    QTest::newRow("insert")
        << "insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
           "values ('A','a',01,1,1,0)"
        << true;
    // The semicolon inside the quotes belongs to the value, and the doubled apostrophe stands for
    // one, so the name stored is "b ; it's". Keywords and names match in any case, and the table
    // may carry the ending .db.
    QTest::newRow("insert, semicolon, other case")
        << "INSERT INTO type_code.db (TYPE_SHORT,type_long) VALUES ('B', 'b ; it''s');" << true;
    QTest::newRow("delete") << "delete from Type_Code" << false;
    // The first statement would be fine by itself; the line is refused as a whole, so C is not
    // stored either.
    QTest::newRow("second statement")
        << "insert into Type_Code (type_short) values ('C'); delete from Type_Code" << false;
    // This table exists in the repository, so it is the check on the table name that has to stop
    // the line, not an error from the database.
    QTest::newRow("other table") << "insert into Types_LDB (Type_Code,Type_SName) values (9,'X')" << false;
    QTest::newRow("subselect value") << "insert into Type_Code (type_short) values ((select 'D'))" << false;
    QTest::newRow("unknown column") << "insert into Type_Code (type_short,evil) values ('E',1)" << false;
    QTest::newRow("value count") << "insert into Type_Code (type_short,type_long) values ('F')" << false;
    QTest::newRow("unterminated") << "insert into Type_Code (type_short) values ('G)" << false;
}

void TestLabelMaintenance::sqlLinesOtherThanOneInsertFail()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    TestRepository repo;
    // A row that must outlast each line. The count is then 2 after an accepted insert, 1 after a
    // refused line, and would be 0 if a delete had been carried out.
    repo.db().Exec("insert into Type_Code (type_short,type_long) values ('KEEP','kept')");
    LabelMaintenance labels(*repo.dm);
    const QString file = repo.env.writeFile("labels.sql", line + "\r\n");
    RecordingMessages messages;
    const auto result = labels.ImportLabelFile(file, Page::Types, messages);
    // A refused line counts as processed as well as failed.
    QCOMPARE(result.processed, 1);
    QCOMPARE(result.failed, accepted ? 0 : 1);
    QCOMPARE(repo.count("select count(*) from Type_Code"), accepted ? 2 : 1);
    QCOMPARE(repo.count("select count(*) from Types_LDB"), 0);
    // Refused lines are reported in the same sentence as duplicates, and the import returns
    // normally.
    QCOMPARE(messages.of("error"),
             accepted ? QStringList{} : QStringList{"1 of 1 records were duplicates and ignored"});
}

// Both tables hold a row beforehand, so that clearing the page of relations can be seen to spare
// the types.
void TestLabelMaintenance::clearTable()
{
    TestRepository repo;
    repo.db().Exec("insert into Type_Code (type_short,type_long) values ('A','a')");
    repo.db().Exec("insert into Relation_Code (rel_short,rel_long) values ('R','r')");
    LabelMaintenance labels(*repo.dm);
    labels.ClearTable(Page::Relations);
    QCOMPARE(repo.count("select count(*) from Relation_Code"), 0);
    QCOMPARE(repo.count("select count(*) from Type_Code"), 1);
}

void TestLabelMaintenance::newRowAndDeleteByRowKey_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("rows");            // of the page's table, one column of text
    QTest::addColumn<QStringList>("withNew");     // after a new row with the short name C
    QTest::addColumn<QStringList>("afterDelete"); // of "B"
    // A new type starts with an empty long name and the layers 1110, the same default that missing
    // labels get.
    QTest::newRow("types") << int(Page::Types)
                           << "type_short || ':' || type_long || ':' || isLayer1 || isLayer2 || isLayer3 || "
                              "isLayer4 from Type_Code"
                           << QStringList{"A:a:0000", "B:b:0101", "C::1110"}
                           << QStringList{"A:a:0000", "C::1110"};
    // The new row shows as "C::", so its long names are empty text. With null in one of them the
    // joined text would be null and the row would not match.
    QTest::newRow("relations") << int(Page::Relations)
                               << "rel_short || ':' || rel_long || ':' || rev_rel_long from Relation_Code"
                               << QStringList{"A:a:a by", "B:b:b by", "C::"}
                               << QStringList{"A:a:a by", "C::"};
}

// Takes one set of default values through the refused inserts and the successful one, then deletes
// another row through the key that the table model holds for it.
void TestLabelMaintenance::newRowAndDeleteByRowKey()
{
    QFETCH(int, page);
    QFETCH(QString, rows);
    QFETCH(QStringList, withNew);
    QFETCH(QStringList, afterDelete);
    TestRepository repo;
    // Both tables are filled whichever page is tested, so that the last check can show the other
    // one untouched.
    for (const char* t : {"'A','a',0,0,0,0", "'B','b',0,1,0,1"})
        repo.db().Exec(
            QStringLiteral("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                           "values (%1)")
                .arg(QLatin1String(t)));
    for (const char* r : {"'A','a','a by'", "'B','b','b by'"})
        repo.db().Exec(
            QStringLiteral("insert into Relation_Code (rel_short,rel_long,rev_rel_long) values (%1)")
                .arg(QLatin1String(r)));
    LabelMaintenance labels(*repo.dm);
    const QString shortName = Page(page) == Page::Types ? "type_short" : "rel_short";
    QVariantMap values = LabelMaintenance::NewRowValues(Page(page));
    // Without a short name nothing is stored.
    QVERIFY(!labels.InsertNewRow(Page(page), values));
    // Blanks alone count as no short name.
    values.insert(shortName, QStringLiteral("  "));
    QVERIFY(!labels.InsertNewRow(Page(page), values));
    // The text after " from " is the table name, so the count reads the table of the page under
    // test: still the two rows A and B.
    QCOMPARE(repo.count("select count(*) from " + rows.section(" from ", 1)), 2);
    // A short name already in use is an error and throws, unlike a missing one, which gives false.
    values.insert(shortName, QStringLiteral("A"));
    QVERIFY_EXCEPTION_THROWN(labels.InsertNewRow(Page(page), values), EQuorvaneError);
    values.insert(shortName, QStringLiteral("C"));
    QVERIFY(labels.InsertNewRow(Page(page), values));
    QCOMPARE(repo.column("select " + rows), withNew);
    // The key the label window's grid holds for the row of "B".
    Table* table = Page(page) == Page::Types ? repo.dm->TablType_Code : repo.dm->TableRelation_Code;
    LazyTableModel* model = table->Model();
    // Read anew because the rows were stored after the table's model was made, and the search
    // below walks the rows the model knows.
    model->refresh();
    const QString shortColumn = Page(page) == Page::Types ? "type_short" : "rel_short";
    int row = 0;
    // The bound is tested before the value, so the search ends at rowCount() if there is no B, and
    // the check after it reports that.
    while (row < model->rowCount() && model->value(row, shortColumn).toString() != "B")
        ++row;
    QVERIFY(row < model->rowCount());
    // The last of the model's key columns identifies the row for DeleteRow(); the short name is
    // not passed.
    labels.DeleteRow(Page(page), model->value(row, model->keyColumns().last()));
    QCOMPARE(repo.column("select " + rows), afterDelete);
    // The other page's table keeps its rows.
    QCOMPARE(repo.count(Page(page) == Page::Types ? "select count(*) from Relation_Code"
                                                  : "select count(*) from Type_Code"),
             2);
}

QTEST_GUILESS_MAIN(TestLabelMaintenance)
#include "tst_LabelMaintenance.moc"
