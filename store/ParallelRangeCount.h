#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// Counts made at once on several threads of this process, each thread reading through a
// connection of its own to the same repository file, made, used and closed in that thread.
// Every statement gives one number (a count); the statements are shared out to the threads
// as they become free, so that parts of unequal size keep them all busy.
class ParallelRangeCount
{
public:
    struct Statement
    {
        QString sql;
        QVariantMap params;
    };

    static constexpr int MaxThreads = 8;
    // The threads a count is shared out to: one for each of the machine's cores, at most
    // MaxThreads.
    static int Threads();

    // The number each statement gives, in their order, read on the repository file named
    // fileName in directory; none when a connection could not be opened or a statement
    // failed (a caller then counts the plain way, which tells why).
    static std::optional<QList<qint64>> Run(const QString& directory, const QString& fileName,
                                            const QList<Statement>& statements, int threads);
};
