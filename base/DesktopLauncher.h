#pragma once

#include <QString>
#include <QStringList>

// The desktop launcher that starts the program on one repository: an executable XDG
// ".desktop" entry named "Quorvane Repository N", where N is the repository directory's
// last component, starting the program with -DB="<directory>" in the program's directory.
namespace DesktopLauncher {

// The last component of a directory, without trailing separators ("One" for /repos/One/).
QString RepositoryName(const QString& repositoryDir);
// "Quorvane Repository N".
QString LauncherTitle(const QString& repositoryDir);
// The user's desktop directory (redirected with SetDesktopDirectory in tests).
QString DesktopDirectory();
void SetDesktopDirectory(const QString& dir);

// The Exec value for argv, quoted as desktop entries require.
QString ExecLine(const QStringList& argv);
// Splits an Exec value back into argv (the reverse of ExecLine; field codes left as written).
QStringList SplitExecLine(const QString& exec);

// Writes (or replaces) the launcher in desktopDir and returns its path. Raises
// EQuorvaneError naming the file when it cannot be written.
QString Write(const QString& desktopDir, const QString& programPath, const QString& repositoryDir);

// The value of a key of the [Desktop Entry] group of a written launcher, unescaped.
QString ReadKey(const QString& launcherPath, const QString& key);

} // namespace DesktopLauncher
