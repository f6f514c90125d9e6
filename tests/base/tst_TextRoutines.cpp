/*
 * Checks the text helpers on small literal cases: splitting at a separator, trimming, prefix
 * tests, collapsing of blanks and the conversion from UTF-8 to single bytes. All but the trimming
 * and prefix checks are table driven, one row of inputs and expected results per case. The helpers
 * are called as free functions and the cases share no state.
 */
#include "base/TextRoutines.h"

#include <QtTest>

class TestTextRoutines : public QObject
{
    Q_OBJECT

private slots:
    void textSplitting_data();
    void textSplitting();
    void trimAndStarts();
    void collapseSpaces_data();
    void collapseSpaces();
    void utf8ToAnsi_data();
    void utf8ToAnsi();
};

void TestTextRoutines::textSplitting_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("beforeFirst");
    QTest::addColumn<QString>("afterFirst");
    QTest::addColumn<QString>("beforeLast");
    QTest::addColumn<QString>("afterLast");
    // Without a separator in the text the "before" functions give the whole text and the "after"
    // functions an empty one, for the first and the last place alike.
    QTest::newRow("absent") << "abc"
                            << ":"
                            << "abc"
                            << ""
                            << "abc"
                            << "";
    QTest::newRow("three parts") << "a:b:c"
                                 << ":"
                                 << "a"
                                 << "b:c"
                                 << "a:b"
                                 << "c";
    // An empty separator counts as absent; it does not match at position 0.
    QTest::newRow("empty sep") << "a:b"
                               << ""
                               << "a:b"
                               << ""
                               << "a:b"
                               << "";
    // The whole separator is skipped, not one character of it: the first "->" is at 1, so the rest
    // starts at 3 with "y->z", and the last is at 4, so "x->y" comes before it.
    QTest::newRow("long sep") << "x->y->z"
                              << "->"
                              << "x"
                              << "y->z"
                              << "x->y"
                              << "z";
    // The "after" results are empty here just as for an absent separator; the "before" results
    // tell the two apart, "ab" against the whole "ab:".
    QTest::newRow("sep at end") << "ab:"
                                << ":"
                                << "ab"
                                << ""
                                << "ab"
                                << "";
}

void TestTextRoutines::textSplitting()
{
    QFETCH(QString, s);
    QFETCH(QString, sep);
    QFETCH(QString, beforeFirst);
    QFETCH(QString, afterFirst);
    QFETCH(QString, beforeLast);
    QFETCH(QString, afterLast);
    QCOMPARE(TextBeforeFirst(s, sep), beforeFirst);
    QCOMPARE(TextAfterFirst(s, sep), afterFirst);
    QCOMPARE(TextBeforeLast(s, sep), beforeLast);
    QCOMPARE(TextAfterLast(s, sep), afterLast);
}

void TestTextRoutines::trimAndStarts()
{
    // Control characters go from both ends along with the blanks, but the blank inside the text
    // stays.
    QCOMPARE(TrimSet(QStringLiteral("\t\r\n  a b \x01\x1f ")), QStringLiteral("a b"));
    // QString compares a null and an empty string as equal, so this does not fix which of the two
    // is returned.
    QCOMPARE(TrimSet(QStringLiteral("   ")), QString());
    // The prefix is the first argument and the text the second. A prefix longer than the text is
    // simply no match, and StartsWithText is the form that ignores case.
    QVERIFY(StartsWith(QStringLiteral("ab"), QStringLiteral("abc")));
    QVERIFY(!StartsWith(QStringLiteral("AB"), QStringLiteral("abc")));
    QVERIFY(!StartsWith(QStringLiteral("abcd"), QStringLiteral("abc")));
    QVERIFY(StartsWithText(QStringLiteral("AB"), QStringLiteral("abc")));
}

void TestTextRoutines::collapseSpaces_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<bool>("dropAll");
    QTest::addColumn<QString>("expected");
    // The leading run goes completely, while an inner run and the trailing run each leave one
    // blank.
    QTest::newRow("runs to one blank") << "  a   b  "
                                       << "" << false << "a b ";
    QTest::newRow("drop all") << "  a   b  "
                              << "" << true << "ab";
    QTest::newRow("controls count as blanks") << "a\r\n\tb"
                                              << "" << false << "a b";
    QTest::newRow("quoted kept") << "x  =  \"a   b\"  y"
                                 << "\"" << false << "x = \"a   b\" y";
    // Quoted text keeps its blanks even when all others are dropped: the two between a and b
    // survive and those round the = do not.
    QTest::newRow("quoted kept, drop all") << "x = \"a  b\" y"
                                           << "\"" << true << "x=\"a  b\"y";
    QTest::newRow("empty") << ""
                           << "\"" << false << "";
}

void TestTextRoutines::collapseSpaces()
{
    QFETCH(QString, s);
    QFETCH(QString, quotes);
    QFETCH(bool, dropAll);
    QFETCH(QString, expected);
    QCOMPARE(CollapseSpaces(s, quotes, dropAll), expected);
}

void TestTextRoutines::utf8ToAnsi_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("ascii unchanged") << QByteArray("plain text") << QByteArray("plain text");
    // The lead byte C3 gives the bits 00011 and A9 gives 101001, together E9.
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9") << QByteArray("\xE9");
    QTest::newRow("euro sign") << QByteArray("\xE2\x82\xAC") << QByteArray("\xF5");
    QTest::newRow("stray continuation") << QByteArray("a\x80z") << QByteArray("a\x80z");
    // A sequence that another character interrupts is copied as it stands, so the z is not
    // swallowed.
    QTest::newRow("cut short by ascii") << QByteArray("\xC3z") << QByteArray("\xC3z");
    // At the end of the input the lead byte stays and the continuation byte after it is lost.
    QTest::newRow("cut off by the end") << QByteArray("ab\xE2\x82") << QByteArray("ab\xE2");
    // The length is given because the expected text holds a zero byte, at which the constructor
    // would otherwise stop after "a".
    QTest::newRow("four bytes give 0") << QByteArray("a\xF0\x9F\x98\x80z") << QByteArray("a\0z", 3);
}

void TestTextRoutines::utf8ToAnsi()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(Utf8ToAnsi(in), out);
}

QTEST_GUILESS_MAIN(TestTextRoutines)
#include "tst_TextRoutines.moc"
