#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Engine;
class QThread;
class ReadStatement;

// Threads of this process that read one repository file at once, each through a connection of
// its own made, used and closed in that thread, all of them reading the very state of the file
// that a connection of the caller's reads. Work is handed to every thread at a time, and the
// caller's thread does its share meanwhile.
class SnapshotReaders
{
public:
    // Opens the connections, each with the statements prepared on it in this order.
    SnapshotReaders(const QString& directory, const QString& fileName, const QStringList& statements,
                    int threads);
    ~SnapshotReaders(); // waits for the threads to end
    SnapshotReaders(const SnapshotReaders&) = delete;
    SnapshotReaders& operator=(const SnapshotReaders&) = delete;

    enum class Begun
    {
        Same, // every thread that opened reads the state main read before
        None, // no thread opened
        Stale // main now reads another state than before (the threads read that one)
    };
    // main: a statement on engine's connection, its read transaction begun (by BeginSnapshot)
    // and read from. That transaction ends and begins again once the threads have begun
    // theirs; opened is called when their connections are open, before they begin.
    Begun Begin(Engine& engine, ReadStatement& main, const std::function<void()>& opened = {});
    int Threads() const { return m_opened; } // the threads whose connections opened

    // Runs work on every thread (reader 1 and on, with its statements) and mainWork on this
    // one, then waits for them all; false when work failed on a thread. An error of mainWork
    // goes on once the threads are done.
    using Work = std::function<void(int reader, const std::vector<ReadStatement*>& statements)>;
    bool Run(const Work& work, const std::function<void()>& mainWork);

    // Lets the threads close their connections and end, without waiting for them: closing
    // takes a while (each connection's mapping of the file is undone).
    void Finish();

private:
    void run(int reader);

    const QString m_directory;
    const QString m_fileName;
    const QStringList m_statements;
    const int m_count;
    std::vector<std::unique_ptr<QThread>> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_mainWait; // the caller's thread waits on it
    std::condition_variable m_workWait; // the other threads wait on it
    int m_opened = 0;
    int m_failedToOpen = 0;
    int m_begun = 0;
    bool m_go = false;
    bool m_stop = false;
    int m_generation = 0;
    int m_remaining = 0;
    bool m_failed = false;
    const Work* m_work = nullptr;
};
