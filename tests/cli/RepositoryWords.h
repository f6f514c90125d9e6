#pragma once

#include <QString>
#include <QStringList>

// What the concurrency tests compare repositories by, on either engine.
namespace RepositoryWords {

// Lines of a relation file over a small pool of type and relation words, so that two files of
// different seeds share most of their words and some of their relations. False when the file
// cannot be written.
bool WriteGeneratedRelations(const QString& path, unsigned seed, int lines);

// Statements whose one-column rows give the code tables and the relation rows by words, not
// codes: two repositories that hold the same words, pairs and relations give the same rows
// however their codes were numbered. A code that names two words makes its rows appear twice.
QStringList ByWordsStatements();

// Statements giving one row for each conflict: a word of two codes, a code of two words, a
// relation with two rows for one base type.
QStringList CodeConflictStatements();

} // namespace RepositoryWords
