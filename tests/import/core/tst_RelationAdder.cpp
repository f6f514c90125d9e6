/*
 * Checks that adding one relation, through RelationAdder or through RelationInserter with codes
 * and long names, leaves the same rows as importing that relation from a file. LabelledRepository
 * gives each test the same starting state, and the tests compare its rows() snapshots, either
 * before and after a call or between two repositories. Repeated and rejected relations have to
 * leave the snapshot unchanged. The last test forks a child that is killed between two steps of an
 * add, then checks from the parent that nothing was kept and that a second add completes.
 */
#include "base/QuorvaneErrors.h"
#include "import/core/LabelMaintenance.h"
#include "import/core/RelationAdder.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "tests/import/ImportTestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A repository holding one imported relation and the labels of two types and two relations.
struct LabelledRepository
{
    TestRepository repo;

    // The label rows go in while no type or relation has a code. The import at the end then gives
    // DATA and USES code 1, which the codes in sameRowsAsTheImport_data rely on, while PROG, FILE,
    // CALL and INCL remain labels without a code.
    LabelledRepository()
    {
        for (const auto& [s, l] :
             QList<std::pair<QString, QString>>{{"PROG", "Program"}, {"FILE", "Source file"}})
            repo.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) "
                           "values (:s,:l,1,0,1,0)",
                           {{"s", s}, {"l", l}});
        for (const auto& [s, l, r] : QList<std::tuple<QString, QString, QString>>{
                 {"CALL", "calls", "called by"}, {"INCL", "includes", "included by"}})
            repo.db().Exec("insert into Relation_Code (rel_short,rel_long,rev_rel_long) values (:s,:l,:r)",
                           {{"s", s}, {"l", l}, {"r", r}});
        import({"DATA;d1;USES;DATA;d2"});
    }

    // The import of the lines followed by its label step, as after every import.
    void import(const QStringList& lines)
    {
        RelationInserter inserter(*repo.dm);
        inserter.LoadMaps();
        RecordingMessages messages;
        NullProgressSink progress;
        RelationImporter importer(*repo.dm, inserter, messages, progress);
        importer.ImportRelationFile(repo.writeRelations("rel.csv", lines));
        importer.RebuildIndices();
        LabelMaintenance labels(*repo.dm);
        labels.AddMissingLabels();
        labels.Apply();
    }

    // Every row of the three tables the insert writes, the relation row without its AutoKey.
    QStringList rows()
    {
        QStringList out;
        // The letter in front keeps rows of different tables apart once they are sorted together.
        // The label tables are read too, so a label row left behind by an add that should write
        // nothing shows up as a difference.
        const QStringList statements = {
            "select 'T', Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, isLayer3, isLayer4, "
            "isSource_type, isTarget_type from Types_LDB",
            "select 'R', Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev "
            "from Relations_LDB",
            "select 'B', AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
            "Target_Descr "
            "from QuorvaneBaseDB",
            "select 'L', type_short, type_long from Type_Code",
            "select 'L', rel_short, rel_long, rev_rel_long from Relation_Code"};
        for (const QString& sql : statements)
            for (const QSqlRecord& r : repo.db().SelectAll(sql)) {
                QStringList fields;
                // toString() turns a null into an empty string, so nulls are spelled out to keep a
                // null column from comparing equal to an empty one.
                for (int i = 0; i < r.count(); ++i)
                    fields << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
                out << fields.join(';');
            }
        // The statements have no order by, so sorting lets repositories with equal rows compare
        // equal whatever order the database returns them in.
        out.sort();
        return out;
    }
};

// The five fields of a line and its description.
RelationRecord Words(const QStringList& f)
{
    // A line without a description has five fields, for which value(5) gives an empty string; at()
    // requires the first five to be there.
    return {f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), f.value(5)};
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestRelationAdder : public QObject
{
    Q_OBJECT

private slots:
    void sameRowsAsTheImport_data();
    void sameRowsAsTheImport();
    void existingRelationWritesNothing();
    void emptyNameWritesNothing_data();
    void emptyNameWritesNothing();
    void unstorableCharacterWritesNothing_data();
    void unstorableCharacterWritesNothing();
    void killedAddLeavesNothing_data();
    void killedAddLeavesNothing();
};

void TestRelationAdder::sameRowsAsTheImport_data()
{
    QTest::addColumn<QString>("line");
    // The window's way: the long names it shows, -1 for a label no type or relation uses yet.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("codes"); // source type, relation, target type
    // PROG is both source and target with -1 at each end, so the insert must end up with one new
    // type for both, as the import does.
    QTest::newRow("new labelled type and relation")
        << "PROG;MAIN;CALL;PROG;SUB" << QStringList{"Program", "calls", "Program"} << QList<int>{-1, -1, -1};
    QTest::newRow("new relation of a known type")
        << "DATA;d1;INCL;DATA;d3" << QStringList{"DATA", "includes", "DATA"} << QList<int>{1, -1, 1};
    QTest::newRow("two new types, description")
        << "FILE;a.c;INCL;PROG;MAIN;entry" << QStringList{"Source file", "includes", "Program"}
        << QList<int>{-1, -1, -1};
    // USES already has code 1 but now starts from a type without a code, so a known relation meets
    // a new source type.
    QTest::newRow("known relation with a new base type")
        << "PROG;MAIN;USES;DATA;d1" << QStringList{"Program", "USES", "DATA"} << QList<int>{-1, 1, 1};
}

void TestRelationAdder::sameRowsAsTheImport()
{
    QFETCH(QString, line);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, codes);
    const QStringList fields = line.split(';');

    LabelledRepository imported;
    imported.import({line});
    const QStringList expected = imported.rows();
    // Without this check an import that stored nothing would let the comparisons below pass on
    // unchanged repositories.
    QVERIFY(expected.size() > LabelledRepository().rows().size());

    // The command line's way: the words of the line.
    LabelledRepository added;
    RecordingMessages messages;
    QCOMPARE(RelationAdder(*added.repo.dm, &messages).Add(Words(fields)), RelationAdder::Result::Inserted);
    QCOMPARE(added.rows(), expected);

    // The window's way: InsertRelation with the window's counters, then the labels applied
    // when the window is hidden.
    LabelledRepository inserted;
    RelationInserter inserter(*inserted.repo.dm);
    // The counters are seeded from the repository before the insert, because each -1 needs a new
    // code that matches the one the import gave.
    inserter.SeedCounters();
    QVERIFY(inserter.InsertRelation(codes.at(0), shown.at(0), fields.at(1), codes.at(1), shown.at(1),
                                    codes.at(2), shown.at(2), fields.at(4), fields.value(5)));
    LabelMaintenance(*inserted.repo.dm).Apply();
    QCOMPARE(inserted.rows(), expected);
}

void TestRelationAdder::existingRelationWritesNothing()
{
    LabelledRepository r;
    r.import({"DATA;d1;CALL;FILE;x.c;first"});
    const QStringList before = r.rows();
    RecordingMessages messages;
    // Words in other case, blanks around the names, another description: the same relation.
    QCOMPARE(RelationAdder(*r.repo.dm, &messages).Add({"data", " d1 ", "call", "file", "x.c\t", "other"}),
             RelationAdder::Result::Exists);
    // Target_Descr is part of the snapshot, so this also proves that the stored description is
    // still "first" and was not replaced by "other".
    QCOMPARE(r.rows(), before);
}

void TestRelationAdder::emptyNameWritesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // Blanks alone count as a missing name, just like the empty string in the next row.
    QTest::newRow("no source") << "  "
                               << "SUB";
    QTest::newRow("no target") << "MAIN"
                               << "";
}

void TestRelationAdder::emptyNameWritesNothing()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    LabelledRepository r;
    const QStringList before = r.rows();
    RecordingMessages messages;
    // NEWT and NEWR are unknown to the repository, so codes stored before the names were checked
    // would show in the snapshot.
    QCOMPARE(RelationAdder(*r.repo.dm, &messages).Add({"NEWT", source, "NEWR", "NEWT", target, ""}),
             RelationAdder::Result::MissingName);
    QCOMPARE(r.rows(), before);
}

void TestRelationAdder::unstorableCharacterWritesNothing_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::newRow("line break in the source")
        << QStringList{"PROG", "MA\nIN", "CALL", "PROG", "SUB", ""}
        << "The source name holds a line break, which a relation file cannot carry";
    QTest::newRow("semicolon in the target")
        << QStringList{"PROG", "MAIN", "CALL", "PROG", "SUB;LINE", ""}
        << "The target name holds a semicolon (;), which a relation file cannot carry";
    // The NUL is appended as a QChar because a string literal converted to QString ends at its
    // first NUL.
    QTest::newRow("NUL in the target")
        << QStringList{"PROG", "MAIN", "CALL", "PROG", QString("S") + QChar(0) + "B", ""}
        << "The target name holds a NUL character, which a relation file cannot carry";
    QTest::newRow("carriage return in the description")
        << QStringList{"PROG", "MAIN", "CALL", "PROG", "SUB", "two\rlines"}
        << "The description holds a line break, which a relation file cannot carry";
    // The check covers the type and relation words as well as the names and the description.
    QTest::newRow("semicolon in a word")
        << QStringList{"PR;OG", "MAIN", "CALL", "PROG", "SUB", ""}
        << "The source type holds a semicolon (;), which a relation file cannot carry";
}

void TestRelationAdder::unstorableCharacterWritesNothing()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    LabelledRepository r;
    const QStringList before = r.rows();
    RecordingMessages messages;
    try {
        RelationAdder(*r.repo.dm, &messages).Add(Words(fields));
        // Reached only if Add did not throw. QFAIL records the failure and leaves the test, so the
        // final comparison is not run.
        QFAIL("stored");
    } catch (const EQuorvaneError& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(r.rows(), before);
}

void TestRelationAdder::killedAddLeavesNothing_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("after the codes") << int(RelationAdder::Step::Codes);
    QTest::newRow("after the row") << int(RelationAdder::Step::Row);
    QTest::newRow("after the label rows") << int(RelationAdder::Step::MissingLabels);
    QTest::newRow("after the labels") << int(RelationAdder::Step::Labels);
}

// An add killed between its steps leaves the repository as it was, and the add run again
// ends as one that was never interrupted.
void TestRelationAdder::killedAddLeavesNothing()
{
    QFETCH(int, step);
    // NEWT and NEWR have no label row, while PROG has a label but no code yet, so the add has both
    // labels to create and a label to apply.
    const RelationRecord words{"NEWT", "MAIN", "NEWR", "PROG", "SUB", "entry"};
    LabelledRepository uninterrupted;
    QCOMPARE(RelationAdder(*uninterrupted.repo.dm, nullptr).Add(words), RelationAdder::Result::Inserted);
    const QStringList expected = uninterrupted.rows();

    LabelledRepository r;
    const QStringList before = r.rows();
    // The child begins with no connection of the parent's open.
    r.repo.dm->CloseAll();
    const pid_t child = fork();
    if (child == 0) {
        // The child makes no Qt Test checks, since it is a copy of the test process and would
        // report results of its own.
        RelationAdder adder(*r.repo.dm, nullptr);
        adder.SetAfterStep([step](RelationAdder::Step done) {
            // SIGKILL cannot be caught, so no destructor or rollback code runs and only what the
            // database has already made permanent can remain.
            if (int(done) == step)
                raise(SIGKILL);
        });
        adder.Add(words);
        _exit(3); // not killed: a step was missed
    }
    // A failed fork gives -1, and waitpid would take that as a request to wait for any child.
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // The raw status is printed on failure. On Linux a child that reached _exit(3) shows as 768,
    // which is 3 * 256.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(QString::number(status)));
    QCOMPARE(r.rows(), before);
    QCOMPARE(RelationAdder(*r.repo.dm, nullptr).Add(words), RelationAdder::Result::Inserted);
    QCOMPARE(r.rows(), expected);
}

// Only a QCoreApplication is created, so the tests need no display. The class is declared in a
// source file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestRelationAdder)
#include "tst_RelationAdder.moc"
