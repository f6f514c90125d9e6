#pragma once

#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "tests/impact/RepositoryMaker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <functional>

namespace BenchSupport {

// Points dm at the repository in repo and opens it with its lookups, first building it when
// repo holds none yet: load fills it from the relation file and returns the rows it stored.
// False, said on out, when there is neither a repository nor a relation file.
inline bool openRepository(TDM_BDE& dm, const QString& repo, const QString& relations, QTextStream& out,
                           const std::function<int(RepositoryMaker&, const QString&)>& load)
{
    QDir().mkpath(repo);
    dm.SetDatabasePath(repo);
    Engine& db = dm.ParadoxDB();
    if (!Engine::IsRepository(repo)) {
        if (relations.isEmpty()) {
            out << "No repository in " << repo << " and no --relations file to build one\n";
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        RepositoryMaker::Make(db);
        RepositoryMaker maker(db);
        const int stored = load(maker, relations);
        maker.Commit();
        db.Exec(QStringLiteral("analyze"));
        out << "built " << repo << ": " << stored << " rows in " << clock.elapsed() << " ms\n";
    }
    db.Open();
    dm.ReloadLookups();
    return true;
}

} // namespace BenchSupport
