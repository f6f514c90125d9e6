// quorvane-cli path: the shortest chains from one entity to another.
#include "cli/Cli.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tree/core/PathFinder.h"

#include <QSqlRecord>
#include <cstdio>

// Checks that need only the arguments come first, so a wrong call fails before the repository is
// opened. Type and relation names can be turned into codes only after that, as their rows come
// from the repository.
int Cli::path(const ParsedCommand& c)
{
    if (c.positional.isEmpty())
        throw UsageError(QStringLiteral("missing argument"));
    if (c.positional.size() > 1)
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(c.positional.at(1)));
    for (const char* needed : {"from-type", "from", "to-type", "to"})
        if (!c.values.contains(QLatin1String(needed)))
            throw UsageError(QStringLiteral("--%1 is needed").arg(QLatin1String(needed)));
    const int maxDepth = PositiveOption(c, QStringLiteral("max-depth"), TPathFinder::DefaultMaxDepth, 100);
    const QString out = OutputOption(c, QStringLiteral("csv"), QStringLiteral("-"));
    openRepository(c.positional.first());

    const auto types = typesWithNames();
    const auto relations = relationsWithNames();
    const int fromType = CodeOf(c.value(QStringLiteral("from-type")), types, "type");
    const int toType = CodeOf(c.value(QStringLiteral("to-type")), types, "type");
    const QString from = c.value(QStringLiteral("from"));
    const QString to = c.value(QStringLiteral("to"));

    // An option that was not given reads as an empty string and yields an empty list; "a,,b"
    // yields two codes, in the order given.
    auto codeList = [](const QString& given, const QList<QSqlRecord>& rows, const char* what) {
        QList<qint32> codes;
        for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
            codes << CodeOf(part, rows, what);
        return codes;
    };
    TPathFinder finder(*m_dm, m_progress);
    finder.MaxDepth = maxDepth;
    finder.Relations = codeList(c.value(QStringLiteral("relations")), relations, "relation");
    finder.Types = codeList(c.value(QStringLiteral("types")), types, "type");
    finder.AllChains = c.has(QStringLiteral("all"));
    const TPathResult result = finder.Find(fromType, from, toType, to);
    // The progress line is cleared before anything else is printed, or the next text on the
    // terminal would run on from it.
    m_progress.HideProgress();
    // Finding no chain is an error with a message of its own, not an empty CSV.
    if (!result.Found())
        throw EQuorvaneError(finder.NoChainMessage(fromType, from, toType, to));
    WriteOutput(out, finder.CsvText(result));
    // A cut result is still written in full as far as it goes; the notice goes to standard error,
    // apart from the CSV.
    if (result.Cut)
        std::fprintf(stderr, "%s\n", TPathFinder::CutMessage(result).toUtf8().constData());
    // With "-" the CSV itself is on standard output, so this summary is only for a named file.
    if (out != QLatin1String("-"))
        m_messages.ShowInfo(
            QStringLiteral("%1 chains of %2 relations written to %3")
                .arg(QString::number(result.Chains.size()), QString::number(result.Distance), out));
    return 0;
}
