#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/statfs.h>

QString NativePath(const QString& s)
{
    QString out = s;
    if (QDir::separator() != QLatin1Char('\\'))
        out.replace(QLatin1Char('\\'), QDir::separator());
    return out;
}

QString WithTrailingSeparator(const QString& dir)
{
    if (dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QDir::separator()))
        return dir;
    return dir + QDir::separator();
}

QString ExpandEnvVars(const QString& s)
{
    static const QRegularExpression ref(QStringLiteral("%([^%]+)%"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype last = 0;
    auto it = ref.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (env.contains(name)) {
            out += env.value(name);
        } else if (name.compare(QLatin1String("APPDATA"), Qt::CaseInsensitive) == 0) {
            out += QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        } else {
            out += m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += s.mid(last);
    return out;
}

QString TempFilePath(const QString& name)
{
    return QFileInfo(QDir::temp().filePath(name)).absoluteFilePath();
}

QString UniqueTempFileName(const QString& extension)
{
    const QDir temp = QDir::temp();
    for (;;) {
        const QString name = QStringLiteral("~%1%2").arg(
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')),
            extension);
        const QString path = QFileInfo(temp.filePath(name)).absoluteFilePath();
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QDateTime FileDateTime(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.lastModified() : QDateTime();
}

namespace {
// The nearest existing ancestor: statfs needs a path that exists.
QString existingAncestor(const QString& path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    return p;
}

// Mount points from /proc/self/mountinfo, with their file-system types ("fuse.sshfs").
QString fsTypeFromMountInfo(const QString& canonicalPath)
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString best;
    qsizetype bestLen = -1;
    const auto unescape = [](QString m) {
        return m.replace(QLatin1String("\\040"), QLatin1String(" "))
            .replace(QLatin1String("\\011"), QLatin1String("\t"));
    };
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '));
        const qsizetype dash = parts.indexOf(QStringLiteral("-"));
        if (parts.size() < 5 || dash < 0 || dash + 1 >= parts.size())
            continue;
        const QString mountPoint = unescape(parts.at(4));
        const bool covers =
            canonicalPath == mountPoint ||
            canonicalPath.startsWith(mountPoint.endsWith(QLatin1Char('/')) ? mountPoint
                                                                           : mountPoint + QLatin1Char('/'));
        if (covers && mountPoint.size() >= bestLen) {
            bestLen = mountPoint.size();
            best = parts.at(dash + 1);
        }
    }
    return best;
}
} // namespace

bool IsDiskFull(const QString& path)
{
    struct statfs fs;
    const QByteArray existing = QFile::encodeName(existingAncestor(path));
    if (existing.isEmpty() || statfs(existing.constData(), &fs) != 0)
        return false;
    return quint64(fs.f_bavail) * quint64(fs.f_bsize) < 1024 * 1024;
}

QString FileSystemTypeOf(const QString& path)
{
    const QString existing = existingAncestor(path);
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return fsTypeFromMountInfo(canonical.isEmpty() ? existing : canonical);
}

bool IsLocalFileSystemType(const QString& fsType)
{
    static const QStringList remote = {
        QStringLiteral("nfs"),     QStringLiteral("nfs4"),  QStringLiteral("cifs"),
        QStringLiteral("smb3"),    QStringLiteral("smbfs"), QStringLiteral("afs"),
        QStringLiteral("9p"),      QStringLiteral("ceph"),  QStringLiteral("glusterfs"),
        QStringLiteral("davfs"),   QStringLiteral("ncpfs"), QStringLiteral("lustre"),
        QStringLiteral("gfs2"),    QStringLiteral("ocfs2"), QStringLiteral("coda"),
        QStringLiteral("iso9660"), QStringLiteral("udf"), // optical drives are not local either
    };
    static const QStringList remoteFuse = {
        QStringLiteral("sshfs"),      QStringLiteral("rclone"),    QStringLiteral("s3fs"),
        QStringLiteral("gvfsd-fuse"), QStringLiteral("davfs2"),    QStringLiteral("glusterfs"),
        QStringLiteral("cephfs"),     QStringLiteral("ceph-fuse"), QStringLiteral("curlftpfs"),
        QStringLiteral("smbnetfs"),   QStringLiteral("afpfs"),
    };
    const QString t = fsType.toLower();
    if (t.startsWith(QLatin1String("fuse.")))
        return !remoteFuse.contains(t.mid(5));
    return !remote.contains(t);
}

bool IsLocalDrive(const QString& path)
{
    const QString existing = existingAncestor(path);
    struct statfs st
    {
    };
    if (existing.isEmpty() || statfs(QFile::encodeName(existing).constData(), &st) != 0)
        return true; // unknown: treat as local, as the engine's own default would
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x01021997UL: // 9P
    case 0x00C36400UL: // Ceph
    case 0x9660UL:     // ISO 9660
    case 0x15013346UL: // UDF
        return false;
    case 0x65735546UL: // FUSE: the subtype tells a network file system from a local one
        return IsLocalFileSystemType(FileSystemTypeOf(existing));
    default:
        return true;
    }
}

void FindFiles(const QString& dir, const QString& subdir, const QString& extensions, QStringList& list)
{
    QStringList exts;
    bool any = false;
    for (const QString& e : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = e.trimmed();
        if (t == QLatin1String("*.*") || t == QLatin1String("*"))
            any = true;
        else
            exts << (t.startsWith(QLatin1String("*.")) ? t.mid(1)
                     : t.startsWith(QLatin1Char('.'))  ? t
                                                       : QLatin1Char('.') + t)
                        .toLower();
    }
    const QString root = subdir.isEmpty() ? dir : QDir(dir).filePath(subdir);
    // Walk by hand so that directories beginning with "." are skipped with all they hold.
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QDir d(pending.takeFirst());
        const QFileInfoList entries =
            d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
        for (const QFileInfo& fi : entries) {
            if (fi.fileName().startsWith(QLatin1Char('.')))
                continue;
            if (fi.isDir()) {
                if (!fi.isSymLink())
                    pending << fi.absoluteFilePath();
                continue;
            }
            const QString suffix = QLatin1Char('.') + fi.suffix().toLower();
            if (any || exts.contains(suffix))
                list << fi.absoluteFilePath();
        }
    }
}
