/*
 * Writes a desktop entry that starts the program on one repository, and reads such entries back.
 * Write trims the directory, builds the title from its last component and stores the command line
 * through two layers of escaping: ExecLine quotes the arguments, then escapeValue protects the
 * backslashes this adds. Reading takes the layers off in reverse, ReadKey first and SplitExecLine
 * after it. The desktop directory override is one variable for the process that DesktopDirectory
 * consults, while Write gets its directory as a parameter.
 */
#include "base/DesktopLauncher.h"

#include "base/QuorvaneErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace DesktopLauncher {

namespace {
// Empty means no override, so SetDesktopDirectory with an empty string brings back the system's
// directory.
QString g_desktopDir;

// Escapes of string values in desktop entries.
QString escapeValue(const QString& s)
{
    // An entry holds one key per line, so a raw line break in a value would cut it short.
    QString out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeValue(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            // An unknown escape gives its second character, which also covers the doubled
            // backslash. "\s" is understood although escapeValue writes spaces as they are. A lone
            // backslash at the end is kept.
            const QChar n = s.at(++i);
            switch (n.unicode()) {
            case 's':
                out += QLatin1Char(' ');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            default:
                out += n;
            }
        } else {
            out += c;
        }
    }
    return out;
}

bool needsQuotes(const QString& arg)
{
    // Without quotes an empty argument would vanish between the joining spaces.
    if (arg.isEmpty())
        return true;
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
    for (const QChar c : arg)
        if (reserved.contains(c))
            return true;
    return false;
}
} // namespace

QString RepositoryName(const QString& repositoryDir)
{
    QString d = QDir::fromNativeSeparators(repositoryDir);
    // fileName is empty for a path that ends in a slash, so trailing slashes go first; a root "/"
    // is kept and gives an empty name.
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return QFileInfo(d).fileName();
}

QString LauncherTitle(const QString& repositoryDir)
{
    return QStringLiteral("Quorvane Repository ") + RepositoryName(repositoryDir);
}

QString DesktopDirectory()
{
    if (!g_desktopDir.isEmpty())
        return g_desktopDir;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void SetDesktopDirectory(const QString& dir)
{
    g_desktopDir = dir;
}

QString ExecLine(const QStringList& argv)
{
    QStringList parts;
    for (const QString& a : argv) {
        QString arg = a;
        // A literal percent sign is doubled so it is not taken for a field code.
        arg.replace(QLatin1Char('%'), QLatin1String("%%"));
        if (needsQuotes(arg)) {
            QString q;
            for (const QChar c : arg) {
                // These four characters keep a meaning inside double quotes: a$b becomes "a\$b",
                // and SplitExecLine drops the backslash again.
                if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                    c == QLatin1Char('\\'))
                    q += QLatin1Char('\\');
                q += c;
            }
            arg = QLatin1Char('"') + q + QLatin1Char('"');
        }
        parts << arg;
    }
    return parts.join(QLatin1Char(' '));
}

QStringList SplitExecLine(const QString& exec)
{
    QStringList argv;
    QString cur;
    bool inQuotes = false;
    // Set once an argument has begun, so "" yields an empty argument while a run of spaces yields
    // none.
    bool have = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                cur += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            have = true;
        } else if (c == QLatin1Char(' ')) {
            if (have)
                argv << cur;
            cur.clear();
            have = false;
        } else {
            cur += c;
            have = true;
        }
    }
    if (have)
        argv << cur;
    // Undoes the doubling done by ExecLine: 50%% becomes 50% again.
    for (QString& a : argv)
        a.replace(QLatin1String("%%"), QLatin1String("%"));
    return argv;
}

QString Write(const QString& desktopDir, const QString& programPath, const QString& repositoryDir)
{
    QString dir = QDir::toNativeSeparators(repositoryDir);
    // Keeps the -DB argument the same whether or not the caller's path ends in a separator.
    while (dir.size() > 1 && dir.endsWith(QDir::separator()))
        dir.chop(1);
    const QString name = RepositoryName(dir);
    const QString title = LauncherTitle(dir);
    const QString program = QFileInfo(programPath).absoluteFilePath();
    const QString path = QDir(desktopDir).filePath(title + QStringLiteral(".desktop"));

    if (!QDir().mkpath(desktopDir))
        throw EQuorvaneError(QStringLiteral("Cannot create the desktop directory \"%1\"").arg(desktopDir));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EQuorvaneError(
            QStringLiteral("Cannot write the desktop icon \"%1\". %2").arg(path, f.errorString()));
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Version=1.0\n");
    text += QLatin1String("Name=") + escapeValue(title) + QLatin1Char('\n');
    text +=
        QLatin1String("Comment=") + escapeValue(QStringLiteral("Quorvane job ") + name) + QLatin1Char('\n');
    // For /data/One the argument is written as "-DB=/data/One", in quotes because "=" is among the
    // reserved characters.
    text += QLatin1String("Exec=") + escapeValue(ExecLine({program, QStringLiteral("-DB=") + dir})) +
            QLatin1Char('\n');
    text += QLatin1String("Path=") + escapeValue(QFileInfo(program).absolutePath()) + QLatin1Char('\n');
    text += QLatin1String("Terminal=false\n");
    f.write(text.toUtf8());
    // commit puts the finished file in place of an older launcher with the same title, and fails
    // if the write before it failed.
    if (!f.commit())
        throw EQuorvaneError(
            QStringLiteral("Cannot write the desktop icon \"%1\". %2").arg(path, f.errorString()));
    // Desktops start only launchers that their owner may execute.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}

QString ReadKey(const QString& launcherPath, const QString& key)
{
    QFile f(launcherPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // A later group header turns matching off again, so keys of other groups aren't
            // returned.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The "=" is part of the comparison so that Name doesn't match a longer key such as
        // Name[de].
        if (inEntry && line.startsWith(key + QLatin1Char('=')))
            return unescapeValue(line.mid(key.size() + 1));
    }
    return {};
}

} // namespace DesktopLauncher
