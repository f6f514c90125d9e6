/*
 * Builds a new repository by running a scrambled creation script against a second connection.
 * BuildRepository leads: it makes the script file anew from a master script if there is one,
 * unscrambles it into memory, runs it into a file beside the target and renames that file into
 * place once it is complete. CreationScriptParser cuts the script into statements, which go to the
 * engine one by one. The plain script is held in m_script from unscrambleScript until the run
 * ends, so each run needs it loaded again. Failures the user has been shown leave as ESilentAbort.
 */
#include "store/CreateDB.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/Digest.h"
#include "base/IncludeExpander.h"
#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "store/BDE_Data.h"
#include "store/RepositorySchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

// ---- Script language ---------------------------------------------------------------------------

void CreationScriptParser::addPending()
{
    // Text that is a single blank is dropped here; longer runs of blanks are kept as a line, which
    // is why the callers still test the trimmed statement.
    if (!m_pending.isEmpty() && m_pending != QLatin1String(" "))
        m_statement.append(m_pending);
    m_pending.clear();
}

QList<QStringList> CreationScriptParser::FeedLine(const QString& line)
{
    QList<QStringList> done;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The comment state is tested first, so a quote or ';' inside a comment has no effect. The
        // closing pair must stand on one line.
        if (m_inComment) {
            if (c == QLatin1Char('*') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('/')) {
                m_inComment = false;
                ++i;
            }
            continue;
        }
        if (!m_inLiteral && c == QLatin1Char('/') && i + 1 < line.size() &&
            line.at(i + 1) == QLatin1Char('*')) {
            m_inComment = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char(';') && !m_inLiteral) {
            addPending();
            // Drops statements without text, such as the one between the two marks of ";;" or one
            // that held just a comment.
            if (!StatementText(m_statement).trimmed().isEmpty())
                done.append(m_statement);
            m_statement.clear();
            continue;
        }
        // A ';' inside a literal stays in it: it is part of the value.
        if (c == QLatin1Char('\''))
            m_inLiteral = !m_inLiteral;
        m_pending += c;
    }
    // The line's end closes the pending text, not the statement: "a; b" completes "a" and leaves "
    // b" open for the next line to add to.
    addPending();
    return done;
}

// The comment and literal states are left as they are, so another script needs a new parser.
QStringList CreationScriptParser::Finish()
{
    addPending();
    QStringList last = m_statement;
    m_statement.clear();
    if (StatementText(last).trimmed().isEmpty())
        return {};
    return last;
}

QList<QStringList> CreationScriptParser::Parse(const QStringList& lines)
{
    CreationScriptParser parser;
    QList<QStringList> statements;
    for (const QString& line : lines)
        statements += parser.FeedLine(line);
    if (const QStringList last = parser.Finish(); !last.isEmpty())
        statements.append(last);
    return statements;
}

QString StatementText(const QStringList& lines)
{
    return lines.join(QLatin1String("\r\n"));
}

QString RecreateTableName(const QString& statementText)
{
    static const QString keyword = QStringLiteral("recreate_table");
    const QString t = statementText.trimmed();
    if (!t.startsWith(keyword))
        return {};
    const QString rest = t.mid(keyword.size());
    // The keyword must end at white space: "recreate_table X" gives "X", while "recreate_tables X"
    // is an ordinary statement. The keyword alone gives an empty name too and is therefore sent to
    // the engine as it stands.
    if (!rest.isEmpty() && !rest.at(0).isSpace())
        return {};
    return rest.trimmed();
}

// ---- Creation ----------------------------------------------------------------------------------

namespace {
QByteArray readWhole(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EQuorvaneError(QStringLiteral("Cannot open file \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when reading broke off, so the error state has to be asked
    // separately.
    if (f.error() != QFileDevice::NoError)
        throw EQuorvaneError(QStringLiteral("Cannot read file \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(path), f.errorString()));
    return bytes;
}

// QSaveFile writes to a temporary file and puts it in place at commit, so a failed write leaves
// the earlier file as it was.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EQuorvaneError(QStringLiteral("Cannot write file \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(path), f.errorString()));
}

// The plain master script of the makers' build tree; it does not exist on users' machines.
const QString kDefaultMasterScript;
} // namespace

CreateDB::CreateDB(TDM_BDE& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_newdb(std::make_unique<Engine>(QStringLiteral("newdb")))
{
}

CreateDB::~CreateDB() = default;

QString CreateDB::ScriptFilePath() const
{
    const QString exeDir = m_dm.ExeDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_dm.ExeDir;
    return QDir(exeDir).filePath(QString::fromLatin1(CreationScriptFileName));
}

QByteArray CreateDB::ScrambleScript(const QByteArray& bytes)
{
    QByteArray buffer = bytes;
    const qsizetype size = buffer.size();
    ScrambleBuffer(buffer, QByteArray(CreationScriptKey));
    // Cut back to the length that came in, so that no bytes are added to the script by scrambling
    // and unscrambling it.
    buffer.truncate(size);
    return buffer;
}

bool CreateDB::IsRootDirectory(const QString& directory)
{
    const QDir dir(QDir::cleanPath(QDir(directory).absolutePath()));
    if (dir.isRoot())
        return true;
    // The top of a mounted file system is the root of its drive.
    struct stat self
    {
    };
    struct stat parent
    {
    };
    const QString path = dir.absolutePath();
    const QString up = QFileInfo(path).absolutePath();
    // A directory that does not exist yet cannot be a mount point, so a failing stat counts as no
    // root. BuildRepository relies on this, as it asks before the directory is made.
    if (stat(QFile::encodeName(path).constData(), &self) != 0 ||
        stat(QFile::encodeName(up).constData(), &parent) != 0)
        return false;
    // A mounted file system has a device number other than that of the directory above it.
    return self.st_dev != parent.st_dev;
}

QString CreateDB::NewRepositoryStartDirectory() const
{
    const QString fallback =
        WithTrailingSeparator(WithTrailingSeparator(m_dm.DefaultDatabaseDir) + QStringLiteral("ZULU.db"));
    const QString remembered = ReadSettingDefault(QString::fromLatin1(Setting::DBPath), fallback);
    // cleanPath takes off the trailing separator, so the last name counts as a file and its parent
    // is the result: "/data/ZULU.db/" gives "/data".
    QString start = QFileInfo(QDir::cleanPath(remembered)).absolutePath();
    if (!QFileInfo(start).isDir() && !QDir().mkpath(start))
        start = DocumentsFolder();
    return start;
}

void CreateDB::CreateRepositoryAt(const QString& chosenFile)
{
    BuildRepository(chosenFile, Existing::Replace);
    WriteSetting(QString::fromLatin1(Setting::DBPath), m_dm.DatabasePath());
}

void CreateDB::remakeScriptFromMaster(const QString& master)
{
    WriteSetting(QString::fromLatin1(Setting::DB_Definition_Orig), master);
    // The plain script is expanded in memory: it is never written in the clear.
    QString plain;
    try {
        QTextStream stream(&plain);
        // The include expander resolves names against each file's own directory.
        ExpandIncludes(master, stream, 0);
        stream.flush();
    } catch (const EQuorvaneError& e) {
        // This failure is recognised by the beginning of its message, so the wording here must
        // match the include expander's.
        if (e.message().startsWith(QLatin1String("File inclusion level too high")))
            throw; // shown by the general error display
        errorBox(e.message() + QStringLiteral(" - ") + master);
        throw ESilentAbort();
    }
    try {
        writeWhole(ScriptFilePath(), ScrambleScript(plain.toUtf8()));
    } catch (const EQuorvaneError& e) {
        errorBox(e.message());
        throw ESilentAbort();
    }
}

void CreateDB::unscrambleScript()
{
    try {
        m_script = ScrambleScript(readWhole(ScriptFilePath()));
        m_scriptLoaded = true;
    } catch (const EQuorvaneError& e) {
        errorBox(e.message());
        throw ESilentAbort();
    }
}

void CreateDB::errorBox(const QString& text)
{
    Dialogs::Current().Message(text, MsgIcon::Error, MsgButton::Ok);
}

CreateDB::ScriptGuard::~ScriptGuard()
{
    // Runs however the build is left. RunCreationScript has usually forgotten the script by then,
    // and forgetting it twice does no harm.
    m_db.forgetScript();
}

void CreateDB::forgetScript()
{
    // Overwritten first, because clear() alone gives the memory up without wiping it.
    m_script.fill('\0');
    m_script.clear();
    m_scriptLoaded = false;
}

QString CreateDB::prepareScript()
{
    const QString master =
        ReadSettingDefault(QString::fromLatin1(Setting::DB_Definition_Orig), kDefaultMasterScript);
    // Comes before the test for the script file, since a master script can supply a file that was
    // missing. A master path with no file behind it is passed over and the existing script is
    // used.
    if (!master.isEmpty() && QFileInfo(master).isFile())
        remakeScriptFromMaster(master);
    if (!QFileInfo(ScriptFilePath()).isFile()) {
        errorBox(WithTrailingSeparator(QFileInfo(ScriptFilePath()).absolutePath()) +
                 QString::fromLatin1(CreationScriptFileName) +
                 QStringLiteral(" is missing, cannot continue"));
        throw ESilentAbort();
    }
    // Returned even when no file stands there; BuildRepository just adds it to an error message.
    return master;
}

void CreateDB::BuildRepository(const QString& targetFile, Existing existing)
{
    m_dm.CloseAll();
    const ScriptGuard forget(*this);
    const QString master = prepareScript();

    const QString directory = QFileInfo(targetFile).absolutePath();
    // Asked before mkpath, so that a refused place gets no new directory.
    if (IsRootDirectory(directory)) {
        errorBox(
            QStringLiteral("It is not allowed to create a database in the root directory of any drive!"));
        throw ESilentAbort();
    }
    if (!QDir().mkpath(directory)) {
        errorBox(QStringLiteral("Cannot create directory \"%1\"").arg(QDir::toNativeSeparators(directory)));
        throw ESilentAbort();
    }
    // The chosen file decides the directory alone; the name of the database file comes from the
    // engine.
    const QString target = Engine::DatabaseFileIn(directory);
    const bool replacing = Engine::IsRepository(directory);
    if (replacing && existing == Existing::Refuse) {
        // Building into an existing repository would mix the new tables into its data: it
        // is either replaced whole, as the user chose, or left alone.
        errorBox(QStringLiteral("A Quorvane database already exists at %1")
                     .arg(QDir::toNativeSeparators(targetFile)));
        throw ESilentAbort();
    }

    // The new repository is built beside the target under a name of its own and renamed into
    // place only when complete: a build that is killed or fails leaves no half a repository
    // that every later command would stumble over, and a replaced one stays until then.
    const QString building = QDir(directory).filePath(BuildingFileName());
    if (!Engine::RemoveDatabaseFiles(building)) {
        errorBox(QStringLiteral("Cannot remove file \"%1\"").arg(QDir::toNativeSeparators(building)));
        throw ESilentAbort();
    }
    // From here on, each way out closes newdb and gives it back its usual file name, and removes
    // the unfinished file unless file has been cleared. The connection is closed before its files
    // are removed.
    struct Discard
    {
        Engine& db;
        QString file;
        ~Discard()
        {
            db.Close();
            db.SetFileName(QString::fromLatin1(Schema::DatabaseFileName));
            if (!file.isEmpty())
                Engine::RemoveDatabaseFiles(file);
        }
    } discard{*m_newdb, building};

    unscrambleScript();
    // Closed before the path and file name are changed, so that the script opens the building file
    // and not one left open from before.
    m_newdb->Close();
    m_newdb->SetPath(directory);
    m_newdb->SetFileName(BuildingFileName());
    bool complete = false;
    try {
        RunCreationScript(m_newdb->Path());
        // A normal return from the script proves little, as failing statements are skipped, so the
        // result itself is examined. This has to happen while the connection is still open.
        complete = m_newdb->IsOpen() && m_newdb->HoldsRepository();
        m_newdb->CloseSelfContained();
    } catch (const EQuorvaneError& e) {
        m_newdb->Close();
        errorBox(e.message() + (master.isEmpty() ? QString() : QStringLiteral(" - ") + master));
        throw ESilentAbort();
    }
    // A companion file still there would also mean an incomplete result, because the rename below
    // moves the database file alone.
    if (!complete || !Engine::CompanionFiles(building).isEmpty()) {
        // The script's failing statements are passed over; a full disk is the likely cause.
        errorBox(QStringLiteral("The creation script made no complete repository at %1%2")
                     .arg(QDir::toNativeSeparators(directory),
                          IsDiskFull(directory) ? QStringLiteral(": the disk is full") : QString()));
        throw ESilentAbort();
    }

    if (replacing && QDir::cleanPath(m_dm.DatabasePath()) == QDir::cleanPath(directory))
        m_dm.CloseAll();
    // A journal or log beside the target belongs to the file being replaced (or to none): it
    // must not be played into the new one.
    bool cleared = true;
    // remove stands before && so that the remaining files are still tried after one could not be
    // removed.
    for (const QString& f : Engine::CompanionFiles(target))
        cleared = QFile::remove(f) && cleared;
    std::error_code failure;
    // This rename replaces an existing target, which QFile::rename refuses to do. With an error
    // code given it reports failure there instead of throwing.
    if (cleared)
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(building).toStdString()),
                                std::filesystem::path(QFile::encodeName(target).toStdString()), failure);
    if (!cleared || failure) {
        errorBox(QStringLiteral("Cannot replace the Quorvane database at %1")
                     .arg(QDir::toNativeSeparators(targetFile)));
        throw ESilentAbort();
    }
    // The file now bears its final name, so Discard has nothing left to remove.
    discard.file.clear();
    // Done last, so a build that failed leaves the main connection's path and the remembered one
    // as they were.
    m_dm.SetDatabasePath(directory);
    WriteSetting(QString::fromLatin1(Setting::DBPath), m_dm.DatabasePath());
}

void CreateDB::runStatement(const QStringList& lines, bool ended)
{
    const QString text = StatementText(lines);
    if (text.trimmed().isEmpty())
        return;
    ++m_statementsRun;
    try {
        // Only a statement ended by its ';' can be a command of the script: the one left
        // open after the last line goes to the engine as it stands.
        const QString table = ended ? RecreateTableName(text) : QString();
        // A recreate_table command is no SQL and is carried out by the engine's own method; other
        // statements go to Exec unchanged.
        if (!table.isEmpty()) {
            TableOptions options;
            options.insert(QString::fromLatin1(TableOption::Level), QStringLiteral("7"));
            options.insert(QString::fromLatin1(TableOption::BlockSize),
                           QString::number(Configuration::Current().DBBlockSize));
            options.insert(QString::fromLatin1(TableOption::FillFactor), QStringLiteral("95"));
            m_newdb->RecreateTable(table, options);
        } else {
            m_newdb->Exec(text);
        }
    } catch (const EDatabaseError& e) {
        // A failing statement is skipped; the rest of the script runs.
        ++m_statementsFailed;
        // Each failure overwrites the one before, so the last is kept. Exceptions of other kinds
        // are not caught here and end the script.
        m_lastError = e.message();
    }
}

void CreateDB::RunCreationScript(const QString& directory)
{
    NullProgressSink none;
    ProgressSink& progress = m_progress ? *m_progress : none;
    // Cleared before anything can throw, so that the counts and the error belong to this run even
    // when it ends at once.
    m_lastError.clear();
    m_statementsRun = 0;
    m_statementsFailed = 0;
    // Forgets the script and hides the progress display on each way out, including the throw just
    // below.
    struct Cleanup
    {
        ProgressSink& progress;
        CreateDB& creator;
        ~Cleanup()
        {
            creator.forgetScript();
            progress.HideProgress();
        }
    } cleanup{progress, *this};

    // unscrambleScript must have run since the last call, because the cleanup forgets the script
    // each time.
    if (!m_scriptLoaded)
        throw EQuorvaneError(QStringLiteral("No creation script to run"));
    const QString text = DecodeFileText(m_script);
    QStringList lines =
        QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    // A script ending in a line end splits into one empty string too many, which would count as a
    // line in the progress.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The path alone is set here; the file name is the one the caller gave the connection.
    m_newdb->SetPath(directory);
    m_newdb->OpenOrCreate();
    // The total is in lines, not statements, to match the one step taken for each line below.
    progress.StartProgress(static_cast<int>(lines.size()),
                           QStringLiteral("Creating database ") + QDir::toNativeSeparators(directory));
    CreationScriptParser parser;
    for (const QString& line : lines) {
        progress.StepProgress();
        for (const QStringList& statement : parser.FeedLine(line))
            runStatement(statement);
    }
    // Passed as not ended by ';', so even a recreate_table left open here goes to Exec.
    if (const QStringList last = parser.Finish(); !last.isEmpty())
        runStatement(last, false);
}
