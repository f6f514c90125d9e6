#include "base/Digest.h"

#include <QtTest>

class TestDigest : public QObject
{
    Q_OBJECT

private slots:
    void scrambleTwiceRestores();
    void md5_data();
    void md5();
};

void TestDigest::scrambleTwiceRestores()
{
    QByteArray original("create table QuorvaneBaseDB (x char(4));\r\n", 43);
    QByteArray buffer = original;
    ScrambleBuffer(buffer, "QvK1");
    QCOMPARE(buffer.size() % 4, 0);
    QVERIFY(buffer.left(original.size()) != original);
    ScrambleBuffer(buffer, "QvK1");
    QCOMPARE(buffer.left(original.size()), original);
    QVERIFY(buffer.mid(original.size()).count('\0') == buffer.size() - original.size());

    // A short key fills the word with zero bytes: "A" only touches the first byte of a word.
    char raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ScrambleBuffer(raw, 8, "A");
    QCOMPARE(raw[0], char(1 ^ 'A'));
    QCOMPARE(raw[1], char(2));
    QCOMPARE(raw[4], char(5 ^ 'A'));
}

void TestDigest::md5_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("hex");
    QTest::newRow("empty") << ""
                           << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc"
                         << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("utf8 bytes") << QString::fromUtf8("\xC3\xA9") << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
}

void TestDigest::md5()
{
    QFETCH(QString, s);
    QFETCH(QString, hex);
    QCOMPARE(Md5Hex(s), hex);
}

QTEST_GUILESS_MAIN(TestDigest)
#include "tst_Digest.moc"
