#pragma once

#include "store/Engine.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class LazyTableModel;
class MessageSink;

// The data module: owns the one connection to the current repository ("_PDB"), prepares the
// session directories, opens and upgrades a repository, holds the tables and queries that
// several windows share, caches the name lookups that turn codes into names, keeps the two
// library directories and starts external programs. It reaches no window: messages go to the
// message sink and the dialog seam, library captions go out as signals.
class TDM_BDE : public QObject
{
    Q_OBJECT

public:
    explicit TDM_BDE(QObject* parent = nullptr);
    ~TDM_BDE() override; // removes the private session directory when it is empty

    // Where ShowFatal goes (the main window's status bar). Without one, a fatal message is
    // raised as EQuorvaneError.
    void SetMessageSink(MessageSink* sink) { m_messages = sink; }
    MessageSink* Messages() const { return m_messages; }

    // ---- Connection ------------------------------------------------------------------------
    Engine& ParadoxDB() { return *m_db; }
    // The connection's directory (its PATH).
    QString DatabasePath() const { return m_db->Path(); }
    void SetDatabasePath(const QString& directory) { m_db->SetPath(directory); }

    // Session directories. Empty location: nothing; "*": the engine's default; other: the
    // net-file directory, created with its parents. Then the private directory. Fatal
    // messages: "Session already active, cannot change NetFiledir", "Could not create Paradox
    // Netfiledir at " + dir, "Could not create ParadoxPrivateDir at " + dir.
    void ConfigureSession(const QString& location);
    bool SessionActive() const { return m_sessionActive; }
    QString NetFileDir;
    QString PrivateDir() const { return m_privateDir; }

    // Opens the repository of the command-line directory (when UseCommandLineDatabase) or of
    // the remembered "DBPath", upgrading it. False after an "Error: " box or a failed upgrade.
    bool OpenRepository();
    // Opens the repository in directory, neither reading nor writing "DBPath". False after
    // the one "Error: " box naming the file (a missing file included) or a failed upgrade.
    bool OpenRepositoryIn(const QString& directory);
    // The last open failed after its message was shown (a box, not a missing file).
    bool OpenFailureShown() const { return m_openFailureShown; }
    bool UseCommandLineDatabase = false;
    QString CommandLineDatabaseDir;

    // Cached version ("Unavailable" when it cannot be read); raising only; the upgrade steps
    // ("Failed to apply patch \r\nDue to " box, then ESilentAbort).
    QString GetDatabaseVersion();
    void SetDatabaseVersion(const QString& version);
    void UpgradeRepository();
    QString DatabaseVersion;

    // ---- Lookups ---------------------------------------------------------------------------
    // Code -> name, empty when no row has it. Code -1 (name empty) reloads the list.
    QString TypeLongName(int code);
    QString TypeShortName(int code);                 // also sets SrcTypeCode, drops the cached SourceLib
    QString LabelTypeShort(const QString& longName); // trimmed type_long -> type_short
    QString RelationLongName(int code);
    QString RelationShortName(int code); // also sets IsatRelationCode, drops the cached CommentLib
    QString RelationReverseName(int code);
    // (rel_short, rev_rel_long) of the TableRelation_Code row whose rel_long equals the trimmed
    // long name, or ("???", "??? by"). The caller has TableRelation_Code open.
    QPair<QString, QString> LabelRelation(const QString& longName);
    // Calls every lookup with its reload argument (the show processing after an open).
    void ReloadLookups();
    int SrcTypeCode = -1;
    int IsatRelationCode = -1;

    // ---- Libraries -------------------------------------------------------------------------
    QString GetSourceLib();
    void SetSourceLib(const QString& path);
    QString GetCommentLib();
    void SetCommentLib(const QString& path);
    QString SourceLib;
    QString CommentLib;

    // Starts command + " " + arguments as a new process in directory (no shell; the command
    // line is split into program and arguments). True when it started.
    bool StartProgram(const QString& command, const QString& arguments, const QString& directory);

    // ---- Shared state ----------------------------------------------------------------------
    QString ExeDir; // the program's directory with a trailing separator
    QString DefaultDatabaseDir;
    QStringList PendingImportFiles;
    QString SavedIndexName;

    // ---- Shared tables (on _PDB) -----------------------------------------------------------
    Table* TableQuorvaneBaseDB; // "QuorvaneBaseDB.DB", index Source_Name_I
    Table* TableTypes_LDB;      // "Types_LDB.DB", by Type_Code
    Table* TableRelations_LDB;  // "Relations_LDB.DB", by Relation_Code
    Table* TablType_Code;       // "Type_Code.DB", by type_short
    Table* TableRelation_Code;  // "Relation_Code.DB", by rel_short
    Table* TableDBVersion;      // "DBVersion.DB", only to test that it exists
    // Opens the three main tables (relations, types, relation kinds).
    void OpenMainTables();
    void CloseTables();

    // The relation grid: the relation table in its order and filter, with the display lookups
    // l_Source_Type, l_Target_Type and l_Relation.
    LazyTableModel* ModelQuorvaneBaseDB();

    // ---- Shared queries (on _PDB) ----------------------------------------------------------
    Query* QueryWork;                 // scratch: set, use, close; never kept open across a lookup
    Query* QBaseDB_L1;                // base-name list (Source_Name)
    Query* QBaseDB_L2;                // relation list, linked to QBaseDB_L1 (parameter Source_Name)
    Query* QBaseDB_L5;                // forward rows of an entity; with l_Source_Type, l_Target_Type
    Query* QBaseDB_L6;                // distinct forward relations of an entity
    Query* QBaseDB_L5_Rev;            // backward rows; with l_Source_Type, l_Target_Type
    Query* QBaseDB_L6_Rev;            // distinct backward relations
    Query* QBaseDB_AllEntitiesBase;   // Entity_Name
    Query* QBaseDB_AllEntitiesTarget; // Entity_Name
    Query* QBaseDB_AllEntitiesDescr;  // fixed statement, parameters target_type, target_name
    // Grid models of the list queries, paged by their first column.
    LazyTableModel* ModelBaseDB_L1();
    LazyTableModel* ModelAllEntitiesBase();
    LazyTableModel* ModelAllEntitiesTarget();

    // Closes every shared query and table and the connection.
    void CloseAll();

signals:
    // Captions for the main window's actions ActGetSourcelib and ActGetCommentlib.
    void SourceLibCaptionChanged(const QString& caption);
    void CommentLibCaptionChanged(const QString& caption);
    // After QBaseDB_L1 moved while QBaseDB_L2 is open: "Number of relations for %s is %d" with
    // the new base name and QBaseDB_L2's row count (the root selection window shows it).
    void BaseRelationCountChanged(const QString& info);
    // After OpenRepository succeeded / before the connection is closed.
    void RepositoryOpened(const QString& directory);
    void RepositoryClosing();

private:
    enum class OpenOutcome
    {
        Opened,
        Missing,
        Failed
    };
    OpenOutcome openIn(const QString& directory, bool missingIsFailure);
    struct LookupList;
    QString lookup(LookupList& list, const QString& key, bool reload);
    void loadLookup(LookupList& list);
    [[noreturn]] void fatal(const QString& text);
    void setLib(QString& cache, const QString& column, const QString& path);
    QString getLib(QString& cache, const QString& column);
    void emitCaption(const QString& column);

    std::unique_ptr<Engine> m_db;
    MessageSink* m_messages = nullptr;
    bool m_sessionActive = false;
    bool m_openFailureShown = false;
    QString m_privateDir;
    std::unique_ptr<LookupList> m_typeLong, m_typeShort, m_labelTypeShort, m_relLong, m_relShort, m_relRev;
    LazyTableModel* m_modelBaseDB = nullptr;
};

// The display captions of the library actions.
QString SourceLibCaption(const QString& directory);
QString CommentLibCaption(const QString& directory);
