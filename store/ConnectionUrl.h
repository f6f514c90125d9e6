#pragma once

#include <QString>

// A repository on a PostgreSQL server, named by a connection URL:
//   postgresql://[user[:password]@]host[:port]/dbname[?schema=name]
// (also "postgres://"). Parts may be percent-encoded. The password is never part of the URL's
// shown form (Text), which is what the program remembers and prints: a password given in a
// URL is kept in the process's memory for the same URL until the program ends; without one
// the driver's library takes it from PGPASSWORD or ~/.pgpass.
class ConnectionUrl
{
public:
    // Whether a repository name is a URL rather than a directory.
    static bool IsUrl(const QString& name);
    // Parses a URL; raises EDatabaseError saying what is wrong with it (the password left out).
    static ConnectionUrl Parse(const QString& url);

    QString User() const { return m_user; }
    QString Host() const { return m_host; }
    int Port() const { return m_port; } // 5432 when not given
    QString DatabaseName() const { return m_database; }
    QString Schema() const { return m_schema; } // empty: the user's default schema
    // The password of the URL, or the one an earlier URL of the same server gave.
    QString Password() const;
    // Keeps a password (typed in a dialog) for the URL's repository for the rest of the session.
    static void RememberPassword(const QString& url, const QString& password);

    // The URL without its password, in a fixed form: equal repositories give equal texts.
    QString Text() const;
    // "host:port" (for messages about the server).
    QString ServerName() const;

private:
    QString m_user;
    QString m_host;
    int m_port = 5432;
    QString m_database;
    QString m_schema;
};
