/*
 * Holds the repository connection together with the tables, queries and name lists that work on
 * it. Opening closes what was open, sets the path, opens the engine and runs the pending upgrade
 * steps, and only then announces the repository. Names are read list by list into memory at first
 * use, and a list is read again when an unknown code meets a changed DataVersion. Upgrades,
 * lookups and library paths share the one statement QueryWork, so code that uses it closes it
 * before giving it new SQL and must not rely on its rows after calling into another user of it.
 */
#include "store/BDE_Data.h"

#include "base/Dialogs.h"
#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

// One name list, filled by a select whose first column is the key and whose second is the value.
// entries keeps repeated keys, while first answers the lookups. The two callbacks let a list
// derive further state as it is read, and version tells lookup() whether a miss is worth another
// read.
struct TDM_BDE::LookupList
{
    QString sql;
    std::function<void(const QString& key, const QString& value)> onRow; // while loading
    std::function<void()> onLoad;                                        // before loading
    bool loaded = false;
    qint64 version = -1;                    // the engine's DataVersion when it was loaded
    QList<QPair<QString, QString>> entries; // key=value, in the order read
    QHash<QString, QString> first;          // lower key -> value of its first entry
};

namespace {
// A NULL field and an empty one both come out as an empty string.
QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

QString SourceLibCaption(const QString& directory)
{
    QString caption = QStringLiteral("Define \"Source\"  library");
    if (!directory.isEmpty())
        caption += QStringLiteral(" - ") + directory;
    return caption;
}

QString CommentLibCaption(const QString& directory)
{
    QString caption = QStringLiteral("Define \"Comment\"  library");
    if (!directory.isEmpty())
        caption += QStringLiteral(" - ") + directory;
    return caption;
}

TDM_BDE::TDM_BDE(QObject* parent) : QObject(parent), m_db(std::make_unique<Engine>(QStringLiteral("_PDB")))
{
    // Before anything was chosen or remembered the connection has no directory, so that the
    // first open fails and the first-run creation follows. (A fixed directory that merely
    // does not exist could be made by someone else, who would then hand us a repository.)
    TableQuorvaneBaseDB = new Table(*m_db, QStringLiteral("QuorvaneBaseDB.DB"), this);
    TableQuorvaneBaseDB->SetIndexName(QString::fromLatin1(Schema::Source_Name_I));
    TableTypes_LDB = new Table(*m_db, QStringLiteral("Types_LDB.DB"), this);
    TableTypes_LDB->SetIndexFieldNames(QString::fromLatin1(Schema::Col::Type_Code));
    TableRelations_LDB = new Table(*m_db, QStringLiteral("Relations_LDB.DB"), this);
    TableRelations_LDB->SetIndexFieldNames(QString::fromLatin1(Schema::Col::Relation_Code));
    TablType_Code = new Table(*m_db, QStringLiteral("Type_Code.DB"), this);
    TablType_Code->SetIndexFieldNames(QString::fromLatin1(Schema::Col::type_short));
    TableRelation_Code = new Table(*m_db, QStringLiteral("Relation_Code.DB"), this);
    TableRelation_Code->SetIndexFieldNames(QString::fromLatin1(Schema::Col::rel_short));
    TableDBVersion = new Table(*m_db, QStringLiteral("DBVersion.DB"), this);

    QueryWork = new Query(*m_db, this);
    QBaseDB_L1 = new Query(*m_db, this);
    QBaseDB_L2 = new Query(*m_db, this);
    QBaseDB_L2->SetMaster(QBaseDB_L1); // connected first: it has run again when the count below is read
    // Runs when the current row of QBaseDB_L1 changes; the count is that of its detail query,
    // QBaseDB_L2. HasField covers the case that QBaseDB_L1 holds a statement that does not select
    // Source_Name.
    connect(QBaseDB_L1, &Query::AfterScroll, this, [this] {
        if (QBaseDB_L2->Active() && QBaseDB_L1->HasField(QString::fromLatin1(Schema::Col::Source_Name)))
            emit BaseRelationCountChanged(
                QStringLiteral("Number of relations for %1 is %2")
                    .arg(QBaseDB_L1->AsString(QString::fromLatin1(Schema::Col::Source_Name)),
                         QString::number(QBaseDB_L2->RecordCount())));
    });
    QBaseDB_L5 = new Query(*m_db, this);
    QBaseDB_L6 = new Query(*m_db, this);
    QBaseDB_L5_Rev = new Query(*m_db, this);
    QBaseDB_L6_Rev = new Query(*m_db, this);
    QBaseDB_AllEntitiesBase = new Query(*m_db, this);
    QBaseDB_AllEntitiesTarget = new Query(*m_db, this);
    QBaseDB_AllEntitiesDescr = new Query(*m_db, this);
    // The only query whose statement is fixed here. Both parameters need values before it is
    // opened.
    QBaseDB_AllEntitiesDescr->SetSQL(
        QStringLiteral("select target_descr from quorvanebasedb where target_type = :target_type and "
                       "target_name =  :target_name"));

    // The long names are calculated per record from the cached type list, so the statements given
    // to these two queries need no join with types_ldb.
    for (Query* q : {QBaseDB_L5, QBaseDB_L5_Rev}) {
        q->AddCalcField(QString::fromLatin1(Schema::Col::l_Source_Type), [this](const QSqlRecord& r) {
            return TypeLongName(r.value(QStringLiteral("Source_Type")).toInt());
        });
        q->AddCalcField(QString::fromLatin1(Schema::Col::l_Target_Type), [this](const QSqlRecord& r) {
            return TypeLongName(r.value(QStringLiteral("Target_Type")).toInt());
        });
    }

    auto make = [](const char* sql) {
        auto list = std::make_unique<LookupList>();
        list->sql = QString::fromLatin1(sql);
        return list;
    };
    m_typeLong = make("select Type_code,Type_lname from  types_ldb order by 1");
    m_typeShort = make("select Type_code,Type_sname from  types_ldb order by 1");
    // Reading the short type names also finds the code of the SRC type. It is reset first, so that
    // a repository without that type leaves -1 and not the code of the repository before. Clearing
    // SourceLib makes the next GetSourceLib read DBVersion again.
    m_typeShort->onLoad = [this] {
        SrcTypeCode = -1;
        SourceLib.clear();
    };
    m_typeShort->onRow = [this](const QString& key, const QString& value) {
        if (value == QLatin1String(Schema::Reserved::SRC))
            SrcTypeCode = key.toInt();
    };
    m_labelTypeShort = make("select type_short,type_long from Type_Code order by 2");
    // distinct works on the pair, not on the code: a code stored with two long names yields two
    // rows, and lookups answer with the one read first.
    m_relLong = make("select distinct relation_code,relation_lname from  relations_ldb order by 1");
    m_relShort = make("select distinct relation_code,relation_sname from  relations_ldb order by 1");
    // Same scheme as for the short type names: IsatRelationCode stays -1 when no row carries ISAT,
    // and the cached CommentLib is dropped.
    m_relShort->onLoad = [this] {
        IsatRelationCode = -1;
        CommentLib.clear();
    };
    m_relShort->onRow = [this](const QString& key, const QString& value) {
        if (value == QLatin1String(Schema::Reserved::ISAT))
            IsatRelationCode = key.toInt();
    };
    m_relRev = make("select distinct relation_code,relation_lname_rev from  relations_ldb order by 1");
}

TDM_BDE::~TDM_BDE()
{
    // The tables and queries are child objects, deleted by ~QObject after m_db, a member, is
    // already gone. They are therefore closed here, while the engine still exists.
    CloseAll();
    if (!m_privateDir.isEmpty()) {
        // The temporary directory is set for the engine as a whole, not for this object, so it is
        // reset only while it is still the one set here.
        if (Engine::TemporaryDirectory() == m_privateDir)
            Engine::SetTemporaryDirectory(QString());
        QDir().rmdir(m_privateDir); // only succeeds when empty
    }
}

// Throws whether or not a message sink is set, so callers rely on it not returning and need no
// return of their own.
[[noreturn]] void TDM_BDE::fatal(const QString& text)
{
    if (m_messages)
        m_messages->ShowFatal(text);
    throw EQuorvaneError(text);
}

// ---- Session -----------------------------------------------------------------------------------

void TDM_BDE::ConfigureSession(const QString& location)
{
    // An empty location leaves everything as it is: no directory is made and the session is not
    // marked active.
    if (location.isEmpty())
        return;
    if (location == QLatin1String("*")) {
        NetFileDir = QStringLiteral("*");
    } else {
        // A successful engine open in openIn sets this flag too, so a directory has to be
        // configured before the first repository is opened.
        if (m_sessionActive)
            fatal(QStringLiteral("Session already active, cannot change NetFiledir"));
        // The engine here locks through its own files; the directory is still made and kept
        // as configured so that administrators find what they set up.
        QString dir = QDir::cleanPath(QDir(ExpandEnvVars(NativePath(location))).absolutePath());
        NetFileDir = dir;
        if (!QDir().mkpath(dir))
            fatal(QStringLiteral("Could not create Paradox Netfiledir at ") + QDir::toNativeSeparators(dir));
    }
    // The private directory: one per session, named by the DOS date-time of its start.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // The date is packed as year since 1980 from bit 9, month from bit 5 and day below: 15 March
    // 2024 gives 44 * 512 + 3 * 32 + 15 = 22639. The time takes hours from bit 11, minutes from
    // bit 5 and half the seconds, which then fit five bits: 10:30:20 gives 20480 + 960 + 10 =
    // 21450.
    const quint32 dosDate = quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day());
    const quint32 dosTime = quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    // The date is the upper half, so later days give a larger unsigned stamp. From 2044 on the top
    // bit is set, the signed value is negative and the directory name carries a minus sign.
    const qint32 stamp = static_cast<qint32>(dosDate << 16 | dosTime);
    const QString dir = TempFilePath(NativePath(QStringLiteral("QuorvanePrivateDir\\Dir_%1\\").arg(stamp)));
    if (!QDir().mkpath(dir))
        fatal(QStringLiteral("Could not create ParadoxPrivateDir at ") + QDir::toNativeSeparators(dir));
    // Remembered only once the directory exists, so the destructor does not try to remove one that
    // could not be made.
    m_privateDir = dir;
    Engine::SetTemporaryDirectory(dir);
    m_sessionActive = true;
}

// ---- Opening -----------------------------------------------------------------------------------

TDM_BDE::OpenOutcome TDM_BDE::openIn(const QString& directory, bool missingIsFailure)
{
    // Listeners are told before anything is closed. From here on the old repository is given up:
    // even when the outcome is Missing or Failed, it is closed and the path already names the new
    // directory.
    emit RepositoryClosing();
    CloseAll();
    m_db->SetPath(directory);
    // OpenRepository passes false and gets Missing without any message. OpenRepositoryIn passes
    // true, so the engine tries to open the directory and the error it throws is shown to the
    // user.
    if (!missingIsFailure && !Engine::IsRepository(directory))
        return OpenOutcome::Missing;
    try {
        m_db->Open();
        m_sessionActive = true;
        // The upgrade is part of opening: when it fails the repository is closed again and
        // RepositoryOpened is not sent, so listeners do not meet an outdated table layout.
        UpgradeRepository();
    } catch (const ESilentAbort&) {
        // UpgradeRepository has already shown its message before it throws ESilentAbort, so none
        // is shown here.
        CloseAll();
        m_openFailureShown = true;
        return OpenOutcome::Failed;
    } catch (const EQuorvaneError& e) {
        CloseAll();
        m_openFailureShown = true;
        Dialogs::Current().Message(QStringLiteral("Error: ") + e.message(), MsgIcon::Error, MsgButton::Ok);
        return OpenOutcome::Failed;
    }
    emit RepositoryOpened(m_db->Path());
    return OpenOutcome::Opened;
}

bool TDM_BDE::OpenRepository()
{
    // Cleared for each attempt, so that afterwards a failure already reported to the user can be
    // told from a missing repository, which showed nothing.
    m_openFailureShown = false;
    // The directory before this open is the default of a "DBPath" never stored: a directory
    // that failed to open is never remembered in its place.
    const QString before = m_db->Path();
    if (UseCommandLineDatabase) {
        if (openIn(CommandLineDatabaseDir, false) == OpenOutcome::Opened) {
            // A directory from the command line is remembered only when no path was stored yet; an
            // existing setting keeps its value.
            if (ReadSetting(QString::fromLatin1(Setting::DBPath)).isEmpty())
                WriteSetting(QString::fromLatin1(Setting::DBPath), m_db->Path());
            return true;
        }
        // One retry with the remembered repository.
        UseCommandLineDatabase = false;
        CommandLineDatabaseDir.clear();
    }
    return openIn(ReadSettingDefault(QString::fromLatin1(Setting::DBPath), before), false) ==
           OpenOutcome::Opened;
}

bool TDM_BDE::OpenRepositoryIn(const QString& directory)
{
    m_openFailureShown = false;
    return openIn(directory, true) == OpenOutcome::Opened;
}

QString TDM_BDE::GetDatabaseVersion()
{
    // An empty DatabaseVersion means not read yet. A failure returns VersionUnavailable without
    // caching it, so the next call asks the repository again. A repository that has no version
    // table is given one here, so this getter can write.
    if (!DatabaseVersion.isEmpty())
        return DatabaseVersion;
    try {
        if (TableDBVersion->Exists()) {
            const QVariant v = m_db->SelectValue(QString::fromLatin1(Schema::SelectVersionSql));
            if (!v.isValid())
                return QString::fromLatin1(Schema::VersionUnavailable);
            DatabaseVersion = textOf(v).trimmed();
        } else {
            m_db->Exec(QString::fromLatin1(Schema::CreateVersionTableSql));
            m_db->Exec(QString::fromLatin1(Schema::InsertVersionZeroSql));
            DatabaseVersion = QString::fromLatin1(Schema::Version00);
        }
    } catch (const EQuorvaneError&) {
        DatabaseVersion.clear();
        return QString::fromLatin1(Schema::VersionUnavailable);
    }
    return DatabaseVersion;
}

void TDM_BDE::SetDatabaseVersion(const QString& version)
{
    const QString current = GetDatabaseVersion();
    // The version only rises: a call with the current version or a lower one changes nothing.
    if (!Schema::VersionLess(current, version))
        return;
    DatabaseVersion = version;
    QueryWork->Close();
    QueryWork->SetSQL(Schema::UpdateVersionStatement(version));
    QueryWork->ExecSQL();
}

void TDM_BDE::UpgradeRepository()
{
    // The cached version may belong to the repository that was open before; kept, it could make
    // this one skip steps that it needs.
    DatabaseVersion.clear();
    try {
        for (const Schema::UpgradeStep& step : Schema::UpgradeSteps()) {
            // The version is asked for anew at each step, because the step before has raised it.
            // This needs the steps in rising order: one listed after a higher version would be
            // skipped. When the third pending step fails, the first two have already recorded
            // theirs, and the next open starts at the third.
            if (!Schema::VersionLess(GetDatabaseVersion(), step.version))
                continue;
            for (const QString& sql : step.statements) {
                QueryWork->Close();
                QueryWork->SetSQL(sql);
                QueryWork->ExecSQL();
            }
            SetDatabaseVersion(step.version);
        }
    } catch (const EQuorvaneError& e) {
        QueryWork->Close();
        // SetDatabaseVersion fills the cache before its update runs, so after a failure the cache
        // may be ahead of the table. Emptied, it is read again.
        DatabaseVersion.clear();
        Dialogs::Current().Message(QStringLiteral("Failed to apply patch \r\nDue to ") + e.message(),
                                   MsgIcon::Error, MsgButton::Ok);
        throw ESilentAbort();
    }
}

// ---- Lookups -----------------------------------------------------------------------------------

void TDM_BDE::loadLookup(LookupList& list)
{
    list.entries.clear();
    list.first.clear();
    list.loaded = true;
    // Called before the select, so that derived values are reset even when the list turns out to
    // have no rows.
    if (list.onLoad)
        list.onLoad();
    QueryWork->Close();
    QueryWork->SetSQL(list.sql);
    try {
        // Asked first: a commit of another program while the list is read shows at the next
        // question.
        list.version = m_db->IsOpen() ? m_db->DataVersion() : -1;
        QueryWork->Open();
        while (!QueryWork->Eof()) {
            const QSqlRecord r = QueryWork->Record();
            const QString key = textOf(r.value(0));
            const QString value = textOf(r.value(1));
            list.entries.append({key, value});
            // The first row of a key wins: after rows (7, A) and (7, B), entries holds both and a
            // lookup of 7 gives A.
            if (!list.first.contains(key.toLower()))
                list.first.insert(key.toLower(), value);
            if (list.onRow)
                list.onRow(key, value);
            QueryWork->Next();
        }
    } catch (...) {
        // A partly read list counts as not loaded, so the next lookup reads it from the start.
        // QueryWork is closed before the exception travels on, since others share it.
        QueryWork->Close();
        list.loaded = false;
        throw;
    }
    QueryWork->Close();
}

QString TDM_BDE::lookup(LookupList& list, const QString& key, bool reload)
{
    if (reload || !list.loaded)
        loadLookup(list);
    const QString lower = key.toLower();
    const auto it = list.first.constFind(lower);
    if (it != list.first.constEnd())
        return it.value();
    // A code the list does not know may have come with rows another program stored since the
    // list was read: the list is read again once they are there, so that a reader of such a
    // row never shows it without its name.
    if (!reload && m_db->IsOpen() && m_db->DataVersion() != list.version) {
        loadLookup(list);
        return list.first.value(lower);
    }
    return {};
}

QString TDM_BDE::TypeLongName(int code)
{
    // Code -1 asks for a fresh read of the list, as ReloadLookups does. A code without an entry
    // gives an empty string, here and in the other lookups by code.
    return lookup(*m_typeLong, QString::number(code), code == -1);
}

QString TDM_BDE::TypeShortName(int code)
{
    return lookup(*m_typeShort, QString::number(code), code == -1);
}

QString TDM_BDE::LabelTypeShort(const QString& longName)
{
    // Keyed by the trimmed long name.
    if (longName.isEmpty() || !m_labelTypeShort->loaded) {
        // An empty name forces a read, as -1 does for the lists by code. lookup() is not used for
        // this list, because its own loading would leave the short names as keys.
        loadLookup(*m_labelTypeShort);
        // Swap: the statement reads (type_short, type_long); the key is the long name.
        QList<QPair<QString, QString>> swapped;
        // A row (PGM, "Program ") ends up under the key "program" with the value PGM. When two
        // rows share a long name, the first one read is kept.
        QHash<QString, QString> first;
        for (const auto& [shortName, longText] : m_labelTypeShort->entries) {
            const QString key = longText.trimmed();
            swapped.append({key, shortName});
            if (!first.contains(key.toLower()))
                first.insert(key.toLower(), shortName);
        }
        m_labelTypeShort->entries = swapped;
        m_labelTypeShort->first = first;
    }
    return m_labelTypeShort->first.value(longName.toLower());
}

QString TDM_BDE::RelationLongName(int code)
{
    return lookup(*m_relLong, QString::number(code), code == -1);
}

QString TDM_BDE::RelationShortName(int code)
{
    return lookup(*m_relShort, QString::number(code), code == -1);
}

QString TDM_BDE::RelationReverseName(int code)
{
    return lookup(*m_relRev, QString::number(code), code == -1);
}

QPair<QString, QString> TDM_BDE::LabelRelation(const QString& longName)
{
    // Opened at first need and left open for later calls; CloseTables closes it with the rest.
    if (!TableRelation_Code->Active())
        TableRelation_Code->Open();
    if (TableRelation_Code->Locate({QString::fromLatin1(Schema::Col::rel_long)}, {longName.trimmed()}))
        return {TableRelation_Code->AsString(QString::fromLatin1(Schema::Col::rel_short)),
                TableRelation_Code->AsString(QString::fromLatin1(Schema::Col::rev_rel_long))};
    // An unknown name gives placeholders for both directions, so a caller can tell it from a
    // relation whose stored names are empty.
    return {QStringLiteral("???"), QStringLiteral("??? by")};
}

void TDM_BDE::ReloadLookups()
{
    // Called for the reading alone; the returned names are dropped. The two short name lists also
    // set SrcTypeCode and IsatRelationCode anew and clear both cached library paths, so this has
    // to follow a change to the stored types or relations.
    TypeLongName(-1);
    TypeShortName(-1);
    LabelTypeShort(QString());
    RelationLongName(-1);
    RelationShortName(-1);
    RelationReverseName(-1);
}

// ---- Libraries ---------------------------------------------------------------------------------

void TDM_BDE::emitCaption(const QString& column)
{
    // Any column other than SourceLib is taken for the comment library.
    if (column == QLatin1String(Schema::Col::SourceLib))
        emit SourceLibCaptionChanged(SourceLibCaption(SourceLib));
    else
        emit CommentLibCaptionChanged(CommentLibCaption(CommentLib));
}

QString TDM_BDE::getLib(QString& cache, const QString& column)
{
    // Empty means not read yet, so a library that is stored empty is queried, and its caption
    // announced, at each call.
    if (cache.isEmpty()) {
        QueryWork->Close();
        // A column name cannot be a bound parameter, so it is put into the text; the callers here
        // pass only the two Schema::Col constants. The path in setLib is bound, and may therefore
        // contain quotes.
        QueryWork->SetSQL(QStringLiteral("select %1 from DBVersion ").arg(column));
        QueryWork->Open();
        cache = QueryWork->Eof() ? QString() : QueryWork->AsString(column).trimmed();
        QueryWork->Close();
        emitCaption(column);
    }
    return cache;
}

void TDM_BDE::setLib(QString& cache, const QString& column, const QString& path)
{
    if (path == cache)
        return;
    m_db->Exec(QStringLiteral("update DBVersion set %1 = :path").arg(column),
               {{QStringLiteral("path"), path}});
    // Follows the update, so that when Exec throws, the cache and the caption keep the path that
    // is still stored.
    cache = path;
    emitCaption(column);
}

QString TDM_BDE::GetSourceLib()
{
    return getLib(SourceLib, QString::fromLatin1(Schema::Col::SourceLib));
}

void TDM_BDE::SetSourceLib(const QString& path)
{
    setLib(SourceLib, QString::fromLatin1(Schema::Col::SourceLib), path);
}

QString TDM_BDE::GetCommentLib()
{
    return getLib(CommentLib, QString::fromLatin1(Schema::Col::CommentLib));
}

void TDM_BDE::SetCommentLib(const QString& path)
{
    setLib(CommentLib, QString::fromLatin1(Schema::Col::CommentLib), path);
}

// ---- Programs ----------------------------------------------------------------------------------

bool TDM_BDE::StartProgram(const QString& command, const QString& arguments, const QString& directory)
{
    // Split into program and arguments as a shell would quote them, but run no shell: a file
    // name can never become a second command.
    QStringList parts = QProcess::splitCommand(command);
    // A blank command splits into nothing, and takeFirst must not be called on an empty list.
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    // Arguments that came with the command stay in front: the command "C:/My Tools/ed.exe" -r, its
    // path in quotes, with the arguments "a b.txt" 5 passes -r, then a b.txt as one argument, then
    // 5.
    parts.append(QProcess::splitCommand(arguments));
    // The program runs on its own: true says that it was started, not how it ended.
    return QProcess::startDetached(program, parts, directory);
}

// ---- Tables and queries ------------------------------------------------------------------------

void TDM_BDE::OpenMainTables()
{
    TableQuorvaneBaseDB->Open();
    TableTypes_LDB->Open();
    TableRelations_LDB->Open();
}

void TDM_BDE::CloseTables()
{
    for (Table* t : {TableQuorvaneBaseDB, TableTypes_LDB, TableRelations_LDB, TablType_Code,
                     TableRelation_Code, TableDBVersion})
        t->Close();
}

void TDM_BDE::CloseAll()
{
    // Called in any state: before an open, after a failed one and from the destructor. Statements
    // and tables are closed before the connection they run on. A query added to the class belongs
    // in this list, or it would stay open across a change of repository.
    for (Query* q :
         {QueryWork, QBaseDB_L1, QBaseDB_L2, QBaseDB_L5, QBaseDB_L6, QBaseDB_L5_Rev, QBaseDB_L6_Rev,
          QBaseDB_AllEntitiesBase, QBaseDB_AllEntitiesTarget, QBaseDB_AllEntitiesDescr})
        q->Close();
    CloseTables();
    m_db->Close();
}

LazyTableModel* TDM_BDE::ModelQuorvaneBaseDB()
{
    // The index and the lookup columns are set up once; without this check each call would add the
    // three columns again.
    if (!m_modelBaseDB) {
        m_modelBaseDB = TableQuorvaneBaseDB->Model();
        m_modelBaseDB->setIndexName(QString::fromLatin1(Schema::Source_Name_I));
        // The name is taken from the cached list for each value shown, not joined in SQL. A NULL
        // code converts to 0 and is looked up as 0.
        m_modelBaseDB->addLookupColumn(QString::fromLatin1(Schema::Col::l_Source_Type),
                                       QStringLiteral("Base Type"),
                                       QString::fromLatin1(Schema::Col::Source_Type),
                                       [this](const QVariant& v) { return TypeLongName(v.toInt()); });
        m_modelBaseDB->addLookupColumn(QString::fromLatin1(Schema::Col::l_Target_Type),
                                       QStringLiteral("Target Type"),
                                       QString::fromLatin1(Schema::Col::Target_Type),
                                       [this](const QVariant& v) { return TypeLongName(v.toInt()); });
        m_modelBaseDB->addLookupColumn(QString::fromLatin1(Schema::Col::l_Relation),
                                       QStringLiteral("Relation"), QString::fromLatin1(Schema::Col::Relation),
                                       [this](const QVariant& v) { return RelationLongName(v.toInt()); });
    }
    return m_modelBaseDB;
}

LazyTableModel* TDM_BDE::ModelBaseDB_L1()
{
    // No pointer is kept here: the query is asked for its model at each call, and the caption is
    // set on whichever model it returns.
    LazyTableModel* m = QBaseDB_L1->Model({QString::fromLatin1(Schema::Col::Source_Name)});
    m->setHeaderLabel(QString::fromLatin1(Schema::Col::Source_Name), QStringLiteral("Base entity name"));
    return m;
}

LazyTableModel* TDM_BDE::ModelAllEntitiesBase()
{
    // The constructor gives this query no SQL. Whoever sets it must select a column named
    // Entity_Name, since the model and its caption both refer to that name.
    LazyTableModel* m = QBaseDB_AllEntitiesBase->Model({QStringLiteral("Entity_Name")});
    m->setHeaderLabel(QStringLiteral("Entity_Name"), QStringLiteral("Base name"));
    return m;
}

LazyTableModel* TDM_BDE::ModelAllEntitiesTarget()
{
    // The same column name as for the base entities, so the target statement must also name its
    // column Entity_Name; only the caption differs.
    LazyTableModel* m = QBaseDB_AllEntitiesTarget->Model({QStringLiteral("Entity_Name")});
    m->setHeaderLabel(QStringLiteral("Entity_Name"), QStringLiteral("Target name"));
    return m;
}
