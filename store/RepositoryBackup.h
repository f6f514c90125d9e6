#pragma once

#include <QString>

class Engine;

// A consistent copy of a repository while others write to it: the pages of its database file
// as they stand at one committed moment, written as a new repository directory that opens
// like any other.
namespace RepositoryBackup {

// Copies the repository in sourceDirectory into destination (made with its parents), which
// must not hold a repository yet. The copy is built under another name and takes the
// repository's file name only when whole. Raises EQuorvaneError naming what failed.
void CopyDirectory(const QString& sourceDirectory, const QString& destination);

// Copies every row of the repository on the server the URL names, read in one snapshot of
// it, into the repository open on to (the tables the creation script made, emptied first), in
// one transaction; the row keys are kept.
void CopyServerRows(const QString& url, Engine& to);

} // namespace RepositoryBackup
