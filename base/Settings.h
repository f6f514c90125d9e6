#pragma once

#include <QString>

// The per-user settings store (application, section, optional INI file) and the names of
// the settings kept in it.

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
inline constexpr const char* ImpactDepthFirst = "ImpactDepthFirst"; // the impact window's earlier walk
inline constexpr const char* LastSelectedDir = "LastSelectedDir";
inline constexpr const char* DB_Definition_Orig = "DB_Definition_Orig";
inline constexpr const char* DataimporterBounds = "DataimporterBounds";
inline constexpr const char* MaintainLabelsBounds = "MaintainLabelsBounds";
} // namespace Setting
