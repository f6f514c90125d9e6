#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <memory>

// Every file the program writes goes through a FileWriter. The bytes go to a new file beside
// the target; every write, the flush and the close are checked, and Commit() renames the whole
// file over the target. A failure raises EQuorvaneError "Cannot write file NAME: REASON" with
// the system's reason; the target then keeps what it held and the file beside it is removed.
// A writer destroyed before its Commit() removes its file too, so an operation that fails
// part-way leaves nothing behind.
//
// A target that exists and is no regular file (a device, a pipe) is written directly, and
// "-" stands for standard output when the writer is asked to read it so; both are checked
// the same way.
class FileWriter
{
public:
    enum class Dash
    {
        IsFileName,
        IsStandardOutput
    };

    explicit FileWriter(const QString& target, Dash dash = Dash::IsFileName);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void Write(const QByteArray& bytes);
    void Write(const QString& text); // as UTF-8

    // Flushes, syncs and closes: everything is written, the target not yet replaced.
    void Finish();
    // Finish(), then puts the file in place of the target.
    void Commit();
    // Finishes every writer before the first is put in place, so that a failure of any one
    // leaves every target as it was.
    static void CommitAll(const QList<FileWriter*>& writers);

    // The target as named in messages.
    QString Target() const { return m_target; }
    bool ToStandardOutput() const { return m_standardOutput; }

private:
    [[noreturn]] void fail(int error);
    [[noreturn]] void failWith(const QString& reason);
    void discard();

    QString m_target;   // as given, for messages
    QString m_resolved; // the file replaced (a symbolic link's target)
    QString m_temporary;
    QFile m_file;
    bool m_standardOutput = false;
    bool m_direct = false; // written in place: standard output, a device or a pipe
    bool m_finished = false;
    bool m_committed = false;
};

// Creates or replaces the file with the text as UTF-8, through a FileWriter.
void WriteTextFile(const QString& path, const QString& text);
