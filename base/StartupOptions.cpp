/*
 * Turns the command line into a TStartupOptions record and holds the help text and the
 * registration of job files. Parse looks for a job file first and for a database option only
 * without one; either way the value found goes through ResolveDatabaseDir. An empty result there
 * means that the command line names no repository to open.
 */
#include "base/StartupOptions.h"

#include "base/CommandLineSwitches.h"
#include "base/FileTypeRegistration.h"
#include "base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace StartupOptions {

bool IsJobFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.fileName().endsWith(QLatin1String(JobFileExtension), Qt::CaseSensitive);
}

QString ReadJobDbDir(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = DecodeFileText(f.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString key = QLatin1String(JobDbDirKey);
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Splitting at the first "=" keeps later ones in the value: "CommandLineDbDir = /a=b"
        // gives "/a=b". Lines without "=" or with nothing before it are skipped, and the first
        // matching line wins, even with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

bool AsksForHelp(const QStringList& args)
{
    // An argument has to match as a whole, at any position in the list.
    for (const QString& a : args)
        for (const char* h : {"--help", "-help", "-h", "-?", "/?"})
            if (a.compare(QLatin1String(h), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString HelpText()
{
    return QStringLiteral(
        "Usage: quorvane [OPTION]... [DIR]\n"
        "Shows a repository of relations between the entities of software portfolios.\n"
        "\n"
        "Options (names in any case):\n"
        "  -DB=DIR, -DataBase=DIR, -DB DIR\n"
        "                  opens the repository in DIR; DIR may also name its file\n"
        "                  QuorvaneBaseDB.DB, or be a postgresql:// URL of a repository\n"
        "                  on a server\n"
        "  DIR             as the only argument: the same as -DB=DIR\n"
        "  -PrJob FILE, -ProjectJobDefinition=FILE\n"
        "                  opens the repository named by the key CommandLineDbDir of the\n"
        "                  job file FILE (a name ending in .Quorvane); the database option\n"
        "                  is then not read\n"
        "  -Register, -Shell\n"
        "                  registers job files with the desktop; -Register- switches it off\n"
        "  -h, --help      prints this text and ends\n"
        "\n"
        "A directory or file that does not exist is ignored, and the repository used last\n"
        "is opened instead (on the first start a new one is made). quorvane-cli --help lists\n"
        "the commands that work without a window.\n");
}

QString ResolveDatabaseDir(const QString& value)
{
    // An empty value would otherwise become the current directory.
    if (value.trimmed().isEmpty())
        return {};
    // A repository on a server, named by its connection URL, is taken as given.
    if (value.trimmed().startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        value.trimmed().startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return value.trimmed();
    // Relative values resolve against the current directory, also when they come from a job file
    // stored elsewhere. With /home/u current, "repo/x.DB" gives /home/u/repo if that file exists.
    const QFileInfo info(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(value.trimmed())));
    QString dir;
    if (info.isFile())
        dir = info.absolutePath();
    else if (info.isDir())
        dir = info.absoluteFilePath();
    else
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(dir));
}

TStartupOptions Parse(const QStringList& args)
{
    TStartupOptions o;
    o.RegisterFileType = SwitchGiven(QStringLiteral("Register:Shell"), false, args);

    QString job;
    // A job option whose file is not accepted leaves JobGiven false, so the database option is
    // still read below.
    if (OptionValue(QStringLiteral("ProjectJobDefinition:PrJob"), job, args) && IsJobFile(job)) {
        o.JobGiven = true;
        o.JobFile = QFileInfo(job).absoluteFilePath();
        o.DatabaseValue = ReadJobDbDir(job);
    }
    // An accepted job file shuts out the database option even when it has no directory line;
    // DatabaseValue is then empty and UseCommandLineDatabase stays false.
    if (!o.JobGiven) {
        QString db;
        if (OptionValue(QStringLiteral("DataBase:DB:default"), db, args))
            o.DatabaseValue = db;
    }
    o.CommandLineDbDir = ResolveDatabaseDir(o.DatabaseValue);
    o.UseCommandLineDatabase = !o.CommandLineDbDir.isEmpty();
    return o;
}

bool RegisterJobFileType(const QString& programPath)
{
    const QString type = QLatin1String(JobFileTypeName);
    const QString program = QDir::toNativeSeparators(programPath);
    bool ok = RegisterFileType(QLatin1String(JobFileExtension), type);
    // The call stands before "&& ok" so that it runs even after a failed step; the other order
    // would skip it.
    ok = RegisterFileIcon(type, QStringLiteral("%1,%2").arg(program, QString::number(0))) && ok;
    // Both texts go in through one arg call, which replaces in a single pass. The "%1" put in for
    // the file therefore survives as a literal placeholder in the command, where a second chained
    // arg would have replaced it.
    ok = RegisterShellVerb(type, QStringLiteral("Open"), QStringLiteral("Start job"),
                           QStringLiteral("\"%1\" -PrJob \"%2\"").arg(program, QStringLiteral("%1"))) &&
         ok;
    return ok;
}

} // namespace StartupOptions
