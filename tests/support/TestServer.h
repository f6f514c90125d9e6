#pragma once

#include <QString>

// The private PostgreSQL server of the tests (scripts/pg-test-server.sh, started by ctest):
// its URL from QUORVANE_TEST_PG_URL, else from the file QUORVANE_TEST_PG_URL_FILE names.
namespace TestServer {

// Empty when there is none; asked tells whether one was asked for (false outside ctest).
QString Url(bool* asked = nullptr);
// The URL of a new schema of its own (not made yet), for one test.
QString FreshSchemaUrl(const QString& url);
// The password of a URL, for checking that it shows up nowhere.
QString PasswordOf(const QString& url);

} // namespace TestServer
