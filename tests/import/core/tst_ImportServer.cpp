#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QtTest>

// The import into a repository of the private server, where its rows are held and copied in
// many at a time, against the same import into a repository directory: the same rows with
// the same keys, the same duplicates, messages, errors file and summary.

namespace {

// How the records go in: stored a chunk at a time, parsed a batch ahead, sorted in memory or
// in runs.
struct Way
{
    int chunkRows;
    int readBatch;
    qint64 sortBudget;
};
const Way kWays[] = {
    {RelationImporter::DefaultChunkRows, RelationImporter::DefaultReadBatch,
     RelationImporter::DefaultSortBudget},
    {1, 1, RelationImporter::DefaultSortBudget},
    {2, 3, RelationImporter::DefaultSortBudget},
    {10, 4, 40},
};

struct Outcome
{
    QStringList rows; // every column, AutoKey first, in its order
    QStringList messages;
    QString errors;
    QString summary;
    QString derived;
    bool completed = false;
};

// serverUrl empty: a repository directory.
Outcome Import(const QString& serverUrl, const Way& way, const QStringList& held, const QStringList& lines,
               int stopAt)
{
    std::unique_ptr<TestRepository> made = serverUrl.isEmpty() ? std::make_unique<TestRepository>()
                                                               : std::make_unique<TestRepository>(serverUrl);
    TestRepository& repo = *made;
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
    progress.breakAtStep = stopAt;
    const QString path = repo.writeRelations(QStringLiteral("rel.csv"), lines);
    try {
        importer.ImportRelationFile(path);
        out.completed = true;
    } catch (const ESilentAbort&) {
    }
    progress.onStage = nullptr;
    for (const QSqlRecord& r : repo.db().SelectAll(QStringLiteral(
             "select AutoKey, AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
             "Target_Name, coalesce(Target_Descr, '<null>') from QuorvaneBaseDB order by AutoKey"))) {
        QStringList columns;
        for (int c = 0; c < r.count(); ++c)
            columns.append(r.value(c).toString());
        out.rows.append(columns.join(QLatin1Char('|')));
    }
    out.messages = messages.of(QStringLiteral("error")) + messages.of(QStringLiteral("warning"));
    for (const ImportFileSummary& s : importer.Summaries())
        if (!s.derivedFile.isEmpty())
            out.messages.replaceInStrings(QFileInfo(s.derivedFile).fileName(), QStringLiteral("<derived>"));
    QFile errors(RelationFile::ErrorsFileName(path));
    out.errors =
        errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QStringLiteral("<none>");
    ImportFileSummary s;
    for (const ImportFileSummary& each : importer.Summaries())
        if (each.path == path)
            s = each;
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

class TestImportServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverStoresAsTheFileEngine_data();
    void serverStoresAsTheFileEngine();

private:
    QString m_server;
};

void TestImportServer::initTestCase()
{
    bool asked = false;
    m_server = TestServer::Url(&asked);
    if (!asked)
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    QVERIFY2(!m_server.isEmpty(), "the test server did not start");
}

void TestImportServer::serverStoresAsTheFileEngine_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("stopAt");      // the progress step at which the user stops, 0: none
    QTest::addColumn<QString>("summary"); // of the file engine's import in one chunk

    // Lines alike but for their description or the case of their words share one AutoHash;
    // sorted, they stand apart, so that small chunks hold them in different chunks.
    const QStringList repeated{"P;a;R;P;k;zz", "P;a;R;P;c", "p;a;r;p;k;aa", "P;a;R;P;b",
                               "P;a;R;P;k;mm", "P;a;R;P;z", "P;a;R;P;d",    "P;A;R;P;K;yy"};
    QTest::newRow("repeated AutoHash") << QStringList{} << repeated << 0
                                       << "lines 8 headers 0 skipped 0 duplicates 2 stored 6 cut 0 stopped 0";
    QTest::newRow("repeated AutoHash, stopped")
        << QStringList{} << repeated << 4
        << "lines 8 headers 0 skipped 0 duplicates 0 stored 4 cut 0 stopped 1";

    // A chunk that finds none of its rows stored has the next one stored without looking its
    // rows up: there the repository refuses the row it holds already.
    QStringList spread;
    for (int i = 1; i <= 20; ++i)
        spread.append(QStringLiteral("P;n%1;R;P;t").arg(i, 2, 10, QLatin1Char('0')));
    // The same relations in small letters: other lines, sorted after the others, with the same
    // AutoHash.
    spread << "p;n15;r;p;h"
           << "p;n03;r;p;t"
           << "p;n17;r;p;t";
    QTest::newRow("stored before, in a later chunk")
        << QStringList{"P;n15;R;P;h", "P;n19;R;P;t"} << spread << 0
        << "lines 23 headers 0 skipped 0 duplicates 4 stored 19 cut 0 stopped 0";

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
    QTest::newRow("mixed") << QStringList{"P;h;R;P;2", "P;h;R;P;4"} << mixed << 0
                           << "lines 11 headers 1 skipped 3 duplicates 2 stored 5 cut 1 stopped 0";
}

void TestImportServer::serverStoresAsTheFileEngine()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, lines);
    QFETCH(int, stopAt);
    QFETCH(QString, summary);

    const Outcome file = Import(QString(), kWays[0], held, lines, stopAt);
    QCOMPARE(file.summary, summary);
    for (const Way& way : kWays) {
        const Outcome server = Import(TestServer::FreshSchemaUrl(m_server), way, held, lines, stopAt);
        const QByteArray name = QStringLiteral("chunks of %1, batches of %2, sort budget %3")
                                    .arg(way.chunkRows)
                                    .arg(way.readBatch)
                                    .arg(way.sortBudget)
                                    .toUtf8();
        QVERIFY2(server.rows == file.rows, (name + "\n" + server.rows.join('\n').toUtf8()).constData());
        QVERIFY2(server.messages == file.messages,
                 (name + "\n" + server.messages.join('\n').toUtf8()).constData());
        QVERIFY2(server.errors == file.errors, name.constData());
        QVERIFY2(server.summary == file.summary, (name + "\n" + server.summary.toUtf8()).constData());
        QVERIFY2(server.derived == file.derived, name.constData());
        QCOMPARE(server.completed, file.completed);
    }
}

QTEST_GUILESS_MAIN(TestImportServer)
#include "tst_ImportServer.moc"
