// quorvane-cli diff and backup: the differences between two states of a repository, and a
// consistent copy of one to keep such a state.
#include "cli/Cli.h"

#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "import/core/RelationDiff.h"
#include "import/core/RelationFile.h"
#include "store/BDE_Data.h"
#include "store/ConnectionUrl.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "store/RepositoryBackup.h"
#include "store/RepositorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QSet<QByteArray> wordList(const QString& given)
{
    QSet<QByteArray> words;
    for (const QString& w : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString word = RelationFile::Word(w); !word.isEmpty())
            words.insert(word.toUtf8());
    return words;
}

void printError(const QString& message)
{
    QString text = message;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace

int Cli::diff(const ParsedCommand& c)
{
    NeedPositional(c, 2, 2);
    const QString out = OutputOption(c, QStringLiteral("csv"), QStringLiteral("-"));
    RelationDiff::Filter filter;
    for (const char* option : {"types", "relations"}) {
        const QString name = QLatin1String(option);
        if (!c.values.contains(name))
            continue;
        const QSet<QByteArray> words = wordList(c.value(name));
        if (words.isEmpty())
            throw UsageError(QStringLiteral("--%1 needs at least one word").arg(name));
        (name == QLatin1String("types") ? filter.types : filter.relations) = words;
    }
    const bool affected = c.values.contains(QStringLiteral("affected"));
    const int depth = affected ? PositiveOption(c, QStringLiteral("affected"), 1, 1000) : 0;

    // Like diff(1): 1 says there are differences, so an input that cannot be read is 2.
    try {
        const std::unique_ptr<RelationSide> oldSide = RelationSide::Open(c.positional.at(0));
        const std::unique_ptr<RelationSide> newSide = RelationSide::Open(c.positional.at(1));
        FileWriter writer(out, FileWriter::Dash::IsStandardOutput);
        QByteArray block = RelationDiff::Header() + "\r\n";
        const auto flushIfFull = [&] {
            if (block.size() >= (1 << 16)) {
                writer.Write(block);
                block.clear();
            }
        };
        RelationDiff diff;
        const RelationDiff::Counts counts = diff.Compare(
            *oldSide, *newSide, filter,
            [&](const QByteArray& line) {
                block += line;
                block += "\r\n";
                flushIfFull();
            },
            affected);
        if (affected) {
            block += RelationDiff::AffectedHeader() + "\r\n";
            for (const RelationDiff::Affected& a : diff.AffectedEntities(*oldSide, *newSide, depth)) {
                block += RelationDiff::AffectedLine(a);
                block += "\r\n";
                flushIfFull();
            }
        }
        writer.Write(block);
        writer.Commit();
        std::fprintf(stderr, "%lld added, %lld removed, %lld changed\n", static_cast<long long>(counts.added),
                     static_cast<long long>(counts.removed), static_cast<long long>(counts.changed));
        return counts.Total() == 0 ? 0 : 1;
    } catch (const EQuorvaneError& e) {
        printError(e.message());
        return 2;
    }
}

int Cli::backup(const ParsedCommand& c)
{
    NeedPositional(c, 2, 2);
    const QString source = c.positional.at(0);
    const QString dest = c.positional.at(1);
    if (ConnectionUrl::IsUrl(dest))
        throw UsageError(QStringLiteral("the copy is a new repository directory, not %1").arg(dest));
    if (ConnectionUrl::IsUrl(source))
        return backupServer(source, dest);
    const QFileInfo fi(source);
    if (!fi.exists())
        throw EQuorvaneError(QStringLiteral("Directory %1 does not exist").arg(source));
    if (!fi.isDir())
        throw EQuorvaneError(QStringLiteral("%1 is not a directory").arg(source));
    RepositoryBackup::CopyDirectory(source, dest);
    m_messages.ShowInfo(QStringLiteral("Copied repository %1 to %2")
                            .arg(fi.absoluteFilePath(), QFileInfo(dest).absoluteFilePath()));
    return 0;
}

int Cli::backupServer(const QString& url, const QString& dest)
{
    const QString dir = QFileInfo(dest).absoluteFilePath();
    if (Engine::IsRepository(dir) || QFileInfo::exists(Engine::DatabaseFileIn(dir)))
        throw EQuorvaneError(QStringLiteral("%1 holds a repository already").arg(dir));
    if (!QDir().mkpath(dir))
        throw EQuorvaneError(QStringLiteral("Cannot create directory %1").arg(dir));
    setUp();
    // The new repository is made as 'create' makes one, then filled under another name: it
    // takes the repository's name only when it holds every row.
    CreateDB creator(*m_dm);
    creator.SetMessageSink(&m_messages);
    creator.BuildRepository(Engine::DatabaseFileIn(dir));
    m_dm->ParadoxDB().CloseSelfContained();
    const QString building =
        QDir(dir).filePath(QStringLiteral("~") + QLatin1String(Schema::DatabaseFileName));
    Engine::RemoveDatabaseFiles(building);
    if (!QFile::rename(Engine::DatabaseFileIn(dir), building))
        throw EQuorvaneError(QStringLiteral("Cannot copy %1 to %2: the copy cannot be built there")
                                 .arg(ConnectionUrl::Parse(url).Text(), dir));
    try {
        Engine to(QStringLiteral("backupcopy"));
        to.SetPath(dir);
        to.SetFileName(QFileInfo(building).fileName());
        to.Open();
        RepositoryBackup::CopyServerRows(url, to);
        to.CloseSelfContained();
    } catch (...) {
        Engine::RemoveDatabaseFiles(building);
        throw;
    }
    if (!QFile::rename(building, Engine::DatabaseFileIn(dir)))
        throw EQuorvaneError(QStringLiteral("Cannot copy %1 to %2: the copy cannot take its name")
                                 .arg(ConnectionUrl::Parse(url).Text(), dir));
    m_messages.ShowInfo(
        QStringLiteral("Copied repository %1 to %2").arg(ConnectionUrl::Parse(url).Text(), dir));
    return 0;
}
