#include "store/WriterTurn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString turnFile(const QString& databaseFile)
{
    return databaseFile + QStringLiteral("-writers");
}

// Whether another process holds a lock on the first byte of the open file.
bool othersWait(int fd)
{
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool lockFirstByte(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return fcntl(fd, F_SETLK, &lock) == 0;
}

// "08:01:1234" as the kernel's lock table names a file, empty when it cannot be read.
QString lockTableName(const QString& file)
{
    struct stat st = {};
    if (stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return QString::asprintf("%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                             static_cast<unsigned long long>(st.st_ino));
}

QString programOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (args.isEmpty() || args.first().isEmpty())
        return {};
    QString name = QFileInfo(QFile::decodeName(args.first())).fileName();
    // The command of a command-line program, never its other arguments (a URL may hold a
    // password).
    static const QRegularExpression command(QStringLiteral("^[a-z][a-z-]*$"));
    if (args.size() > 1 && command.match(QString::fromLatin1(args.at(1))).hasMatch())
        name += QLatin1Char(' ') + QString::fromLatin1(args.at(1));
    return name;
}

} // namespace

namespace WriterTurn {

void LetWaitingIn(const QString& databaseFile, int mostMs)
{
    const int fd = open(QFile::encodeName(turnFile(databaseFile)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // nobody waits
    QElapsedTimer clock;
    clock.start();
    while (othersWait(fd) && clock.elapsed() < mostMs)
        QThread::msleep(2);
    close(fd);
}

Waiting::Waiting(const QString& databaseFile) : m_path(turnFile(databaseFile))
{
    show();
}

void Waiting::show()
{
    m_fd = open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0 && !lockFirstByte(m_fd, F_RDLCK)) {
        close(m_fd);
        m_fd = -1;
    }
}

void Waiting::Renew()
{
    struct stat open = {}, named = {};
    if (m_fd >= 0 && fstat(m_fd, &open) == 0 && stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
        open.st_ino == named.st_ino && open.st_dev == named.st_dev)
        return;
    if (m_fd >= 0)
        close(m_fd);
    show();
}

Waiting::~Waiting()
{
    if (m_fd < 0)
        return;
    // The last waiter takes the file away: no file is left beside the database.
    if (lockFirstByte(m_fd, F_WRLCK))
        unlink(QFile::encodeName(m_path).constData());
    close(m_fd);
}

QString Holder(const QString& databaseFile)
{
    // The write lock is a lock of the engine's: on a byte of the shared-memory file with a
    // write-ahead log, on the reserved byte of the database file with a rollback journal.
    struct Where
    {
        QString file;
        qint64 byte;
    };
    const Where places[] = {{lockTableName(databaseFile + QStringLiteral("-shm")), 120},
                            {lockTableName(databaseFile), 0x40000001}};
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromLatin1(table.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 8 || f.at(1) == QLatin1String("->"))
            continue;
        // id: POSIX ADVISORY WRITE pid file start end
        const QString& kind = f.at(3);
        const qint64 pid = f.at(4).toLongLong();
        const QString& file = f.at(5);
        const qint64 start = f.at(6).toLongLong();
        const qint64 end =
            f.at(7) == QLatin1String("EOF") ? std::numeric_limits<qint64>::max() : f.at(7).toLongLong();
        if (kind != QLatin1String("WRITE") || pid <= 0)
            continue;
        for (const Where& w : places) {
            if (!w.file.isEmpty() && file == w.file && start <= w.byte && w.byte <= end) {
                const QString name = programOf(pid);
                return QStringLiteral("%1 (process %2)")
                    .arg(name.isEmpty() ? QStringLiteral("a program") : name, QString::number(pid));
            }
        }
    }
    return {};
}

QString ProgramOf(qint64 pid)
{
    return programOf(pid);
}

} // namespace WriterTurn
