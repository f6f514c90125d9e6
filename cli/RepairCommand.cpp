// quorvane-cli repair, and what the other commands say of the relation table's indexes.
#include "cli/Cli.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/ColumnWidening.h"
#include "store/Engine.h"
#include "store/IndexRebuild.h"
#include "store/IndexesDown.h"
#include "store/RepositorySchema.h"

#include <cstdio>

namespace {
QString repairHint(const QString& given)
{
    return QStringLiteral("run 'quorvane-cli repair %1' to rebuild them").arg(given);
}
} // namespace

int Cli::repair(const ParsedCommand& c)
{
    NeedPositional(c, 1, 1);
    const QString given = c.positional.first();
    openRepository(given);
    Engine& db = m_dm->ParadoxDB();
    if (IndexesDownMark::Probe(db).importRunning)
        throw EQuorvaneError(IndexesDownMark::ImportRunningMessage() + QStringLiteral(": repair after it"));
    // An older repository gets the name columns of a new one, as 'upgrade' gives them.
    for (const ColumnWidening& w : WidenRepositoryColumns(*m_dm))
        std::fprintf(stdout, "%s\n", w.Message().toUtf8().constData());
    Engine& rebuilt = m_dm->ParadoxDB();
    IndexRebuild::Repair(rebuilt);
    const IndexState after = IndexesDownMark::Probe(rebuilt);
    if (!after.missing.isEmpty())
        throw EQuorvaneError(QStringLiteral("Cannot rebuild the index%1 %2 of %3")
                                 .arg(after.missing.size() > 1 ? QStringLiteral("es") : QString(),
                                      after.missing.join(QStringLiteral(", ")), m_dm->DatabasePath()));
    std::fprintf(stdout, "%s\n",
                 QStringLiteral("Rebuilt the %1 indexes of %2")
                     .arg(QString::number(Schema::IndexNames().size()), m_dm->DatabasePath())
                     .toUtf8()
                     .constData());
    return 0;
}

QString Cli::indexesLine() const
{
    const IndexState state = IndexesDownMark::Probe(m_dm->ParadoxDB());
    if (state.missing.isEmpty())
        return QStringLiteral("complete");
    if (state.importRunning)
        return QStringLiteral("being rebuilt by an import (missing %1)")
            .arg(state.missing.join(QStringLiteral(", ")));
    return QStringLiteral("missing %1 - %2")
        .arg(state.missing.join(QStringLiteral(", ")), repairHint(m_dm->DatabasePath()));
}

void Cli::tellIndexState()
{
    // The import rebuilds what an interrupted one left, the repair is the rebuild, and 'info'
    // has a line of its own.
    if (m_command == QLatin1String("import") || m_command == QLatin1String("repair") ||
        m_command == QLatin1String("info"))
        return;
    IndexState state;
    try {
        state = IndexesDownMark::Probe(m_dm->ParadoxDB());
    } catch (const EQuorvaneError&) {
        return; // the command meets what is wrong itself
    }
    QString text;
    if (state.importRunning)
        text = IndexesDownMark::ImportRunningMessage();
    else if (state.LeftMissing())
        text = IndexesDownMark::MissingMessage(
            state, QStringLiteral("run 'quorvane-cli repair %1'").arg(m_dm->DatabasePath()));
    if (!text.isEmpty())
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}
