/*
 * Checks that InsertStatement, a prepared insert with typed binds, stores a row just as
 * Engine::Exec does with named values. One test writes the same data both ways under the hashes h1
 * and h2 and compares the rows read back, including nulls and the stored type of the name. The
 * other provokes errors and checks that the statement can be used again after a refused row.
 * Parameters are bound first, by index, and then Exec runs the statement.
 */
#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/InsertStatement.h"
#include "tests/store/StoreTestUtil.h"

#include <QSqlRecord>
#include <QtTest>

namespace {
// The order of the names matters: the indexes run from 0 for :AutoHash to 6 for :Target_Descr, and
// faults() binds by these numbers.
const QString Insert = QStringLiteral(
    "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
    "Target_Descr) values (:AutoHash, :Source_Type, :Source_Name, :Relation, :Target_Type, :Target_Name, "
    ":Target_Descr)");

// "hash|name|target|descr" of the row with the hash; a NULL reads as "<null>".
QString rowOf(Engine& db, const QString& hash)
{
    // The type the engine stored the name as, in its own words.
    const QList<QSqlRecord> rows =
        db.SelectAll(QStringLiteral("select AutoHash, Source_Name, Target_Name, Target_Descr, %1 from "
                                    "QuorvaneBaseDB where AutoHash = :h")
                         .arg(db.IsServer() ? QStringLiteral("pg_typeof(Source_Name)::text")
                                            : QStringLiteral("typeof(Source_Name)")),
                     {{QStringLiteral("h"), hash}});
    // A missing or repeated row comes back as a text such as "0 rows" in place of its values.
    if (rows.size() != 1)
        return QStringLiteral("%1 rows").arg(rows.size());
    QStringList out;
    // The fifth column is the type name the engine reports, so a name stored as another type
    // differs even when its text looks the same.
    for (int c = 0; c < 5; ++c)
        out << (rows[0].value(c).isNull() ? QStringLiteral("<null>") : rows[0].value(c).toString());
    return out.join(QLatin1Char('|'));
}

QString errorOf(const std::function<void()>& f)
{
    // Turns an exception into its message so that it can be compared. An empty result means that
    // nothing was thrown; exceptions of other types pass through and fail the test.
    try {
        f();
    } catch (const EQuorvaneError& e) {
        return e.message();
    }
    return QString();
}
} // namespace

class TestInsertStatement : public QObject
{
    Q_OBJECT

private slots:
    void storesAsExecStores_data();
    void storesAsExecStores();
    void faults();
};

void TestInsertStatement::storesAsExecStores_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("descr");
    QTest::newRow("plain") << "PGM1"
                           << "a copybook";
    QTest::newRow("longer than its column")
        << QString(200, QLatin1Char('n')) << QString(300, QLatin1Char('d'));
    // 81 characters, with blanks at positions 51 to 80: a cut within that stretch leaves trailing
    // blanks, and both ways must treat them alike.
    QTest::newRow("blanks where it is cut")
        << QString(50, QLatin1Char('x')) + QString(30, QLatin1Char(' ')) + "y"
        << "trailing  ";
    QTest::newRow("non-ASCII") << "Müller-Ærø"
                               << "Ünï";
    // A null QString, not an empty one: the Exec path turns it into a typed null, and BindText has
    // to arrive at the same stored value.
    QTest::newRow("no description") << "N" << QString();
}

void TestInsertStatement::storesAsExecStores()
{
    QFETCH(QString, name);
    QFETCH(QString, descr);
    StoreTest::TempRepository repo;
    Engine& db = repo.db;
    // The engine's own statement is what the import used before; both store the same.
    db.Exec(Insert, {{QStringLiteral("AutoHash"), QStringLiteral("h1")},
                     {QStringLiteral("Source_Type"), 1},
                     {QStringLiteral("Source_Name"), name},
                     {QStringLiteral("Relation"), 2},
                     {QStringLiteral("Target_Type"), 3},
                     {QStringLiteral("Target_Name"), name},
                     {QStringLiteral("Target_Descr"),
                      descr.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(descr)}});
    InsertStatement s(db, Insert);
    // Indexes are looked up by name here, so this test does not depend on the order of the
    // parameters.
    s.BindAscii(s.ParamIndex(QStringLiteral("AutoHash")), "h2");
    s.BindInt(s.ParamIndex(QStringLiteral("Source_Type")), 1);
    s.BindText(s.ParamIndex(QStringLiteral("Source_Name")), name);
    s.BindInt(s.ParamIndex(QStringLiteral("Relation")), 2);
    s.BindInt(s.ParamIndex(QStringLiteral("Target_Type")), 3);
    s.BindText(s.ParamIndex(QStringLiteral("Target_Name")), name);
    s.BindText(s.ParamIndex(QStringLiteral("Target_Descr")), descr);
    s.Exec();
    // The first two characters are the hashes h1 and h2, which differ on purpose; the rest of the
    // two texts must be equal.
    QCOMPARE(rowOf(db, QStringLiteral("h2")).mid(2), rowOf(db, QStringLiteral("h1")).mid(2));
}

void TestInsertStatement::faults()
{
    StoreTest::TempRepository repo;
    Engine& db = repo.db;
    // The duplicate check below relies on this index, so it is made here if the repository lacks
    // it.
    db.Exec(QStringLiteral("create unique index if not exists AutoHash_I on QuorvaneBaseDB (AutoHash)"));
    InsertStatement s(db, Insert);
    QVERIFY(
        errorOf([&] { s.ParamIndex(QStringLiteral("Nothing")); }).startsWith(QLatin1String("No parameter")));
    // The last valid index is 6, so 7 is the first one out of range.
    QVERIFY(!errorOf([&] { s.BindText(7, QStringLiteral("x")); }).isEmpty());
    // Binds all seven parameters anew for each row: the hash at 0, the numbers 1 to 5 at the
    // indexes 1 to 5, and a null at 6.
    const auto insert = [&](const char* hash) {
        s.BindAscii(0, hash);
        for (int i = 1; i < 6; ++i)
            s.BindInt(i, i);
        s.BindNull(6);
        s.Exec();
    };
    QCOMPARE(errorOf([&] { insert("k1"); }), QString());
    // A duplicate is told as the engine tells it, and the statement runs on after it.
    QVERIFY(errorOf([&] { insert("k1"); }).startsWith(QLatin1String("Key")));
    QCOMPARE(errorOf([&] { insert("k2"); }), QString());
    // Only k1 and k2 are stored; the refused second k1 left no row behind.
    QCOMPARE(db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 2);
    // Nothing is bound or run here, so an unknown table must already be reported when the
    // statement is made.
    QVERIFY(!errorOf([&] {
                 InsertStatement(db, QStringLiteral("insert into Nowhere (a) values (:a)"));
             }).isEmpty());
}

QTEST_GUILESS_MAIN(TestInsertStatement)
#include "tst_InsertStatement.moc"
