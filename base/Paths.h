#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QTextStream;

// Free routines used throughout the program: the per-user settings store, text and path
// helpers, command-line parsing, the include expander, the script scrambler, MD5, the
// version record and the file-type registration. No state except the settings location.

// ---- Per-user settings -------------------------------------------------------------------

// The application and section names of the per-user key; SetSettingsSection also sets the
// application name when it is still empty.
void SetSettingsApplication(const QString& application);
void SetSettingsSection(const QString& section);
QString SettingsApplication();
QString SettingsSection();
// Points the store at an INI file (tests); an empty path goes back to the user's store.
void SetSettingsFile(const QString& iniPath);

QString ReadSetting(const QString& name);
QString ReadSettingDefault(const QString& name, const QString& defaultValue);
void WriteSetting(const QString& name, const QString& value);
bool ReadSettingBool(const QString& name, bool defaultValue);
void WriteSettingBool(const QString& name, bool value);
int ReadSettingInt(const QString& name, int defaultValue);
void WriteSettingInt(const QString& name, int value);

// Names of the per-user settings.
namespace Setting {
inline constexpr const char* DBPath = "DBPath";
inline constexpr const char* InstallDatabase = "InstallDatabase";
inline constexpr const char* InstallationDate = "InstallationDate";
inline constexpr const char* ProgramVersion = "ProgramVersion";
inline constexpr const char* StatusBarOnPageTop = "StatusBarOnPageTop";
inline constexpr const char* FontName = "FontName";
inline constexpr const char* FontCharSet = "FontCharSet";
inline constexpr const char* FontSize = "FontSize";
inline constexpr const char* FontHeight = "FontHeight";
inline constexpr const char* FontBold = "FontBold";
inline constexpr const char* FontItalic = "FontItalic";
inline constexpr const char* FontUnderline = "FontUnderline";
inline constexpr const char* FontStrikeOut = "FontStrikeOut";
inline constexpr const char* TreeIndent = "TreeIndent";
inline constexpr const char* LastImportedFile = "LastImportedFile";
inline constexpr const char* LastExportFile = "LastExportFile";
inline constexpr const char* LastExportFileType = "LastExportFileType";
inline constexpr const char* LastLabeFile = "LastLabeFile";
inline constexpr const char* LastSavedImpactFile = "LastSavedImpactFile";
inline constexpr const char* LastSelectedDir = "LastSelectedDir";
inline constexpr const char* DB_Definition_Orig = "DB_Definition_Orig";
} // namespace Setting

// ---- Text ----------------------------------------------------------------------------------

QString TextBeforeFirst(const QString& s, const QString& sep);
QString TextAfterFirst(const QString& s, const QString& sep);
QString TextBeforeLast(const QString& s, const QString& sep);
QString TextAfterLast(const QString& s, const QString& sep);
bool StartsWith(const QString& prefix, const QString& s);
bool StartsWithText(const QString& prefix, const QString& s);
// Removes characters of codes 0 to 32 from both ends.
QString TrimSet(const QString& s);
QStringView TrimSet(QStringView s);
// Outside quotes each run of blanks and control characters becomes one blank (or nothing
// with dropAll); a run at the start is dropped. quoteChars toggle the inside-quotes state.
QString CollapseSpaces(const QString& s, const QString& quoteChars, bool dropAll);
// Reads the bytes as UTF-8 and writes each character as one byte (245 above 255).
QByteArray Utf8ToAnsi(const QByteArray& s);

// Decodes file bytes: UTF-8 when they are valid UTF-8, Latin-1 otherwise.
QString DecodeFileText(const QByteArray& bytes);

// ---- Paths and files -----------------------------------------------------------------------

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
void FindFiles(const QString& dir, const QString& subdir, const QString& extensions, QStringList& list);

// ---- Command line --------------------------------------------------------------------------

// names "long:short"; args without the program name (the process's own when omitted).
bool SwitchGiven(const QString& names, bool defaultValue, const QStringList& args);
bool SwitchGiven(const QString& names, bool defaultValue);
// names "long:short" or "long:short:default".
bool OptionValue(const QString& names, QString& value, const QStringList& args);
bool OptionValue(const QString& names, QString& value);
// "true"/"false", single "i", "j", "y", "n", empty; anything else raises EQuorvaneError.
bool ParseBool(const QString& s);

// ---- Scripts, digest, version --------------------------------------------------------------

// Copies fileName into out, expanding "#include name" and "input name;" lines recursively.
// Returns the number of lines written. Raises EQuorvaneError.
int ExpandIncludes(const QString& fileName, QTextStream& out, int level);
// XORs every little-endian 32-bit word of buffer[0, length) with the key's first four bytes.
void ScrambleBuffer(char* buffer, int length, const QByteArray& key);
void ScrambleBuffer(QByteArray& buffer, const QByteArray& key); // pads to a multiple of 4
QString Md5Hex(const QString& s);
QString Md5Hex(const QByteArray& bytes);
// "FileVersion", "ProductVersion", "ProductName", "FileDescription", "LegalCopyright",
// "CompanyName"; empty for any other name.
QString VersionInfoValue(const QString& name);

// ---- File-type registration (XDG: shared MIME database and desktop entries) ----------------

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
