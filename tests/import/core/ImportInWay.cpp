/*
 * Runs one import with the given storing settings and flattens its effects into plain strings and
 * flags, so that two runs can be compared field by field. Rows held beforehand go in through the
 * same importer first; then the settings, the stop and the probes are put in place and the file
 * under test is imported. The stored rows, messages, errors file and summary are read after that,
 * while the derived text and the first index state are caught by progress callbacks during the
 * run.
 */
#include "tests/import/core/ImportInWay.h"

#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "store/Engine.h"
#include "store/RepositorySchema.h"
#include "tests/import/ImportTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <memory>
#include <utility>

ImportOutcome ImportInWay(const QString& serverUrl, const ImportWay& way, const QStringList& held,
                          const QStringList& lines, int stopAt, bool withAutoKey)
{
    std::unique_ptr<TestRepository> made = serverUrl.isEmpty() ? std::make_unique<TestRepository>()
                                                               : std::make_unique<TestRepository>(serverUrl);
    TestRepository& repo = *made;
    RelationInserter inserter(*repo.dm);
    RecordingMessages messages;
    ScriptedProgress progress;
    RelationImporter importer(*repo.dm, inserter, messages, progress);
    inserter.LoadMaps();
    ImportOutcome out;
    // Copies the text at each start or hiding of the progress, so the result does not depend on
    // the file still being there at the end. The last file that could be read wins.
    progress.onStage = [&] {
        for (const ImportFileSummary& s : importer.Summaries()) {
            QFile f(s.derivedFile);
            if (!s.derivedFile.isEmpty() && f.open(QIODevice::ReadOnly))
                out.derived = QString::fromUtf8(f.readAll());
        }
    };
    // This runs before the settings and breakAtStep are assigned, so the held rows go in with the
    // importer's defaults and the scripted stop cannot fire on them.
    if (!held.isEmpty())
        importer.ImportRelationFile(repo.writeRelations(QStringLiteral("held.csv"), held));
    // Drops what the held import reported; the outcome's messages are those of the file under
    // test.
    messages.log.clear();
    importer.ChunkRows = way.chunkRows;
    importer.ReadBatch = way.readBatch;
    importer.SortBudget = way.sortBudget;
    importer.HashesInMemory = way.inMemory;
    progress.breakAtStep = stopAt;
    bool stepped = false;
    // ScriptedProgress calls onStep before it checks for the break, so the index is probed even
    // with stopAt 1. The exchange lets the probe run once, at the first record step; if no such
    // step comes, the flag stays false.
    progress.onStep = [&] {
        if (progress.captions.last().startsWith(QStringLiteral("Start importing")) &&
            !std::exchange(stepped, true))
            out.indexWhileStoring = repo.db().IndexExists(QLatin1String(Schema::AutoHash_I));
    };
    const QString path = repo.writeRelations(QStringLiteral("rel.csv"), lines);
    try {
        importer.ImportRelationFile(path);
        out.completed = true;
    } catch (const ESilentAbort&) {
    }
    // The callbacks refer to locals that are destroyed before progress and importer, so they are
    // detached here.
    progress.onStage = nullptr;
    progress.onStep = nullptr;
    out.indexAfter = repo.db().IndexExists(QLatin1String(Schema::AutoHash_I));
    // A null description is spelled out to keep it apart from an empty one. Without withAutoKey
    // the key column is dropped, but the rows still come in key order.
    for (const QSqlRecord& r : repo.db().SelectAll(QStringLiteral(
             "select AutoKey, AutoHash, Source_Type, Source_Name, Relation, Target_Type, Target_Name, "
             "coalesce(Target_Descr, '<null>') from QuorvaneBaseDB order by AutoKey"))) {
        QStringList columns;
        for (int c = withAutoKey ? 0 : 1; c < r.count(); ++c)
            columns.append(r.value(c).toString());
        out.rows.append(columns.join(QLatin1Char('|')));
    }
    out.messages = messages.of(QStringLiteral("error")) + messages.of(QStringLiteral("warning"));
    // The derived-relations file has a new temporary name each time.
    for (const ImportFileSummary& s : importer.Summaries())
        if (!s.derivedFile.isEmpty())
            out.messages.replaceInStrings(QFileInfo(s.derivedFile).fileName(), QStringLiteral("<derived>"));
    QFile errors(RelationFile::ErrorsFileName(path));
    out.errors =
        errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QStringLiteral("<none>");
    // Picked by path, because the summaries may also list held.csv; with no match the summary text
    // shows a default-constructed one.
    ImportFileSummary s;
    for (const ImportFileSummary& each : importer.Summaries())
        if (each.path == path)
            s = each;
    out.summary = QStringLiteral("lines %1 headers %2 skipped %3 duplicates %4 stored %5 cut %6 stopped %7")
                      .arg(s.lines)
                      .arg(s.headers)
                      .arg(s.skipped)
                      .arg(s.duplicates)
                      .arg(s.stored)
                      .arg(s.namesCut)
                      .arg(s.stopped);
    return out;
}

QStringList MixedImportLines()
{
    // The targets 2, 4, 5, 1, 3 are deliberately out of name order, so a change in storing order
    // shows in the rows.
    return {"Type;Base Entity;Rel;Type;Target Entity",
            "/*;a comment;x;y;z",
            "P;short",
            "P;h;R;P;2",
            "P;;R;P;x",
            "P;h;R;P;!!!",
            "TEST;tc1;RUNS;FUNC;batch.Job.run",
            "P;h;R;P;4;again",
            "P;" + QString(1001, QLatin1Char('n')) + ";R;P;5",
            "Type;Base Entity;Rel;Type;Target Entity;x",
            "P;h;R;P;1",
            "P;h;R;P;3"};
}
