#include "base/QuorvaneErrors.h"
#include "store/BatchTransaction.h"
#include "store/BulkRowWriter.h"
#include "store/Engine.h"
#include "tests/support/TestServer.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Rows written many at a time: the same rows, keys and refusals on the file engine, where each
// goes in at once, and on the private server, where they are held and copied in together.

namespace {

const QStringList kColumns{QStringLiteral("Hash"), QStringLiteral("Name"), QStringLiteral("Note"),
                           QStringLiteral("Kind")};

// "key|hash|name|note|kind" of every row by its key; a null reads as "<null>", a tab as "<tab>".
QStringList rowsOf(Engine& db)
{
    QStringList rows;
    for (const QSqlRecord& r : db.SelectAll(QStringLiteral("select AutoKey, Hash, Name, Note, Kind from Rel "
                                                           "order by AutoKey"))) {
        QStringList columns;
        for (int c = 0; c < r.count(); ++c)
            columns.append(r.value(c).isNull()
                               ? QStringLiteral("<null>")
                               : r.value(c).toString().replace(QLatin1Char('\t'), QStringLiteral("<tab>")));
        rows.append(columns.join(QLatin1Char('|')));
    }
    return rows;
}

} // namespace

class TestBulkRowWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameRowsOnBothEngines_data();
    void sameRowsOnBothEngines();
    void lostConnectionKeepsCommittedBatches();
    void failedSendLeavesEarlierWork();
    void rowsGoInAfterAnalyzingOnlyRolledBackRows();

private:
    // An engine on a new repository of the file engine (server false) or of a new schema.
    std::unique_ptr<Engine> open(bool server, bool unique);

    QString m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBulkRowWriter::initTestCase()
{
    bool asked = false;
    m_server = TestServer::Url(&asked);
    QVERIFY2(!asked || !m_server.isEmpty(), "the test server did not start");
}

void TestBulkRowWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestBulkRowWriter::cleanup()
{
    m_dir.reset();
}

std::unique_ptr<Engine> TestBulkRowWriter::open(bool server, bool unique)
{
    auto db = std::make_unique<Engine>(server ? QStringLiteral("server") : QStringLiteral("file"));
    db->SetPath(server ? TestServer::FreshSchemaUrl(m_server) : m_dir->path());
    db->OpenOrCreate();
    db->Exec(QStringLiteral("create table Rel (AutoKey autoinc, Hash char(8), Name char(5), Note char(20), "
                            "Kind integer)"));
    if (unique)
        db->Exec(QStringLiteral("create unique index Hash_I on Rel.DB(Hash)"));
    return db;
}

void TestBulkRowWriter::sameRowsOnBothEngines_data()
{
    // Steps: "pre HASH NAME" a row stored before the writer starts, "add HASH NAME [NOTE]" a
    // row added ("-" for a note: none), "send" the rows held go in.
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("refused"); // by the adds and the sends together
    QTest::addColumn<QStringList>("rows");

    struct Case
    {
        const char* name;
        bool unique;
        QStringList steps;
        int refused;
        QStringList rows;
    };
    const QList<Case> cases{
        {"repeated in one batch",
         true,
         {"add h1 a", "add h2 b", "add h1 c", "add h2 d", "add h3 e", "send"},
         2,
         {"1|h1|a|<null>|7", "2|h2|b|<null>|7", "3|h3|e|<null>|7"}},
        {"repeated across two batches",
         true,
         {"add h1 a", "add h2 b", "send", "add h3 c", "add h1 d", "add h4 e", "send", "add h2 f", "send"},
         2,
         {"1|h1|a|<null>|7", "2|h2|b|<null>|7", "3|h3|c|<null>|7", "4|h4|e|<null>|7"}},
        {"stored before",
         true,
         {"pre h2 p", "add h1 a", "add h2 b", "add h3 c", "add h2 d", "send"},
         2,
         {"1|h2|p|<null>|0", "2|h1|a|<null>|7", "3|h3|c|<null>|7"}},
        {"no unique index",
         false,
         {"pre h2 p", "add h1 a", "add h2 b", "send", "add h1 c", "send"},
         0,
         {"1|h2|p|<null>|0", "2|h1|a|<null>|7", "3|h2|b|<null>|7", "4|h1|c|<null>|7"}},
        {"texts cut, escaped and none",
         true,
         {"add h1 abcdefgh a\\b", "add h2 ab___cd tab\tnew\nline\rend", "add h3 x -", "add h4 y ____",
          "add h5 ___ x__", "send"},
         0,
         {"1|h1|abcde|a\\b|7", "2|h2|ab|tab<tab>new\nline\rend|7", "3|h3|x|<null>|7", "4|h4|y||7",
          "5|h5||x|7"}},
    };
    for (const bool server : {false, true})
        for (const Case& c : cases)
            QTest::addRow("%s, %s", server ? "server" : "file", c.name)
                << server << c.unique << c.steps << c.refused << c.rows;
}

void TestBulkRowWriter::sameRowsOnBothEngines()
{
    QFETCH(bool, server);
    QFETCH(bool, unique);
    QFETCH(QStringList, steps);
    QFETCH(int, refused);
    QFETCH(QStringList, rows);
    if (server && m_server.isEmpty())
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    std::unique_ptr<Engine> db = open(server, unique);
    for (const QString& step : steps)
        if (step.startsWith(QLatin1String("pre ")))
            db->Exec(QStringLiteral("insert into Rel (Hash, Name, Kind) values (:h, :n, 0)"),
                     {{QStringLiteral("h"), step.section(QLatin1Char(' '), 1, 1)},
                      {QStringLiteral("n"), step.section(QLatin1Char(' '), 2, 2)}});

    BulkRowWriter writer(*db, QStringLiteral("Rel.DB"), kColumns, QStringLiteral("Hash"));
    BatchTransaction batch(*db);
    int refusedRows = 0;
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("send")) {
            refusedRows += writer.Send();
            QCOMPARE(writer.HeldRows(), 0);
        } else if (words.first() == QLatin1String("add")) {
            const auto text = [&](int i) {
                return QString(words.at(i)).replace(QLatin1Char('_'), QLatin1Char(' '));
            };
            writer.BindText(0, words.at(1));
            writer.BindText(1, text(2));
            if (words.size() < 4 || words.at(3) == QLatin1String("-"))
                writer.BindNull(2);
            else
                writer.BindText(2, text(3));
            writer.BindInt(3, 7);
            const BulkRowWriter::Result result = writer.Add();
            // The file engine stores or refuses each row at once; the server holds the rows.
            QVERIFY(result != (server ? BulkRowWriter::Result::Stored : BulkRowWriter::Result::Held));
            refusedRows += result == BulkRowWriter::Result::Refused ? 1 : 0;
        }
    }
    batch.Commit();
    QCOMPARE(refusedRows, refused);
    QCOMPARE(rowsOf(*db), rows);
}

// The connection ends while rows are held: the send fails naming the server, and only the
// batches committed before stay.
void TestBulkRowWriter::lostConnectionKeepsCommittedBatches()
{
    if (m_server.isEmpty())
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    std::unique_ptr<Engine> db = open(true, true);
    const QString url = db->Path();
    BulkRowWriter writer(*db, QStringLiteral("Rel"), kColumns, QStringLiteral("Hash"));
    const auto add = [&writer](const QString& hash) {
        writer.BindText(0, hash);
        writer.BindText(1, QStringLiteral("n"));
        writer.BindNull(2);
        writer.BindInt(3, 1);
        return writer.Add();
    };
    db->Begin();
    add(QStringLiteral("h1"));
    add(QStringLiteral("h2"));
    QCOMPARE(writer.Send(), 0);
    db->Commit();
    db->Begin();
    add(QStringLiteral("h3"));
    QCOMPARE(writer.Send(), 0);
    add(QStringLiteral("h4"));
    Engine admin(QStringLiteral("admin"));
    admin.SetPath(url);
    admin.OpenOrCreate();
    const int pid = db->SelectValue(QStringLiteral("select pg_backend_pid()")).toInt();
    QVERIFY(admin.SelectValue(QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}})
                .toBool());
    QString message;
    try {
        writer.Send();
    } catch (const EDatabaseError& e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Lost the connection to the PostgreSQL server %1:%2: ")
                                    .arg(QUrl(m_server).host())
                                    .arg(QUrl(m_server).port())),
             qPrintable(message));
    QCOMPARE(writer.HeldRows(), 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db->Commit());
    QCOMPARE(admin.SelectValue(QStringLiteral("select string_agg(Hash, ',' order by AutoKey) from Rel"))
                 .toString(),
             QStringLiteral("h1,h2"));
}

// A send the server refuses for another reason than a duplicate stores its rows before the
// refused one, as the file engine does, and raises; what the transaction held before stays
// and commits.
void TestBulkRowWriter::failedSendLeavesEarlierWork()
{
    if (m_server.isEmpty())
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    std::unique_ptr<Engine> db = open(true, true);
    db->Exec(QStringLiteral("alter table Rel add constraint Kind_C check (Kind < 5)"));
    BulkRowWriter writer(*db, QStringLiteral("Rel"), kColumns, QStringLiteral("Hash"));
    const auto add = [&writer](const QString& hash, int kind) {
        writer.BindText(0, hash);
        writer.BindText(1, QStringLiteral("n"));
        writer.BindNull(2);
        writer.BindInt(3, kind);
        return writer.Add();
    };
    BatchTransaction batch(*db);
    add(QStringLiteral("h1"), 1);
    QCOMPARE(writer.Send(), 0);
    add(QStringLiteral("h2"), 1);
    add(QStringLiteral("h3"), 9);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, writer.Send());
    QCOMPARE(writer.HeldRows(), 0);
    add(QStringLiteral("h4"), 2);
    QCOMPARE(writer.Send(), 0);
    batch.Commit();
    QCOMPARE(
        db->SelectValue(QStringLiteral("select string_agg(Hash, ',' order by AutoKey) from Rel")).toString(),
        QStringLiteral("h1,h2,h4"));
}

// A table analyzed when it held only the rows of a rolled-back send (as after a killed import)
// has statistics of no rows on many pages; a send after rows were stored again still finishes
// in about the time of the first, not in a time growing with the rows held times those stored.
void TestBulkRowWriter::rowsGoInAfterAnalyzingOnlyRolledBackRows()
{
    if (m_server.isEmpty())
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    Engine db(QStringLiteral("server"));
    db.SetPath(TestServer::FreshSchemaUrl(m_server));
    db.OpenOrCreate();
    // The relation table's columns, whose widths the planner weighs.
    db.Exec(
        QStringLiteral("create table Wide (AutoKey autoinc, Hash char(33), Kind integer, Name char(1000), "
                       "Target char(1000), Note char(250))"));
    db.Exec(QStringLiteral("create unique index Wide_Hash_I on Wide.DB(Hash)"));
    const QStringList columns{QStringLiteral("Hash"), QStringLiteral("Kind"), QStringLiteral("Name"),
                              QStringLiteral("Target"), QStringLiteral("Note")};
    BulkRowWriter writer(db, QStringLiteral("Wide"), columns, QStringLiteral("Hash"));
    constexpr int rows = 100000;
    const auto hold = [&writer](int first) {
        for (int i = first; i < first + rows; ++i) {
            const QByteArray n = QByteArray::number(i);
            writer.BindAscii(0, QCryptographicHash::hash(n, QCryptographicHash::Md5).toHex());
            writer.BindInt(1, i % 4);
            writer.BindAscii(2, "NAME" + n);
            writer.BindAscii(3, "TARGET" + QByteArray::number(i % 50021));
            writer.BindAscii(4, "the description of relation " + n);
            QCOMPARE(writer.Add(), BulkRowWriter::Result::Held);
        }
    };
    db.Begin();
    hold(0);
    QCOMPARE(writer.Send(), 0);
    db.Rollback();
    db.Exec(QStringLiteral("analyze Wide"));
    QCOMPARE(db.SelectValue(QStringLiteral("select reltuples from pg_class where oid = 'wide'::regclass"))
                 .toDouble(),
             0.0);
    // Either send takes a second or two; planned as a join over those statistics, the second
    // took minutes. A watchdog on a connection of its own ends the writer's after far longer.
    const int pid = db.SelectValue(QStringLiteral("select pg_backend_pid()")).toInt();
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> ended = false;
    std::thread watchdog([&, url = db.Path()] {
        std::unique_lock lock(m);
        if (done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; }))
            return;
        Engine admin(QStringLiteral("watchdog"));
        admin.SetPath(url);
        admin.Open();
        ended =
            admin.SelectValue(QStringLiteral("select pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}})
                .toBool();
    });
    const auto stop = qScopeGuard([&] {
        {
            const std::lock_guard lock(m);
            finished = true;
        }
        done.notify_all();
        watchdog.join();
    });
    for (const int first : {0, rows}) {
        db.Begin();
        hold(first);
        QCOMPARE(writer.Send(), 0);
        db.Commit();
    }
    QVERIFY(!ended);
    QCOMPARE(db.SelectValue(QStringLiteral("select count(*) from Wide")).toInt(), 2 * rows);
}

QTEST_GUILESS_MAIN(TestBulkRowWriter)
#include "tst_BulkRowWriter.moc"
