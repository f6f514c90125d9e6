#pragma once

#include "store/CreationScriptKey.h"
#include "store/Engine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TDM_BDE;
class MessageSink;
class ProgressSink;

// The creation script language: statements end at a ';' outside comments and single-quoted
// literals; comments run from "/*" to "*/" across lines and are dropped; each line adds the
// text it contributes as one line of the current statement (a line adding nothing, or one
// blank, adds no line); the last statement needs no ';'. Feed lines one at a time: both states
// carry over from line to line.
class CreationScriptParser
{
public:
    // The statements (each as its lines) that this line completed.
    QList<QStringList> FeedLine(const QString& line);
    // The statement still open after the last line, empty when none.
    QStringList Finish();
    // Everything at once.
    static QList<QStringList> Parse(const QStringList& lines);

    bool InComment() const { return m_inComment; }
    bool InLiteral() const { return m_inLiteral; }

private:
    void addPending();

    bool m_inComment = false;
    bool m_inLiteral = false;
    QString m_pending;
    QStringList m_statement;
};

// Statement text of a parsed statement: its lines joined by line ends.
QString StatementText(const QStringList& lines);
// The table named by a "recreate_table T" statement, empty for any other statement.
QString RecreateTableName(const QString& statementText);

// Builds new repositories: the creation window's means without a window. A second
// connection ("newdb") is used only for building.
class CreateDB : public QObject
{
    Q_OBJECT

public:
    explicit CreateDB(TDM_BDE& dm, QObject* parent = nullptr);
    ~CreateDB() override;

    // The main window's status bar (the network warning's refusal goes there).
    void SetMessageSink(MessageSink* sink) { m_messages = sink; }
    MessageSink* Messages() const { return m_messages; }
    // The progress display while the script runs; none: nothing is shown.
    void SetProgressSink(ProgressSink* sink) { m_progress = sink; }

    // Where the save dialog for a new repository starts: the directory of the remembered
    // "DBPath", else the default database directory; made when missing, the documents folder
    // when it cannot be made.
    QString NewRepositoryStartDirectory() const;
    // Builds the repository at the file the analyst chose for it and remembers its directory
    // in "DBPath". A repository already there is replaced: the save dialog asked before it let
    // an existing repository file be chosen.
    void CreateRepositoryAt(const QString& chosenFile);
    // Builds a repository in the directory of targetFile (".../QuorvaneBaseDB.DB"); afterwards
    // the main connection's directory is that directory and "DBPath" holds it. Failures end
    // with ESilentAbort after their message box. A repository already there is refused,
    // unless the user chose to replace it: then it stays until the new one is complete, and
    // the new one takes its place.
    enum class Existing
    {
        Refuse,
        Replace
    };
    void BuildRepository(const QString& targetFile, Existing existing = Existing::Refuse);
    // Builds a repository in the empty database or schema a connection URL names (see
    // ConnectionUrl); afterwards the main connection's path is that URL and "DBPath" holds it
    // without its password. Failures end with ESilentAbort after their message box and leave
    // nothing behind.
    void BuildServerRepository(const QString& url);
    // Runs the creation script read by the build (kept in memory) against the creation
    // connection (set to directory).
    void RunCreationScript(const QString& directory);
    // The name a new repository is built under in its directory; it takes the name
    // "QuorvaneBaseDB.DB" only once it is complete. One left by a build that was killed is
    // removed by the next build there.
    static QString BuildingFileName() { return QStringLiteral("~QuorvaneBaseDB.DB"); }

    // True while a build holds the plain script (only in memory, never in a file).
    bool HoldsScript() const { return m_scriptLoaded; }
    // The shipped script file beside the program.
    QString ScriptFilePath() const;
    // True for a directory that is the root of a drive (or of a mounted file system).
    static bool IsRootDirectory(const QString& directory);
    // Scrambles (and unscrambles) a script file's bytes with the built-in key.
    static QByteArray ScrambleScript(const QByteArray& bytes);

    Engine& NewDataBase() { return *m_newdb; }
    QString LastStatementError() const { return m_lastError; } // of the script just run
    int StatementsRun() const { return m_statementsRun; }
    int StatementsFailed() const { return m_statementsFailed; }

signals:
    // The non-local warning before a creation was shown (by the command asking it): the main
    // window forgets that it already warned.
    void NetworkWarningShown();

private:
    // Forgets the plain script when a build ends, however it ends.
    class ScriptGuard
    {
    public:
        explicit ScriptGuard(CreateDB& db) : m_db(db) {}
        ~ScriptGuard();
        ScriptGuard(const ScriptGuard&) = delete;
        ScriptGuard& operator=(const ScriptGuard&) = delete;

    private:
        CreateDB& m_db;
    };

    // The start of every build: the script file made anew from the master script when one is
    // set (returned, empty when none); a missing script shown and the build ended
    // (ESilentAbort).
    QString prepareScript();
    static void errorBox(const QString& text);
    void remakeScriptFromMaster(const QString& master);
    // Reads the script file and unscrambles it into memory.
    void unscrambleScript();
    void forgetScript();
    void runStatement(const QStringList& lines, bool ended = true);

    TDM_BDE& m_dm;
    std::unique_ptr<Engine> m_newdb;
    MessageSink* m_messages = nullptr;
    ProgressSink* m_progress = nullptr;
    QByteArray m_script; // the plain creation script while a build runs
    bool m_scriptLoaded = false;
    QString m_lastError;
    int m_statementsRun = 0;
    int m_statementsFailed = 0;
};
