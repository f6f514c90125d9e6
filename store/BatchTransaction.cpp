/*
 * Two flags steer every call: m_active means this batch began the engine's transaction and must
 * end it, m_paused that its work is committed and none is open. Commit and Rollback clear
 * m_active, after which the other calls do nothing.
 */
#include "store/BatchTransaction.h"

#include "store/Engine.h"

BatchTransaction::BatchTransaction(Engine& engine, int intervalMs) : m_engine(engine), m_interval(intervalMs)
{
    // Inside a caller's transaction the batch stays inactive, so the caller alone decides when to
    // commit and neither callback runs.
    if (!m_engine.InTransaction()) {
        m_engine.Begin();
        m_active = true;
    }
    m_clock.start();
}

BatchTransaction::~BatchTransaction()
{
    if (!m_active || m_paused)
        return;
    try {
        m_engine.Rollback();
    } catch (...) {
    }
}

bool BatchTransaction::Step()
{
    // With an interval of 1000, a row at 999 ms returns here and one at 1000 ms commits.
    if (!m_active || m_paused || m_clock.elapsed() < m_interval)
        return false;
    if (m_beforeCommit)
        m_beforeCommit();
    m_engine.Commit();
    committed();
    m_engine.Begin();
    m_clock.restart();
    return true;
}

void BatchTransaction::Pause()
{
    if (!m_active || m_paused)
        return;
    if (m_beforeCommit)
        m_beforeCommit();
    m_engine.Commit();
    committed();
    m_paused = true;
}

bool BatchTransaction::Resume()
{
    if (!m_active || !m_paused)
        return false;
    m_engine.Begin();
    m_paused = false;
    m_clock.restart();
    return true;
}

void BatchTransaction::Commit()
{
    if (!m_active)
        return;
    // Pause has already committed and counted the work.
    if (m_paused) {
        m_active = false;
        return;
    }
    if (m_beforeCommit)
        m_beforeCommit();
    // Cleared only after the callback, so if that throws, the destructor still rolls back.
    m_active = false;
    try {
        m_engine.Commit();
    } catch (...) {
        // The engine may keep the transaction open after a failed commit: what it held is
        // not stored, and the connection is left free for the caller's next step.
        try {
            m_engine.Rollback();
        } catch (...) {
        }
        throw;
    }
    committed();
}

void BatchTransaction::committed()
{
    ++m_commits;
    if (m_afterCommit)
        m_afterCommit();
}

void BatchTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_paused)
        return;
    m_engine.Rollback();
}
