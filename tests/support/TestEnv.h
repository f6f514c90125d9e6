#pragma once

#include <QString>
#include <QTemporaryDir>

// A per-test environment: the per-user settings and the registration data directory point
// into a temporary directory, so that no test touches the user's own files.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    QString path(const QString& relative = QString()) const;
    QString settingsFile() const;
    // Writes a text file (CR LF line ends) and returns its path.
    QString writeFile(const QString& relative, const QString& text) const;
    QString writeBytes(const QString& relative, const QByteArray& bytes) const;

    // The build tree (programs, Quorvane.scr) and the source tree.
    static QString buildDir();
    static QString sourceDir();

private:
    QTemporaryDir m_dir;
};
