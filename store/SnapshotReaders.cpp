#include "store/SnapshotReaders.h"

#include "store/Engine.h"
#include "store/ReadStatement.h"

#include <QThread>
#include <exception>

SnapshotReaders::SnapshotReaders(const QString& directory, const QString& fileName,
                                 const QStringList& statements, int threads)
    : m_directory(directory), m_fileName(fileName), m_statements(statements), m_count(std::max(threads, 0))
{
    for (int r = 0; r < m_count; ++r) {
        m_threads.emplace_back(QThread::create([this, r] { run(r + 1); }));
        m_threads.back()->start();
    }
}

SnapshotReaders::~SnapshotReaders()
{
    Finish();
    for (const std::unique_ptr<QThread>& t : m_threads)
        t->wait();
}

void SnapshotReaders::Finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workWait.notify_all();
}

SnapshotReaders::Begun SnapshotReaders::Begin(Engine& engine, ReadStatement& main,
                                              const std::function<void()>& opened)
{
    // The threads' transactions begin after main's first one began and before its second
    // one: when main's data version (a transaction reads it as of its beginning) is the same
    // in both, no connection committed between them, and every transaction reads one state.
    const qint64 before = engine.DataVersion();
    main.EndSnapshot();
    {
        std::unique_lock lock(m_mutex);
        m_mainWait.wait(lock, [this] { return m_opened + m_failedToOpen == m_count; });
    }
    if (opened)
        opened();
    {
        std::unique_lock lock(m_mutex);
        m_go = true;
        m_workWait.notify_all();
        m_mainWait.wait(lock, [this] { return m_begun == m_opened; });
    }
    main.BeginSnapshot();
    if (engine.DataVersion() != before)
        return Begun::Stale;
    return m_opened > 0 ? Begun::Same : Begun::None;
}

bool SnapshotReaders::Run(const Work& work, const std::function<void()>& mainWork)
{
    {
        const std::lock_guard lock(m_mutex);
        m_work = &work;
        m_remaining = m_opened;
        ++m_generation;
    }
    m_workWait.notify_all();
    std::exception_ptr failure;
    try {
        mainWork();
    } catch (...) {
        failure = std::current_exception();
    }
    // The threads may read what the caller holds: wait for them also after a failure here.
    std::unique_lock lock(m_mutex);
    m_mainWait.wait(lock, [this] { return m_remaining == 0; });
    m_work = nullptr;
    if (failure)
        std::rethrow_exception(failure);
    return !m_failed;
}

void SnapshotReaders::run(int reader)
{
    bool opened = false;
    try {
        Engine engine(QStringLiteral("_PDB_reader"));
        engine.SetPath(m_directory);
        engine.SetFileName(m_fileName);
        engine.Open();
        std::vector<std::unique_ptr<ReadStatement>> owned;
        std::vector<ReadStatement*> statements;
        for (const QString& sql : m_statements) {
            owned.push_back(std::make_unique<ReadStatement>(engine, sql));
            statements.push_back(owned.back().get());
        }
        {
            std::unique_lock lock(m_mutex);
            opened = true;
            ++m_opened;
            m_mainWait.notify_all();
            m_workWait.wait(lock, [this] { return m_go || m_stop; });
            if (m_stop)
                return;
        }
        // The transaction reads the state of the file from its first read on.
        try {
            if (!statements.empty()) {
                statements.front()->BeginSnapshot();
                engine.DataVersion();
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_failed = true; // its share of every run is left undone
        }
        {
            const std::lock_guard lock(m_mutex);
            ++m_begun;
        }
        m_mainWait.notify_all();
        int seen = 0;
        for (;;) {
            const Work* work = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_workWait.wait(lock, [&] { return m_stop || m_generation != seen; });
                if (m_stop)
                    return;
                seen = m_generation;
                work = m_failed ? nullptr : m_work;
            }
            bool failed = false;
            try {
                if (work)
                    (*work)(reader, statements);
            } catch (...) {
                failed = true;
            }
            const std::lock_guard lock(m_mutex);
            m_failed = m_failed || failed;
            if (--m_remaining == 0)
                m_mainWait.notify_all();
        }
    } catch (...) {
        // Only opening can fail here: the thread is not counted.
        const std::lock_guard lock(m_mutex);
        if (!opened)
            ++m_failedToOpen;
        m_mainWait.notify_all();
    }
}
