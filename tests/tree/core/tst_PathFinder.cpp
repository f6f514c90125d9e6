#include "base/Configuration.h"
#include "base/Digest.h"
#include "base/ProgressSink.h"
#include "tree/core/PathFinder.h"

#include "TreeFixture.h"
#include "tests/store/OlderRepository.h"

namespace {

enum : int
{
    PGM = 1,
    CPY = 2,
    FLD = 3,
    CALL = 10,
    USES = 11,
    OWNS = 12
};

// Programs A to H, copybooks Z and R, field F. From A to D three ways of two relations
// (through the copybook Z, the program C, the program b; C twice, by two relations) and a
// longer one through E, G and H, which go round in a circle; b calls A back. Five programs
// call Q; one of them and W call each other.
void FillWays(TreeRepository& r)
{
    r.Type(PGM, "PGM", "Program");
    r.Type(CPY, "CPY", "Copybook");
    r.Type(FLD, "FLD", "Field");
    r.Relation(CALL, PGM, "CALL", "calls", "called by");
    r.Relation(USES, PGM, "USES", "uses", "used by");
    r.Relation(OWNS, CPY, "OWNS", "owns", "owned by");
    r.Row(PGM, "A", CALL, PGM, "b");
    r.Row(PGM, "A", CALL, PGM, "C");
    r.Row(PGM, "A", USES, CPY, "Z", "shared");
    r.Row(PGM, "b", CALL, PGM, "D");
    r.Row(PGM, "C", USES, PGM, "D");
    r.Row(PGM, "C", CALL, PGM, "D");
    r.Row(CPY, "Z", OWNS, PGM, "D");
    r.Row(PGM, "D", USES, CPY, "R");
    r.Row(CPY, "R", OWNS, FLD, "F");
    r.Row(PGM, "A", CALL, PGM, "E");
    r.Row(PGM, "E", CALL, PGM, "G");
    r.Row(PGM, "G", CALL, PGM, "H");
    r.Row(PGM, "H", CALL, PGM, "E");
    r.Row(PGM, "H", CALL, PGM, "D");
    r.Row(PGM, "b", CALL, PGM, "A");
    for (const char* x : {"X1", "X2", "X3", "X4", "X5"})
        r.Row(PGM, x, CALL, PGM, "Q"); // Q is reached from nowhere A reaches
    r.Row(PGM, "W", CALL, PGM, "X1");
    r.Row(PGM, "X1", CALL, PGM, "W");
}

// A row between two programs with the AutoHash of the whole names, as the import stores it.
void ProgramRow(TreeRepository& r, const QString& source, int relation, const QString& target)
{
    r.db().Exec(QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                               "Target_Type, Target_Name) values (:h, :t, :s, :r, :t, :n)"),
                {{"h", Md5Hex(source + QString::number(relation) + target)},
                 {"t", int(PGM)},
                 {"s", source},
                 {"r", relation},
                 {"n", target}});
}

// Stops at the given step as a confirmed break does.
class StoppingProgress : public NullProgressSink
{
public:
    explicit StoppingProgress(int at) : m_at(at) {}
    void StepProgressBackAndForth(bool) override
    {
        if (++steps == m_at)
            throw ESilentAbort();
    }
    int steps = 0;

private:
    int m_at;
};

} // namespace

class TestPathFinder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shortestChains_data();
    void shortestChains();
    void noChain_data();
    void noChain();
    void noChainKeepsNames();
    void cycleEnds();
    void cutAtLimit();
    void chainsApartByEntitiesAndRelations();
    void longNamesStayApart();
    void csvText();
    void stopThroughProgress();
    void chainBecomesRoot();

private:
    // A chain as "Program A, uses Copybook Z, ..." by the lookups.
    QString text(const TChain& chain);
    QStringList texts(const TPathResult& result);

    std::unique_ptr<TreeRepository> m_repo;
    NullProgressSink m_progress;
};

void TestPathFinder::init()
{
    Configuration::SetCurrent(Configuration());
    m_repo = std::make_unique<TreeRepository>();
    FillWays(*m_repo);
    m_repo->dm.ReloadLookups();
}

void TestPathFinder::cleanup()
{
    m_repo.reset();
}

QString TestPathFinder::text(const TChain& chain)
{
    TDM_BDE& dm = m_repo->dm;
    QString t = dm.TypeLongName(chain.front().SourceType) + ' ' + chain.front().SourceName;
    for (size_t i = 0; i < chain.size(); ++i) {
        const TRelationRow& row = chain[i];
        // Each row starts where the one before ended.
        if (i > 0 && (row.SourceType != chain[i - 1].TargetType || row.SourceName != chain[i - 1].TargetName))
            return QStringLiteral("broken at %1").arg(i);
        t += QStringLiteral(", %1 %2 %3")
                 .arg(dm.RelationLongName(row.Relation), dm.TypeLongName(row.TargetType), row.TargetName);
    }
    return t;
}

QStringList TestPathFinder::texts(const TPathResult& result)
{
    QStringList out;
    for (const TChain& c : result.Chains)
        out << text(c);
    return out;
}

void TestPathFinder::shortestChains_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("toType");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QList<qint32>>("relations");
    QTest::addColumn<QList<qint32>>("types");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QStringList>("chains");

    // By type long name first (Copybook before Program), then by name in character codes ("C"
    // before "b"), then by relation; the way through E, G and H is longer and left out.
    QTest::newRow("equal chains in order")
        << "A" << int(PGM) << "D" << QList<qint32>{} << QList<qint32>{} << 2
        << QStringList{
               "Program A, uses Copybook Z, owns Program D", "Program A, calls Program C, calls Program D",
               "Program A, calls Program C, uses Program D", "Program A, calls Program b, calls Program D"};
    QTest::newRow("across relation kinds")
        << "C" << int(FLD) << "F" << QList<qint32>{} << QList<qint32>{} << 3
        << QStringList{"Program C, calls Program D, uses Copybook R, owns Field F",
                       "Program C, uses Program D, uses Copybook R, owns Field F"};
    QTest::newRow("relation filter") << "A" << int(PGM) << "D" << QList<qint32>{CALL} << QList<qint32>{} << 2
                                     << QStringList{"Program A, calls Program C, calls Program D",
                                                    "Program A, calls Program b, calls Program D"};
    QTest::newRow("type filter") << "A" << int(PGM) << "D" << QList<qint32>{} << QList<qint32>{PGM} << 2
                                 << QStringList{"Program A, calls Program C, calls Program D",
                                                "Program A, calls Program C, uses Program D",
                                                "Program A, calls Program b, calls Program D"};
    // E, G and H call each other in a circle; H is the way out.
    QTest::newRow("way out of a circle")
        << "E" << int(PGM) << "D" << QList<qint32>{CALL} << QList<qint32>{} << 3
        << QStringList{"Program E, calls Program G, calls Program H, calls Program D"};
    QTest::newRow("shortest cycle through the start")
        << "A" << int(PGM) << "A" << QList<qint32>{} << QList<qint32>{} << 2
        << QStringList{"Program A, calls Program b, calls Program A"};
}

void TestPathFinder::shortestChains()
{
    QFETCH(QString, from);
    QFETCH(int, toType);
    QFETCH(QString, to);
    QFETCH(QList<qint32>, relations);
    QFETCH(QList<qint32>, types);
    QFETCH(int, distance);
    QFETCH(QStringList, chains);

    TPathFinder finder(m_repo->dm, m_progress);
    finder.Relations = relations;
    finder.Types = types;
    finder.AllChains = true;
    const TPathResult all = finder.Find(PGM, from, toType, to);
    QCOMPARE(all.Distance, distance);
    QCOMPARE(texts(all), chains);
    QCOMPARE(all.Total, quint64(chains.size()));
    QVERIFY(!all.Cut);

    // Without AllChains, the first of them alone.
    finder.AllChains = false;
    const TPathResult first = finder.Find(PGM, from, toType, to);
    QCOMPARE(first.Distance, distance);
    QCOMPARE(texts(first), QStringList{chains.first()});
    QCOMPARE(first.Total, quint64(chains.size()));
}

void TestPathFinder::noChain_data()
{
    QTest::addColumn<int>("fromType");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("toType");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("maxDepth");
    QTest::addColumn<QList<qint32>>("relations");
    QTest::addColumn<QList<qint32>>("types");

    // From A to F is four relations.
    QTest::newRow("beyond the depth")
        << int(PGM) << "A" << int(FLD) << "F" << 3 << QList<qint32>{} << QList<qint32>{};
    QTest::newRow("relation filtered")
        << int(PGM) << "A" << int(FLD) << "F" << 10 << QList<qint32>{CALL, USES} << QList<qint32>{};
    QTest::newRow("type on every way filtered")
        << int(PGM) << "A" << int(FLD) << "F" << 10 << QList<qint32>{} << QList<qint32>{PGM, FLD};
    QTest::newRow("target type filtered")
        << int(PGM) << "A" << int(FLD) << "F" << 10 << QList<qint32>{} << QList<qint32>{PGM, CPY};
    QTest::newRow("start is no source")
        << int(FLD) << "F" << int(PGM) << "A" << 10 << QList<qint32>{} << QList<qint32>{};
    QTest::newRow("name differs in case")
        << int(PGM) << "a" << int(PGM) << "D" << 10 << QList<qint32>{} << QList<qint32>{};
    QTest::newRow("same name, other type")
        << int(PGM) << "A" << int(CPY) << "D" << 10 << QList<qint32>{} << QList<qint32>{};
}

void TestPathFinder::noChain()
{
    QFETCH(int, fromType);
    QFETCH(QString, from);
    QFETCH(int, toType);
    QFETCH(QString, to);
    QFETCH(int, maxDepth);
    QFETCH(QList<qint32>, relations);
    QFETCH(QList<qint32>, types);

    TPathFinder finder(m_repo->dm, m_progress);
    finder.MaxDepth = maxDepth;
    finder.Relations = relations;
    finder.Types = types;
    finder.AllChains = true;
    const TPathResult r = finder.Find(fromType, from, toType, to);
    QVERIFY(!r.Found());
    QVERIFY(r.Chains.empty());
    QCOMPARE(finder.NoChainMessage(fromType, from, toType, to),
             QStringLiteral("No chain from %1 %2 to %3 %4 within %5 relations")
                 .arg(m_repo->dm.TypeLongName(fromType), from, m_repo->dm.TypeLongName(toType), to,
                      QString::number(maxDepth)));
}

void TestPathFinder::noChainKeepsNames()
{
    // Names are the repository's own text: a "%1" in them is no placeholder.
    TPathFinder finder(m_repo->dm, m_progress);
    finder.MaxDepth = 4;
    QVERIFY(!finder.Find(PGM, QStringLiteral("A%1"), PGM, QStringLiteral("D%2")).Found());
    QCOMPARE(finder.NoChainMessage(PGM, QStringLiteral("A%1"), PGM, QStringLiteral("D%2")),
             QStringLiteral("No chain from Program A%1 to Program D%2 within 4 relations"));
}

void TestPathFinder::cycleEnds()
{
    // Nothing A reaches leads to Q, and nothing Q is reached from is reached from A. The
    // search ends on its own with no practical depth limit: each entity is read at most once,
    // through both circles forwards (b back to A; E, G, H) and the circle backwards (X1 and W).
    TPathFinder finder(m_repo->dm, m_progress);
    finder.MaxDepth = 1000;
    const TPathResult r = finder.Find(PGM, "A", PGM, "Q");
    QVERIFY(!r.Found());
    // Forwards at most A, b, C, Z, E, D, G, R, H, F; backwards at most Q, X1..X5, W.
    QVERIFY2(r.ForwardVisited <= 10, qPrintable(QString::number(r.ForwardVisited)));
    QVERIFY2(r.BackwardVisited <= 7, qPrintable(QString::number(r.BackwardVisited)));
    QVERIFY2(r.EntitiesRead <= r.ForwardVisited + r.BackwardVisited,
             qPrintable(QString::number(r.EntitiesRead)));
    // One side ran out of entities: it read all it reached.
    QVERIFY(r.EntitiesRead > 0);
    QVERIFY(r.ForwardVisited == 10 || r.BackwardVisited == 7);
}

void TestPathFinder::cutAtLimit()
{
    TPathFinder finder(m_repo->dm, m_progress);
    finder.AllChains = true;
    finder.ChainLimit = 2;
    const TPathResult r = finder.Find(PGM, "A", PGM, "D");
    QCOMPARE(texts(r), (QStringList{"Program A, uses Copybook Z, owns Program D",
                                    "Program A, calls Program C, calls Program D"}));
    QVERIFY(r.Cut);
    QCOMPARE(r.Total, quint64(4));
    QCOMPARE(TPathFinder::CutMessage(r), QStringLiteral("Only the first 2 of 4 shortest chains are listed"));
}

void TestPathFinder::chainsApartByEntitiesAndRelations()
{
    // In a repository made before names were kept whole, the headers pkcs12.h and pkcs7.h of
    // one long directory were stored under the same cut name: two rows each way between the
    // same entities by the same relation. They make one chain, not four.
    TreeRepository r;
    OlderRepository::NarrowRelationTable(r.db());
    r.Type(PGM, "FILE", "File");
    r.Relation(CALL, PGM, "INCL", "includes", "included by");
    r.Relation(USES, PGM, "USES", "uses", "used by");
    const QString dir =
        QStringLiteral("include/") + QString(41, QLatin1Char('d')) + QStringLiteral("/openssl/");
    const QString cut = dir + QStringLiteral("pk");
    QCOMPARE(cut.size(), 60);
    const auto row = [&r](const QString& source, int relation, const QString& target) {
        ProgramRow(r, source, relation, target);
    };
    row("main.c", CALL, dir + "pkcs12.h");
    row("main.c", CALL, dir + "pkcs7.h");
    row(dir + "pkcs12.h", CALL, "openssl/bio.h");
    row(dir + "pkcs7.h", CALL, "openssl/bio.h");
    row(dir + "pkcs7.h", USES, "openssl/bio.h");
    QCOMPARE(r.db().SelectValue("select count(distinct Source_Name) from QuorvaneBaseDB").toInt(), 2);
    r.dm.ReloadLookups();
    m_repo.reset(); // the chains are read in r
    TPathFinder finder(r.dm, m_progress);
    finder.AllChains = true;
    const TPathResult result = finder.Find(PGM, "main.c", PGM, "openssl/bio.h");
    QCOMPARE(result.Distance, 2);
    QStringList chains;
    for (const TChain& chain : result.Chains) {
        QStringList steps{chain.front().SourceName};
        for (const TRelationRow& row : chain)
            steps << r.dm.RelationLongName(row.Relation) << row.TargetName;
        chains << steps.join(QLatin1Char(' '));
    }
    // Another relation between the same entities is another chain.
    QCOMPARE(chains, (QStringList{"main.c includes " + cut + " includes openssl/bio.h",
                                  "main.c includes " + cut + " uses openssl/bio.h"}));
    QCOMPARE(result.Total, quint64(2));
}

void TestPathFinder::longNamesStayApart()
{
    // In a new repository the two headers are two entities, each a chain of its own.
    const QString dir =
        QStringLiteral("include/") + QString(970, QLatin1Char('d')) + QStringLiteral("/openssl/");
    ProgramRow(*m_repo, "main.c", CALL, dir + "pkcs12.h");
    ProgramRow(*m_repo, "main.c", CALL, dir + "pkcs7.h");
    ProgramRow(*m_repo, dir + "pkcs12.h", CALL, "openssl/bio.h");
    ProgramRow(*m_repo, dir + "pkcs7.h", CALL, "openssl/bio.h");
    TPathFinder finder(m_repo->dm, m_progress);
    finder.AllChains = true;
    const TPathResult result = finder.Find(PGM, "main.c", PGM, "openssl/bio.h");
    QCOMPARE(texts(result),
             (QStringList{"Program main.c, calls Program " + dir + "pkcs12.h, calls Program openssl/bio.h",
                          "Program main.c, calls Program " + dir + "pkcs7.h, calls Program openssl/bio.h"}));
}

void TestPathFinder::csvText()
{
    TPathFinder finder(m_repo->dm, m_progress);
    finder.AllChains = true;
    finder.Types = {PGM};
    finder.Relations = {CALL};
    const TPathResult r = finder.Find(PGM, "A", PGM, "D");
    QCOMPARE(finder.CsvText(r), QStringLiteral("Path;Distance;Relation;EntityType;EntityName\r\n"
                                               "1;0;;Program;A\r\n"
                                               "1;1;calls;Program;C\r\n"
                                               "1;2;calls;Program;D\r\n"
                                               "2;0;;Program;A\r\n"
                                               "2;1;calls;Program;b\r\n"
                                               "2;2;calls;Program;D\r\n"));
}

void TestPathFinder::stopThroughProgress()
{
    StoppingProgress progress(3);
    TPathFinder finder(m_repo->dm, progress);
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, finder.Find(PGM, "A", FLD, "F"));
    QCOMPARE(progress.steps, 3);
    // The finder is used again after a stop.
    StoppingProgress never(-1);
    TPathFinder again(m_repo->dm, never);
    QCOMPARE(again.Find(PGM, "A", FLD, "F").Distance, 4);
}

void TestPathFinder::chainBecomesRoot()
{
    TPathFinder finder(m_repo->dm, m_progress);
    const TPathResult r = finder.Find(PGM, "A", FLD, "F");
    QCOMPARE(texts(r),
             QStringList{"Program A, uses Copybook Z, owns Program D, uses Copybook R, owns Field F"});

    RecordingMessages messages;
    RecordingChooser chooser;
    TRelationTree tree(m_repo->dm, messages, chooser);
    MirrorObserver mirror(tree);
    tree.SetObserver(&mirror);
    TTreeNode* root = tree.AddChainRoot(r.Chains.front());
    QVERIFY(root);
    QVERIFY2(mirror.failures.isEmpty(), qPrintable(mirror.failures.join('\n')));
    QCOMPARE(mirror.Text(), tree.TreeText());
    QCOMPARE(mirror.events.last(), QStringLiteral("select: Field - F"));

    // The same tree as the analyst builds it: the first row's root, then each entity opened
    // and, in its group, only the chain's row chosen in the limit window.
    TRelationTree byHand(m_repo->dm, messages, chooser);
    byHand.SetTooManyRelations(0);
    byHand.AddRootFromRelationQuery(m_repo->RelationList(PGM, "A", r.Chains.front().front().AutoKey),
                                    TRelationTree::RootMode::PathOnly);
    TTreeNode* entity = byHand.Root(0)->Child(0)->Child(0);
    for (size_t i = 1; i < r.Chains.front().size(); ++i) {
        const TRelationRow& row = r.Chains.front()[i];
        QCOMPARE(byHand.OpenNode(entity, true).Result, TOpenResult::Outcome::Opened);
        TTreeNode* group = nullptr;
        for (int c = 0; c < entity->ChildCount(); ++c)
            if (entity->Child(c)->GroupRecord()->Direction == 0 &&
                entity->Child(c)->GroupRecord()->Relation == row.Relation)
                group = entity->Child(c);
        QVERIFY(group);
        chooser.answer = {TLimitChooser::Result::Selected, {QString::number(row.AutoKey)}};
        QCOMPARE(byHand.OpenNode(group, false).Added, 1);
        entity = group->Child(0);
    }
    QCOMPARE(tree.TreeText(), byHand.TreeText());
    // Every node holds the record the analyst's node holds.
    for (TTreeNode *a = tree.FirstNode(), *b = byHand.FirstNode(); a || b;
         a = TRelationTree::NextNode(a), b = TRelationTree::NextNode(b)) {
        QVERIFY(a && b);
        QCOMPARE(a->HasRecord(), b->HasRecord());
        if (a->EntityRecord())
            QCOMPARE(*a->EntityRecord(), *b->EntityRecord());
        else if (a->GroupRecord())
            QCOMPARE(*a->GroupRecord(), *b->GroupRecord());
    }

    // The chain's lines stand at their levels, each step under the group of its relation.
    const QStringList lines = tree.TreeText().split("\r\n");
    for (const char* line :
         {"Program - A", "\tuses", "\t\tCopybook - Z : shared", "\t\t\towns", "\t\t\t\tProgram - D",
          "\t\t\t\t\tuses", "\t\t\t\t\t\tCopybook - R", "\t\t\t\t\t\t\towns", "\t\t\t\t\t\t\t\tField - F"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    QCOMPARE(lines.first(), QStringLiteral("Program - A"));

    // The last entity opens like any other: a field owns nothing.
    TTreeNode* last = nullptr;
    for (TTreeNode* n = tree.FirstNode(); n; n = TRelationTree::NextNode(n))
        if (n->Caption() == QLatin1String("Field - F"))
            last = n;
    QVERIFY(last);
    QVERIFY(!last->HasChildren());
    QCOMPARE(tree.OpenNode(last, false).Result, TOpenResult::Outcome::Opened);
    QCOMPARE(last->StateIndex(), TreeState::Bottom);
    QVERIFY(last->HasChildren()); // its backward group "owned by"

    // A second chain is a root of its own after the first.
    QVERIFY(tree.AddChainRoot(r.Chains.front()));
    QCOMPARE(tree.RootCount(), 2);
    QVERIFY(!tree.AddChainRoot({}));
    QCOMPARE(tree.RootCount(), 2);
    QVERIFY2(mirror.failures.isEmpty(), qPrintable(mirror.failures.join('\n')));
    QCOMPARE(mirror.Text(), tree.TreeText());
}

QTEST_GUILESS_MAIN(TestPathFinder)
#include "tst_PathFinder.moc"
