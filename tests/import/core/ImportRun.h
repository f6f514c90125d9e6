#pragma once

#include "base/QuorvaneErrors.h"
#include "import/core/RelationFile.h"
#include "import/core/RelationImporter.h"
#include "import/core/RelationInserter.h"
#include "tests/import/ImportTestSupport.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The import as the content window runs it, on a fresh repository.
struct ImportRun
{
    TestRepository repo;
    RelationInserter inserter{*repo.dm};
    RecordingMessages messages;
    ScriptedProgress progress;
    RelationImporter importer{*repo.dm, inserter, messages, progress};

    // The derived-relations file as it stood when its import started (or, when it is not
    // imported, when the file that made it ended).
    QString derivedText;

    ImportRun()
    {
        inserter.LoadMaps();
        progress.onStage = [this] { readDerived(); };
    }
    ~ImportRun() { progress.onStage = nullptr; }
    void readDerived()
    {
        for (const ImportFileSummary& s : importer.Summaries()) {
            QFile f(s.derivedFile);
            if (!s.derivedFile.isEmpty() && f.open(QIODevice::ReadOnly))
                derivedText = QString::fromUtf8(f.readAll());
        }
    }

    // False when the import ended with the silent abort.
    bool import(const QString& path)
    {
        try {
            importer.ImportRelationFile(path);
            return true;
        } catch (const ESilentAbort&) {
            return false;
        }
    }
    bool importLines(const QStringList& lines, const QString& name = QStringLiteral("rel.csv"))
    {
        return import(repo.writeRelations(name, lines));
    }
    QString errorsText(const QString& name = QStringLiteral("rel.csv"))
    {
        QFile f(RelationFile::ErrorsFileName(repo.env.path(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
};
