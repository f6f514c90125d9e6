#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of a start: register the job file type, open the repository
// of a job file, of a database option or of a single directory argument.
struct TStartupOptions
{
    bool RegisterFileType = false; // "-Register" / "-Shell" (a trailing "-" switches it off)
    bool JobGiven = false;         // an accepted job file named the database directory
    QString JobFile;               // the accepted job file
    QString DatabaseValue;         // the database option's value, or the job file's CommandLineDbDir
    QString CommandLineDbDir;      // the directory to open, when one was found
    bool UseCommandLineDatabase = false;
};

namespace StartupOptions {

// The extension of job files, compared exactly.
inline constexpr const char* JobFileExtension = ".Quorvane";
inline constexpr const char* JobFileTypeName = "QX Quorvane Job Definition";
inline constexpr const char* JobDbDirKey = "CommandLineDbDir";

// Reads args (without the program name); relative paths resolve against the current
// directory. Files and directories that do not exist are ignored.
TStartupOptions Parse(const QStringList& args);

// True when path names an existing file whose name ends with ".Quorvane" (case included).
bool IsJobFile(const QString& path);
// The value of CommandLineDbDir in a job file (names matched without regard to case);
// empty when the file cannot be read or has no such line.
QString ReadJobDbDir(const QString& path);
// The directory a database value stands for: the value made absolute, a file's directory,
// and only when that directory exists; empty otherwise. A connection URL of a repository on a
// server (postgresql://...) stands for itself.
QString ResolveDatabaseDir(const QString& value);

// True when args (without the program name) ask for the command-line help: one of "--help",
// "-help", "-h", "-?" or "/?" (any case). The program then prints HelpText() and ends, with no
// window and no repository opened or made.
bool AsksForHelp(const QStringList& args);
// The command-line options, for standard output.
QString HelpText();

// Registers the job file type for the program at programPath: its MIME type, icon and the
// "Open" verb that starts the program with "-PrJob" and the file. True when every step did.
bool RegisterJobFileType(const QString& programPath);

} // namespace StartupOptions
