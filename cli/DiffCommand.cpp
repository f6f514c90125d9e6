// quorvane-cli diff and backup: the differences between two states of a repository, and a
// consistent copy of one to keep such a state.
#include "cli/Cli.h"

#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "import/core/RelationDiff.h"
#include "import/core/RelationFile.h"
#include "store/ConnectionUrl.h"
#include "store/RepositoryBackup.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// Reads a comma-separated option into a set, so repeated words count once. A list such as ","
// leaves the set empty, which diff refuses.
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

// Bad arguments throw UsageError before the try block. That class does not derive from
// EQuorvaneError, so they reach the caller instead of becoming status 2.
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
        // An option given without a usable word is an error, so that it does not pass for an
        // option that was not given.
        if (words.isEmpty())
            throw UsageError(QStringLiteral("--%1 needs at least one word").arg(name));
        (name == QLatin1String("types") ? filter.types : filter.relations) = words;
    }
    const bool affected = c.values.contains(QStringLiteral("affected"));
    const int depth = affected ? PositiveOption(c, QStringLiteral("affected"), 1, 1000) : 0;

    // Like diff(1): 1 says there are differences, so an input that cannot be read is 2.
    try {
        // Both sides are opened before the writer is made, so an input that cannot be opened ends
        // the command before the output is touched.
        const std::unique_ptr<RelationSide> oldSide = RelationSide::Open(c.positional.at(0));
        const std::unique_ptr<RelationSide> newSide = RelationSide::Open(c.positional.at(1));
        FileWriter writer(out, FileWriter::Dash::IsStandardOutput);
        QByteArray block = RelationDiff::Header() + "\r\n";
        // Lines gather in block and go out once it holds 65536 bytes or more. The check follows a
        // whole line, so a line is not split between two writes; what is left over is written just
        // before Commit.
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
            // This needs the same diff object, after Compare has run with affected set. Its table
            // follows the differences in the same output, under its own header line.
            for (const RelationDiff::Affected& a : diff.AffectedEntities(*oldSide, *newSide, depth)) {
                block += RelationDiff::AffectedLine(a);
                block += "\r\n";
                flushIfFull();
            }
        }
        writer.Write(block);
        writer.Commit();
        // The counts go to standard error, because standard output may be carrying the CSV.
        std::fprintf(stderr, "%lld added, %lld removed, %lld changed\n", static_cast<long long>(counts.added),
                     static_cast<long long>(counts.removed), static_cast<long long>(counts.changed));
        return counts.Total() == 0 ? 0 : 1;
    } catch (const EQuorvaneError& e) {
        printError(e.message());
        return 2;
    }
}

// The source may be a server URL or a directory, the destination only a directory. Unlike diff,
// errors are not turned into a status here but go on to the caller.
int Cli::backup(const ParsedCommand& c)
{
    NeedPositional(c, 2, 2);
    const QString source = c.positional.at(0);
    const QString dest = c.positional.at(1);
    if (ConnectionUrl::IsUrl(dest))
        throw UsageError(QStringLiteral("the copy is a new repository directory, not %1").arg(dest));
    QString shown = source;
    if (ConnectionUrl::IsUrl(source)) {
        // The server copy works through m_dm, so setUp has to come first. The directory copy uses
        // neither.
        setUp();
        shown = ConnectionUrl::Parse(source).Text();
        RepositoryBackup::CopyServer(*m_dm, &m_messages, source, dest);
    } else {
        const QFileInfo fi(source);
        // A missing path also fails isDir, so without this check first it would be reported as not
        // being a directory.
        if (!fi.exists())
            throw EQuorvaneError(QStringLiteral("Directory %1 does not exist").arg(source));
        if (!fi.isDir())
            throw EQuorvaneError(QStringLiteral("%1 is not a directory").arg(source));
        shown = fi.absoluteFilePath();
        RepositoryBackup::CopyDirectory(source, dest);
    }
    m_messages.ShowInfo(
        QStringLiteral("Copied repository %1 to %2").arg(shown, QFileInfo(dest).absoluteFilePath()));
    return 0;
}
