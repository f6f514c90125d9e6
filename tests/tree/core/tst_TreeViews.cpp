#include "tests/tree/core/TreeFixture.h"
#include "tree/core/TreeViews.h"

#include <QtTest>

namespace {
// A fragment with the codes in its parentheses in ascending order: the engine returns
// distinct values in an order of its own.
QString sortedCodes(const QString& fragment)
{
    const qsizetype open = fragment.indexOf(QLatin1Char('('));
    const qsizetype close = fragment.indexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return fragment;
    QStringList codes = fragment.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    std::sort(codes.begin(), codes.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return fragment.left(open + 1) + codes.join(QLatin1Char(',')) + fragment.mid(close);
}

QStringList fragmentsOf(const TViewFilters& f)
{
    return {f.LayerFilter, sortedCodes(f.SourceTypeFilter), sortedCodes(f.TargetTypeFilter),
            sortedCodes(f.RelationCodeFilter)};
}
} // namespace

// The layers: 1 holds everything, 2 only a field type (a target that owns no relation kind),
// 3 the programs and the job, 4 nothing.
class TestTreeViews : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layerDigit_data();
    void layerDigit();
    void fragments_data();
    void fragments();
    void fragmentsBeforeAFailureStay();

private:
    std::unique_ptr<TreeRepository> m_repo;
};

void TestTreeViews::init()
{
    m_repo = std::make_unique<TreeRepository>();
    TreeRepository& r = *m_repo;
    r.Type(1, "PGM", "Program", "1010");
    r.Type(2, "CPY", "Copybook", "1000");
    r.Type(3, "FLD", "Field", "1100");
    r.Type(4, "JOB", "Job", "1010", true, false);
    r.Relation(10, 1, "CALL", "calls", "called by");
    r.Relation(11, 1, "USES", "uses", "used by");
    r.Relation(12, 2, "OWNS", "owns", "owned by");
    r.Relation(13, 4, "RUNS", "runs", "nothing");
    r.Row(1, "MAIN", 10, 1, "SUB1");
    r.Row(1, "MAIN", 11, 2, "REC");
    r.Row(2, "REC", 12, 3, "F1");
    r.Row(4, "NIGHT", 13, 1, "MAIN");
}

void TestTreeViews::cleanup()
{
    m_repo.reset();
}

void TestTreeViews::layerDigit_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("digit");
    QTest::newRow("analyst") << "ActSubset1"
                             << "1";
    QTest::newRow("hidden fourth") << "ActSubset4"
                                   << "4";
    QTest::newRow("combined") << "ActSubsetAll" << QString();
}

void TestTreeViews::layerDigit()
{
    QFETCH(QString, action);
    QFETCH(QString, digit);
    QCOMPARE(LayerDigitOfAction(action), digit);
}

void TestTreeViews::fragments_data()
{
    QTest::addColumn<QString>("digit");
    QTest::addColumn<QStringList>("expected"); // layer, source types, target types, relations

    QTest::newRow("combined") << QString() << QStringList{"", "", "", ""};
    // Only types owning a relation kind are source types; every target type of the layer
    // counts.
    QTest::newRow("everything") << "1"
                                << QStringList{" and isLayer1=1 ", " and Source_type in (1,2,4) ",
                                               " and Target_type in (1,2,3) ",
                                               " and relation_code in (10,11,12,13) "};
    QTest::newRow("target types only")
        << "2"
        << QStringList{" and isLayer2=1 ", "", " and Target_type in (3) ", " and relation_code in (12) "};
    QTest::newRow("both ends restrict the relations")
        << "3"
        << QStringList{" and isLayer3=1 ", " and Source_type in (1,4) ", " and Target_type in (1) ",
                       " and relation_code in (10,13) "};
    // No type on the layer: nothing is restricted but the type lists of the windows.
    QTest::newRow("empty layer") << "4" << QStringList{" and isLayer4=1 ", "", "", ""};
}

void TestTreeViews::fragments()
{
    QFETCH(QString, digit);
    QFETCH(QStringList, expected);
    const TViewFilters f = ComputeViewFilters(m_repo->db(), digit);
    QCOMPARE(fragmentsOf(f), expected);
}

void TestTreeViews::fragmentsBeforeAFailureStay()
{
    TViewFilters f;
    f.RelationCodeFilter = QStringLiteral(" and relation_code in (99) ");
    m_repo->db().Exec(QStringLiteral("drop table QuorvaneBaseDB"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ComputeViewFilters(m_repo->db(), "3", f));
    QCOMPARE(fragmentsOf(f),
             (QStringList{" and isLayer3=1 ", " and Source_type in (1,4) ", " and Target_type in (1) ", ""}));
}

QTEST_GUILESS_MAIN(TestTreeViews)
#include "tst_TreeViews.moc"
