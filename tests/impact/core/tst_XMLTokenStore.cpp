/*
 * Fills a TXMLTokenStore with a fixed set of texts and checks that they read back unchanged after
 * appending, replacing, squeezing and dropping unnamed entries. The expected side is a plain list
 * that fill builds in step with the store, so entry i of the list stands for index i of the store,
 * and checkAll compares the two. Some tests compute an index from a round and a kind, which ties
 * them to the order of kinds and to the texts fill skips. numberedNames instead takes two stores
 * through the same steps and compares them.
 */
#include "impact/core/XMLTokenStore.h"

#include <QtTest>

namespace {

struct Given
{
    QString text;
    QString name;
};

// Texts of every kind the store keeps apart: 8-bit ones in the blocks, wider or longer ones
// as strings, "<name>" not at all.
QList<Given> kinds()
{
    // The order matters. The two long texts stand last and are the ones fill leaves out of later
    // rounds, so the index sums with n - 2 hold and a kind's position is also its offset within a
    // short round. replace_data names kinds 0, 1, 4 and 6 by position.
    return {
        {QStringLiteral("<PROG Id=\"12\" Name=\"AAPA0110\" Count=\"1\" Distance=\"3\">"),
         QStringLiteral("PROG")},
        {QStringLiteral("<USES_by>"), QStringLiteral("USES_by")},
        {QStringLiteral("<USES_byx>"), QStringLiteral("USES_by")}, // not the bare name
        {QStringLiteral("<JOB Name=\"caf\u00e9 \u00ff\">"), QStringLiteral("JOB")},
        {QStringLiteral("<JOB Name=\"\u03a9 \u20ac\">"), QStringLiteral("JOB")},
        {QStringLiteral("<\u0416>"), QStringLiteral("\u0416")},
        {QStringLiteral("text run"), QString()},
        {QString(), QString()},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QString()},
        {QStringLiteral("<big a=\"") + QString(70000, QLatin1Char('x')) + QStringLiteral("\">"),
         QStringLiteral("big")},
        {QStringLiteral("<huge a=\"") + QString(1100000, QLatin1Char('y')) + QStringLiteral("\">"),
         QStringLiteral("huge")},
    };
}

// Appends the kinds over and over (spread over many blocks) with a level and flags of their own.
QList<Given> fill(TXMLTokenStore& store, int rounds)
{
    const QList<Given> k = kinds();
    QList<Given> all;
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype j = 0; j < k.size(); ++j) {
            if (r > 2 && k[j].text.size() > 1000)
                continue; // the long ones a few times only
            // The flags come from r + j and not from the text, so the same text turns up with
            // different flags: the empty flag at every second sum, the attribute flag at every
            // third.
            const int i = store.Append(k[j].text, r, (r + j) % 2 == 0, (r + j) % 3 == 0, k[j].name);
            if (i != all.size())
                return {};
            all.append(k[j]);
        }
    }
    return all;
}

// A failed QCOMPARE leaves this function but not the calling test, which runs on. The default
// replacedAt of -1 matches no index.
void checkAll(const TXMLTokenStore& store, const QList<Given>& all, const QString& replaced = QString(),
              int replacedAt = -1)
{
    QCOMPARE(store.Count(), int(all.size()));
    for (int i = 0; i < store.Count(); ++i) {
        const QString expected = i == replacedAt ? replaced : all[i].text;
        QCOMPARE(store.Text(i), expected);
        QCOMPARE(store.TextSize(i), expected.size());
        if (i != replacedAt)
            QCOMPARE(store.Name(i), all[i].name);
    }
}

} // namespace

class TestXMLTokenStore : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryText();
    void replace_data();
    void replace();
    void keepNamedKeepsValues();
    void numberedNames_data();
    void numberedNames();
};

void TestXMLTokenStore::keepsEveryText()
{
    TXMLTokenStore store;
    const QList<Given> all = fill(store, 3000);
    QVERIFY(!all.isEmpty());
    checkAll(store, all);
    const int n = static_cast<int>(kinds().size());
    for (int i = 0; i < store.Count(); ++i) {
        // Inverts the numbering of fill to get the round. With n = 11, index 32 gives 32 / 11 = 2,
        // index 33 gives 3 + 0 / 9 = 3 and index 42 gives 3 + 9 / 9 = 4.
        const int r = i < 3 * n ? i / n : 3 + (i - 3 * n) / (n - 2);
        QCOMPARE(store.Level(i), r);
    }
    QVERIFY(store.TextContains(0, QLatin1String(" Count=\"")));
    QVERIFY(!store.TextContains(1, QLatin1String(" Count=\"")));
    QVERIFY(store.TextContains(3, QLatin1String("caf")));
    QVERIFY(store.TextEquals(1, 1, 4, u"USES"));
    store.Clear();
    QCOMPARE(store.Count(), 0);
    checkAll(store, fill(store, 2));
}

void TestXMLTokenStore::replace_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");

    QTest::newRow("shorter, in place") << 0 << "<PROG Name=\"AAPA0110\">"
                                       << "PROG";
    QTest::newRow("longer") << 0 << "<PROG Id=\"12\" Name=\"AAPA0110\" Count=\"123456\" Distance=\"3\">"
                            << "PROG";
    QTest::newRow("wider than 8 bits") << 0 << "<PROG Name=\"\u03a9\">"
                                       << "PROG";
    QTest::newRow("from a wide one to 8 bits") << 4 << "<JOB Name=\"x\">"
                                               << "JOB";
    QTest::newRow("to the bare name") << 0 << "<PROG>"
                                      << "PROG";
    QTest::newRow("from the bare name") << 1 << "<USES_by a=\"1\">"
                                        << "USES_by";
    QTest::newRow("another name") << 6 << "<r>"
                                  << "r";
    QTest::newRow("to empty") << 0 << ""
                              << "";
}

void TestXMLTokenStore::replace()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, name);
    TXMLTokenStore store;
    const QList<Given> all = fill(store, 200);
    const int n = static_cast<int>(kinds().size());
    // Three rounds of 11, then 147 rounds of 9, then the offset: kind 4 is at 33 + 1323 + 4 =
    // 1360. The sum holds for kinds 0 to 8, which the later rounds contain.
    const int at = 3 * n + 147 * (n - 2) + kind; // the kind in round 150
    QCOMPARE(store.Text(at), all[at].text);
    const int level = store.Level(at);
    // The flags are passed as true and false whatever the text holds, so the checks below show
    // that they come from the arguments and that the level, which is not passed, stays.
    store.Replace(at, text, true, false, name);
    checkAll(store, all, text, at);
    QCOMPARE(store.Name(at), name);
    QVERIFY(store.IsEmpty(at));
    QVERIFY(!store.HasAttributes(at));
    QCOMPARE(store.Level(at), level);
    // Replacing many texts by longer ones leaves room that Squeeze gives back; every text stays.
    QList<Given> longer = all;
    for (int i = 0; i < store.Count(); i += 3) {
        if (i == at || all[i].text.size() > 1000)
            continue;
        longer[i].text = all[i].text + QStringLiteral(" more");
        store.Replace(i, longer[i].text, false, true, all[i].name);
    }
    store.Squeeze();
    checkAll(store, longer, text, at);
}

void TestXMLTokenStore::keepNamedKeepsValues()
{
    // Entries 1 and 3 have empty names and go, so 0, 2 and 4 move up to 0, 1 and 2. Their values,
    // levels and flags have to move with them, while the value of entry 3 disappears with its
    // entry.
    TXMLTokenStore store;
    store.Append(u"<r>", 0, false, false, u"r");
    store.Append(u"</r>", 0, false, false, u"");
    store.Append(u"<a x=\"1\">", 1, false, true, u"a");
    store.Append(u"text", 2, false, false, u"");
    store.Append(u"<b>", 1, true, false, u"b");
    store.SetValue(2, QStringLiteral("v"));
    store.SetValue(3, QStringLiteral("lost"));
    store.SetValue(4, QStringLiteral(""));
    store.KeepNamed();
    QCOMPARE(store.Count(), 3);
    QCOMPARE(store.Text(0), QStringLiteral("<r>"));
    QCOMPARE(store.Text(1), QStringLiteral("<a x=\"1\">"));
    QCOMPARE(store.Text(2), QStringLiteral("<b>"));
    QCOMPARE(store.Value(0), QString());
    QCOMPARE(store.Value(1), QStringLiteral("v"));
    // QCOMPARE treats a null and an empty QString as equal, so isNull is asked: a value set to an
    // empty text must not come back as null.
    QVERIFY(!store.Value(2).isNull());
    QVERIFY(store.IsEmpty(2));
    QCOMPARE(store.Level(1), 1);
}

void TestXMLTokenStore::numberedNames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("asBytes"); // the text given as 8-bit characters
    const QList<Given> k = kinds();
    for (int kind = 0; kind < k.size(); ++kind) {
        QTest::addRow("kind %d", kind) << kind << false;
        // Kinds 4 and 5 have characters above 0xFF and get no second row. The null text does, as
        // all_of is true for an empty range.
        if (std::all_of(k[kind].text.begin(), k[kind].text.end(),
                        [](QChar c) { return c.unicode() < 0x100; }))
            QTest::addRow("kind %d as bytes", kind) << kind << true;
    }
}

void TestXMLTokenStore::numberedNames()
{
    // A text appended and replaced with its name's number reads back as one given with the
    // name, among all the others, and the numbers stay with their names.
    QFETCH(int, kind);
    QFETCH(bool, asBytes);
    const QList<Given> k = kinds();
    TXMLTokenStore named, numbered;
    const QList<Given> all = fill(named, 40);
    for (const Given& g : all) {
        const int i = numbered.Count();
        numbered.AppendNumbered(QStringView(g.text), named.Level(i), named.IsEmpty(i), named.HasAttributes(i),
                                numbered.NameNumber(g.name));
    }
    // latin1 points into bytes, which has to outlive it. The size is given because one kind
    // contains a zero character, where strlen would stop. Wider characters are lost in the
    // conversion, but their rows do not use it.
    const QByteArray bytes = k[kind].text.toLatin1();
    const QLatin1String latin1(bytes.constData(), bytes.size());
    const uint32_t number = numbered.NameNumber(k[kind].name);
    QCOMPARE(numbered.NameNumber(k[kind].name), number);
    const auto append = [&](int level) {
        named.Append(k[kind].text, level, false, true, k[kind].name);
        return asBytes ? numbered.AppendNumbered(latin1, level, false, true, number)
                       : numbered.AppendNumbered(QStringView(k[kind].text), level, false, true, number);
    };
    const int added = append(7);
    const auto replace = [&](int i) {
        named.Replace(i, k[kind].text, true, false, k[kind].name);
        if (asBytes)
            numbered.ReplaceNumbered(i, latin1, true, false, number);
        else
            numbered.ReplaceNumbered(i, QStringView(k[kind].text), true, false, number);
    };
    // Steps of 5 share no factor with the rounds of 9, so the replaced entries go through the
    // short kinds in turn; of the long ones, those at 10 and 20 are hit.
    for (int i = 0; i < named.Count(); i += 5)
        replace(i); // by a text longer, shorter, wider or narrower than the one it had
    append(8);
    for (const bool squeezed : {false, true}) {
        if (squeezed) {
            named.Squeeze();
            numbered.Squeeze();
        }
        QCOMPARE(numbered.Count(), named.Count());
        for (int i = 0; i < named.Count(); ++i) {
            QCOMPARE(numbered.Text(i), named.Text(i));
            QCOMPARE(numbered.TextSize(i), named.TextSize(i));
            QCOMPARE(numbered.Name(i), named.Name(i));
            QCOMPARE(numbered.Level(i), named.Level(i));
            QCOMPARE(numbered.IsEmpty(i), named.IsEmpty(i));
            QCOMPARE(numbered.HasAttributes(i), named.HasAttributes(i));
        }
    }
    // The loop compares the stores with each other; this holds one entry against the text itself.
    // added is 366, no multiple of 5, so it was not replaced.
    QCOMPARE(numbered.Text(added), k[kind].text);
    QCOMPARE(numbered.NameNumber(k[kind].name), number);
}

QTEST_GUILESS_MAIN(TestXMLTokenStore)
#include "tst_XMLTokenStore.moc"
