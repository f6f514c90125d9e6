/*
 * Checks how RelationInserter turns type and relation words into codes and stores relations under
 * them. There are two ways in. On the record path LoadMaps comes first, TypeCodeOf and
 * RelationCodeOf then give the codes, and StoreRecord writes the row. On the single-insert path
 * SeedCounters comes first, and InsertRelation takes long names with their codes, or -1 where no
 * code is known. Results are judged by the rows left in the tables. Later tests open a second
 * Engine on the same directory, so that codes stored after the maps or counters were read come
 * into play. Each test that touches the database builds its own TestRepository, so no rows carry
 * over.
 */
#include "import/core/RelationInserter.h"
#include "store/Engine.h"
#include "tests/import/ImportTestSupport.h"

#include <QtTest>

namespace {

// A row of the type labels, on every layer but the fourth.
void labelType(TestRepository& repo, const QString& shortName, const QString& longName)
{
    repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                   "values (:s,:l,1,1,1,0)",
                   {{"s", shortName}, {"l", longName}});
}

// A label only names a relation and gives it no code: codes live in Relations_LDB, as those of
// types live in Types_LDB. Callers run ReloadLookups after adding labels and before they build the
// inserter.
void labelRelation(TestRepository& repo, const QString& shortName, const QString& longName,
                   const QString& reverse)
{
    repo.db().Exec("insert into Relation_Code (rel_short,rel_long,rev_rel_long) values (:s,:l,:r)",
                   {{"s", shortName}, {"l", longName}, {"r", reverse}});
}

} // namespace

class TestRelationInserter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the _data slot of the same name and runs it once per row, so
    // renaming one of the two means renaming the other.
    void autoHash_data();
    void autoHash();
    void recordStepRefusesSecondCopy();
    void heldHashes_data();
    void heldHashes();
    void insertRelationNewTypesShareOneRow();
    void insertRelationExistingCodes();
    void insertRelationWithoutLabelGetsPlaceholders();
    void insertRelationUnexpectedFailureReported();
    void newWordsSeeWhatAnotherWriterStored();
    void insertRelationSeesWhatAnotherWriterStored();
    void insertRelationFindsWordsStoredBeforeTheirLabels();
};

void TestRelationInserter::autoHash_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("hash");
    QTest::newRow("empty") << QStringList{"", "", "", "", ""} << "d41d8cd98f00b204e9800998ecf8427e";
    // md5("PROGMAINCALLPROGSUB")
    QTest::newRow("plain")
        << QStringList{"PROG", "MAIN", "CALL", "PROG", "SUB"}
        << QString::fromLatin1(
               QCryptographicHash::hash("PROGMAINCALLPROGSUB", QCryptographicHash::Md5).toHex());
    // Both splits join to "PABCPx", so they must give the same hash: the parts are run together
    // with no separator. A separator would change the hash of every relation already stored.
    QTest::newRow("runs together") << QStringList{"P", "A", "BC", "P", "x"}
                                   << RelationInserter::AutoHash("P", "AB", "C", "P", "x");
}

void TestRelationInserter::autoHash()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, hash);
    QCOMPARE(RelationInserter::AutoHash(parts.at(0), parts.at(1), parts.at(2), parts.at(3), parts.at(4)),
             hash);
    // Case counts in the hash, although TypeCodeOf finds a word whatever its case: entities "a"
    // and "A" are different relations.
    QVERIFY(RelationInserter::AutoHash("P", "a", "R", "P", "x") !=
            RelationInserter::AutoHash("P", "A", "R", "P", "x"));
    // AutoHashDigest is the same hash as raw bytes. Its lower-case hex form must equal AutoHash,
    // or the two forms would not find each other's rows.
    QCOMPARE(QString::fromLatin1(RelationInserter::AutoHashDigest(parts.at(0), parts.at(1), parts.at(2),
                                                                  parts.at(3), parts.at(4))
                                     .toHex()),
             hash);
}

void TestRelationInserter::recordStepRefusesSecondCopy()
{
    TestRepository repo;
    RelationInserter inserter(*repo.dm);
    inserter.LoadMaps();
    RelationInserter::Codes codes;
    codes.baseType = inserter.TypeCodeOf("PROG");
    // The base type's code has to be known first, because Relations_LDB holds a row for each pair
    // of relation and base type.
    codes.relation = inserter.RelationCodeOf("CALL", codes.baseType);
    codes.targetType = inserter.TypeCodeOf("PROG");
    RelationRecord record{"PROG", "MAIN", "CALL", "PROG", "SUB", "first"};
    QCOMPARE(inserter.StoreRecord(record, codes), RelationInserter::StoreResult::Stored);
    // Only the description changes, and it is not among the five parts hashed. The second copy is
    // therefore a duplicate, the first description stays, and StoredRows remains at 1.
    record.description = "second";
    QCOMPARE(inserter.StoreRecord(record, codes), RelationInserter::StoreResult::Duplicate);
    QCOMPARE(repo.relationRows(), QStringList{"PROG;MAIN;CALL;PROG;SUB;first"});
    QCOMPARE(inserter.StoredRows(), 1);
}

void TestRelationInserter::heldHashes_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("every"); // every n-th hash asked is stored
    // Nothing is asked, so the answer must be an empty set even though the row "other" is in the
    // table.
    QTest::newRow("none") << 0 << 1;
    QTest::newRow("one, stored") << 1 << 1;
    // Of i = 0 to 6, the multiples of 3 are stored: three hashes (0, 3 and 6) come back and four
    // do not.
    QTest::newRow("a few") << 7 << 3;
    QTest::newRow("more than one statement takes") << 1234 << 5;
    QTest::newRow("all of several statements") << 1500 << 1;
}

void TestRelationInserter::heldHashes()
{
    QFETCH(int, asked);
    QFETCH(int, every);
    TestRepository repo;
    RelationInserter inserter(*repo.dm);
    inserter.LoadMaps();
    // The literal 1 is the code P has just received as the first type in an empty table. Braced
    // initialisers are evaluated left to right, so P is stored before R is asked for.
    const RelationInserter::Codes codes{inserter.TypeCodeOf("P"), inserter.RelationCodeOf("R", 1),
                                        inserter.TypeCodeOf("P")};
    QStringList hashes;
    QSet<QString> stored;
    for (int i = 0; i < asked; ++i) {
        const RelationRecord record{"P", QString::number(i), "R", "P", "t", ""};
        hashes.append(RelationInserter::AutoHash("P", record.baseName, "R", "P", "t"));
        if (i % every == 0) {
            QCOMPARE(inserter.StoreRecord(record, codes), RelationInserter::StoreResult::Stored);
            stored.insert(hashes.last());
        }
    }
    // A row whose hash is not asked for is not answered.
    QCOMPARE(inserter.StoreRecord({"P", "other", "R", "P", "t", ""}, codes),
             RelationInserter::StoreResult::Stored);
    // The hashes go in sorted rather than in the order they were made. The answer is a set, so the
    // comparison does not depend on that order.
    hashes.sort();
    QCOMPARE(inserter.HeldHashes(hashes), stored);
}

void TestRelationInserter::insertRelationNewTypesShareOneRow()
{
    TestRepository repo;
    labelType(repo, "PROG", "Program");
    labelRelation(repo, "CALL", "calls", "called by");
    repo.dm->ReloadLookups();
    RelationInserter inserter(*repo.dm);
    inserter.SeedCounters();
    // With no types stored the counter is seeded with 0, so the first new type gets code 1.
    QCOMPARE(inserter.MaxSourceType, 0);
    // The arguments are code, long name and entity of the base, code and long name of the
    // relation, code, long name and entity of the target, then the description. Program is new on
    // both sides: the code given to the base must be found again for the target, or a second PROG
    // row would appear.
    QVERIFY(inserter.InsertRelation(-1, "Program", "MAIN", -1, "calls", -1, "Program", "SUB", ""));
    QCOMPARE(repo.column("select Type_Code || ':' || Type_SName || ':' || Type_LName from Types_LDB"),
             QStringList{"1:PROG:Program"});
    QCOMPARE(
        repo.column("select Relation_Code || ':' || Relation_Type_Code || ':' || Relation_SName || ':' || "
                    "Relation_LName || ':' || Relation_LName_Rev from Relations_LDB"),
        QStringList{"1:1:CALL:calls:called by"});
    QCOMPARE(repo.relationRows(), QStringList{"PROG;MAIN;CALL;PROG;SUB;"});
    QCOMPARE(inserter.MaxSourceType, 1);
    QCOMPARE(inserter.MaxRelationType, 1);
    // The same relation again, by its now known codes: refused, nothing written.
    repo.dm->ReloadLookups();
    // A duplicate is answered with false, not with an exception. The differing description "other"
    // does not make it a new relation and does not overwrite the old one.
    QVERIFY(!inserter.InsertRelation(1, "Program", "MAIN", 1, "calls", 1, "Program", "SUB", "other"));
    QCOMPARE(repo.relationRows(), QStringList{"PROG;MAIN;CALL;PROG;SUB;"});
}

void TestRelationInserter::insertRelationExistingCodes()
{
    TestRepository repo;
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'PROG','Program')");
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (2,'COPY','Copybook')");
    repo.db().Exec(
        "insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName,"
        "Relation_LName_Rev) values (1,1,'USES','uses','used by')");
    repo.dm->ReloadLookups();
    RelationInserter inserter(*repo.dm);
    inserter.SeedCounters();
    // The counter takes the highest stored Type_Code, here 2, so a new type would get 3.
    QCOMPARE(inserter.MaxSourceType, 2);
    // USES with base type COPY: the relation gets its row for that base type, named like
    // the row it already has.
    QVERIFY(inserter.InsertRelation(2, "Copybook", "CPY1", 1, "uses", 1, "Program", "P1", "descr"));
    QCOMPARE(
        repo.column("select Relation_Type_Code || ':' || Relation_SName || ':' || Relation_LName || ':' || "
                    "Relation_LName_Rev from Relations_LDB"),
        (QStringList{"1:USES:uses:used by", "2:USES:uses:used by"}));
    QCOMPARE(repo.relationRows(), QStringList{"COPY;CPY1;USES;PROG;P1;descr"});
    QCOMPARE(repo.count("select count(*) from Types_LDB"), 2);
}

void TestRelationInserter::insertRelationWithoutLabelGetsPlaceholders()
{
    TestRepository repo;
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'PROG','Program')");
    repo.dm->ReloadLookups();
    RelationInserter inserter(*repo.dm);
    inserter.SeedCounters();
    QVERIFY(inserter.InsertRelation(1, "Program", "A", -1, "links", 1, "Program", "B", ""));
    QCOMPARE(
        repo.column(
            "select Relation_SName || ':' || Relation_LName || ':' || Relation_LName_Rev from Relations_LDB"),
        QStringList{"???:links:??? by"});
    QCOMPARE(repo.count("select count(*) from QuorvaneBaseDB where AutoHash = '" +
                        RelationInserter::AutoHash("PROG", "A", "???", "PROG", "B") + "'"),
             1);
}

void TestRelationInserter::insertRelationUnexpectedFailureReported()
{
    TestRepository repo;
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'PROG','Program')");
    // Refusal starts only after the type row above is in, so that the failure falls inside
    // InsertRelation.
    repo.refuseInserts(QStringLiteral("disk full"));
    repo.dm->ReloadLookups();
    RelationInserter inserter(*repo.dm);
    RecordingMessages messages;
    inserter.SetMessageSink(&messages);
    inserter.SeedCounters();
    // The failure reaches the user through the message sink, and the ESilentAbort that follows
    // only ends the operation. Exactly one error message is expected, and it carries the
    // database's own text.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort,
                             inserter.InsertRelation(1, "Program", "A", -1, "links", 1, "Program", "B", ""));
    QCOMPARE(messages.of("error").size(), 1);
    QVERIFY(messages.of("error").first().startsWith("Unexpected error - "));
    QVERIFY(messages.of("error").first().contains("disk full"));
    // The insert is one transaction: what it posted before the failure is undone with it.
    QCOMPARE(repo.count("select count(*) from Relations_LDB"), 0);
}

// A second connection, as another program would, stores words after the maps were read:
// the codes it took are neither given again nor given to another word.
void TestRelationInserter::newWordsSeeWhatAnotherWriterStored()
{
    TestRepository repo;
    repo.db().Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'PROG','PROG')");
    RelationInserter inserter(*repo.dm);
    inserter.LoadMaps();
    QCOMPARE(inserter.TypeCodeOf("PROG"), 1);

    // The second Engine has a name of its own but the same directory, so both connections work on
    // the same tables while the inserter's maps know only PROG.
    Engine other(QStringLiteral("other"));
    other.SetPath(repo.dir());
    other.Open();
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (2,'COPY','COPY')");
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (3,'DATA','DATA')");
    other.Exec("insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName) "
               "values (1,1,'CALL','CALL')");

    // Inside the import's write transaction, as the record loop asks.
    repo.db().Begin();
    // COPY is missing from the maps and must be looked up in the table, where lower-case "copy"
    // still finds code 2.
    QCOMPARE(inserter.TypeCodeOf("copy"), 2);
    // STRU is stored nowhere. The highest code is now the other writer's 3, so it gets 4; counting
    // on from the maps would have given 2, which is COPY's.
    QCOMPARE(inserter.TypeCodeOf("STRU"), 4);
    QCOMPARE(inserter.RelationCodeOf("CALL", 1), 1);
    // CALL has no row for base type 4 yet. One is added under the same relation code 1, whereas
    // the unknown INCL below takes the next code, 2.
    QCOMPARE(inserter.RelationCodeOf("CALL", 4), 1);
    QCOMPARE(inserter.RelationCodeOf("INCL", 1), 2);
    repo.db().Commit();
    // Outside one, the code is taken in a transaction of its own.
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (5,'SRC','SRC')");
    QCOMPARE(inserter.TypeCodeOf("SRC"), 5);
    QCOMPARE(inserter.TypeCodeOf("CMNT"), 6);
    // The transaction opened just to take a code must be closed again, or later work would run
    // inside it unnoticed.
    QVERIFY(!repo.db().InTransaction());

    QCOMPARE(repo.column("select Type_Code || ':' || Type_SName from Types_LDB"),
             (QStringList{"1:PROG", "2:COPY", "3:DATA", "4:STRU", "5:SRC", "6:CMNT"}));
    QCOMPARE(repo.column("select Relation_Code || ':' || Relation_Type_Code || ':' || Relation_SName "
                         "from Relations_LDB"),
             (QStringList{"1:1:CALL", "1:4:CALL", "2:1:INCL"}));
    other.Close();
}

// The new-relation window's counters were seeded before another program stored the same type
// and relation and took further codes.
void TestRelationInserter::insertRelationSeesWhatAnotherWriterStored()
{
    TestRepository repo;
    labelType(repo, "PROG", "Program");
    labelType(repo, "COPY", "Copybook");
    labelRelation(repo, "CALL", "calls", "called by");
    labelRelation(repo, "INCL", "includes", "included by");
    repo.dm->ReloadLookups();
    RelationInserter inserter(*repo.dm);
    inserter.SeedCounters();

    Engine other(QStringLiteral("other"));
    other.SetPath(repo.dir());
    other.Open();
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'PROG','Program')");
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (2,'DATA','Data')");
    other.Exec("insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName,"
               "Relation_LName_Rev) values (1,1,'CALL','calls','called by')");

    // The counters still stand at 0, yet Program and "calls" must resolve to the stored code 1
    // despite the -1 arguments.
    QVERIFY(inserter.InsertRelation(-1, "Program", "MAIN", -1, "calls", -1, "Program", "SUB", ""));
    // Copybook and "includes" really are new. The type gets 3, after the other writer's 2, and the
    // relation gets 2.
    QVERIFY(inserter.InsertRelation(-1, "Program", "MAIN", -1, "includes", -1, "Copybook", "CPY", ""));
    QVERIFY(!repo.db().InTransaction());
    QCOMPARE(repo.column("select Type_Code || ':' || Type_SName || ':' || Type_LName from Types_LDB"),
             (QStringList{"1:PROG:Program", "2:DATA:Data", "3:COPY:Copybook"}));
    QCOMPARE(repo.column("select Relation_Code || ':' || Relation_Type_Code || ':' || Relation_SName "
                         "from Relations_LDB"),
             (QStringList{"1:1:CALL", "2:1:INCL"}));
    QCOMPARE(repo.relationRows(), (QStringList{"PROG;MAIN;CALL;PROG;SUB;", "PROG;MAIN;INCL;COPY;CPY;"}));
    // The counters end at the highest codes in the tables, including those the other connection
    // took.
    QCOMPARE(inserter.MaxSourceType, 3);
    QCOMPARE(inserter.MaxRelationType, 2);
    other.Close();
}

// An import stores a new word as its own long name until its label step runs; a single insert
// in between names the label's long name and must find the same row, not make a second one.
void TestRelationInserter::insertRelationFindsWordsStoredBeforeTheirLabels()
{
    TestRepository repo;
    labelType(repo, "PROG", "Program");
    labelRelation(repo, "CALL", "calls", "called by");
    repo.dm->ReloadLookups();
    RelationInserter inserter(*repo.dm);
    inserter.SeedCounters();

    Engine other(QStringLiteral("other"));
    other.SetPath(repo.dir());
    other.Open();
    // DATA takes code 1 so that PROG gets 2. A wrongly created or guessed first code would then
    // show up in the results.
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (1,'DATA','DATA')");
    other.Exec("insert into Types_LDB (Type_Code,Type_SName,Type_LName) values (2,'PROG','PROG')");
    other.Exec("insert into Relations_LDB (Relation_Code,Relation_Type_Code,Relation_SName,Relation_LName) "
               "values (1,2,'CALL','CALL')");

    // "Program" matches no stored long name, as the row still says PROG. The label leads from
    // "Program" to the short name PROG, and that finds code 2; "calls" reaches CALL in the same
    // way.
    QVERIFY(inserter.InsertRelation(-1, "Program", "MAIN", -1, "calls", -1, "Program", "SUB", ""));
    QCOMPARE(repo.column("select Type_Code || ':' || Type_SName from Types_LDB"),
             (QStringList{"1:DATA", "2:PROG"}));
    QCOMPARE(repo.column("select Relation_Code || ':' || Relation_Type_Code || ':' || Relation_SName "
                         "from Relations_LDB"),
             (QStringList{"1:2:CALL"}));
    // Raw codes are compared here, since a joined list of names would not show which type row the
    // relation points to.
    QCOMPARE(repo.column("select Source_Type || ';' || Relation || ';' || Target_Type from QuorvaneBaseDB"),
             (QStringList{"2;1;2"}));
    other.Close();
}

QTEST_GUILESS_MAIN(TestRelationInserter)
#include "tst_RelationInserter.moc"
