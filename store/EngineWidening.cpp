// Widening text columns of a table in place: on a server by altering the columns, on the
// database file (whose columns cannot be altered) by building the table anew in one
// transaction with its rows, row keys, indexes and key counter.
#include "store/Engine.h"

#include "base/QuorvaneErrors.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace {

// Begins a transaction unless one runs already; rolls back unless committed.
class WideningTransaction
{
public:
    // Ownership is settled once, here: inside a caller's transaction both Commit and the
    // destructor do nothing, and the outcome stays with the caller.
    explicit WideningTransaction(Engine& engine) : m_engine(engine), m_own(!engine.InTransaction())
    {
        if (m_own)
            m_engine.Begin();
    }
    ~WideningTransaction()
    {
        // After a successful Commit no transaction runs any more, so this acts only when the scope
        // is left early, by an exception for instance.
        if (m_own && m_engine.InTransaction()) {
            // An exception leaving a destructor would end the program, so a failed rollback is
            // swallowed and the first error goes on to the caller.
            try {
                m_engine.Rollback();
            } catch (const EQuorvaneError&) {
            }
        }
    }
    void Commit()
    {
        if (m_own)
            m_engine.Commit();
    }

private:
    Engine& m_engine;
    bool m_own;
};

} // namespace

void Engine::WidenCharColumns(const QString& table, const QHash<QString, int>& widths)
{
    const QString t = TableNameOf(table);
    // Table and column names cannot be bound as parameters and go into the SQL text itself, hence
    // the check of each one before any statement is built.
    if (!SqlDialect::IsIdentifier(t))
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(t));
    // All columns are checked before the transaction begins, so one bad name or a width of zero or
    // less stops the call with nothing altered.
    for (auto it = widths.begin(); it != widths.end(); ++it)
        if (!SqlDialect::IsIdentifier(it.key()) || it.value() <= 0)
            throw EDatabaseError(QStringLiteral("Cannot widen column %1 of %2").arg(it.key(), t));
    if (widths.isEmpty())
        return;

    WideningTransaction transaction(*this);
    if (m_server) {
        if (!TableExists(t))
            throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(t));
        for (auto it = widths.begin(); it != widths.end(); ++it)
            Exec(QStringLiteral("alter table %1 alter column %2 type char(%3)")
                     .arg(t, it.key(), QString::number(it.value())));
        transaction.Commit();
        invalidateCatalogue();
        return;
    }

    const QList<QSqlRecord> found =
        SelectAll(QStringLiteral(
                      "select name, sql from sqlite_master where type = 'table' and lower(name) = lower(:n)"),
                  {{QStringLiteral("n"), t}});
    if (found.isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(t));
    // From here on the spelling stored in the catalogue counts, not the caller's: the lookup in
    // sqlite_sequence further down compares names exactly.
    const QString name = found.first().value(0).toString();
    QString definition = found.first().value(1).toString();

    // The definition with the wider columns, for a table of another name.
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        // With Title set to 40, "Title char (20)" becomes "Title char(40)"; the word boundary
        // keeps SubTitle from matching. A column of another type finds no match and ends the call
        // before the table is touched.
        const QRegularExpression column(
            QStringLiteral("(\\b%1\\s+)char\\s*\\(\\s*\\d+\\s*\\)").arg(QRegularExpression::escape(it.key())),
            QRegularExpression::CaseInsensitiveOption);
        if (!column.match(definition).hasMatch())
            throw EDatabaseError(QStringLiteral("Cannot widen column %1 of %2").arg(it.key(), name));
        definition.replace(column, QStringLiteral("\\1char(%1)").arg(it.value()));
    }
    // Takes the table name quoted, in brackets or bare, and replaces only the head, so the columns
    // and constraints after it stay as they were written.
    static const QRegularExpression head(
        QStringLiteral("^\\s*create\\s+table\\s+(\"[^\"]+\"|\\[[^\\]]+\\]|\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString building = QStringLiteral("q__widen_") + name;
    if (!head.match(definition).hasMatch())
        throw EDatabaseError(QStringLiteral("Cannot widen the columns of %1").arg(name));
    definition.replace(head, QStringLiteral("create table ") + building);

    // What goes with the table when it is dropped: its indexes, its triggers, its key counter.
    QStringList companions;
    // Must be read before the drop, which removes these entries from the catalogue. Indexes that
    // SQLite makes for a constraint have no SQL and come back with the definition. Sorting by type
    // puts indexes before triggers.
    for (const QSqlRecord& r :
         SelectAll(QStringLiteral("select sql from sqlite_master where type in ('index', "
                                  "'trigger') and lower(tbl_name) = lower(:n) and sql "
                                  "is not null order by type, rowid"),
                   {{QStringLiteral("n"), name}}))
        companions.append(r.value(0).toString());
    // SQLite creates sqlite_sequence only once a table with AUTOINCREMENT exists; selecting from
    // it earlier would fail.
    const bool counted =
        SelectValue(QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                   "name = 'sqlite_sequence'"))
            .toInt() > 0;
    const QVariant sequence =
        counted ? SelectValue(QStringLiteral("select seq from sqlite_sequence where name = :n"),
                              {{QStringLiteral("n"), name}})
                : QVariant();

    const QString columns = ColumnNames(name).join(QStringLiteral(", "));
    Exec(definition);
    // Naming the columns on both sides pairs each value with its own column.
    Exec(QStringLiteral("insert into %1 (%2) select %2 from %3").arg(building, columns, name));
    // The old table has to go before the new one can take its name. The companions follow the
    // rename because their SQL refers to that name.
    Exec(QStringLiteral("drop table %1").arg(name));
    Exec(QStringLiteral("alter table %1 rename to %2").arg(building, name));
    for (const QString& sql : companions)
        Exec(sql);
    // The copy leaves the counter at the highest key copied. If it stood at 120 and the last
    // surviving row is 100, the next row would get 101, a key already used; putting 120 back makes
    // it 121.
    if (sequence.isValid() && !sequence.isNull())
        Exec(QStringLiteral("update sqlite_sequence set seq = :s where name = :n"),
             {{QStringLiteral("s"), sequence}, {QStringLiteral("n"), name}});
    transaction.Commit();
    invalidateCatalogue();
}
