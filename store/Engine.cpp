#include "store/Engine.h"

#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "store/LazyTableModel.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QUrl>
#include <functional>
#include <optional>

// The engine underneath is SQLite through Qt SQL. Everything SQLite-specific of the program
// lives in this file: the driver name, pragmas, the catalogue, the journal and page size,
// the error codes and the row key of tables without AutoKey.

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
const QString kSqliteRowKey = QStringLiteral("rowid");

// SQLite's primary result codes that concern the database file as a whole.
enum SqliteCode
{
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    Constraint = 19,
    NotADb = 26,
};

bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// Splits SQL text into code and single-quoted literal pieces (a literal keeps its quotes;
// '' inside a literal stays in it).
struct Piece
{
    QString text;
    bool literal = false;
};

QList<Piece> splitLiterals(const QString& sql)
{
    QList<Piece> pieces;
    QString current;
    bool inLiteral = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!inLiteral) {
            if (c == QLatin1Char('\'')) {
                if (!current.isEmpty())
                    pieces.append({current, false});
                current = c;
                inLiteral = true;
            } else {
                current += c;
            }
        } else {
            current += c;
            if (c == QLatin1Char('\'')) {
                if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
                    current += sql.at(++i);
                } else {
                    pieces.append({current, true});
                    current.clear();
                    inLiteral = false;
                }
            }
        }
    }
    if (!current.isEmpty())
        pieces.append({current, inLiteral});
    return pieces;
}

QString literalValue(const QString& literal)
{
    QString s = literal.mid(1, literal.size() - 2);
    s.replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

} // namespace

QStringList Engine::ParameterNames(const QString& sql)
{
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
            (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = j - 1;
        }
    }
    return names;
}

namespace {
QVariant paramValue(const QVariantMap& params, const QString& name, bool* found)
{
    auto it = params.constFind(name);
    if (it == params.constEnd()) {
        for (auto jt = params.constBegin(); jt != params.constEnd(); ++jt)
            if (jt.key().compare(name, Qt::CaseInsensitive) == 0) {
                *found = true;
                return jt.value();
            }
        *found = false;
        return {};
    }
    *found = true;
    return it.value();
}

// Splits a list at commas that stand outside parentheses and single-quoted literals.
QStringList splitTopLevel(const QString& s)
{
    QStringList parts;
    int depth = 0;
    bool inLiteral = false;
    QString current;
    for (const QChar c : s) {
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral; // '' inside a literal toggles twice
        else if (!inLiteral && c == QLatin1Char('('))
            ++depth;
        else if (!inLiteral && c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0 && !inLiteral) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

QString& temporaryDirectory()
{
    static QString dir;
    return dir;
}

QSet<QString>& usedConnectionNames()
{
    static QSet<QString> names;
    return names;
}

} // namespace

// ---- Engine ------------------------------------------------------------------------------------

Engine::Engine(const QString& connectionName)
{
    QString name = connectionName;
    for (int n = 2; usedConnectionNames().contains(name) || QSqlDatabase::contains(name); ++n)
        name = connectionName + QLatin1Char('_') + QString::number(n);
    usedConnectionNames().insert(name);
    m_connectionName = name;
}

Engine::~Engine()
{
    Close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    usedConnectionNames().remove(m_connectionName);
}

void Engine::SetPath(const QString& directory)
{
    const QString cleaned = directory.isEmpty() ? QString() : QDir::cleanPath(QDir(directory).absolutePath());
    if (cleaned == m_path)
        return;
    Close();
    m_path = cleaned;
}

QString Engine::DatabaseFileIn(const QString& directory)
{
    return QDir(directory).filePath(QString::fromLatin1("QuorvaneBaseDB.DB"));
}

QString Engine::DatabaseFile() const
{
    return DatabaseFileIn(m_path);
}

bool Engine::IsRepository(const QString& directory)
{
    return !directory.isEmpty() && QFileInfo(DatabaseFileIn(directory)).isFile();
}

bool Engine::RemoveRepositoryFiles(const QString& directory)
{
    const QString file = DatabaseFileIn(directory);
    bool removed = true;
    for (const char* suffix : {"-wal", "-shm", "-journal", ""}) {
        const QString f = file + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            removed = false;
    }
    return removed;
}

QSqlDatabase Engine::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Engine::IsOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && Database().isOpen();
}

void Engine::Open()
{
    openFile(false);
}

void Engine::OpenOrCreate()
{
    openFile(true);
}

void Engine::openFile(bool create)
{
    if (IsOpen())
        return;
    const QString file = DatabaseFile();
    if (m_path.isEmpty())
        throw EDatabaseError(QStringLiteral("No repository directory is set"));
    const QFileInfo info(file);
    if (!info.exists() && !create)
        throw EDatabaseError(
            QStringLiteral("The repository file %1 does not exist").arg(QDir::toNativeSeparators(file)));
    if (info.exists() && !info.isFile())
        throw EDatabaseError(QStringLiteral("%1 is not a file").arg(QDir::toNativeSeparators(file)));
    if (!info.exists() && !QFileInfo(m_path).isDir())
        throw EDatabaseError(
            QStringLiteral("The directory %1 does not exist").arg(QDir::toNativeSeparators(m_path)));

    // Journals and WAL files live beside the database: without a writable directory the
    // repository can only be read.
    m_readOnly = info.exists() && (!info.isWritable() || !QFileInfo(m_path).isWritable());

    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(kDriver, m_connectionName);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeout);
    if (m_readOnly)
        options += QLatin1String(";QSQLITE_OPEN_READONLY");
    if (m_readOnly && !QFileInfo(m_path).isWritable()) {
        // Without a writable directory the engine cannot make its lock files: read the file
        // as it stands, which is all anyone without write access can do with it anyway.
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
        options += QLatin1String(";QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(file);
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        db.close();
        RaiseError(e, QStringLiteral("open"));
    }
    m_inTransaction = false;
    invalidateCatalogue();
    try {
        // The first read tells a database from any other file; nothing is written before.
        SelectValue(QStringLiteral("select count(*) from sqlite_master"));
        applySessionSettings();
    } catch (...) {
        db.close();
        throw;
    }
}

void Engine::SetTemporaryDirectory(const QString& directory)
{
    temporaryDirectory() = directory;
}

QString Engine::TemporaryDirectory()
{
    return temporaryDirectory();
}

void Engine::applySessionSettings()
{
    // One setting for the whole process, as the session's private directory is. Without it
    // (or once it is gone) the engine uses the system's temporary directory.
    const QString temp = temporaryDirectory();
    QString dir = QFileInfo(temp).isDir() && QFileInfo(temp).isWritable() ? QDir::cleanPath(temp) : QString();
    dir.replace(QLatin1Char('\''), QLatin1String("''"));
    try {
        Exec(QStringLiteral("pragma temp_store_directory = '%1'").arg(dir));
    } catch (const EDatabaseError&) {
    }
    Exec(QStringLiteral("pragma busy_timeout = %1").arg(m_busyTimeout));
    // A page cache large enough for the hot pages of the relation table's six indexes; the
    // default of 2 MB makes every insert of a large import read index pages again.
    Exec(QStringLiteral("pragma cache_size = -65536"));
    if (m_readOnly)
        return;
    // WAL lets readers go on while a writer commits; it needs shared memory, which network
    // file systems do not give reliably, so there the classic rollback journal is used.
    const bool local = IsLocalDrive(m_path);
    const QString wanted = local ? QStringLiteral("wal") : QStringLiteral("delete");
    // While another user holds the file the mode cannot change; the one in force then stays,
    // which serves as well as long as all users agree on it.
    try {
        SelectValue(QStringLiteral("pragma journal_mode = %1").arg(wanted));
    } catch (const EDatabaseError&) {
    }
    // In WAL mode NORMAL keeps every commit across a crash of the program; FULL elsewhere.
    Exec(local ? QStringLiteral("pragma synchronous = normal") : QStringLiteral("pragma synchronous = full"));
}

void Engine::Close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = Database();
    if (db.isOpen()) {
        if (m_inTransaction) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("COMMIT"));
        }
        db.close();
    }
    m_inTransaction = false;
    m_readOnly = false;
    invalidateCatalogue();
}

QString Engine::JournalMode()
{
    return SelectValue(QStringLiteral("pragma journal_mode")).toString().toLower();
}

void Engine::invalidateCatalogue()
{
    m_widths.clear();
}

[[noreturn]] void Engine::RaiseError(const QSqlError& error, const QString& context) const
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = context.isEmpty() ? QStringLiteral("Unknown database error")
                                 : context + QStringLiteral(" failed");
    const int code = primaryCode(error);
    if (code == Constraint && (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) ||
                               text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)))
        throw EDatabaseError(QStringLiteral("Key violation: ") + text);
    switch (code) {
    case Busy:
    case Locked:
    case ReadOnly:
    case IoErr:
    case Corrupt:
    case Full:
    case CantOpen:
    case NotADb:
        text += QStringLiteral(" - ") + QDir::toNativeSeparators(DatabaseFile());
        break;
    default:
        if (context == QLatin1String("open"))
            text += QStringLiteral(" - ") + QDir::toNativeSeparators(DatabaseFile());
        break;
    }
    throw EDatabaseError(text);
}

// ---- Dialect -----------------------------------------------------------------------------------

QString Engine::TableNameOf(const QString& name)
{
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        n.chop(3);
    return n;
}

QString Engine::MapStatement(const QString& sql) const
{
    static const QRegularExpression dbSuffix(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\.DB\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dropIndex(
        QStringLiteral("^(\\s*drop\\s+index\\s+)[A-Za-z_][A-Za-z0-9_]*\\.([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createTable(QStringLiteral("^\\s*create\\s+table\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression autoinc(QStringLiteral("\\bautoinc\\b"),
                                            QRegularExpression::CaseInsensitiveOption);

    QList<Piece> pieces = splitLiterals(sql);
    bool first = true;
    const bool isCreateTable = createTable.match(sql).hasMatch();
    for (Piece& p : pieces) {
        if (p.literal)
            continue;
        if (first)
            p.text.replace(dropIndex, QStringLiteral("\\1\\2"));
        first = false;
        p.text.replace(dbSuffix, QStringLiteral("\\1"));
        if (isCreateTable)
            p.text.replace(autoinc, QStringLiteral("integer primary key autoincrement"));
    }
    QString out;
    for (const Piece& p : pieces)
        out += p.text;
    return out;
}

QString Engine::FitText(const QString& text, int width)
{
    QString s = width > 0 ? text.left(width) : text;
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == QLatin1Char(' '))
        --end;
    s.truncate(end);
    return s;
}

QVariant Engine::FitValue(const QString& table, const QString& column, const QVariant& value)
{
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    return FitText(value.toString(), CharWidth(table, column));
}

QString Engine::KeysetCondition(const QStringList& columns, const QVariantList& values, bool after,
                                bool inclusive, QVariantMap& params, const QString& prefix,
                                bool nullsPossible) const
{
    // SQLite orders NULL before every value. With no NULL in the position, a row value
    // comparison is exact and uses the index; rows with NULL in an order column then only
    // matter when reading backwards, which the caller handles with withNulls.
    bool anyNull = false;
    for (const QVariant& v : values)
        anyNull = anyNull || v.isNull();
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = QStringLiteral("%1%2").arg(prefix).arg(i);
        names.append(QLatin1Char(':') + name);
        params.insert(name, values.value(i));
    }
    const QString op = after ? (inclusive ? QStringLiteral(">=") : QStringLiteral(">"))
                             : (inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
    if (!anyNull && (after || !nullsPossible))
        return QStringLiteral("(%1) %2 (%3)")
            .arg(columns.join(QLatin1String(", ")), op, names.join(QLatin1String(", ")));

    // Expanded form: (c1 > v1) or (c1 = v1 and c2 > v2) or ... with NULL smallest.
    QStringList alternatives;
    for (int i = 0; i < columns.size(); ++i) {
        QStringList terms;
        for (int j = 0; j < i; ++j)
            terms.append(values.value(j).isNull() ? columns[j] + QStringLiteral(" is null")
                                                  : columns[j] + QStringLiteral(" = ") + names[j]);
        const bool last = i == columns.size() - 1;
        const QString strict = after ? QStringLiteral(">") : QStringLiteral("<");
        const QString cmp = last && inclusive ? op : strict;
        const QVariant& v = values.value(i);
        QString term;
        if (v.isNull()) {
            if (after)
                term = cmp.contains(QLatin1Char('=')) ? QStringLiteral("1 = 1")
                                                      : columns[i] + QStringLiteral(" is not null");
            else
                term = cmp.contains(QLatin1Char('=')) ? columns[i] + QStringLiteral(" is null")
                                                      : QStringLiteral("0 = 1");
        } else if (after) {
            term = columns[i] + QLatin1Char(' ') + cmp + QLatin1Char(' ') + names[i];
        } else {
            term = QStringLiteral("(%1 %2 %3 or %1 is null)").arg(columns[i], cmp, names[i]);
        }
        terms.append(term);
        alternatives.append(QLatin1Char('(') + terms.join(QLatin1String(" and ")) + QLatin1Char(')'));
    }
    return QLatin1Char('(') + alternatives.join(QLatin1String(" or ")) + QLatin1Char(')');
}

QString Engine::OrderByText(const QStringList& columns, bool descending)
{
    QStringList parts;
    for (const QString& c : columns)
        parts.append(descending ? c + QStringLiteral(" desc") : c);
    return QStringLiteral(" order by ") + parts.join(QLatin1String(", "));
}

// ---- Statements --------------------------------------------------------------------------------

namespace {
// Which column each value of an insert or update goes to, so that texts can be cut to their
// width. Literal values become bound parameters for the same reason.
struct WriteTarget
{
    QString table;
    QString sql;                           // the statement with literal values replaced by parameters
    QHash<QString, QString> columnOfParam; // lower parameter name -> column
    QVariantMap literals;                  // parameter name -> literal text
};

std::optional<WriteTarget> parseWrite(const QString& sql,
                                      const std::function<QStringList(const QString&)>& columnsOf)
{
    static const QRegularExpression insertRe(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*(\\(([^)]*)\\))?\\s*values\\s*\\(("
                       ".*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression updateRe(
        QStringLiteral("^\\s*update\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+set\\s+(.*?)(\\swhere\\s.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression paramRe(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression literalRe(QStringLiteral("^'(?:[^']|'')*'$"));
    static const QRegularExpression assignRe(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*(.*?)\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);

    WriteTarget t;
    int literalNo = 0;
    auto valueFor = [&](const QString& column, const QString& value) -> QString {
        const QString v = value.trimmed();
        const auto pm = paramRe.match(v);
        if (pm.hasMatch()) {
            t.columnOfParam.insert(pm.captured(1).toLower(), column);
            return value;
        }
        if (literalRe.match(v).hasMatch()) {
            const QString name = QStringLiteral("q__lit%1").arg(literalNo++);
            t.literals.insert(name, literalValue(v));
            t.columnOfParam.insert(name.toLower(), column);
            return QLatin1Char(':') + name;
        }
        return value;
    };

    if (const auto m = insertRe.match(sql); m.hasMatch()) {
        t.table = m.captured(1);
        QStringList columns;
        if (!m.captured(2).isEmpty()) {
            for (const QString& c : m.captured(3).split(QLatin1Char(',')))
                columns.append(c.trimmed());
        } else {
            columns = columnsOf(t.table);
        }
        QStringList values = splitTopLevel(m.captured(4));
        if (values.size() != columns.size())
            return std::nullopt; // let the engine report the mismatch
        for (int i = 0; i < values.size(); ++i)
            values[i] = valueFor(columns[i], values[i]);
        t.sql = sql.left(m.capturedStart(4)) + values.join(QLatin1Char(',')) + sql.mid(m.capturedEnd(4));
        return t;
    }
    if (const auto m = updateRe.match(sql); m.hasMatch()) {
        t.table = m.captured(1);
        QStringList assignments = splitTopLevel(m.captured(2));
        for (QString& a : assignments) {
            const auto am = assignRe.match(a);
            if (!am.hasMatch())
                return std::nullopt;
            a = QLatin1Char(' ') + am.captured(1) + QStringLiteral(" = ") +
                valueFor(am.captured(1), am.captured(2));
        }
        t.sql = sql.left(m.capturedStart(2)) + assignments.join(QLatin1Char(',')) + sql.mid(m.capturedEnd(2));
        return t;
    }
    return std::nullopt;
}

bool isDefinition(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}
} // namespace

void Engine::bindAll(QSqlQuery& q, const QString& sql, const QVariantMap& params)
{
    for (const QString& name : ParameterNames(sql)) {
        bool found = false;
        const QVariant v = paramValue(params, name, &found);
        if (!found)
            throw EDatabaseError(
                QStringLiteral("No value for the parameter :%1 of \"%2\"").arg(name, sql.simplified()));
        q.bindValue(QLatin1Char(':') + name, v);
    }
}

QSqlQuery Engine::Execute(const QString& sql, const QVariantMap& params)
{
    if (!IsOpen())
        Open();
    QString mapped = MapStatement(sql);
    QVariantMap values = params;
    if (const auto write = parseWrite(mapped, [this](const QString& t) { return ColumnNames(t); })) {
        mapped = write->sql;
        for (auto it = write->literals.constBegin(); it != write->literals.constEnd(); ++it)
            values.insert(it.key(), it.value());
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QString column = write->columnOfParam.value(it.key().toLower());
            if (!column.isEmpty())
                it.value() = FitValue(write->table, column, it.value());
        }
    }
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (!q.prepare(mapped))
        RaiseError(q.lastError(), mapped);
    bindAll(q, mapped, values);
    if (!q.exec())
        RaiseError(q.lastError(), mapped);
    if (isDefinition(mapped))
        invalidateCatalogue();
    return q;
}

int Engine::Exec(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = Execute(sql, params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

QList<QSqlRecord> Engine::SelectAll(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = Execute(sql, params);
    QList<QSqlRecord> rows;
    while (q.next())
        rows.append(q.record());
    if (q.lastError().isValid())
        RaiseError(q.lastError(), sql);
    return rows;
}

QVariant Engine::SelectValue(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = Execute(sql, params);
    if (!q.next()) {
        if (q.lastError().isValid())
            RaiseError(q.lastError(), sql);
        return {};
    }
    const QVariant v = q.value(0);
    q.finish();
    return v;
}

// ---- Prepared statements -----------------------------------------------------------------------

PreparedStatement::PreparedStatement(Engine& engine, const QString& sql) : m_engine(engine), m_sql(sql)
{
    if (!m_engine.IsOpen())
        m_engine.Open();
    QString mapped = m_engine.MapStatement(sql);
    QHash<QString, QString> columnOf;
    QString table;
    QVariantMap literals;
    if (const auto write = parseWrite(mapped, [&](const QString& t) { return m_engine.ColumnNames(t); })) {
        mapped = write->sql;
        columnOf = write->columnOfParam;
        table = write->table;
        literals = write->literals;
    }
    m_query = std::make_unique<QSqlQuery>(m_engine.Database());
    if (!m_query->prepare(mapped))
        m_engine.RaiseError(m_query->lastError(), mapped);
    m_names = Engine::ParameterNames(mapped);
    for (const QString& name : m_names) {
        const QString column = columnOf.value(name.toLower());
        m_widths.append(column.isEmpty() ? 0 : m_engine.CharWidth(table, column));
        m_values.append(literals.value(name));
    }
}

PreparedStatement::~PreparedStatement() = default;

void PreparedStatement::SetParam(const QString& name, const QVariant& value)
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0) {
            m_values[i] = m_widths[i] > 0 && value.typeId() == QMetaType::QString
                              ? QVariant(Engine::FitText(value.toString(), m_widths[i]))
                              : value;
            return;
        }
    throw EDatabaseError(QStringLiteral("No parameter :%1 in \"%2\"").arg(name, m_sql.simplified()));
}

int PreparedStatement::Exec()
{
    for (int i = 0; i < m_names.size(); ++i)
        m_query->bindValue(QLatin1Char(':') + m_names[i], m_values[i]);
    if (!m_query->exec())
        m_engine.RaiseError(m_query->lastError(), m_sql);
    return m_query->numRowsAffected();
}

void PreparedStatement::Select()
{
    m_query->finish();
    m_query->setForwardOnly(true);
    Exec();
}

bool PreparedStatement::Next()
{
    if (m_query->next())
        return true;
    m_query->finish(); // frees the statement's read lock
    return false;
}

QVariant PreparedStatement::Value(int column) const
{
    return m_query->value(column);
}

QVariant PreparedStatement::LastInsertId() const
{
    return m_query->lastInsertId();
}

// ---- Transactions ------------------------------------------------------------------------------

void Engine::Begin()
{
    if (m_inTransaction)
        return;
    // IMMEDIATE takes the write lock at once, so a second writer waits (busy timeout) here
    // instead of failing half-way through its batch.
    Exec(QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
}

void Engine::Commit()
{
    if (!m_inTransaction)
        return;
    Exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Engine::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    Exec(QStringLiteral("ROLLBACK"));
}

BatchTransaction::BatchTransaction(Engine& engine, int intervalMs) : m_engine(engine), m_interval(intervalMs)
{
    if (!m_engine.InTransaction()) {
        m_engine.Begin();
        m_active = true;
    }
    m_clock.start();
}

BatchTransaction::~BatchTransaction()
{
    if (!m_active)
        return;
    try {
        m_engine.Commit();
    } catch (...) {
        try {
            m_engine.Rollback();
        } catch (...) {
        }
    }
}

bool BatchTransaction::Step()
{
    if (!m_active || m_clock.elapsed() < m_interval)
        return false;
    m_engine.Commit();
    ++m_commits;
    m_engine.Begin();
    m_clock.restart();
    return true;
}

void BatchTransaction::Commit()
{
    if (!m_active)
        return;
    m_active = false;
    m_engine.Commit();
    ++m_commits;
}

void BatchTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_engine.Rollback();
}

// ---- Catalogue ---------------------------------------------------------------------------------

bool Engine::TableExists(const QString& table)
{
    return SelectValue(
               QStringLiteral(
                   "select count(*) from sqlite_master where type = 'table' and lower(name) = lower(:n)"),
               {{QStringLiteral("n"), TableNameOf(table)}})
               .toInt() > 0;
}

bool Engine::IndexExists(const QString& index)
{
    return SelectValue(
               QStringLiteral(
                   "select count(*) from sqlite_master where type = 'index' and lower(name) = lower(:n)"),
               {{QStringLiteral("n"), index.trimmed()}})
               .toInt() > 0;
}

QStringList Engine::TableNames()
{
    QStringList names;
    for (const QSqlRecord& r : SelectAll(QStringLiteral("select name from sqlite_master where type = 'table' "
                                                        "and name not like 'sqlite_%' order by name")))
        names.append(r.value(0).toString());
    return names;
}

QStringList Engine::ColumnNames(const QString& table)
{
    const QString t = TableNameOf(table);
    if (!isIdentifier(t))
        return {};
    QStringList names;
    for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma table_info(%1)").arg(t)))
        names.append(r.value(QStringLiteral("name")).toString());
    return names;
}

int Engine::CharWidth(const QString& table, const QString& column)
{
    const QString t = TableNameOf(table).toLower();
    auto it = m_widths.find(t);
    if (it == m_widths.end()) {
        static const QRegularExpression charRe(QStringLiteral("char\\s*\\(\\s*(\\d+)\\s*\\)"),
                                               QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> widths;
        if (isIdentifier(t)) {
            for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma table_info(%1)").arg(t))) {
                const auto m = charRe.match(r.value(QStringLiteral("type")).toString());
                if (m.hasMatch())
                    widths.insert(r.value(QStringLiteral("name")).toString().toLower(),
                                  m.captured(1).toInt());
            }
        }
        it = m_widths.insert(t, widths);
    }
    return it->value(column.trimmed().toLower(), 0);
}

QStringList Engine::IndexColumns(const QString& index)
{
    const QString i = index.trimmed();
    if (!isIdentifier(i))
        return {};
    QStringList columns;
    for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma index_info(%1)").arg(i)))
        columns.append(r.value(QStringLiteral("name")).toString());
    return columns;
}

QString Engine::RowKeyColumn(const QString& table)
{
    for (const QString& c : ColumnNames(table))
        if (c.compare(QLatin1String("AutoKey"), Qt::CaseInsensitive) == 0)
            return c;
    return kSqliteRowKey;
}

// ---- Re-create, integrity, page size -----------------------------------------------------------

int Engine::PageSize()
{
    return SelectValue(QStringLiteral("pragma page_size")).toInt();
}

void Engine::UpdateStatistics(const QString& table)
{
    Exec(QStringLiteral("analyze ") + TableNameOf(table));
}

QString Engine::IntegrityCheck()
{
    QStringList lines;
    for (const QSqlRecord& r : SelectAll(QStringLiteral("pragma integrity_check")))
        lines.append(r.value(0).toString());
    return lines.join(QLatin1Char('\n'));
}

void Engine::RecreateTable(const QString& table, const TableOptions& options)
{
    const QString t = TableNameOf(table);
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
    int pageSize = 4096;
    if (ok)
        while (pageSize < block && pageSize < 65536)
            pageSize *= 2;

    Exec(QStringLiteral("drop table %1").arg(t));
    Exec(definition.toString());

    if (ok && PageSize() != pageSize && !m_inTransaction && !m_readOnly) {
        // The page size of a WAL database is fixed: leave WAL for the VACUUM that applies it.
        const QString mode = JournalMode();
        if (mode == QLatin1String("wal"))
            SelectValue(QStringLiteral("pragma journal_mode = delete"));
        Exec(QStringLiteral("pragma page_size = %1").arg(pageSize));
        Exec(QStringLiteral("vacuum"));
        if (mode == QLatin1String("wal"))
            SelectValue(QStringLiteral("pragma journal_mode = wal"));
    }
}
