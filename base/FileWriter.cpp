#include "base/FileWriter.h"

#include "base/QuorvaneErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

FileWriter::FileWriter(const QString& target, Dash dash) : m_target(target)
{
    if (dash == Dash::IsStandardOutput && target == QLatin1String("-")) {
        m_standardOutput = m_direct = true;
        std::fflush(stdout); // what was printed before comes first
        if (!m_file.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            fail(errno);
        return;
    }
    if (target.isEmpty())
        failWith(QStringLiteral("No file name specified"));
    const QFileInfo given(target);
    m_resolved = given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath();
    const QFileInfo resolved(m_resolved);
    if (resolved.isDir())
        fail(EISDIR);
    if (resolved.exists() && !resolved.isFile()) {
        // A device or a pipe cannot be replaced; it takes the bytes as they come.
        m_direct = true;
        m_file.setFileName(m_resolved);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            fail(errno);
        return;
    }
    if (resolved.exists() && !resolved.isWritable())
        fail(EACCES); // a file the user protected is not replaced behind its back
    const QString dir = resolved.absolutePath();
    for (int attempt = 0;; ++attempt) {
        m_temporary = QDir(dir).filePath(
            QStringLiteral(".%1.%2.part")
                .arg(resolved.fileName(), QString::number(QRandomGenerator::global()->generate(), 16)));
        m_file.setFileName(m_temporary);
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return;
        const int error = errno;
        const bool taken = QFileInfo::exists(m_temporary);
        m_temporary.clear(); // not ours
        if (!taken || attempt >= 100)
            fail(error);
    }
}

FileWriter::~FileWriter()
{
    if (!m_committed)
        discard();
}

void FileWriter::Write(const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            fail(errno);
        done += n;
    }
}

void FileWriter::Write(const QString& text)
{
    Write(text.toUtf8());
}

void FileWriter::Finish()
{
    if (m_finished)
        return;
    errno = 0;
    if (!m_file.flush())
        fail(errno);
#ifdef Q_OS_UNIX
    // A full or failing disk may tell only here (delayed allocation, network file systems).
    if (!m_direct && ::fsync(m_file.handle()) != 0)
        fail(errno);
#endif
    errno = 0;
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        fail(errno);
    m_finished = true;
}

void FileWriter::Commit()
{
    Finish();
    if (m_committed)
        return;
    if (!m_direct) {
        if (QFileInfo::exists(m_resolved))
            QFile::setPermissions(m_temporary, QFile::permissions(m_resolved));
        std::error_code error;
        std::filesystem::rename(fsPath(m_temporary), fsPath(m_resolved), error);
        if (error)
            failWith(QString::fromLocal8Bit(error.message()));
        m_temporary.clear();
    }
    m_committed = true;
}

void FileWriter::CommitAll(const QList<FileWriter*>& writers)
{
    for (FileWriter* w : writers)
        w->Finish();
    for (FileWriter* w : writers)
        w->Commit();
}

void FileWriter::fail(int error)
{
    QString reason = m_file.errorString();
    if (error != 0 && (reason.isEmpty() || reason == QLatin1String("Unknown error")))
        reason = qt_error_string(error);
    failWith(reason);
}

void FileWriter::failWith(const QString& reason)
{
    discard();
    if (m_standardOutput)
        throw EQuorvaneError(QStringLiteral("Cannot write to standard output: %1").arg(reason));
    throw EQuorvaneError(
        QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(m_target), reason));
}

void FileWriter::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
    m_committed = true; // nothing more to do, also not for the destructor
}

void WriteTextFile(const QString& path, const QString& text)
{
    FileWriter writer(path);
    writer.Write(text);
    writer.Commit();
}
