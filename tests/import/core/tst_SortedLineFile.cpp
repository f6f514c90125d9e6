/*
 * Compares SortedLineFile, which sorts a file through runs on disk, with the in-memory sorting and
 * repeat removal of RelationFile. Both get the same generated file and must agree on lines, order,
 * counts and progress steps. The calls go in a fixed order: WriteRuns, MergeRuns, then Next until
 * it returns false.
 */
#include "base/ProgressSink.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/SortedLineFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

class CountingProgress : public NullProgressSink
{
public:
    void StepProgress() override { ++steps; }
    int steps = 0;
};

class TestSortedLineFile : public QObject
{
    Q_OBJECT

private slots:
    void sameLinesAsInMemory_data();
    void sameLinesAsInMemory();
};

void TestSortedLineFile::sameLinesAsInMemory_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<qint64>("budget"); // bytes of a run
    QTest::addColumn<int>("fanIn");     // runs merged at a time
    QTest::newRow("one run") << 500 << qint64(1) << 64;
    QTest::newRow("many runs, one merge") << 2000 << qint64(256) << 64;
    QTest::newRow("many runs, merged two at a time") << 2000 << qint64(256) << 2;
    QTest::newRow("a line a run, merged three at a time") << 300 << qint64(1) << 3;
    // No line is written, so every count is 0 and the first Next must already return false.
    QTest::newRow("empty file") << 0 << qint64(1) << 2;
}

void TestSortedLineFile::sameLinesAsInMemory()
{
    QFETCH(int, lines);
    QFETCH(qint64, budget);
    QFETCH(int, fanIn);
    // Lines that repeat, repeat with more fields, differ only in case, are empty.
    QRandomGenerator random(lines);
    // Characters between the capitals and the small letters, one that folds into ASCII (the
    // Kelvin sign) and a word longer than the packed prefix.
    static const char* const words[] = {"a",
                                        "A",
                                        "b",
                                        "ab",
                                        "B;x",
                                        "",
                                        "a;b",
                                        "\xc3\xa9",
                                        "z;",
                                        "Z",
                                        "_",
                                        "[",
                                        "\xe2\x84\xaa",
                                        "k",
                                        "PROG;PGM100001;CALL;PROG;PGM2000"};
    constexpr int kWords = int(sizeof(words) / sizeof(words[0]));
    QByteArray bytes;
    for (int i = 0; i < lines; ++i) {
        // The draw is 0 to 3 and the loop includes 0, so a line has one to four words; it can
        // still be empty if only "" is drawn.
        for (int w = int(random.bounded(4)); w >= 0; --w)
            bytes += words[random.bounded(kWords)];
        bytes += random.bounded(3) == 0 ? "\r\n" : random.bounded(2) ? "\n" : "\r";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rel.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    QStringList expected = RelationImporter::ReadLines(path);
    // Taken before repeats are removed, and not from the loop count: a "\r" before an empty line
    // ended by "\n" looks like one "\r\n".
    const qsizetype read = expected.size();
    RelationFile::SortLines(expected);
    CountingProgress inMemory;
    const int removed = RelationFile::RemoveRepeatedLines(expected, &inMemory);
    // With any lines at all some must repeat, or the removal would go untested.
    QVERIFY(lines == 0 || removed > 0);

    SortedLineFile sorted(fanIn);
    QCOMPARE(sorted.WriteRuns(path, budget), read);
    CountingProgress progress;
    QCOMPARE(sorted.MergeRuns(&progress), qsizetype(removed));
    QCOMPARE(progress.steps, inMemory.steps);
    QCOMPARE(sorted.Count(), expected.size());
    QStringList actual;
    QString line;
    while (sorted.Next(line))
        actual.append(line);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestSortedLineFile)
#include "tst_SortedLineFile.moc"
