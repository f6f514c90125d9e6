// The text of the engine's SQL, without a database: no test here opens a connection.
#include "store/PostgresDialect.h"
#include "store/SqlDialect.h"
#include "store/SqliteDialect.h"

#include <QtTest>

namespace {
// The columns of the tables an insert without a column list writes to.
QStringList columnsOf(const QString& table)
{
    // The comparison is exact, so any table other than "T" has no known columns. The three columns
    // matter to two inserts without a column list: three values pair with a, b and c, while two
    // values are too few and give no write target.
    if (table == QLatin1String("T"))
        return {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    return {};
}
} // namespace

// Each test slot runs once for every row its "_data" partner adds. Qt Test pairs the two by name,
// and QFETCH finds a column by the name and type given to addColumn, so a renamed slot or column
// must change in both places. Expected statements are compared as whole strings, so blanks and
// letter case in them count.
class TestSqlDialect : public QObject
{
    Q_OBJECT

private slots:
    void parameterNames_data();
    void parameterNames();
    void parameterValue_data();
    void parameterValue();
    void mapStatement_data();
    void mapStatement();
    void byteCollation_data();
    void byteCollation();
    void tableNameOf_data();
    void tableNameOf();
    void fitText_data();
    void fitText();
    void parseWrite_data();
    void parseWrite();
    void keysetCondition_data();
    void keysetCondition();
    void orderByText_data();
    void orderByText();
};

void TestSqlDialect::parameterNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    // The result keeps the order of first appearance and the first spelling. Here :b and :A are
    // taken, then :B and the second :b are dropped as repeats, which leaves "b", "A".
    QTest::newRow("first occurrence, once, without case")
        << "select * from T where a = :b and c = :A and d = :B and e = :b" << QStringList{"b", "A"};
    QTest::newRow("colon in a literal") << "select * from T where t = '12:30' and n = :n" << QStringList{"n"};
    // A doubled quote does not end a literal. If it did, the scan would be outside the literal at
    // :x and would report it beside y.
    QTest::newRow("parameter-like text in a literal with a quote")
        << "select 'it''s :x' from T where a = :y" << QStringList{"y"};
    QTest::newRow("colon in a quoted name") << "select \"a:b\" from T where \"c\" = :c" << QStringList{"c"};
    // Two colons are a cast, so "text" must not be taken for a name, while the single colon later
    // in the statement still counts.
    QTest::newRow("double colon") << "select a::text, :p from T" << QStringList{"p"};
    // A name starts with a letter or an underscore, and digits may only follow. So :1 is passed
    // over, while :_x and :x2 are names.
    QTest::newRow("digit after the colon") << "select :1, :_x, :x2 from T" << QStringList{"_x", "x2"};
    QTest::newRow("at the start and the end") << ":a + :b" << QStringList{"a", "b"};
    QTest::newRow("names end at other characters")
        << "insert into T values (:a,:b);" << QStringList{"a", "b"};
    QTest::newRow("none") << "select count(*) from T" << QStringList{};
}

void TestSqlDialect::parameterNames()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QCOMPARE(SqlDialect::ParameterNames(sql), names);
}

void TestSqlDialect::parameterValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QVariant>("value");
    // The map holds both "CODE" and "code", and an exact spelling wins over one that differs in
    // case. The answer is 2, although "CODE" with 1 sorts first in the map.
    QTest::newRow("as spelled before without case") << "code" << true << QVariant(2);
    QTest::newRow("without case") << "NAME" << true << QVariant(QStringLiteral("n"));
    // This row and the next both return an invalid QVariant. The found flag alone tells a
    // parameter set to null from one that is absent.
    QTest::newRow("a null value is a value") << "empty" << true << QVariant();
    QTest::newRow("none") << "other" << false << QVariant();
}

void TestSqlDialect::parameterValue()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QVariant, value);
    const QVariantMap params{{QStringLiteral("CODE"), 1},
                             {QStringLiteral("code"), 2},
                             {QStringLiteral("Name"), QStringLiteral("n")},
                             {QStringLiteral("empty"), QVariant()}};
    // The flag starts as the opposite of the expected answer, so the test passes only if
    // ParameterValue writes it in both cases, found and not found.
    bool isThere = !found;
    QCOMPARE(SqlDialect::ParameterValue(params, name, &isThere), value);
    QCOMPARE(isThere, found);
}

void TestSqlDialect::mapStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mapped");
    // The table qualifier goes and the index name stays. The trailing blanks are kept too, as the
    // mapping does not trim the statement.
    QTest::newRow("drop index T.I") << "drop index QuorvaneBaseDB.AutoHash_I     "
                                    << "drop index AutoHash_I     ";
    QTest::newRow("table file name") << "select count(*) from QuorvaneBaseDB.DB"
                                     << "select count(*) from QuorvaneBaseDB";
    QTest::newRow("lower-case .db") << "delete from types_ldb.db where Type_Code = 1"
                                    << "delete from types_ldb where Type_Code = 1";
    QTest::newRow("literal untouched") << "insert into T (a) values ('X.DB drop index A.B')"
                                       << "insert into T (a) values ('X.DB drop index A.B')";
    QTest::newRow("quote in literal") << "select 'it''s T.DB' from T.DB"
                                      << "select 'it''s T.DB' from T";
    QTest::newRow("autoinc column")
        << "create table T (AutoKey autoinc, a char(3))"
        << "create table T (AutoKey integer primary key autoincrement, a char(3))";
    // The column type is replaced in a create table statement only. In a select the same word may
    // be a column, and replacing it would break the statement.
    QTest::newRow("autoinc outside create") << "select autoinc from T"
                                            << "select autoinc from T";
    // A dot alone is no reason to cut a name: the alias before it is needed to find the column.
    QTest::newRow("qualified column") << "select a.Source_Name from QuorvaneBaseDB a"
                                      << "select a.Source_Name from QuorvaneBaseDB a";

    QTest::newRow("drop index in capitals after blanks") << "  DROP INDEX Relation.Target_Name_I"
                                                         << "  DROP INDEX Target_Name_I";
    QTest::newRow("drop index without its table") << "drop index AutoHash_I"
                                                  << "drop index AutoHash_I";
    QTest::newRow("create index on a table file") << "create index AutoHash_I on QuorvaneBaseDB.DB (AutoHash)"
                                                  << "create index AutoHash_I on QuorvaneBaseDB (AutoHash)";
    QTest::newRow("drop table file") << "drop table Types_LDB.DB"
                                     << "drop table Types_LDB";
    QTest::newRow("several table files") << "select * from A.DB a join b.db on a.x = b.y"
                                         << "select * from A a join b on a.x = b.y";
    // The extension counts only where the name ends. In "a.DBX" and "T.DBF" more letters follow,
    // and in "DB.x" the DB stands before the dot.
    QTest::newRow(".DB only at the end of a name") << "select a.DBX, DB.x from T.DBF"
                                                   << "select a.DBX, DB.x from T.DBF";
    QTest::newRow("quoted table file") << "select * from \"Relation_Code.DB\""
                                       << "select * from \"Relation_Code\"";
    QTest::newRow("literal with a table file and a colon") << "update T.DB set a = 'b.DB:c' where d = :d"
                                                           << "update T set a = 'b.DB:c' where d = :d";
    // A literal without its closing quote runs to the end of the text, so its X.DB stays, while
    // the T.DB before the quote is still mapped.
    QTest::newRow("unterminated literal untouched") << "select * from T.DB where a = 'X.DB"
                                                    << "select * from T where a = 'X.DB";
    QTest::newRow("autoinc in capitals") << "CREATE TABLE T (AutoKey AUTOINC)"
                                         << "CREATE TABLE T (AutoKey integer primary key autoincrement)";
    QTest::newRow("autoinc in a literal of create table") << "create table T (a char(7) default 'autoinc')"
                                                          << "create table T (a char(7) default 'autoinc')";
}

void TestSqlDialect::mapStatement()
{
    QFETCH(QString, sql);
    QFETCH(QString, mapped);
    const SqliteDialect dialect;
    QCOMPARE(dialect.MapStatement(sql), mapped);
}

void TestSqlDialect::byteCollation_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");
    QTest::newRow("after a cast") << "select cast(:n as text) collate binary from T"
                                  << "select cast(:n as text) collate \"C\" from T";
    // The clause is found in any letter case and with several blanks between its words. The
    // replacement has one fixed spelling, so the capitals and the double blank are gone from the
    // server's text.
    QTest::newRow("in capitals") << "select a from T order by a COLLATE  BINARY"
                                 << "select a from T order by a collate \"C\"";
    QTest::newRow("literal untouched") << "select 'collate binary' from T"
                                       << "select 'collate binary' from T";
    QTest::newRow("other collation untouched") << "select a collate nocase from T"
                                               << "select a collate nocase from T";
}

void TestSqlDialect::byteCollation()
{
    QFETCH(QString, sql);
    QFETCH(QString, server);
    // The file engine's own name of the byte order; the server's byte order is the C collation.
    QCOMPARE(SqliteDialect().MapStatement(sql), sql);
    // The sql column is both the input and the expected SQLite text. A row with something SQLite
    // maps, such as a ".DB" table name, would therefore fail the check above.
    QCOMPARE(PostgresDialect().MapStatement(sql), server);
}

void TestSqlDialect::tableNameOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    QTest::newRow("file name") << "QuorvaneBaseDB.DB"
                               << "QuorvaneBaseDB";
    // Blanks around the name go and the extension is matched without case, but the name keeps its
    // own case.
    QTest::newRow("lower case, blanks around") << " types_ldb.db "
                                               << "types_ldb";
    QTest::newRow("plain name") << "Relation_Code"
                                << "Relation_Code";
    QTest::newRow("another extension") << "X.DBF"
                                       << "X.DBF";
}

void TestSqlDialect::tableNameOf()
{
    QFETCH(QString, name);
    QFETCH(QString, table);
    QCOMPARE(SqlDialect::TableNameOf(name), table);
}

void TestSqlDialect::fitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fitted");
    QTest::newRow("cut to the width") << "abcdef" << 4 << "abcd";
    QTest::newRow("exactly the width") << "abcd" << 4 << "abcd";
    QTest::newRow("trailing blanks go") << "ab  " << 10 << "ab";
    QTest::newRow("leading blanks stay") << "  ab" << 10 << "  ab";
    // The cut comes before the trimming: "ab  cd" is cut to "ab  " and then trimmed to "ab". In
    // the other order the blanks before the cut would stay in the result.
    QTest::newRow("blanks before the cut go") << "ab  cd" << 4 << "ab";
    // A width of 0 means no limit, yet the trailing blanks still go.
    QTest::newRow("no width: not cut") << "abcdef  " << 0 << "abcdef";
    QTest::newRow("only blanks") << "   " << 5 << "";
}

void TestSqlDialect::fitText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, fitted);
    QCOMPARE(SqlDialect::FitText(text, width), fitted);
}

void TestSqlDialect::parseWrite_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table"); // empty: no write target
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QVariantMap>("columns"); // lower parameter name -> column
    QTest::addColumn<QVariantMap>("literals");
    // The keys of the column map are in lower case, while the statement keeps the caller's
    // spelling: :Y stays in the text and is found as "y".
    QTest::newRow("insert of parameters")
        << "insert into T (a, b) values (:x, :Y)"
        << "T"
        << "insert into T (a, b) values (:x, :Y)" << QVariantMap{{"x", "a"}, {"y", "b"}} << QVariantMap{};
    // The literal is one value, so its comma and parentheses do not split the list. The value is
    // stored unquoted, with the doubled quote read as one, and a generated parameter takes its
    // place in the text.
    QTest::newRow("insert of a literal with a quote, a colon, a comma and parentheses")
        << "insert into T (a, b) values ('it''s :x, (y)', :b)"
        << "T"
        << "insert into T (a, b) values (:q__lit0, :b)" << QVariantMap{{"q__lit0", "a"}, {"b", "b"}}
        << QVariantMap{{"q__lit0", "it's :x, (y)"}};
    // Without a column list the values pair by position with the columns from columnsOf: null with
    // a, 'x' with b, :c with c. The number in the generated name counts replaced literals, not
    // positions, so the second value is still q__lit0. The blank before the replaced literal is
    // lost, and the expected text shows that.
    QTest::newRow("insert without a column list")
        << "insert into T values (null, 'x', :c)"
        << "T"
        << "insert into T values (null,:q__lit0, :c)" << QVariantMap{{"q__lit0", "b"}, {"c", "c"}}
        << QVariantMap{{"q__lit0", "x"}};
    // Only a value that is a literal as a whole is replaced. The 'x' inside upper() stays, and
    // column a gets no entry because no single parameter stands for it.
    QTest::newRow("an expression stays as it is")
        << "insert into T (a, b) values (upper('x'), :b)"
        << "T"
        << "insert into T (a, b) values (upper('x'), :b)" << QVariantMap{{"b", "b"}} << QVariantMap{};
    // Only the assignments are rewritten; 'z' in the condition stays a literal. The two blanks
    // after "set" belong to the expected text.
    QTest::newRow("update of a literal with a colon, the condition untouched")
        << "update T set a = 'x:y', b = :b where c = 'z'"
        << "T"
        << "update T set  a = :q__lit0, b = :b where c = 'z'" << QVariantMap{{"q__lit0", "a"}, {"b", "b"}}
        << QVariantMap{{"q__lit0", "x:y"}};
    // The comma inside the literal does not start a second assignment. The :c of the condition has
    // no entry in the column map, since it is compared with a column and not written to one.
    QTest::newRow("update of a literal with a comma")
        << "update T set a = 'p, q' where c = :c"
        << "T"
        << "update T set  a = :q__lit0 where c = :c" << QVariantMap{{"q__lit0", "a"}}
        << QVariantMap{{"q__lit0", "p, q"}};
    // Two values stand against the three columns of T. The whole statement is refused as a target,
    // and no partial pairing is returned.
    QTest::newRow("fewer values than columns")
        << "insert into T values (1, 2)" << QString() << QString() << QVariantMap{} << QVariantMap{};
    QTest::newRow("update without an assignment")
        << "update T set a" << QString() << QString() << QVariantMap{} << QVariantMap{};
    QTest::newRow("select") << "select * from T where a = 'x'" << QString() << QString() << QVariantMap{}
                            << QVariantMap{};
    QTest::newRow("delete") << "delete from T where a = 'x'" << QString() << QString() << QVariantMap{}
                            << QVariantMap{};
}

void TestSqlDialect::parseWrite()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(QString, mapped);
    QFETCH(QVariantMap, columns);
    QFETCH(QVariantMap, literals);
    const auto target = SqlDialect::ParseWrite(sql, columnsOf);
    // An empty table name in the row means that no target is expected. The other expected columns
    // are then left unchecked by the return below.
    QCOMPARE(target.has_value(), !table.isEmpty());
    if (!target)
        return;
    QCOMPARE(target->table, table);
    QCOMPARE(target->sql, mapped);
    // The map is copied into a QVariantMap so that it can be compared with the fetched one.
    QVariantMap columnOfParam;
    for (auto it = target->columnOfParam.constBegin(); it != target->columnOfParam.constEnd(); ++it)
        columnOfParam.insert(it.key(), it.value());
    QCOMPARE(columnOfParam, columns);
    QCOMPARE(target->literals, literals);
    // Each literal value is now a parameter of the statement, bound by the engine.
    for (const QString& name : literals.keys())
        QVERIFY2(SqlDialect::ParameterNames(target->sql).contains(name), qPrintable(name));
}

void TestSqlDialect::keysetCondition_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("after");
    QTest::addColumn<bool>("inclusive");
    QTest::addColumn<bool>("nullsPossible");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantMap>("params");
    // The expected conditions rest on nulls sorting before every value in ascending order. "After"
    // therefore never has to add null rows to a non-null position, while "before" does.
    const QStringList byName{QStringLiteral("Source_Name"), QStringLiteral("AutoKey")};
    const QStringList byDescr{QStringLiteral("Target_Descr"), QStringLiteral("AutoKey")};
    const QVariantList named{QStringLiteral("b"), 7};
    const QVariantList nullDescr{QVariant(), 7};
    const QVariantMap namedParams{{"k0", "b"}, {"k1", 7}};
    const QVariantMap nullParams{{"k0", QVariant()}, {"k1", 7}};

    // The row comparison is enough here even with nulls possible. A null name sorts before "b",
    // and comparing it gives null rather than true, so such a row is rightly left out.
    QTest::newRow("after") << byName << named << true << false << true << "k"
                           << "(Source_Name, AutoKey) > (:k0, :k1)" << namedParams;
    QTest::newRow("from") << byName << named << true << true << true << "k"
                          << "(Source_Name, AutoKey) >= (:k0, :k1)" << namedParams;
    QTest::newRow("before, no nulls") << byName << named << false << false << false << "k"
                                      << "(Source_Name, AutoKey) < (:k0, :k1)" << namedParams;
    QTest::newRow("up to, no nulls") << byName << named << false << true << false << "k"
                                     << "(Source_Name, AutoKey) <= (:k0, :k1)" << namedParams;
    // Rows with a null name come before "b", but a plain "<" would drop them, so each column gets
    // its own "is null" branch. The row (null, 9) matches the first part and ("b", 3) the second;
    // ("b", 7) matches neither.
    QTest::newRow("before, nulls possible") << byName << named << false << false << true << "k"
                                            << "(((Source_Name < :k0 or Source_Name is null)) or "
                                               "(Source_Name = :k0 and (AutoKey < :k1 or AutoKey is null)))"
                                            << namedParams;
    // Inclusive changes the last column only. With "<=" on Source_Name as well, the row ("b", 9)
    // would pass the first part although it lies after ("b", 7).
    QTest::newRow("up to, nulls possible") << byName << named << false << true << true << "k"
                                           << "(((Source_Name < :k0 or Source_Name is null)) or "
                                              "(Source_Name = :k0 and (AutoKey <= :k1 or AutoKey is null)))"
                                           << namedParams;
    // An equality with a null parameter is never true, so the position is written as "is null",
    // and every non-null value counts as later. The k0 value is still bound, although the text
    // does not use it.
    QTest::newRow("after a null")
        << byDescr << nullDescr << true << false << true << "k"
        << "((Target_Descr is not null) or (Target_Descr is null and AutoKey > :k1))" << nullParams;
    // Nothing sorts before a null, so the part for the first column is a condition that is always
    // false. What remains are the rows that share the null and have a smaller or null AutoKey.
    QTest::newRow("before a null")
        << byDescr << nullDescr << false << false << true << "k"
        << "((0 = 1) or (Target_Descr is null and (AutoKey < :k1 or AutoKey is null)))" << nullParams;
    // A null in the position itself overrides the promise. The short row comparison would compare
    // with null and find no row that shares the null.
    QTest::newRow("before a null, though no nulls were promised")
        << byDescr << nullDescr << false << false << false << "k"
        << "((0 = 1) or (Target_Descr is null and (AutoKey < :k1 or AutoKey is null)))" << nullParams;
    // One part is added per column, with the earlier columns held equal. From (2, null, 7), the
    // row (3, null, 1) matches the first part, (2, "x", 1) the second, and (2, null, 7) itself the
    // third through ">=". Parameter numbers follow the column positions, so tk2 comes after the
    // unused tk1.
    QTest::newRow("from a null in the middle")
        << QStringList{QStringLiteral("Source_Type"), QStringLiteral("Target_Descr"),
                       QStringLiteral("AutoKey")}
        << QVariantList{2, QVariant(), 7} << true << true << true << "tk"
        << "((Source_Type > :tk0) or (Source_Type = :tk0 and Target_Descr is not null) or "
           "(Source_Type = :tk0 and Target_Descr is null and AutoKey >= :tk2))"
        << QVariantMap{{"tk0", 2}, {"tk1", QVariant()}, {"tk2", 7}};
}

void TestSqlDialect::keysetCondition()
{
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, values);
    QFETCH(bool, after);
    QFETCH(bool, inclusive);
    QFETCH(bool, nullsPossible);
    QFETCH(QString, prefix);
    QFETCH(QString, condition);
    QFETCH(QVariantMap, params);
    const SqliteDialect sqlite;
    const SqlDialect& dialect = sqlite;
    QVariantMap bound{{QStringLiteral("f"), 1}}; // the caller's own parameters stay
    QCOMPARE(dialect.KeysetCondition(columns, values, after, inclusive, bound, prefix, nullsPossible),
             condition);
    // KeysetCondition adds to the map it is given. The expected map gets the same extra entry, so
    // a lost or overwritten "f" would fail the comparison.
    params.insert(QStringLiteral("f"), 1);
    QCOMPARE(bound, params);
}

void TestSqlDialect::orderByText_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascending") << false << " order by Source_Name, AutoKey";
    // In SQL "desc" applies to one column only. Left off AutoKey, rows with equal names would
    // still run upwards. The text starts with a blank so that it can be appended directly to a
    // statement.
    QTest::newRow("descending, every column") << true << " order by Source_Name desc, AutoKey desc";
}

void TestSqlDialect::orderByText()
{
    QFETCH(bool, descending);
    QFETCH(QString, text);
    QCOMPARE(SqlDialect::OrderByText({QStringLiteral("Source_Name"), QStringLiteral("AutoKey")}, descending),
             text);
}

// This main creates a QCoreApplication, so the test runs without a display. The include after it
// is needed because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSqlDialect)
#include "tst_SqlDialect.moc"
