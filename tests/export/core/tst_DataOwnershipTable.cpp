/*
 * Runs DataOwnershipTable over small repositories and compares its semicolon-separated lines with
 * texts written out by hand. Rows go into an ExportRepo, FindCodes looks up the codes of OWNS,
 * DATA and STRU there, and Build turns these codes and an owner limit into a header and the table
 * lines. FindCodes may come back empty, so its result is tested before it is used. The shortening
 * of long owner lists is also tested alone, through the static OwnerList.
 */
#include "export/core/DataOwnershipTable.h"
#include "store/Engine.h"
#include "tests/export/ExportFixture.h"

#include <QtTest>

namespace {
// The table prints these labels, as in "Module:M" and "Copybook:K"; a structure put before its own
// owners is written "Struc:" instead.
const QMap<QString, QString> kLabels{
    {"STRU", "Structure"}, {"DATA", "Field"}, {"MODU", "Module"}, {"COPY", "Copybook"}};

// "Prefix01 / Prefix02 / ... " of n names.
QStringList Numbered(const QString& prefix, int n)
{
    QStringList out;
    // Two digits keep name order and number order equal up to 99, so the first 20 of 21 names are
    // 01 to 20 either way.
    for (int i = 1; i <= n; ++i)
        out << prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}
} // namespace

class TestDataOwnershipTable : public QObject
{
    Q_OBJECT

private slots:
    void tableOfAPortfolio();
    void circleOfOwnersEnds();
    void missingCodes_data();
    void missingCodes();
    void ownerList_data();
    void ownerList();
};

void TestDataOwnershipTable::tableOfAPortfolio()
{
    // Module M owns A; A owns B, which A2 owns too and copy book K owns; B owns C, C owns the
    // field F. FILLER items owned by C are left out, also as the owner of X. T has 21 module
    // owners, U (under T) 21 copy book owners.
    QStringList rows{"MODU;M;OWNS;STRU;A;",      "STRU;A;OWNS;STRU;B;bee",   "STRU;A2;OWNS;STRU;B;",
                     "COPY;K;OWNS;STRU;B;",      "STRU;B;OWNS;STRU;C;",      "STRU;C;OWNS;DATA;F;field f",
                     "STRU;C;OWNS;DATA;FILLER;", "STRU;C;OWNS;STRU;FILLER;", "STRU;FILLER;OWNS;DATA;X;",
                     "STRU;T;OWNS;STRU;U;",      "STRU;U;OWNS;DATA;H;",      "MODU;M;CALL;MODU;N;"};
    // 21 owners are one more than the limit of 20 given to Build, the smallest number that
    // shortens the list.
    for (const QString& m : Numbered("M", 21))
        rows << "MODU;" + m + ";OWNS;STRU;T;";
    for (const QString& k : Numbered("K", 21))
        rows << "COPY;" + k + ";OWNS;STRU;U;";
    ExportRepo r;
    r.load(rows, kLabels);
    DataOwnershipTable table(r.dm(), r.progress);
    const auto codes = table.FindCodes();
    QVERIFY(codes);

    // The note stands behind the first owner, so M01 is written with it and mid(1) goes on with
    // M02 up to M20; M21 is only counted.
    const QString tOwners =
        "Module:M01 ...21 cases, only the first 20 listed  / " + Numbered("Module:M", 20).mid(1).join(" / ");
    // The structure itself leads the list and counts neither as a case nor against the limit, so
    // K01 to K20 all follow it.
    const QString uOwners =
        "Struc:U ...21 cases, only the first 20 listed  / " + Numbered("Copybook:K", 20).join(" / ");
    // An item gets one line per owning structure: B has one under A and one under A2, while K, a
    // copy book, adds none. The chain of F runs F, C, B, A and is written from the top as "A / B /
    // C". Its last column names B, because C has no copy book or module of its own and B, owned by
    // K, is the next above it. A and T have no line, being owned by modules alone.
    const QStringList expected{
        "Field/Structure Name;Type;Data description;Level;Next higher lever name;All higher levels;"
        "Copy/Module name of top structure;Copy/Module name of the first available level",
        "B;Structure;bee;top;A;A;Module:M;",
        "B;Structure;;top;A2;A2;;",
        "C;Structure;;intermediate;B;A / B;Module:M;Struc:B / Copybook:K",
        "F;Field;field f;elementary;C;A / B / C;Module:M;Struc:B / Copybook:K",
        "X;Field;;top;FILLER;FILLER;;",
        "U;Structure;;top;T;T;" + tOwners + ";",
        "H;Field;;elementary;U;T / U;" + tOwners + ";" + uOwners,
    };
    QCOMPARE(table.Build(*codes, 20), expected);
}

void TestDataOwnershipTable::circleOfOwnersEnds()
{
    ExportRepo r;
    r.load({"STRU;P;OWNS;STRU;Q;", "STRU;Q;OWNS;STRU;P;", "STRU;Q;OWNS;DATA;Z;"}, kLabels);
    DataOwnershipTable table(r.dm(), r.progress);
    // Drops the header, which would otherwise be sorted in among the lines.
    QStringList lines = table.Build(*table.FindCodes(), 20).mid(1);
    // The chain of a structure stops at the structure met again.
    lines.sort();
    // Going up from Z meets Q, then P, then Q again, which ends the chain as "P / Q". No structure
    // here is without an owner, so no line says "top", and with no module or copy book the last
    // two columns stay empty.
    QCOMPARE(lines,
             (QStringList{"P;Structure;;intermediate;Q;P / Q;;", "Q;Structure;;intermediate;P;P / Q / P;;",
                          "Z;Field;;elementary;Q;P / Q;;"}));
}

void TestDataOwnershipTable::missingCodes_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("found");
    // Each of the other rows lacks just one of the three short names, so a single missing code is
    // enough for FindCodes to find nothing.
    QTest::newRow("all three") << QStringList{"STRU;A;OWNS;DATA;F;"} << true;
    QTest::newRow("no DATA") << QStringList{"STRU;A;OWNS;STRU;B;"} << false;
    QTest::newRow("no OWNS") << QStringList{"STRU;A;HAS;DATA;F;"} << false;
    QTest::newRow("no STRU") << QStringList{"COPY;A;OWNS;DATA;F;"} << false;
}

void TestDataOwnershipTable::missingCodes()
{
    QFETCH(QStringList, rows);
    QFETCH(bool, found);
    ExportRepo r;
    r.load(rows);
    const auto codes = DataOwnershipTable(r.dm(), r.progress).FindCodes();
    // A failed QCOMPARE leaves the function, so the codes below are not read from an empty result.
    QCOMPARE(bool(codes), found);
    if (found) {
        QCOMPARE(codes->owns, r.relationCode("OWNS"));
        QCOMPARE(codes->data, r.typeCode("DATA"));
        QCOMPARE(codes->stru, r.typeCode("STRU"));
    }
}

void TestDataOwnershipTable::ownerList_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("owners");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("list");
    // The limit is inclusive: three owners with a limit of 3 are listed without a note.
    QTest::newRow("as many as the limit") << "" << 3 << 3 << "Copy:K1 / Copy:K2 / Copy:K3";
    QTest::newRow("one more") << "" << 4 << 3
                              << "Copy:K1 ...4 cases, only the first 3 listed  / Copy:K2 / Copy:K3";
    QTest::newRow("a structure's, within") << "Struc:S" << 1 << 3 << "Struc:S / Copy:K1";
    // The note gives the number of owners without the head: two owners, of which the limit of 1
    // leaves K1.
    QTest::newRow("a structure's, beyond")
        << "Struc:S" << 2 << 1 << "Struc:S ...2 cases, only the first 1 listed  / Copy:K1";
    QTest::newRow("none") << "" << 0 << 3 << "";
}

void TestDataOwnershipTable::ownerList()
{
    QFETCH(QString, head);
    QFETCH(int, owners);
    QFETCH(int, limit);
    QFETCH(QString, list);
    QStringList values;
    for (int i = 1; i <= owners; ++i)
        values << QStringLiteral("Copy:K%1").arg(i);
    QCOMPARE(DataOwnershipTable::OwnerList(head, values, limit), list);
}

// No widgets are used, so the test runs without a GUI application object. As the Q_OBJECT class is
// declared in a .cpp, its moc file has to be included after it.
QTEST_GUILESS_MAIN(TestDataOwnershipTable)
#include "tst_DataOwnershipTable.moc"
