/*
 * Redirects the process-wide settings file and registration directory into a temporary directory
 * for the lifetime of one object. Since both are global, two objects alive at once would override
 * each other.
 */
#include "tests/support/TestEnv.h"

#include "base/FileTypeRegistration.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv()
{
    SetSettingsFile(settingsFile());
    SetRegistrationDataDir(path(QStringLiteral("xdg-data")));
}

// The body runs before m_dir is destroyed, so both settings let go of the directory before it is
// deleted.
TestEnv::~TestEnv()
{
    SetSettingsFile(QString());
    SetRegistrationDataDir(QString());
}

QString TestEnv::path(const QString& relative) const
{
    return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative);
}

QString TestEnv::settingsFile() const
{
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

QString TestEnv::writeBytes(const QString& relative, const QByteArray& bytes) const
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QString TestEnv::writeFile(const QString& relative, const QString& text) const
{
    QString t = text;
    // Existing CR LF pairs are folded first, or they would turn into CR CR LF: "a\r\nb\n" becomes
    // "a\nb\n", then "a\r\nb\r\n".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return writeBytes(relative, t.toUtf8());
}

QString TestEnv::buildDir()
{
    return qEnvironmentVariable("QUORVANE_BUILD_DIR");
}

QString TestEnv::sourceDir()
{
    return qEnvironmentVariable("QUORVANE_SOURCE_DIR");
}
