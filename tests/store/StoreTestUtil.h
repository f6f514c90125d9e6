#pragma once

#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QString>
#include <QStringList>

// Repositories for the store's tests, made directly from the schema (independently of the
// shipped creation script, which the creation tests check against the same schema).
namespace StoreTest {
// The six tables at the current version, the six indexes and the version row "0.4", in a
// directory or at a connection URL (TestServer::RepositoryAt).
void MakeRepository(const QString& directory);
// A repository as version "0.0" left it: Types_LDB without isSource_type/isTarget_type and a
// version table holding only DataBaseVersion = '0.0'.
void MakeVersion00Repository(const QString& directory);
// A temporary environment (settings redirected) with one repository and an open
// connection to it: in the directory "repo" there, or on the test server (TestServer).
struct TempRepository
{
    TempRepository();
    TestEnv env;
    QString dir;
    Engine db;
};
// A program directory of its own, holding the shipped script (or not), a data module and a
// creator, with the dialogs scripted. The temporary directory is one of its own, to see that
// the plain script does not stay.
struct Creation
{
    explicit Creation(bool withScript);
    ~Creation();
    Creation(const Creation&) = delete;
    Creation& operator=(const Creation&) = delete;
    // A repository holding one row, made in the directory "repo" and open as the current
    // one, as when the user recreates the current repository. Returns its directory.
    QString OpenRepositoryWithOneRow();
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    TDM_BDE dm;
    CreateDB creator{dm};
};
// "name type" lines of a table's columns as the engine reports them.
QStringList ColumnsOf(Engine& engine, const QString& table);
// Runs the sqlite3 shell on a database file; returns its standard output (trimmed).
QString Sqlite3(const QString& databaseFile, const QString& command, int* exitCode = nullptr);
} // namespace StoreTest
