/*
 * Finds the test server through environment variables and decides where a test's repository lives.
 */
#include "tests/support/TestServer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

namespace TestServer {

QString Url(bool* asked)
{
    const QString direct = qEnvironmentVariable("QUORVANE_TEST_PG_URL");
    const QString file = qEnvironmentVariable("QUORVANE_TEST_PG_URL_FILE");
    // Set before anything is read, so a caller can tell a server that was asked for but gave no
    // URL from one never asked for.
    if (asked)
        *asked = !direct.isEmpty() || !file.isEmpty();
    if (!direct.isEmpty())
        return direct.trimmed();
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString FreshSchemaUrl(const QString& url)
{
    const QString schema =
        QStringLiteral("t%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return url + (url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("schema=") + schema;
}

QString PasswordOf(const QString& url)
{
    return QUrl(url).password();
}

bool RepositoriesOnServer()
{
    return qEnvironmentVariable("QUORVANE_TEST_ENGINE") == QLatin1String("server");
}

// On the server each call names another schema, so keep the result and reuse it for one
// repository.
QString RepositoryAt(const QString& directory)
{
    if (!RepositoriesOnServer())
        return directory;
    const QString server = Url();
    if (server.isEmpty())
        qFatal(
            "QUORVANE_TEST_ENGINE=server, but no test server: ctest starts one (scripts/pg-test-server.sh)");
    return FreshSchemaUrl(server);
}

} // namespace TestServer
