#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

class ProgressSink;

// The lines of a relation file too large to sort in memory. The file is read in runs of a
// bounded size; each run is sorted and written to a temporary file, and the runs are merged
// into one file with repeated lines removed, which is then read back a line at a time. Lines,
// order, removals and counts are those of reading the whole file, RelationFile::SortLines and
// RelationFile::RemoveRepeatedLines. The temporary files are removed with the object.
class SortedLineFile
{
public:
    // fanIn: how many runs are merged at a time (at least 2).
    explicit SortedLineFile(int fanIn = 64) : m_fanIn(qMax(fanIn, 2)) {}
    ~SortedLineFile();
    SortedLineFile(const SortedLineFile&) = delete;
    SortedLineFile& operator=(const SortedLineFile&) = delete;

    // Reads the file in runs of about budget bytes, sorts each run and writes it to a
    // temporary file. The whole file is judged first (no NUL byte; UTF-8, else Latin-1), so
    // a refused file leaves nothing behind. Raises EQuorvaneError as ReadLines does. Returns
    // the number of lines read.
    qsizetype WriteRuns(const QString& path, qint64 budget);
    // Merges the runs into one file without repeated lines, stepping the progress once per
    // compared pair. Returns the number of lines removed.
    qsizetype MergeRuns(ProgressSink* progress = nullptr);
    // Lines left after the merge.
    qsizetype Count() const { return m_count; }
    // The next merged line, in order; false after the last.
    bool Next(QString& line);

    // Opens a relation file for reading; a missing, unreadable or not regular file raises
    // EQuorvaneError naming it.
    static void Open(QFile& file, const QString& path);
    // "<name> is not a text file and was not imported"
    static QString NotTextMessage(const QString& path);

private:
    QStringList m_runs;
    QString m_merged;
    QFile m_reader;
    qsizetype m_count = 0;
    int m_fanIn;
};
