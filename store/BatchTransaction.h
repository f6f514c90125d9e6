#pragma once

#include <QElapsedTimer>
#include <functional>

class Engine;

// Writes of one operation in explicit transactions committed about once a second and at the
// end: a crash loses at most the last interval and never damages the file. Work done before
// a failure stays committed, as it would with tables written row by row. The last part is
// committed by Commit, whose failure reaches the caller: a batch left without it (an error
// already on its way) drops what is pending.
class BatchTransaction
{
public:
    explicit BatchTransaction(Engine& engine, int intervalMs = 1000);
    ~BatchTransaction(); // rolls back what Commit did not commit (never throws)
    BatchTransaction(const BatchTransaction&) = delete;
    BatchTransaction& operator=(const BatchTransaction&) = delete;

    // After each row: commits and begins anew when the interval has passed. True when it
    // committed.
    bool Step();
    // Commits what is pending and holds no transaction until Resume, so that other writers
    // (and their changes to the tables' indexes) need not wait while this one works by itself;
    // Step does nothing meanwhile.
    void Pause();
    // Begins anew after Pause; the interval starts again. True when it began anew.
    bool Resume();
    void Commit();   // commits now; the batch is over
    void Rollback(); // drops the pending part; the batch is over
    int Commits() const { return m_commits; }
    // Work done before each commit of Step and Commit (rows a writer holds go in first). What
    // it raises ends the step, and nothing is committed.
    void SetBeforeCommit(std::function<void()> work) { m_beforeCommit = std::move(work); }
    // Told after each commit that succeeded: what was written until then is stored.
    void SetAfterCommit(std::function<void()> done) { m_afterCommit = std::move(done); }

private:
    void committed();

    Engine& m_engine;
    int m_interval;
    bool m_active = false;
    bool m_paused = false;
    int m_commits = 0;
    QElapsedTimer m_clock;
    std::function<void()> m_beforeCommit;
    std::function<void()> m_afterCommit;
};
