// A second writer for the tests of concurrent use: stores generated relations one at a time
// through the single-relation insert, naming types and relations by their label long names
// ("Type A" for TA, "rel A" for RA) with new codes, as the new-relation window does.
//   relation-insert-helper DIR SEED COUNT [PAUSE_MS]
// PAUSE_MS spreads the inserts over the other writer's run.
#include "base/Paths.h"
#include "import/core/RelationInserter.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <random>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 5) {
        std::fprintf(stderr, "usage: relation-insert-helper DIR SEED COUNT [PAUSE_MS]\n");
        return 2;
    }
    try {
        TDM_BDE dm;
        dm.ExeDir = WithTrailingSeparator(QCoreApplication::applicationDirPath());
        dm.UseCommandLineDatabase = true;
        dm.SetDatabasePath(args.at(1));
        if (!dm.ParadoxDB().IsOpen())
            dm.ParadoxDB().Open();
        RelationInserter inserter(dm);
        inserter.SeedCounters();
        std::mt19937 rng(args.at(2).toUInt());
        const auto letter = [&] { return QChar('A' + int(rng() % 26)); };
        const int count = args.at(3).toInt();
        const unsigned long pause = args.size() == 5 ? args.at(4).toULong() : 0;
        for (int i = 0; i < count; ++i) {
            const QString baseType = QStringLiteral("Type ") + letter();
            const QString relation = QStringLiteral("rel ") + letter();
            const QString targetType = QStringLiteral("Type ") + letter();
            inserter.InsertRelation(-1, baseType, QStringLiteral("H%1").arg(i), -1, relation, -1, targetType,
                                    QStringLiteral("H%1").arg(i + 1), QString());
            if (pause > 0)
                QThread::msleep(pause);
        }
        dm.CloseAll();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
