#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Engine;
class InsertStatement;

// The source entities of an import run and the AutoHashes of its records, kept in temporary
// tables of the session (so that a run of any size never holds them in memory), and the
// removal of the stored relations of those sources whose AutoHash the run did not hold. The
// removal is set-based: one sweep marks the rows to go, they are read by their keys and then
// deleted by them, all in the caller's transaction.
class ReplacedSources
{
public:
    // Creates the tables, or empties them when an earlier run left them.
    explicit ReplacedSources(Engine& db);
    ~ReplacedSources(); // drops the tables (never throws)
    ReplacedSources(const ReplacedSources&) = delete;
    ReplacedSources& operator=(const ReplacedSources&) = delete;

    // A source entity (its name as stored) of the file numbered file; the first file that
    // names a source keeps it.
    void AddSource(int type, const QString& name, int file);
    // A record's AutoHash: 32 lower-case hexadecimal digits.
    void AddHeld(QByteArrayView hash);
    // Writes what is buffered.
    void Flush();

    struct Row
    {
        int file = 0;
        int sourceType = 0;
        QString sourceName;
        int relation = 0;
        int targetType = 0;
        QString targetName;
        QString description;
    };
    // Marks the stored rows of the sources whose AutoHash was not held; how many.
    qint64 MarkRemoved();
    // The rows marked, by file and then in key order.
    void ReadMarked(const std::function<void(const Row&)>& row);
    // Deletes the rows marked; how many went.
    qint64 DeleteMarked();

private:
    void flushSources();
    void flushHeld();
    // The insert of rows rows into table (columns), ignoring rows whose key is held already.
    std::unique_ptr<InsertStatement> insertOf(const QString& table, const QStringList& columns, int rows);

    Engine& m_db;
    // Rows go in one at a time on the file engine (a statement on the handle costs less than
    // a longer one), by the hundred to a server; on the file engine the buffers are written
    // together under a savepoint, as one write of the temporary tables.
    int m_rowsPerStatement = 1;
    int m_buffered = 1;
    // Runs write under a savepoint on the file engine.
    void inOneWrite(const std::function<void()>& write);
    struct Source
    {
        int type;
        QString name;
        int file;
    };
    QList<Source> m_sources;
    std::unique_ptr<InsertStatement> m_insertSources; // of a full buffer
    QList<QByteArray> m_held;                         // the AutoHashes buffered
    std::unique_ptr<InsertStatement> m_insertHeld;
    // The last source added: the lines of a file are sorted, so a source's records follow
    // one another.
    int m_lastType = -1;
    QString m_lastName;
    bool m_hasLast = false;
};
