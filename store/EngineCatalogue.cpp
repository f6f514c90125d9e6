// The catalogue of the engine adapter: tables, indexes, columns and their widths, the row key,
// and the re-creation, integrity check and page size of tables.
#include "store/Engine.h"

#include "base/QuorvaneErrors.h"
#include "store/RepositorySchema.h"

#include <QRegularExpression>

namespace {
const QString kSqliteRowKey = QStringLiteral("rowid");
} // namespace

// ---- Catalogue ---------------------------------------------------------------------------------

bool Engine::TableExists(const QString& table)
{
    if (m_server)
        return !serverNames(QStringLiteral("table"), TableNameOf(table)).isEmpty();
    // Both sides are lowered because sqlite_master keeps a name as its create statement spelled
    // it, while SQLite resolves table names caselessly.
    return SelectValue(
               QStringLiteral(
                   "select count(*) from sqlite_master where type = 'table' and lower(name) = lower(:n)"),
               {{QStringLiteral("n"), TableNameOf(table)}})
               .toInt() > 0;
}

bool Engine::IndexExists(const QString& index)
{
    if (m_server)
        return !serverNames(QStringLiteral("index"), index.trimmed()).isEmpty();
    return SelectValue(
               QStringLiteral(
                   "select count(*) from sqlite_master where type = 'index' and lower(name) = lower(:n)"),
               {{QStringLiteral("n"), index.trimmed()}})
               .toInt() > 0;
}

QStringList Engine::TableNames()
{
    if (m_server)
        return serverNames(QStringLiteral("table"), QString());
    QStringList names;
    // The names beginning with sqlite_ belong to SQLite itself, for example sqlite_stat1, which
    // the analyze of UpdateStatistics creates.
    for (const QSqlRecord& r : SelectAll(QStringLiteral("select name from sqlite_master where type = 'table' "
                                                        "and name not like 'sqlite_%' order by name")))
        names.append(r.value(0).toString());
    return names;
}

QStringList Engine::ColumnNames(const QString& table)
{
    const QString t = TableNameOf(table);
    if (!SqlDialect::IsIdentifier(t))
        return {};
    if (m_server)
        return serverNames(QStringLiteral("column"), t);
    QStringList names;
    for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma table_info(%1)").arg(t)))
        names.append(r.value(QStringLiteral("name")).toString());
    return names;
}

QString Engine::MissingRepositoryPart()
{
    // The columns the version steps add, with the version that adds them.
    struct Added
    {
        QString table, column, version;
    };
    // Built once, on the first call, from the upgrade statements themselves. A step of version V
    // holding "alter table T add column C integer" yields {T, C, V}; statements of another form
    // add nothing.
    static const QList<Added> added = [] {
        static const QRegularExpression alter(
            QStringLiteral("^\\s*alter\\s+table\\s+(\\w+)\\s+add\\s+column\\s+(\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        QList<Added> list;
        for (const Schema::UpgradeStep& step : Schema::UpgradeSteps())
            for (const QString& sql : step.statements)
                if (const QRegularExpressionMatch m = alter.match(sql); m.hasMatch())
                    list.append({m.captured(1), m.captured(2), step.version});
        return list;
    }();
    // The pointer leads into the static list and so stays valid; null means that no version step
    // adds the column.
    const auto addedBy = [](const QString& table, const QString& column) -> const Added* {
        for (const Added& a : added)
            if (a.table.compare(table, Qt::CaseInsensitive) == 0 &&
                a.column.compare(column, Qt::CaseInsensitive) == 0)
                return &a;
        return nullptr;
    };
    const QString versionTable = QString::fromLatin1(Schema::DBVersion);
    const bool versioned = TableExists(versionTable);
    QString version;
    // The column is looked for first, so that a version table without it leaves the version empty
    // instead of making the select fail.
    if (versioned &&
        ColumnNames(versionTable).contains(QLatin1String(Schema::Col::DataBaseVersion), Qt::CaseInsensitive))
        version = SelectValue(QString::fromLatin1(Schema::SelectVersionSql)).toString().trimmed();
    // Stops at the first lack found, in the order of the schema's tables, so the text names one
    // missing part even when there are several.
    for (const Schema::TableDef& table : Schema::Tables()) {
        if (table.name == versionTable && !versioned) {
            // Older than the version table, the repository has none of the columns the steps
            // add; with any of them it had the table, and lost it.
            for (const Added& a : added)
                if (a.table.compare(versionTable, Qt::CaseInsensitive) != 0 && TableExists(a.table) &&
                    ColumnNames(a.table).contains(a.column, Qt::CaseInsensitive))
                    return QStringLiteral("table %1 is missing").arg(versionTable);
            continue;
        }
        if (!TableExists(table.name))
            return QStringLiteral("table %1 is missing").arg(table.name);
        const QStringList columns = ColumnNames(table.name);
        for (const Schema::ColumnDef& column : table.columns) {
            if (columns.contains(column.name, Qt::CaseInsensitive))
                continue;
            // No version step adds the longest name: a version table made by the program lacks it.
            if (column.name == QLatin1String(Schema::Col::maxnamelength))
                continue;
            // A missing column is excused only when its step lies above the repository's version.
            // At version 3, a column added by step 5 may be absent, but one added by step 2 is
            // reported, as is one that no step adds.
            const Added* step = addedBy(table.name, column.name);
            if (step && (!versioned || Schema::VersionLess(version, step->version)))
                continue;
            return QStringLiteral("column %1.%2 is missing").arg(table.name, column.name);
        }
    }
    return {};
}

int Engine::CharWidth(const QString& table, const QString& column)
{
    const QString t = TableNameOf(table).toLower();
    auto it = m_widths.find(t);
    if (it == m_widths.end()) {
        static const QRegularExpression charRe(QStringLiteral("char\\s*\\(\\s*(\\d+)\\s*\\)"),
                                               QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> widths;
        if (m_server && SqlDialect::IsIdentifier(t)) {
            widths = serverCharWidths(t);
        } else if (SqlDialect::IsIdentifier(t)) {
            for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma table_info(%1)").arg(t))) {
                const auto m = charRe.match(r.value(QStringLiteral("type")).toString());
                if (m.hasMatch())
                    widths.insert(r.value(QStringLiteral("name")).toString().toLower(),
                                  m.captured(1).toInt());
            }
        }
        // An empty result is stored too, so a table without char columns is not read again at each
        // call while its entry stands.
        it = m_widths.insert(t, widths);
    }
    return it->value(column.trimmed().toLower(), 0);
}

// Columns come in their order within the index, which matters to a caller that sorts or pages by
// them.
QStringList Engine::IndexColumns(const QString& index)
{
    const QString i = index.trimmed();
    if (!SqlDialect::IsIdentifier(i))
        return {};
    if (m_server)
        return serverNames(QStringLiteral("index column"), i);
    QStringList columns;
    for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma index_info(%1)").arg(i)))
        columns.append(r.value(QStringLiteral("name")).toString());
    return columns;
}

// AutoKey is returned as the table spells it. The ctid used in its absence changes when PostgreSQL
// updates or moves a row, so it must not be kept as a lasting key.
QString Engine::RowKeyColumn(const QString& table)
{
    for (const QString& c : ColumnNames(table))
        if (c.compare(QLatin1String("AutoKey"), Qt::CaseInsensitive) == 0)
            return c;
    // A server's table without AutoKey is read by the place of its rows.
    return m_server ? QStringLiteral("ctid") : kSqliteRowKey;
}

// ---- Re-create, integrity, page size -----------------------------------------------------------

int Engine::PageSize()
{
    if (m_server)
        return SelectValue(QStringLiteral("select current_setting('block_size')")).toInt();
    return SelectValue(QStringLiteral("pragma page_size")).toInt();
}

void Engine::SetPageCacheKiB(int kib)
{
    // A negative cache_size counts KiB, a positive one pages: 65536 is sent as -65536, which is 64
    // MiB. The lower bound of 1 also keeps a negative argument from producing "--", which begins
    // an SQL comment.
    if (!m_server)
        Exec(QStringLiteral("pragma cache_size = -%1").arg(qMax(kib, 1)));
}

void Engine::UpdateStatistics(const QString& table)
{
    Exec(QStringLiteral("analyze ") + TableNameOf(table));
}

QString Engine::IntegrityCheck()
{
    if (m_server) // the server checks its pages itself; a statement tells that it answers
        return SelectValue(QStringLiteral("select 'ok'")).toString();
    QStringList lines;
    // A sound database gives the single row "ok"; otherwise each problem is a row, and they are
    // joined one to a line.
    for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma integrity_check")))
        lines.append(r.value(0).toString());
    return lines.join(QLatin1Char('\n'));
}

void Engine::RecreateTable(const QString& table, const TableOptions& options)
{
    const QString t = TableNameOf(table);
    if (m_server) {
        serverRecreateTable(t);
        return;
    }
    // Read before the drop, which removes this text from sqlite_master along with the table.
    const QVariant definition = SelectValue(
        QStringLiteral("select sql from sqlite_master where type = 'table' and lower(name) = lower(:n)"),
        {{QStringLiteral("n"), t}});
    if (!definition.isValid() || definition.toString().isEmpty())
        throw EDatabaseError(QStringLiteral("Table does not exist: %1").arg(t));

    // The block size becomes the page size: a power of two between 4096 (smaller pages hold
    // no more rows here, they only cost speed) and 65536. Level and fill factor have no
    // counterpart and are accepted as they are.
    bool ok = false;
    const int block = options.value(QString::fromLatin1(TableOption::BlockSize)).trimmed().toInt(&ok);
    // Doubling rounds up to a power of two: 5000 gives 8192, 1024 stays at 4096, and 100000 stops
    // at 65536. Without a numeric option, ok is false and the page size is left alone.
    int pageSize = 4096;
    if (ok)
        while (pageSize < block && pageSize < 65536)
            pageSize *= 2;

    Exec(QStringLiteral("drop table %1").arg(t));
    Exec(definition.toString());

    // VACUUM cannot run inside a transaction or on a read-only database; the table is then still
    // made anew, but the file keeps its page size.
    if (ok && PageSize() != pageSize && !m_inTransaction && !m_readOnly) {
        // The page size of a WAL database is fixed: leave WAL for the VACUUM that applies it.
        const QString mode = JournalMode();
        if (mode == QLatin1String("wal"))
            SelectValue(QStringLiteral("pragma journal_mode = delete"));
        // On an existing database the new page size takes effect only through the VACUUM that
        // follows, which rewrites the whole file and so changes it for every table.
        Exec(QStringLiteral("pragma page_size = %1").arg(pageSize));
        Exec(QStringLiteral("vacuum"));
        if (mode == QLatin1String("wal"))
            SelectValue(QStringLiteral("pragma journal_mode = wal"));
    }
}
