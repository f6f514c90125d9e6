#pragma once

#include <QString>
#include <QStringList>

// One import of a file into a new repository, done one of the ways the importer can store its
// records, and what it came to: the tests compare the ways and the engines by it.

// How the records go in: stored a chunk at a time, parsed a batch ahead, sorted in memory or
// in runs, refused by the unique index or by the AutoHashes kept in memory.
struct ImportWay
{
    int chunkRows;
    int readBatch;
    qint64 sortBudget;
    bool inMemory = true; // where the importer finds it suits
};

struct ImportOutcome
{
    QStringList rows; // every column, AutoKey first when asked for, in the order of AutoKey
    QStringList messages;
    QString errors;
    QString summary;
    QString derived;
    bool completed = false;
    bool indexWhileStoring = false; // the unique index, at the first record
    bool indexAfter = false;
};

// `held` is imported first; the user stops at progress step `stopAt` (0: never). An empty
// `serverUrl` takes the tests' own kind of repository.
ImportOutcome ImportInWay(const QString& serverUrl, const ImportWay& way, const QStringList& held,
                          const QStringList& lines, int stopAt, bool withAutoKey);

// Headers, comments, short lines, rejected records, cut names and derived relations among the
// records of a file; rows "P;h;R;P;2" and "P;h;R;P;4" of it held before make duplicates.
QStringList MixedImportLines();
