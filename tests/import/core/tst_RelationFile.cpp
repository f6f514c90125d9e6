/*
 * Pins down the rules for relation file lines: splitting them, recognising comments and headers,
 * judging names, sorting, dropping repeats and building error entries and derived lines. Most
 * tests are tables of input and expected output. The sort is checked against a plain reference
 * order, first on awkward strings and then on a large generated list. ParsedLineReader is run with
 * different thread counts and stopped at different points to show that lines still arrive in
 * order, and the last test covers the code maps used during an import.
 */
#include "base/ProgressSink.h"
#include "import/core/ImportCodeMaps.h"
#include "import/core/ParsedLineReader.h"
#include "import/core/RelationFile.h"

#include <QtTest>
#include <algorithm>
#include <random>

using namespace RelationFile;

// Counts the steps a routine reports.
class CountingProgress : public NullProgressSink
{
public:
    void StepProgress() override { ++steps; }
    int steps = 0;
};

class TestRelationFile : public QObject
{
    Q_OBJECT

private slots:
    void splitLine_data();
    void splitLine();
    void validName_data();
    void validName();
    void commentAndHeader_data();
    void commentAndHeader();
    void repeatedLines_data();
    void repeatedLines();
    void removalIsLinearOnLargeInput();
    void sortAgreesWithCaseInsensitiveOrder();
    void largeSortInPiecesKeepsTheOrder();
    void readerKeepsTheOrderOnSeveralThreads_data();
    void readerKeepsTheOrderOnSeveralThreads();
    void errorsFileName_data();
    void errorsFileName();
    void entries();
    void derivedLines();
    void codeMapsIgnoreCaseFirstCodeWins();
};

void TestRelationFile::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "PROG;A;CALL;PROG;B" << QStringList{"PROG", "A", "CALL", "PROG", "B"};
    QTest::newRow("trailing separator") << "A;x;R;B;y;" << QStringList{"A", "x", "R", "B", "y", ""};
    // Apostrophes, commas and double quotes each become one space, so the field lengths stay the
    // same: "y" in quotes turns into y with a blank on either side.
    QTest::newRow("apostrophe comma quote")
        << "A;O'Brien,J;R;B;\"y\"" << QStringList{"A", "O Brien J", "R", "B", " y "};
    // An empty line gives one empty field rather than an empty list, so reading the first field is
    // possible for any of these lines.
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("spaces kept untrimmed") << " a ; b " << QStringList{" a ", " b "};
}

void TestRelationFile::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(SplitLine(line), fields);
}

void TestRelationFile::validName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dots") << "..." << false;
    QTest::newRow("punctuation mix") << " -:@[^`{}~!/" << false;
    // One acceptable character is enough: the dots alone are refused above, but the 7 makes the
    // whole name valid.
    QTest::newRow("digit") << "..7" << true;
    QTest::newRow("letter") << "a" << true;
    QTest::newRow("underscore") << "_" << true;
    // Not all punctuation is refused. The bar, the underscore and the DEL character count as
    // acceptable, while the backslash and the brackets do not.
    QTest::newRow("bar") << "|" << true;
    QTest::newRow("backslash") << "\\" << false;
    QTest::newRow("del") << QString(QChar(127)) << true;
    QTest::newRow("latin1 letter") << QString(QChar(0xE9)) << true;
    QTest::newRow("closing bracket") << "]" << false;
}

void TestRelationFile::validName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsValidName(name), valid);
}

void TestRelationFile::commentAndHeader_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("comment");
    QTest::addColumn<bool>("header");
    // The first field must be exactly the mark once blanks are trimmed, so a mark followed by text
    // in the same field is an ordinary line.
    QTest::newRow("comment mark alone") << "/*;a;b;c;d" << true << false;
    QTest::newRow("comment mark padded") << " /* ;a" << true << false;
    QTest::newRow("comment with text") << "/* note;a;b;c;d" << false << false;
    QTest::newRow("export header") << "Type;Base Entity;Rel;Type;Target Entity;Target Description;" << false
                                   << true;
    // Five fields suffice for a header, without regard to case or outer blanks; the description
    // column may be absent.
    QTest::newRow("header other case") << " TYPE ; base entity ;rel;type;TARGET ENTITY" << false << true;
    QTest::newRow("header cut short") << "Type;Base Entity;Rel;Type" << false << false;
    // The number of fields is right here, but the fifth must read "Target Entity" in full.
    QTest::newRow("almost header") << "Type;Base Entity;Rel;Type;Target" << false << false;
}

void TestRelationFile::commentAndHeader()
{
    QFETCH(QString, line);
    QFETCH(bool, comment);
    QFETCH(bool, header);
    const QStringList fields = SplitLine(line);
    QCOMPARE(IsComment(fields), comment);
    QCOMPARE(IsHeader(fields), header);
}

void TestRelationFile::repeatedLines_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("output");
    QTest::newRow("identical") << QStringList{"B;1", "A;x;R;B;y", "A;x;R;B;y"}
                               << QStringList{"A;x;R;B;y", "B;1"};
    // A line is also a repeat if it continues a kept line after a semicolon. Sorting puts the
    // shorter line first, so it is the one that stays and the description is lost.
    QTest::newRow("longer repeat") << QStringList{"A;x;R;B;y;text", "A;x;R;B;y"} << QStringList{"A;x;R;B;y"};
    // The text after the shared part is "z" and not a semicolon, so this is a different target
    // name and both lines stay.
    QTest::newRow("longer name kept")
        << QStringList{"A;x;R;B;yz", "A;x;R;B;y"} << QStringList{"A;x;R;B;y", "A;x;R;B;yz"};
    // After sorting, A comes first and both longer lines continue it, so a single line is left.
    QTest::newRow("chain") << QStringList{"A;x;y", "A", "A;x"} << QStringList{"A"};
    // The order ignores case but the comparison for repeats does not: only the second "a;x" goes,
    // and "A;x" stays.
    QTest::newRow("case differs") << QStringList{"a;x", "A;x", "a;x"} << QStringList{"A;x", "a;x"};
    // Empty lines are exempt both ways: they are not repeats of each other, and ";a" is not
    // dropped as a continuation of one.
    QTest::newRow("empty lines stay") << QStringList{"", ";a", ""} << QStringList{"", "", ";a"};
    QTest::newRow("sorted ignoring case") << QStringList{"b", "C", "a"} << QStringList{"a", "b", "C"};
}

void TestRelationFile::repeatedLines()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, output);
    // RemoveRepeatedLines expects sorted input, where a repeat follows the line it repeats.
    SortLines(input);
    CountingProgress progress;
    const qsizetype before = input.size();
    const int removed = RemoveRepeatedLines(input, &progress);
    QCOMPARE(input, output);
    QCOMPARE(removed, int(before - output.size()));
    // One step is reported for each line after the first, whether it is kept or removed: three
    // lines give two steps.
    QCOMPARE(progress.steps, int(before - 1));
}

void TestRelationFile::removalIsLinearOnLargeInput()
{
    // 400,000 copies of one line: one deletion per line from a list would take minutes.
    QStringList lines(400000, QStringLiteral("PROG;MAIN;CALL;PROG;SUB"));
    lines.append(QStringLiteral("PROG;MAIN;CALL;PROG;SUB2"));
    SortLines(lines);
    // Of the 400,001 lines, one copy of SUB and the line with SUB2 remain, so 399,999 are removed.
    // SUB2 only starts with SUB and is no repeat.
    QCOMPARE(RemoveRepeatedLines(lines), 400000 - 1);
    QCOMPARE(lines, (QStringList{"PROG;MAIN;CALL;PROG;SUB", "PROG;MAIN;CALL;PROG;SUB2"}));
}

void TestRelationFile::sortAgreesWithCaseInsensitiveOrder()
{
    // Long shared prefixes, case differences past the first 32 characters, characters beyond
    // one byte (which fold differently) and embedded NULs.
    const QString base = QStringLiteral("PROG;PGM100001;CALL;PROG;PGM2000");
    QStringList lines{base + "1_a",
                      base.toLower() + "1_A",
                      base + "1_B",
                      base,
                      base.left(20),
                      QString::fromUtf8("\u00c9cole;x"),
                      QString::fromUtf8("\u00e9cole;y"),
                      QString::fromUtf8("\u0141ad;x"),
                      QString::fromUtf8("\u0142ad;x"),
                      QString::fromUtf8("\u212aelvin"),
                      "kelvin",
                      "Kelvin",
                      QString(QChar(0)) + "z",
                      "",
                      "a" + QString(QChar(0)),
                      "a",
                      "a_b",
                      "aZb",
                      "a[b",
                      "a`b",
                      "A_b;" + base,
                      base + "1_a" + QString::fromUtf8("\u00e9")};
    // The reference order: ignoring case first, then by character code to settle ties, so "Kelvin"
    // comes before "kelvin". Only identical strings compare equal. Folding goes to lower case,
    // which puts "a_b" before "aZb", because the underscore lies below z but above Z.
    const auto before = [](const QString& x, const QString& y) {
        const int c = x.compare(y, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : x < y;
    };
    // Each pair in both forms, and their packed prefixes where they differ.
    for (const QString& x : lines) {
        for (const QString& y : lines) {
            const QByteArray xs = x.toUtf8(), ys = y.toUtf8();
            // The pair is shown in hex because some lines hold NULs, which would cut the failure
            // message short.
            const QByteArray pair = (xs + " / " + ys).toHex();
            QVERIFY2(LineLess(x, y) == before(x, y), pair.constData());
            QVERIFY2(LineLessUtf8(xs, ys) == before(x, y), pair.constData());
            // A smaller prefix must decide the order correctly, but equal prefixes decide nothing,
            // and the full lines have to be compared then.
            QVERIFY2(!(PrefixOfUtf8(xs) < PrefixOfUtf8(ys)) || before(x, y), pair.constData());
            QVERIFY2(!(PrefixOf(x) < PrefixOf(y)) || before(x, y), pair.constData());
            // Both text forms must pack to the same prefix, or sorting UTF-8 lines could disagree
            // with sorting QStrings.
            QVERIFY2(PrefixOf(x) == PrefixOfUtf8(xs), pair.constData());
        }
    }
    // For example, 1 gives base + "1x1" and 18 gives base + "1X18". All of these share the 32
    // characters of base, so their order rests on what follows.
    for (int i = 0; i < 200; ++i)
        lines.append(base + QString::number(i % 17) + (i % 2 ? "x" : "X") + QString::number(i));
    QStringList sorted = lines;
    SortLines(sorted);
    QVERIFY(std::is_sorted(sorted.begin(), sorted.end(), before));
    std::sort(lines.begin(), lines.end(), before);
    // is_sorted alone would miss lost or doubled lines. As ties occur only between identical
    // strings, there is just one correct result, and an unstable std::sort can serve as the
    // reference.
    QCOMPARE(sorted, lines);
}

void TestRelationFile::largeSortInPiecesKeepsTheOrder()
{
    // Enough lines to be sorted in pieces on several threads and merged: case variants,
    // repeats and lines alike in their first 32 characters among them.
    std::mt19937 random(7);
    QStringList lines;
    const QString base = QStringLiteral("PROG;PGM100001;CALL;PROG;PGM2000");
    for (int i = 0; i < 600000; ++i) {
        // 600,000 draws from 50,000 numbers give about twelve copies of each. A draw of 979
        // becomes "FILE;f2;READ;DATA;979", and 15 becomes base + "15" in lower case.
        const int n = int(random() % 50000);
        QString line =
            (n % 3 == 0 ? base : QStringLiteral("FILE;f%1;READ;DATA;").arg(n % 977)) + QString::number(n);
        if (n % 5 == 0)
            line = line.toLower();
        lines.append(line);
    }
    QStringList expected = lines;
    std::sort(expected.begin(), expected.end(),
              [](const QString& x, const QString& y) { return LineLess(x, y); });
    SortLines(lines);
    QCOMPARE(lines, expected);
}

void TestRelationFile::readerKeepsTheOrderOnSeveralThreads_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("taken"); // lines taken before the stop
    // Taking 10 lines in batches of 3 stops one line into the fourth batch, so the stop is also
    // tried in the middle of a batch.
    QTest::newRow("one thread") << 1 << 3 << 10;
    QTest::newRow("two threads") << 2 << 3 << 10;
    QTest::newRow("three threads, batches of one") << 3 << 1 << 7;
    QTest::newRow("four threads, stopped early") << 4 << 5 << 1;
    QTest::newRow("four threads, all taken") << 4 << 4 << 40;
}

void TestRelationFile::readerKeepsTheOrderOnSeveralThreads()
{
    QFETCH(int, threads);
    QFETCH(int, batch);
    QFETCH(int, taken);
    const int count = 40;
    const auto lineOf = [](int p) {
        return p % 6 == 0 ? QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;")
                          : QStringLiteral("PROG;P%1;CALL;PROG;Q%1;").arg(p);
    };
    // The source is called from the workers, one after the other, for the lines in order.
    std::vector<int> asked;
    int read = 0;
    int headers = 0;
    {
        ParsedLineReader reader(
            [&](int p) {
                asked.push_back(p);
                return lineOf(p);
            },
            count, batch, threads);
        for (int p = 0; p < taken; ++p) {
            const ParsedLine& parsed = reader.Next();
            QCOMPARE(parsed.line, lineOf(p));
            QCOMPARE(parsed.kind, p % 6 == 0 ? ParsedLine::Kind::Header : ParsedLine::Kind::Record);
            if (parsed.kind == ParsedLine::Kind::Record)
                QCOMPARE(parsed.baseName, QStringLiteral("P%1").arg(p));
        }
        // Stop returns how many lines were read from the source, including those read ahead and
        // not taken, and sets headers for that remainder.
        read = reader.Stop(headers);
    }
    // How far the workers get ahead varies from run to run, so only the bounds can be checked.
    QVERIFY(read >= taken && read <= count);
    QCOMPARE(int(asked.size()), read);
    for (int p = 0; p < read; ++p)
        QCOMPARE(asked[size_t(p)], p);
    // The headers among the lines read but not taken.
    int expected = 0;
    for (int p = taken; p < read; ++p)
        expected += p % 6 == 0 ? 1 : 0;
    QCOMPARE(headers, expected);
}

void TestRelationFile::errorsFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("errors");
    QTest::newRow("csv") << "/d/rel.csv"
                         << "/d/rel.errors.txt";
    QTest::newRow("capitals") << "/d/REL.CSV"
                              << "/d/REL.errors.txt";
    // Only the last extension is replaced, and a dot in a directory name, as in the last row, does
    // not count as one.
    QTest::newRow("two dots") << "/d/a.b.csv"
                              << "/d/a.b.errors.txt";
    QTest::newRow("dotted dir, no ext") << "/d.x/rel"
                                        << "/d.x/rel.errors.txt";
}

void TestRelationFile::errorsFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, errors);
    QCOMPARE(ErrorsFileName(path), errors);
}

void TestRelationFile::entries()
{
    // Line numbers are padded to five digits and longer ones are written in full. The blank after
    // the number stays even if the line is empty.
    QCOMPARE(ShortLineEntry(3, QString()), QStringLiteral("00003 \r\n"));
    QCOMPARE(ShortLineEntry(123456, QStringLiteral("a;b")), QStringLiteral("123456 a;b\r\n"));
    QCOMPARE(RejectedEntry(SourceNameInvalidMessage(QStringLiteral("..")), 7, QStringLiteral("P;..;C;P;x")),
             QStringLiteral("Source name invalid or empty - ..\r\n00007 P;..;C;P;x\r\n"));
    // The name is reported untrimmed, which is why two blanks follow the dash.
    QCOMPARE(InvalidTargetEntry(QStringLiteral(" . "), 12, QStringLiteral("P;a;C;P; . ")),
             QStringLiteral("Target name invalid or empty -  . \r\n00012 P;a;C;P; . \r\n"));
    QCOMPARE(AutomaticTargetName(QStringLiteral("rel.csv"), 4), QStringLiteral("_AutoName_rel.csv_4"));
    // A file name may itself hold a placeholder. With two chained arg() calls the 4 would also
    // replace the %2 inside the name and give "r4.csv".
    QCOMPARE(AutomaticTargetName(QStringLiteral("r%2.csv"), 4), QStringLiteral("_AutoName_r%2.csv_4"));
}

void TestRelationFile::derivedLines()
{
    const QStringList test = SplitLine(QStringLiteral("test; T1 ;RUNS;FUNC; pkg.sub.Class.run "));
    QVERIFY(ProducesDerivedLines(test));
    // SplitLine leaves the blanks in place, so DerivedLines has to trim both names. Of the dotted
    // target the first part becomes the class and the last the function; "sub" and "Class" are
    // dropped.
    QCOMPARE(DerivedLines(test.at(BaseName), test.at(TargetName)),
             (QStringList{"TEST;T1;EXEC;CLAS;pkg;\r\n", "TEST;T1;EXEC;FUNC;run;\r\n",
                          "CLAS;pkg;EXEC;FUNC;run;\r\n"}));
    // No lines are derived for a target without a dot, nor for a source type other than TEST, as
    // in the next check.
    QVERIFY(!ProducesDerivedLines(SplitLine(QStringLiteral("TEST;T1;RUNS;FUNC;run"))));
    QVERIFY(!ProducesDerivedLines(SplitLine(QStringLiteral("PROG;T1;RUNS;FUNC;a.b"))));
}

void TestRelationFile::codeMapsIgnoreCaseFirstCodeWins()
{
    ImportCodeMaps maps;
    QVERIFY(maps.types.Add(QStringLiteral("Prog"), 4));
    // A word differing only in case is refused and the first code, 4, stays in force. Unknown
    // words give -1.
    QVERIFY(!maps.types.Add(QStringLiteral("PROG"), 9));
    QCOMPARE(maps.types.CodeOf(QStringLiteral("prog")), 4);
    QCOMPARE(maps.types.CodeOf(QStringLiteral("CALL")), -1);
    // One entry, but code 9 is taken by the second row: the next word gets 10.
    QCOMPARE(maps.types.NextCode(), 10);
    CodeMap dense;
    dense.Add(QStringLiteral("A"), 1);
    dense.Add(QStringLiteral("B"), 2);
    QCOMPARE(dense.NextCode(), 3);
    // The key joins the relation word to a type code padded to four digits, so the same relation
    // with another type code is a separate entry.
    QCOMPARE(ImportCodeMaps::RelationTypeKey(QStringLiteral("CALL"), 3), QStringLiteral("CALL+0003"));
    maps.AddRelationTypeKey(QStringLiteral("call+0001"));
    QVERIFY(maps.HasRelationTypeKey(QStringLiteral("CALL+0001")));
    QVERIFY(!maps.HasRelationTypeKey(QStringLiteral("CALL+0002")));
}

QTEST_GUILESS_MAIN(TestRelationFile)
#include "tst_RelationFile.moc"
