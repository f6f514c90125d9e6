#include "import/core/RelationImporter.h"
#include "tests/import/core/ImportInWay.h"
#include "tests/support/TestServer.h"

#include <QtTest>

// The import into a repository of the private server, where its rows are held and copied in
// many at a time, against the same import into a repository directory: the same rows with
// the same keys, the same duplicates, messages, errors file and summary.

namespace {

const ImportWay kWays[] = {
    {RelationImporter::DefaultChunkRows, RelationImporter::DefaultReadBatch,
     RelationImporter::DefaultSortBudget},
    {1, 1, RelationImporter::DefaultSortBudget},
    {2, 3, RelationImporter::DefaultSortBudget},
    {10, 4, 40},
};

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

    const QStringList mixed = MixedImportLines();
    QTest::newRow("mixed") << QStringList{"P;h;R;P;2", "P;h;R;P;4"} << mixed << 0
                           << "lines 11 headers 1 skipped 3 duplicates 2 stored 5 cut 1 stopped 0";
}

void TestImportServer::serverStoresAsTheFileEngine()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, lines);
    QFETCH(int, stopAt);
    QFETCH(QString, summary);

    const ImportOutcome file = ImportInWay(QString(), kWays[0], held, lines, stopAt, true);
    QCOMPARE(file.summary, summary);
    for (const ImportWay& way : kWays) {
        const ImportOutcome server =
            ImportInWay(TestServer::FreshSchemaUrl(m_server), way, held, lines, stopAt, true);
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
