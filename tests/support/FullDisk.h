#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

// A small file system of its own (tmpfs) that is full: a test writes onto it and sees the
// write fail. It holds one earlier file, "old.txt", whose content a failed write must leave.
// Mounting needs the right to mount (root); without it, available() is false and why() says so.
class FullDisk
{
public:
    static constexpr const char* OldContent = "the file as it was\r\n";

    explicit FullDisk(const QString& oldName = QStringLiteral("old.txt")) : m_oldName(oldName)
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary directory");
            return;
        }
        const QByteArray where = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0) {
            m_why = QStringLiteral("cannot mount a small file system: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
        QFile old(oldFile());
        if (!old.open(QIODevice::WriteOnly) || old.write(OldContent) < 0 || !old.flush()) {
            m_why = QStringLiteral("cannot write the earlier file");
            return;
        }
        old.close();
        // Filled up to its last byte: large pieces first, then single bytes.
        QFile filler(path(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_why = QStringLiteral("cannot fill the file system");
            return;
        }
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
        filler.close();
        m_ready = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool available() const { return m_ready; }
    QString why() const { return m_why; }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString oldFile() const { return path(m_oldName); }
    QByteArray oldContent() const
    {
        QFile f(oldFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every name in the file system but the filler: what a failed write left.
    QStringList names() const
    {
        QStringList all = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        all.removeAll(QStringLiteral(".filler"));
        return all;
    }

private:
    QTemporaryDir m_dir;
    QString m_oldName;
    QString m_why;
    bool m_mounted = false;
    bool m_ready = false;
};

// Skips the test when the full file system cannot be made here.
#define FULL_DISK_OR_SKIP(disk)                                                                              \
    do {                                                                                                     \
        if (!(disk).available())                                                                             \
            QSKIP(qPrintable((disk).why()));                                                                 \
    } while (false)
