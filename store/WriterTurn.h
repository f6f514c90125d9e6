#pragma once

#include <QString>

// Writers of one database file that take their turns: a writer that has to wait for the write
// lock shows it by a lock on a file beside the database ("-writers", there only while someone
// waits), and a writer that has just committed lets such a waiter in before it begins again,
// so that a long run committing about once a second does not take the lock back each time
// before the waiter's next try. Locks of the operating system's, which end with their
// process: a waiter that was killed waits no more.
namespace WriterTurn {

// Waits (at most mostMs) while another process waits for the write lock.
void LetWaitingIn(const QString& databaseFile, int mostMs);

// Shows that this process waits for the write lock, from construction to destruction.
class Waiting
{
public:
    explicit Waiting(const QString& databaseFile);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    // Shows it again when the file went away meanwhile (the last waiter before removed it).
    void Renew();

private:
    void show();
    QString m_path;
    int m_fd = -1;
};

// Who holds the write lock of the database file: the program, its command and its process
// ("quorvane-cli import (process 4711)"), as far as this machine's lock table tells; empty
// when it does not.
QString Holder(const QString& databaseFile);

// The program of a process and its command ("quorvane-cli import"), as Holder names it; empty
// when the process is not known.
QString ProgramOf(qint64 pid);

} // namespace WriterTurn
