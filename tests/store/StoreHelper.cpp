// A child process for the store's tests: writes batches until it is killed, holds a write
// lock, or probes a repository it may only read.
//   store_helper insert DIR ROWS MS        batches committed every MS ms; "committed N" after each
//   store_helper lock DIR                  holds a write transaction; "locked"; waits to be killed
//   store_helper readonly DIR              "readonly=0|1", then "error=..." of a write, "count=N"
//   store_helper create DIR SCRIPTDIR      "building", builds a repository in DIR with the
//                                          Quorvane.scr of SCRIPTDIR, "created"
#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/BatchTransaction.h"
#include "store/CreateDB.h"
#include "store/Engine.h"

#include <QDir>

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    if (args.at(0) == QLatin1String("create") && args.size() == 3) {
        // As the program builds one: the settings it remembers go beside the repository.
        NonInteractiveDialogs dialogs;
        DialogsScope scope(&dialogs);
        const QString dir = QDir(args.at(1)).absolutePath();
        SetSettingsFile(dir + QStringLiteral(".settings.ini"));
        TDM_BDE dm;
        dm.ExeDir = args.at(2) + QLatin1Char('/');
        std::printf("building\n");
        std::fflush(stdout);
        try {
            CreateDB(dm).BuildRepository(Engine::DatabaseFileIn(dir));
        } catch (const EQuorvaneError& e) {
            std::printf("failed=%s\n", qPrintable(e.message()));
            return 1;
        }
        std::printf("created\n");
        return 0;
    }
    Engine db(QStringLiteral("helper"));
    db.SetPath(args.at(1));
    try {
        db.Open();
        if (args.at(0) == QLatin1String("insert") && args.size() == 4) {
            // Rows in time-committed batches, as the import writes them.
            const int rows = args.at(2).toInt();
            BatchTransaction batch(db, args.at(3).toInt());
            for (int i = 1; i <= rows; ++i) {
                db.Exec(QStringLiteral(
                            "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, "
                            "Target_Type, Target_Name) values (:h, 1, :s, 7, 2, :t)"),
                        {{QStringLiteral("h"), QString::number(i)},
                         {QStringLiteral("s"), QStringLiteral("source %1").arg(i % 97)},
                         {QStringLiteral("t"), QStringLiteral("target of row %1").arg(i)}});
                if (batch.Step()) {
                    std::printf("committed %d\n", i);
                    std::fflush(stdout);
                } else if (i % 250 == 0) {
                    std::printf("wrote %d\n", i); // inserted, not yet committed
                    std::fflush(stdout);
                }
            }
            batch.Commit();
            std::printf("committed %d\ndone\n", rows);
            return 0;
        }
        if (args.at(0) == QLatin1String("lock")) {
            db.Begin();
            db.Exec(QStringLiteral("insert into DBVersion (DataBaseVersion) values ('9.9')"));
            std::printf("locked\n");
            std::fflush(stdout);
            QThread::sleep(60);
            return 0;
        }
        if (args.at(0) == QLatin1String("readonly")) {
            std::printf("readonly=%d\n", db.IsReadOnly() ? 1 : 0);
            try {
                db.Exec(QStringLiteral("insert into DBVersion (DataBaseVersion) values ('9.9')"));
                std::printf("error=\n");
            } catch (const EQuorvaneError& e) {
                std::printf("error=%s\n", qPrintable(e.message()));
            }
            std::printf("count=%d\n",
                        db.SelectValue(QStringLiteral("select count(*) from DBVersion")).toInt());
            return 0;
        }
    } catch (const EQuorvaneError& e) {
        std::printf("failed=%s\n", qPrintable(e.message()));
        return 1;
    }
    return 2;
}
