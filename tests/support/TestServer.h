#pragma once

#include <QString>
#include <QtTest>

// The private PostgreSQL server of the tests (scripts/pg-test-server.sh, started by ctest):
// its URL from QUORVANE_TEST_PG_URL, else from the file QUORVANE_TEST_PG_URL_FILE names.
namespace TestServer {

// Empty when there is none; asked tells whether one was asked for (false outside ctest).
QString Url(bool* asked = nullptr);
// The URL of a new schema of its own (not made yet), for one test.
QString FreshSchemaUrl(const QString& url);
// The password of a URL, for checking that it shows up nowhere.
QString PasswordOf(const QString& url);

// Whether the tests' repositories are on the private server (QUORVANE_TEST_ENGINE=server: the
// second run of the suites, registered with quorvane_test_on_server) rather than in
// temporary directories.
bool RepositoriesOnServer();
// Where a test's repository goes: the directory given, or on the server the URL of a new
// schema of its own. A server asked for that did not start ends the test program.
QString RepositoryAt(const QString& directory);

} // namespace TestServer

// Skips a test of what only the file engine has (its files, journal, page size, file locks)
// when the repositories are on the server.
#define QUORVANE_FILE_ENGINE_ONLY(why)                                                                       \
    do {                                                                                                     \
        if (TestServer::RepositoriesOnServer())                                                              \
            QSKIP("the file engine only: " why);                                                             \
    } while (false)
