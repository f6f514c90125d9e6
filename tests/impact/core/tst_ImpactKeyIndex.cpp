/*
 * Checks that the index maps a key of relation, type and name to the integer added with it, and
 * answers -1 for keys it does not hold. The same table of lookups runs against both ways of
 * keeping keys: inside the index, or in an owner that the index reads through KeyOf. Larger runs
 * add thousands of distinct keys to make the table grow.
 */
#include "impact/core/ImpactKeyIndex.h"

#include <QtTest>

class TestImpactKeyIndex : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void keysKeptByTheirOwner_data() { keys_data(); }
    void keysKeptByTheirOwner();
    void manyKeys();
};

namespace {

// Keys kept outside the index, by integer.
class KeyList : public TImpactKeyIndex::KeyOf
{
public:
    struct Entry
    {
        int relation;
        int type;
        QString name;
    };
    std::vector<Entry> keys;
    // The integer is the position in keys. The name goes out as a view into the entry, so it is
    // valid only while that entry's text is unchanged.
    void Key(int object, int* relation, int* type, QStringView* name) const override
    {
        const auto& k = keys[static_cast<size_t>(object)];
        *relation = k.relation;
        *type = k.type;
        *name = k.name;
    }
};

} // namespace

void TestImpactKeyIndex::keys_data()
{
    QTest::addColumn<int>("relation");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("found");
    // The index holds (10, 1, "ABC") -> 7 and (-3, 0, "") -> 8.
    QTest::newRow("the key") << 10 << 1 << "ABC" << 7;
    QTest::newRow("other relation") << 11 << 1 << "ABC" << -1;
    QTest::newRow("other type") << 10 << 2 << "ABC" << -1;
    QTest::newRow("relation and type swapped") << 1 << 10 << "ABC" << -1;
    QTest::newRow("case") << 10 << 1 << "abc" << -1;
    QTest::newRow("trailing blank") << 10 << 1 << "ABC " << -1;
    QTest::newRow("prefix") << 10 << 1 << "AB" << -1;
    QTest::newRow("empty name, negative code") << -3 << 0 << "" << 8;
    QTest::newRow("empty name, other code") << 3 << 0 << "" << -1;
}

void TestImpactKeyIndex::keys()
{
    QFETCH(int, relation);
    QFETCH(int, type);
    QFETCH(QString, name);
    TImpactKeyIndex index;
    QCOMPARE(index.Find(10, 1, u"ABC"), -1);
    index.Add(10, 1, QStringLiteral("ABC"), 7);
    index.Add(-3, 0, QString(), 8);
    QCOMPARE(index.Count(), 2);
    QTEST(index.Find(relation, type, name), "found");
}

void TestImpactKeyIndex::keysKeptByTheirOwner()
{
    // The same keys with the integers 7 and 8 of their owner's list, read back from it.
    QFETCH(int, relation);
    QFETCH(int, type);
    QFETCH(QString, name);
    KeyList owner;
    // Seven fillers put the two real keys at positions 7 and 8, the integers they are added with.
    owner.keys.resize(7, {0, 0, QStringLiteral("unused")});
    owner.keys.push_back({10, 1, QStringLiteral("ABC")});
    owner.keys.push_back({-3, 0, QString()});
    TImpactKeyIndex index(&owner);
    QCOMPARE(index.Find(10, 1, u"ABC"), -1);
    index.Add(10, 1, owner.keys[7].name, 7);
    index.Add(-3, 0, owner.keys[8].name, 8);
    QCOMPARE(index.Count(), 2);
    QTEST(index.Find(relation, type, name), "found");
    // The fillers are in the owner's list but were not added, so they are not found.
    QCOMPARE(index.Find(0, 0, u"unused"), -1);
    // Through the growth of the table.
    for (int i = 9; i < 5000; ++i) {
        // Relation and type repeat as a pair after 20 steps, just when i / 20 changes the name, so
        // no key occurs twice: 9 gives (4, 1, "0") and 29 gives (4, 1, "1").
        owner.keys.push_back({i % 5, i % 4, QString::number(i / 20)});
        index.Add(i % 5, i % 4, owner.keys.back().name, i);
    }
    QTEST(index.Find(relation, type, name), "found");
    for (int i = 9; i < 5000; ++i)
        QCOMPARE(index.Find(i % 5, i % 4, QString::number(i / 20)), i);
    QCOMPARE(index.Count(), 4993);
}

void TestImpactKeyIndex::manyKeys()
{
    // Far beyond the first table size: every key stays found through the growth, with its
    // own integer, and keys that were never added stay missing.
    TImpactKeyIndex index;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        index.Add(i % 7, i % 3, QStringLiteral("N%1").arg(i / 21), i);
    QCOMPARE(index.Count(), n);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(index.Find(i % 7, i % 3, QStringLiteral("N%1").arg(i / 21)), i);
        // Added types are 0 to 2, so adding 3 asks for a key that differs in type alone.
        QCOMPARE(index.Find(i % 7, i % 3 + 3, QStringLiteral("N%1").arg(i / 21)), -1);
    }
    index.Clear();
    QCOMPARE(index.Count(), 0);
    QCOMPARE(index.Find(0, 0, u"N0"), -1);
    // This key had the integer 0 before Clear, so finding 5 shows that the old entry is gone.
    index.Add(0, 0, QStringLiteral("N0"), 5);
    QCOMPARE(index.Find(0, 0, u"N0"), 5);
}

QTEST_GUILESS_MAIN(TestImpactKeyIndex)
#include "tst_ImpactKeyIndex.moc"
