#pragma once

#include <QString>

// A consistent copy of a repository while others write to it: the pages of its database file
// as they stand at one committed moment, written as a new repository directory that opens
// like any other.
namespace RepositoryBackup {

// Copies the repository in sourceDirectory into destination (made with its parents), which
// must not hold a repository yet. The copy is built under another name and takes the
// repository's file name only when whole. Raises EQuorvaneError naming what failed.
void CopyDirectory(const QString& sourceDirectory, const QString& destination);

} // namespace RepositoryBackup
