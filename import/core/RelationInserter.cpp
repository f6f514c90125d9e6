/*
 * Turns relation records into rows of QuorvaneBaseDB and keeps the code tables Types_LDB and
 * Relations_LDB in step with them. An import asks TypeCodeOf and RelationCodeOf for the codes of a
 * record's words, then hands record, codes and hash to StoreRecord or HoldRecord; rows held for a
 * server count as stored when SendHeld has sent them. InsertRelation stores a single relation,
 * from codes or long names, with the type and relation rows it needs in the same transaction. Both
 * paths share the word maps, which are read again when the engine's data version has changed.
 * AutoHash identifies a record, and a key violation on insert is reported as a duplicate, not as
 * an error.
 */
#include "import/core/RelationInserter.h"

#include "base/Digest.h"
#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "store/BDE_Data.h"
#include "store/BatchTransaction.h"
#include "store/BulkRowWriter.h"
#include "store/Engine.h"
#include "store/InsertStatement.h"
#include "store/PreparedStatement.h"
#include "store/RepositorySchema.h"

#include <QCryptographicHash>
#include <QSqlRecord>

namespace {

// The parameter names match the entries of kColumns, which RowWriter uses to look up their
// positions; a column added or renamed here has to change there too.
const QString kInsertRow = QStringLiteral(
    "insert into QuorvaneBaseDB "
    "(AutoHash,Source_Type,Source_Name,Relation,Target_Type,Target_Name,Target_Descr) "
    "values (:AutoHash,:Source_Type,:Source_Name,:Relation,:Target_Type,:Target_Name,:Target_Descr)");

} // namespace

// The import stores a million rows through one prepared statement; preparing a statement
// per row would cost as much again as the inserts themselves.
class RelationInserter::RowWriter
{
public:
    explicit RowWriter(Engine& db) : m_statement(db, kInsertRow)
    {
        // The positions are resolved once, so that Insert binds by number and does no name lookup
        // per row.
        for (int i = 0; i < Columns; ++i)
            m_index[i] = m_statement.ParamIndex(QLatin1String(kColumns[i]));
    }

    // Raises EDatabaseError; a duplicate's message begins with "Key".
    void Insert(QByteArrayView hash, int sourceType, const QString& sourceName, int relation, int targetType,
                const QString& targetName, const QString& description)
    {
        // The m_index subscripts follow the order of kColumns: 0 is AutoHash, 6 is Target_Descr.
        m_statement.BindAscii(m_index[0], hash);
        m_statement.BindInt(m_index[1], sourceType);
        m_statement.BindText(m_index[2], sourceName);
        m_statement.BindInt(m_index[3], relation);
        m_statement.BindInt(m_index[4], targetType);
        m_statement.BindText(m_index[5], targetName);
        // An empty description is stored as NULL, as BulkWriter and InsertRelation do, so a row
        // looks the same whichever way it was stored. The explicit BindNull also matters because
        // the statement is reused from row to row.
        if (description.isEmpty())
            m_statement.BindNull(m_index[6]);
        else
            m_statement.BindText(m_index[6], description);
        m_statement.Exec();
    }

private:
    static constexpr int Columns = 7;
    static constexpr const char* kColumns[Columns] = {"AutoHash",    "Source_Type", "Source_Name", "Relation",
                                                      "Target_Type", "Target_Name", "Target_Descr"};
    InsertStatement m_statement;
    int m_index[Columns];
};

// The rows of the import on a database server, held and sent many at a time.
class RelationInserter::BulkWriter
{
public:
    explicit BulkWriter(Engine& db)
        : m_writer(db, QLatin1String(Schema::QuorvaneBaseDB),
                   {QStringLiteral("AutoHash"), QStringLiteral("Source_Type"), QStringLiteral("Source_Name"),
                    QStringLiteral("Relation"), QStringLiteral("Target_Type"), QStringLiteral("Target_Name"),
                    QStringLiteral("Target_Descr")},
                   QStringLiteral("AutoHash"))
    {
    }

    // Takes one row and passes on the writer's verdict; HoldRecord reads Refused as a duplicate.
    // The numbers bound below are positions in the column list given to the constructor, so both
    // must keep the same order.
    BulkRowWriter::Result Add(QByteArrayView hash, int sourceType, const QString& sourceName, int relation,
                              int targetType, const QString& targetName, const QString& description)
    {
        m_writer.BindAscii(0, hash);
        m_writer.BindInt(1, sourceType);
        m_writer.BindText(2, sourceName);
        m_writer.BindInt(3, relation);
        m_writer.BindInt(4, targetType);
        m_writer.BindText(5, targetName);
        if (description.isEmpty())
            m_writer.BindNull(6);
        else
            m_writer.BindText(6, description);
        return m_writer.Add();
    }
    int HeldRows() const { return m_writer.HeldRows(); }
    int Send() { return m_writer.Send(); }

private:
    BulkRowWriter m_writer;
};

// Looks AutoHashes up a group at a time: one statement per group instead of one per row.
class RelationInserter::HashProbe
{
public:
    // The number of parameters in the prepared statement. It is fixed, so one statement serves
    // every group, whatever the number of hashes asked for.
    static constexpr int Group = 500;

    explicit HashProbe(Engine& db) : m_statement(db, statement()) {}

    // Adds to held those of the given hashes that the table contains; the set is not cleared
    // first. An empty list runs no query.
    void Find(const QStringList& hashes, QSet<QString>& held)
    {
        // With 1203 hashes the groups start at 0, 500 and 1000. In the last one n is 203, so
        // parameters 203 to 499 all get the hash at index 1202. Repeating a value inside "in
        // (...)" does not change which rows match, whereas an unset parameter would leave the
        // statement incomplete.
        for (qsizetype first = 0; first < hashes.size(); first += Group) {
            const qsizetype n = qMin<qsizetype>(Group, hashes.size() - first);
            // A short last group repeats its last hash.
            for (int i = 0; i < Group; ++i)
                m_statement.SetParam(i, hashes.at(first + qMin<qsizetype>(i, n - 1)));
            m_statement.Select();
            while (m_statement.Next())
                held.insert(m_statement.Value(0).toString());
        }
    }

private:
    // Builds the select with the parameters :h0 to :h499. It is static because the constructor
    // calls it to initialise m_statement, before the object is complete.
    static QString statement()
    {
        QStringList params;
        for (int i = 0; i < Group; ++i)
            params.append(QStringLiteral(":h%1").arg(i));
        return QStringLiteral("select AutoHash from QuorvaneBaseDB where AutoHash in (%1)")
            .arg(params.join(QLatin1Char(',')));
    }

    PreparedStatement m_statement;
};

RelationInserter::RelationInserter(TDM_BDE& dm) : m_dm(dm), m_db(dm.ParadoxDB()) {}

RelationInserter::~RelationInserter() = default;

// The key of a record: its five words joined in this order, with nothing between them. The
// description takes no part, so two records that differ only in their description are duplicates.
// The words are hashed, not their codes, so the key does not depend on how codes were handed out.
QString RelationInserter::AutoHash(const QString& baseType, const QString& baseName, const QString& relation,
                                   const QString& targetType, const QString& targetName)
{
    return Md5Hex(baseType + baseName + relation + targetType + targetName);
}

// The same five words in the same order as AutoHash, but as the 16 raw bytes of the MD5 instead of
// text. A change to the order or the set of words has to be made in both.
QByteArray RelationInserter::AutoHashDigest(const QString& baseType, const QString& baseName,
                                            const QString& relation, const QString& targetType,
                                            const QString& targetName)
{
    return QCryptographicHash::hash((baseType + baseName + relation + targetType + targetName).toUtf8(),
                                    QCryptographicHash::Md5);
}

// Recognises a duplicate by the start of the error text, so it relies on the engine wording a key
// violation that way. An error that does not match is rethrown or reported by the callers.
bool RelationInserter::IsKeyViolation(const QString& message)
{
    return StartsWithText(QStringLiteral("Key"), message);
}

void RelationInserter::LoadMaps()
{
    // The prepared statements are let go before the tables are read. refreshMaps calls loadMaps
    // directly instead, so that a reload in the middle of an import keeps the writers.
    FinishWriting();
    loadMaps();
}

void RelationInserter::loadMaps()
{
    // Asked first: a commit of another writer while the tables are read shows at the next
    // question, and the maps are read once more then.
    m_mapsVersion = m_db.DataVersion();
    m_maps.Clear();
    for (const QSqlRecord& r :
         m_db.SelectAll(QStringLiteral("select Type_Code, Type_SName from Types_LDB order by Type_Code"))) {
        m_maps.types.Add(r.value(1).toString(), r.value(0).toInt());
    }
    // Relations_LDB has a row for each base type a relation is used with, so one relation can
    // appear several times; distinct reduces them to one per code and word. The second query
    // collects the base types themselves.
    for (const QSqlRecord& r :
         m_db.SelectAll(QStringLiteral("Select distinct Relation_Code, Relation_SName from Relations_LDB"))) {
        m_maps.relations.Add(r.value(1).toString(), r.value(0).toInt());
    }
    for (const QSqlRecord& r : m_db.SelectAll(
             QStringLiteral("Select distinct Relation_SName, Relation_Type_Code from Relations_LDB"))) {
        m_maps.AddRelationType(r.value(0).toString(), r.value(1).toInt());
    }
}

// Costs one version question when nothing has changed. The callers ask it after opening their
// write transaction, so that the maps they go on to use cannot be overtaken by another writer.
void RelationInserter::refreshMaps()
{
    if (m_db.DataVersion() != m_mapsVersion)
        loadMaps();
}

int RelationInserter::TypeWordWidth()
{
    // A negative width means not read yet. It is kept from then on, so the schema is not asked for
    // every word.
    if (m_typeWidth < 0)
        m_typeWidth =
            m_db.CharWidth(QLatin1String(Schema::Types_LDB), QLatin1String(Schema::Col::Type_SName));
    return m_typeWidth;
}

int RelationInserter::RelationWordWidth()
{
    if (m_relationWidth < 0)
        m_relationWidth =
            m_db.CharWidth(QLatin1String(Schema::Relations_LDB), QLatin1String(Schema::Col::Relation_SName));
    return m_relationWidth;
}

// Cuts a word to the width of its column, so that the maps are searched with the same text the
// table holds. With a width of 10, a word of 14 characters is fitted and one of 10 is returned
// unchanged; a width of 0 sets no limit.
QString RelationInserter::TypeWord(const QString& word)
{
    const int width = TypeWordWidth();
    return width > 0 && word.size() > width ? Engine::FitText(word, width) : word;
}

QString RelationInserter::RelationWord(const QString& word)
{
    const int width = RelationWordWidth();
    return width > 0 && word.size() > width ? Engine::FitText(word, width) : word;
}

// Returns the code of a type word, storing the word first if it is new. The usual case is answered
// from the map without a transaction. Two long words that are cut to the same text share one code.
int RelationInserter::TypeCodeOf(const QString& fullWord)
{
    const QString word = TypeWord(fullWord);
    const int known = m_maps.types.CodeOf(word);
    if (known >= 0)
        return known;
    // A word new to the maps may have been stored by another writer since they were read.
    // Under the write lock the table cannot change until the new row is committed, so the
    // word is looked up again and the next code taken from the table as it stands.
    BatchTransaction write(m_db);
    refreshMaps();
    const int stored = m_maps.types.CodeOf(word);
    // Another writer stored the word in the meantime. Nothing was written here, so the transaction
    // is left without a commit.
    if (stored >= 0)
        return stored;
    const int code = m_maps.types.NextCode();
    m_maps.types.Add(word, code);
    // The long name gets the uncut word, as an import knows no better name at this point.
    m_db.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) "
                             "values (:Type_Code, :Type_SName, :Type_LName)"),
              {{QStringLiteral("Type_Code"), code},
               {QStringLiteral("Type_SName"), word},
               {QStringLiteral("Type_LName"), fullWord}});
    write.Commit();
    // Words this import introduced are collected once each, and only after their row was
    // committed.
    if (!m_newWords.contains(word))
        m_newWords.append(word);
    return code;
}

// Works as TypeCodeOf does, except that a relation is complete only together with the base type it
// is used with. A known word with a new base type keeps its code and gets one more row: if a
// relation has code 7 for type 3 and now comes with type 5, the row (7, 5) is added.
int RelationInserter::RelationCodeOf(const QString& fullWord, int baseTypeCode)
{
    const QString word = RelationWord(fullWord);
    int code = m_maps.relations.CodeOf(word);
    // Both tests are needed: the word alone may be known while its row for this base type does not
    // exist.
    if (code >= 0 && m_maps.HasRelationType(word, baseTypeCode))
        return code;
    // As for a type word: looked up again under the write lock.
    BatchTransaction write(m_db);
    refreshMaps();
    code = m_maps.relations.CodeOf(word);
    if (code >= 0 && m_maps.HasRelationType(word, baseTypeCode))
        return code;
    // Remembered before code is overwritten, because a further base type for a known word must not
    // be listed among the new words.
    const bool newWord = code < 0;
    if (newWord) {
        code = m_maps.relations.NextCode();
        m_maps.relations.Add(word, code);
    }
    m_maps.AddRelationType(word, baseTypeCode);
    m_db.Exec(QStringLiteral("insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                             "Relation_LName) values (:Relation_Code, :Relation_Type_Code, :Relation_SName, "
                             ":Relation_LName)"),
              {{QStringLiteral("Relation_Code"), code},
               {QStringLiteral("Relation_Type_Code"), baseTypeCode},
               {QStringLiteral("Relation_SName"), word},
               {QStringLiteral("Relation_LName"), fullWord}});
    write.Commit();
    if (newWord && !m_newWords.contains(word))
        m_newWords.append(word);
    return code;
}

RelationInserter::StoreResult RelationInserter::StoreRecord(const RelationRecord& record, const Codes& codes)
{
    return StoreRecord(
        record, codes,
        AutoHash(record.baseType, record.baseName, record.relation, record.targetType, record.targetName));
}

RelationInserter::StoreResult RelationInserter::StoreRecord(const RelationRecord& record, const Codes& codes,
                                                            const QString& hash)
{
    // The Latin-1 copy is a temporary that lives until this statement ends, so the view stays
    // valid during the call but must not be kept beyond it.
    return StoreRecord(record, codes, QByteArrayView(hash.toLatin1()));
}

RelationInserter::StoreResult RelationInserter::StoreRecord(const RelationRecord& record, const Codes& codes,
                                                            QByteArrayView hash)
{
    // Prepared at the first row and then kept until FinishWriting, which can be called at any
    // time: the next row prepares a new one.
    if (!m_writer)
        m_writer = std::make_unique<RowWriter>(m_db);
    try {
        m_writer->Insert(hash, codes.baseType, record.baseName, codes.relation, codes.targetType,
                         record.targetName, record.description);
    } catch (const EDatabaseError& e) {
        // A duplicate is an ordinary outcome and leaves m_storedRows as it was. Other database
        // errors go on to the caller.
        if (IsKeyViolation(e.message()))
            return StoreResult::Duplicate;
        throw;
    }
    ++m_storedRows;
    return StoreResult::Stored;
}

RelationInserter::StoreResult RelationInserter::HoldRecord(const RelationRecord& record, const Codes& codes,
                                                           QByteArrayView hash)
{
    // An engine that is not a server stores the row at once, so the result is Stored or Duplicate
    // and never Held. Callers must handle all three.
    if (!m_db.IsServer())
        return StoreRecord(record, codes, hash);
    if (!m_bulk)
        m_bulk = std::make_unique<BulkWriter>(m_db);
    // A held row is not yet counted in m_storedRows, and may still turn out to be a duplicate when
    // it is sent; SendHeld settles both.
    return m_bulk->Add(hash, codes.baseType, record.baseName, codes.relation, codes.targetType,
                       record.targetName, record.description) == BulkRowWriter::Result::Refused
               ? StoreResult::Duplicate
               : StoreResult::Held;
}

// Sends the rows held and returns how many were refused. The count is taken before sending, to
// work out what was stored: 300 held and 4 refused add 296 to m_storedRows and return 4.
int RelationInserter::SendHeld()
{
    if (!m_bulk || m_bulk->HeldRows() == 0)
        return 0;
    const int held = m_bulk->HeldRows();
    const int refused = m_bulk->Send();
    m_storedRows += held - refused;
    return refused;
}

// Tells which of the hashes the table already has, so that a whole chunk can be checked before its
// rows are stored. Rows still held in the bulk writer are not in the table and so are not
// reported.
QSet<QString> RelationInserter::HeldHashes(const QStringList& hashes)
{
    QSet<QString> held;
    if (hashes.isEmpty())
        return held;
    if (!m_probe)
        m_probe = std::make_unique<HashProbe>(m_db);
    m_probe->Find(hashes, held);
    return held;
}

// Drops the prepared statements; each is made again when next needed. It does not call SendHeld,
// so rows still held here are not added to m_storedRows.
void RelationInserter::FinishWriting()
{
    m_writer.reset();
    m_probe.reset();
    m_bulk.reset();
}

void RelationInserter::SeedCounters()
{
    // The maximum of an empty table is NULL, which toInt turns into 0, so the first code handed
    // out is 1.
    MaxSourceType = m_db.SelectValue(QStringLiteral("select max(Type_Code) from Types_LDB")).toInt();
    MaxRelationType =
        m_db.SelectValue(QStringLiteral("select max(Relation_Code) from Relations_LDB")).toInt();
}

// Makes sure a type has a row and sets code when it came in as -1. True means that a row was
// inserted, false that one was found. It expects the caller's write transaction, which keeps the
// code it picks from being taken by another writer.
bool RelationInserter::ensureTypeRow(int& code, const QString& longName)
{
    // A known code is accepted if its long name has a row. If not, the insert below stores the
    // type under the code that was given.
    if (code >= 0 &&
        m_db.SelectValue(QStringLiteral("select count(*) from Types_LDB where Type_LName = :Type_LName"),
                         {{QStringLiteral("Type_LName"), longName}})
                .toInt() > 0)
        return false;
    const QString shortName = TypeWord(m_dm.LabelTypeShort(longName));
    // An empty short name is passed as NULL. A comparison with NULL is not true in SQL, so then
    // the long name alone decides; otherwise rows with empty short names could match. Where both
    // conditions find rows, the sort puts the exact long name first, then the lowest code.
    if (code == -1) {
        // Another program may have stored the type since its window was filled, or taken the
        // next code: both are seen here, under the write lock of InsertRelation. An import
        // stores a new word as its own long name until its label step, so the label's short
        // word finds that row too.
        const QVariant stored = m_db.SelectValue(
            QStringLiteral(
                "select Type_Code from Types_LDB where Type_LName = :Type_LName "
                "or upper(Type_SName) = upper(:Type_SName) "
                "order by case when Type_LName = :Type_LName then 0 else 1 end, Type_Code limit 1"),
            {{QStringLiteral("Type_LName"), longName},
             {QStringLiteral("Type_SName"), shortName.isEmpty() ? QVariant() : QVariant(shortName)}});
        if (stored.isValid() && !stored.isNull()) {
            code = stored.toInt();
            return false;
        }
        // Takes the higher of the counter and the table, then adds one: with the counter at 12 and
        // the table at 15 the new code is 16. The counter by itself would miss codes stored by
        // imports or other programs.
        MaxSourceType = qMax(
            MaxSourceType, m_db.SelectValue(QStringLiteral("select max(Type_Code) from Types_LDB")).toInt());
        code = ++MaxSourceType;
    }
    m_db.Exec(QStringLiteral("insert into Types_LDB (Type_Code, Type_SName, Type_LName) "
                             "values (:Type_Code, :Type_SName, :Type_LName)"),
              {{QStringLiteral("Type_Code"), code},
               {QStringLiteral("Type_SName"), shortName},
               {QStringLiteral("Type_LName"), longName}});
    // The import's maps learn of the row as well, since TypeCodeOf takes its next code and looks
    // up its words there.
    m_maps.types.NoteCode(code);
    if (!shortName.isEmpty())
        m_maps.types.Add(shortName, code);
    return true;
}

// Stores one relation and returns true, or returns false if the repository already has it. A code
// of -1 means that the type or relation is known by its long name only. A database failure other
// than a duplicate is shown through the message sink, if there is one, and raised again as
// EQuorvaneError.
bool RelationInserter::InsertRelation(int baseTypeCode, const QString& baseTypeLong, const QString& baseName,
                                      int relationCode, const QString& relationLong, int targetTypeCode,
                                      const QString& targetTypeLong, const QString& targetName,
                                      const QString& description)
{
    // LabelRelation reads the open label table.
    const bool labelsWereOpen = m_dm.TableRelation_Code->Active();
    try {
        // The table is opened only if it was closed, and each return and the handler below put it
        // back as it was found.
        if (!labelsWereOpen)
            m_dm.TableRelation_Code->Open();
        // The lookups and the rows stored go in one write transaction: no other writer can
        // store the same type or take the same code in between. A failure undoes what was
        // posted.
        BatchTransaction write(m_db);
        // The hash is built from short words, so each is fetched by code where there is one, and
        // from the label of the long name otherwise. This comes before any new code is chosen,
        // because a duplicate must not leave new type or relation rows behind.
        const QString baseShort =
            baseTypeCode >= 0 ? m_dm.TypeShortName(baseTypeCode) : m_dm.LabelTypeShort(baseTypeLong);
        const QString relationShort =
            relationCode >= 0 ? m_dm.RelationShortName(relationCode) : m_dm.LabelRelation(relationLong).first;
        const QString targetShort =
            targetTypeCode >= 0 ? m_dm.TypeShortName(targetTypeCode) : m_dm.LabelTypeShort(targetTypeLong);
        const QString hash = AutoHash(baseShort, baseName, relationShort, targetShort, targetName);

        if (m_db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB where AutoHash = :AutoHash"),
                             {{QStringLiteral("AutoHash"), hash}})
                .toInt() > 0) {
            if (!labelsWereOpen)
                m_dm.TableRelation_Code->Close();
            return false;
        }

        // Both ends of one new type share its row.
        if (ensureTypeRow(baseTypeCode, baseTypeLong) && baseTypeLong == targetTypeLong)
            targetTypeCode = baseTypeCode;
        // The types come before the relation because the relation's row and the record itself both
        // carry the codes settled here.
        ensureTypeRow(targetTypeCode, targetTypeLong);

        // As for the types, the label's short word finds a row an import stored before its
        // label step; a long name without a label is looked up by itself.
        const bool labelled =
            relationCode >= 0 || m_dm.TableRelation_Code->Locate({QString::fromLatin1(Schema::Col::rel_long)},
                                                                 {relationLong.trimmed()});
        // Without a label the short name is NULL, so the comparison on Relation_SName matches
        // nothing and the long name alone is used, in both queries below.
        const QVariantMap relationNames{{QStringLiteral("Relation_LName"), relationLong},
                                        {QStringLiteral("Relation_SName"),
                                         labelled ? QVariant(RelationWord(relationShort)) : QVariant()}};
        if (relationCode == -1) {
            const QVariant stored = m_db.SelectValue(
                QStringLiteral(
                    "select Relation_Code from Relations_LDB where Relation_LName = :Relation_LName "
                    "or upper(Relation_SName) = upper(:Relation_SName) order by case when "
                    "Relation_LName = :Relation_LName then 0 else 1 end, Relation_Code limit 1"),
                relationNames);
            if (stored.isValid() && !stored.isNull())
                relationCode = stored.toInt();
        }
        // Asked even when a code was given: a relation whose names have no row yet is then stored
        // under that code.
        const bool relationKnown =
            relationCode >= 0 &&
            m_db.SelectValue(
                    QStringLiteral("select count(*) from Relations_LDB where Relation_LName = "
                                   ":Relation_LName or upper(Relation_SName) = upper(:Relation_SName)"),
                    relationNames)
                    .toInt() > 0;
        // The new row already carries this base type, so the check for the pair after the record's
        // insert finds it and adds nothing.
        if (!relationKnown) {
            if (relationCode == -1) {
                MaxRelationType = qMax(
                    MaxRelationType,
                    m_db.SelectValue(QStringLiteral("select max(Relation_Code) from Relations_LDB")).toInt());
                relationCode = ++MaxRelationType;
            }
            const auto label = m_dm.LabelRelation(relationLong);
            m_db.Exec(QStringLiteral(
                          "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                          "Relation_LName, Relation_LName_Rev) values (:Relation_Code, "
                          ":Relation_Type_Code, :Relation_SName, :Relation_LName, :Relation_LName_Rev)"),
                      {{QStringLiteral("Relation_Code"), relationCode},
                       {QStringLiteral("Relation_Type_Code"), baseTypeCode},
                       {QStringLiteral("Relation_SName"), label.first},
                       {QStringLiteral("Relation_LName"), relationLong},
                       {QStringLiteral("Relation_LName_Rev"), label.second}});
            m_maps.relations.NoteCode(relationCode);
            m_maps.relations.Add(RelationWord(label.first), relationCode);
            m_maps.AddRelationType(RelationWord(label.first), baseTypeCode);
        }

        // A key violation here ends in the handler, which returns false; the type and relation
        // rows of this call are undone along with it.
        m_db.Exec(
            QStringLiteral("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                           "Target_Type, Target_Name, Target_Descr) values (:AutoHash, :Source_Type, "
                           ":Source_Name, :Relation, :Target_Type, :Target_Name, :Target_Descr)"),
            {{QStringLiteral("AutoHash"), hash},
             {QStringLiteral("Source_Type"), baseTypeCode},
             {QStringLiteral("Source_Name"), baseName},
             {QStringLiteral("Relation"), relationCode},
             {QStringLiteral("Target_Type"), targetTypeCode},
             {QStringLiteral("Target_Name"), targetName},
             {QStringLiteral("Target_Descr"),
              description.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(description)}});

        // Every base type a relation is used with has its own Relations_LDB row. The names
        // come from a row the relation already has: the cached lookups do not know a relation
        // made earlier in this session.
        const QVariantMap pair{{QStringLiteral("Relation_Code"), relationCode},
                               {QStringLiteral("Relation_Type_Code"), baseTypeCode}};
        // Reached with a count of 0 when the relation was known but not yet used with this base
        // type. The new row repeats the names of an existing one and differs in
        // Relation_Type_Code.
        if (m_db.SelectValue(
                    QStringLiteral("select count(*) from Relations_LDB where Relation_Code = :Relation_Code "
                                   "and Relation_Type_Code = :Relation_Type_Code"),
                    pair)
                .toInt() == 0) {
            const QList<QSqlRecord> names = m_db.SelectAll(
                QStringLiteral("select Relation_SName, Relation_LName, Relation_LName_Rev from Relations_LDB "
                               "where Relation_Code = :Relation_Code"),
                {{QStringLiteral("Relation_Code"), relationCode}});
            QString sname, lname, rev;
            if (!names.isEmpty()) {
                sname = names.first().value(0).toString();
                lname = names.first().value(1).toString();
                rev = names.first().value(2).toString();
            } else {
                // No row has this code, so the names come from the data module's lookups.
                sname = m_dm.RelationShortName(relationCode);
                lname = m_dm.RelationLongName(relationCode);
                rev = m_dm.RelationReverseName(relationCode);
            }
            QVariantMap row = pair;
            row.insert(QStringLiteral("Relation_SName"), sname);
            row.insert(QStringLiteral("Relation_LName"), lname);
            row.insert(QStringLiteral("Relation_LName_Rev"), rev);
            m_db.Exec(QStringLiteral(
                          "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                          "Relation_LName, Relation_LName_Rev) values (:Relation_Code, "
                          ":Relation_Type_Code, :Relation_SName, :Relation_LName, :Relation_LName_Rev)"),
                      row);
            m_maps.AddRelationType(sname, baseTypeCode);
        }
        // Up to here nothing is permanent; the commit makes the record and its code rows visible
        // to other writers together.
        write.Commit();
        if (!labelsWereOpen)
            m_dm.TableRelation_Code->Close();
        return true;
    } catch (const EDatabaseError& e) {
        // The transaction object was destroyed on leaving the try block, so the rows are already
        // undone when the label table is closed here.
        if (!labelsWereOpen && m_dm.TableRelation_Code->Active())
            m_dm.TableRelation_Code->Close();
        if (IsKeyViolation(e.message()))
            return false;
        // A repository another writer holds is no surprise: its message says who holds it.
        const QString text = dynamic_cast<const ERepositoryBusy*>(&e)
                                 ? e.message()
                                 : QStringLiteral("Unexpected error - %1").arg(e.message());
        if (m_messages)
            m_messages->ShowError(text, false);
        throw EQuorvaneError(text);
    }
}
