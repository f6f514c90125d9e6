#include "import/core/AutoHashSet.h"
#include "import/core/HeldAutoHashes.h"
#include "import/core/ParsedLineReader.h"
#include "import/core/RelationInserter.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/import/ImportTestSupport.h"

#include <QtTest>
#include <random>
#include <set>
#include <utility>

namespace {

AutoHashKey KeyOf(const QString& name)
{
    return AutoHashKey::Of(RelationInserter::AutoHashDigest("P", name, "R", "P", "t"));
}

// A row of the relation table as another program stores it, with its AutoHash as given.
void StoreRow(Engine& db, const QString& hash, const QString& name)
{
    db.Exec("insert into QuorvaneBaseDB (AutoHash,Source_Type,Source_Name,Relation,Target_Type,Target_Name) "
            "values (:h,1,:n,1,1,'t')",
            {{"h", hash}, {"n", name}});
}

void StoreRow(Engine& db, const AutoHashKey& key, const QString& name)
{
    StoreRow(db, QString::fromLatin1(key.hex.data(), 32), name);
}

} // namespace

class TestHeldAutoHashes : public QObject
{
    Q_OBJECT

private slots:
    void setHoldsWhatWasInserted();
    void fromHex_data();
    void fromHex();
    void holdsRowsStoredBeforeAndByOtherWriters();
};

// Many digests into a set sized for few, with digests sharing their high number (one slot
// for all) and the all-zero digest: each is added once, found after, and no other is found.
void TestHeldAutoHashes::setHoldsWhatWasInserted()
{
    AutoHashSet set(4);
    std::set<std::pair<quint64, quint64>> reference;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 50000; ++i) {
        const quint64 high = i % 5 == 0 ? 42 : (i % 7 == 0 ? 0 : rng());
        const quint64 low = i % 11 == 0 ? 0 : rng() % 4000;
        const bool added = reference.emplace(high, low).second;
        QCOMPARE(set.Insert(high, low), added);
    }
    QCOMPARE(set.Size(), reference.size());
    for (const auto& [high, low] : reference) {
        QVERIFY(set.Contains(high, low));
        QVERIFY(!set.Insert(high, low));
    }
    QVERIFY(set.Contains(0, 0));
    std::mt19937_64 others(8);
    for (int i = 0; i < 20000; ++i) {
        const quint64 high = i % 3 == 0 ? 42 : others();
        const quint64 low = others() % 8000;
        QCOMPARE(set.Contains(high, low), reference.count({high, low}) > 0);
    }
    QCOMPARE(set.Size(), reference.size());
}

void TestHeldAutoHashes::fromHex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    const AutoHashKey key = KeyOf("a");
    QTest::newRow("an AutoHash") << QByteArray(key.hex.data(), 32) << true;
    QTest::newRow("upper-case digits") << QByteArray(key.hex.data(), 32).toUpper() << false;
    QTest::newRow("one digit short") << QByteArray(key.hex.data(), 31) << false;
    QTest::newRow("a blank after it") << QByteArray(key.hex.data(), 32) + ' ' << false;
    QTest::newRow("not a digit") << QByteArray("0123456789abcdef0123456789abcdeg") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestHeldAutoHashes::fromHex()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    quint64 high = 1, low = 1;
    QCOMPARE(AutoHashSet::FromHex(text, high, low), valid);
    if (valid) {
        const AutoHashKey key = KeyOf("a");
        QCOMPARE(high, key.high);
        QCOMPARE(low, key.low);
    }
}

// The rows held before the import and the rows another connection commits between two of its
// transactions are refused; rows of other AutoHashes are taken once; the unique index is away
// while the set stands in for it.
void TestHeldAutoHashes::holdsRowsStoredBeforeAndByOtherWriters()
{
    TestRepository repo;
    Engine& db = repo.db();
    StoreRow(db, KeyOf("before"), "before");
    StoreRow(db, QString::fromLatin1(QByteArray(KeyOf("odd").hex.data(), 32).toUpper()), "odd");
    QVERIFY(HeldAutoHashes::Suits(db, 1));
    QVERIFY(!HeldAutoHashes::Suits(db, 0));

    db.Begin();
    HeldAutoHashes held(db, 10);
    QVERIFY(!db.IndexExists(QLatin1String(Schema::AutoHash_I)));
    QCOMPARE(held.Size(), size_t(1));
    QVERIFY(!held.Take(KeyOf("before")));
    QVERIFY(held.Take(KeyOf("odd"))); // stored in capitals: another AutoHash
    QVERIFY(held.Take(KeyOf("mine")));
    StoreRow(db, KeyOf("mine"), "mine");
    QVERIFY(!held.Take(KeyOf("mine")));
    db.Commit();

    Engine other(QStringLiteral("other"));
    other.SetPath(repo.dir());
    other.Open();
    StoreRow(other, KeyOf("theirs"), "theirs");
    StoreRow(other, KeyOf("also theirs"), "also theirs");

    db.Begin();
    held.CatchUp();
    QVERIFY(!held.Take(KeyOf("theirs")));
    QVERIFY(!held.Take(KeyOf("also theirs")));
    QVERIFY(held.Take(KeyOf("new")));
    StoreRow(db, KeyOf("new"), "new");
    db.Commit();

    // Nobody else wrote: the next transaction reads nothing, and the rows after it are still
    // seen from where this one ended.
    db.Begin();
    held.CatchUp();
    db.Commit();
    StoreRow(other, KeyOf("later"), "later");
    db.Begin();
    held.CatchUp();
    QVERIFY(!held.Take(KeyOf("later")));
    QVERIFY(!held.Take(KeyOf("new")));
    QVERIFY(held.Take(KeyOf("last")));
    db.Commit();

    // A second import going the same way finds the index dropped already, and the rows held.
    db.Begin();
    HeldAutoHashes second(db, 10);
    QVERIFY(!second.Take(KeyOf("new")));
    QVERIFY(!second.Take(KeyOf("later")));
    QVERIFY(second.Take(KeyOf("last")));
    db.Commit();
    other.Close();
}

QTEST_GUILESS_MAIN(TestHeldAutoHashes)
#include "tst_HeldAutoHashes.moc"
