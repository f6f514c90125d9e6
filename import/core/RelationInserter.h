#pragma once

#include "import/core/ImportCodeMaps.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class Engine;
class MessageSink;
class TDM_BDE;

// One relation as the import has parsed it: words upper-cased, names trimmed and checked.
struct RelationRecord
{
    QString baseType;
    QString baseName;
    QString relation;
    QString targetType;
    QString targetName;
    QString description; // empty: no value
};

// Stores relations in the repository: the AutoHash that identifies a relation, the code maps
// that turn type and relation words into codes (new words get new codes and rows of
// Types_LDB and Relations_LDB), the import's record step and InsertRelation, the single
// insert of the new-relation window. The unique AutoHash index refuses a relation the
// repository already holds.
class RelationInserter
{
public:
    explicit RelationInserter(TDM_BDE& dm);
    ~RelationInserter();
    RelationInserter(const RelationInserter&) = delete;
    RelationInserter& operator=(const RelationInserter&) = delete;

    // Where InsertRelation reports an unexpected failure (the content window's status bar).
    void SetMessageSink(MessageSink* sink) { m_messages = sink; }

    // MD5 of the five texts run together, 32 lower-case hexadecimal digits.
    static QString AutoHash(const QString& baseType, const QString& baseName, const QString& relation,
                            const QString& targetType, const QString& targetName);
    // The same digest as 16 bytes.
    static QByteArray AutoHashDigest(const QString& baseType, const QString& baseName,
                                     const QString& relation, const QString& targetType,
                                     const QString& targetName);
    // A unique-key violation as the engine reports it.
    static bool IsKeyViolation(const QString& message);

    // ---- The import's code maps ------------------------------------------------------------
    // Loads the three maps from the repository (once per showing of the content window).
    void LoadMaps();
    ImportCodeMaps& Maps() { return m_maps; }
    // The code of a type word; a new word gets the next code, an entry and a Types_LDB row.
    // The entry stays even when storing the row fails (EDatabaseError). A word the maps do
    // not know is looked up again in the table inside a write transaction (the caller's, or
    // one of its own), so that two writers never give one word two codes nor two words one.
    int TypeCodeOf(const QString& word);
    // The code of a relation word used with a base type; a pair not seen before gets a
    // Relations_LDB row (and a new word a new code).
    int RelationCodeOf(const QString& word, int baseTypeCode);
    // A type or relation word as its short-name column stores it: cut to the column's width.
    // Words are looked up so, so that one word keeps one code however long it is written.
    QString TypeWord(const QString& word);
    QString RelationWord(const QString& word);
    int TypeWordWidth();
    int RelationWordWidth();

    // ---- The record step -------------------------------------------------------------------
    enum class StoreResult
    {
        Stored,
        Duplicate,
        Held // by HoldRecord, until SendHeld
    };
    // Stores the row with its AutoHash. A duplicate (unique-key violation) is a result; any
    // other storage failure raises EDatabaseError.
    struct Codes
    {
        int baseType = -1;
        int relation = -1;
        int targetType = -1;
    };
    StoreResult StoreRecord(const RelationRecord& record, const Codes& codes);
    // The same with the record's AutoHash already computed.
    StoreResult StoreRecord(const RelationRecord& record, const Codes& codes, const QString& hash);
    // The same with the AutoHash as its 32 ASCII digits.
    StoreResult StoreRecord(const RelationRecord& record, const Codes& codes, QByteArrayView hash);
    // The import's record step in bulk: on the file engine StoreRecord; on a database server
    // the row is held (Held), or a Duplicate when a row held has its AutoHash, and goes in with
    // the others held at SendHeld.
    StoreResult HoldRecord(const RelationRecord& record, const Codes& codes, QByteArrayView hash);
    // Stores the rows held, in the order they were held; how many of them were refused as
    // duplicates. StoredRows counts the others. Raises EDatabaseError, the rows held dropped.
    int SendHeld();
    // Of the AutoHashes given, those the relation table holds (a few hundred looked up in one
    // statement, each by the unique index; given in AutoHash order, they go through it in one sweep).
    QSet<QString> HeldHashes(const QStringList& hashes);
    // Releases the prepared statements of the record step (before index changes).
    void FinishWriting();

    // ---- InsertRelation --------------------------------------------------------------------
    // A code of -1 means new: a type gets MaxSourceType + 1, a relation MaxRelationType + 1,
    // or one above the highest code in the table when another writer has gone further; a
    // type or relation another writer stored meanwhile under the same long name, or under the
    // short word its label gives, keeps its code.
    // True when the relation was stored, false when it already existed. Any other failure goes
    // to the message sink as "Unexpected error - %s", ending the caller's operation.
    bool InsertRelation(int baseTypeCode, const QString& baseTypeLong, const QString& baseName,
                        int relationCode, const QString& relationLong, int targetTypeCode,
                        const QString& targetTypeLong, const QString& targetName, const QString& description);
    // Seeds the counters with the highest codes in use.
    void SeedCounters();
    int MaxSourceType = 0;
    int MaxRelationType = 0;

    // The type and relation words TypeCodeOf and RelationCodeOf gave new rows, each once.
    const QStringList& NewWords() const { return m_newWords; }

    // Rows stored by StoreRecord since the last reset (the import's own count).
    int StoredRows() const { return m_storedRows; }
    void ResetStoredRows() { m_storedRows = 0; }

private:
    class RowWriter;
    class HashProbe;
    class BulkWriter;
    bool ensureTypeRow(int& code, const QString& longName); // true when it stored a row
    void loadMaps();
    // Reads the maps again when another connection has committed since they were read.
    void refreshMaps();

    TDM_BDE& m_dm;
    Engine& m_db;
    MessageSink* m_messages = nullptr;
    ImportCodeMaps m_maps;
    std::unique_ptr<RowWriter> m_writer;
    std::unique_ptr<HashProbe> m_probe;
    std::unique_ptr<BulkWriter> m_bulk;
    int m_storedRows = 0;
    QStringList m_newWords;
    qint64 m_mapsVersion = -1; // the engine's DataVersion when the maps were read
    int m_typeWidth = -1;      // of Types_LDB.Type_SName, read when first needed
    int m_relationWidth = -1;  // of Relations_LDB.Relation_SName
};
