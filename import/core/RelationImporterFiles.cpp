#include "import/core/RelationImporter.h"

#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "import/core/SortedLineFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

// The relation files of an import: reading one whole, the files remembered, dropped and where
// they go.

namespace {
// A relation file is read and judged a block at a time.
constexpr qsizetype kReadBlock = 64 * 1024;
} // namespace

QStringList RelationImporter::ReadLines(const QString& path)
{
    const QFileInfo info(path);
    QFile file;
    SortedLineFile::Open(file, path);
    // A relation file is text; a NUL byte means something else was chosen. Each block is
    // judged before the next is read, so a large binary file is refused after its first block
    // instead of after it was read whole.
    QByteArray bytes;
    QByteArray block(kReadBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            throw EQuorvaneError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (got == 0)
            break;
        if (std::memchr(block.constData(), 0, size_t(got)) != nullptr)
            throw EQuorvaneError(SortedLineFile::NotTextMessage(path));
        // Text so far: room for the whole file, so that it is not copied as it grows.
        if (bytes.isEmpty())
            bytes.reserve(qsizetype(qMax<qint64>(info.size(), got)));
        bytes.append(block.constData(), qsizetype(got));
    }
    block = QByteArray();
    file.close();
    QString text = DecodeFileText(bytes);
    bytes = QByteArray();
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

void RememberImportedFiles(const QStringList& files)
{
    for (const QString& file : files)
        WriteSetting(QLatin1String(Setting::LastImportedFile), file);
}

QStringList DroppedRelationFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.fileName().toLower().endsWith(QLatin1String(".csv")))
            files.append(info.absoluteFilePath());
    }
    return files;
}

bool IsNonLocalImportTarget(const QString& databaseDir)
{
    return !IsLocalDrive(databaseDir);
}
