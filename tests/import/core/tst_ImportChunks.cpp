#include "import/core/RelationImporter.h"
#include "tests/import/core/ImportInWay.h"
#include "tests/support/TestServer.h"

#include <QtTest>

namespace {

// Every way must give what the first gives.
const ImportWay kWays[] = {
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

using Outcome = ImportOutcome;

Outcome Import(const ImportWay& way, const QStringList& held, const QStringList& lines, int stopAt)
{
    return ImportInWay(QString(), way, held, lines, stopAt, false);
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

    const QStringList mixed = MixedImportLines();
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
    for (const ImportWay& way : kWays) {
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
