#pragma once

#include "cli/CommandLine.h"
#include "cli/TerminalSinks.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TDM_BDE;
class Configuration;
class TImpactEngine;
class QSqlRecord;

// One run of quorvane-cli: the configuration beside the program, a data module, the
// terminal sinks, and the commands.
class Cli
{
public:
    Cli();
    ~Cli();

    // Exit status: 0 success, 1 the operation failed, 2 usage error.
    int Run(const QStringList& args);

    static QString ProgramUsage();

private:
    int create(const ParsedCommand& c);
    int info(const ParsedCommand& c);
    int import(const ParsedCommand& c);
    int labels(const ParsedCommand& c);
    int impact(const ParsedCommand& c);
    int impactMany(const ParsedCommand& c);
    int tree(const ParsedCommand& c);
    int add(const ParsedCommand& c);
    int path(const ParsedCommand& c);
    int upgrade(const ParsedCommand& c); // CliUpgrade.cpp
    // The relation table's indexes (RepairCommand.cpp): their rebuild, the line of 'info',
    // and what a reading command is told at the open when they are down or missing.
    int repair(const ParsedCommand& c);
    QString indexesLine() const;
    void tellIndexState();
    int check(const ParsedCommand& c);  // CheckCommand.cpp
    int diff(const ParsedCommand& c);   // DiffCommand.cpp
    int backup(const ParsedCommand& c); // DiffCommand.cpp

    // The parsing the commands share: a code given as a number or a short name of the rows
    // (code, short name, long name); a whole number option from 1 to max; text written to a
    // file or, for "-", to standard output.
    static int CodeOf(const QString& given, const QList<QSqlRecord>& rows, const char* what);
    // The rows CodeOf takes of the types and of the relations, in code order.
    QList<QSqlRecord> typesWithNames();
    QList<QSqlRecord> relationsWithNames();
    static int PositiveOption(const ParsedCommand& c, const QString& name, int fallback, int max);
    static void WriteOutput(const QString& target, const QString& text);
    // The value of an output option (a file or "-"), fallback when it is absent; given
    // empty, a usage error.
    static QString OutputOption(const ParsedCommand& c, const QString& name,
                                const QString& fallback = QString());
    // Raises "<type long name> NAME is in no relation" when the entity is neither the base
    // nor the target of a row.
    void NeedKnownEntity(int type, const QString& name);
    // At least min and at most max (-1: no limit) positional arguments, else a usage error.
    static void NeedPositional(const ParsedCommand& c, qsizetype min, qsizetype max);
    // The exports (CliExports.cpp).
    int exportRelations(const ParsedCommand& c);
    int ownership(const ParsedCommand& c);
    int nodeExport(const ParsedCommand& c);

    // Reads Quorvane.INI beside the program and prepares the data module; raises on a bad
    // configuration value.
    // Start entity, depth, limit and filters of an impact command.
    void prepareImpact(const ParsedCommand& c, TImpactEngine& engine);
    void setUp();
    // After a command that failed: the repository's journal mode as the command found it.
    void keepJournalMode();
    // Opens the repository in dir or raises EQuorvaneError naming the directory.
    void openRepository(const QString& dir);
    // The same for a repository on a PostgreSQL server, and its creation (ServerCommands.cpp).
    void openServerRepository(const QString& url);
    int createOnServer(const QString& url);

    QString m_command; // the command being run
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    std::unique_ptr<TDM_BDE> m_dm;
    TerminalMessages m_messages;
    TerminalProgress m_progress;
};
