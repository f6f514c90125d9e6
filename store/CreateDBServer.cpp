#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/RepositorySchema.h"

#include <QFile>
#include <QFileInfo>

// Creation into a database or schema of a PostgreSQL server: the same script, run through
// the server's engine in one transaction, so that a build that fails or is killed leaves the
// database or schema as empty as it was.

void CreateDB::BuildServerRepository(const QString& url)
{
    m_dm.CloseAll();
    const ScriptGuard forget(*this);
    const QString master = prepareScript();

    Engine& db = *m_newdb;
    struct Disconnect
    {
        Engine& db;
        ~Disconnect()
        {
            try {
                db.Rollback();
            } catch (const EQuorvaneError&) {
            }
            db.Close();
        }
    } disconnect{db};
    try {
        db.Close();
        db.SetPath(url);
        db.OpenOrCreate();
        // Building into other tables would mix the repository's into them.
        if (db.HoldsRepository()) {
            errorBox(QStringLiteral("A Quorvane database already exists at %1").arg(db.Path()));
            throw ESilentAbort();
        }
        if (!db.TableNames().isEmpty()) {
            errorBox(QStringLiteral("%1 is not empty: a repository is only created in an empty database "
                                    "or schema")
                         .arg(db.Path()));
            throw ESilentAbort();
        }
    } catch (const EDatabaseError& e) {
        errorBox(e.message());
        throw ESilentAbort();
    }

    unscrambleScript();
    try {
        db.Begin();
        RunCreationScript(db.Path());
        if (!db.HoldsRepository()) {
            errorBox(QStringLiteral("The creation script made no complete repository at %1").arg(db.Path()));
            throw ESilentAbort();
        }
        db.Commit();
    } catch (const EQuorvaneError& e) {
        errorBox(e.message() + (master.isEmpty() ? QString() : QStringLiteral(" - ") + master));
        throw ESilentAbort();
    }
    m_dm.SetDatabasePath(db.Path());
    WriteSetting(QString::fromLatin1(Setting::DBPath), m_dm.DatabasePath());
}
