/*
 * Takes a connection URL apart, checks its parts and writes them back in one fixed form without
 * the password. That form is also the key under which passwords are kept for the session, so Parse
 * and RememberPassword store under Text() and Password() looks up by it. The table of passwords is
 * shared by the whole process and guarded by one mutex.
 */
#include "store/ConnectionUrl.h"

#include "base/QuorvaneErrors.h"
#include "store/SqlDialect.h"

#include <QHash>
#include <QMutex>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Passwords given on the command line (or in a dialog) for the rest of the session, by the
// URL's shown form: reopening a remembered repository must not need the password in it.
QHash<QString, QString>& passwords()
{
    static QHash<QString, QString> known;
    return known;
}

// To be held around each use of passwords(). It is not recursive, so nothing that locks it may be
// called while it is held.
QMutex& passwordsLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

bool ConnectionUrl::IsUrl(const QString& name)
{
    const QString n = name.trimmed();
    return n.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           n.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

ConnectionUrl ConnectionUrl::Parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // The message repeats the URL without the password it may hold.
    QUrl shown = url;
    shown.setPassword(QString());
    // A URL that cannot be parsed has no password part to blank, so the message then shows a fixed
    // text instead of what was typed.
    const QString named = url.isValid() ? shown.toString() : QStringLiteral("postgresql://...");
    auto fail = [&](const QString& why) -> ConnectionUrl {
        throw EDatabaseError(
            QStringLiteral("%1 is not a valid PostgreSQL connection URL: %2").arg(named, why));
    };
    if (!IsUrl(trimmed) || !url.isValid())
        return fail(
            QStringLiteral("expected postgresql://[user[:password]@]host[:port]/dbname[?schema=name]"));

    ConnectionUrl c;
    c.m_user = url.userName(QUrl::FullyDecoded);
    c.m_host = url.host(QUrl::FullyDecoded);
    if (c.m_host.isEmpty())
        return fail(QStringLiteral("no host"));
    c.m_port = url.port(5432);
    if (c.m_port <= 0 || c.m_port > 65535)
        return fail(QStringLiteral("bad port"));
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // The path is decoded before this test, so a slash written as %2F is refused like a plain one.
    if (path.isEmpty() || path.contains(QLatin1Char('/')))
        return fail(QStringLiteral("no database name"));
    c.m_database = path;
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != QLatin1String("schema"))
            return fail(QStringLiteral("unknown option '%1'").arg(key));
        // The schema name stands in statements (search path, creation) as it is.
        if (!SqlDialect::IsIdentifier(value))
            return fail(QStringLiteral("the schema must be a plain name"));
        c.m_schema = value.toLower();
    }
    const QString password = url.password(QUrl::FullyDecoded);
    // A URL without a password leaves the one remembered earlier for the same text in place.
    if (!password.isEmpty()) {
        QMutexLocker locker(&passwordsLock());
        passwords().insert(c.Text(), password);
    }
    return c;
}

QString ConnectionUrl::Password() const
{
    QMutexLocker locker(&passwordsLock());
    return passwords().value(Text());
}

void ConnectionUrl::RememberPassword(const QString& url, const QString& password)
{
    // Parse comes before the lock because it takes the same lock itself when the URL holds a
    // password.
    const QString shown = Parse(url).Text();
    QMutexLocker locker(&passwordsLock());
    passwords().insert(shown, password);
}

QString ConnectionUrl::Text() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(m_user);
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(QLatin1Char('/') + m_database);
    if (!m_schema.isEmpty())
        url.setQuery(QStringLiteral("schema=") + m_schema);
    return url.toString();
}

QString ConnectionUrl::ServerName() const
{
    // An IPv6 host is put in brackets to keep its colons apart from the port's: "::1" gives
    // "[::1]:5432".
    const QString host =
        m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return host + QLatin1Char(':') + QString::number(m_port);
}
