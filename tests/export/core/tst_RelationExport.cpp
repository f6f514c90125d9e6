/*
 * Writes stored relations as lines of text, to a file or into a list, and checks that neither the
 * page size nor the order changes what comes out. RelationExport reads either all rows or the
 * selection set on the shared table by a filter and an index. One test imports the written file
 * into a second repository and compares the rows, another runs combinations of filter, order and
 * form, and the last looks at the error for a path that cannot be written.
 */
#include "base/QuorvaneErrors.h"
#include "export/core/RelationExport.h"
#include "import/core/ContentQueries.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/export/ExportFixture.h"

#include <QFile>
#include <QtTest>

namespace {
// Several rows of one base name, so that a small page ends inside a run of equal names; their
// AutoKeys follow this order where they are stored as they are (the import makes an apostrophe
// in a name a blank).
const QStringList kRows{
    "PROG;MAIN'O;CALL;PROG;X;",
    "PROG;MAIN'O;CALL;COPY;Y;text with blanks",
    "JOB;MAIN'O;RUNS;PROG;Z;",
    "PROG;Main;CALL;PROG;X;",
    "JOB;P;CALL;PROG;O'K;",
    "PROG;MAIN;CALL;PROG;O';",
    "PROG;\u00c4rger<1>;CALL;PROG;B;\u00fcber",
    "PROG;MAIN'O;CALL;PROG;W;",
};
// The clipboard form writes these long names; the file form keeps the short ones, such as PROG and
// CALL.
const QMap<QString, QString> kLabels{
    {"PROG", "Program"}, {"JOB", "Job"}, {"COPY", "Copybook"}, {"CALL", "calls"}, {"RUNS", "runs"}};

// Problems come back as a list of one telling text, so that the caller's QCOMPARE shows what was
// wrong with the file.
QStringList FileLines(const QString& path, bool lastLineEnded = true)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    QString text = QString::fromUtf8(f.readAll());
    // Fails both ways: a missing CR LF is reported where one is expected, and a present one where
    // none may be.
    if (lastLineEnded != text.endsWith(QLatin1String("\r\n")))
        return {lastLineEnded ? QStringLiteral("<no CR LF at the end>")
                              : QStringLiteral("<CR LF at the end>")};
    // Without this the split would yield an empty line after the last one.
    if (lastLineEnded)
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}
} // namespace

class TestRelationExport : public QObject
{
    Q_OBJECT

private slots:
    void exportImportsIntoTheSameRows();
    void selectionInItsOrder_data();
    void selectionInItsOrder();
    void fileThatCannotBeMadeIsNamed();
};

void TestRelationExport::exportImportsIntoTheSameRows()
{
    ExportRepo source;
    source.load(kRows, kLabels);
    RelationExport exporter(source.dm());
    // Pages of two are shorter than the run of four rows named MAIN'O, so reading has to go on
    // inside a run without losing or repeating a row.
    exporter.SetPageSize(2);
    const QString file = source.repo.env.path(QStringLiteral("export.csv"));
    // The count returned is that of the rows; the header line is not in it.
    QCOMPARE(exporter.WriteFile(file, RelationExport::AllRows(source.dm())), int(kRows.size()));
    QCOMPARE(FileLines(file).value(0),
             QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;"));

    ExportRepo target;
    // The maps are loaded before the importer works with the inserter, and the indices are rebuilt
    // before the rows are read back.
    RelationInserter inserter(target.dm());
    inserter.LoadMaps();
    RelationImporter importer(target.dm(), inserter, target.messages, target.progress);
    importer.ImportRelationFile(file);
    importer.RebuildIndices();
    // Compared with the source repository and not with kRows, since load has already turned the
    // apostrophes in names into blanks there.
    QCOMPARE(target.repo.relationRows(), source.repo.relationRows());
    // Two repositories that had lost the same rows would still be equal, hence the count.
    QCOMPARE(target.repo.count(QStringLiteral("select count(*) from QuorvaneBaseDB")), int(kRows.size()));
}

void TestRelationExport::selectionInItsOrder_data()
{
    QTest::addColumn<QString>("baseType"); // short names; empty: no filter
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("clipboard");
    QTest::addColumn<QStringList>("lines"); // after the header

    // The file form ends each line with a separator, so an empty description shows as two
    // semicolons at the end.
    QTest::newRow("relation, base order")
        << ""
        << "RUNS"
        << ""
        << "Source_Name_I" << false << QStringList{"JOB;MAIN'O;RUNS;PROG;Z;;"};
    QTest::newRow("base type, base order")
        << "JOB"
        << ""
        << ""
        << "Source_Name_I" << false << QStringList{"JOB;MAIN'O;RUNS;PROG;Z;;", "JOB;P;CALL;PROG;O'K;;"};
    // The apostrophe has to get through the filter as part of the name. The rows were stored as X,
    // Y, Z, W and come out by target as W, X, Y, Z.
    QTest::newRow("apostrophe name, target order")
        << ""
        << ""
        << "MAIN'O"
        << "Target_Name_I" << false
        << QStringList{"PROG;MAIN'O;CALL;PROG;W;;", "PROG;MAIN'O;CALL;PROG;X;;",
                       "PROG;MAIN'O;CALL;COPY;Y;text with blanks;", "JOB;MAIN'O;RUNS;PROG;Z;;"};
    // Two rows have the target X; they follow in the order they were stored, MAIN'O before Main.
    // With pages of one row a page ends right between them.
    QTest::newRow("every row, target order") << ""
                                             << ""
                                             << ""
                                             << "Target_Name_I" << false
                                             << QStringList{"PROG;\u00c4rger<1>;CALL;PROG;B;\u00fcber;",
                                                            "PROG;MAIN;CALL;PROG;O';;",
                                                            "JOB;P;CALL;PROG;O'K;;",
                                                            "PROG;MAIN'O;CALL;PROG;W;;",
                                                            "PROG;MAIN'O;CALL;PROG;X;;",
                                                            "PROG;Main;CALL;PROG;X;;",
                                                            "PROG;MAIN'O;CALL;COPY;Y;text with blanks;",
                                                            "JOB;MAIN'O;RUNS;PROG;Z;;"};
    // The filters work together: JOB;MAIN'O has the right name but the wrong type and relation.
    // Within the one base name the stored order X, Y, W remains. A line without a description
    // still ends in a semicolon, the one before the empty column.
    QTest::newRow("clipboard: long names, no trailing separator")
        << "PROG"
        << "CALL"
        << "MAIN'O"
        << "Source_Name_I" << true
        << QStringList{"Program;MAIN'O;calls;Program;X;", "Program;MAIN'O;calls;Copybook;Y;text with blanks",
                       "Program;MAIN'O;calls;Program;W;"};
    // The name has to match in full: JOB;MAIN'O begins with MAIN but is not selected. What remains
    // is the header and a count of 0.
    QTest::newRow("nothing left") << "JOB"
                                  << ""
                                  << "MAIN"
                                  << "Source_Name_I" << true << QStringList{};
}

void TestRelationExport::selectionInItsOrder()
{
    QFETCH(QString, baseType);
    QFETCH(QString, relation);
    QFETCH(QString, baseName);
    QFETCH(QString, index);
    QFETCH(bool, clipboard);
    QFETCH(QStringList, lines);
    ExportRepo r;
    // insertRows keeps the apostrophes that load would replace, and the filter on MAIN'O needs
    // them.
    r.insertRows(kRows, kLabels);
    // A field left unset does not filter.
    ContentQueries::FilterChoice choice;
    if (!baseType.isEmpty())
        choice.sourceType = r.typeCode(baseType);
    if (!relation.isEmpty())
        choice.relation = r.relationCode(relation);
    if (!baseName.isEmpty())
        choice.sourceName = baseName;
    // The filter outlives this temporary object because it is set on the table of the data module,
    // where TableSelection finds it together with the index.
    ContentQueries(r.dm()).ApplyFilter(choice);
    r.dm().TableQuorvaneBaseDB->SetIndexName(index);

    const auto form = clipboard ? RelationExport::Form::Clipboard : RelationExport::Form::File;
    const QStringList expected = QStringList{RelationExport::Header(form)} + lines;
    // All eight rows are read as eight pages of one, as 3 + 3 + 2, or as a single page that is not
    // filled; the lines must be the same each time.
    for (int pageSize : {1, 3, 1000}) {
        RelationExport exporter(r.dm());
        exporter.SetPageSize(pageSize);
        QStringList collected;
        exporter.CollectLines(RelationExport::TableSelection(r.dm()), form, collected);
        QCOMPARE(collected, expected);
        const QString file = r.repo.env.path(QStringLiteral("out%1.csv").arg(pageSize));
        // The same selection is read a second time here, so CollectLines must not have used it up.
        QCOMPARE(exporter.WriteFile(file, RelationExport::TableSelection(r.dm()), form), int(lines.size()));
        // The clipboard form is the clipboard's text: no CR LF after its last line.
        QCOMPARE(FileLines(file, !clipboard), expected);
    }
}

void TestRelationExport::fileThatCannotBeMadeIsNamed()
{
    ExportRepo r;
    r.load(kRows);
    // The directories do not exist and WriteFile is expected not to make them.
    const QString file = r.repo.env.path(QStringLiteral("no/such/dir/export.csv"));
    try {
        RelationExport(r.dm()).WriteFile(file, RelationExport::AllRows(r.dm()));
        // Leaves the test function, so the check after the catch block is reached only when the
        // error was caught.
        QFAIL("no error");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestRelationExport)
#include "tst_RelationExport.moc"
