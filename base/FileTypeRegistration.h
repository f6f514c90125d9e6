#pragma once

#include <QString>

// File-type registration for the desktop (XDG: shared MIME database and desktop entries).

// Where the registration files go (tests); empty gives the per-user data directory.
void SetRegistrationDataDir(const QString& dir);
QString RegistrationDataDir();
// The MIME type name derived from a registered type name.
QString MimeTypeForTypeName(const QString& typeName);
bool RegisterFileType(const QString& ext, const QString& typeName);
bool RegisterFileIcon(const QString& typeName, const QString& icon);
// command may hold "%1" for the opened file (it becomes %f).
bool RegisterShellVerb(const QString& typeName, const QString& verb, const QString& caption,
                       const QString& command);
