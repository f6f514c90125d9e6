#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Paths and files: environment references in paths, native separators, temporary files, the
// documents folder, file times, the file system of a mount and the search for files.

// Replaces %NAME% by the environment variable; %APPDATA% falls back to the per-user data
// directory; unknown names stay as written.
QString ExpandEnvVars(const QString& s);
// Turns the separators of a described path ("%APPDATA%\Ombrix\...") into native ones.
QString NativePath(const QString& s);
// The directory with a trailing separator.
QString WithTrailingSeparator(const QString& dir);
QString TempFilePath(const QString& name);
QString UniqueTempFileName(const QString& extension);
QString DocumentsFolder();
// Last modification time; an invalid QDateTime when the file does not exist.
QDateTime FileDateTime(const QString& path);
// True for a path on a local disk; false on network, optical and other file systems.
bool IsLocalDrive(const QString& path);
// The file-system type name of the mount that holds path ("ext4", "nfs4", "fuse.sshfs").
QString FileSystemTypeOf(const QString& path);
bool IsLocalFileSystemType(const QString& fsType);
// True when the file system holding path (or its nearest existing ancestor) has too little
// room left for the engine to write anything: under 1 MiB.
bool IsDiskFull(const QString& path);
void FindFiles(const QString& dir, const QString& subdir, const QString& extensions, QStringList& list);
