#pragma once

#include "store/ConnectionUrl.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// What the end-to-end tests of quorvane-cli share. Each test runs its own copy of the program,
// with the creation script and a configuration file of its own beside it, on repositories in
// a temporary directory: a test class calls SetUpCli() from its init() and TearDownCli() from
// its cleanup().
class CliTestFixture
{
protected:
    void SetUpCli()
    {
        m_env = std::make_unique<TestEnv>();
        m_cli.Install(*m_env);
    }

    void TearDownCli()
    {
        m_repo.clear();
        m_env.reset();
    }

    CliRun cli(const QStringList& args) { return m_cli.Run(args); }

    void startCli(QProcess& process, const QStringList& args) { m_cli.Start(process, args); }

    QString repo()
    {
        // In the directory "repo", or in a schema of the test server made for this test.
        if (m_repo.isEmpty()) {
            m_repo = TestServer::RepositoryAt(m_env->path(QStringLiteral("repo")));
            const CliRun r = cli({QStringLiteral("create"), m_repo});
            if (r.status != 0)
                qWarning("create failed: %s", qPrintable(r.err));
        }
        return m_repo;
    }

    // repo() with the type labels (and, when asked, the relation labels) and the portfolio
    // imported; empty when a step failed.
    QString portfolioRepo(bool relationLabels = false)
    {
        const QString dir = repo();
        QStringList labels{QStringLiteral("types.csv"), QStringLiteral("--types")};
        if (relationLabels)
            labels << QStringLiteral("relations.csv") << QStringLiteral("--relations");
        for (int i = 0; i < labels.size(); i += 2)
            if (cli({QStringLiteral("labels"), dir, QStringLiteral("import"), CliFixture(labels[i]),
                     labels[i + 1]})
                    .status != 0)
                return QString();
        if (cli({QStringLiteral("import"), dir, CliFixture(QStringLiteral("portfolio.csv"))}).status != 0)
            return QString();
        return dir;
    }

    // Paths and generated names that differ from run to run, made comparable.
    QString normalised(QString text) const
    {
        // A repository on the test server is named as the one in the directory "repo" would be.
        if (ConnectionUrl::IsUrl(m_repo))
            text.replace(ConnectionUrl::Parse(m_repo).Text(), QStringLiteral("$TMP/repo"));
        text.replace(m_env->path(), QStringLiteral("$TMP"));
        text.replace(QDir(TestEnv::sourceDir()).filePath(QStringLiteral("tests/fixtures/cli")),
                     QStringLiteral("$FIXTURES"));
        static const QRegularExpression derived(QStringLiteral("~[0-9a-f]{8}-[0-9]+\\.txt"));
        text.replace(derived, QStringLiteral("~DERIVED.txt"));
        return text;
    }

    static QString readText(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing %1>").arg(path);
        return QString::fromUtf8(f.readAll());
    }

    std::unique_ptr<TestEnv> m_env;
    CliRunner m_cli;
    QString m_repo; // made by repo()
};
