#pragma once

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <optional>

// One run of quorvane-cli: its exit code (-1: it crashed or did not finish) and its output.
struct CliRun
{
    int status = -1;
    QString out;
    QString err;
};

// A copy of quorvane-cli with the creation script beside it in the folder bin of a test's
// temporary directory, run with its home (and configuration home) in the folder home there.
class CliRunner
{
public:
    // Copies the built program and the creation script; a copy that fails fails the test.
    void Install(const TestEnv& env)
    {
        const QString bin = env.path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        m_home = env.path(QStringLiteral("home"));
        m_program = QDir(bin).filePath(QStringLiteral("quorvane-cli"));
        QVERIFY(QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("quorvane-cli")), m_program));
        QVERIFY(QFile::copy(QDir(TestEnv::buildDir()).filePath(QStringLiteral("Quorvane.scr")),
                            QDir(bin).filePath(QStringLiteral("Quorvane.scr"))));
        QFile::setPermissions(m_program, QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    }

    void Start(QProcess& process, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(m_home).filePath(QStringLiteral(".config")));
        process.setProcessEnvironment(env);
        process.start(m_program, args);
    }

    // Runs the program to its end (two minutes at most).
    CliRun Run(const QStringList& args) const
    {
        QProcess p;
        Start(p, args);
        CliRun r;
        if (!p.waitForFinished(120000))
            return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private:
    QString m_program;
    QString m_home;
};

// A file of tests/fixtures/cli.
inline QString CliFixture(const QString& name)
{
    return QDir(TestEnv::sourceDir()).filePath(QStringLiteral("tests/fixtures/cli/") + name);
}

// What sqlite3 prints for sql on the repository in dir; none when it did not finish in 30 s.
inline std::optional<QString> SqliteOutput(const QString& dir, const QString& sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QDir(dir).filePath(QStringLiteral("QuorvaneBaseDB.DB")), sql});
    if (!shell.waitForFinished(30000))
        return std::nullopt;
    return QString::fromUtf8(shell.readAllStandardOutput());
}
