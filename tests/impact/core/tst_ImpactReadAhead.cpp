/*
 * Runs the impact engine over one generated repository with and without read-ahead, and demands
 * the same status, document, csv, messages and statement count from both. The repository is built
 * anew before each test and data row; walk() then performs one run on it and returns an Outcome to
 * compare. The counters in the Outcome show that read-ahead really took part, since equal output
 * alone would also come from a walk that never used it. A second test commits a row from another
 * connection just before the reading threads begin, and expects the walk to show the state after
 * that commit.
 */
#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactRepository.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/impact/RepositoryMaker.h"
#include "tests/impact/core/ImpactFixture.h"
#include "tests/support/TestEnv.h"

#include <QtTest>

// Walks whose rows are read ahead, on other threads too, against the same walks reading every
// step themselves, on a repository file.
class TestImpactReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void walksAsWithoutReadAhead_data();
    void walksAsWithoutReadAhead();
    void commitWhileTheThreadsBegin();

private:
    using Run = EngineRig<TRepositoryRowSource, TDataModuleNames>;
    // What one walk leaves behind. The fields down to executions have to be equal with and without
    // read-ahead; the last three describe the read-ahead itself and differ between the two.
    struct Outcome
    {
        QString status;
        QString document;
        QString csv;
        QStringList messages;
        int executions = 0;
        qint64 entitiesRead = 0; // ahead
        int threadsUsed = 0;
        int startPieces = 0;
    };
    Outcome walk(bool readAhead, bool backward, int type, const QString& name, int depth, int maxSize,
                 int threads, bool callsOnly, int splitRows = TImpactReadAhead::SplitRows);

    // Declared before m_dm, so that even without cleanup() the data module is destroyed first,
    // while the directory holding its repository still exists.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TDM_BDE> m_dm;
    QString m_repository;
    // Type codes by type name, asked from the maker after the rows are added, so that no test
    // depends on fixed numbers.
    QHash<QString, int> m_types;
    int m_call = 0;
    int m_uses = 0;
};

void TestImpactReadAhead::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dm = std::make_unique<TDM_BDE>();
    m_repository = m_env->path(QStringLiteral("repo"));
    QVERIFY(QDir().mkpath(m_repository));
    m_dm->SetDatabasePath(m_repository);
    Engine& db = m_dm->ParadoxDB();
    RepositoryMaker::Make(db);
    RepositoryMaker maker(db);
    // 400 entities of four types, some names beyond ASCII, with quotes or blanks; rows from a
    // fixed sequence, so that there are cycles, entities reached by several relations and
    // rows repeated under another relation, a hub that 300 entities use, and entities of
    // several types with one name.
    const QStringList types{"PROG", "MODU", "DATA", "FILE"};
    auto entityName = [](int i) {
        switch (i % 7) {
        case 0:
            return QStringLiteral("E%1").arg(i);
        case 1:
            return QStringLiteral("é%1").arg(i);
        case 2:
            return QStringLiteral("Ω %1").arg(i);
        case 3:
            return QStringLiteral("q\"%1").arg(i);
        default:
            return QStringLiteral("e%1").arg(i);
        }
    };
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        // Unsigned arithmetic wraps at 32 bits, which is well defined, so the sequence is the same
        // on every platform. The shift drops the low bits, which repeat after a short period in
        // such a generator. The result lies in 0 to n - 1.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    QSet<int> made;
    for (int row = 0; row < 2400; ++row) {
        const int s = next(400), t = next(400);
        // The key is unique for a relation and a pair of entities: CALL from 1 to 2 gives 1 + 2 *
        // (1 * 400 + 2) = 805, USES for the same pair 804. So a pair may occur under both
        // relations, but not twice under one.
        if (made.contains((row % 3 ? 1 : 0) + 2 * (s * 400 + t)))
            continue;
        made.insert((row % 3 ? 1 : 0) + 2 * (s * 400 + t));
        maker.Add(types[s % 4], entityName(s), row % 3 ? QStringLiteral("CALL") : QStringLiteral("USES"),
                  types[t % 4], entityName(t));
    }
    // The hub is only ever a target. With the three SHARED rows below it has 303 users, and a
    // forward walk from it finds nothing.
    for (int s = 0; s < 300; ++s)
        maker.Add(types[s % 4], entityName(s), QStringLiteral("USES"), QStringLiteral("DATA"),
                  QStringLiteral("HUB"));
    // One name for entities of three types.
    for (int i = 0; i < 3; ++i) {
        maker.Add(types[i], QStringLiteral("SHARED"), QStringLiteral("USES"), QStringLiteral("DATA"),
                  QStringLiteral("HUB"));
        // The calls form a chain from PROG over MODU and DATA to FILE, all named SHARED, so only
        // the type tells these entities apart. The index i + 1 ends at 3, the last type.
        maker.Add(types[i], QStringLiteral("SHARED"), QStringLiteral("CALL"), types[i + 1],
                  QStringLiteral("SHARED"));
        maker.Add(QStringLiteral("PROG"), QStringLiteral("E28"), QStringLiteral("CALL"), types[i],
                  QStringLiteral("SHARED"));
    }
    for (const QString& type : types)
        m_types.insert(type, maker.TypeCode(type));
    m_call = maker.RelationCode(QStringLiteral("CALL"), m_types.value(QStringLiteral("PROG")));
    m_uses = maker.RelationCode(QStringLiteral("USES"), m_types.value(QStringLiteral("PROG")));
    maker.Commit();
    m_dm->ReloadLookups();
}

void TestImpactReadAhead::cleanup()
{
    // The data module goes first, as its database lies in the directory that m_env provides.
    m_dm.reset();
    m_env.reset();
}

// One complete walk with its own engine and row source on the shared data module. Both kinds of
// walk go through here with the same parameters, so that readAhead is the only difference between
// them.
TestImpactReadAhead::Outcome TestImpactReadAhead::walk(bool readAhead, bool backward, int type,
                                                       const QString& name, int depth, int maxSize,
                                                       int threads, bool callsOnly, int splitRows)
{
    Run run(m_dm->ParadoxDB(), *m_dm, type, name, depth);
    // A level of eight entities is enough to share out, so that the small repository uses
    // the other threads.
    run.rows.SetReadAhead(readAhead, threads, 8, splitRows);
    TImpactEngine& engine = run.engine;
    engine.MaxImpactSize = maxSize;
    // The items carry the relation codes that this repository was given; the flag true marks the
    // relation to follow.
    if (callsOnly)
        engine.RelationItems = {{QStringLiteral("call=%1").arg(m_call), true},
                                {QStringLiteral("uses=%1").arg(m_uses), false}};
    Outcome o;
    o.status = run.run(backward ? TImpactDirection::Backward : TImpactDirection::Forward);
    o.document = engine.ImpactDoc.FormatText(-1, false);
    o.csv = engine.CsvText(TCsvForm::File);
    o.messages = run.messages.log;
    o.executions = run.rows.Executions();
    o.entitiesRead = run.rows.ReadAhead().EntitiesRead();
    o.threadsUsed = run.rows.ReadAhead().ThreadsUsed();
    o.startPieces = run.rows.ReadAhead().StartPieces();
    return o;
}

void TestImpactReadAhead::walksAsWithoutReadAhead_data()
{
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("callsOnly");
    QTest::addColumn<int>("splitRows"); // 0: as the program does
    // The start names follow from entityName() and types[s % 4]: 28 gives E28 of type PROG, 1
    // gives é1 of type MODU and 2 gives Ω 2 of type DATA. A change to either has to be followed
    // here.
    QTest::newRow("backward from the hub") << true << "DATA"
                                           << "HUB" << 10 << 100000 << 4 << false << 0;
    // The hub's 303 rows are far more than 50, so reading them has to be split into several
    // pieces.
    QTest::newRow("backward, the hub's rows in ranges") << true << "DATA"
                                                        << "HUB" << 10 << 100000 << 4 << false << 50;
    QTest::newRow("backward, two levels") << true << "DATA"
                                          << "HUB" << 2 << 100000 << 4 << false << 0;
    QTest::newRow("backward, calls only") << true << "DATA"
                                          << "Ω 2" << 10 << 100000 << 3 << true << 0;
    // The hub's direct users alone exceed 60, so the walk stops early, while entities may already
    // have been read ahead.
    QTest::newRow("backward, limit of 60 results") << true << "DATA"
                                                   << "HUB" << 10 << 60 << 4 << false << 0;
    QTest::newRow("forward from a program") << false << "PROG"
                                            << "E28" << 10 << 100000 << 4 << false << 0;
    QTest::newRow("forward, names beyond ASCII") << false << "MODU"
                                                 << "é1" << 6 << 100000 << 8 << false << 0;
    QTest::newRow("forward, one thread") << false << "PROG"
                                         << "E28" << 10 << 100000 << 1 << false << 0;
    QTest::newRow("forward from no rows") << false << "DATA"
                                          << "HUB" << 10 << 100000 << 4 << false << 0;
}

void TestImpactReadAhead::walksAsWithoutReadAhead()
{
    QFETCH(bool, backward);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(int, depth);
    QFETCH(int, maxSize);
    QFETCH(int, threads);
    QFETCH(bool, callsOnly);
    QFETCH(int, splitRows);
    const int code = m_types.value(type);
    // Zero stands for the default size, with which the start is expected not to be split.
    const int split = splitRows > 0 ? splitRows : TImpactReadAhead::SplitRows;
    const Outcome plain = walk(false, backward, code, name, depth, maxSize, threads, callsOnly, split);
    const Outcome ahead = walk(true, backward, code, name, depth, maxSize, threads, callsOnly, split);
    QCOMPARE(ahead.status, plain.status);
    QCOMPARE(ahead.document, plain.document);
    QCOMPARE(ahead.csv, plain.csv);
    QCOMPARE(ahead.messages, plain.messages);
    // Statements are counted as if each step had run its own, so the count must not reveal that
    // rows came from read-ahead.
    QCOMPARE(ahead.executions, plain.executions);
    QVERIFY(plain.executions > 0);
    QCOMPARE(plain.entitiesRead, 0);
    // Only the row with the limit of 60 comes here. At most 61 entities may have been read ahead,
    // so an aborted walk doesn't go on reading without bound.
    if (maxSize < 100) {
        QCOMPARE(ahead.status, QStringLiteral("silent abort"));
        QVERIFY(ahead.entitiesRead <= maxSize + 1); // the walk read the rest itself
    }
    // The hub has no outgoing rows, so the start is the only entity read and there is no level to
    // share among threads.
    if (qstrcmp(QTest::currentDataTag(), "forward from no rows") == 0) {
        QCOMPARE(ahead.entitiesRead, 1);
    } else {
        QVERIFY2(ahead.entitiesRead > 20, qPrintable(QString::number(ahead.entitiesRead)));
        QCOMPARE(ahead.threadsUsed, threads);
    }
    // Compares two truth values: several start pieces exactly when the row asked for a split size.
    QCOMPARE(ahead.startPieces > 1, splitRows > 0);
}

void TestImpactReadAhead::commitWhileTheThreadsBegin()
{
    Engine& db = m_dm->ParadoxDB();
    Run run(db, *m_dm, m_types.value(QStringLiteral("DATA")), QStringLiteral("HUB"), 10);
    run.rows.SetReadAhead(true, 4, 8);
    run.engine.MaxImpactSize = 100000;
    // Set by the hook, as the comparisons below would prove nothing if it had never run.
    bool called = false;
    run.rows.ReadAhead().SetBeforeBegin([&] {
        // Another connection commits a new user of the hub while the walk's connection is
        // between its two transactions and the others have not begun theirs.
        called = true;
        Engine other(QStringLiteral("other"));
        other.SetPath(m_repository);
        other.Open();
        other.Exec(
            QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name) values ('newcomer', %1, 'NEWCOMER', %2, %3, 'HUB')")
                .arg(m_types.value(QStringLiteral("PROG")))
                .arg(m_uses)
                .arg(m_types.value(QStringLiteral("DATA"))));
    });
    QCOMPARE(run.run(TImpactDirection::Backward), QStringLiteral("ok"));
    QVERIFY(called);
    const QString csv = run.engine.CsvText(TCsvForm::File);
    QVERIFY(csv.contains(QLatin1String(";prog;NEWCOMER;")));
    // The walk read the state after the commit, every step of it.
    const Outcome after =
        walk(false, true, m_types.value(QStringLiteral("DATA")), QStringLiteral("HUB"), 10, 100000, 4, false);
    // The plain walk runs after the commit, so equality means that no step used rows from before
    // it.
    QCOMPARE(csv, after.csv);
    QCOMPARE(run.engine.ImpactDoc.FormatText(-1, false), after.document);
    // Shows that the commit was noticed and what had been prepared was given up, rather than the
    // walk having met the new row by luck.
    QVERIFY(run.rows.ReadAhead().Discarded());
}

QTEST_GUILESS_MAIN(TestImpactReadAhead)
#include "tst_ImpactReadAhead.moc"
