// The upgrade command of quorvane-cli: a repository made before names were kept whole gets
// the name and description columns of a new one.
#include "cli/Cli.h"

#include "store/BDE_Data.h"
#include "store/ColumnWidening.h"

#include <cstdio>

int Cli::upgrade(const ParsedCommand& c)
{
    NeedPositional(c, 1, 1);
    openRepository(c.positional.first());
    QString out;
    for (const ColumnWidening& w : WidenRepositoryColumns(*m_dm))
        out += w.Message() + QLatin1Char('\n');
    if (out.isEmpty())
        out = QLatin1String(NothingToWidenMessage) + QLatin1Char('\n');
    std::fprintf(stdout, "%s", out.toUtf8().constData());
    return 0;
}
