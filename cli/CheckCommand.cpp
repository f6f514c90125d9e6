// quorvane-cli check: the architecture rules of a rules file over the repository.
#include "cli/Cli.h"

#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "tree/core/RuleCheck.h"

#include <QFileInfo>
#include <cstdio>

int Cli::check(const ParsedCommand& c)
{
    NeedPositional(c, 1, 1);
    if (!c.values.contains(QStringLiteral("rules")))
        throw UsageError(QStringLiteral("--rules is needed"));
    const QString rulesFile = c.value(QStringLiteral("rules"));
    if (rulesFile.isEmpty())
        throw UsageError(QStringLiteral("--rules needs a file"));
    const QString out = OutputOption(c, QStringLiteral("csv"), QStringLiteral("-"));
    // A rules file that cannot be read as rules is told with its line before anything is
    // checked: exit status 2, as for a usage error.
    const auto rulesError = [](const ERulesFileError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 2;
    };
    std::vector<TRule> rules;
    try {
        rules = RuleCheck::Load(rulesFile);
    } catch (const ERulesFileError& e) {
        return rulesError(e);
    }
    openRepository(c.positional.first());
    RuleCheck checker(*m_dm, m_progress);
    TRuleCheckResult result;
    try {
        result = checker.Check(rules);
    } catch (const ERulesFileError& e) {
        m_progress.HideProgress();
        return rulesError(e);
    }
    m_progress.HideProgress();
    WriteOutput(out, checker.CsvText(rules, result));
    std::fprintf(stderr, "%s\n", RuleCheck::Summary(result).toUtf8().constData());
    return result.Violations.empty() ? 0 : 1;
}
