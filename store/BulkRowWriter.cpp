#include "store/BulkRowWriter.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/InsertStatement.h"
#include "store/SqlDialect.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <libpq-fe.h>

namespace {

// The copy text of a value: backslash, tab and line ends escaped.
void appendCopyText(QByteArray& out, const char* data, qsizetype size)
{
    qsizetype plain = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : nullptr;
        if (!escape)
            continue;
        out.append(data + plain, i - plain);
        out.append(escape, 2);
        plain = i + 1;
    }
    out.append(data + plain, size - plain);
}

// Pieces of the copy data handed to the client library at a time.
constexpr qsizetype kCopyPiece = 1 << 20;

} // namespace

BulkRowWriter::BulkRowWriter(Engine& engine, const QString& table, const QStringList& columns,
                             const QString& uniqueColumn)
    : m_engine(engine), m_table(Engine::TableNameOf(table)), m_columns(columns)
{
    if (!m_engine.IsOpen())
        m_engine.Open();
    const QStringList known = m_engine.ColumnNames(m_table);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (!known.contains(m_columns[i], Qt::CaseInsensitive))
            throw EDatabaseError(QStringLiteral("No column %1 in %2").arg(m_columns[i], m_table));
        if (m_columns[i].compare(uniqueColumn, Qt::CaseInsensitive) == 0)
            m_unique = i;
    }
    if (m_engine.IsServer()) {
        prepareServer();
        return;
    }
    QStringList params;
    for (const QString& column : m_columns)
        params.append(QLatin1Char(':') + column);
    m_insert = std::make_unique<InsertStatement>(
        m_engine, QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(m_table, m_columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const QString& column : m_columns)
        m_insertIndex.append(m_insert->ParamIndex(column));
}

BulkRowWriter::~BulkRowWriter() = default;

void BulkRowWriter::readHandle()
{
    const QVariant handle = m_engine.Database().driver()->handle();
    // The driver names the handle by the client library's structure.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw EDatabaseError(QStringLiteral("No PostgreSQL connection for the rows of %1").arg(m_table));
    m_conn = *static_cast<PGconn* const*>(handle.constData());
    m_openCount = m_engine.OpenCount();
}

void BulkRowWriter::prepareServer()
{
    readHandle();
    if (m_unique >= 0)
        m_refusing =
            m_engine
                .SelectValue(
                    QStringLiteral(
                        "select exists (select 1 from pg_catalog.pg_index x join pg_catalog.pg_class t on "
                        "t.oid = x.indrelid join pg_catalog.pg_attribute a on a.attrelid = t.oid and "
                        "a.attnum = x.indkey[0] where t.relnamespace = current_schema()::regnamespace and "
                        "t.relname = lower(:t) and x.indisunique and x.indnatts = 1 and x.indpred is null "
                        "and a.attname = lower(:c))"),
                    {{QStringLiteral("t"), m_table}, {QStringLiteral("c"), m_columns[m_unique]}})
                .toBool();
    for (const QString& column : m_columns)
        m_widths.append(m_engine.CharWidth(m_table, column));
    m_values.resize(m_columns.size());
    m_nulls.fill(true, m_columns.size());

    // A staging table of the session for each table and list of columns, with the columns'
    // own types and a column keeping the order the rows were added in.
    const QByteArray digest =
        QCryptographicHash::hash(m_columns.join(QLatin1Char(',')).toLower().toUtf8(), QCryptographicHash::Md5)
            .toHex()
            .left(8);
    m_stage = "q__bulk_" + m_table.toLower().toUtf8() + '_' + digest;
    const QByteArray table = m_table.toUtf8();
    const QByteArray list = m_columns.join(QLatin1Char(',')).toUtf8();
    m_createStage = "create temporary table if not exists " + m_stage + " as select 0::int4 as q__seq, " +
                    list + " from " + table + " with no data";
    m_copy = "copy " + m_stage + " (q__seq," + list + ") from stdin";
    // All rows in the order they were added; one of them by its place, when the table refused
    // the rows together.
    const QByteArray move =
        "insert into " + table + " (" + list + ") select " + list + " from " + m_stage + " s";
    QByteArray notStored, onConflict;
    if (m_refusing) {
        const QByteArray unique = m_columns[m_unique].toUtf8();
        // One probe of the unique index per row (offset 0 keeps the planner from turning it
        // into a join): the table's statistics may be those of a table that held no live
        // rows (analyzed after a killed import's rows were rolled back), and a join planned
        // on them scans the whole table for every row.
        notStored =
            " not exists (select 1 from " + table + " t where t." + unique + " = s." + unique + " offset 0)";
        onConflict = " on conflict (" + unique + ") do nothing";
    }
    m_moveRows =
        move + (m_refusing ? " where" + notStored : QByteArray()) + " order by s.q__seq" + onConflict;
    m_moveRow = move + " where s.q__seq = %1" + (m_refusing ? " and" + notStored : QByteArray()) + onConflict;
}

void BulkRowWriter::checkColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        throw EDatabaseError(
            QStringLiteral("No column %1 in the rows of %2").arg(QString::number(column + 1), m_table));
}

void BulkRowWriter::BindInt(int column, int value)
{
    checkColumn(column);
    if (m_insert)
        return m_insert->BindInt(m_insertIndex[column], value);
    m_values[column] = QByteArray::number(value);
    m_nulls[column] = false;
}

void BulkRowWriter::BindText(int column, const QString& value)
{
    checkColumn(column);
    if (m_insert)
        return m_insert->BindText(m_insertIndex[column], value);
    if (value.isNull())
        return BindNull(column);
    const int width = m_widths[column];
    const bool fits =
        (width <= 0 || value.size() <= width) && (value.isEmpty() || value.back() != QLatin1Char(' '));
    m_values[column] = fits ? value.toUtf8() : SqlDialect::FitText(value, width).toUtf8();
    m_nulls[column] = false;
}

void BulkRowWriter::BindAscii(int column, QByteArrayView value)
{
    checkColumn(column);
    if (m_insert)
        return m_insert->BindAscii(m_insertIndex[column], value);
    m_values[column] = value.toByteArray();
    m_nulls[column] = false;
}

void BulkRowWriter::BindNull(int column)
{
    checkColumn(column);
    if (m_insert)
        return m_insert->BindNull(m_insertIndex[column]);
    m_values[column].clear();
    m_nulls[column] = true;
}

BulkRowWriter::Result BulkRowWriter::Add()
{
    if (m_insert) {
        try {
            m_insert->Exec();
        } catch (const EDatabaseError& e) {
            if (e.message().startsWith(QLatin1String("Key violation")))
                return Result::Refused;
            throw;
        }
        return Result::Stored;
    }
    // Of two rows held with one unique value the first is sent; the table may refuse it
    // still, and the second with it.
    if (m_refusing && !m_nulls[m_unique]) {
        const qsizetype before = m_heldKeys.size();
        m_heldKeys.insert(m_values[m_unique]);
        if (m_heldKeys.size() == before)
            return Result::Refused;
    }
    m_held.append(QByteArray::number(m_heldRows));
    for (int i = 0; i < m_columns.size(); ++i) {
        m_held.append('\t');
        if (m_nulls[i])
            m_held.append("\\N", 2);
        else
            appendCopyText(m_held, m_values[i].constData(), m_values[i].size());
    }
    m_held.append('\n');
    ++m_heldRows;
    return Result::Held;
}

void BulkRowWriter::Drop()
{
    m_held.clear();
    m_heldRows = 0;
    m_heldKeys.clear();
}

QSqlError BulkRowWriter::errorOf(PGresult* result) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString text = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    const bool gone = PQstatus(m_conn) != CONNECTION_OK;
    return QSqlError(text, text, gone ? QSqlError::ConnectionError : QSqlError::StatementError,
                     QString::fromLatin1(state ? state : ""));
}

void BulkRowWriter::raise(PGresult* result, const QString& context)
{
    const QSqlError error = errorOf(result);
    PQclear(result);
    m_engine.RaiseError(error, context);
}

void BulkRowWriter::run(const QByteArray& sql, bool returnsCount, int* count)
{
    PGresult* result = PQexec(m_conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (!result || (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK))
        raise(result, QString::fromUtf8(sql));
    if (returnsCount && count)
        *count = atoi(PQcmdTuples(result));
    PQclear(result);
}

void BulkRowWriter::copyHeld()
{
    PGresult* result = PQexec(m_conn, m_copy.constData());
    if (PQresultStatus(result) != PGRES_COPY_IN)
        raise(result, QString::fromUtf8(m_copy));
    PQclear(result);
    bool sent = true;
    for (qsizetype at = 0; sent && at < m_held.size(); at += kCopyPiece)
        sent = PQputCopyData(m_conn, m_held.constData() + at, int(qMin(kCopyPiece, m_held.size() - at))) == 1;
    sent = PQputCopyEnd(m_conn, sent ? nullptr : "the rows were not sent whole") == 1 && sent;
    // The results of the copy, until the connection is idle again.
    PGresult* failure = nullptr;
    for (int i = 0; i < 16 && (result = PQgetResult(m_conn)) != nullptr; ++i) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failure)
            failure = result;
        else
            PQclear(result);
    }
    if (failure || !sent)
        raise(failure, QString::fromUtf8(m_copy));
}

void BulkRowWriter::sendHeld(int& refused, std::optional<EDatabaseError>& rowFailure)
{
    run(m_createStage);
    run("truncate " + m_stage);
    copyHeld();
    int stored = 0;
    run("savepoint q__bulk_rows");
    try {
        run(m_moveRows, true, &stored);
        run("release savepoint q__bulk_rows");
    } catch (const EDatabaseError&) {
        if (m_engine.ConnectionLost() || PQstatus(m_conn) != CONNECTION_OK)
            throw;
        // A row the table refuses for another reason than its unique value: as on the file
        // engine, the rows before it are stored, one at a time, and its failure is told.
        run("rollback to savepoint q__bulk_rows");
        stored = 0;
        for (int row = 0; row < m_heldRows && !rowFailure; ++row) {
            run("savepoint q__bulk_rows");
            try {
                int one = 0;
                run(QByteArray(m_moveRow).replace("%1", QByteArray::number(row)), true, &one);
                stored += one;
                run("release savepoint q__bulk_rows");
            } catch (const EDatabaseError& e) {
                if (m_engine.ConnectionLost() || PQstatus(m_conn) != CONNECTION_OK)
                    throw;
                run("rollback to savepoint q__bulk_rows");
                rowFailure = e;
            }
        }
    }
    refused = m_heldRows - stored;
}

int BulkRowWriter::Send()
{
    if (m_insert || m_heldRows == 0)
        return 0;
    // A transaction of its own when the caller has none, else a part of the caller's that a
    // failure undoes alone. Either starts through the driver, which so ends any read it has
    // in progress on the connection before the rows go on it.
    const bool own = !m_engine.InTransaction();
    int refused = 0;
    std::optional<EDatabaseError> rowFailure;
    try {
        if (own)
            m_engine.Begin();
        else
            m_engine.Exec(QStringLiteral("savepoint q__bulk"));
        if (m_openCount != m_engine.OpenCount())
            readHandle();
        sendHeld(refused, rowFailure);
        if (own)
            m_engine.Commit();
        else
            run("release savepoint q__bulk");
    } catch (...) {
        Drop();
        if (own) {
            try {
                m_engine.Rollback();
            } catch (const EQuorvaneError&) {
            }
        } else if (!m_engine.ConnectionLost() && m_openCount == m_engine.OpenCount() && m_engine.IsOpen() &&
                   PQstatus(m_conn) == CONNECTION_OK) {
            // (A connection given up as lost is closed, and its handle with it.)
            PQclear(PQexec(m_conn, "rollback to savepoint q__bulk; release savepoint q__bulk"));
        }
        throw;
    }
    Drop();
    if (rowFailure)
        throw *rowFailure; // the rows before it stay stored
    return refused;
}
