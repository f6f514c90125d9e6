// quorvane-cli on a repository of a PostgreSQL server, named by a connection URL where the
// other commands take a directory.
#include "cli/Cli.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"

#include <cstdio>

void Cli::openServerRepository(const QString& url)
{
    // A connection of its own first: its failure (the server, the password, the database, no
    // repository there) is the one message, raised here.
    {
        Engine probe(QStringLiteral("probe"));
        probe.SetPath(url);
        probe.Open();
    }
    setUp();
    m_dm->UseCommandLineDatabase = true;
    m_dm->CommandLineDatabaseDir = url;
    if (!m_dm->OpenRepository())
        throw ESilentAbort(); // its message was shown
    m_dm->ReloadLookups();
}

int Cli::createOnServer(const QString& url)
{
    CreateDB creator(*m_dm);
    creator.SetMessageSink(&m_messages);
    creator.SetProgressSink(&m_progress);
    creator.BuildServerRepository(url);
    m_progress.HideProgress();
    const QString text = QStringLiteral("Created repository %1\n").arg(m_dm->DatabasePath());
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}
