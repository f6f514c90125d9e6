#pragma once

// The set-up the showcase programs (windows put on screen for looking at them, not tests)
// share: a repository of the sample portfolio and a screenshot. Header only: each showcase
// links the window libraries it shows.
#include "base/Paths.h"
#include "import/core/LabelMaintenance.h"
#include "import/ui/Dataimporter.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

// Makes a new repository in dir (made when missing) with the creation script of exeDir and
// opens it in dm.
inline void OpenNewRepository(TDM_BDE& dm, const QString& exeDir, const QString& dir)
{
    QDir().mkpath(dir);
    dm.ExeDir = WithTrailingSeparator(exeDir);
    CreateDB(dm).BuildRepository(Engine::DatabaseFileIn(dir));
    dm.SetDatabasePath(dir);
    dm.ParadoxDB().Open();
}

// Reads the sample portfolio of the source tree into the open repository as the content window
// reads it (from a copy in workDir, so that no errors file lands in the source tree), then
// its type and relation labels.
inline void LoadSamplePortfolio(TfrmDataimporter& content, LabelMaintenance& labels, const QString& source,
                                const QString& workDir)
{
    const QString sample = QDir(workDir).filePath(QStringLiteral("portfolio.csv"));
    QFile::copy(source + QStringLiteral("/resources/samples/portfolio.csv"), sample);
    content.ImportRelationFile(sample);
    content.BuildIndices();
    labels.AddMissingLabels();
    labels.ClearTable(LabelMaintenance::Page::Types);
    labels.ClearTable(LabelMaintenance::Page::Relations);
    labels.ImportLabelFile(source + QStringLiteral("/resources/samples/labels_types.csv"),
                           LabelMaintenance::Page::Types);
    labels.ImportLabelFile(source + QStringLiteral("/resources/samples/labels_relations.csv"),
                           LabelMaintenance::Page::Relations);
    labels.AddMissingLabels();
    labels.Apply();
}

// A screenshot of the whole screen: ImageMagick's "import -window root" when it is there,
// else by Qt.
inline void ShootScreen(const QString& file)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty() &&
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), file}) == 0)
        return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}
