/*
 * Checks a list of strings whose entries are read as name=value: finding an entry by name,
 * ordering by name, adding while ordered, and splitting an entry into name and value. Slots ending
 * in _data fill a table, and the slot of the same base name runs once per row of it. Each test
 * builds its own list, so the tests share no state and can run in any order.
 */
#include "base/QuorvaneErrors.h"
#include "import/core/StringListExt.h"

#include <QRandomGenerator>
#include <QtTest>

class TestStringListExt : public QObject
{
    Q_OBJECT

private slots:
    void indexOfName_data();
    void indexOfName();
    void sortByNameIsStableAndIgnoresCase();
    void sortedAddKeepsOrder_data();
    void sortedAddKeepsOrder();
    void halvingAgreesWithLinearSearch();
    void namesAndValues();
};

void TestStringListExt::indexOfName_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found"); // the entry found, empty when none
    // Ordered by name this is A=1, B=first, B=second, B=third, C=3, D=4, E=5. A search that halves
    // 0..6 meets B=third at index 3 first and has to go on to the left to return B=first.
    const QStringList threeB{"D=4", "B=first", "A=1", "B=second", "C=3", "B=third", "E=5"};
    QTest::newRow("sorted, three B") << threeB << true << "B"
                                     << "B=first";
    QTest::newRow("sorted, three b ignoring case") << threeB << true << "b"
                                                   << "B=first";
    QTest::newRow("sorted, first entry") << threeB << true << "A"
                                         << "A=1";
    QTest::newRow("sorted, last entry") << threeB << true << "E"
                                        << "E=5";
    QTest::newRow("sorted, absent in the middle") << threeB << true << "BB"
                                                  << "";
    QTest::newRow("sorted, absent before all") << threeB << true << "0"
                                               << "";
    QTest::newRow("sorted, absent after all") << threeB << true << "F"
                                              << "";
    QTest::newRow("unsorted, first match") << threeB << false << "b"
                                           << "B=first";
    QTest::newRow("unsorted, absent") << threeB << false << "X"
                                      << "";
    QTest::newRow("name is not a prefix") << QStringList{"AB=1", "A=2"} << true << "A"
                                          << "A=2";
    QTest::newRow("value not searched") << QStringList{"X=A", "Y=B"} << true << "A"
                                        << "";
    QTest::newRow("empty list") << QStringList{} << true << "A"
                                << "";
    // Equal names keep the order they were added in, giving a=2, b=1, B=3, b=4. Looking for "B"
    // therefore returns b=1, not the exact spelling B=3.
    QTest::newRow("mixed case duplicates") << QStringList{"b=1", "a=2", "B=3", "b=4"} << true << "B"
                                           << "b=1";
}

void TestStringListExt::indexOfName()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, sorted);
    QFETCH(QString, name);
    QFETCH(QString, found);
    TstringListExt list;
    list.SetDuplicates(TstringListExt::dupAccept);
    for (const QString& e : entries)
        list.Add(e);
    list.SetSortedByName(sorted);
    // Ordering must not drop entries that share a name: the seven of threeB stay seven.
    QCOMPARE(list.Count(), entries.size());
    const int i = list.IndexOfName(name);
    if (found.isEmpty()) {
        QCOMPARE(i, -1);
    } else {
        // Ends the test here on -1, before list[i] would be read with it.
        QVERIFY(i >= 0);
        QCOMPARE(list[i], found);
    }
}

void TestStringListExt::sortByNameIsStableAndIgnoresCase()
{
    TstringListExt list;
    QVERIFY(!list.SortedByName());
    QCOMPARE(list.Duplicates(), TstringListExt::dupIgnore);
    // "c" has no equals sign, so the whole entry is its name; it ties with C=3 and lands behind it
    // because it was added later.
    for (const char* e : {"b=1", "a=2", "C=3", "A=4", "c", "B=0"})
        list.Add(QString::fromLatin1(e));
    list.SetSortedByName(true);
    QCOMPARE(list.Strings(), QStringList({"a=2", "A=4", "b=1", "B=0", "C=3", "c"}));
    // Switching off keeps the order; switching on again sorts again.
    list.SetSortedByName(false);
    // An unordered list appends, so this lands at index 6; ordered again it moves to 2, behind a=2
    // and A=4.
    list.Add("AA=9");
    QCOMPARE(list[6], QString("AA=9"));
    QCOMPARE(list.IndexOfName("aa"), 6);
    list.SetSortedByName(true);
    QCOMPARE(list.IndexOfName("aa"), 2);
    // The list's own ordering is off while it is ordered by name.
    list.SetSorted(true);
    QVERIFY(!list.SortedByName());
    list.SetSortedByName(true);
    QVERIFY(!list.Sorted());
}

void TestStringListExt::sortedAddKeepsOrder_data()
{
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<int>("returned"); // index returned by adding "b=new"
    QTest::newRow("accept") << int(TstringListExt::dupAccept) << QStringList{"a=1", "B=2", "b=new", "c=3"}
                            << 2;
    // The new entry is dropped and Add returns the index of the one already there, B=2 at 1.
    QTest::newRow("ignore") << int(TstringListExt::dupIgnore) << QStringList{"a=1", "B=2", "c=3"} << 1;
    // Add throws here, so the index keeps its starting value of -1.
    QTest::newRow("error") << int(TstringListExt::dupError) << QStringList{"a=1", "B=2", "c=3"} << -1;
}

void TestStringListExt::sortedAddKeepsOrder()
{
    QFETCH(int, duplicates);
    QFETCH(QStringList, result);
    QFETCH(int, returned);
    TstringListExt list;
    list.SetDuplicates(TstringListExt::TDuplicates(duplicates));
    // Set while the list is still empty, so that the following calls of Add have to insert in
    // place.
    list.SetSortedByName(true);
    for (const char* e : {"c=3", "a=1", "B=2"})
        list.Add(QString::fromLatin1(e));
    int at = -1;
    try {
        at = list.Add("b=new");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains("b"), qPrintable(e.message()));
    }
    QCOMPARE(at, returned);
    QCOMPARE(list.Strings(), result);
}

// Many equal names in a long list: the halving search finds what the plain search finds.
void TestStringListExt::halvingAgreesWithLinearSearch()
{
    // The fixed seed gives the same list in each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    TstringListExt list;
    list.SetDuplicates(TstringListExt::dupAccept);
    // Eight spellings but six names when case is ignored, so 2000 entries make long runs of equal
    // names.
    const QStringList names{"alpha", "Alpha", "beta", "GAMMA", "gamma", "delta", "eps", "Zeta"};
    for (int i = 0; i < 2000; ++i)
        list.Add(names.at(rng.bounded(int(names.size()))) + QLatin1Char('=') + QString::number(i));
    list.SetSortedByName(true);
    QList<int> halving;
    for (const QString& n : names + QStringList{"omega", "ALPHA", ""})
        halving << list.IndexOfName(n);
    list.SetSortedByName(false); // same order, plain search
    QList<int> linear;
    for (const QString& n : names + QStringList{"omega", "ALPHA", ""})
        linear << list.IndexOfName(n);
    QCOMPARE(halving, linear);
    // Index 8 is "omega", the first lookup after the eight names and absent from the list; "alpha"
    // sorts before the other names, so its first entry is at 0.
    QCOMPARE(halving.at(8), -1);
    QCOMPARE(halving.at(0), 0);
}

void TestStringListExt::namesAndValues()
{
    TstringListExt list;
    // Only the first equals sign separates, so the value keeps the second one.
    list.Add("CALL=calls=invokes");
    list.Add("PLAIN");
    list.Add("=empty name");
    QCOMPARE(list.Names(0), QString("CALL"));
    QCOMPARE(list.ValueFromIndex(0), QString("calls=invokes"));
    QCOMPARE(list.Values("call"), QString("calls=invokes"));
    QCOMPARE(list.Names(1), QString("PLAIN"));
    QCOMPARE(list.ValueFromIndex(1), QString());
    // Only "=empty name" has an empty name; PLAIN without an equals sign is a name with an empty
    // value.
    QCOMPARE(list.IndexOfName(""), 2);
    list.Delete(0);
    QCOMPARE(list.IndexOfName("CALL"), -1);
    list.Clear();
    QCOMPARE(list.Count(), 0);
}

QTEST_APPLESS_MAIN(TestStringListExt)
#include "tst_StringListExt.moc"
