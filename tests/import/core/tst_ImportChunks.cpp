#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QtTest>
#include <utility>

namespace {

// How the records go in: stored a chunk at a time, parsed a batch ahead, sorted in memory or
// in runs, refused by the unique index or by the AutoHashes kept in memory. Every way must
// give what the first gives.
struct Way
{
    int chunkRows;
    int readBatch;
    qint64 sortBudget;
    bool inMemory;
};
const Way kWays[] = {
    {RelationImporter::DefaultChunkRows, RelationImporter::DefaultReadBatch,
     RelationImporter::DefaultSortBudget, false},
    {1, 1, RelationImporter::DefaultSortBudget, false},
    {2, 3, RelationImporter::DefaultSortBudget, false},
    {3, 2, 40, false},
    {1, 1000, 1, false},
    {RelationImporter::DefaultChunkRows, RelationImporter::DefaultReadBatch,
     RelationImporter::DefaultSortBudget, true},
    {1, 1, RelationImporter::DefaultSortBudget, true},
    {2, 3, 40, true},
    {1, 1000, 1, true},
};

// What one import of a file came to.
struct Outcome
{
    QStringList rows; // every column but AutoKey, in the order of AutoKey
    QStringList messages;
    QString errors;
    QString summary;
    QString derived;
    bool completed = false;
    bool indexWhileStoring = false; // the unique index, at the first record
    bool indexAfter = false;
};

Outcome Import(const Way& way, const QStringList& held, const QStringList& lines, int stopAt)
{
    TestRepository repo;
    RelationInserter inserter(*repo.dm);
    RecordingMessages messages;
    ScriptedProgress progress;
    RelationImporter importer(*repo.dm, inserter, messages, progress);
    inserter.LoadMaps();
    Outcome out;
    progress.onStage = [&] {
        for (const ImportFileSummary& s : importer.Summaries()) {
            QFile f(s.derivedFile);
            if (!s.derivedFile.isEmpty() && f.open(QIODevice::ReadOnly))
                out.derived = QString::fromUtf8(f.readAll());
        }
    };
    if (!held.isEmpty())
        importer.ImportRelationFile(repo.writeRelations(QStringLiteral("held.csv"), held));
    messages.log.clear();
    importer.ChunkRows = way.chunkRows;
    importer.ReadBatch = way.readBatch;
    importer.SortBudget = way.sortBudget;
    importer.HashesInMemory = way.inMemory;
    progress.breakAtStep = stopAt;
    bool stepped = false;
    progress.onStep = [&] {
        if (progress.captions.last().startsWith(QStringLiteral("Start importing")) &&
            !std::exchange(stepped, true))
            out.indexWhileStoring = repo.db().IndexExists(QLatin1String(Schema::AutoHash_I));
    };
    const QString path = repo.writeRelations(QStringLiteral("rel.csv"), lines);
    try {
        importer.ImportRelationFile(path);
        out.completed = true;
    } catch (const ESilentAbort&) {
    }
    progress.onStage = nullptr;
    progress.onStep = nullptr;
    out.indexAfter = repo.db().IndexExists(QLatin1String(Schema::AutoHash_I));
    for (const QSqlRecord& r : repo.db().SelectAll(
             QStringLiteral("select AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
                            "coalesce(Target_Descr, '<null>') from QuorvaneBaseDB order by AutoKey"))) {
        QStringList columns;
        for (int c = 0; c < r.count(); ++c)
            columns.append(r.value(c).toString());
        out.rows.append(columns.join(QLatin1Char('|')));
    }
    out.messages = messages.of(QStringLiteral("error")) + messages.of(QStringLiteral("warning"));
    // The derived-relations file has a new temporary name each time.
    for (const ImportFileSummary& s : importer.Summaries())
        if (!s.derivedFile.isEmpty())
            out.messages.replaceInStrings(QFileInfo(s.derivedFile).fileName(), QStringLiteral("<derived>"));
    QFile errors(RelationFile::ErrorsFileName(path));
    out.errors =
        errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QStringLiteral("<none>");
    const ImportFileSummary& s = importer.Summaries().first();
    out.summary = QStringLiteral("lines %1 headers %2 skipped %3 duplicates %4 stored %5 cut %6 stopped %7")
                      .arg(s.lines)
                      .arg(s.headers)
                      .arg(s.skipped)
                      .arg(s.duplicates)
                      .arg(s.stored)
                      .arg(s.namesCut)
                      .arg(s.stopped);
    return out;
}

} // namespace

class TestImportChunks : public QObject
{
    Q_OBJECT

private slots:
    void everyWayStoresTheSame_data();
    void everyWayStoresTheSame();
};

void TestImportChunks::everyWayStoresTheSame_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("stopAt");          // the progress step at which the user stops, 0: none
    QTest::addColumn<QStringList>("targets"); // stored by the file, target name and description, by AutoKey

    // Lines alike but for their description or the case of their words share one AutoHash;
    // sorted, they stand apart, so that small chunks hold them in different chunks.
    const QStringList repeated{"P;a;R;P;k;zz", "P;a;R;P;c", "p;a;r;p;k;aa", "P;a;R;P;b",
                               "P;a;R;P;k;mm", "P;a;R;P;z", "P;a;R;P;d",    "P;A;R;P;K;yy"};
    QTest::newRow("repeated AutoHash")
        << QStringList{} << repeated << 0
        << QStringList{"a|b|<null>", "a|c|<null>", "a|d|<null>", "a|k|aa", "A|K|yy", "a|z|<null>"};
    QTest::newRow("repeated AutoHash, stopped")
        << QStringList{} << repeated << 4 << QStringList{"a|b|<null>", "a|c|<null>", "a|d|<null>", "a|k|aa"};

    // Headers, comments, short lines, rejected records, cut names, derived relations and held
    // rows among the records.
    const QStringList mixed{"Type;Base Entity;Rel;Type;Target Entity",
                            "/*;a comment;x;y;z",
                            "P;short",
                            "P;h;R;P;2",
                            "P;;R;P;x",
                            "P;h;R;P;!!!",
                            "TEST;tc1;RUNS;FUNC;batch.Job.run",
                            "P;h;R;P;4;again",
                            "P;" + QString(80, QLatin1Char('n')) + ";R;P;5",
                            "Type;Base Entity;Rel;Type;Target Entity;x",
                            "P;h;R;P;1",
                            "P;h;R;P;3"};
    const QStringList held{"P;h;R;P;2", "P;h;R;P;4"};
    QTest::newRow("mixed") << held << mixed << 0 << QStringList{};
    for (int stop = 1; stop <= 9; stop += 2)
        QTest::addRow("mixed, stopped at %d", stop) << held << mixed << stop << QStringList{};
}

void TestImportChunks::everyWayStoresTheSame()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, lines);
    QFETCH(int, stopAt);
    QFETCH(QStringList, targets);

    const Outcome first = Import(kWays[0], held, lines, stopAt);
    QCOMPARE(first.completed, stopAt == 0);
    if (!targets.isEmpty()) {
        QStringList stored;
        for (const QString& row : first.rows) {
            const QStringList columns = row.split(QLatin1Char('|'));
            stored.append(columns.at(2) + QLatin1Char('|') + columns.at(5) + QLatin1Char('|') +
                          columns.at(6));
        }
        QCOMPARE(stored, targets);
    }
    for (const Way& way : kWays) {
        const Outcome other = Import(way, held, lines, stopAt);
        const QByteArray name = QStringLiteral("chunks of %1, batches of %2, sort budget %3, in memory %4")
                                    .arg(way.chunkRows)
                                    .arg(way.readBatch)
                                    .arg(way.sortBudget)
                                    .arg(way.inMemory)
                                    .toUtf8();
        // The way asked for is the way taken (a server always keeps its index), and the index is
        // back after the file.
        QVERIFY2(other.indexWhileStoring == (!way.inMemory || TestServer::RepositoriesOnServer()),
                 name.constData());
        QVERIFY2(other.indexAfter, name.constData());
        QVERIFY2(other.rows == first.rows, name.constData());
        QVERIFY2(other.messages == first.messages, name.constData());
        QVERIFY2(other.errors == first.errors, name.constData());
        QVERIFY2(other.summary == first.summary, name.constData());
        QVERIFY2(other.derived == first.derived, name.constData());
        QCOMPARE(other.completed, first.completed);
    }
}

QTEST_GUILESS_MAIN(TestImportChunks)
#include "tst_ImportChunks.moc"
