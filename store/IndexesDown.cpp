/*
 * Lets an import announce, by holding a lock, that it has taken the indexes down, and lets others
 * tell a running import from one that was cut short. Hold takes a shared lock, on the server an
 * advisory one and otherwise on a mark file next to the database file, and keeps it until Release
 * or the destructor. Probe first looks for missing indexes and only then tries the exclusive lock,
 * which a living holder prevents. Holders in the same process are found through a shared count
 * guarded by a mutex. The lock ends with its process or session, so a killed import does not pass
 * for a running one.
 */
#include "store/IndexesDown.h"

#include "base/QuorvaneErrors.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The server's lock beside the writers' one, per schema of the database.
constexpr int kIndexesDownKey = 0x51766e69;
// The schema's hash is the second half of the key, so imports into different schemas do not meet.
// Without coalesce a null schema would make the argument null, and PostgreSQL would then take no
// lock at all.
QString serverLock(const char* function)
{
    return QStringLiteral("select %1(%2, hashtext(coalesce(current_schema(), '')))")
        .arg(QLatin1String(function), QString::number(kIndexesDownKey));
}

// A process does not see its own locks as another's: it counts its holders itself.
QMutex& holdersLock()
{
    static QMutex m;
    return m;
}
QHash<QString, int>& holders()
{
    // Touched only with holdersLock() held. An entry exists while its count is above zero.
    static QHash<QString, int> h;
    return h;
}
bool heldHere(const QString& key)
{
    const QMutexLocker lock(&holdersLock());
    return holders().value(key) > 0;
}

// Compares device and inode, because a path may name a new file after the opened one was unlinked.
// A failed stat counts as a different file.
bool sameFile(int fd, const QByteArray& path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

QString keyOf(Engine& db)
{
    return db.IsServer() ? db.Path() : IndexesDownMark::MarkFileOf(Engine::DatabaseFileIn(db.Path()));
}
} // namespace

IndexesDownMark::IndexesDownMark(Engine& db) : m_db(db) {}

IndexesDownMark::~IndexesDownMark()
{
    Release();
}

QString IndexesDownMark::MarkFileOf(const QString& databaseFile)
{
    return databaseFile + QStringLiteral("-importing");
}

// Failure is not reported: m_held stays false, and a later Release then does nothing.
void IndexesDownMark::Hold()
{
    if (m_held)
        return;
    m_key = keyOf(m_db);
    if (m_db.IsServer()) {
        try {
            m_db.SelectValue(serverLock("pg_advisory_lock_shared"));
        } catch (const EQuorvaneError&) {
            return; // the import goes on; readers are not told
        }
    } else {
        const QByteArray path = QFile::encodeName(m_key);
        for (;;) {
            // O_CLOEXEC matters for the lock: a program started meanwhile would inherit the
            // descriptor and keep the mark held after this process let go.
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                return;
            // A look holds the lock exclusively only for a moment.
            int locked;
            do
                locked = ::flock(fd, LOCK_SH);
            while (locked != 0 && errno == EINTR);
            // A mark removed while this one waited for it is taken anew.
            if (locked == 0 && sameFile(fd, path)) {
                m_fd = fd;
                break;
            }
            ::close(fd);
            // A real locking error gives up; a lock gained on a file that no longer has the name
            // goes round again, and O_CREAT makes a new mark.
            if (locked != 0)
                return;
        }
    }
    m_held = true;
    const QMutexLocker lock(&holdersLock());
    ++holders()[m_key];
}

void IndexesDownMark::Release()
{
    if (!m_held)
        return;
    m_held = false;
    {
        // The count goes down first, so that the heldHere check below speaks of the other holders
        // alone.
        const QMutexLocker lock(&holdersLock());
        if (--holders()[m_key] <= 0)
            holders().remove(m_key);
    }
    if (m_db.IsServer()) {
        try {
            // Advisory locks belong to the session, so a closed connection has already given its
            // lock back.
            if (m_db.IsOpen())
                m_db.SelectValue(serverLock("pg_advisory_unlock_shared"));
        } catch (const EQuorvaneError&) {
            // the session's end releases it
        }
        return;
    }
    // The last holder removes the mark.
    const QByteArray path = QFile::encodeName(m_key);
    // Turning the shared lock into an exclusive one without waiting succeeds only when nobody else
    // holds the mark. The file is unlinked while still locked, so a Hold waiting on it sees
    // through sameFile that it must start over.
    if (!heldHere(m_key) && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && sameFile(m_fd, path))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

IndexState IndexesDownMark::Probe(Engine& db)
{
    IndexState state;
    for (const QString& index : Schema::IndexNames())
        if (!db.IndexExists(index))
            state.missing << index;
    if (state.missing.isEmpty())
        return state;
    const QString key = keyOf(db);
    if (heldHere(key)) {
        state.importRunning = true;
        return state;
    }
    if (db.IsServer()) {
        try {
            // Getting the lock proves that no import holds it; it is returned at once, since it
            // would otherwise last as long as the session.
            if (db.SelectValue(serverLock("pg_try_advisory_lock")).toBool())
                db.SelectValue(serverLock("pg_advisory_unlock"));
            else
                state.importRunning = true;
        } catch (const EQuorvaneError&) {
            // no lock to look at: the indexes are reported missing
        }
        return state;
    }
    const QByteArray path = QFile::encodeName(key);
    // Opened without O_CREAT, so that a look never makes a mark itself.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return state; // no mark: no import
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means that somebody holds the lock; after any other error the indexes
        // count as merely missing.
        state.importRunning = errno == EWOULDBLOCK;
    } else if (sameFile(fd, path)) {
        ::unlink(path.constData()); // left by an import that was killed
    }
    ::close(fd);
    return state;
}

QString IndexesDownMark::ImportRunningMessage()
{
    return QStringLiteral("Indexes are being rebuilt by an import; browsing is slow until it ends");
}

QString IndexesDownMark::MissingMessage(const IndexState& state, const QString& remedy)
{
    // Both texts go in with one arg call, so a percent sign in the remedy is not taken for a
    // placeholder. Missing A and B with the remedy "run the repair" reads "run the repair (A, B)".
    return QStringLiteral(
               "Indexes missing, left by an interrupted import: %1 (%2); browsing is slow until then")
        .arg(remedy, state.missing.join(QStringLiteral(", ")));
}
