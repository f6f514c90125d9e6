/*
 * Keeps settings as text in a QSettings store that is opened afresh for a call and destroyed at
 * its end, which writes out pending changes. Three file-level strings select the store, so a
 * setter affects later calls and has to run before the reads that depend on it. Reading can also
 * write: a missing name is stored with its default, or empty.
 */
#include "base/Settings.h"

#include <QSettings>

#include <memory>

namespace {
QString g_application;
QString g_section;
QString g_settingsFile;

std::unique_ptr<QSettings> openSettings()
{
    std::unique_ptr<QSettings> s;
    // An INI path outranks the application name, while the section still applies as the group
    // inside the file.
    if (!g_settingsFile.isEmpty())
        s = std::make_unique<QSettings>(g_settingsFile, QSettings::IniFormat);
    else
        s = std::make_unique<QSettings>(QStringLiteral("Ombrix"),
                                        g_application.isEmpty() ? QStringLiteral("Quorvane") : g_application);
    s->beginGroup(g_section.isEmpty() ? QStringLiteral("LocationInfo") : g_section);
    return s;
}

// After an access or format error the readers fall back to their default without storing it, and a
// write is dropped silently.
bool settingsUsable(const QSettings& s)
{
    return s.status() == QSettings::NoError;
}
} // namespace

void SetSettingsApplication(const QString& application)
{
    g_application = application;
}

void SetSettingsSection(const QString& section)
{
    g_section = section;
    if (g_application.isEmpty())
        g_application = QStringLiteral("Quorvane");
}

QString SettingsApplication()
{
    return g_application;
}

QString SettingsSection()
{
    return g_section;
}

void SetSettingsFile(const QString& iniPath)
{
    g_settingsFile = iniPath;
}

QString ReadSetting(const QString& name)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return {};
    const QString value = s->value(name).toString();
    if (value.isEmpty())
        s->setValue(name, QString());
    return value;
}

QString ReadSettingDefault(const QString& name, const QString& defaultValue)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return defaultValue;
    const QString value = s->value(name).toString();
    if (!value.isEmpty())
        return value;
    s->setValue(name, defaultValue);
    return defaultValue;
}

void WriteSetting(const QString& name, const QString& value)
{
    auto s = openSettings();
    if (settingsUsable(*s))
        s->setValue(name, value);
}

bool ReadSettingBool(const QString& name, bool defaultValue)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return defaultValue;
    // Tests for presence, not for content: a name stored empty counts as present and reads as
    // false, as does any text other than "1".
    if (!s->contains(name)) {
        s->setValue(name, defaultValue ? QStringLiteral("1") : QStringLiteral("0"));
        return defaultValue;
    }
    return s->value(name).toString() == QLatin1String("1");
}

void WriteSettingBool(const QString& name, bool value)
{
    WriteSetting(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

int ReadSettingInt(const QString& name, int defaultValue)
{
    auto s = openSettings();
    if (!settingsUsable(*s))
        return defaultValue;
    if (!s->contains(name)) {
        s->setValue(name, QString::number(defaultValue));
        return defaultValue;
    }
    // Text that is no number or overflows an int, such as "12x", gives the default and stays in
    // the store unchanged.
    bool ok = false;
    const int value = s->value(name).toString().trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void WriteSettingInt(const QString& name, int value)
{
    WriteSetting(name, QString::number(value));
}
