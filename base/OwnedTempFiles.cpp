#include "base/OwnedTempFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>

namespace {
// The names this process gives: a file of the extensions used, or the folder of the command
// line's settings; nothing else in the temporary directory is touched.
const QRegularExpression& ownedFile()
{
    static const QRegularExpression re(QStringLiteral("^~[0-9a-f]{8}-([0-9]+)\\.(run|txt)$"));
    return re;
}
const QRegularExpression& ownedDir()
{
    static const QRegularExpression re(QStringLiteral("^quorvane-cli-([0-9]+)-[A-Za-z0-9]{6}$"));
    return re;
}
// What the command line's settings folder holds: its settings file and the lock beside it.
const QRegularExpression& settingsFiles()
{
    static const QRegularExpression re(QStringLiteral("^settings\\.ini(\\.lock|\\.[A-Za-z0-9]{6})?$"));
    return re;
}

bool staleOwner(const QRegularExpressionMatch& m)
{
    bool ok = false;
    const qint64 pid = m.captured(1).toLongLong(&ok);
    return ok && pid > 0 && pid != QCoreApplication::applicationPid() && !ProcessIsRunning(pid);
}
} // namespace

QString OwnedTempFileName(const QString& extension)
{
    const QDir temp = QDir::temp();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (;;) {
        const QString name = QStringLiteral("~%1-%2%3")
                                 .arg(QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                               QLatin1Char('0')),
                                      pid, extension);
        const QString path = QFileInfo(temp.filePath(name)).absoluteFilePath();
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString OwnedTempDirTemplate(const QString& prefix)
{
    return QDir::temp().filePath(
        QStringLiteral("%1-%2-XXXXXX").arg(prefix, QString::number(QCoreApplication::applicationPid())));
}

bool ProcessIsRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // No signal is sent: the call only asks whether the process exists. One of another user
    // exists too, though it may not be signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

int RemoveStaleTempFiles()
{
    const QDir temp = QDir::temp();
    int removed = 0;
    const QFileInfoList entries =
        temp.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        const QString name = entry.fileName();
        if (entry.isFile()) {
            const QRegularExpressionMatch m = ownedFile().match(name);
            if (m.hasMatch() && staleOwner(m) && QFile::remove(entry.absoluteFilePath()))
                ++removed;
            continue;
        }
        const QRegularExpressionMatch m = ownedDir().match(name);
        if (!entry.isDir() || !m.hasMatch() || !staleOwner(m))
            continue;
        // Only a folder holding nothing but what the command line puts there is removed.
        QDir dir(entry.absoluteFilePath());
        const QFileInfoList inside =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        bool ours = true;
        for (const QFileInfo& f : inside)
            ours = ours && f.isFile() && !f.isSymLink() && settingsFiles().match(f.fileName()).hasMatch();
        if (!ours)
            continue;
        for (const QFileInfo& f : inside)
            QFile::remove(f.absoluteFilePath());
        if (temp.rmdir(name))
            ++removed;
    }
    return removed;
}
