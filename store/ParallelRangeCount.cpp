/*
 * Answers a list of counting statements by letting several threads draw from it, each with an
 * engine it opens itself. A shared counter hands out the indexes and a shared flag stops the work
 * after a failure; the caller blocks until the threads have ended and only then looks at flag and
 * numbers.
 */
#include "store/ParallelRangeCount.h"

#include "store/Engine.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

int ParallelRangeCount::Threads()
{
    return std::clamp(QThread::idealThreadCount(), 1, MaxThreads);
}

std::optional<QList<qint64>> ParallelRangeCount::Run(const QString& directory, const QString& fileName,
                                                     const QList<Statement>& statements, int threads)
{
    const int n = static_cast<int>(statements.size());
    std::vector<qint64> results(size_t(n), 0);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        try {
            Engine engine(QStringLiteral("_PDB_part"));
            engine.SetPath(directory);
            engine.SetFileName(fileName);
            engine.Open();
            // With n = 3 the takers get 0, 1 and 2; a further one gets 3 and leaves.
            for (int i = next++; i < n && !failed; i = next++) {
                const Statement& s = statements.at(i);
                const QVariant v = engine.SelectValue(s.sql, s.params);
                if (!v.isValid()) {
                    failed = true;
                    return;
                }
                // Needs no lock: no two threads hold the same i.
                results[size_t(i)] = v.toLongLong();
            }
        } catch (...) {
            failed = true;
        }
    };
    std::vector<std::unique_ptr<QThread>> pool;
    for (int t = 0; t < std::min(threads, n); ++t) {
        pool.emplace_back(QThread::create(work));
        pool.back()->start();
    }
    for (const std::unique_ptr<QThread>& t : pool)
        t->wait();
    if (failed)
        return std::nullopt;
    return QList<qint64>(results.cbegin(), results.cend());
}
