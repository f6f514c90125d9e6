#pragma once

#include <QString>
#include <QStringList>

class Engine;

// What the relation table's indexes are like when a repository is opened.
struct IndexState
{
    QStringList missing;        // of the six, in the schema's order
    bool importRunning = false; // an import has them down now (this process or another)
    // Missing with no import holding them down: an interrupted import left them so.
    bool LeftMissing() const { return !missing.isEmpty() && !importRunning; }
};

// The mark an import holds while it has the relation table's indexes down, seen by every other
// program on the repository: readers are told that browsing is slow until it ends, and indexes
// found missing without the mark are what an interrupted import left (offered for repair). The
// mark goes with the process that holds it, also when that process is killed: on a directory
// it is a lock on a file beside the database (removed by the last holder or by the next look),
// on a server a lock of the holder's session.
class IndexesDownMark
{
public:
    explicit IndexesDownMark(Engine& db);
    ~IndexesDownMark();
    IndexesDownMark(const IndexesDownMark&) = delete;
    IndexesDownMark& operator=(const IndexesDownMark&) = delete;

    // Takes the mark (several imports may hold it at once); a repository where it cannot be
    // taken (a read-only directory) goes without it.
    void Hold();
    void Release();
    bool Held() const { return m_held; }

    // The indexes missing and whether an import holds the mark.
    static IndexState Probe(Engine& db);
    // "Indexes are being rebuilt by an import; browsing is slow until it ends"
    static QString ImportRunningMessage();
    // For a repository an interrupted import left without indexes: the remedy first (a status
    // bar cuts long texts), then the indexes.
    static QString MissingMessage(const IndexState& state, const QString& remedy);
    // The file of the mark beside a repository's database file.
    static QString MarkFileOf(const QString& databaseFile);

private:
    Engine& m_db;
    QString m_key; // the repository as this process counts its own holders
    int m_fd = -1;
    bool m_held = false;
};
