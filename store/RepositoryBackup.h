#pragma once

#include <QString>

class Engine;
class MessageSink;
class TDM_BDE;

// A consistent copy of a repository while others write to it: the pages of its database file
// as they stand at one committed moment, written as a new repository directory that opens
// like any other.
namespace RepositoryBackup {

// Copies the repository in sourceDirectory into destination (made with its parents), which
// must not hold a repository yet. The copy is built under another name and takes the
// repository's file name only when whole. Raises EQuorvaneError naming what failed.
void CopyDirectory(const QString& sourceDirectory, const QString& destination);

// Copies the repository on the server the URL names into destination, a new repository
// directory: built empty by the creation script as 'create' builds one, through dm (whose main
// connection is left closed on the new directory and whose "DBPath" then names it), then
// filled with the rows of one snapshot under another name, taking the repository's name only
// when whole. A failure of the build ends with ESilentAbort after its message to messages.
void CopyServer(TDM_BDE& dm, MessageSink* messages, const QString& url, const QString& destination);

// Copies every row of the repository on the server the URL names, read in one snapshot of
// it, into the repository open on to (the tables the creation script made, emptied first), in
// one transaction; the row keys are kept.
void CopyServerRows(const QString& url, Engine& to);

// Lets every later read of the connection see one committed state, until the connection
// commits, rolls back or closes: on a server a read-only transaction of that isolation; the
// file engine keeps one state for as long as a read statement holds it
// (ReadStatement::BeginSnapshot).
void BeginReadSnapshot(Engine& engine);

} // namespace RepositoryBackup
