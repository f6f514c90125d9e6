#pragma once

#include "base/FileTypeRegistration.h"
#include "base/Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

// The one place a fuzz target writes to: a temporary directory made when the target starts.
// The per-user settings and the registration data point into it (as the tests' TestEnv does),
// so no input reaches the user's own files.
class FuzzEnv
{
public:
    static FuzzEnv& Get()
    {
        static FuzzEnv env;
        return env;
    }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes the bytes as the file (replacing it) and returns its path.
    QString WriteFile(const QString& relative, const QByteArray& bytes) const
    {
        const QString p = Path(relative);
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            Fail("cannot write the input file");
        return p;
    }

    // A property that must hold for every input does not: libFuzzer saves the input.
    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }

private:
    FuzzEnv()
    {
        if (!m_dir.isValid())
            Fail("no temporary directory");
        SetSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        SetRegistrationDataDir(m_dir.filePath(QStringLiteral("xdg-data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    }

    QTemporaryDir m_dir;
};

inline QByteArray InputBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            FuzzEnv::Fail(#condition);                                                                       \
    } while (false)
